// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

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

// What "$SHE" takes with it: the character after it.
constexpr std::size_t kSheTakes = 5;
static_assert(kSheTakes <= kLongestSpecifier, "a sign's reading looks no further");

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
  // character goes with it; "$SHE" at the end consumes only what there is,
  // and so does "$SHE" before a zero byte that an entry brought in, which
  // ends the text for every reader.
  if (text::PrefixMatch("$SHE", rest)) {
    out.Append(text::HeWord(d.victimGender));
    if (rest.size() >= kSheTakes && rest[kSheTakes - 1] == '\0') return kSheTakes - 2;
    return std::min(kSheTakes, rest.size()) - 1;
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

// Writes the sign that piece begins, at the start of its Rest, as what it
// stands for, and returns how many characters from the sign on it takes.
std::size_t WriteSign(const TemplatePiece& piece, const Death& d, BoundedWriter& out) {
  if (piece.Kind == kSpecifierPiece) {
    out.Append(FillWord(*piece.Known, d));
    return piece.Text.size();
  }
  return piece.Text.size() + RenderUnknown(piece.Rest, d, out);
}

// Writes a text given piece by piece with its specifiers filled, up to
// out's room: the text between two signs goes as one run, each sign as
// what it begins. A sign is read in its piece, except one that begins no
// specifier with fewer than kLongestSpecifier characters of the piece from
// it on: the next pieces may make it one, so it waits in the carry for
// them. A specifier that a piece holds whole is the one the whole text
// holds, since no token is a prefix of another.
class SpecifierWriter {
 public:
  SpecifierWriter(const Death& death, BoundedWriter& out) : death_(death), out_(out) {}

  // Whether a sign waits: the next text must be read after it.
  bool Waiting() const { return carried_ > 0; }

  // A piece of the text; more may follow.
  void Put(std::string_view piece) {
    // A waiting sign reads on into this piece: the carry takes what it
    // holds room for, and whatever it cannot read yet waits again.
    while (carried_ > 0 && !piece.empty()) {
      const std::size_t n = std::min(piece.size(), carry_.size() - carried_);
      std::memcpy(carry_.data() + carried_, piece.data(), n);
      carried_ += n;
      piece.remove_prefix(n);
      const std::string_view carried(carry_.data(), carried_);
      Wait(carried.substr(Write(carried, true)));
    }
    if (piece.empty()) return;
    // Most entries hold no sign: written as they are, without a scan.
    if (std::memchr(piece.data(), '$', piece.size()) == nullptr &&
        std::memchr(piece.data(), '%', piece.size()) == nullptr) {
      out_.Append(piece);
      return;
    }
    Wait(piece.substr(Write(piece, true)));
  }

  // The end of the text: what waits is read as it stands.
  void Finish() {
    Write(std::string_view(carry_.data(), carried_), false);
    carried_ = 0;
  }

 private:
  // Writes text with its specifiers filled and returns how much of it was
  // read: all of it, or, when more may follow, up to a sign that waits.
  std::size_t Write(std::string_view text, bool more) {
    TemplateScanner scan(text, kSpecifiersAsRendered, kObituaryTemplate);
    TemplatePiece piece;
    std::size_t at = 0;  // where the text not yet written begins
    while (!out_.Full() && scan.NextSignPiece(piece)) {
      const std::size_t sign = static_cast<std::size_t>(piece.Rest.data() - text.data());
      out_.Append(text.substr(at, sign - at));
      if (more && piece.Kind != kSpecifierPiece && piece.Rest.size() < kLongestSpecifier)
        return sign;
      const std::size_t taken = WriteSign(piece, death_, out_);
      scan.Skip(taken - piece.Text.size());
      at = std::min(text.size(), sign + taken);
    }
    out_.Append(text.substr(at));
    return text.size();
  }

  // Keeps the rest of a piece, which begins with a waiting sign (fewer than
  // kLongestSpecifier characters), for the next pieces; it may lie in the
  // carry itself.
  void Wait(std::string_view rest) {
    if (!rest.empty()) std::memmove(carry_.data(), rest.data(), rest.size());
    carried_ = rest.size();
  }

  const Death& death_;
  BoundedWriter& out_;
  // A waiting sign and what follows it; twice the longest token, so that
  // each filling reads at least one sign on.
  std::array<char, 2 * kLongestSpecifier> carry_;
  std::size_t carried_ = 0;
};

// Renders an obituary template in one walk: the text that its references
// filled make of it, cut at room characters as a work buffer of that room
// would cut it, written with its specifiers filled as the template is read.
// A filled reference's entry goes through the SpecifierWriter, which reads
// its signs; so does the template's text while a sign waits there for what
// comes after the entry. The walk runs to the end of the template, so that
// every reference it fills draws, whatever the room.
class ObituaryWalk {
 public:
  ObituaryWalk(const ObitState& st, std::string_view text, std::size_t room, const Death& death,
               BoundedWriter& out)
      : st_(st), text_(text), room_(room), death_(death), out_(out), entries_(death, out) {}

  void Run() {
    TemplateScanner scan(text_, kObituaryAsRendered, kObituaryTemplate);
    TemplatePiece piece;
    std::size_t at = 0;  // where the text not yet written begins
    while (scan.NextSignPiece(piece)) {
      const std::size_t sign = static_cast<std::size_t>(piece.Rest.data() - text_.data());
      WriteText(text_.substr(at, sign - at));
      if (piece.Kind == kReferencePiece) {
        // The name is a view of the template itself: no name buffer.
        const std::optional<std::string_view> entry = PickSubstitution(st_, piece.Name);
        if (entry) {
          entries_.Put(Cut(*entry));  // not searched for references: one level deep
          at = sign + piece.Text.size();
          continue;
        }
        scan.ReadAsSign(piece);  // no entry for the name: its '%' is a sign
      }
      const std::size_t taken = TakeSign(piece);
      if (taken > piece.Text.size()) scan.Skip(taken - piece.Text.size());
      at = sign + taken;
    }
    WriteText(text_.substr(at));
    entries_.Finish();
  }

 private:
  // The part of text that the room holds, which it takes.
  std::string_view Cut(std::string_view text) {
    text = text.substr(0, room_);
    room_ -= text.size();
    return text;
  }
  // Template text without signs.
  void WriteText(std::string_view text) {
    text = Cut(text);
    if (entries_.Waiting())
      entries_.Put(text);
    else
      out_.Append(text);
  }
  // Whether the sign of piece reads in the template as in the filled text:
  // no sign waits before it, the room holds all it could take, and it is a
  // specifier (its letters come before any '%') or no '%' that may open a
  // filled reference stands where it could read on.
  bool ReadsInPlace(const TemplatePiece& piece) {
    if (entries_.Waiting() || room_ < kLongestSpecifier) return false;
    if (piece.Kind == kSpecifierPiece) return true;
    return piece.Rest.substr(1, kLongestSpecifier - 1).find('%') == std::string_view::npos;
  }
  // Writes the sign that piece begins and returns the characters it takes:
  // in place, or as text for the SpecifierWriter, which reads it with what
  // follows.
  std::size_t TakeSign(const TemplatePiece& piece) {
    if (!ReadsInPlace(piece)) {
      entries_.Put(Cut(piece.Text));
      return piece.Text.size();
    }
    const std::size_t taken = WriteSign(piece, death_, out_);
    room_ -= taken;
    return taken;
  }

  const ObitState& st_;
  std::string_view text_;
  std::size_t room_;
  const Death& death_;
  BoundedWriter& out_;
  SpecifierWriter entries_;
};

// Whether text lies, even in part, in buffer.
bool Overlaps(std::string_view text, std::span<const char> buffer) {
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const auto bufferBegin = reinterpret_cast<std::uintptr_t>(buffer.data());
  return begin < bufferBegin + buffer.size() && bufferBegin < begin + text.size();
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
  // The template is read with its references filled, as a work buffer of
  // 511 characters would hold it: a stored template has at most 255
  // characters; a longer one from a host is cut there, and a zero byte
  // ends it, before its references are filled.
  constexpr std::size_t kWorkRoom = kObitBufferSize - 1;
  templateText = templateText.substr(0, std::min(templateText.find('\0'), kWorkRoom));
  // A template that lies in ObitText (a host rendering the last rendering
  // again) is read from a copy, since the rendering is written there.
  std::array<char, kObitBufferSize> copy;
  if (Overlaps(templateText, st.ObitText)) {
    std::memcpy(copy.data(), templateText.data(), templateText.size());
    templateText = {copy.data(), templateText.size()};
  }

  // Names can be of any length: the obituary is cut at 511 characters.
  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  BoundedWriter out(st.ObitText);
  ObituaryWalk(st, templateText, kWorkRoom, death, out).Run();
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
