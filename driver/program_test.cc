// SPDX-License-Identifier: MIT
// Runs the built program on the fixtures of testdata/ and compares its
// standard output, exit status and report with the files of
// testdata/expected/. Those files were written by hand from the report
// layout and checked line by line; change them on purpose only.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/test_util.h"

namespace grindle::driver {
namespace {

struct ProgramCase {
  const char* name;     // testdata/expected/<name>.stdout and .report
  const char* fixture;  // testdata/<fixture>/ is copied in; "" for none
  std::vector<std::string> args;
  int status;
  bool report;  // whether Quorblat.txt is written
};

const ProgramCase kProgramCases[] = {
    {"layout",
     "layout",
     {"kgen=m", "vgen=f", "power=q", "bstate=g", "killertype=e", "weapon=blaster", "repeats=2"},
     kExitRun,
     true},
    {"no_draws", "layout", {"repeats=0", "weapon=r_"}, kExitRun, true},
    {"no_definitions",
     "",
     {"weapon=lava", "killertype=w", "kgen=m", "vgen=m", "power=n", "bstate=n", "repeats=2"},
     kExitNoDefinitions,  // the report is written, but nothing was proofread
     true},
    {"rejected", "layout", {"kgen=q", "body=g"}, kExitUsage, false},
    {"none", "layout", {"none"}, kExitRun, true},
};

// Each argument in single quotes, for the shell.
std::string Quoted(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += " '" + a + "'";
  return line;
}

class ProgramTest : public TempDirTest {};

TEST_F(ProgramTest, GoldenRuns) {
  for (const ProgramCase& c : kProgramCases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    if (*c.fixture) UseFixture(c.fixture);
    const std::string command =
        std::string("'") + GRINDLE_PROGRAM + "'" + Quoted(c.args) + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(c.status, WEXITSTATUS(raw));

    const std::filesystem::path expected = kTestData / "expected";
    const std::string name = c.name;
    EXPECT_EQ(ReadFile(expected / (name + ".stdout")).value_or("(missing)"),
              ReadFile(dir_ / "stdout.txt").value_or("(none)"));
    EXPECT_EQ("", ReadFile(dir_ / "stderr.txt").value_or("(none)"));
    if (c.report) {
      EXPECT_EQ(ReadFile(expected / (name + ".report")).value_or("(missing)"),
                Report().value_or("(no report)"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "Quorblat.txt"));
    }
  }
}

}  // namespace
}  // namespace grindle::driver
