#include <algorithm>
#include <array>
#include <cstring>

#include "obit/obit.h"
#include "text/codes.h"
#include "text/match.h"

namespace obit {
namespace {

// The expanded text of one ExpandSubstitutions call, terminator included.
constexpr std::size_t kExpandBufferSize = 1024;

// Appends to a fixed buffer and always keeps one byte for the terminator.
// What does not fit is dropped: an overlong text is cut at the buffer's end,
// never written past it. Copies use memmove, so a host that passes a view of
// ObitText or ObitWork as a name gets a garbled text, not undefined behaviour.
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

struct PronounSpecifier {
  std::string_view token;  // consumed whole
  const char* (*word)(int gender);
  bool ofKiller;  // the killer's gender, else the victim's
};

// Tried only after "$H", in this order.
constexpr PronounSpecifier kPronounSpecifiers[] = {
    {"$HISK", text::HisWord, true},          {"$HISV", text::HisWord, false},
    {"$HIMK", text::HimWord, true},          {"$HIMV", text::HimWord, false},
    {"$HERSELFV", text::HimselfWord, false}, {"$HERSELFK", text::HimselfWord, true},
};

std::string_view BodyWord(int bodyState) {
  if (bodyState == text::body::kMegagib) return "mega-gibbed";
  if (bodyState == text::body::kGib) return "gibbed";
  return "destroyed";
}

std::string_view PowerWord(int power) { return power == text::power::kQuad ? "Quad " : ""; }

// Renders the pronoun specifier at the start of rest, which begins with "$H",
// and returns the number of characters it consumes.
std::size_t RenderPronoun(std::string_view rest, const Death& d, BoundedWriter& out) {
  for (const PronounSpecifier& s : kPronounSpecifiers) {
    if (text::PrefixMatch(s.token, rest)) {
      out.Append(s.word(s.ofKiller ? d.killerGender : d.victimGender));
      return s.token.size();
    }
  }
  // "$HE", "$HER", or a join word such as "$HIS" without K or V: the author
  // sees "$ERROR" in place of the '$'. Only the '$' is consumed, so the
  // letters after it are rendered as ordinary text.
  out.Append("$ERROR");
  return 1;
}

// Renders the specifier that needs the '$' at the start of rest and returns
// the number of characters it consumes, or 0 when rest begins none.
std::size_t RenderDollarSpecifier(std::string_view rest, const Death& d, BoundedWriter& out) {
  if (text::PrefixMatch("$V", rest)) {
    out.Append(d.victim);
    return 2;
  }
  if (text::PrefixMatch("$K", rest)) {
    out.Append(d.killer);
    return 2;
  }
  if (text::PrefixMatch("$H", rest)) return RenderPronoun(rest, d, out);
  if (text::PrefixMatch("$SHE", rest)) {
    const bool killer = text::PrefixMatch("$SHEK", rest);
    out.Append(text::HeWord(killer ? d.killerGender : d.victimGender));
    // The character after "$SHE" goes with it, whatever it is; "$SHE" at the
    // end of the text consumes only what there is.
    return std::min<std::size_t>(5, rest.size());
  }
  return 0;
}

// Renders the specifier at the start of rest (which begins with '$' or '%')
// and returns the number of characters it consumes, at least 1 and at most
// rest.size().
std::size_t RenderSpecifier(std::string_view rest, const Death& d, BoundedWriter& out) {
  if (rest[0] == '$') {
    if (const std::size_t consumed = RenderDollarSpecifier(rest, d, out)) return consumed;
  }
  // At a '$' or a '%' alike: the body word and the power word.
  if (text::PrefixMatch("G", rest.substr(1))) {
    out.Append(BodyWord(d.bodyState));
    return 2;
  }
  if (text::PrefixMatch("Q", rest.substr(1))) {
    out.Append(PowerWord(d.power));
    return 2;
  }
  // A '$' or '%' that begins no specifier ("$ ", "$N", "$SX", "%x", the '%'
  // of a reference that was not replaced, or one that ends the text) is
  // copied as it is, and the scan moves on by one.
  out.Put(rest[0]);
  return 1;
}

// Replaces the reference opened by the '%' at pos, or copies that '%' when
// it opens none, and returns where the scan goes on.
std::size_t ExpandReference(const ObitState& st, std::string_view text, std::size_t pos,
                            BoundedWriter& out) {
  const std::size_t close = text.find('%', pos + 1);
  if (close != std::string_view::npos) {
    // The name is a view of the text itself, so no name buffer is needed.
    if (std::optional<std::string_view> entry =
            PickSubstitution(st, text.substr(pos + 1, close - pos - 1))) {
      out.Append(*entry);  // not searched again: one level deep
      return close + 1;
    }
  }
  // No closing '%', or no entry for the name: the closing '%' may still
  // open the next reference.
  out.Put('%');
  return pos + 1;
}

}  // namespace

void ExpandSubstitutions(const ObitState& st, std::span<char> buffer) {
  if (buffer.empty()) return;
  const std::string_view textIn(buffer.data(), TextLength(buffer));
  // A text without a '%' that fits the room would be written back as it is.
  const std::size_t room = std::min(kExpandBufferSize, buffer.size());
  if (textIn.find('%') == std::string_view::npos && textIn.size() < room) return;

  // The result is cut at 1023 characters, or earlier when the caller's buffer
  // is smaller. The scan still runs to the end of the text and every
  // reference it replaces draws its random value, so the draws of a text do
  // not depend on the room it is expanded into.
  std::array<char, kExpandBufferSize> result;
  BoundedWriter out(std::span<char>(result).first(room));
  std::size_t pos = 0;
  while (pos < textIn.size()) {
    const std::size_t percent = std::min(textIn.find('%', pos), textIn.size());
    out.Append(textIn.substr(pos, percent - pos));
    pos = percent < textIn.size() ? ExpandReference(st, textIn, percent, out) : percent;
  }
  const std::size_t length = out.Finish();
  std::memcpy(buffer.data(), result.data(), length + 1);
}

const char* RenderObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  // A stored template has at most 255 characters; a longer one from a host is
  // cut at the work buffer's 511.
  BoundedWriter work(st.ObitWork);
  work.Append(templateText);
  work.Finish();
  ExpandSubstitutions(st, st.ObitWork);

  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  const std::string_view source(st.ObitWork.data(), TextLength(st.ObitWork));
  // Names can be of any length: the obituary is cut at 511 characters, and
  // the scan stops there since nothing more could be written.
  BoundedWriter out(st.ObitText);
  std::size_t pos = 0;
  while (pos < source.size() && !out.Full()) {
    // ObitWork ends right after source, so the C search stops there.
    const std::size_t mark = pos + std::strcspn(source.data() + pos, "$%");
    out.Append(source.substr(pos, mark - pos));
    pos = mark < source.size() ? mark + RenderSpecifier(source.substr(mark), death, out) : mark;
  }
  out.Finish();
  text::ApplyHighlight(st.ObitText.data());
  return st.ObitText.data();
}

void ExpandSubstitutions(std::span<char> buffer) { ExpandSubstitutions(State(), buffer); }

const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  return RenderObituary(State(), victim, killer, templateText, killerGender, victimGender, power,
                        bodyState);
}

}  // namespace obit
