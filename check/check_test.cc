// SPDX-License-Identifier: MIT
#include "check/check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "check/chars.h"
#include "check/engine_walk.h"
#include "check/internal.h"
#include "check/test_util.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/lines.h"

namespace grindle::check {
namespace {

// Relative, as an author would type it: the tests run in check/.
const std::string kTestData = "testdata/";

// A path of this process's own in the temporary folder: ctest runs the
// tests of this file side by side.
std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("check_test_" + std::to_string(getpid()) + "_" + name);
}

// Each fixture holds its mistakes at known editor lines; the whole output
// is compared, so a diagnostic too many fails as well as one too few.
struct FixtureCase {
  const char* operand;  // under testdata/
  std::string expected;
};

const FixtureCase kFixtureCases[] = {
    {"problems.txt",  // with a byte order mark and CR LF line ends
     "testdata/problems.txt:2:11: error: Can't understand $ specifier starting with '$Q'; '$Q' "
     "is an obituary specifier: a join or leave template has none for what it fills in "
     "[unknown-specifier]\n"
     "testdata/problems.txt:3:1: error: Couldn't understand command. [unknown-command]\n"
     "testdata/problems.txt:4:1: error: ignoring non-comment line; expecting command [stray-line]\n"
     "testdata/problems.txt:6:4: error: Substitution 'nothing' not defined! "
     "[undefined-substitution]\n"
     "testdata/problems.txt:7:2: error: unknown obit substitution: missing [unknown-substitution]\n"
     "testdata/problems.txt:8:6: error: Started substitution '% done' with no closing % "
     "[unclosed-substitution]\n"
     "testdata/problems.txt:9:1: warning: Welcome will last default 5 seconds "
     "[welcome-without-seconds]\n"
     "testdata/problems.txt:10:1: warning: no message in the default run for: death by another "
     "player by any weapon "
     "but Rocket Launcher, in every case [uncovered-deaths]\n"
     "testdata/problems.txt:10:1: warning: no message in the default run for: suicide by any "
     "weapon, in every case "
     "[uncovered-deaths]\n"
     "testdata/problems.txt:10:1: warning: no message in the default run for: environment death by "
     "any weapon, in "
     "every case [uncovered-deaths]\n"
     "testdata/problems.txt:10:1: note: no message for: death by another player by Suicide, in "
     "every case (shown by "
     "'grindle weapon=suicide killertype=e') [narrowed-run-uncovered]\n"},
    // The engine numbers the line after the long one 6; an editor shows 5.
    {"long_line.txt",
     "testdata/long_line.txt:4:1: warning: line of 300 characters: the engine reads it as 2 lines, "
     "a template (255 characters) and a template (45 characters); grindle's report numbers "
     "every later line 1 higher [long-line]\n"
     "testdata/long_line.txt:5:1: error: Can't understand $ specifier starting with '$X bad' "
     "[unknown-specifier]\n"},
    // Two catch-alls hidden by the same one in eight blocks: each names it
    // once (an earlier walk listed it once per block).
    {"unreachable.txt",
     "testdata/unreachable.txt:7:1: warning: selector never chosen by any run of grindle: every "
     "death of the default run it accepts goes to "
     "the selector at line 5 [unreachable-selector]\n"
     "testdata/unreachable.txt:9:1: warning: selector never chosen by any run of grindle: every "
     "death of the default run it accepts goes to "
     "the selector at line 5 [unreachable-selector]\n"
     "testdata/unreachable.txt:11:1: warning: selector never chosen by any run of grindle: every "
     "death of the default run it accepts goes to the selector at line 5 [unreachable-selector]\n"
     "testdata/unreachable.txt:12:1: warning: no message in the default run for: death by another "
     "player by any "
     "weapon, in every case [uncovered-deaths]\n"
     "testdata/unreachable.txt:12:1: warning: no message in the default run for: suicide by any "
     "weapon, in every case "
     "[uncovered-deaths]\n"
     "testdata/unreachable.txt:12:1: note: no message for: death by another player by Suicide, in "
     "every case (shown by "
     "'grindle weapon=suicide killertype=e') [narrowed-run-uncovered]\n"},
    // "plasma" reads as 0, which fits every weapon: the selector takes every
    // enemy kill (19 weapons x 54), but only the rocket kills would go to a
    // selector that names a weapon; the catch-all would take the rest anyway.
    {"fields.txt",
     "testdata/fields.txt:3:9: error: Parse Error in WeaponType; value = 'plasma' "
     "[selector-field]\n"
     "testdata/fields.txt:3:1: warning: WeaponType not understood, so it accepts every value: the "
     "selector takes 54 deaths of the default run that a later selector naming such a value would "
     "answer [field-accepts-all]\n"
     "testdata/fields.txt:5:1: warning: selector never chosen by any run of grindle: every death "
     "of the default run it accepts goes to the "
     "selector at line 3 [unreachable-selector]\n"},
    {"substitutions.txt",
     "testdata/substitutions.txt:4:1: warning: Substitution 'Unused' is never used: no template "
     "refers to %Unused% and no [Unused] line copies it [unused-substitution]\n"
     "testdata/substitutions.txt:8:1: warning: Substitution 'USED' is never used: one of the same "
     "name above is always found first [unused-substitution]\n"},
    // Selectors alike but in one field (each of the six in turn) are all
    // chosen: answers taken from a selector alike in the others are wrong.
    {"lookalikes.txt", ""},
    // A misspelt weapon and gender: the engine's words, then the one near
    // name, at the column of the value. Neither selector takes a death that
    // a later one naming a value would answer: no field-accepts-all.
    {"lookalike_fields.txt",
     "testdata/lookalike_fields.txt:1:5: error: Parse Error in WeaponType; value = 'rialgun'; did "
     "you mean 'railgun'? [selector-field]\n"
     "testdata/lookalike_fields.txt:3:9: error: Parse Error in KillerGender; value = 'xale'; did "
     "you mean 'male'? [selector-field]\n"
     "testdata/lookalike_fields.txt:3:1: warning: selector never chosen by any run of grindle: "
     "every death of the default run it accepts goes to the selector at line 1 "
     "[unreachable-selector]\n"},
    // A misspelt Substitution name gets the one near name, at the name; a
    // '%' before a '$' specifier's letters gets the specifier of the line's
    // kind of template ($N only in a join template), not before a word.
    {"suggestions.txt",
     "testdata/suggestions.txt:8:9: error: Substitution 'fride' not defined!; did you mean "
     "'fried'? [undefined-substitution]\n"
     "testdata/suggestions.txt:9:1: error: Started substitution '%K fragged $V' with no closing "
     "%; did you mean '$K'? [unclosed-substitution]\n"
     "testdata/suggestions.txt:10:5: error: Substitution 'V was hit by ' not defined!; did you "
     "mean '$V'? [undefined-substitution]\n"
     "testdata/suggestions.txt:11:8: error: Started substitution '%N' with no closing % "
     "[unclosed-substitution]\n"
     "testdata/suggestions.txt:12:2: error: unknown obit substitution: weapn; did you mean "
     "'weapon'? [unknown-substitution]\n"
     "testdata/suggestions.txt:14:1: error: Started substitution '%N joined' with no closing %; "
     "did you mean '$N'? [unclosed-substitution]\n"
     "testdata/suggestions.txt:15:8: error: Substitution 'Killer' not defined! "
     "[undefined-substitution]\n"},
    // Two selectors stacked over one set of messages: the first has none,
    // so its rocket kills go to the enemy catch-all.
    {"stacked.txt",
     "testdata/stacked.txt:1:1: warning: selector without messages: the engine passes over it, "
     "so the 54 deaths of the default run it accepts go to the selector at line 4 "
     "[selector-without-messages]\n"},
    // The enemy catch-all answers only the enemy kills by Suicide, which a
    // narrowed run shows: a note naming that run, never "never chosen".
    {"narrowed.txt",
     "testdata/narrowed.txt:45:1: note: no death of the default run reaches this selector, but "
     "'grindle weapon=suicide killertype=e' shows its messages (54 deaths of narrowed runs "
     "answered) [narrowed-run-only]\n"},
    // One answered cell per weapon: one line per section, not a box each.
    {"one_cell.txt",
     "testdata/one_cell.txt:2:1: warning: no message in the default run for: death by another "
     "player by any weapon, in every case but (killer female, victim female, power quad, body "
     "megagib) [uncovered-deaths]\n"
     "testdata/one_cell.txt:2:1: warning: no message in the default run for: suicide by any "
     "weapon, in every case but (killer female, victim female, power quad, body megagib) "
     "[uncovered-deaths]\n"
     "testdata/one_cell.txt:2:1: warning: no message in the default run for: environment death "
     "by any weapon, in every case but (killer female, victim female, power quad, body megagib) "
     "[uncovered-deaths]\n"
     "testdata/one_cell.txt:2:1: note: no message for: death by another player by Suicide, in "
     "every case but (killer female, victim female, power quad, body megagib) (shown by "
     "'grindle weapon=suicide killertype=e') [narrowed-run-uncovered]\n"},

    {"coverage.txt",
     "testdata/coverage.txt:12:1: warning: no message in the default run for: death by another "
     "player by any weapon, "
     "killer female or neuter, any victim gender, any power, any body state "
     "[uncovered-deaths]\n"
     "testdata/coverage.txt:12:1: warning: no message in the default run for: suicide by any "
     "weapon but BFG Blast and "
     "Hand Grenade, in every case [uncovered-deaths]\n"
     "testdata/coverage.txt:12:1: warning: no message in the default run for: suicide by Hand "
     "Grenade, any genders, "
     "power quad, body normal [uncovered-deaths]\n"
     "testdata/coverage.txt:12:1: note: no message for: death by another player by Suicide, killer "
     "female or neuter, any victim gender, any power, any body state (shown by "
     "'grindle weapon=suicide killertype=e') [narrowed-run-uncovered]\n"},
    // Join templates read as welcome text, their ':Connect' line lost: each
    // line holding the join name specifier, in any case, at its first one;
    // a '$' of other text and the real leave template below pass.
    {"welcome_join.txt",
     "testdata/welcome_join.txt:5:1: warning: the welcome text holds '$N', which only a join or "
     "leave template fills: is the ':Connect' or ':Disconnect' line above it lost? "
     "[join-line-in-welcome]\n"
     "testdata/welcome_join.txt:6:9: warning: the welcome text holds '$n', which only a join or "
     "leave template fills: is the ':Connect' or ':Disconnect' line above it lost? "
     "[join-line-in-welcome]\n"},
    // Settings warnings come first, at their line in Varnook.ini.
    // "# grindle-check: ignore" silences its kinds on the next line, or on the
    // next selector up to the next ':' line; other kinds, later lines and a
    // misspelt comment stay as they were, and a kind that is none is said.
    {"ignore.txt",
     "testdata/ignore.txt:2:1: warning: Substitution 'Unused' is never used: no template refers "
     "to %Unused% and no [Unused] line copies it [unused-substitution]\n"
     "testdata/ignore.txt:16:12: error: Can't understand $ specifier starting with '$Y' "
     "[unknown-specifier]\n"
     "testdata/ignore.txt:17:43: warning: 'no-such-kind' is no kind of finding, so the comment "
     "silences nothing by it [unknown-ignore-kind]\n"
     "testdata/ignore.txt:19:1: warning: selector never chosen by any run of grindle: every death "
     "of the default run it accepts goes to "
     "the selector at line 7 [unreachable-selector]\n"
     "testdata/ignore.txt:21:9: error: Can't understand $ specifier starting with '$W' "
     "[unknown-specifier]\n"},
    // Lines the engine ignores in silence, each at its line.
    {"settings",
     "testdata/settings/Varnook.ini:1:1: warning: the engine ignores this line: the blanks around "
     "'=' make 'MaxObitMessages ' no key; write MaxObitMessages= [ignored-setting]\n"
     "testdata/settings/Varnook.ini:2:1: warning: the engine ignores this line: 'MaxSelector' is "
     "no key; the keys are MaxConnectMessages, MaxSelectors, MaxObitMessages, MaxSubstitutions; "
     "did you mean 'MaxSelectors'? [ignored-setting]\n"
     "testdata/settings/Varnook.ini:3:14: warning: Set MaxSelectors to 500 "
     "[setting-below-minimum]\n"
     "testdata/settings/Varnook.ini:3:14: warning: the value of MaxSelectors is no number: the "
     "engine reads it as 0 [unreadable-setting-value]\n"
     "testdata/settings/Varnook.ini:4:1: warning: the engine ignores this line: it has no '='; "
     "the keys are MaxConnectMessages, MaxSelectors, MaxObitMessages, MaxSubstitutions "
     "[ignored-setting]\n"},
    {"low",
     "testdata/low/Varnook.ini:3:14: warning: Set MaxSelectors to 500 [setting-below-minimum]\n"
     "testdata/low/Obits.txt:5:1: warning: line of 257 characters: the engine reads it as 2 lines, "
     "a template (255 characters) and a template (2 characters); grindle's report numbers "
     "every later line 1 higher [long-line]\n"},
};

TEST(CheckFilesTest, Fixtures) {
  for (const FixtureCase& c : kFixtureCases) {
    SCOPED_TRACE(c.operand);
    const Result result = CheckFiles(PathsFor(kTestData + c.operand));
    ASSERT_TRUE(result.DefinitionsRead);
    EXPECT_EQ(c.expected, Written(WriteGnu, result.Diagnostics));
  }
}

// The checker's coverage restates the engine's choice with masks and
// caches; a plain walk of every death and selector through the engine
// holds it to the rule on every fixture and the examples.
TEST(CheckFilesTest, CoverageAgreesWithTheEnginesOwnChoice) {
  std::vector<std::string> operands = {"../examples"};
  for (const FixtureCase& c : kFixtureCases) operands.push_back(kTestData + c.operand);
  for (const std::string& operand : operands) {
    SCOPED_TRACE(operand);
    const Result result = CheckFiles(PathsFor(operand));
    ASSERT_TRUE(result.DefinitionsRead);
    EXPECT_EQ("", CompareCoverageWithEngine(result.Engine->Record()));
  }
}

TEST(CheckFilesTest, AnswersNameTheEditorLine) {
  const Result result = CheckFiles(PathsFor(kTestData + "coverage.txt"));
  const std::vector<Death>& run = DefaultRun();
  ASSERT_EQ(run.size(), result.Answers.size());
  ASSERT_EQ(34u * text::kCellsPerBlock, run.size());
  for (std::size_t d = 0; d < run.size(); ++d) {
    const Death& death = run[d];
    int expected = 0;
    if (death.KillerType == 3 && death.KillerGender == 1) expected = 3;
    if (death.KillerType == 4) expected = 5;
    if (death.KillerType == 2 && death.Weapon == 9)
      expected = death.Power == 3 ? 7 : death.BodyState >= 2 ? 9 : 0;
    if (death.KillerType == 2 && death.Weapon == 18) expected = 11;
    SCOPED_TRACE(testing::Message() << "death " << d);
    EXPECT_EQ(expected, result.Answers[d]);
  }
}

// A full selector table ends the engine's reading: a Substitution and a
// long line after it were never loaded and get no finding.
// --explain walks the engine's choice for the deaths grindle's own words
// select: the winner, the selectors passed over and why, or why none wins.
struct ExplainCase {
  const char* selection;
  std::string expected;
};

TEST(CheckFilesTest, ExplainTellsTheEnginesWalk) {
  const ExplainCase cases[] = {
      // The rocket selector has no messages; "plasma" reads as a wildcard.
      {"weapon=rocket killertype=e kgen=m vgen=f power=q bstate=g",
       "testdata/explain.txt:4:1: note: death by another player by Rocket Launcher, killer male, "
       "victim female, power quad, body gib: answered by ': e plasma * * * *' (WeaponType not "
       "understood, so it accepts every value); passed over the selector at line 1, which "
       "accepts it but has no messages [explain]\n"
       "testdata/explain.txt:4:1: note: message: $V was zapped by $K [explain]\n"
       "testdata/explain.txt:4:1: note: message: $V was fried by $K [explain]\n"},
      // Grindle's own reader: prefixes and case as it takes them.
      {"KILLERTYPE=w  weapon=lava kgen=f vgen=m power=n bstate=m",
       "testdata/explain.txt: note: environment death by Lava, killer female, victim male, power "
       "normal, body megagib: no selector answers it, so the server shows its 'no obit match "
       "found' error: no selector accepts it [explain]\n"},
      {"weapon=zzz", ""},  // rejected as grindle rejects it
  };
  const Paths paths = PathsFor(kTestData + "explain.txt");
  std::string definitions;
  ASSERT_TRUE(text::ReadWholeFile(paths.Definitions.c_str(), definitions));
  const Result result = CheckFiles(paths);
  for (const ExplainCase& c : cases) {
    SCOPED_TRACE(c.selection);
    EXPECT_EQ(c.expected, Written(WriteGnu, Explain(c.selection, paths, result, definitions)));
    std::string error;
    EXPECT_EQ(!c.expected.empty(), CheckSelection(c.selection, error)) << error;
  }
}

// "Did you mean": one candidate within two edits, nearer than the others.
TEST(SuggestTest, ClosestIsUniqueAndNear) {
  const std::vector<std::string_view> words = {"railgun", "rocket", "shotgun", "supershotgun"};
  const struct {
    const char* word;
    const char* expected;
  } cases[] = {
      {"rialgun", "railgun"}, {"RAILGUN", ""},  // known, case not counted
      {"rockt", "rocket"},    {"blaster", ""},  // nothing near
      {"shotgn", "shotgun"},  {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.expected, Closest(c.word, words));
  }
}

// A '%' meant as '$': the engine's own specifiers of the template's kind,
// as written, unless '%' already stands for them or a word goes on.
TEST(SuggestTest, SpecifierAfterPercent) {
  const struct {
    const char* afterPercent;
    obit::TemplateKind kind;
    const char* expected;
  } cases[] = {
      {"K fragged", obit::kObituaryTemplate, "$K"},
      {"hisk's gun", obit::kObituaryTemplate, "$hisk"},  // case as written
      {"Killer", obit::kObituaryTemplate, ""},           // a word, not $K
      {"Q", obit::kObituaryTemplate, ""},                // %Q renders as $Q
      {"N joined", obit::kObituaryTemplate, ""},         // no $N in an obituary
      {"N joined", obit::kJoinTemplate, "$N"},
      {"V", obit::kJoinTemplate, ""},
      {"", obit::kObituaryTemplate, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.afterPercent);
    EXPECT_EQ(c.expected, SpecifierSuggestion(c.afterPercent, c.kind));
  }
  // A name defined twice, in any case, is one candidate.
  EXPECT_EQ("fried", SubstitutionSuggestion("fride", {"fried", "Fried", "weapon"}));
  EXPECT_EQ("", SubstitutionSuggestion("", {"a"}));
}

// The one mapper of places: lines end at '\n' (a '\r' before it is no part
// of the line), a byte order mark is no part of line 1, and UTF-16 units
// and bytes convert both ways.
TEST(LineMapTest, LinesAndUtf16) {
  const LineMap map("\xEF\xBB\xBF" "ab\r\n\xc3\xa9\xf0\x9f\x98\x80x\n\xe9z");
  ASSERT_EQ(3, map.LineCount());
  EXPECT_EQ("ab", map.Line(1));
  EXPECT_EQ("", map.Line(4));
  EXPECT_EQ(3, map.Utf16(2, 6));    // a two-byte letter, then an emoji of two units
  EXPECT_EQ(2, map.Characters(2, 6));
  EXPECT_EQ(6u, map.ByteAt(2, 3));  // back again
  EXPECT_EQ(7u, map.ByteAt(2, 99)); // beyond the end: the end
  EXPECT_EQ(1, map.Utf16(3, 1));    // Latin-1: one unit a byte
  EXPECT_EQ(1, LineMap("").LineCount());
}

TEST(CheckFilesTest, NothingAfterAFullSelectorTable) {
  const std::filesystem::path dir = TempPath("full");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Varnook.ini") << "MaxSelectors=500\n";
  // 499 selectors fit; the 500th, on line 501, ends the reading.
  std::string definitions = ": * * * * * *\n$V died\n";
  for (int i = 1; i < 500; ++i) definitions += ": * * * * * *\n";
  definitions += ":Substitutions\n[late]\nnever\n" + std::string(300, 'x') + "\n";
  std::ofstream(dir / "Obits.txt") << definitions;
  Result result = CheckFiles(PathsFor(dir.string()));
  IgnoreKinds({"selector-without-messages"}, result.Diagnostics);
  ASSERT_EQ(1u, result.Diagnostics.size());
  EXPECT_STREQ("too-many-selectors", result.Diagnostics[0].Kind);
  EXPECT_EQ(501, result.Diagnostics[0].Line);
  std::filesystem::remove_all(dir);
}

TEST(CheckFilesTest, MissingFiles) {
  EXPECT_FALSE(CheckFiles(PathsFor(kTestData + "no such file")).DefinitionsRead);
  // A definition file without Varnook.ini beside it: defaults, and a note
  // that does not fail the check, since the file is optional.
  const std::filesystem::path dir = TempPath("alone");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "defs.txt") << ": * * * * * *\n$V died\n";
  const Result result = CheckFiles(PathsFor((dir / "defs.txt").string()));
  ASSERT_EQ(1u, result.Diagnostics.size());
  EXPECT_EQ((dir / "Varnook.ini").string(), result.Diagnostics[0].File);
  EXPECT_STREQ("settings-file-missing", result.Diagnostics[0].Kind);
  EXPECT_STREQ("note", result.Diagnostics[0].Level);
  EXPECT_FALSE(FoundAnything(result.Diagnostics));
  std::filesystem::remove_all(dir);
}

