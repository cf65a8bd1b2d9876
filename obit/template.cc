// SPDX-License-Identifier: MIT
#include "obit/template.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
bool EndsLikeToken(std::string_view token, std::string_view text) {
  if (text.size() < token.size()) return false;
  for (std::size_t i = 2; i < token.size(); ++i)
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
struct SignIndex {
  std::array<std::uint8_t, 256> RowOf{};
  std::array<std::array<const Specifier*, kMostPerLetter + 1>, 27> Rows{};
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
  }
  return index;
}

constexpr SignIndex kJoinIndex = IndexBySign(kJoinSpecifiers);
constexpr SignIndex kObituaryIndex = IndexBySign(kObituarySpecifiers);

// The specifier of kind that text begins with, or nullptr. With afterPercent,
// text begins with a '%' and only the specifiers that rendering also reads
// after a '%' count.
const Specifier* FirstMatch(TemplateKind kind, std::string_view text, bool afterPercent) {
  // Every token is a '$' and at least one upper-case letter: the sign and the
  // letter pick the candidates, and only their further letters are compared.
  if (text.size() < 2 || (!afterPercent && text[0] != '$')) return nullptr;
  const SignIndex& index = kind == kJoinTemplate ? kJoinIndex : kObituaryIndex;
  for (const Specifier* s : index.Rows[index.RowOf[static_cast<unsigned char>(text[1])]]) {
    if (s == nullptr) break;
    if (afterPercent && !s->AfterPercent) continue;
    if (EndsLikeToken(s->Token, text)) return s;
  }
  return nullptr;
}

}  // namespace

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
