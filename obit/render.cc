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
  void Finish() { buffer_[used_] = '\0'; }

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

struct Specifier {
  std::string_view token;  // tried with PrefixMatch, consumed whole
  std::string_view (*word)(const Death&);
};

constexpr Specifier kNameSpecifiers[] = {
    {"$V", [](const Death& d) { return d.victim; }},
    {"$K", [](const Death& d) { return d.killer; }},
};

// Tried only after "$H", in this order.
constexpr Specifier kPronounSpecifiers[] = {
    {"$HISK", [](const Death& d) -> std::string_view { return text::HisWord(d.killerGender); }},
    {"$HISV", [](const Death& d) -> std::string_view { return text::HisWord(d.victimGender); }},
    {"$HIMK", [](const Death& d) -> std::string_view { return text::HimWord(d.killerGender); }},
    {"$HIMV", [](const Death& d) -> std::string_view { return text::HimWord(d.victimGender); }},
    {"$HERSELFV",
     [](const Death& d) -> std::string_view { return text::HimselfWord(d.victimGender); }},
    {"$HERSELFK",
     [](const Death& d) -> std::string_view { return text::HimselfWord(d.killerGender); }},
};

std::string_view BodyWord(int bodyState) {
  if (bodyState == text::body::kMegagib) return "mega-gibbed";
  if (bodyState == text::body::kGib) return "gibbed";
  return "destroyed";
}

std::string_view PowerWord(int power) { return power == text::power::kQuad ? "Quad " : ""; }

// Renders the specifier at the start of rest (which begins with '$' or '%')
// and returns the number of characters it consumes, at least 1 and at most
// rest.size().
// Every specifier is told apart from the others by the (folded) character
// after its first, so that character picks the one group worth trying.
std::size_t RenderSpecifier(std::string_view rest, const Death& d, BoundedWriter& out) {
  const unsigned char next =
      rest.size() >= 2 ? text::internal::Fold(static_cast<unsigned char>(rest[1])) : 0;
  if (rest[0] == '$') {
    switch (next) {
      case 'V':
      case 'K':
        for (const Specifier& s : kNameSpecifiers) {
          if (text::PrefixMatch(s.token, rest)) {
            out.Append(s.word(d));
            return s.token.size();
          }
        }
        break;
      case 'H':
        for (const Specifier& s : kPronounSpecifiers) {
          if (text::PrefixMatch(s.token, rest)) {
            out.Append(s.word(d));
            return s.token.size();
          }
        }
        // "$HE", "$HER", or a join word such as "$HIS" without K or V: the
        // author sees "$ERROR" in place of the '$'. Only the '$' is consumed,
        // so the letters after it are rendered as ordinary text.
        out.Append("$ERROR");
        return 1;
      case 'S':
        if (text::PrefixMatch("$SHE", rest)) {
          const bool killer = text::PrefixMatch("$SHEK", rest);
          out.Append(text::HeWord(killer ? d.killerGender : d.victimGender));
          // The character after "$SHE" goes with it, whatever it is; "$SHE"
          // at the end of the text consumes only what there is.
          return std::min<std::size_t>(5, rest.size());
        }
        break;
      default:
        break;
    }
  }
  if (next == 'G') {
    out.Append(BodyWord(d.bodyState));
    return 2;
  }
  if (next == 'Q') {
    out.Append(PowerWord(d.power));
    return 2;
  }
  // A '$' or '%' that begins no specifier ("$ ", "$N", "$SX", "%x", the '%'
  // of a reference that was not replaced, or one that ends the text) is
  // copied as it is, and the scan moves on by one.
  out.Put(rest[0]);
  return 1;
}

}  // namespace

void ExpandSubstitutions(std::span<char> buffer) {
  if (buffer.empty()) return;
  const std::size_t length = TextLength(buffer);
  const std::string_view textIn(buffer.data(), length);
  // Without a '%' there is nothing to replace, and a text that fits needs no
  // cut either: the expansion would write back the very same bytes.
  if (length < std::min(kExpandBufferSize, buffer.size()) &&
      !std::memchr(textIn.data(), '%', length))
    return;

  // The result is cut at 1023 characters, or earlier when the caller's buffer
  // is smaller. The scan still runs to the end of the text and every
  // reference it replaces draws its random value, so the draws of a text do
  // not depend on the room it is expanded into.
  std::array<char, kExpandBufferSize> result;
  BoundedWriter out(std::span<char>(result).first(std::min(result.size(), buffer.size())));
  std::size_t pos = 0;
  while (pos < length) {
    if (textIn[pos] != '%') {
      // Text up to the next '%' is copied as one run.
      const std::size_t run = std::min(textIn.find('%', pos), length);
      out.Append(textIn.substr(pos, run - pos));
      pos = run;
      continue;
    }
    const std::size_t close = textIn.find('%', pos + 1);
    if (close == std::string_view::npos) {
      out.Put(textIn[pos++]);  // no closing '%': a later '%' may still open one
      continue;
    }
    // The name is a view of the text itself, so no name buffer is needed; it
    // is at most as long as the text.
    const std::string_view name = textIn.substr(pos + 1, close - pos - 1);
    if (std::optional<std::string_view> entry = PickSubstitution(name)) {
      out.Append(*entry);  // not searched again: one level deep
      pos = close + 1;
    } else {
      out.Put(textIn[pos++]);  // the closing '%' may open the next reference
    }
  }
  out.Finish();
  std::memcpy(buffer.data(), result.data(), TextLength(result) + 1);
}

const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  ObitState& st = State();
  // A stored template has at most 255 characters; a longer one from a host is
  // cut at the work buffer's 511.
  BoundedWriter work(st.ObitWork);
  work.Append(templateText);
  work.Finish();
  ExpandSubstitutions(st.ObitWork);

  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  const std::string_view source(st.ObitWork.data(), TextLength(st.ObitWork));
  // Names can be of any length: the obituary is cut at 511 characters, and
  // the scan stops there since nothing more could be written.
  BoundedWriter out(st.ObitText);
  std::size_t pos = 0;
  while (pos < source.size() && !out.Full()) {
    const char c = source[pos];
    if (c == '$' || c == '%') {
      pos += RenderSpecifier(source.substr(pos), death, out);
    } else {
      // Plain text up to the next '$' or '%' is copied as one run.
      const std::size_t run = text::FindSpecifierMark(source, pos + 1);
      out.Append(source.substr(pos, run - pos));
      pos = run;
    }
  }
  out.Finish();
  text::ApplyHighlight(st.ObitText.data());
  return st.ObitText.data();
}

}  // namespace obit
