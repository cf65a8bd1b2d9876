// SPDX-License-Identifier: MIT
// The one line reader of every data file (settings, definitions, model
// genders), so that all three split, number and trim lines alike on every
// platform.
#ifndef GRINDLE_TEXT_LINES_H_
#define GRINDLE_TEXT_LINES_H_

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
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
  // Inline (below): a load reads every line of its file through it, and the
  // call with its saved registers was a third of a line's reading.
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

// A file's bytes as ReadWholeFile reads them, with a zero byte behind them
// as behind a std::string's. Unlike a std::string's, its room is not filled
// with zeros before the file is read over them: for the definition file
// that was a second write of every byte.
class FileText {
 public:
  char* data() { return bytes_.get() ? bytes_.get() : &empty_; }
  const char* data() const { return bytes_.get() ? bytes_.get() : &empty_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data(), size_}; }
  // Makes it size bytes long: the first ones as they were, the rest unset.
  void resize(std::size_t size);

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  char empty_ = '\0';
};

bool ReadWholeFile(const char* path, FileText& contents);

// ---- implementation ----------------------------------------------------------

inline bool LineReader::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  // A line feed further on than a CR and the 255 characters of a piece cannot
  // end this piece; looking no further keeps a file without line feeds from
  // being scanned to its end once per piece.
  const char* const at = rest_.data();
  const void* found = std::memchr(at, '\n', std::min(rest_.size(), kMaxPiece + 1));
  std::size_t consumed;  // bytes of rest_ this piece takes, line feed included
  std::size_t length;    // characters of the piece before its line feed
  endedLine_ = false;
  if (found == nullptr) {
    length = std::min(rest_.size(), kMaxPiece);
    consumed = length;
    endedLine_ = consumed == rest_.size();
  } else {
    const auto feed = static_cast<std::size_t>(static_cast<const char*>(found) - at);
    std::size_t content = feed;
    if (content > 0 && at[content - 1] == '\r') --content;
    if (content + 1 <= kMaxPiece) {
      length = content;
      consumed = feed + 1;
      endedLine_ = true;
    } else {
      // Only the line's end can hold the dropped carriage return, so the first
      // 255 bytes are the first 255 characters of the converted line.
      length = kMaxPiece;
      consumed = kMaxPiece;
    }
  }
  if (!zeroKnown_) {
    toZero_ = std::min(rest_.find('\0'), rest_.size());
    zeroKnown_ = true;
  }
  line = {at, std::min(length, toZero_)};
  rest_ = {at + consumed, rest_.size() - consumed};
  // Past the zero byte, the next one is searched for when a line needs it.
  if (toZero_ < consumed) zeroKnown_ = false;
  else toZero_ -= consumed;
  if (lineNumber_ < INT_MAX) ++lineNumber_;  // a count that cannot overflow
  return true;
}

}  // namespace grindle::text
GRINDLE_API_END

#endif  // GRINDLE_TEXT_LINES_H_
