#include "obit/template.h"

#include <algorithm>

#include "text/codes.h"
#include "text/match.h"

namespace obit {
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

// The letter a to z as upper case, as PrefixMatch folds it.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first of specifiers that text begins with, or nullptr.
const Specifier* FirstMatch(std::span<const Specifier> specifiers, std::string_view text) {
  // Every token is a sign and at least one upper-case letter: the second
  // character alone rules most of them out before the whole test.
  if (text.size() < 2) return nullptr;
  const char second = Folded(text[1]);
  for (const Specifier& s : specifiers)
    if (s.Token[1] == second && text::PrefixMatch(s.Token, text)) return &s;
  return nullptr;
}

}  // namespace

std::span<const Specifier> Specifiers(TemplateKind kind) {
  if (kind == kJoinTemplate) return kJoinSpecifiers;
  return kObituarySpecifiers;
}

const Specifier* MatchSpecifier(TemplateKind kind, std::string_view text) {
  return FirstMatch(Specifiers(kind), text);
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
  std::string_view rest = piece.Rest;
  const Specifier* known = nullptr;
  if (rest[0] == '$') {
    known = FirstMatch(specifiers_, rest);
  } else {
    // Rendering's '%': the letter after it as after a '$'.
    for (const Specifier& s : specifiers_)
      if (s.AfterPercent && text::PrefixMatch(s.Token.substr(1), rest.substr(1))) {
        known = &s;
        break;
      }
  }
  if (!known) {
    piece.Kind = kUnknownSpecifierPiece;
    piece.Text = rest.substr(0, 1);
    pos_ += 1;
    return;
  }
  piece.Kind = kSpecifierPiece;
  piece.Known = known;
  piece.Text = rest.substr(0, known->Token.size());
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

}  // namespace obit
