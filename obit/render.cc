// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstring>

#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// The expanded text of one ExpandSubstitutions call, terminator included.
constexpr std::size_t kExpandBufferSize = 1024;

// Appends to a fixed buffer and always keeps one byte for the terminator.
// What does not fit is dropped: an overlong text is cut at the buffer's end,
// never written past it. Copies use memmove, so a host that passes a view of
// ObitText as a name gets a garbled text, not undefined behaviour.
class BoundedWriter {
 public:
  explicit BoundedWriter(std::span<char> buffer) : buffer_(buffer) {}

  void Put(char c) {
    if (!Full()) buffer_[used_++] = c;
  }
  void Append(std::string_view s) {
    const std::size_t n = std::min(s.size(), buffer_.size() - 1 - used_);
    if (n == 0) return;  // an empty view may carry a null pointer
    std::memmove(buffer_.data() + used_, s.data(), n);
    used_ += n;
  }
  bool Full() const { return used_ + 1 >= buffer_.size(); }
  // Terminates the text. A zero byte that a name or an entry brought in ends
  // it earlier for every reader, so the length is what std::strlen finds.
  std::size_t Finish() {
    buffer_[used_] = '\0';
    return std::strlen(buffer_.data());
  }

 private:
  std::span<char> buffer_;  // never empty
  std::size_t used_ = 0;
};

// The length of the zero-terminated text at the start of buffer; a buffer
// without a terminator counts as full.
std::size_t TextLength(std::span<const char> buffer) {
  const void* end = std::memchr(buffer.data(), '\0', buffer.size());
  return end ? static_cast<const char*>(end) - buffer.data() : buffer.size();
}

// What the specifiers of one obituary are filled with.
struct Death {
  std::string_view victim;
  std::string_view killer;
  int killerGender;
  int victimGender;
  int power;
  int bodyState;
};

std::string_view BodyWord(int bodyState) {
  if (bodyState == text::body::kMegagib) return "mega-gibbed";
  if (bodyState == text::body::kGib) return "gibbed";
  return "destroyed";
}

std::string_view PowerWord(int power) { return power == text::power::kQuad ? "Quad " : ""; }

// What a specifier of an obituary stands for in this death.
std::string_view FillWord(const Specifier& s, const Death& d) {
  switch (s.Fill) {
    case kNameFill:
      return s.OfKiller ? d.killer : d.victim;
    case kPowerFill:
      return PowerWord(d.power);
    case kBodyFill:
      return BodyWord(d.bodyState);
    default:
      return PronounWord(s.Fill, s.OfKiller ? d.killerGender : d.victimGender);
  }
}

// Renders a '$' or '%' that begins no specifier, at the start of rest, and
// returns how many characters after the sign it also consumes.
std::size_t RenderUnknown(std::string_view rest, const Death& d, BoundedWriter& out) {
  // "$HE", "$HER", or a join word such as "$HIS" without K or V: the author
  // sees "$ERROR" in place of the '$'. Only the '$' is consumed, so the
  // letters after it are rendered as ordinary text.
  if (text::PrefixMatch("$H", rest)) {
    out.Append("$ERROR");
    return 0;
  }
  // "$SHE" and a character other than K or V: the victim's word, and that
  // character goes with it; "$SHE" at the end consumes only what there is.
  if (text::PrefixMatch("$SHE", rest)) {
    out.Append(text::HeWord(d.victimGender));
    return std::min<std::size_t>(5, rest.size()) - 1;
  }
  // Any other '$' or '%' ("$ ", "$N", "%x", the '%' of a reference that was
  // not replaced, or one that ends the text) is copied as it is.
  out.Put(rest[0]);
  return 0;
}

// Writes textIn with its references filled into out, cut to fit and
// terminated, and returns the result's length as std::strlen would find it.
// The scan still runs to the end of the text and every reference it
// replaces draws its random value, so the draws of a text do not depend on
// the room it is expanded into.
std::size_t ExpandInto(const ObitState& st, std::string_view textIn, std::span<char> out) {
  BoundedWriter writer(out);
  TemplateScanner scan(textIn, kReferencesAsRendered);
  TemplatePiece piece;
  std::size_t at = 0;  // where the text not yet written begins
  while (scan.NextSignPiece(piece)) {
    // A '%' never closed, and the rest, is text: written after the loop.
    if (piece.Kind != kReferencePiece) continue;
    // The name is a view of the text itself, so no name buffer is needed.
    std::optional<std::string_view> entry = PickSubstitution(st, piece.Name);
    if (!entry) {
      scan.Decline();  // no entry for the name: its closing '%' may open the next reference
      continue;        // and its '%' stays text
    }
    const std::size_t sign = static_cast<std::size_t>(piece.Rest.data() - textIn.data());
    writer.Append(textIn.substr(at, sign - at));
    writer.Append(*entry);  // not searched again: one level deep
    at = sign + piece.Text.size();
  }
  writer.Append(textIn.substr(at));
  return writer.Finish();
}

