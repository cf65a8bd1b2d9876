// SPDX-License-Identifier: MIT
// The test program: reads the command line into the test selection, loads
// the engine with the report file as its log, and writes sample join, leave
// and death messages for every selected situation into "Quorblat.txt".
#ifndef GRINDLE_DRIVER_DRIVER_H_
#define GRINDLE_DRIVER_DRIVER_H_

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "args/args.h"

namespace grindle::driver {

// The selection and the reader of one argument (args/), which grindle-check
// reads --explain with too, as the driver's own.
using args::kEveryWeapon;
using args::RunsEveryWeapon;
using args::RunsSection;
using args::ReadSelectionArgument;
using args::TestSelection;
using args::ValueAfterEquals;

// Exit statuses of the program.
inline constexpr int kExitRun = 0;            // the report was written
inline constexpr int kExitUsage = 1;          // a rejected argument; no report
inline constexpr int kExitReportOpen = 2;     // the report file could not be opened
inline constexpr int kExitReportWrite = 3;    // a write to the report failed
inline constexpr int kExitNoDefinitions = 4;  // Obits.txt could not be read: nothing proofread

// The driver's two streams, one helper each, every write flushed at once so
// that a run cut short still shows everything before it: a line of the
// report (LogFile; nothing while no report is open), and a line on standard
// output. Each call writes its pieces one after the other, as one write.
void Report(std::initializer_list<std::string_view> pieces);
void Say(std::initializer_list<std::string_view> pieces);

// An int as "%d" writes it, to hand to Report or Say as a piece.
class DecimalText {
 public:
  explicit DecimalText(int value);
  operator std::string_view() const { return {digits_.data(), size_}; }

 private:
  std::array<char, 12> digits_;  // "-2147483648"
  std::size_t size_;
};

// The module-wide selection; written only while the arguments are read.
TestSelection& Selection();

// The distinct texts written so far for the current situation: copies, as
// the engine's next rendering overwrites its own, one after the other in one
// text, with where each ends. Empty between situations; the room they took
// stays for the next situation, so that copying them allocates nothing once
// the run has seen its longest situation.
struct SeenTextList {
  std::string Copies;
  std::vector<std::size_t> Ends;
};
SeenTextList& SeenTexts();

// Empties the list, keeping its room.
void ForgetSeenTexts(SeenTextList& seen);

// The whole program: seeds the random sequence, reads the arguments, writes
// the report. Returns the exit status (one of kExit*).
int RunTests(int argc, char** argv);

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
