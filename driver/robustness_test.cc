// SPDX-License-Identifier: MIT
// Whole runs on the inputs users actually produce by accident: data files
// that are folders, binary files, NUL bytes, lines of a megabyte, settings and
// repeats beyond every range, arguments of any length, and templates that
// expand past every buffer. Each case states what the user sees and the exit
// status; docs/robustness.md lists them all.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/test_util.h"
#include "obit/obit.h"

namespace grindle::driver {
namespace {

constexpr std::string_view kBanner =
    "*** Varnook 1.4 Tester 4/7/98 ***\n"
    "  (obituary engine: loads Obits.txt, sized by Varnook.ini)\n"
    "  Problems found while loading go to the engine's log,\n"
    "  each with its line number.\n";

constexpr std::string_view kNoSettings =
    "Varnook Error: Couldn't open Varnook.ini.\n"
    "                Using default values.\n";

class RobustnessTest : public TempDirTest {
 protected:
  void Write(const char* name, std::string_view contents) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }

  // The report's lines that begin with "ERROR: ", counted.
  std::size_t ReportedErrors() {
    return LinesStartingWith(Report().value_or(""), "ERROR: ").size();
  }
};

// A data file that is a folder, or cannot be read, is a missing file: the
// run goes on with defaults and without definitions; without definitions it
// ends with status 4, as nothing was proofread.
TEST_F(RobustnessTest, UnreadableDataFilesAreMissingFiles) {
  struct Case {
    const char* name;
    const char* folder;      // made as a folder in place of a file
    const char* unreadable;  // written, then made unreadable
    std::string out;
    int status;
  };
  const std::string noDefinitions =
      std::string(kBanner) + "Varnook Error: COULD NOT OPEN VARNOOK FILE Obits.txt!\n";
  const Case kCases[] = {
      {"Obits.txt a folder", "Obits.txt", "", noDefinitions, kExitNoDefinitions},
      {"Varnook.ini a folder", "Varnook.ini", "",
       std::string(kNoSettings) + std::string(kBanner) + "Varnook loaded.\n", kExitRun},
      {"Obits.txt unreadable", "", "Obits.txt", noDefinitions, kExitNoDefinitions},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    Write("Varnook.ini", "MaxObitMessages=12\n");
    Write("Obits.txt", ":Connect\n$N is here\n");
    if (*c.folder) {
      std::filesystem::remove(dir_ / c.folder);
      std::filesystem::create_directory(dir_ / c.folder);
    }
    if (*c.unreadable) {
      std::filesystem::permissions(dir_ / c.unreadable, std::filesystem::perms::none);
      if (access(c.unreadable, R_OK) == 0) {  // the superuser reads anything
        std::cout << "  (" << c.name << ": not checked; this user reads it anyway)\n";
        continue;
      }
    }
    RunResult r = Run({"none", "repeats=1"});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_TRUE(ReportBody().starts_with(kReportHeader));
  }
}

// Bytes of every value, NUL included: each line is reported or stored, no
// byte ends the load early, and a NUL ends the text of its line.
TEST_F(RobustnessTest, BinaryFilesAndNulBytes) {
  std::string binary;
  for (int round = 0; round < 40; ++round)
    for (int byte = 0; byte < 256; ++byte) binary += static_cast<char>(byte * 7 + round);
  Write("Obits.txt", binary);
  RunResult r = Run({"weapon=lava", "kgen=m", "vgen=m", "power=n", "bstate=n"});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_NE(std::string::npos, r.out.find("Varnook ERROR: Found "));
  EXPECT_NE(std::string::npos, r.out.find("Varnook loaded.\n"));
  EXPECT_TRUE(r.out.ends_with("*** Look in Quorblat.txt for test results\n"));
  EXPECT_GT(ReportedErrors(), 0u);

  constexpr char kNuls[] = ":Connect\n$N joined\0 hidden\n:Disconnect\nvisible \0\0\n";
  Write("Obits.txt", std::string_view(kNuls, sizeof kNuls - 1));
  r = Run({"none", "repeats=1"});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_EQ(
      "\n\n\nOBITUARY TEST RESULTS\n\n\n"
      "\n\n+++ Connect Messages +++\n\n"
      "Player joined\n"
      "\n\n+++ Disconnect Messages +++\n\n"
      "visible \n",
      ReportBody());
}

// A line of a megabyte is read in pieces of 255 characters, each a line of
// its own: a comment's first piece is a comment, every later piece a stray
// line, reported and counted. In the settings file the digits of a value
// run past 32 bits and the value stops at the largest int.
TEST_F(RobustnessTest, LinesOfAMegabyte) {
  const std::string megabyte(1 << 20, 'x');
  Write("Obits.txt", "#" + megabyte + "\n:Connect\n$N made it\n");
  Write("Varnook.ini", "MaxSelectors=600" + std::string(1 << 20, '9') + "\n");
  RunResult r = Run({"none", "repeats=1"});
  EXPECT_EQ(kExitRun, r.status);
  // 1 + 2^20 characters: the comment's 255, then 4112 pieces.
  EXPECT_EQ(std::string(kBanner) +
                "\n\n\n\nVarnook ERROR: Found 4112 parse errors.\nCheck Tuskarel.txt\n\n\n\n"
                "Varnook loaded.\n",
            r.out);
  EXPECT_EQ(2u * 4112, ReportedErrors() + LinesStartingWith(*Report(), "--> ").size());
  EXPECT_EQ(INT_MAX, obit::State().MaxSelectors);
  EXPECT_NE(std::string::npos, ReportBody().find("Player made it\n"));
}

// Settings far beyond 32 bits are clamped, never wrapped (2^32 + 5 must not
// become 5); negative ones are raised to their minimum with a warning. Huge
// capacities cost nothing until used.
TEST_F(RobustnessTest, SettingsHugeNegativeAndBeyond32Bits) {
  Write("Varnook.ini",
        "MaxSelectors=99999999999\n"
        "MaxObitMessages=-5\n"
        "MaxConnectMessages=4294967301\n"
        "MaxSubstitutions=-2147483649\n");
  Write("Obits.txt", ":Connect\n$N arrived\n");
  RunResult r = Run({"none", "repeats=1"});
  EXPECT_EQ(kExitRun, r.status);
  const obit::ObitState& st = obit::State();
  EXPECT_EQ(INT_MAX, st.MaxSelectors);
  EXPECT_EQ(10, st.MaxObitMessages);
  EXPECT_EQ(INT_MAX, st.MaxConnectMessages);
  EXPECT_EQ(5, st.MaxSubstitutions);
  EXPECT_TRUE(
      Report()->starts_with("Varnook Warning: Set MaxObitMessages to 10\n"
                            "Varnook Warning: Set MaxSubstitutions to 5\n"
                            "\n\n\nOBITUARY TEST RESULTS\n\n\n"));
}

// repeats beyond 32 bits is clamped to the largest int, not wrapped (2^32 + 3
// would be 3); the report folder is taken by a folder so that the run stops
// before drawing. A negative repeats draws nothing.
TEST_F(RobustnessTest, RepeatsHugeOrNegative) {
  std::filesystem::create_directory(dir_ / "Quorblat.txt");
  RunResult r = Run({"repeats=4294967299", "none"});
  EXPECT_EQ(kExitReportOpen, r.status);
  EXPECT_EQ(INT_MAX, Selection().repeats);
  r = Run({"repeats=-99999999999", "none"});
  EXPECT_EQ(INT_MIN, Selection().repeats);

  std::filesystem::remove(dir_ / "Quorblat.txt");
  Write("Obits.txt", ":Connect\n$N arrived\n: * * * * * *\n$V died\n");
  r = Run({"repeats=-5", "weapon=rocket", "kgen=m", "vgen=m", "power=n", "bstate=n"});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_EQ(-5, Selection().repeats);
  EXPECT_EQ(
      "\n\n\nOBITUARY TEST RESULTS\n\n\n"
      "\n\n+++ Connect Messages +++\n\n"
      "\n\n+++ Disconnect Messages +++\n\n"
      "\n\n+++ Deaths by another player +++\n\n"
      "\n\n\n=== Weapon: Rocket Launcher (12)===\n"
      " -->KillerGender: male (1)\n"
      "  -->VictimGender: male (1)\n"
      "   *-->Power: Normal (3)\n"
      "    *-->BodyState: Normal (1)\n"
      "\n\n+++ Suicide Deaths +++\n\n"
      "\n\n+++ Environment Deaths +++\n\n",
      ReportBody());
}

// An argument of any length is echoed whole in its message.
TEST_F(RobustnessTest, ArgumentsOfAnyLength) {
  const std::string longWord(200000, 'x');
  RunResult r = Run({longWord});
  EXPECT_EQ(kExitUsage, r.status);
  EXPECT_TRUE(r.out.starts_with("Error: don't understand argument '" + longWord + "'\n"));
  // Only the first character of a value counts.
  r = Run({"kgen=" + std::string(200000, 'f'), "none", "repeats=0"});
  EXPECT_EQ(kExitNoDefinitions, r.status);  // no Obits.txt here
  EXPECT_EQ(2, Selection().killerGender);
}

// Substitutions that bring in far more text than the buffers hold: every
// obituary is cut at 511 characters, every join line at 1022 and its newline.
TEST_F(RobustnessTest, ExpansionPastEveryBuffer) {
  const std::string entry(254, 'y');
  std::string refs;
  for (int i = 0; i < 10; ++i) refs += "%a%";
  Write("Obits.txt", ":Substitutions\n[a]\n" + entry + "\n:Connect\n" + refs + "$N\n" +
                         ": * * * * * *\n" + refs + "$V\n");
  RunResult r = Run({"repeats=1", "weapon=rocket", "kgen=m", "vgen=m", "power=n", "bstate=n"});
  EXPECT_EQ(kExitRun, r.status);
  const std::vector<std::string> lines = SplitLines(ReportBody());
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  EXPECT_EQ(1023u, longest);  // the join line: 1022 characters and a newline
  const std::vector<std::string> obituaries = LinesStartingWith(ReportBody(), "       ");
  ASSERT_EQ(1u, obituaries.size());
  EXPECT_EQ(7u + 511 + 1, obituaries[0].size());  // indent, obituary, newline
}

}  // namespace
}  // namespace grindle::driver