// What the engine hands its handler, in the engine's order.
void CollectWords(const obit::Problem& p, void* context) {
  static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
      obit::ProblemKindName(p.Code), std::string(p.Words));
}

// The checker shows every engine problem in the engine's own words and
// kind name: it reads them from the problem, never from the log line; what
// it advises comes after them.
TEST(CheckFilesTest, EngineProblemsInTheEnginesWords) {
  const std::filesystem::path dir = TempPath("words");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Varnook.ini") << "MaxObitMessages=1\nMaxConnectMessages=2\n";
  std::string definitions = "stray line 9\n:Bogus\n:Welcome\n" + std::string(1100, 'w') +
                            "\n:Substitutions\norphan\n[s]\n";
  for (int i = 0; i < 11; ++i) definitions += "entry " + std::to_string(i) + "\n";
  definitions += ":Connect\n";
  for (int i = 0; i < 6; ++i) definitions += "c" + std::to_string(i) + "\n";
  definitions += ": x plasma * * * *\n[nobody]\n$V $Z%none%\n50%\n[s]\n";
  for (int i = 0; i < 10; ++i) definitions += "more $V\n";
  std::ofstream(dir / "Obits.txt") << definitions;

  std::vector<std::pair<std::string, std::string>> engine;
  obit::Engine loaded;
  loaded.SetOutput(nullptr);
  loaded.SetProblemHandler(CollectWords, &engine);
  loaded.Load(dir.string(), nullptr);

  const Result result = CheckFiles(PathsFor(dir.string()));
  std::vector<std::pair<std::string, std::string>> shown;
  const std::size_t engineKinds = obit::ProblemKinds().size();
  for (const Diagnostic& d : result.Diagnostics) {
    for (std::size_t k = 0; k < engineKinds; ++k)
      if (Kinds()[k].Name == std::string_view(d.Kind)) shown.emplace_back(d.Kind, d.Message);
  }
  EXPECT_GE(engine.size(), 12u);
  std::sort(engine.begin(), engine.end());
  std::sort(shown.begin(), shown.end());
  ASSERT_EQ(engine.size(), shown.size());
  for (std::size_t i = 0; i < engine.size(); ++i) {
    EXPECT_EQ(engine[i].first, shown[i].first);
    EXPECT_TRUE(shown[i].second.starts_with(engine[i].second)) << shown[i].second;
  }
  std::filesystem::remove_all(dir);
}

