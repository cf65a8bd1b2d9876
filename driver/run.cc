// SPDX-License-Identifier: MIT
#include <cstdio>
#include <ctime>
#include <string>

#include "driver/driver.h"
#include "obit/obit.h"
#include "text/random.h"

namespace grindle::driver {
namespace {

constexpr char kReportName[] = "Quorblat.txt";

constexpr const char* kUsageLines[] = {
    // One line, split only in the source; the parentheses tell clang that
    // the two literals are meant to be joined.
    ("Usage: grindle [weapon|killertype|kgen|vgen|power|body|none|all] "
     "[repeats=NUM]\n"),
    "none = just do error check, connect/disconnect messages\n",
    "weapon = type of weapon used (see Varnook.txt for values, or use *)\n",
    "killertype = type of killer (World, Enemy, Self, *)\n",
    "kgen = Killer Gender (Male, Female, Neuter, *)\n",
    "vgen = Victim Gender (Male, Female, Neuter, *)\n",
    "power = Power (Quad, Normal, *)\n",
    "body = Body State (Normal, Gib, Mega-gib, *)\n",
    "repeats = NUMber of messages to print for each situation\n",
};

// The argument's own flags, beside the selection.
struct ArgumentFlags {
  bool error = false;
  bool none = false;
};

void ApplyArgument(std::string_view arg, ArgumentFlags& flags) {
  std::string error;
  if (!ReadSelectionArgument(arg, Selection(), flags.none, error)) {
    Say({error.c_str()});
    flags.error = true;
  }
}

// Closes the report and forgets it. False when any write or the close failed:
// every write is flushed at once, so a full disk shows up in the error flag.
bool CloseReport() {
  obit::ObitState& st = obit::State();
  std::FILE* log = st.LogFile;
  st.LogFile = nullptr;
  const bool failed = std::ferror(log) != 0;
  return std::fclose(log) == 0 && !failed;
}

}  // namespace

TestSelection& Selection() {
  static TestSelection selection;
  return selection;
}

void PrintUsage() {
  for (const char* line : kUsageLines) Say({line});
}

bool OpenReport() {
  obit::ObitState& st = obit::State();
  st.DataDirPrefix.clear();
  const std::string path = obit::MakeDataPath(kReportName);
  st.LogFile = std::fopen(path.c_str(), "w");
  if (st.LogFile == nullptr) {
    Say({"\n\n\n\nVarnook ERROR: Could not open log file ", path.c_str(), "!\n\n\n\n"});
    return false;
  }
  obit::InitObitState();
  obit::LoadObitFile();
  return true;
}

namespace {

// Writes the report after the header, closes it and prints the closing
// line; returns the exit status.
int WriteReport(const ArgumentFlags& flags) {
  // The report is still written in full, but a script must not take a run
  // that proofread nothing for a clean one.
  const bool definitionsRead = obit::State().ConnectCount >= 0;
  // SeenTexts grows as a situation finds new texts (at most one per draw),
  // so a huge repeats value costs memory only for texts actually drawn.
  ForgetSeenTexts(SeenTexts());

  Report({"\n\n\nOBITUARY TEST RESULTS\n\n\n"});
  ReportJoinMessages();
  ReportLeaveMessages();
  if (!flags.none) RunDeathSections();

  // The report is closed before the closing line, so that line is only
  // promised for a report that was written in full.
  const std::string path = obit::MakeDataPath(kReportName);
  if (!CloseReport()) {
    std::fprintf(stderr,
                 "Varnook ERROR: Could not write log file %s; the report is "
                 "incomplete!\n",
                 path.c_str());
    return kExitReportWrite;
  }
  if (!flags.none) Say({"*** Look in Quorblat.txt for test results\n"});
  return definitionsRead ? kExitRun : kExitNoDefinitions;
}

}  // namespace

int RunTests(int argc, char** argv) {
  text::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  Selection() = TestSelection{};
  ArgumentFlags flags;
  if (argc <= 0) {
    PrintUsage();
    return kExitUsage;
  }
  for (int i = 1; i < argc; ++i) ApplyArgument(argv[i], flags);
  if (flags.error) {
    PrintUsage();
    return kExitUsage;
  }

  // Without a report there is nowhere to write the run, and the engine was
  // never started: end here, with a status of its own.
  if (!OpenReport()) return kExitReportOpen;
  return WriteReport(flags);
}

}  // namespace grindle::driver
