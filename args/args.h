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

#include "text/codes.h"

namespace grindle::args {

// The driver's own weapon code for "every weapon"; no parser gives it.
inline constexpr int kEveryWeapon = 22;

// Which situations the report enumerates; codes of text/codes.h, and
// kEveryWeapon. Without arguments: every one.
struct TestSelection {
  int killerType = text::killer::kAny;
  int weapon = kEveryWeapon;
  int killerGender = text::gender::kAny;
  int victimGender = text::gender::kAny;
  int power = text::power::kAny;
  int bodyState = text::body::kAny;
  int repeats = 3;
};

// Whether the report runs a section for the selected killer type: its own,
// or any.
inline bool RunsSection(const text::DeathSection& section, int killerType) {
  return killerType == section.KillerType || killerType == text::killer::kAny;
}

// Whether the report runs every weapon of a section for the selected weapon
// (the section's group weapon, or every weapon); else it runs the selected
// weapon alone when the section admits it (text::SectionAdmits), or none.
inline bool RunsEveryWeapon(const text::DeathSection& section, int weapon) {
  return weapon == section.GroupWeapon || weapon == kEveryWeapon;
}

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
