// SPDX-License-Identifier: MIT
#include <cstdio>
#include <ctime>
#include <string>

#include "driver/driver.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::driver {
namespace {

constexpr char kReportName[] = "Quorblat.txt";

// One keyword argument of the form keyword=VALUE.
struct KeywordArgument {
  const char* keyword;
  int (*parse)(std::string_view value);
  int TestSelection::*field;
  const char* noEqualsMessage;
  const char* badValueMessage;
};

// Tried in this order, before "all", "none" and "repeats"; the keyword is a
// case-blind prefix of the argument.
constexpr KeywordArgument kKeywordArguments[] = {
    {"kgen", text::ParseGender, &TestSelection::killerGender,
     "ERROR: kgen argument was not of form 'kgen=ARG'\n",
     "ERROR: kgen= argument was not m, n, or f\n"},
    {"vgen", text::ParseGender, &TestSelection::victimGender,
     "ERROR: vgen argument was not of form 'vgen=ARG'\n",
     "ERROR: vgen= argument was not m, n, f, or *\n"},
    {"power", text::ParsePowerType, &TestSelection::power,
     "ERROR: power argument was not of form 'power=ARG'\n",
     "ERROR: power= argument was not q, n, or *\n"},
    {"bstate", text::ParseBodyState, &TestSelection::bodyState,
     "ERROR: bstate argument was not of form 'bstate=ARG'\n",
     "ERROR: bstate= argument was not n, g, m, or *\n"},
    {"killertype", text::ParseKillerType, &TestSelection::killerType,
     "ERROR: killertype argument was not of form 'killertype=ARG'\n",
     "ERROR: killertype= argument was not e, s, w, or *\n"},
    {"weapon", text::ParseWeaponType, &TestSelection::weapon,
     "ERROR: weapon argument was not of form 'weapon=ARG'\n",
     "ERROR: weapon= argument was not valid - see Varnook.txt for values\n"},
};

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

// Reads "repeats=%d" the way formatted input does, without its overflow: the
// literal must match exactly (lower case), then white space, a sign and at
// least one digit; whatever follows the number is ignored. A number beyond
// 32 bits is clamped.
bool ReadRepeats(std::string_view arg, int& repeats) {
  constexpr std::string_view kLiteral = "repeats=";
  if (arg.substr(0, kLiteral.size()) != kLiteral) return false;
  return text::ReadInteger(arg.substr(kLiteral.size()), repeats);
}

bool ApplyKeyword(const KeywordArgument& k, std::string_view arg, TestSelection& sel,
                  std::string& error) {
  std::optional<std::string_view> value = ValueAfterEquals(arg);
  if (!value) {
    error = k.noEqualsMessage;
    return false;
  }
  int code = k.parse(*value);
  if (code == 0) {
    error = k.badValueMessage;
    return false;
  }
  sel.*k.field = code;
  return true;
}

void ApplyArgument(std::string_view arg, ArgumentFlags& flags) {
  std::string error;
  if (!ReadSelectionArgument(arg, Selection(), flags.none, error)) {
    Say("%s", error.c_str());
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

bool ReadSelectionArgument(std::string_view arg, TestSelection& sel, bool& none,
                           std::string& error) {
  for (const KeywordArgument& k : kKeywordArguments)
    if (text::PrefixMatch(k.keyword, arg) == 1) return ApplyKeyword(k, arg, sel, error);
  if (text::TextEquals(arg, "all") == 0) {
    const int repeats = sel.repeats;
    sel = TestSelection{};
    sel.repeats = repeats;
    return true;
  }
  if (text::TextEquals(arg, "none") == 0) {
    none = true;
    return true;
  }
  if (text::PrefixMatch("repeats", arg) == 1) {
    if (ReadRepeats(arg, sel.repeats)) return true;
    error = "Error: repeats must be of form 'repeats=NUMBER'\n";
    return false;
  }
  error = "Error: don't understand argument '" + std::string(arg) + "'\n";
  return false;
}

std::optional<std::string_view> ValueAfterEquals(std::string_view arg) {
  std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return arg.substr(equals + 1);
}

void PrintUsage() {
  for (const char* line : kUsageLines) Say("%s", line);
}

bool OpenReport() {
  obit::ObitState& st = obit::State();
  st.DataDirPrefix.clear();
  const std::string path = obit::MakeDataPath(kReportName);
  st.LogFile = std::fopen(path.c_str(), "w");
  if (st.LogFile == nullptr) {
    Say("\n\n\n\nVarnook ERROR: Could not open log file %s!\n\n\n\n", path.c_str());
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
  SeenTexts().clear();

  Report("\n\n\nOBITUARY TEST RESULTS\n\n\n");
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
  if (!flags.none) Say("*** Look in Quorblat.txt for test results\n");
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
