#include "text/match.h"

#include <climits>
#include <cstring>

namespace text {
namespace {

inline bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

int ApplyHighlight(char* text) {
  const std::size_t length = std::strlen(text);
  std::size_t read = 0;
  std::size_t write = 0;
  bool on = false;
  // The length is taken once: a byte of 128 between the markers becomes 0 and
  // ends the text for later readers, but the pass still covers the rest.
  while (read < length) {
    if (!on) {
      // Outside a highlight every character up to the next '<' stays as it
      // is: only a '<' can begin a marker. Moved as one run.
      const void* mark = std::memchr(text + read, '<', length - read);
      const std::size_t stop = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - text) : length;
      if (write != read) std::memmove(text + write, text + read, stop - read);
      write += stop - read;
      read = stop;
      if (read >= length) break;
    }
    std::string_view rest(text + read, length - read);
    if (PrefixMatch("<b>", rest)) {
      on = true;
      read += 3;
    } else if (PrefixMatch("</b>", rest)) {
      on = false;
      read += 4;
    } else {
      char c = text[read++];
      if (on && c != '\n') c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80u);
      text[write++] = c;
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
