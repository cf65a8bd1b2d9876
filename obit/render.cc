// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "obit/obit.h"
#include "obit/rendering.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// The expanded text of one ExpandSubstitutions call, terminator included.
constexpr std::size_t kExpandBufferSize = 1024;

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

// Writes what a specifier of an obituary stands for in this death.
void PutFill(const Specifier& s, const Death& d, BoundedWriter& out) {
  if (s.Fill == kNameFill)
    out.Append(s.OfKiller ? d.killer : d.victim);
  else if (s.Fill == kPowerFill)
    out.Append(PowerWord(d.power));
  else if (s.Fill == kBodyFill)
    out.Append(BodyWord(d.bodyState));
  else
    out.AppendWord(PronounWord(s.Fill, s.OfKiller ? d.killerGender : d.victimGender));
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
std::size_t ExpandInto(const ObitState& st, std::string_view textIn, std::span<char> out) {
  BoundedWriter writer(out);
  FillReferences(st, textIn, writer);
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
      PutFill(*piece.Known, d, out);
    } else {
      const std::size_t more = RenderUnknown(piece.Rest, d, out);
      scan.Skip(more);
      taken += more;
    }
    at = std::min(source.size(), sign + taken);
  }
  out.Append(source.substr(at));
}

// The most characters that a specifier beginning with sign reads, from the
// specifier table: after a '%', only those read there. RenderUnknown reads
// no further ("$SHE" and one more character are as long as "$SHEK").
std::size_t LongestReading(char sign) {
  std::size_t longest = 0;
  for (const Specifier& s : Specifiers(kObituaryTemplate))
    if (sign == '$' || s.AfterPercent) longest = std::max(longest, s.Token.size());
  return longest;
}

// One obituary rendered in one walk of its template: the text between two
// signs is written as it is read, a filled reference's entry is read where
// the reference stood (its specifiers and markup render as the template's
// do), and each sign is decoded where it stands. The characters of the
// filled text are counted, so that it ends at 511 as the work buffer of
// the steps ends it.
//
// A sign whose specifier may run on past the piece it stands in (an
// entry's end, a '%' of the template that may open a filled reference) and
// that what it can see does not decide, hands the rest of the rendering to
// the steps: the rest filled into a buffer from there, and read as one text.
class ObituaryWalk {
 public:
  ObituaryWalk(const ObitState& st, const Death& death, std::span<char> out)
      : st_(st), death_(death), out_(out) {}

  // Renders the template.
  void Render(std::string_view text);

  // Renders the rest in steps: the rest of an entry and then the template
  // after its reference, filled into a buffer, read for specifiers.
  void RenderInSteps(std::string_view entryRest, std::string_view templateRest);

  void Terminate() { out_.Terminate(); }

 private:
  // Writes the plain text of text from at on; true when a sign stands at at.
  bool CopyPlain(std::string_view text, std::size_t& at) {
    return obit::CopyPlain(out_, text, at, left_);
  }
  std::size_t ReadDollar(std::string_view text, std::size_t sign);
  std::size_t ReadPercent(std::string_view text, std::size_t sign);
  bool ReadEntry(std::string_view entry, std::string_view text, std::size_t after);
  std::size_t RenderMatch(std::string_view text);
  std::size_t RenderSign(std::string_view text, bool whole);
  void DrawRest(std::string_view templateRest);

  const ObitState& st_;
  const Death& death_;
  BoundedWriter out_;
  std::size_t left_ = kObitBufferSize - 1;  // characters of the filled text still to read
};

// Where reading goes on after a sign when the steps took the rest.
constexpr std::size_t kTakenBySteps = 0;

void ObituaryWalk::Render(std::string_view text) {
  std::size_t at = 0;  // where the text not yet read begins
  while (CopyPlain(text, at)) {
    at = text[at] == '$' ? ReadDollar(text, at) : ReadPercent(text, at);
    if (at == kTakenBySteps) return;
  }
  // The filled text ended or the obituary is full: the references after it
  // still draw, as they did when the whole template was filled first.
  if (at < text.size()) DrawRest(text.substr(at));
}

// Reads the '$' at sign; returns where reading goes on.
std::size_t ObituaryWalk::ReadDollar(std::string_view text, std::size_t sign) {
  // A specifier that matches is made of the template's own characters, none
  // of them a '%': what follows it cannot change it. Any other reading
  // stops at the next '%', which may open a filled reference.
  const std::size_t matched = RenderMatch(text.substr(sign));
  if (matched > 0) return sign + matched;
  const std::size_t stop = std::min(text.find('%', sign), text.size());
  const std::size_t taken = RenderSign(text.substr(sign, stop - sign), stop == text.size());
  if (taken == 0) RenderInSteps({}, text.substr(sign));
  return taken == 0 ? kTakenBySteps : sign + taken;
}

