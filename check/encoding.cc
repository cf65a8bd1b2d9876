// SPDX-License-Identifier: MIT
// A data file saved in an encoding the engine cannot read. The engine reads
// every byte as a character and a NUL byte ends what it reads of a line, so
// a file saved as UTF-16 or UTF-32 (Notepad's "Unicode") shows it no line it
// knows: it gets one error that says what the file is and how to save it,
// in place of the findings its bytes would cause one by one.
#include <algorithm>
#include <array>

#include "check/internal.h"

namespace grindle::check {
namespace {

// The bytes looked at: enough for a line or two of any encoding.
constexpr std::size_t kSample = 4096;

struct ByteOrderMark {
  std::string_view Bytes;
  const char* Name;
};
constexpr char kUtf32Little[] = {'\xFF', '\xFE', '\0', '\0'};
constexpr char kUtf32Big[] = {'\0', '\0', '\xFE', '\xFF'};
// UTF-32's marks first: the little-endian one begins with UTF-16's.
constexpr ByteOrderMark kMarks[] = {
    {{kUtf32Little, 4}, "UTF-32 (little-endian, with a byte order mark)"},
    {{kUtf32Big, 4}, "UTF-32 (big-endian, with a byte order mark)"},
    {{kUtf32Little, 2}, "UTF-16 (little-endian, with a byte order mark)"},
    {{kUtf32Big + 2, 2}, "UTF-16 (big-endian, with a byte order mark)"},
};

// What a file that is no text is said to be.
constexpr const char* kNoText = "no text: it holds NUL bytes and other control characters";

// NUL bytes and all bytes of the sample at each place of four.
struct NulPattern {
  std::array<std::size_t, 4> Nuls{}, Bytes{};
  std::size_t NulsAt(std::initializer_list<int> places) const {
    std::size_t n = 0;
    for (int p : places) n += Nuls[p];
    return n;
  }
  std::size_t BytesAt(std::initializer_list<int> places) const {
    std::size_t n = 0;
    for (int p : places) n += Bytes[p];
    return n;
  }
  // Whether the places hold at least the given share of NULs (a half: 2)
  // and the others hardly any (one in sixteen at most).
  bool Fits(std::initializer_list<int> nul, std::size_t share, std::initializer_list<int> text) const {
    return NulsAt(nul) * share >= BytesAt(nul) && NulsAt(text) * 16 <= BytesAt(text);
  }
};

NulPattern CountNuls(std::string_view sample) {
  NulPattern pattern;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    ++pattern.Bytes[i % 4];
    pattern.Nuls[i % 4] += sample[i] == '\0';
  }
  return pattern;
}

// UTF-16 and UTF-32 without a mark, by where their NUL bytes fall: the
// high bytes of the letters, digits and signs a definition file is made of.
// A text with hardly any such character (all of it in another script) has
// too few NULs to be sure of, and is let be.
const char* UnmarkedWide(std::string_view sample) {
  if (sample.size() < 4) return nullptr;
  const NulPattern p = CountNuls(sample);
  if (sample.size() >= 8 && p.Fits({3}, 1, {0}) && p.Fits({2}, 2, {0}))
    return "UTF-32 (little-endian, without a byte order mark)";
  if (sample.size() >= 8 && p.Fits({0}, 1, {3}) && p.Fits({1}, 2, {3}))
    return "UTF-32 (big-endian, without a byte order mark)";
  if (p.Fits({1, 3}, 4, {0, 2})) return "UTF-16 (little-endian, without a byte order mark)";
  if (p.Fits({0, 2}, 4, {1, 3})) return "UTF-16 (big-endian, without a byte order mark)";
  return nullptr;
}

// Bytes that no text holds: NUL and the control characters but tab, line
// feed, form feed and carriage return. One in eight of them, with a NUL
// among them, is no text file (a word processor's document, a program).
bool IsNoText(std::string_view sample) {
  std::size_t control = 0;
  for (char c : sample) {
    const auto u = static_cast<unsigned char>(c);
    control += u < 0x20 && u != '\t' && u != '\n' && u != '\f' && u != '\r';
  }
  return sample.find('\0') != std::string_view::npos && control * 8 >= sample.size();
}

}  // namespace

const char* UnreadableEncoding(std::string_view bytes) {
  for (const ByteOrderMark& mark : kMarks)
    if (bytes.starts_with(mark.Bytes)) return mark.Name;
  const std::string_view sample = bytes.substr(0, kSample);
  if (const char* wide = UnmarkedWide(sample)) return wide;
  return IsNoText(sample) ? kNoText : nullptr;
}

std::optional<Diagnostic> FindEncoding(std::string_view bytes, const std::string& file,
                                       bool settings) {
  const char* encoding = UnreadableEncoding(bytes);
  if (!encoding) return std::nullopt;
  const std::string what =
      encoding == kNoText ? std::string("the file is ") + encoding
                          : std::string("the file is saved as ") + encoding;
  const char* lost = settings ? "finds none of its settings, so each keeps its default"
                              : "finds none of its lines as written";
  return Diagnostic{file, 1, "error", "file-encoding",
                    what + ", and the engine reads 8-bit text: it " + lost +
                        "; save it as UTF-8 or ANSI (in Notepad: Save As, Encoding \"UTF-8\" or "
                        "\"ANSI\")"};
}

void ReplaceWithEncodingError(std::string_view bytes, const std::string& file, bool settings,
                              std::vector<Diagnostic>& diagnostics) {
  std::optional<Diagnostic> error = FindEncoding(bytes, file, settings);
  if (!error) return;
  // The findings of the file's bytes say nothing its author can act on.
  // Its place: the settings file's findings come first, then the
  // definition file's.
  const auto first = std::find_if(diagnostics.begin(), diagnostics.end(),
                                  [&file](const Diagnostic& d) { return d.File == file; });
  const std::size_t at = settings ? 0 : static_cast<std::size_t>(first - diagnostics.begin());
  std::erase_if(diagnostics, [&file](const Diagnostic& d) { return d.File == file; });
  diagnostics.insert(diagnostics.begin() + static_cast<std::ptrdiff_t>(at), std::move(*error));
}

}  // namespace grindle::check
