// SPDX-License-Identifier: MIT
#include "obit/template.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/codes.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// Replaced one pass each, in this order: the name goes in first, so a part
// of it that spells a pronoun token is replaced too. "$HIMSELF" is no token:
// the "$HIM" pass leaves its "SELF".
constexpr Specifier kJoinSpecifiers[] = {
    {"$N", kNameFill, false, false},       {"$HIM", kHimFill, false, false},
    {"$HIS", kHisFill, false, false},      {"$SHE", kHeFill, false, false},
    {"$HERSELF", kHimselfFill, false, false},
};

constexpr Specifier kObituarySpecifiers[] = {
    {"$V", kNameFill, false, false},          {"$K", kNameFill, true, false},
    {"$HISK", kHisFill, true, false},         {"$HISV", kHisFill, false, false},
    {"$HIMK", kHimFill, true, false},         {"$HIMV", kHimFill, false, false},
    {"$HERSELFV", kHimselfFill, false, false}, {"$HERSELFK", kHimselfFill, true, false},
    {"$SHEK", kHeFill, true, false},          {"$SHEV", kHeFill, false, false},
    {"$Q", kPowerFill, false, true},          {"$G", kBodyFill, false, true},
};

// Whether text, from its third character on, holds the letters of token
// after its sign and first letter, folded as PrefixMatch folds them; the
// tokens are upper case. Compared here, not by PrefixMatch: a '$' of every
// template is tried against up to six tokens, and the call and the general
// test's bounds were most of the load-time check's cost.
// The last letter is compared first: the tokens that share their first
// letters ("$HISK", "$HISV") mostly differ there.
bool EndsLikeToken(std::string_view token, std::string_view text) {
  if (text.size() < token.size()) return false;
  const std::size_t last = token.size() - 1;
  if (text::FoldLetter(text[last]) != token[last]) return false;
  for (std::size_t i = 2; i < last; ++i)
    if (text::FoldLetter(text[i]) != token[i]) return false;
  return true;
}

// The most tokens of one kind that share the letter after their sign
// ("$HISK" ... "$HERSELFK": six).
constexpr std::size_t kMostPerLetter = 6;

// The specifiers of a kind by the character after their sign, derived from
// the kind's table: RowOf gives each character (a letter in either case,
// as PrefixMatch folds them) its row of candidates, in table order and
// ended by nullptr; row 0 holds none. A '$' is compared whole only with the
// tokens that its next character allows, not with every token of the kind.
// Whole gives, for the character of a token of two characters ("$V",
// "$N"), that token straight: no other token of the kind begins with it, so
// the sign and that character decide it, as they do for most signs of a
// template.
struct SignIndex {
  std::array<std::uint8_t, 256> RowOf{};
  std::array<std::array<const Specifier*, kMostPerLetter + 1>, 27> Rows{};
  std::array<const Specifier*, 256> Whole{};
};

template <std::size_t N>
constexpr SignIndex IndexBySign(const Specifier (&specifiers)[N]) {
  SignIndex index;
  for (const Specifier& s : specifiers) {
    const char letter = s.Token[1];  // upper case in every table
    const auto row = static_cast<std::uint8_t>(letter - 'A' + 1);
    index.RowOf[static_cast<unsigned char>(letter)] = row;
    index.RowOf[static_cast<unsigned char>(letter - 'A' + 'a')] = row;
    auto& list = index.Rows[row];
    std::size_t used = 0;
    while (list[used] != nullptr) ++used;
    list[used] = &s;  // more than kMostPerLetter: no constant, a compile error
    if (s.Token.size() == 2) {
      index.Whole[static_cast<unsigned char>(letter)] = &s;
      index.Whole[static_cast<unsigned char>(letter - 'A' + 'a')] = &s;
    }
  }
  // A token of two characters alone in its row, or no constant: a compile
  // error.
  for (const auto& list : index.Rows)
    for (const Specifier* s : list)
      if (s != nullptr && s->Token.size() == 2 && list[1] != nullptr)
        throw "a two-character token shares its row";
  return index;
}

constexpr SignIndex kJoinIndex = IndexBySign(kJoinSpecifiers);
constexpr SignIndex kObituaryIndex = IndexBySign(kObituarySpecifiers);

// The specifier of row, a row of candidates, that text begins with, or
// nullptr; the character after the sign is known to allow each. Inline
// with FirstMatch: its call cost a third of what comparing the row does.
inline const Specifier* MatchInRow(std::span<const Specifier* const> row, std::string_view text,
                            bool afterPercent) {
  for (const Specifier* s : row) {
    if (s == nullptr) break;
    if (afterPercent && !s->AfterPercent) continue;
    if (EndsLikeToken(s->Token, text)) return s;
  }
  return nullptr;
}

