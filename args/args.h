// SPDX-License-Identifier: MIT
// grindle's command-line words: the test selection they make and the reader
// of one argument, for grindle itself and for grindle-check's --explain,
// which reads a selection as grindle reads its arguments. Internal to the
// programs, never installed.
#ifndef GRINDLE_ARGS_ARGS_H_
#define GRINDLE_ARGS_ARGS_H_

#include <optional>
#include <string>
#include <string_view>

namespace grindle::args {

// Which situations the report enumerates; codes of text/codes.h. weapon 22
// is the driver's own "every weapon".
struct TestSelection {
  int killerType = 1;
  int weapon = 22;
  int killerGender = 4;
  int victimGender = 4;
  int power = 1;
  int bodyState = 4;
  int repeats = 3;
};

// The driver's own weapon code for "every weapon"; no parser gives it.
inline constexpr int kEveryWeapon = 22;

// Reads one of grindle's arguments into sel ("none" sets none) as grindle
// reads its command line; false, with the line grindle prints for it in
// error, when the argument is rejected.
bool ReadSelectionArgument(std::string_view arg, TestSelection& sel, bool& none,
                           std::string& error);

// The text behind the first '=' of arg (possibly empty), or nothing when arg
// holds no '='.
std::optional<std::string_view> ValueAfterEquals(std::string_view arg);

}  // namespace grindle::args

#endif  // GRINDLE_ARGS_ARGS_H_