// References are read as grindle renders them: the first '%' names no
// Substitution, so it is text and "%adj%" is the reference; the load-time
// check pairs the signs otherwise and reports both halves, but adj is used.
TEST(CheckFilesTest, ReferencesAreReadAsRendered) {
  const std::filesystem::path dir = TempPath("rendered");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Varnook.ini") << "";
  std::ofstream(dir / "Obits.txt") << ":Substitutions\n[adj]\nmighty\n[empty]\n"
                                      ": * * * * * *\n$K's %Qrocket hit $V with %adj% force\n"
                                      "%empty%\n";
  const Result result = CheckFiles(PathsFor(dir.string()));
  std::vector<std::string> unused;
  for (const Diagnostic& d : result.Diagnostics)
    if (std::string_view(d.Kind) == "unused-substitution") unused.push_back(d.Message);
  // An empty Substitution is never filled in, so its reference does not use it.
  ASSERT_EQ(1u, unused.size());
  EXPECT_NE(std::string::npos, unused[0].find("'empty'"));
  std::filesystem::remove_all(dir);
}

// Where a finding's column points: the character of its editor line at
// the byte where its offending text starts, UTF-8 where the line is UTF-8.
struct ColumnCase {
  std::string_view line;
  std::size_t offset;
  int column;
};
const ColumnCase kColumnCases[] = {
    {"[missing]", 1, 2},
    {"\xc3\xa4rger $X", 7, 7},       // UTF-8: one column for the two bytes of a-umlaut
    {"\xe4rger $X", 6, 7},            // Latin-1: one byte, one column
    {"\xe2\x82\xac \xe4 $X", 6, 7},  // not UTF-8 as a whole: every byte counts
    {"\t$X", 1, 2},                   // a tab is one character
    {"abc", 9, 4},                    // beyond the line: its end
};

