// SPDX-License-Identifier: MIT
#include "check/chars.h"

#include <algorithm>
#include <utility>

namespace grindle::check {
namespace {

// The length of the UTF-8 sequence at text[at] and its character, or 0 when
// no well-formed sequence starts there.
std::size_t DecodeAt(std::string_view text, std::size_t at, char32_t& character) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80, character = lead & 0x1F;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800, character = lead & 0x0F;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4, min = 0x10000, character = lead & 0x07;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    character = character << 6 | (byte(at + k) & 0x3F);
  }
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  return character < min || character > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  char32_t character;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = DecodeAt(text, at, character);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::u32string Characters(std::string_view text) {
  std::u32string characters;
  if (!IsUtf8(text)) {
    for (unsigned char c : text) characters += c;
    return characters;
  }
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    at += DecodeAt(text, at, character);
    characters += character;
  }
  return characters;
}

LineMap::LineMap(std::string_view text) : text_(text) {
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  starts_.push_back(start);
  for (std::size_t feed = text.find('\n', start); feed != std::string_view::npos;
       feed = text.find('\n', feed + 1))
    starts_.push_back(feed + 1);
}

std::string_view LineMap::Line(int n) const {
  if (n < 1 || n > LineCount()) return {};
  // Every line but the last ends at the line feed before the next one.
  const std::size_t start = starts_[n - 1];
  const std::size_t end = n < LineCount() ? starts_[n] - 1 : text_.size();
  std::string_view line = text_.substr(start, end - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

namespace {

// The characters of line's first offset bytes, or with utf16 their UTF-16
// code units, counted without a copy: every well-formed report counts the
// places of hundreds of findings. A line that is not UTF-8 is read one byte
// a character, even where its first bytes would be UTF-8.
bool IsAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int CountUpTo(std::string_view line, std::size_t offset, bool utf16) {
  offset = std::min(offset, line.size());
  // Most lines are ASCII, one character a byte, which is quicker to see
  // than decoding them.
  if (IsAscii(line) || !IsUtf8(line)) return static_cast<int>(offset);
  int count = 0;
  char32_t c = 0;
  for (std::size_t at = 0; at < offset;) {
    at += DecodeAt(line, at, c);
    count += utf16 && c >= 0x10000 ? 2 : 1;
  }
  return count;
}

}  // namespace

std::pair<int, int> CharacterSpan(std::string_view line, std::size_t offset, std::size_t bytes) {
  const std::size_t end = offset + std::min(bytes, line.size());  // no wrap past the end
  if (IsAscii(line)) {
    const auto clipped = [&line](std::size_t at) {
      return static_cast<int>(std::min(at, line.size()));
    };
    return {clipped(offset), clipped(end) - clipped(offset)};
  }
  const int before = CountUpTo(line, offset, false);
  return {before, CountUpTo(line, end, false) - before};
}

int LineMap::Characters(int n, std::size_t offset) const {
  return CountUpTo(Line(n), offset, false);
}

int LineMap::Characters(int n, std::size_t offset, std::size_t bytes) const {
  return Characters(n, offset + bytes) - Characters(n, offset);
}

int LineMap::Utf16(int n, std::size_t offset) const { return CountUpTo(Line(n), offset, true); }

std::size_t LineMap::ByteAt(int n, long long units) const {
  const std::string_view line = Line(n);
  const bool utf8 = IsUtf8(line);
  std::size_t at = 0;
  char32_t c = 0;
  for (long long counted = 0; at < line.size() && counted < units;) {
    const std::size_t length = utf8 ? DecodeAt(line, at, c) : 1;
    counted += utf8 && c >= 0x10000 ? 2 : 1;
    at += length;
  }
  return at;
}

}  // namespace grindle::check
