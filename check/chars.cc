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

int ColumnOf(std::string_view line, std::string_view text) {
  const std::size_t at = text.empty() ? std::string_view::npos : line.find(text);
  if (at == std::string_view::npos) return 1;
  // Counted on the whole line, so that a line that is not UTF-8 counts
  // every byte before the text.
  if (!IsUtf8(line)) return static_cast<int>(at) + 1;
  return static_cast<int>(Characters(line.substr(0, at)).size()) + 1;
}

}  // namespace grindle::check

namespace grindle::check {

std::pair<int, int> ByteRange(std::string_view line, int column, int length) {
  const bool utf8 = IsUtf8(line);
  // The byte where character number `count` (from 0) starts.
  const auto byteOf = [&](std::size_t from, int count) {
    std::size_t at = from;
    for (; count > 0 && at < line.size(); --count) {
      ++at;
      while (utf8 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
        ++at;
    }
    return at;
  };
  const std::size_t start = byteOf(0, std::max(column, 1) - 1);
  const std::size_t end = byteOf(start, std::max(length, 0));
  return {static_cast<int>(start), static_cast<int>(end - start)};
}

}  // namespace grindle::check
