// SPDX-License-Identifier: MIT
// How the checker reads the characters of a data file's text: as UTF-8 where
// the text is well-formed UTF-8, else one Latin-1 character per byte, as the
// engine's 8-bit files have always been written.
#ifndef GRINDLE_CHECK_CHARS_H_
#define GRINDLE_CHECK_CHARS_H_

#include <string>
#include <string_view>

namespace grindle::check {

// Whether text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text);

// The characters of text, read as above.
std::u32string Characters(std::string_view text);

// The column of the first occurrence of text on line, counted as
// Diagnostic::Column counts; 1 when text is empty or not on line.
int ColumnOf(std::string_view line, std::string_view text);

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_CHARS_H_
