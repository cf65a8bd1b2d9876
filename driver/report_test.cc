// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/test_util.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/random.h"

namespace grindle::driver {
namespace {

// The driver's progress lines on standard output, without the engine's.
std::vector<std::string> ProgressLines(std::string_view out) {
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(out)) {
    if (line.starts_with("Doing ") || line.starts_with("Not doing "))
      lines.push_back(std::move(line));
  }
  return lines;
}

std::string WeaponHeader(int weapon) {
  return "=== Weapon: " + std::string(text::WeaponName(weapon)) + " (" + std::to_string(weapon) +
         ")===\n";
}

std::string Doing(int weapon) { return "Doing " + std::string(text::WeaponName(weapon)) + "\n"; }

constexpr int kEnemyWeapons[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kSuicideWeapons[] = {18, 13, 7, 8, 9, 10, 21};
constexpr int kEnvironmentWeapons[] = {51, 52, 53, 54, 55, 56, 57, 58};

// ---- Whole runs in a temporary folder ----------------------------------

class ReportRunTest : public TempDirTest {};

TEST_F(ReportRunTest, LayoutOfOneSituation) {
  UseFixture("layout");
  RunResult r = Run(
      {"kgen=m", "vgen=f", "power=q", "bstate=g", "killertype=e", "weapon=blaster", "repeats=2"});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_EQ(std::vector<std::string>{"Doing Blaster\n"}, ProgressLines(r.out));
  EXPECT_EQ(
      "\n\n\nOBITUARY TEST RESULTS\n\n\n"
      "\n\n+++ Connect Messages +++\n\n"
      "Player joined, his armour on\n"
      "Player joined, his armour on\n"
      "\n\n+++ Disconnect Messages +++\n\n"
      "Player left\n"
      "Player left\n"
      "\n\n+++ Deaths by another player +++\n\n"
      "\n\n\n=== Weapon: Blaster (2)===\n"
      " -->KillerGender: male (1)\n"
      "  -->VictimGender: female (2)\n"
      "   *-->Power: Quad (2)\n"
      "    *-->BodyState: Gib (2)\n"
      "       Killer (his) blasted Victim (her): Quad shot, gibbed\n"
      "       ...\n",
      ReportBody());
  EXPECT_TRUE(r.out.ends_with("*** Look in Quorblat.txt for test results\n"));
}

// Which sections run for a selected weapon and killer type, which weapons
// they enumerate, and what standard output says about it.
struct SectionCase {
  std::vector<std::string> args;
  std::vector<std::string> sections;  // "+++ " lines after join and leave
  std::vector<int> weapons;           // weapon blocks, in report order
  std::vector<std::string> progress;
};

std::vector<int> Concat(std::initializer_list<std::span<const int>> lists) {
  std::vector<int> all;
  for (std::span<const int> l : lists) all.insert(all.end(), l.begin(), l.end());
  return all;
}

std::vector<std::string> DoingAll(std::span<const int> weapons) {
  std::vector<std::string> lines;
  for (int w : weapons) lines.push_back(Doing(w));
  return lines;
}

std::vector<std::string> Append(std::vector<std::string> lines, std::vector<std::string> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

const std::string kEnemy = "+++ Deaths by another player +++\n";
const std::string kSuicide = "+++ Suicide Deaths +++\n";
const std::string kEnvironment = "+++ Environment Deaths +++\n";

const SectionCase kSectionCases[] = {
    {{"weapon=*"},  // 80 is no group of any section
     {kEnemy, kSuicide, kEnvironment},
     {},
     {"Not doing UNKNOWN WEAPON for enemy death\n", "Not doing UNKNOWN WEAPON for suicide death\n",
      "Not doing UNKNOWN WEAPON for environmental death\n"}},
    {{"weapon=we"},  // 20 opens both player sections
     {kEnemy, kSuicide, kEnvironment},
     Concat({kEnemyWeapons, kSuicideWeapons}),
     Append(Append(DoingAll(kEnemyWeapons), DoingAll(kSuicideWeapons)),
            {"Not doing Any Enemy Weapon for environmental death\n"})},
    {{"weapon=enemy"},  // reads as 59, Any Environment
     {kEnemy, kSuicide, kEnvironment},
     Concat({kEnvironmentWeapons}),
     Append({"Not doing Any Environment for enemy death\n",
             "Not doing Any Environment for suicide death\n"},
            DoingAll(kEnvironmentWeapons))},
    {{"weapon=sui"},
     {kEnemy, kSuicide, kEnvironment},
     {21, 21},
     {"Doing Suicide\n", "Doing Suicide\n", "Not doing Suicide for environmental death\n"}},
    {{"weapon=hg_h"},
     {kEnemy, kSuicide, kEnvironment},
     {11},
     {"Doing Hand Grenade Held\n", "Not doing Hand Grenade Held for suicide death\n",
      "Not doing Hand Grenade Held for environmental death\n"}},
    {{"weapon=lava", "killertype=w"},  // no progress line for one cause
     {kEnvironment},
     {51},
     {}},
    {{"weapon=bl", "killertype=s"}, {kSuicide}, {}, {"Not doing Blaster for suicide death\n"}},
    {{"killertype=e"}, {kEnemy}, Concat({kEnemyWeapons}), DoingAll(kEnemyWeapons)},
};

TEST_F(ReportRunTest, SectionsAndWeapons) {
  UseFixture("layout");
  for (const SectionCase& c : kSectionCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"kgen=m", "vgen=m", "power=n", "bstate=n", "repeats=1"});
    RunResult r = Run(args);
    EXPECT_EQ(kExitRun, r.status);
    EXPECT_EQ(c.progress, ProgressLines(r.out));
    const std::string body = ReportBody();
    std::vector<std::string> sections = LinesStartingWith(body, "+++ ");
    ASSERT_GE(sections.size(), 2u);
    sections.erase(sections.begin(), sections.begin() + 2);  // join, leave
    EXPECT_EQ(c.sections, sections);
    std::vector<std::string> weapons;
    for (int w : c.weapons) weapons.push_back(WeaponHeader(w));
    EXPECT_EQ(weapons, LinesStartingWith(body, "=== Weapon: "));
  }
}

// Each section passes its own killer type, never the selected 1: weapon 21
// finds no selector for an enemy kill, but the selector for suicides.
TEST_F(ReportRunTest, SectionsPassTheirOwnKillerType) {
  UseFixture("layout");
  Run({"weapon=sui", "kgen=m", "vgen=n", "power=n", "bstate=n", "repeats=1"});
  const std::string situation =
      " -->KillerGender: male (1)\n"
      "  -->VictimGender: neuter (3)\n"
      "   *-->Power: Normal (3)\n"
      "    *-->BodyState: Normal (1)\n";
  EXPECT_EQ(
      "\n\n+++ Deaths by another player +++\n\n"
      "\n\n\n=== Weapon: Suicide (21)===\n" +
          situation +
          "       *** ERROR: Diagnosed enemy kill, but no obit match found.\n\n"
          "\n\n+++ Suicide Deaths +++\n\n"
          "\n\n\n=== Weapon: Suicide (21)===\n" +
          situation +
          "       Victim (its) took it along: shot, destroyed\n"
          "\n\n+++ Environment Deaths +++\n\n",
      ReportBody().substr(ReportBody().find("\n\n+++ Deaths")));
}

// How many report lines begin with each prefix, for a run's selection.
struct LineCountCase {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::size_t>> counts;  // prefix, lines
};

TEST_F(ReportRunTest, LineCounts) {
  const LineCountCase kCases[] = {
      // One environment cause with killer type 4: every situation is the
      // lava selector's (which needs both), and every level is enumerated.
      {{"weapon=lava", "killertype=w"},
       {{"       Victim (", 54},
        {"       ...\n", 54},
        {"    -->BodyState: ", 54},
        {"   -->Power: ", 18},
        {"  *-->VictimGender: ", 9},
        {" *-->KillerGender: ", 3},
        {"       *** ERROR", 0}}},
      // No draws: every header, no sample.
      {{"repeats=0", "weapon=r_"},
       {{"=== Weapon: ", 2}, {"    -->BodyState: ", 108}, {"       ", 0}}},
      // One draw never folds.
      {{"repeats=1", "weapon=bl", "killertype=e"}, {{"       Killer (", 54}, {"       ...", 0}}},
  };
  UseFixture("layout");
  for (const LineCountCase& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult r = Run(c.args);
    EXPECT_EQ(kExitRun, r.status);
    const std::string body = ReportBody();
    for (const auto& [prefix, lines] : c.counts) {
      SCOPED_TRACE(prefix);
      EXPECT_EQ(lines, LinesStartingWith(body, prefix).size());
    }
  }
}

// The last victim block of one environment cause, with every power and
// body state.
TEST_F(ReportRunTest, OneEnvironmentCauseEndsWithEveryPowerAndBodyState) {
  UseFixture("layout");
  RunResult r = Run({"weapon=lava", "killertype=w"});
  EXPECT_TRUE(ProgressLines(r.out).empty());
  const std::string body = ReportBody();
  EXPECT_TRUE(
      body.ends_with("  *-->VictimGender: neuter (3)\n"
                     "   -->Power: Quad (2)\n"
                     "    -->BodyState: Normal (1)\n"
                     "       Victim (its) swam in lava: Quad shot, destroyed\n"
                     "       ...\n"
                     "    -->BodyState: Gib (2)\n"
                     "       Victim (its) swam in lava: Quad shot, gibbed\n"
                     "       ...\n"
                     "    -->BodyState: Megagib (3)\n"
                     "       Victim (its) swam in lava: Quad shot, mega-gibbed\n"
                     "       ...\n"
                     "   -->Power: Normal (3)\n"
                     "    -->BodyState: Normal (1)\n"
                     "       Victim (its) swam in lava: shot, destroyed\n"
                     "       ...\n"
                     "    -->BodyState: Gib (2)\n"
                     "       Victim (its) swam in lava: shot, gibbed\n"
                     "       ...\n"
                     "    -->BodyState: Megagib (3)\n"
                     "       Victim (its) swam in lava: shot, mega-gibbed\n"
                     "       ...\n"))
      << body.substr(body.size() > 800 ? body.size() - 800 : 0);
}

TEST_F(ReportRunTest, NoDrawsWritesEveryHeader) {
  UseFixture("layout");
  Run({"repeats=0", "weapon=r_"});
  const std::string body = ReportBody();
  EXPECT_TRUE(
      body.starts_with("\n\n\nOBITUARY TEST RESULTS\n\n\n"
                       "\n\n+++ Connect Messages +++\n\n"
                       "\n\n+++ Disconnect Messages +++\n\n"
                       "\n\n+++ Deaths by another player +++\n\n"
                       "\n\n\n=== Weapon: Rocket Launcher Splash (13)===\n"
                       " *-->KillerGender: male (1)\n"
                       "  *-->VictimGender: male (1)\n"
                       "   -->Power: Quad (2)\n"
                       "    -->BodyState: Normal (1)\n"
                       "    -->BodyState: Gib (2)\n"
                       "    -->BodyState: Megagib (3)\n"
                       "   -->Power: Normal (3)\n"));
  EXPECT_TRUE(body.ends_with("\n\n+++ Environment Deaths +++\n\n"));
}

TEST_F(ReportRunTest, NoDefinitionFile) {
  RunResult r = Run({"none", "repeats=2"});
  EXPECT_EQ(kExitNoDefinitions, r.status);  // the report is whole, but nothing was proofread
  EXPECT_EQ(
      "ERROR: Could not open Obits.txt!\n"
      "\n\n\nOBITUARY TEST RESULTS\n\n\n"
      "\n\n+++ Connect Messages +++\n\n"
      "Player entered the game\n\n"
      "Player entered the game\n\n"
      "\n\n+++ Disconnect Messages +++\n\n"
      "Player entered the game\n\n"
      "Player entered the game\n\n",
      Report().value_or("(no report)"));
}

// What one weapon block of a report holds.
struct WeaponBlock {
  std::string header;
  int killers = 0, victims = 0, powers = 0, situations = 0, lines = 0, errors = 0;
};

// The weapon blocks of a report body, lines counted by their level.
std::vector<WeaponBlock> WeaponBlocks(std::string_view body) {
  std::vector<WeaponBlock> blocks;
  for (const std::string& line : SplitLines(body)) {
    if (line.starts_with("=== Weapon: ")) blocks.push_back({line});
    if (blocks.empty()) continue;
    WeaponBlock& b = blocks.back();
    b.killers += line.starts_with(" *-->KillerGender: ");
    b.victims += line.starts_with("  *-->VictimGender: ");
    b.powers += line.starts_with("   -->Power: ");
    b.situations += line.starts_with("    -->BodyState: ");
    b.lines += line.starts_with("       ");
    b.errors += line.starts_with("       *** ERROR");
  }
  return blocks;
}

const std::vector<int> kAllWeapons = Concat({kEnemyWeapons, kSuicideWeapons, kEnvironmentWeapons});

// With every selection at its default: 34 weapon blocks (19 + 7 + 8), each
// with 3 killer genders, 9 victim genders, 18 powers and 54 situations.
TEST_F(ReportRunTest, DefaultRunEnumeratesEverything) {
  UseFixture("layout");
  RunResult r = Run({});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_EQ(DoingAll(kAllWeapons), ProgressLines(r.out));
  const std::vector<WeaponBlock> blocks = WeaponBlocks(ReportBody());
  ASSERT_EQ(34u, blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(blocks[i].header);
    EXPECT_EQ(WeaponHeader(kAllWeapons[i]), blocks[i].header);
    EXPECT_EQ(3, blocks[i].killers);
    EXPECT_EQ(9, blocks[i].victims);
    EXPECT_EQ(18, blocks[i].powers);
    EXPECT_EQ(54, blocks[i].situations);
    // One template or one error text per situation: the text, then "...".
    EXPECT_EQ(108, blocks[i].lines);
  }
}

// The shipped examples load without a problem, and their default run finds
// an obituary for every situation of every weapon block.
TEST_F(ReportRunTest, ShippedExamplesLoadAndCoverEveryDeath) {
  UseExamples();
  RunResult r = Run({});
  EXPECT_EQ(kExitRun, r.status);
  EXPECT_EQ(0, obit::State().ErrorCount);
  EXPECT_TRUE(Report().value_or("").starts_with(kReportHeader)) << "logged before the report";
  const std::vector<WeaponBlock> blocks = WeaponBlocks(ReportBody());
  ASSERT_EQ(34u, blocks.size());
  for (const WeaponBlock& b : blocks) {
    SCOPED_TRACE(b.header);
    EXPECT_EQ(54, b.situations);
    EXPECT_EQ(0, b.errors);
  }
}

// ---- Sections driven on a prepared engine state ---------------------------

class ReportSectionTest : public testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    obit::State() = obit::ObitState{};
    obit::State().LogFile = log_;
    Selection() = TestSelection{};
  }

  void TearDown() override {
    obit::State().LogFile = nullptr;
    std::fclose(log_);
  }

  std::string Log() {
    std::string out;
    std::rewind(log_);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) out.append(buffer, n);
    return out;
  }

  // Seeds the random sequence with the first seed from which the next draws
  // modulo m give the indexes wanted.
  static void SeedToDraw(std::vector<int> wanted, int m) {
    for (std::uint32_t seed = 1;; ++seed) {
      text::SeedRandom(seed);
      bool fits = true;
      for (int w : wanted) fits = fits && text::NextRandom() % m == w;
      if (fits) {
        text::SeedRandom(seed);
        return;
      }
    }
  }

  std::FILE* log_ = nullptr;
};

