// SPDX-License-Identifier: MIT
#include "text/match.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace grindle::text {
namespace {

constexpr std::size_t kPrefixBudget = 999999;

// FoldLetter of every byte, derived from it: a lookup per character costs
// less than the test and the subtraction where every character of a name
// is folded (hashing it, comparing it).
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (int c = 0; c < 256; ++c)
    folded[c] = static_cast<unsigned char>(FoldLetter(static_cast<char>(c)));
  return folded;
}();

// Folds a to z only: the top half of the byte range holds highlighted
// characters and must compare only with itself.
unsigned char Fold(unsigned char c) { return kFolded[c]; }

// The character at i, or the terminator past the end of the view.
unsigned char At(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char FlipTopBit(char c) { return static_cast<char>(static_cast<unsigned char>(c) ^ 0x80u); }

// Writes run at to, which is never after the run's own place: flipped
// (newlines excepted) inside a highlight, as it is outside one.
void WriteRun(char* to, std::string_view run, bool highlighted) {
  if (highlighted) {
    for (std::size_t i = 0; i < run.size(); ++i)
      to[i] = run[i] == '\n' ? run[i] : FlipTopBit(run[i]);
  } else if (to != run.data()) {
    std::memmove(to, run.data(), run.size());
  }
}

}  // namespace

int PrefixMatch(std::string_view prefix, std::string_view text) {
  const std::size_t length = std::min(prefix.size(), kPrefixBudget);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char p = static_cast<unsigned char>(prefix[i]);
    if (p == 0) return 1;            // a zero byte ends the prefix
    if (i >= text.size()) return 0;  // the text ends first
    if (Fold(p) != Fold(static_cast<unsigned char>(text[i]))) return 0;
  }
  return 1;
}

int TextEquals(std::string_view a, std::string_view b) {
  // Within both views no bounds need testing: a lookup of every Substitution
  // reference of every rendering compares names here.
  const std::size_t common = std::min({a.size(), b.size(), kEqualsBudget});
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    if (Fold(x) != Fold(static_cast<unsigned char>(b[i]))) return -1;
    if (x == 0) return 0;
  }
  if (common == kEqualsBudget) return 0;
  // One view ended: equal when the other ends there too, at its end or a zero.
  return At(a, common) == 0 && At(b, common) == 0 ? 0 : -1;
}

int ApplyHighlight(char* text) {
  // The length is taken once: a byte of 128 between the markers becomes 0 and
  // ends the text for later readers, but the pass still covers the rest.
  const std::size_t length = std::strlen(text);
  // Before the first '<' no marker begins and nothing is highlighted: that
  // text stays where it is.
  const void* first = std::memchr(text, '<', length);
  std::size_t read = first ? static_cast<std::size_t>(static_cast<const char*>(first) - text) : length;
  std::size_t write = read;
  bool on = false;
  while (read < length) {
    const std::string_view rest(text + read, length - read);
    std::size_t markerLength = 0;
    const HighlightMarker marker = MarkerAt(rest, &markerLength);
    if (marker != kNoMarker) {
      on = marker == kOpenMarker;
      read += markerLength;
    } else {
      // No marker begins before the next '<': the run up to it goes as one.
      const std::size_t run = std::min(rest.find('<', 1), rest.size());
      WriteRun(text + write, rest.substr(0, run), on);
      read += run;
      write += run;
    }
  }
  text[write] = '\0';
  return static_cast<int>(write);
}

void HighlightAll(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != '\n') *text = FlipTopBit(*text);
  }
}

bool ReadInteger(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= static_cast<long long>(INT_MAX) + 1)
      magnitude = magnitude * 10 + (text[i] - '0');
  }
  long long v = negative ? -magnitude : magnitude;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  return true;
}

}  // namespace grindle::text
