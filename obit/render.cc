// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>

#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// The expanded text of one ExpandSubstitutions call, terminator included.
constexpr std::size_t kExpandBufferSize = 1024;

// The most characters of a filled template and of an obituary (ObitText).
constexpr std::size_t kObitLimit = kObitBufferSize - 1;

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

// Whether text lies, in part or whole, in buffer.
bool Overlaps(std::string_view text, std::span<const char> buffer) {
  const std::less<const char*> before;
  return !text.empty() && before(text.data(), buffer.data() + buffer.size()) &&
         before(buffer.data(), text.data() + text.size());
}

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
  while (scan.Next(piece)) {
    if (piece.Kind != kReferencePiece) {
      writer.Append(piece.Text);  // text, or a '%' never closed and the rest
      continue;
    }
    // The name is a view of the text itself, so no name buffer is needed.
    if (std::optional<std::string_view> entry = PickSubstitution(st, piece.Name))
      writer.Append(*entry);  // not searched again: one level deep
    else
      scan.Decline();  // no entry for the name: its closing '%' may open the next reference
  }
  return writer.Finish();
}

// The template with its references filled, read in one walk as the text
// that filling them in first would give (each filled reference's entry in
// its place, the whole cut at 511 characters and at a zero byte) without
// that text being written anywhere. Plain text comes as views of the
// template and the entries; a sign is read through a window of the
// characters after it, gathered from the next pieces when its own ends
// first, so that a specifier split between the template and an entry reads
// as one, as it did in the filled text.
class FilledTemplate {
 public:
  FilledTemplate(const ObitState& st, std::string_view text)
      : st_(st), scan_(text, kReferencesAsRendered) {}

  // The characters from here up to the next sign ('$' or '%') or the end of
  // the piece at hand; empty when a sign is next or the text has ended.
  std::string_view Plain();
  // The filled text from here, at most kLongestSpecifier characters, for the
  // sign at its start to be read by; empty at the end.
  std::string_view Window();
  // Moves past count characters of what Plain or Window gave last.
  void Consume(std::size_t count);
  // Reads the references that rendering did not reach, for their draws:
  // every replaced reference draws, whatever room the obituary had.
  void DrawTheRest();

 private:
  bool NextPiece(std::string_view& piece);
  std::string_view Cut(std::string_view piece, bool entry);

  const ObitState& st_;
  TemplateScanner scan_;
  std::string_view front_;  // what is read next
  std::string_view after_;  // when front_ is the window: the rest of the piece it ends in
  std::array<char, kLongestSpecifier> window_{};
  std::size_t filled_ = 0;  // characters given so far
  bool ended_ = false;      // the cut or a zero byte was reached
};

std::string_view FilledTemplate::Plain() {
  if (front_.empty() && !NextPiece(front_)) return {};
  // '$' and '%' differ only in their lowest bit: one test finds either.
  static_assert(('$' | 1) == '%');
  std::size_t n = 0;
  while (n < front_.size() && (front_[n] | 1) != '%') ++n;
  return front_.substr(0, n);
}

std::string_view FilledTemplate::Window() {
  if (front_.size() >= window_.size()) return front_.substr(0, window_.size());
  // front_ may be the window already: moved to its start, then topped up.
  std::size_t used = front_.size();
  if (used > 0) std::memmove(window_.data(), front_.data(), used);
  while (used < window_.size() && (!after_.empty() || NextPiece(after_))) {
    const std::size_t n = std::min(window_.size() - used, after_.size());
    std::memcpy(window_.data() + used, after_.data(), n);
    after_.remove_prefix(n);
    used += n;
  }
  front_ = {window_.data(), used};
  return front_;
}

void FilledTemplate::Consume(std::size_t count) {
  front_.remove_prefix(std::min(count, front_.size()));
  if (!front_.empty()) return;
  front_ = after_;
  after_ = {};
}

// The next piece of the filled text that holds a character: text of the
// template, a '%' never closed and the rest, or a filled reference's entry.
bool FilledTemplate::NextPiece(std::string_view& piece) {
  TemplatePiece read;
  while (!ended_ && scan_.Next(read)) {
    piece = read.Text;
    if (read.Kind == kReferencePiece) {
      std::optional<std::string_view> entry = PickSubstitution(st_, read.Name);
      if (!entry) {
        scan_.Decline();  // no entry for the name: its closing '%' may open the next reference
        continue;
      }
      piece = Cut(*entry, true);  // not searched again: one level deep
    } else {
      piece = Cut(piece, false);  // the template holds no zero byte
    }
    if (!piece.empty()) return true;
  }
  return false;
}

// piece, cut where the filled text ends: at 511 characters in all, or at a
// zero byte that an entry brings in, which ends the text for every reader.
std::string_view FilledTemplate::Cut(std::string_view piece, bool entry) {
  piece = piece.substr(0, std::min(piece.size(), kObitLimit - filled_));
  const std::size_t zero = entry ? piece.find('\0') : std::string_view::npos;
  if (zero != std::string_view::npos) {
    piece = piece.substr(0, zero);
    ended_ = true;
  }
  filled_ += piece.size();
  if (filled_ == kObitLimit) ended_ = true;
  return piece;
}

void FilledTemplate::DrawTheRest() {
  TemplatePiece read;
  while (scan_.Next(read))
    if (read.Kind == kReferencePiece && !PickSubstitution(st_, read.Name)) scan_.Decline();
}

// Renders the sign at the start of window and returns how many characters
// of the filled text it took.
std::size_t RenderSign(std::string_view window, const Death& d, BoundedWriter& out) {
  if (const Specifier* known = MatchRenderedSpecifier(kObituaryTemplate, window)) {
    out.Append(FillWord(*known, d));
    return known->Token.size();
  }
  return 1 + RenderUnknown(window, d, out);
}

// Renders the filled template into out in one walk, up to out's room.
void RenderFilled(FilledTemplate& source, const Death& d, BoundedWriter& out) {
  while (!out.Full()) {
    const std::string_view plain = source.Plain();
    if (!plain.empty()) {
      out.Append(plain);
      source.Consume(plain.size());
      continue;
    }
    const std::string_view window = source.Window();
    if (window.empty()) return;  // the end of the filled text
    source.Consume(RenderSign(window, d, out));
  }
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

const char* RenderObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  // A stored template has at most 255 characters; a longer one from a host
  // is cut at 511, and a zero byte ends it, before its references are
  // filled. The references, the specifiers and the markup are the order of
  // the steps: the specifiers of a filled entry render, and so does one
  // split between the template and an entry.
  templateText = templateText.substr(0, std::min(templateText.find('\0'), kObitLimit));
  // The walk writes ObitText while it reads the template: a template that is
  // a rendering held there is read from a copy.
  std::array<char, kObitBufferSize> copy;
  if (Overlaps(templateText, st.ObitText)) {
    std::memcpy(copy.data(), templateText.data(), templateText.size());
    templateText = {copy.data(), templateText.size()};
  }
  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  // Names can be of any length: the obituary is cut at 511 characters, and
  // the walk stops there since nothing more could be written.
  BoundedWriter out(st.ObitText);
  FilledTemplate source(st, templateText);
  RenderFilled(source, death, out);
  source.DrawTheRest();
  const std::size_t length = out.Finish();
  // Markup begins with a '<': a text without one is left as it is.
  if (std::memchr(st.ObitText.data(), '<', length)) text::ApplyHighlight(st.ObitText.data());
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