// Reads the '%' at sign; returns where reading goes on.
std::size_t ObituaryWalk::ReadPercent(std::string_view text, std::size_t sign) {
  // A name is short: looked for character by character, not by a call.
  std::size_t close = sign + 1;
  while (close < text.size() && text[close] != '%') ++close;
  if (close < text.size()) {
    // The name is a view of the text itself, so no name buffer is needed.
    const std::string_view name = text.substr(sign + 1, close - sign - 1);
    if (const std::optional<std::string_view> entry = PickSubstitution(st_, name))
      return ReadEntry(*entry, text, close + 1) ? close + 1 : kTakenBySteps;
  }
  // No entry for the name, or no closing '%': the '%' is text, which may
  // begin %G or %Q, and a closing '%' may open the next reference.
  const std::size_t taken = RenderSign(text.substr(sign, close - sign), close == text.size());
  if (taken == 0) RenderInSteps({}, text.substr(sign));
  return taken == 0 ? kTakenBySteps : sign + taken;
}

// Reads an entry where its reference stood, the template text going on at
// after; false when the steps took the rest of the rendering. Its '%' are
// signs for %G and %Q but open no reference: one level deep.
bool ObituaryWalk::ReadEntry(std::string_view entry, std::string_view text, std::size_t after) {
  std::size_t at = 0;
  while (CopyPlain(entry, at)) {
    // A zero byte ends the filled text for every reader, as it ended the
    // steps' work buffer.
    const std::string_view from = entry.substr(at);
    const std::size_t zero = from.find('\0');
    if (zero == 0) {
      left_ = 0;
      return true;
    }
    const bool whole = after == text.size() || zero != std::string_view::npos;
    const std::size_t taken = RenderSign(from.substr(0, zero), whole);
    if (taken == 0) {
      RenderInSteps(from, text.substr(after));
      return false;
    }
    at += taken;
  }
  return true;
}

// Renders the specifier that text begins with, as far as the filled text
// goes; returns how many characters it consumed, 0 when none matched.
std::size_t ObituaryWalk::RenderMatch(std::string_view text) {
  // A '$' begins any specifier of the kind, a '%' only %G and %Q.
  const std::string_view readable = text.substr(0, left_);
  const Specifier* known = text[0] == '$' ? MatchSpecifier(kObituaryTemplate, readable)
                                          : MatchRenderedSpecifier(kObituaryTemplate, readable);
  if (!known) return 0;
  PutFill(*known, death_, out_);
  left_ -= known->Token.size();
  return known->Token.size();
}

// Renders the sign at the start of text, which holds what the sign can
// read (whole: the filled text ends with it), and returns how many
// characters it consumed; 0, with nothing written, when the characters
// after text could change what it begins.
std::size_t ObituaryWalk::RenderSign(std::string_view text, bool whole) {
  // No token is a prefix of another: what matched stays matched.
  if (const std::size_t matched = RenderMatch(text)) return matched;
  // The filled text ends at 511 characters too.
  if (text.size() >= left_) {
    text = text.substr(0, left_);
    whole = true;
  }
  if (!whole && text.size() < LongestReading(text[0])) return 0;
  const std::size_t taken = 1 + RenderUnknown(text, death_, out_);
  left_ -= taken;
  return taken;
}

void ObituaryWalk::RenderInSteps(std::string_view entryRest, std::string_view templateRest) {
  std::array<char, kObitBufferSize> work;
  BoundedWriter filled(std::span<char>(work).first(left_ + 1));
  filled.Append(entryRest);
  FillReferences(st_, templateRest, filled);
  RenderSpecifiers(std::string_view(work.data(), filled.Finish()), death_, out_);
}

void ObituaryWalk::DrawRest(std::string_view templateRest) {
  std::array<char, 1> none;
  BoundedWriter nowhere(none);
  FillReferences(st_, templateRest, nowhere);
}

// Whether text lies in buffer, in part or whole.
bool Overlaps(std::string_view text, std::span<const char> buffer) {
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  return at < begin + buffer.size() && begin < at + text.size();
}

// A stored template has at most 255 characters; a longer one from a host is
// cut at the work buffer's 511, and a zero byte ends it, before its
// references are filled.
inline std::string_view CutTemplate(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), static_cast<std::size_t>(kObitBufferSize) - 1));
}

}  // namespace

void FillReferences(const ObitState& st, std::string_view textIn, BoundedWriter& out) {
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
    out.Append(textIn.substr(at, sign - at));
    out.Append(*entry);  // not searched again: one level deep
    at = sign + piece.Text.size();
  }
  out.Append(textIn.substr(at));
}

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
  // The obituary is written into ObitText as the template is read: a
  // template that lies there (the last rendering) is read from a copy.
  std::array<char, kObitBufferSize> copy;
  templateText = CutTemplate(templateText);
  if (Overlaps(templateText, st.ObitText)) {
    std::memcpy(copy.data(), templateText.data(), templateText.size());
    templateText = std::string_view(copy.data(), templateText.size());
  }
  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  // Names can be of any length: the obituary is cut at 511 characters, and
  // the walk stops writing there since nothing more could be written.
  ObituaryWalk walk(st, death, st.ObitText);
  walk.Render(templateText);
  walk.Terminate();
  return st.ObitText.data();
}

const char* RenderObituaryInSteps(ObitState& st, std::string_view victim, std::string_view killer,
                                  std::string_view templateText, int killerGender,
                                  int victimGender, int power, int bodyState) {
  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  ObituaryWalk walk(st, death, st.ObitText);  // written once the template was filled
  walk.RenderInSteps({}, CutTemplate(templateText));
  walk.Terminate();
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