// The specifier of kind that text begins with, or nullptr. With afterPercent,
// text begins with a '%' and only the specifiers that rendering also reads
// after a '%' count. Inline: the load-time check decodes every '$' of every
// template here.
inline const Specifier* FirstMatch(TemplateKind kind, std::string_view text, bool afterPercent) {
  // Every token is a '$' and at least one upper-case letter: the sign and the
  // letter pick the candidates, and only their further letters are compared.
  if (text.size() < 2 || (!afterPercent && text[0] != '$')) return nullptr;
  const SignIndex& index = kind == kJoinTemplate ? kJoinIndex : kObituaryIndex;
  const auto next = static_cast<unsigned char>(text[1]);
  if (const Specifier* whole = index.Whole[next])
    return !afterPercent || whole->AfterPercent ? whole : nullptr;
  return MatchInRow(index.Rows[index.RowOf[next]], text, afterPercent);
}

// Where sign stands first in [from, end); end when nowhere.
const char* FindSign(const char* from, const char* end, char sign) {
  const void* at = std::memchr(from, sign, static_cast<std::size_t>(end - from));
  return at ? static_cast<const char*>(at) : end;
}

std::string_view Between(const char* from, const char* to) {
  return {from, static_cast<std::size_t>(to - from)};
}

}  // namespace

bool SignsPass(TemplateKind kind, std::string_view text, NameLookup known, const void* names) {
  // From sign to sign, each found by a search for it, in the order they
  // stand. The '$' of a reference's name are read too, as the specifier
  // scan reads them; a closing '%' opens no reference.
  const char* const end = text.data() + text.size();
  // Most templates begin with their first specifier ("$V was ..."): that
  // one is seen without a search.
  const char* dollar = text.starts_with('$') ? text.data() : FindSign(text.data(), end, '$');
  const char* percent = FindSign(text.data(), end, '%');
  while (dollar != end || percent != end) {
    if (dollar < percent) {
      if (!FirstMatch(kind, Between(dollar, end), false)) return false;
      dollar = FindSign(dollar + 1, end, '$');  // a token holds no other sign
      continue;
    }
    const char* closing = FindSign(percent + 1, end, '%');
    if (closing == end || !known(names, Between(percent + 1, closing))) return false;
    percent = FindSign(closing + 1, end, '%');
  }
  return true;
}

std::span<const Specifier> Specifiers(TemplateKind kind) {
  if (kind == kJoinTemplate) return kJoinSpecifiers;
  return kObituarySpecifiers;
}

const Specifier* MatchSpecifier(TemplateKind kind, std::string_view text) {
  return FirstMatch(kind, text, false);
}

const Specifier* MatchRenderedSpecifier(TemplateKind kind, std::string_view text) {
  return FirstMatch(kind, text, !text.empty() && text[0] != '$');
}

const char* PronounWord(SpecifierFill fill, int gender) {
  switch (fill) {
    case kHisFill:
      return text::HisWord(gender);
    case kHimFill:
      return text::HimWord(gender);
    case kHimselfFill:
      return text::HimselfWord(gender);
    case kHeFill:
      return text::HeWord(gender);
    default:
      return "";
  }
}

void TemplateScanner::ReadSign(TemplatePiece& piece) {
  if (what_ == kReferencesAsChecked || what_ == kReferencesAsRendered)
    ReadReference(piece);
  else
    ReadSpecifier(piece);
}

void TemplateScanner::ReadReference(TemplatePiece& piece) {
  const std::size_t close = text_.find('%', pos_ + 1);
  if (close == std::string_view::npos) {
    piece.Kind = kUnclosedReferencePiece;
    piece.Text = piece.Rest;
    pos_ = text_.size();
    return;
  }
  piece.Kind = kReferencePiece;
  piece.Name = text_.substr(pos_ + 1, close - pos_ - 1);
  piece.Text = text_.substr(pos_, close + 1 - pos_);
  pos_ = close + 1;  // a closing '%' never opens another
}

void TemplateScanner::ReadSpecifier(TemplatePiece& piece) {
  const std::string_view rest = piece.Rest;
  // Rendering's '%': the letter after it as after a '$'.
  const Specifier* known = FirstMatch(kind_, rest, rest[0] != '$');
  if (!known) {
    piece.Kind = kUnknownSpecifierPiece;
    piece.Text = {rest.data(), 1};  // a piece is never empty
    pos_ += 1;
    return;
  }
  piece.Kind = kSpecifierPiece;
  piece.Known = known;
  piece.Text = {rest.data(), known->Token.size()};  // FirstMatch saw them all
  pos_ += known->Token.size();
}

void TemplateScanner::Decline() {
  if (what_ != kReferencesAsRendered) return;  // the checked reading pairs every '%'
  pos_ = pieceStart_;
  declined_ = true;
}

void TemplateScanner::Skip(std::size_t count) {
  pos_ = std::min(text_.size(), pos_ + count);
}

}  // namespace grindle::obit