// The marker line stands once, where the first repeat was drawn; a new text
// after it is still written.
TEST_F(ReportSectionTest, RepeatsFoldIntoOneMarker) {
  LoadDefinitions(": * * * * * *\nA\nB\n", log_);  // fits every death
  Selection().repeats = 4;
  SeedToDraw({0, 0, 1, 0}, 2);
  RunSituation(2, 3, 1, 1, 3, 1);
  EXPECT_EQ(
      "    -->BodyState: Normal (1)\n"
      "       A\n"
      "       ...\n"
      "       B\n",
      Log());
  EXPECT_TRUE(SeenTexts().Ends.empty());  // copies forgotten with the situation
}

TEST_F(ReportSectionTest, SelectedBodyStateIsMarked) {
  Selection().bodyState = 3;
  Selection().repeats = 0;
  RunSituation(2, 3, 1, 1, 3, 3);
  EXPECT_EQ("    *-->BodyState: Megagib (3)\n", Log());
}

TEST_F(ReportSectionTest, NegativeRepeatsDrawNothing) {
  Selection().repeats = -5;
  ReportJoinMessages();
  RunSituation(2, 3, 1, 1, 3, 1);
  EXPECT_EQ(
      "\n\n+++ Connect Messages +++\n\n"
      "    -->BodyState: Normal (1)\n",
      Log());
}

