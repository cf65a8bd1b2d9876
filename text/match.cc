#include "text/match.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace text {
namespace {

inline bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int ApplyHighlight(char* text) { return ApplyHighlight(text, std::strlen(text)); }

int ApplyHighlight(char* text, std::size_t length) {
  // The length is taken once: a byte of 128 between the markers becomes 0 and
  // ends the text for later readers, but the pass still covers the rest.
  // Reads stay at or after read, writes before it, so the view stays true
  // where it is read.
  const std::string_view all(text, length);
  // Only a '<' can begin a marker, and the text before the first one is
  // outside a highlight: it stays where it is, so a text without a '<' is
  // left exactly as it was.
  std::size_t read = FindEitherByte(all, 0, '<', '<');
  std::size_t write = read;
  bool on = false;
  while (read < length) {
    // read is at a '<'.
    const std::string_view rest = all.substr(read);
    if (PrefixMatch("<b>", rest)) {
      on = true;
      read += 3;
    } else if (PrefixMatch("</b>", rest)) {
      on = false;
      read += 4;
    } else {
      text[write++] = on ? static_cast<char>('<' ^ 0x80) : '<';
      ++read;
    }
    // Up to the next '<' no marker can begin: the run is moved as one
    // outside a highlight and flipped character by character inside one.
    const std::size_t stop = FindEitherByte(all, read, '<', '<');
    if (on) {
      for (; read < stop; ++read) {
        const char c = text[read];
        text[write++] = c == '\n' ? c : static_cast<char>(static_cast<unsigned char>(c) ^ 0x80u);
      }
    } else {
      MoveBytes(text + write, text + read, stop - read);
      write += stop - read;
      read = stop;
    }
  }
  text[write] = '\0';
  return static_cast<int>(write);
}

void HighlightAll(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != '\n') *text = static_cast<char>(static_cast<unsigned char>(*text) ^ 0x80u);
  }
}

std::string FoldedKey(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), internal::kEqualsBudget));
  std::string key(text);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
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

}  // namespace text
