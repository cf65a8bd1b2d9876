// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/test_util.h"
#include "obit/obit.h"

namespace grindle::driver {
namespace {

constexpr std::string_view kUsage =
    "Usage: grindle [weapon|killertype|kgen|vgen|power|body|none|all] "
    "[repeats=NUM]\n"
    "none = just do error check, connect/disconnect messages\n"
    "weapon = type of weapon used (see Varnook.txt for values, or use *)\n"
    "killertype = type of killer (World, Enemy, Self, *)\n"
    "kgen = Killer Gender (Male, Female, Neuter, *)\n"
    "vgen = Victim Gender (Male, Female, Neuter, *)\n"
    "power = Power (Quad, Normal, *)\n"
    "body = Body State (Normal, Gib, Mega-gib, *)\n"
    "repeats = NUMber of messages to print for each situation\n";

TEST(PrintUsageTest, NineLines) {
  testing::internal::CaptureStdout();
  PrintUsage();
  EXPECT_EQ(kUsage, testing::internal::GetCapturedStdout());
}

// Accepted arguments: the selection they leave, and a run with status 0.
struct AcceptedCase {
  std::vector<std::string> args;
  TestSelection selection;
  bool none = false;
};

const AcceptedCase kAcceptedCases[] = {
    {{}, {}},  // no arguments: every default
    {{"KGEN=F"}, {.killerGender = 2}},
    {{"kgender=female"}, {.killerGender = 2}},    // keyword is a prefix
    {{"kgen=*"}, {.killerGender = 4}},            // though its message names m, n, f
    {{"kgen=m", "kgen=f"}, {.killerGender = 2}},  // a later argument wins
    {{"vgen=Neuter"}, {.victimGender = 3}},
    {{"power=q"}, {.power = 2}},
    {{"Power=normal"}, {.power = 3}},
    {{"bstate=g"}, {.bodyState = 2}},
    {{"bstate=mega"}, {.bodyState = 3}},
    {{"killertype=World"}, {.killerType = 4}},
    {{"killertype=s"}, {.killerType = 2}},
    {{"weapon=enemy"}, {.weapon = 59}},  // only the last prefix "e" fits
    {{"weapon=*"}, {.weapon = 80}},
    {{"weapon=rocket"}, {.weapon = 12}},
    {{"weapon=rocket", "kgen=m", "all"}, {}},
    {{"all", "kgen=m"}, {.killerGender = 1}},
    {{"repeats=2", "all"}, {.repeats = 2}},  // all keeps repeats
    {{"ALL"}, {}},
    {{"None"}, {}, true},
    {{"none", "all"}, {}, true},  // all keeps the none flag
    {{"repeats=5x"}, {.repeats = 5}},
    {{"repeats= \t-4"}, {.repeats = -4}},
    {{"repeats=+0"}, {.repeats = 0}},
    // Beyond 32 bits the number is clamped instead of overflowing.
    {{"repeats=-99999999999999999999"}, {.repeats = INT_MIN}},
};

class ArgumentTest : public TempDirTest {};

TEST_F(ArgumentTest, AcceptedArguments) {
  UseFixture("layout");  // a run without definitions ends with a status of its own
  for (const AcceptedCase& c : kAcceptedCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove(dir_ / "Quorblat.txt");
    RunResult r = Run(c.args);
    EXPECT_EQ(kExitRun, r.status);
    const TestSelection& s = Selection();
    EXPECT_EQ(c.selection.killerType, s.killerType);
    EXPECT_EQ(c.selection.weapon, s.weapon);
    EXPECT_EQ(c.selection.killerGender, s.killerGender);
    EXPECT_EQ(c.selection.victimGender, s.victimGender);
    EXPECT_EQ(c.selection.power, s.power);
    EXPECT_EQ(c.selection.bodyState, s.bodyState);
    EXPECT_EQ(c.selection.repeats, s.repeats);
    EXPECT_EQ(std::string::npos, r.out.find("Usage:"));
    // The none flag leaves out the death sections and the closing line.
    const bool closing = r.out.ends_with("*** Look in Quorblat.txt for test results\n");
    EXPECT_EQ(!c.none, closing);
    const std::size_t sections = LinesStartingWith(ReportBody(), "+++ ").size();
    EXPECT_EQ(c.none ? 2u : 3u, std::min<std::size_t>(sections, 3));
    EXPECT_EQ(nullptr, obit::State().LogFile);  // closed and forgotten
  }
}

// Rejected arguments: their messages, then the usage text once, status 1,
// and no report.
struct RejectedCase {
  std::vector<std::string> args;
  std::string_view messages;
};

const RejectedCase kRejectedCases[] = {
    {{"kgen"}, "ERROR: kgen argument was not of form 'kgen=ARG'\n"},
    {{"kgen="}, "ERROR: kgen= argument was not m, n, or f\n"},
    {{"kgen=x=m"}, "ERROR: kgen= argument was not m, n, or f\n"},
    {{"vgen"}, "ERROR: vgen argument was not of form 'vgen=ARG'\n"},
    {{"vgen=q"}, "ERROR: vgen= argument was not m, n, f, or *\n"},
    {{"power"}, "ERROR: power argument was not of form 'power=ARG'\n"},
    {{"power=m"}, "ERROR: power= argument was not q, n, or *\n"},
    {{"bstate"}, "ERROR: bstate argument was not of form 'bstate=ARG'\n"},
    {{"BSTATE=q"}, "ERROR: bstate= argument was not n, g, m, or *\n"},
    {{"killertype"}, "ERROR: killertype argument was not of form 'killertype=ARG'\n"},
    {{"killertype=x"}, "ERROR: killertype= argument was not e, s, w, or *\n"},
    {{"weapon"}, "ERROR: weapon argument was not of form 'weapon=ARG'\n"},
    {{"weapon=bfg"}, "ERROR: weapon= argument was not valid - see Varnook.txt for values\n"},
    {{"allx"}, "Error: don't understand argument 'allx'\n"},
    {{"body=g"}, "Error: don't understand argument 'body=g'\n"},
    {{"none", "kgen=q"}, "ERROR: kgen= argument was not m, n, or f\n"},
    {{"Repeats=5"}, "Error: repeats must be of form 'repeats=NUMBER'\n"},
    {{"repeats =5"}, "Error: repeats must be of form 'repeats=NUMBER'\n"},
    {{"repeats"}, "Error: repeats must be of form 'repeats=NUMBER'\n"},
    {{"repeats=x"}, "Error: repeats must be of form 'repeats=NUMBER'\n"},
    {{"repeats=-"}, "Error: repeats must be of form 'repeats=NUMBER'\n"},
    {{"kgen=q", "body=g"},  // every bad argument is reported
     "ERROR: kgen= argument was not m, n, or f\n"
     "Error: don't understand argument 'body=g'\n"},
    {{"weapon=*", "vgen", "kgen=m", "x"},
     "ERROR: vgen argument was not of form 'vgen=ARG'\n"
     "Error: don't understand argument 'x'\n"},
};

TEST_F(ArgumentTest, RejectedArguments) {
  for (const RejectedCase& c : kRejectedCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = Run(c.args);
    EXPECT_EQ(kExitUsage, r.status);
    EXPECT_EQ(std::string(c.messages) + std::string(kUsage), r.out);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Quorblat.txt"));
  }
}

// A line longer than the buffer a line is gathered in is written whole.
TEST_F(ArgumentTest, LongRejectedArgumentIsWrittenWhole) {
  const std::string arg(3000, 'x');
  RunResult r = Run({arg});
  EXPECT_EQ("Error: don't understand argument '" + arg + "'\n" + std::string(kUsage), r.out);
}

TEST_F(ArgumentTest, NoArgumentVectorAtAll) {
  char* argv[] = {nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(kExitUsage, RunTests(0, argv));
  EXPECT_EQ(kUsage, testing::internal::GetCapturedStdout());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Quorblat.txt"));
}

class ReportFileTest : public TempDirTest {
 protected:
  // Makes every write to the report fail, as a full disk does.
  bool LinkReportToFullDevice() {
    std::error_code ec;
    std::filesystem::create_symlink("/dev/full", dir_ / "Quorblat.txt", ec);
    return !ec;
  }
};

TEST_F(ReportFileTest, ReportCannotBeOpened) {
  std::filesystem::create_directory(dir_ / "Quorblat.txt");  // not writable as a file
  RunResult r = Run({"none"});
  EXPECT_EQ(kExitReportOpen, r.status);
  // Nothing else: the engine is never started, so not even its settings
  // message appears.
  EXPECT_EQ("\n\n\n\nVarnook ERROR: Could not open log file Quorblat.txt!\n\n\n\n", r.out);
  EXPECT_EQ(nullptr, obit::State().LogFile);
}

TEST_F(ReportFileTest, FailedWritesEndTheRunWithAnError) {
  if (!LinkReportToFullDevice()) GTEST_SKIP() << "no /dev/full here";
  testing::internal::CaptureStderr();
  RunResult r = Run({"weapon=lava"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kExitReportWrite, r.status);
  EXPECT_EQ(
      "Varnook ERROR: Could not write log file Quorblat.txt; the report is "
      "incomplete!\n",
      err);
  EXPECT_EQ(std::string::npos, r.out.find("*** Look in Quorblat.txt"));
  EXPECT_EQ(nullptr, obit::State().LogFile);
}

// A full disk used to leave the run drawing every sample it was asked for;
// with a huge repeats value that took hours before the failure was reported.
TEST_F(ReportFileTest, FailedWritesStopTheSamples) {
  if (!LinkReportToFullDevice()) GTEST_SKIP() << "no /dev/full here";
  testing::internal::CaptureStderr();
  RunResult r = Run({"repeats=100000000"});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(kExitReportWrite, r.status);
}

}  // namespace
}  // namespace grindle::driver
