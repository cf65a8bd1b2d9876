// SPDX-License-Identifier: MIT
// The one line reader of every data file (settings, definitions, model
// genders), so that all three split, number and trim lines alike on every
// platform.
#ifndef GRINDLE_TEXT_LINES_H_
#define GRINDLE_TEXT_LINES_H_

#include <string>
#include <string_view>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::text {

// Longest piece one read gives, the line feed included.
inline constexpr std::size_t kMaxPiece = 255;

// Splits a file's contents into numbered lines the way the engine has always
// read them: a carriage return right before a line feed is dropped first;
// then a read takes at most 255 characters, the line feed included, so a
// longer line is split and each piece is a line of its own; the trailing line
// feed is removed and nothing else. A last line without a line feed is kept
// whole. Texts are zero-terminated throughout the engine, so a NUL byte ends
// its piece: the rest of that piece is dropped, as every later reader would
// stop at the NUL anyway. A UTF-8 byte order mark at the very start is
// skipped, so line 1 is read as its author wrote it.
class LineReader {
 public:
  explicit LineReader(std::string_view contents);

  // Stores the next line in line and returns true; false at the end.
  bool Next(std::string_view& line);

  // The contents that Next has not read yet.
  std::string_view Rest() const { return rest_; }

  // The number of the line that Next returned last, counted from 1.
  int LineNumber() const { return lineNumber_; }

  // Whether the line Next returned last ended a line of the file (at its
  // line feed or at the end of the contents), rather than being the first
  // 255 characters of a longer one.
  bool EndedLine() const { return endedLine_; }

 private:
  std::string_view rest_;
  int lineNumber_ = 0;
  bool endedLine_ = false;
  // How far into rest_ the next zero byte is (rest_'s size when none), once
  // searched for: one search of the text finds it, not one per line.
  std::size_t toZero_ = 0;
  bool zeroKnown_ = false;
};

// Reads a whole file into contents. False when it cannot be opened or read,
// which includes a directory given in place of a file. Memory running out
// throws std::bad_alloc, also when it is what kept the file from opening.
bool ReadWholeFile(const char* path, std::string& contents);

}  // namespace grindle::text
GRINDLE_API_END

#endif  // GRINDLE_TEXT_LINES_H_
