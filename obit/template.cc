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

}  // namespace

std::span<const Specifier> Specifiers(TemplateKind kind) {
  if (kind == kJoinTemplate) return kJoinSpecifiers;
  return kObituarySpecifiers;
}

const Specifier* MatchSpecifier(TemplateKind kind, std::string_view text) {
  for (const Specifier& s : Specifiers(kind))
    if (text::PrefixMatch(s.Token, text)) return &s;
  return nullptr;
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

TemplateScanner::TemplateScanner(std::string_view text, ScanFor what, TemplateKind kind)
    : text_(text), what_(what), kind_(kind) {}

bool TemplateScanner::IsSign(char c) const {
  if (what_ == kSpecifiersAsChecked) return c == '$';
  if (what_ == kSpecifiersAsRendered) return c == '$' || c == '%';
  return c == '%';
}

std::size_t TemplateScanner::NextSign(std::size_t from) const {
  while (from < text_.size() && !IsSign(text_[from])) ++from;
  return from;
}

bool TemplateScanner::Next(TemplatePiece& piece) {
  if (pos_ >= text_.size()) return false;
  piece = TemplatePiece{};
  pieceStart_ = pos_;
  piece.Rest = text_.substr(pos_);
  // A declined reference's '%' is text: the search starts after it.
  const std::size_t sign = NextSign(declined_ ? pos_ + 1 : pos_);
  declined_ = false;
  if (sign > pos_) {
    piece.Text = text_.substr(pos_, sign - pos_);
    pos_ = sign;
    return true;
  }
  if (what_ == kReferencesAsChecked || what_ == kReferencesAsRendered)
    ReadReference(piece);
  else
    ReadSpecifier(piece);
  return true;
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
    known = MatchSpecifier(kind_, rest);
  } else {
    // Rendering's '%': the letter after it as after a '$'.
    for (const Specifier& s : Specifiers(kind_))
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