TEST(ColumnTest, Table) {
  for (const ColumnCase& c : kColumnCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.column, LineMap(c.line).Characters(1, c.offset) + 1);
  }
}

// Windows: both '\\' and '/' end a folder, and "C:" is one, so that
// ..\\data\\Obits.txt finds the Varnook.ini beside it.
struct FolderCase {
  std::string_view path;
  bool windows;
  std::string_view folder;
};
const FolderCase kFolderCases[] = {
    {"a/b/c.txt", false, "a/b/"},
    {"c.txt", false, ""},
    {"..\\data\\Obits.txt", true, "..\\data\\"},
    {"..\\data\\Obits.txt", false, ""},  // a file name with backslashes elsewhere
    {"a\\b/c.txt", true, "a\\b/"},
    {"C:defs.txt", true, "C:"},
    {"C:\\x\\defs.txt", true, "C:\\x\\"},
};

TEST(PathsForTest, FolderOf) {
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(testing::Message() << c.path << (c.windows ? " on Windows" : ""));
    EXPECT_EQ(c.folder, FolderOf(c.path, c.windows));
  }
}

// An editor's unsaved buffers: the definitions and the settings from
// memory, the files named as on disk though neither exists there; every
// line is an editor line, whatever the engine numbers.
TEST(CheckTextTest, UnsavedDefinitionsAndSettings) {
  const Paths paths{"unsaved/Obits.txt", "unsaved/Varnook.ini"};
  const std::string settings = "# raised\nMaxSelectors=3\n";
  const std::string definitions = ":Substitutions\n[pal]\nfriend\n" + std::string(300, 'x') +
                                  "\n: * * * * * *\n$V met %pal%\n[pal]\n";
  const Result result = CheckText(paths, definitions, &settings);
  ASSERT_TRUE(result.DefinitionsRead);
  ASSERT_LE(1u, result.Diagnostics.size());
  EXPECT_EQ("unsaved/Varnook.ini", result.Diagnostics[0].File);
  EXPECT_EQ(2, result.Diagnostics[0].Line);
  EXPECT_STREQ("setting-below-minimum", result.Diagnostics[0].Kind);
  EXPECT_EQ(std::vector<int>{5}, result.SelectorLines);
  ASSERT_EQ(1u, result.SubstitutionLines.size());
  EXPECT_EQ("pal", result.SubstitutionLines[0].Name);
  EXPECT_EQ(2, result.SubstitutionLines[0].Line);
  ASSERT_EQ(1u, result.CopyLines.size());
  EXPECT_EQ(7, result.CopyLines[0].Line);
}

