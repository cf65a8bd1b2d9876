// SPDX-License-Identifier: MIT
// How the checker reads the characters of a data file's text: as UTF-8 where
// the text is well-formed UTF-8, else one Latin-1 character per byte, as the
// engine's 8-bit files have always been written.
#ifndef GRINDLE_CHECK_CHARS_H_
#define GRINDLE_CHECK_CHARS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grindle::check {

// Whether text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text);

// The characters of text, read as above.
std::u32string Characters(std::string_view text);

// The lines of a document's text as an editor shows them, and the places
// on them in each count a tool needs: a finding holds bytes, GNU and SARIF
// columns count characters (read as above, line by line: a line that is not
// UTF-8 counts bytes), the language server UTF-16 code units. A line ends at
// '\n', a '\r' right before it belonging to the end; a UTF-8 byte order
// mark at the very start is no part of line 1, as the engine skips it too.
// The one place that turns one count into another: made once per document.
// The characters of line (one line's text) before its byte offset, and
// those of bytes bytes from there, both clipped to the line: a finding's
// column and length, its line looked at once for bytes beyond ASCII.
std::pair<int, int> CharacterSpan(std::string_view line, std::size_t offset, std::size_t bytes);

class LineMap {
 public:
  explicit LineMap(std::string_view text);
  // The same from the start of each line, as a reader of text that walked
  // it already found them (check/scan.cc): no second walk for them.
  LineMap(std::string_view text, std::vector<std::size_t> starts)
      : text_(text), starts_(std::move(starts)) {}

  // The whole text the lines are of.
  std::string_view Text() const { return text_; }

  // The lines, "" and 1 of them for an empty text.
  int LineCount() const { return static_cast<int>(starts_.size()); }

  // Line n (from 1) without its end; "" for a line that is not there.
  std::string_view Line(int n) const;

  // The characters of line n's first bytes (offset, clipped to the line).
  int Characters(int n, std::size_t offset) const;
  // The characters of bytes bytes of line n from offset.
  int Characters(int n, std::size_t offset, std::size_t bytes) const;

  // The UTF-16 code units of line n's first bytes (offset, clipped).
  int Utf16(int n, std::size_t offset) const;

  // The byte of line n that units UTF-16 code units from its start reach,
  // its end when they reach beyond it.
  std::size_t ByteAt(int n, long long units) const;

  // The start of each line, handed over: the map holds none after.
  std::vector<std::size_t> TakeStarts() { return std::move(starts_); }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;  // of each line in text_
};

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_CHARS_H_
