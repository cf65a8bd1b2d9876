// SPDX-License-Identifier: MIT
// The template language: the '$' specifiers each kind of template knows and
// the one scanner that reads a template into pieces, for the load-time
// check, rendering and tools beside the engine (grindle-check) alike.
#ifndef GRINDLE_OBIT_TEMPLATE_H_
#define GRINDLE_OBIT_TEMPLATE_H_

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::obit {

enum TemplateKind : int {
  kObituaryTemplate,  // under a selector: $V $K $HISK ... $Q $G
  kJoinTemplate,      // Connect and Disconnect: $N $HIS $HIM $HERSELF $SHE
};

// What a specifier is replaced by.
enum SpecifierFill : int {
  kNameFill,     // the player's (obituary: the victim's or killer's) name
  kHisFill,      // his, her, its
  kHimFill,      // him, her, it
  kHimselfFill,  // himself, herself, itself
  kHeFill,       // he, she, it
  kPowerFill,    // "Quad " with the Quad, else nothing
  kBodyFill,     // gibbed, mega-gibbed, destroyed
};

struct Specifier {
  std::string_view Token;  // matched as a case-blind prefix of the text
  SpecifierFill Fill;
  bool OfKiller;      // obituaries: the killer's name or gender, else the victim's
  bool AfterPercent;  // rendering also reads it with '%' in place of '$' (%G, %Q)
};

// The specifiers of a kind, in the order in which rendering replaces them.
// No token is a prefix of another of its kind.
std::span<const Specifier> Specifiers(TemplateKind kind);

// The specifier of kind that text begins with, or nullptr.
const Specifier* MatchSpecifier(TemplateKind kind, std::string_view text);

// The same as rendering reads it: a text that begins with '%' begins only
// the specifiers marked AfterPercent (%G, %Q).
const Specifier* MatchRenderedSpecifier(TemplateKind kind, std::string_view text);

// Whether names, as the caller keeps them, hold name.
using NameLookup = bool (*)(const void* names, std::string_view name);

// The load-time check's verdict in one walk: true when every '$' of text
// begins a specifier of kind and every two '%' enclose a name that known
// finds in names, a closing '%' opening no reference; then the reporting
// scans would find nothing. Signs are found by a search for each, and a
// specifier is decoded by the character after its sign.
bool SignsPass(TemplateKind kind, std::string_view text, NameLookup known, const void* names);

// The word of a pronoun fill (kHisFill to kHeFill) for a gender; "" for
// the other fills.
const char* PronounWord(SpecifierFill fill, int gender);

// What the scanner is asked to find. The load-time check and rendering pair
// '%' signs differently, and each names its reading: the check reads every
// two '%' as a reference; rendering replaces only the references it can
// fill and reads the '%' of any other as text, so that its closing '%' may
// open the next reference.
enum ScanFor : int {
  kReferencesAsChecked,   // %name% pieces; every two '%' pair
  kReferencesAsRendered,  // %name% pieces; the caller Decline()s one it does not fill
  kSpecifiersAsChecked,   // '$' pieces, known to the kind or not
  kSpecifiersAsRendered,  // as checked, and a '%' before the letter of %G or %Q
};

enum PieceKind : int {
  kTextPiece,              // plain text
  kSpecifierPiece,         // a specifier of the kind (Known)
  kUnknownSpecifierPiece,  // a '$' (or, rendering, '%') that begins none: the sign alone
  kReferencePiece,         // %name%, both signs included
  kUnclosedReferencePiece, // a '%' never closed, to the end of the template
};

struct TemplatePiece {
  PieceKind Kind = kTextPiece;
  std::string_view Text;    // the characters of the template that the piece covers
  std::string_view Rest;    // the template from the piece's start to its end
  std::string_view Name;    // a reference's name, between its two '%'
  const Specifier* Known = nullptr;
};

// Walks a template piece by piece, from the start, allocating nothing. A
// '$' that begins no specifier is stepped over alone, so the characters
// after it are read in turn.
class TemplateScanner {
 public:
  TemplateScanner(std::string_view text, ScanFor what, TemplateKind kind = kObituaryTemplate)
      : text_(text), what_(what), kind_(kind) {}

  // The next piece; false at the end of the template. Inline: the load-time
  // check and rendering call it for every piece of every template.
  bool Next(TemplatePiece& piece) {
    if (pos_ >= text_.size()) return false;
    // A declined reference's '%' is text: the search starts after it.
    const std::size_t sign = NextSign(declined_ ? pos_ + 1 : pos_);
    declined_ = false;
    BeginPiece(piece);
    if (sign > pos_) {
      piece.Text = {text_.data() + pos_, sign - pos_};
      pos_ = sign;
      return true;
    }
    ReadSign(piece);
    return true;
  }

  // The next piece that begins with a sign, passing over the text before
  // it; false when no sign is left. For the load-time check, which reads
  // only those: the text between them costs no piece of its own.
  bool NextSignPiece(TemplatePiece& piece) {
    if (pos_ >= text_.size()) return false;
    pos_ = NextSign(declined_ ? pos_ + 1 : pos_);
    declined_ = false;
    if (pos_ >= text_.size()) return false;
    BeginPiece(piece);
    ReadSign(piece);
    return true;
  }

  // kReferencesAsRendered: the reference just read is not filled, so its
  // first '%' is text and reading goes on right after it.
  void Decline();

  // The caller read count more characters than the piece just read (as
  // rendering does after "$SHE"); reading goes on after them.
  void Skip(std::size_t count);

 private:
  // Where the next sign of the reading is, from from on; the end when none.
  std::size_t NextSign(std::size_t from) {
    if (what_ != kSpecifiersAsRendered) return Find(what_ == kSpecifiersAsChecked ? '$' : '%', from);
    // Two signs: where each is next is kept until the scan passes it.
    if (nextDollar_ == kUnknown || nextDollar_ < from) nextDollar_ = Find('$', from);
    if (nextPercent_ == kUnknown || nextPercent_ < from) nextPercent_ = Find('%', from);
    return nextDollar_ < nextPercent_ ? nextDollar_ : nextPercent_;
  }
  // Where sign is next, from from on; the end of the text when nowhere.
  std::size_t Find(char sign, std::size_t from) const {
    if (from >= text_.size()) return text_.size();
    const void* at = std::memchr(text_.data() + from, sign, text_.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data())
              : text_.size();
  }
  // A piece that begins at pos_ and, until it is read, holds text.
  void BeginPiece(TemplatePiece& piece) {
    pieceStart_ = pos_;
    piece.Kind = kTextPiece;
    piece.Rest = {text_.data() + pos_, text_.size() - pos_};
    piece.Name = {};
    piece.Known = nullptr;
  }
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  // The piece that begins with the sign at pos_.
  void ReadSign(TemplatePiece& piece);
  void ReadReference(TemplatePiece& piece);
  void ReadSpecifier(TemplatePiece& piece);

  std::string_view text_;
  ScanFor what_;
  TemplateKind kind_;
  std::size_t pos_ = 0;
  std::size_t pieceStart_ = 0;
  bool declined_ = false;
  std::size_t nextDollar_ = kUnknown;
  std::size_t nextPercent_ = kUnknown;
};

}  // namespace grindle::obit
GRINDLE_API_END

#endif  // GRINDLE_OBIT_TEMPLATE_H_
