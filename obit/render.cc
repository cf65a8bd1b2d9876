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
// never written past it. Copies move as memmove does, so a host that passes
// a view of ObitText or ObitWork as a name gets a garbled text, not
// undefined behaviour.
class BoundedWriter {
 public:
  explicit BoundedWriter(std::span<char> buffer) : buffer_(buffer) {}

  void Put(char c) {
    if (!Full()) buffer_[used_++] = c;
  }
  // For texts that hold no zero byte: the rendered text up to a mark, and
  // the engine's own words.
  void Append(std::string_view s) {
    const std::size_t n = std::min(s.size(), buffer_.size() - 1 - used_);
    text::MoveBytes(buffer_.data() + used_, s.data(), n);
    used_ += n;
  }
  // For a name from the host or a Substitution entry, which may hold a zero
  // byte: the first one written ends the text for every later reader, so
  // its place is kept for TextEnd.
  void AppendForeign(std::string_view s) {
    const std::size_t start = used_;
    Append(s);
    if (end_ == kNoZero) {
      const std::string_view added(buffer_.data() + start, used_ - start);
      const std::size_t zero = text::FindEitherByte(added, 0, '\0', '\0');
      if (zero < added.size()) end_ = start + zero;
    }
  }
  bool Full() const { return used_ + 1 >= buffer_.size(); }
  // Terminates the text and returns its length: the place of its first
  // zero byte, as std::strlen would find it.
  std::size_t Finish() {
    buffer_[used_] = '\0';
    return std::min(end_, used_);
  }

 private:
  static constexpr std::size_t kNoZero = static_cast<std::size_t>(-1);
  std::span<char> buffer_;  // never empty
  std::size_t used_ = 0;
  std::size_t end_ = kNoZero;  // the first zero byte appended, if any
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
  std::string_view token;  // consumed whole
  std::string_view (*word)(const Death&);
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

// PrefixMatch(token, rest) for a token of '$' and capitals, as every
// specifier is: such a token never needs folding, and a text shorter than it
// cannot match.
bool StartsWithToken(std::string_view rest, std::string_view token) {
  if (rest.size() < token.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (text::internal::Fold(static_cast<unsigned char>(rest[i])) !=
        static_cast<unsigned char>(token[i]))
      return false;
  }
  return true;
}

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
      case 'V':  // "$V": the '$' and the folded 'V' are all it takes
        out.AppendForeign(d.victim);
        return 2;
      case 'K':
        out.AppendForeign(d.killer);
        return 2;
      case 'H':
        for (const Specifier& s : kPronounSpecifiers) {
          if (StartsWithToken(rest, s.token)) {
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
        if (StartsWithToken(rest, "$SHE")) {
          const bool killer = StartsWithToken(rest, "$SHEK");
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

// Expands the text at the start of buffer: length characters before its
// first zero byte (or the whole buffer), the first '%' at percent (length
// when there is none). Returns the length of the result, which ends at its
// first zero byte as well.
std::size_t ExpandText(std::span<char> buffer, std::size_t length, std::size_t percent) {
  // Without a '%' there is nothing to replace, and a text that fits needs no
  // cut either: the expansion would write back the very same bytes.
  if (percent == length && length < std::min(kExpandBufferSize, buffer.size())) return length;

  // The result is cut at 1023 characters, or earlier when the caller's buffer
  // is smaller. The scan still runs to the end of the text and every
  // reference it replaces draws its random value, so the draws of a text do
  // not depend on the room it is expanded into.
  const std::string_view textIn(buffer.data(), length);
  std::array<char, kExpandBufferSize> result;
  BoundedWriter out(std::span<char>(result).first(std::min(result.size(), buffer.size())));
  out.Append(textIn.substr(0, percent));  // the text before the first '%'
  std::size_t pos = percent;
  while (pos < length) {
    if (textIn[pos] != '%') {
      // Text up to the next '%' is copied as one run.
      const std::size_t run = text::FindEitherByte(textIn, pos, '%', '%');
      out.Append(textIn.substr(pos, run - pos));
      pos = run;
      continue;
    }
    const std::size_t close = text::FindEitherByte(textIn, pos + 1, '%', '%');
    if (close == length) {
      out.Put(textIn[pos++]);  // no closing '%': a later '%' may still open one
      continue;
    }
    // The name is a view of the text itself, so no name buffer is needed; it
    // is at most as long as the text.
    const std::string_view name = textIn.substr(pos + 1, close - pos - 1);
    if (std::optional<std::string_view> entry = PickSubstitution(name)) {
      out.AppendForeign(*entry);  // not searched again: one level deep
      pos = close + 1;
    } else {
      out.Put(textIn[pos++]);  // the closing '%' may open the next reference
    }
  }
  const std::size_t expanded = out.Finish();
  std::memcpy(buffer.data(), result.data(), expanded + 1);
  return expanded;
}

}  // namespace

void ExpandSubstitutions(std::span<char> buffer) {
  if (buffer.empty()) return;
  const std::size_t length = TextLength(buffer);
  ExpandText(buffer, length,
             text::FindEitherByte(std::string_view(buffer.data(), length), 0, '%', '%'));
}

const char* RenderObituary(std::string_view victim, std::string_view killer,
                           std::string_view templateText, int killerGender, int victimGender,
                           int power, int bodyState) {
  ObitState& st = State();
  // A stored template has at most 255 characters; a longer one from a host is
  // cut at the work buffer's 511.
  BoundedWriter work(st.ObitWork);
  work.Append(templateText);
  const std::string_view copied(st.ObitWork.data(), work.Finish());
  // One search finds the first '%' and, when none comes before it, the end
  // of the text: a zero byte of a host's template ends it like the
  // terminator.
  const std::size_t stop = text::FindEitherByte(copied, 0, '%', '\0');
  const std::size_t length = stop < copied.size() && copied[stop] == '%'
                                 ? text::FindEitherByte(copied, stop, '\0', '\0')
                                 : stop;
  const std::size_t expanded = ExpandText(st.ObitWork, length, std::min(stop, length));

  const Death death{victim, killer, killerGender, victimGender, power, bodyState};
  const std::string_view source(st.ObitWork.data(), expanded);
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
      const std::size_t run = text::FindEitherByte(source, pos + 1, '$', '%');
      out.Append(source.substr(pos, run - pos));
      pos = run;
    }
  }
  text::ApplyHighlight(st.ObitText.data(), out.Finish());
  return st.ObitText.data();
}

}  // namespace obit