// Join templates are drawn by the next random value modulo their count; the
// leave section draws from its own table.
TEST_F(ReportSectionTest, SamplesDrawFromTheirOwnTable) {
  LoadDefinitions(":Connect\nfirst\nsecond\nthird\n:Disconnect\ngone\n", log_);
  Selection().repeats = 4;
  SeedToDraw({2, 0, 0, 1}, 3);
  ReportJoinMessages();
  ReportLeaveMessages();
  EXPECT_EQ(
      "\n\n+++ Connect Messages +++\n\n"
      "third\nfirst\nfirst\nsecond\n"
      "\n\n+++ Disconnect Messages +++\n\n"
      "gone\ngone\ngone\ngone\n",
      Log());
}

// A file without Connect or Disconnect lines leaves counts of 0; a missing
// file leaves -1. Both fall back to the join text, leave section included.
TEST_F(ReportSectionTest, FallbackWithoutTemplates) {
  for (int count : {0, -1}) {
    SCOPED_TRACE(count);
    std::rewind(log_);
    obit::State().ConnectCount = count;
    obit::State().DisconnectCount = count;
    Selection().repeats = 1;
    ReportJoinMessages();
    ReportLeaveMessages();
    EXPECT_EQ(
        "\n\n+++ Connect Messages +++\n\n"
        "Player entered the game\n\n"
        "\n\n+++ Disconnect Messages +++\n\n"
        "Player entered the game\n\n",
        Log());
  }
}

// Every section writes through the engine's log; without one (no report
// open) the same calls write nothing and draw on harmlessly.
TEST_F(ReportSectionTest, WithAndWithoutALog) {
  struct Case {
    bool log;
    std::string expected;
  };
  const Case kCases[] = {
      {false, ""},  // first: the log is still empty when the second case reads it
      {true,
       "\n\n+++ Connect Messages +++\n\n"
       "Player came\n"
       "\n\n+++ Disconnect Messages +++\n\n"
       "Player went\n"
       "    -->BodyState: Normal (1)\n"
       "       Victim fell\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.log);
    LoadDefinitions(":Connect\n$N came\n:Disconnect\n$N went\n: * * * * * *\n$V fell\n",
                    c.log ? log_ : nullptr);
    Selection().repeats = 1;
    ReportJoinMessages();
    ReportLeaveMessages();
    RunSituation(2, 3, 1, 1, 3, 1);
    EXPECT_EQ(c.expected, Log());
    obit::State().LogFile = log_;  // for TearDown
  }
}

}  // namespace
}  // namespace grindle::driver