// Writes source into out with its specifiers filled, up to out's room: the
// text between two signs goes as one run, each sign as what it begins.
void RenderSpecifiers(std::string_view source, const Death& d, BoundedWriter& out) {
  TemplateScanner scan(source, kSpecifiersAsRendered, kObituaryTemplate);
  TemplatePiece piece;
  std::size_t at = 0;  // where the text not yet written begins
  while (!out.Full() && scan.NextSignPiece(piece)) {
    const std::size_t sign = static_cast<std::size_t>(piece.Rest.data() - source.data());
    out.Append(source.substr(at, sign - at));
    std::size_t taken = piece.Text.size();
    if (piece.Kind == kSpecifierPiece) {
      out.Append(FillWord(*piece.Known, d));
    } else {
      const std::size_t more = RenderUnknown(piece.Rest, d, out);
      scan.Skip(more);
      taken += more;
    }
    at = std::min(source.size(), sign + taken);
  }
  out.Append(source.substr(at));
}

}  // namespace

void ExpandSubstitutions(const ObitState& st, std::span<char> buffer) {
  if (buffer.empty()) return;
  const std::string_view textIn(buffer.data(), TextLength(buffer));
  // A text without a '%' that fits the room would be written back as it is.
  const std::size_t room = std::min(kExpandBufferSize, buffer.size());
  if (textIn.find('%') == std::string_view::npos && textIn.size() < room) return;
  // The result is cut at 1023 characters, or earlier when the caller's
  // buffer is smaller.
  std::array<char, kExpandBufferSize> result;
  const std::size_t length = ExpandInto(st, textIn, std::span<char>(result).first(room));
  std::memcpy(buffer.data(), result.data(), length + 1);
}

const char* RenderObituaryMarkup(ObitState& st, std::string_view victim, std::string_view killer,
                                 std::string_view templateText, int killerGender,
                                 int victimGender, int power, int bodyState) {
  // Two walks, not one: the references are filled first and the filled
  // text is then read once for specifiers, since a specifier may run from
  // the template into an entry or from one entry into the next. Reading the
  // template and its entries as one nested walk was tried twice and cost
  // more instructions than filling short entries into a buffer
  // (docs/performance.md); the highlight pass runs only when a '<' was
  // written.
  //
  // ObitWork: the template with its references filled, for this rendering
  // only. A stored template has at most 255 characters; a longer one from a
  // host is cut at the work buffer's 511, and a zero byte ends it, before
  // its references are filled. Filled straight from the template: the
  // result is what copying it into the buffer and expanding it there gives.
  std::array<char, kObitBufferSize> obitWork;
  templateText = templateText.substr(0, std::min(templateText.find('\0'), obitWork.size() - 1));
  const std::size_t length = ExpandInto(st, templateText, obitWork);

  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  const std::string_view source(obitWork.data(), length);
  // Names can be of any length: the obituary is cut at 511 characters, and
  // the scan stops there since nothing more could be written.
  BoundedWriter out(st.ObitText);
  RenderSpecifiers(source, death, out);
  out.Finish();
  return st.ObitText.data();
}

const char* RenderObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  const char* rendered = RenderObituaryMarkup(st, victim, killer, templateText, killerGender,
                                              victimGender, power, bodyState);
  // Markup begins with a '<': a text without one is left as it is.
  if (std::strchr(rendered, '<')) text::ApplyHighlight(st.ObitText.data());
  return st.ObitText.data();
}

void ExpandSubstitutions(std::span<char> buffer) { ExpandSubstitutions(State(), buffer); }

const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  return RenderObituary(State(), victim, killer, templateText, killerGender, victimGender, power,
                        bodyState);
}

}  // namespace grindle::obit