// Every check loads into an engine of its own, which its result keeps: a
// later check changes nothing that an earlier result explains, the
// process-wide state is never touched, and unsaved settings are read from
// memory, with no file written for them.
TEST(CheckTextTest, EachCheckKeepsItsOwnEngine) {
  const std::filesystem::path scratch = TempPath("own_engine");
  std::filesystem::create_directories(scratch);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedTmp = saved ? saved : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  const Paths paths{"unsaved/Obits.txt", "unsaved/Varnook.ini"};
  const std::string settings = "MaxObitMessages=12\n";
  const std::string railed = ": e railgun * * * *\n$V was railed\n";
  const Result first = CheckText(paths, railed, &settings);
  const Result second = CheckText(paths, ": * * * * * *\n$V died\n", &settings);
  if (saved)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  std::filesystem::remove_all(scratch);

  ASSERT_TRUE(first.Engine && second.Engine);
  EXPECT_NE(first.Engine, second.Engine);
  EXPECT_EQ(12, first.Engine->Record().MaxObitMessages);
  EXPECT_TRUE(obit::State().Selectors.empty());
  EXPECT_EQ(
      "unsaved/Obits.txt:1:1: note: death by another player by Railgun, killer male, victim "
      "male, power normal, body normal: answered by ': e railgun * * * *' [explain]\n"
      "unsaved/Obits.txt:1:1: note: message: $V was railed [explain]\n",
      Written(WriteGnu, Explain("weapon=railgun kgen=m vgen=m power=n bstate=n", paths, first,
                                railed)));
}

// A finding's column is the engine's place moved onto the editor line:
// after a letter of two bytes, on the later piece of a line the engine
// splits, at the name of a [name] line that copied the faulty entry.
TEST(CheckTextTest, ColumnsComeFromTheEnginesPlaces) {
  const Paths paths{"places/Obits.txt", "places/Varnook.ini"};
  const std::string settings;
  const std::string definitions = ":Substitutions\n[bad]\n$Z entry\n: * * * * * *\n"
                                  "$V \xc3\xa9 $Z\n[bad]\n" +
                                  std::string(300, 'x') + "$Y\n";
  const Result result = CheckText(paths, definitions, &settings);
  std::vector<std::pair<int, int>> places;  // line, column
  for (const Diagnostic& d : result.Diagnostics)
    if (std::string_view(d.Kind) == "unknown-specifier") places.emplace_back(d.Line, d.Column);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 6}, {6, 2}, {7, 301}}), places);
}

TEST(PathsForTest, Operands) {
  EXPECT_EQ("Obits.txt", PathsFor("").Definitions);
  EXPECT_EQ("Varnook.ini", PathsFor("").Settings);
  EXPECT_EQ("testdata/low/Obits.txt", PathsFor("testdata/low").Definitions);
  EXPECT_EQ("testdata/low/Varnook.ini", PathsFor("testdata/low/").Settings);
  EXPECT_EQ("testdata/fields.txt", PathsFor("testdata/fields.txt").Definitions);
  EXPECT_EQ("testdata/Varnook.ini", PathsFor("testdata/fields.txt").Settings);
  EXPECT_EQ("Varnook.ini", PathsFor("mine.txt").Settings);
}

