// SPDX-License-Identifier: MIT
// The test program: reads the command line into the test selection, loads
// the engine with the report file as its log, and writes sample join, leave
// and death messages for every selected situation into "Quorblat.txt".
#ifndef GRINDLE_DRIVER_DRIVER_H_
#define GRINDLE_DRIVER_DRIVER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/codes.h"

namespace grindle::driver {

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

// Exit statuses of the program.
inline constexpr int kExitRun = 0;            // the report was written
inline constexpr int kExitUsage = 1;          // a rejected argument; no report
inline constexpr int kExitReportOpen = 2;     // the report file could not be opened
inline constexpr int kExitReportWrite = 3;    // a write to the report failed
inline constexpr int kExitNoDefinitions = 4;  // Obits.txt could not be read: nothing proofread

// The driver's two streams, one helper each, every write flushed at once so
// that a run cut short still shows everything before it: a line of the
// report (LogFile; nothing while no report is open), and a line on standard
// output.
[[gnu::format(printf, 1, 2)]] void Report(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...);

// The module-wide selection; written only while the arguments are read.
TestSelection& Selection();

// The distinct texts written so far for the current situation, each an owned
// copy. Empty between situations.
std::vector<std::string>& SeenTexts();

// The whole program: seeds the random sequence, reads the arguments, writes
// the report. Returns the exit status (one of kExit*).
int RunTests(int argc, char** argv);

// Reads one of grindle's arguments into sel ("none" sets none) as grindle
// reads its command line; false, with the line grindle prints for it in
// error, when the argument is rejected.
bool ReadSelectionArgument(std::string_view arg, TestSelection& sel, bool& none,
                           std::string& error);

// The text behind the first '=' of arg (possibly empty), or nothing when arg
// holds no '='.
std::optional<std::string_view> ValueAfterEquals(std::string_view arg);

// Writes the nine lines of the usage text to standard output.
void PrintUsage();

// Sets an empty DataDirPrefix, opens "Quorblat.txt" for writing as the
// engine's LogFile, then starts the engine and loads the definition file.
// On failure prints the could-not-open message, leaves LogFile empty, does
// not start the engine and returns false.
bool OpenReport();

// Write one sample section each to LogFile: a header, then `repeats` join
// (leave) templates rendered for "Player", male.
void ReportJoinMessages();
void ReportLeaveMessages();

// Writes the death sections that the selected killer type admits, with
// "Doing" and "Not doing" progress lines on standard output.
void RunDeathSections();

// Writes one weapon block: its header and, under the headers of every
// selected killer gender, victim gender and power, every selected body state.
void RunWeapon(int weapon, int killerType);

// Writes the body state header of one situation and `repeats` obituaries for
// it, an exact repeat folded into one "..." line.
void RunSituation(int weapon, int killerType, int killerGender, int victimGender, int power,
                  int bodyState);

}  // namespace grindle::driver

#endif  // GRINDLE_DRIVER_DRIVER_H_