// The program itself: its output streams and exit status.
struct ProgramRun {
  int status;
  std::string out, err;
};

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program in folder; input, when given, is its standard input.
ProgramRun RunProgram(const std::string& arguments, const std::string& folder = ".",
                      const std::string& input = "") {
  const std::string out = TempPath("out.txt");
  const std::string err = TempPath("err.txt");
  const std::string in = input.empty() ? "/dev/null" : input;  // from folder
  const std::string command = "cd '" + folder + "' && '" CHECK_PROGRAM "' " + arguments + " <'" +
                              in + "' >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out.c_str()), Slurp(err.c_str())};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

struct StatusCase {
  const char* arguments;
  const char* folder;
  int status;
  bool out, err;  // whether each stream has something (a check's summary goes to err)
};

const StatusCase kStatusCases[] = {
    {"", "../examples", kExitClean, false, true},  // Obits.txt and Varnook.ini here
    {"../examples", ".", kExitClean, false, true},
    {"--format=sarif ../examples", ".", kExitClean, true, true},
    {"", "testdata/low", kExitFound, true, true},
    {"testdata/fields.txt", ".", kExitFound, true, true},
    {"--format=gnu testdata/fields.txt", ".", kExitFound, true, true},
    {"--help", ".", kExitClean, true, false},
    {"--version", ".", kExitClean, true, false},
    {"--format=xml", ".", kExitUsage, false, true},
    {"--html=", ".", kExitUsage, false, true},
    {"--bogus", ".", kExitUsage, false, true},
    {"", "testdata", kExitUnread, false, true},  // no Obits.txt here
    {"testdata/none.txt", ".", kExitUnread, false, true},
    // --fail-on: warnings alone fail only the default; errors fail all but never.
    {"--fail-on=error testdata/unreachable.txt", ".", kExitClean, true, true},
    {"--fail-on=warning testdata/unreachable.txt", ".", kExitFound, true, true},
    {"--fail-on=error testdata/fields.txt", ".", kExitFound, true, true},
    {"--fail-on=never testdata/fields.txt", ".", kExitClean, true, true},
    {"--fail-on=never testdata/none.txt", ".", kExitUnread, false, true},
    {"--fail-on=errors testdata/fields.txt", ".", kExitUsage, false, true},
    {"--fail-on= testdata/fields.txt", ".", kExitUsage, false, true},
    // --ignore: what is left out does not fail the check either.
    {"--ignore=long-line,setting-below-minimum testdata/low", ".", kExitClean, false, true},
    {"--ignore=long-line --ignore=setting-below-minimum testdata/low", ".", kExitClean, false,
     true},
    {"--ignore=long-line testdata/low", ".", kExitFound, true, true},
    {"--ignore=long-lines testdata/low", ".", kExitUsage, false, true},
    // Several operands; one that cannot be read makes the run's status 3.
    {"testdata/fields.txt ../examples", ".", kExitFound, true, true},
    {"../examples testdata/none.txt ../examples", ".", kExitUnread, false, true},
    {"--html=x.html ../examples testdata/low", ".", kExitUsage, false, true},
    {"--proof=x.html ../examples testdata/low", ".", kExitUsage, false, true},
    {"--proof=no/such/folder/x.html testdata/low", ".", kExitUsage, true, true},
    {"- -", ".", kExitUsage, false, true},
    {"--stdin-filename=x.txt ../examples", ".", kExitUsage, false, true},
};

TEST(ProgramTest, ExitStatusAndStreams) {
  for (const StatusCase& c : kStatusCases) {
    SCOPED_TRACE(testing::Message() << "'" << c.arguments << "' in " << c.folder);
    const ProgramRun run = RunProgram(c.arguments, c.folder);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.out, !run.out.empty()) << run.out;
    EXPECT_EQ(c.err, !run.err.empty()) << run.err;
  }
}

// The summary names what was checked and counts what is shown, after
// --ignore; with several files, one line each, named.
TEST(ProgramTest, SummaryOnStandardError) {
  struct {
    const char* arguments;
    const char* err;
  } const cases[] = {
      {"testdata/coverage.txt", "5 selectors, 873 of 1836 deaths answered, 0 errors, 3 warnings\n"},
      {"--ignore=selector-field testdata/fields.txt",
       "3 selectors, 1836 of 1836 deaths answered, 0 errors, 2 warnings\n"},
      {"testdata/fields.txt testdata/none.txt testdata/low",
       "testdata/fields.txt: 3 selectors, 1836 of 1836 deaths answered, 1 error, 2 warnings\n"
       "grindle-check: cannot read the definition file testdata/none.txt\n"
       "testdata/low/Obits.txt: 1 selector, 1836 of 1836 deaths answered, 0 errors, "
       "2 warnings\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(c.err, RunProgram(c.arguments).err);
  }
}

// '-' reads the definition file from standard input: under its
// --stdin-filename it is checked as that file on disk, Varnook.ini beside
// it included; unnamed, as "<stdin>" with Varnook.ini of the working folder.
TEST(ProgramTest, StandardInput) {
  const ProgramRun onDisk = RunProgram("testdata/low/Obits.txt");
  const ProgramRun named =
      RunProgram("--stdin-filename=testdata/low/Obits.txt -", ".", "testdata/low/Obits.txt");
  EXPECT_EQ(kExitFound, named.status);
  EXPECT_EQ(onDisk.out, named.out);
  EXPECT_EQ(onDisk.err, named.err);
  const ProgramRun unnamed = RunProgram("-", "testdata", "fields.txt");
  EXPECT_EQ(kExitFound, unnamed.status);
  EXPECT_TRUE(unnamed.out.starts_with(
      "<stdin>:3:9: error: Parse Error in WeaponType; value = 'plasma' [selector-field]\n"))
      << unnamed.out;
}

TEST(ProgramTest, HtmlPageIsWrittenBesideTheReport) {
  const std::string page = TempPath("page.html");
  const ProgramRun run = RunProgram("--html=" + page + " testdata/coverage.txt");
  EXPECT_EQ(kExitFound, run.status);
  const std::string html = Slurp(page.c_str());
  std::remove(page.c_str());
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  // Each cell's title names the death, then the selector that answers it
  // and one of its templates.
  EXPECT_NE(std::string::npos,
            html.find("<td id=\"c-2-1-1-9-2-1\" title=\"killer male, victim male, Quad, "
                      "normal&#10;no selector answers it: the server shows an error text\" "
                      "class=\"none\">&#x2715;</td>"));
  EXPECT_NE(std::string::npos,
            html.find("<td id=\"c-2-1-1-9-2-2\" title=\"killer male, victim male, Quad, "
                      "gib&#10;line 9: : Self hand quad * * gib&#10;$V blew up hard\" "
                      "class=\"line\">9</td>"));
  EXPECT_NE(std::string::npos, html.find("uncovered-deaths"));
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

// The proof sheet shows highlighted text as text in a highlight span, also
// across a UTF-8 character and in a Latin-1 file, and links each message
// to its line, a [name] copy's to the copy line. (Its test in a browser is
// proof_browser_test.sh.)
TEST(ProgramTest, ProofSheetShowsHighlightedTextAsText) {
  const std::string page = TempPath("proof.html");
  struct {
    const char* file;
    const char* shown;
  } const cases[] = {
      {"testdata/proof.txt",
       "<li><span class=\"said\">Victim ate Killer's <span class=\"hl\">rocket</span> at the "
       "<span class=\"hl\">caf\u00e9</span></span><a class=\"from\" href=\"#L13\">line 13</a></li>"},
      {"testdata/proof.txt",
       "<li><span class=\"said\"><span class=\"hl\">Player</span> entered the arena</span>"},
      {"testdata/proof_latin1.txt", "fell into the <span class=\"hl\">caf\u00e9</span> fountain"},
      {"../examples/Obits.txt",
       "<li><span class=\"said\">Victim was railed by Killer.</span><a class=\"from\" "
       "href=\"#L153\">line 153</a></li>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RunProgram("--proof=" + page + " " + c.file);
    const std::string html = Slurp(page.c_str());
    std::remove(page.c_str());
    EXPECT_NE(std::string::npos, html.find(c.shown)) << html;
    EXPECT_TRUE(IsUtf8(html));
    EXPECT_TRUE(html.ends_with("</table>\n</body>\n</html>\n"));
  }
}


// The everyday mistakes of a new author, each found at the line and column
// of the text it is about, with words that say what to do. settings is
// Varnook.ini's text.
struct MistakeCase {
  const char* name;
  std::string settings, definitions;
  int line, column;
  const char* kind;
  std::string message;  // the whole message
};

const std::string kAll = ": * * * * * *\n$V died\n";

const MistakeCase kMistakeCases[] = {
    {"a setting's value", "MaxSelectors=Max\n", kAll, 1, 14, "unreadable-setting-value",
     "the value of MaxSelectors is no number: the engine reads it as 0"},
    {"the third of three unreadable fields", "", ": e xale * xale xale *\n$V x\n" + kAll, 1, 17,
     "selector-field", "Parse Error in VictimGender; value = 'xale'; did you mean 'male'?"},
    {"the second of two equal references", "", kAll + "$V %fride%%fride%\n", 3, 11,
     "undefined-substitution", "Substitution 'fride' not defined!"},
    {"an ignore comment's bad kind", "", "# grindle-check: ignore check\n" + kAll, 1, 25,
     "unknown-ignore-kind", "'check' is no kind of finding, so the comment silences nothing by it"},
    {"the last of three unknown specifiers", "", kAll + "$V $X $N $HIS\n", 3, 10,
     "unknown-specifier",
     "Can't understand $ specifier starting with '$HIS'; '$HIS' is a join and leave specifier: "
     "did you mean '$HISK' or '$HISV'?"},
    {"a field without a suggestion", "", ": e railgun * * * zz\n$V x\n" + kAll, 1, 19,
     "selector-field", "Parse Error in BodyState; value = 'zz'"},
    {"too many messages, its limit ignored", "MaxObitMessages = 30\n",
     ": * * * * * *\n" +
         [] {
           std::string t;
           for (int i = 0; i < 21; ++i) t += "$V died " + std::to_string(i) + "\n";
           return t;
         }(),
     22, 1, "too-many-messages",
     "Exceeded MaxObitMessages.  Increase its value in Varnook.ini; the selector at line 1 "
     "already holds 20 templates, the most that MaxObitMessages=20 allows (its default; "
     "Varnook.ini line 1 is ignored: the blanks around '=' make it no MaxObitMessages, write "
     "MaxObitMessages=30)"},
    {"too many messages, its limit set", "# few\nMaxObitMessages=10\n",
     ": * * * * * *\n" +
         [] {
           std::string t;
           for (int i = 0; i < 11; ++i) t += "$V died " + std::to_string(i) + "\n";
           return t;
         }(),
     12, 1, "too-many-messages",
     "Exceeded MaxObitMessages.  Increase its value in Varnook.ini; the selector at line 1 "
     "already holds 10 templates, the most that MaxObitMessages=10 allows (line 2 of "
     "Varnook.ini)"},
    {"a welcome text too long", "",
     ":Welcome 5\n" + std::string(200, 'w') + "\n" + std::string(200, 'w') + "\n" +
         std::string(200, 'w') + "\n" + std::string(200, 'w') + "\n" + std::string(200, 'w') +
         "\n" + std::string(200, 'w') + "\n" + kAll,
     7, 1, "welcome-too-long",
     "Exceeded maximum number of characters in welcome; this line of 200 characters does not "
     "fit: the welcome text holds at most 1023 characters, line feeds counted, and keeps 1005 "
     "of the lines that fit"},
    {"a power written for the weapon", "", ": e quad rocket * * *\n$V x\n" + kAll, 1, 5,
     "selector-field",
     "Parse Error in WeaponType; value = 'quad'; 'quad' is a power: PowerType is the third "
     "field"},
    {"a weapon written for the power", "", ": e quad rocket * * *\n$V x\n" + kAll, 1, 10,
     "selector-field",
     "Parse Error in PowerType; value = 'rocket'; 'rocket' is a weapon: WeaponType is the "
     "second field"},
    {"two tabs", "", ": e\t\tn * * *\n$V x\n" + kAll, 1, 5, "selector-field",
     "Parse Error in WeaponType; value = ''; the field is empty: two separators stand side by "
     "side before it, and the engine reads an empty field between them"},
    {"a misspelt command", "", ":Conect\n" + kAll, 1, 2, "unknown-command",
     "Couldn't understand command.; did you mean 'Connect'?"},
    {"a prefix of three weapons", "", ": e bfg * * * *\n$V x\n" + kAll, 1, 5, "selector-field",
     "Parse Error in WeaponType; value = 'bfg'; did you mean bfg_laser, bfg_effect or "
     "bfg_blast?"},
    {"an empty file", "", "", 1, 1, "uncovered-deaths",
     "the file is empty: no message in the default run for: death by another player by any "
     "weapon, in every case"},
    {"one death", "", ": e railgun q m m m\n" + kAll, 1, 1, "selector-without-messages",
     "selector without messages: the engine passes over it, so the 1 death of the default run "
     "it accepts goes to the selector at line 2"},
};

TEST(MistakeTest, FoundAtTheirPlaceInWordsThatSayWhatToDo) {
  const Paths paths{"mistakes/Obits.txt", "mistakes/Varnook.ini"};
  for (const MistakeCase& c : kMistakeCases) {
    SCOPED_TRACE(c.name);
    const Result result = CheckText(paths, c.definitions, &c.settings);
    const std::string file = std::string_view(c.kind).find("setting") != std::string_view::npos
                                 ? paths.Settings
                                 : paths.Definitions;
    const auto found = std::find_if(
        result.Diagnostics.begin(), result.Diagnostics.end(), [&](const Diagnostic& d) {
          return d.File == file && d.Line == c.line && d.Column == c.column &&
                 std::string_view(d.Kind) == c.kind;
        });
    ASSERT_NE(found, result.Diagnostics.end()) << Written(WriteGnu, result.Diagnostics);
    EXPECT_EQ(c.message, found->Message);
  }
}


// The deaths no selector answers stand at the last line, but belong to the
// whole file: the comment of the selector there covers that selector only;
// ignore-file, anywhere, covers the file.
TEST(SilenceTest, TheUncoveredSummaryOnlyByIgnoreFile) {
  const Paths paths{"silence/Obits.txt", "silence/Varnook.ini"};
  const std::string settings;
  const std::string last =
      "# grindle-check: ignore uncovered-deaths unknown-specifier\n"
      ": e railgun * * * *\n$V $X\n";
  const auto kinds = [&](const std::string& definitions) {
    std::vector<std::string> found;
    for (const Diagnostic& d : CheckText(paths, definitions, &settings).Diagnostics)
      found.emplace_back(d.Kind);
    return found;
  };
  EXPECT_EQ((std::vector<std::string>{"uncovered-deaths", "uncovered-deaths", "uncovered-deaths",
                                      "narrowed-run-uncovered"}),
            kinds(last));
  EXPECT_EQ(std::vector<std::string>{"narrowed-run-uncovered"},
            kinds("# grindle-check: ignore-file uncovered-deaths\n" + last));
  EXPECT_EQ((std::vector<std::string>{"unknown-specifier", "narrowed-run-uncovered"}),
            kinds(": e railgun * * * *\n$V $X\n# grindle-check: ignore-file uncovered-deaths\n"));
}


// The C standard's example generator, on a 32-bit state.
struct Random {
  std::uint32_t state;
  int Next(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u) % n;
  }
};

// A finding's place and kind, as the test plants it.
using Place = std::tuple<int, int, int, std::string>;  // line, column, length, kind

// Writes a selector line whose fields are each a known word or a planted
// unreadable one, and templates of UTF-8 text, tabs and known specifiers
// with planted unknown specifiers and references, noting where each
// planted text starts in characters.
void AddSelector(Random& random, int& line, std::string& file, std::vector<Place>& planted) {
  static const char* const kGood[] = {"e", "railgun", "*", "m", "f", "*"};
  std::string selector = ":";
  int column = 2;
  for (const char* good : kGood) {
    selector += " ";
    ++column;
    const bool bad = random.Next(3) == 0;
    const std::string word = bad ? "zz" + std::string(1 + random.Next(3), 'q') : good;
    if (bad) planted.emplace_back(line, column, static_cast<int>(word.size()), "selector-field");
    selector += word;
    column += static_cast<int>(word.size());
  }
  file += selector + "\n";
  ++line;
  static const std::pair<const char*, int> kText[] = {
      {"\xc3\xa9", 1}, {"ab", 2}, {" ", 1}, {"\t", 1}, {"\xe2\x82\xac", 1}, {"$V", 2}, {"$K", 2}};
  for (int t = 1 + random.Next(4); t > 0; --t, ++line) {
    std::string text;
    column = 1;
    for (int piece = random.Next(12); piece >= 0; --piece) {
      const int pick = random.Next(10);
      if (pick == 0) {
        planted.emplace_back(line, column, 1, "unknown-specifier");
        text += "$Z ";
        column += 3;
      } else if (pick == 1) {
        planted.emplace_back(line, column, 6, "undefined-substitution");
        text += "%nope%";
        column += 6;
      } else {
        const auto& [bytes, characters] = kText[random.Next(std::size(kText))];
        text += bytes;
        column += characters;
      }
    }
    file += text + "\n";
  }
}

// On generated files, every finding that names a text stands at its first
// character, with its length in characters: the places come from the facts
// the engine hands over, never from a search of the line (which would find
// the first of two equal texts).
TEST(ColumnTest, EveryFindingStartsAtTheTextItNames) {
  Random random{29};
  const Paths paths{"generated/Obits.txt", "generated/Varnook.ini"};
  const std::string settings;
  std::size_t checked = 0;
  for (int round = 0; round < 40; ++round) {
    std::string file;
    std::vector<Place> planted;
    int line = 1;
    for (int s = 1 + random.Next(6); s > 0; --s) AddSelector(random, line, file, planted);
    SCOPED_TRACE(file);
    std::vector<Place> found;
    for (const Diagnostic& d : CheckText(paths, file, &settings).Diagnostics) {
      const std::string kind = d.Kind;
      if (kind == "selector-field" || kind == "unknown-specifier" ||
          kind == "undefined-substitution")
        found.emplace_back(d.Line, d.Column, d.Length, kind);
    }
    std::sort(planted.begin(), planted.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(planted, found);
    checked += planted.size();
  }
  EXPECT_GT(checked, 200u);
}


// The page's hover shows a selector as the engine read it: of a line of
// 300 characters, the first 255, which the engine took for the selector.
TEST(CheckTextTest, AnswerersAsTheEngineReadThem) {
  const Paths paths{"read/Obits.txt", "read/Varnook.ini"};
  const std::string settings;
  const std::string selector = ": * * * * * *" + std::string(287, ' ');
  const Result result = CheckText(paths, selector + "\n$V died\n", &settings);
  ASSERT_EQ(1u, result.Answerers.size());
  EXPECT_EQ(1, result.Answerers[0].Line);
  EXPECT_EQ(selector.substr(0, 255), result.Answerers[0].Text);
  EXPECT_EQ(NarrowedBlocks().size() * text::kCellsPerBlock, result.NarrowedAnswers.size());
  EXPECT_EQ(std::vector<int>(result.NarrowedAnswers.size(), 1), result.NarrowedAnswers);
}

}  // namespace
}  // namespace grindle::check
