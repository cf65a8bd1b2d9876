// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "obit/obit.h"
#include "obit/test_util.h"
#include "text/lines.h"

namespace grindle::obit {
namespace {

// Each code with the name tools show for it, written out here on purpose:
// two names swapped in the engine's table fail this test.
struct KindCase {
  ProblemCode code;
  std::string_view name;
};
constexpr KindCase kKindCases[] = {
    {kDefinitionFileMissing, "definition-file-missing"},
    {kSettingsFileMissing, "settings-file-missing"},
    {kSettingBelowMinimum, "setting-below-minimum"},
    {kWelcomeWithoutSeconds, "welcome-without-seconds"},
    {kUnknownCommandLine, "unknown-command"},
    {kStrayLine, "stray-line"},
    {kSelectorField, "selector-field"},
    {kUnknownSubstitution, "unknown-substitution"},
    {kTooManyMessages, "too-many-messages"},
    {kTooManyJoinMessages, "too-many-join-messages"},
    {kWelcomeTooLong, "welcome-too-long"},
    {kEntryWithoutSubstitution, "entry-without-substitution"},
    {kTooManyEntries, "too-many-entries"},
    {kTooManySelectors, "too-many-selectors"},
    {kUnknownSpecifier, "unknown-specifier"},
    {kUndefinedSubstitution, "undefined-substitution"},
    {kUnclosedSubstitution, "unclosed-substitution"},
    {kDefinitionFileUnreadable, "definition-file-unreadable"},
};

TEST(ProblemKindsTest, EveryCodeHasItsName) {
  // An assertion that ends the test, because the loop below uses one index for both tables and
  // would read past the end of the shorter one.
  ASSERT_EQ(std::size(kKindCases), ProblemKinds().size());
  for (std::size_t i = 0; i < ProblemKinds().size(); ++i) {
    const ProblemKind& row = ProblemKinds()[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.Name);
    EXPECT_EQ(static_cast<int>(i), row.Code);
    EXPECT_EQ(kKindCases[i].code, row.Code);
    // The left side is a string_view, so this compares the characters and not the pointers.
    EXPECT_EQ(kKindCases[i].name, row.Name);
    EXPECT_EQ(kKindCases[i].name, ProblemKindName(kKindCases[i].code));
    EXPECT_NE(std::string_view(row.Description), "");
  }
  // The nearest numbers on either side of the valid range.
  EXPECT_STREQ("", ProblemKindName(-1));
  EXPECT_STREQ("", ProblemKindName(kProblemCodeCount));
}

// A problem as the handler saw it, its views copied.
struct SeenProblem {
  ProblemCode Code;
  int Line;
  std::size_t Offset, Length;
  std::string Text, Field, Value, Name, Specifier;
  int Template;  // -1: none
  int Limit;
  bool Copied;
};

// The handler given to the engine. The context must be the vector passed to SetProblemHandler, and
// it has to outlive every Load that can report. Problems are appended in the order they arrive,
// which the tests rely on.
void Keep(const Problem& p, void* context) {
  const ProblemSubject& s = p.Subject;
  static_cast<std::vector<SeenProblem>*>(context)->push_back(
      {p.Code, p.Line, p.Offset, p.Length, std::string(p.Text), std::string(s.Field),
       std::string(s.Value), std::string(s.Name), std::string(s.Specifier),
       s.Template ? static_cast<int>(*s.Template) : -1, s.Limit, s.Copied});
}

// A definition file written line by line, with the place of each problem
// it should give: the line and the text that the problem names there.
struct Fixture {
  std::string Text;
  int Lines = 0;
  struct Expected {
    ProblemCode Code;
    int Line;
    std::string Named;
  };
  std::vector<Expected> Problems;

  // Returns the number of the line just added, counting from 1, which is how the engine numbers
  // lines too.
  int Add(std::string_view line) {
    Text.append(line).append("\n");
    return ++Lines;
  }
  // Adds the line and records the problem expected on it. Problems therefore stays in file order,
  // and the tests compare it with the engine's reports index by index.
  void Add(std::string_view line, ProblemCode code, std::string_view named) {
    Problems.push_back({code, Add(line), std::string(named)});
  }
};

// The counts here depend on the limits in force after the tests' settings are raised to their
// minimums: 5 join messages, 10 messages and 500 selectors. Adding or removing a line can shift
// which later line goes over a limit.
Fixture EveryKindOfProblem() {
  Fixture f;
  f.Add("# one problem of each kind, at the text it names");
  f.Add(":Welcome", kWelcomeWithoutSeconds, ":Welcome");
  // With its line break each line counts 251, so four lines make 1004 and still fit; the fifth
  // brings the text to 1255.
  const std::string welcome(250, 'w');
  for (int i = 0; i < 4; ++i) f.Add(welcome);
  f.Add(welcome, kWelcomeTooLong, welcome);  // 5 * 251 > 1023
  f.Add(":Connect");
  // The template is faulty but still takes a place: with the four that follow, the five places are
  // full, and the sixth template is the one reported.
  f.Add("$N is $X here", kUnknownSpecifier, "$");
  for (int i = 0; i < 4; ++i) f.Add("$N joined");
  f.Add("$N joined again", kTooManyJoinMessages, "$N joined again");  // MaxConnectMessages 5
  f.Add(":Bogus", kUnknownCommandLine, ":Bogus");
  f.Add("stray words", kStrayLine, "stray words");
  f.Add(":Substitutions");
  f.Add("orphan entry", kEntryWithoutSubstitution, "orphan entry");
  f.Add("[weapon]");
  for (int i = 0; i < 10; ++i) f.Add("gun");
  f.Add("gun again", kTooManyEntries, "gun again");  // MaxObitMessages 10
  f.Add("[many]");
  for (int i = 0; i < 10; ++i) f.Add("many $V");
  f.Add("[bad]");
  // No problem is expected here, although $Z is unknown. It is reported where a selector copies
  // the entry, on the [bad] line further down.
  f.Add("$Z in an entry");
  f.Add(": E rocket * * * *");
  f.Add("$K fragged $V %nosuch% more", kUndefinedSubstitution, "%nosuch%");
  // The named text runs from the '%' to the end of the line, since nothing closes it.
  f.Add("$K hit $V 50 % more", kUnclosedSubstitution, "% more");
  f.Add("$K and $Y", kUnknownSpecifier, "$");
  f.Add("[bad]", kUnknownSpecifier, "bad");  // the entry's problem, at the name copying it
  f.Add("[missing]", kUnknownSubstitution, "missing");
  f.Add(": Q rocket * * * *", kSelectorField, "Q");
  f.Add(": E rocket * * * z", kSelectorField, "z");
  f.Add(": E rocket * * * *");
  for (int i = 0; i < 10; ++i) f.Add("$K shot $V");
  f.Add("$K shot $V again", kTooManyMessages, "$K shot $V again");
  // The template below takes one of the ten places, so nine entries of [many] fit and the tenth
  // does not.
  f.Add(": E rocket * * * *");
  f.Add("$K blew $V up");
  f.Add("[many]", kTooManyMessages, "many");  // the tenth entry finds the selector full
  // The table takes MaxSelectors - 1 (499); the next one stops the reading.
  for (int i = 5; i < 499; ++i) f.Add(": E rocket * * * *");
  // Five selectors stand above the loop, including the two with a bad field, and the loop adds
  // 494. That makes 499, so this is the 500th.
  f.Add(": E rocket * * * g", kTooManySelectors, ": E rocket * * * g");
  return f;
}

// The lines of the engine's reading of text, as it numbers them.
std::vector<std::string> EngineLines(std::string_view text) {
  // Splits with the project's own LineReader, so that offsets are measured against the same lines.
  // Line n is at index n - 1.
  std::vector<std::string> lines;
  text::LineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  return lines;
}

TEST(ProblemFactsTest, EveryProblemNamesItsTextOnItsLine) {
  const Fixture f = EveryKindOfProblem();
  ScratchFolder folder;
  folder.Write("Obits.txt", f.Text);
  folder.Write("Varnook.ini", "MaxConnectMessages=2\nMaxSelectors=3\nMaxObitMessages=1\n");
  // Must match the text written to Varnook.ini above, as the offsets are checked against these
  // copies.
  const std::vector<std::string> settingsLines = {"MaxConnectMessages=2", "MaxSelectors=3",
                                                  "MaxObitMessages=1"};
  std::vector<SeenProblem> seen;
  Engine engine;
  // Set before Load, since the problems are reported while it runs.
  engine.SetProblemHandler(Keep, &seen);
  engine.SetOutput(nullptr);
  ASSERT_GE(engine.Load(folder.Path(), nullptr), 0);

  // The settings file's warnings name the value after the '='.
  ASSERT_GE(seen.size(), 3u);
  const int minimums[] = {5, 500, 10};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(settingsLines[i]);
    const SeenProblem& p = seen[i];
    EXPECT_EQ(kSettingBelowMinimum, p.Code);
    EXPECT_EQ(i + 1, p.Line);
    // For "MaxConnectMessages=2" the '=' is at index 18, so the problem should have offset 19 and
    // length 1.
    EXPECT_EQ(settingsLines[i].substr(settingsLines[i].find('=') + 1),
              settingsLines[i].substr(p.Offset, p.Length));
    EXPECT_EQ(settingsLines[i].substr(0, settingsLines[i].find('=')), p.Field);
    EXPECT_EQ(minimums[i], p.Limit);
  }

  const std::vector<std::string> lines = EngineLines(f.Text);
  // The three settings problems come first, so definition problem i is at seen[i + 3].
  ASSERT_EQ(f.Problems.size(), seen.size() - 3);
  // The loop below sees only definition problems, so the settings kind is put in by hand. A set
  // counts a repeated kind once: 18 codes less the three file problems leave 15.
  std::set<int> kinds = {kSettingBelowMinimum};
  for (std::size_t i = 0; i < f.Problems.size(); ++i) {
    const Fixture::Expected& want = f.Problems[i];
    const SeenProblem& p = seen[i + 3];
    SCOPED_TRACE(testing::Message() << "line " << want.Line << ": " << ProblemKindName(want.Code));
    EXPECT_EQ(want.Code, p.Code);
    ASSERT_EQ(want.Line, p.Line);
    const std::string& line = lines[p.Line - 1];
    // substr would cut a length that is too long down to the end of the line and hide the error,
    // and would throw on an offset past the end.
    ASSERT_LE(p.Offset + p.Length, line.size());
    EXPECT_EQ(want.Named, line.substr(p.Offset, p.Length));
    kinds.insert(p.Code);
  }
  // Every kind but the missing and unreadable files, which the next test
  // gives.
  EXPECT_EQ(static_cast<std::size_t>(kProblemCodeCount - 3), kinds.size());
}

TEST(ProblemFactsTest, SubjectsHoldWhatTheWordsName) {
  const Fixture f = EveryKindOfProblem();
  ScratchFolder folder;
  folder.Write("Obits.txt", f.Text);
  folder.Write("Varnook.ini", "MaxConnectMessages=2\nMaxSelectors=3\nMaxObitMessages=1\n");
  std::vector<SeenProblem> seen;
  Engine engine;
  engine.SetProblemHandler(Keep, &seen);
  engine.SetOutput(nullptr);
  ASSERT_GE(engine.Load(folder.Path(), nullptr), 0);
  // Finds the problem with this code after passing over skip earlier ones. The count goes down
  // only on a match, because && tests the code first. The reference points into seen, which must
  // not grow while it is used.
  const auto first = [&seen](ProblemCode code, std::size_t skip = 0) -> const SeenProblem& {
    for (const SeenProblem& p : seen)
      if (p.Code == code && skip-- == 0) return p;
    // Static because a reference to it is returned. The failure is recorded, and the caller goes
    // on with an empty problem instead of a dangling one.
    static const SeenProblem none{};
    ADD_FAILURE() << "no " << ProblemKindName(code);
    return none;
  };
  const SeenProblem& join = first(kUnknownSpecifier);
  // The specifier runs on to the end of the template, while the place in the line covers only the
  // '$'.
  EXPECT_EQ("$X here", join.Specifier);
  EXPECT_EQ(kJoinTemplate, join.Template);
  const SeenProblem& obituary = first(kUnknownSpecifier, 1);
  EXPECT_EQ("$Y", obituary.Specifier);
  EXPECT_EQ(kObituaryTemplate, obituary.Template);
  // The third unknown specifier comes from the [bad] line. Its text is that of the entry, not of
  // the line where it is reported.
  const SeenProblem& copied = first(kUnknownSpecifier, 2);
  EXPECT_EQ("$Z in an entry", copied.Specifier);
  EXPECT_EQ("$Z in an entry", copied.Text);
  EXPECT_TRUE(copied.Copied);
  EXPECT_FALSE(obituary.Copied);
  EXPECT_EQ("nosuch", first(kUndefinedSubstitution).Name);
  EXPECT_EQ(kObituaryTemplate, first(kUndefinedSubstitution).Template);
  EXPECT_EQ(" more", first(kUnclosedSubstitution).Name);
  EXPECT_EQ("missing", first(kUnknownSubstitution).Name);
  EXPECT_EQ("KillerType", first(kSelectorField).Field);
  EXPECT_EQ("Q", first(kSelectorField).Value);
  EXPECT_EQ("BodyState", first(kSelectorField, 1).Field);
  EXPECT_EQ("z", first(kSelectorField, 1).Value);
  EXPECT_EQ("Connect", first(kTooManyJoinMessages).Field);
  EXPECT_EQ(kJoinTemplate, first(kTooManyJoinMessages).Template);
  // The limit in force after raising, not the 1 written in the settings file.
  EXPECT_EQ(10, first(kTooManyEntries).Limit);
  EXPECT_EQ("weapon", first(kTooManyEntries).Name);
  // The first problem of this kind is the plain eleventh template; the second comes from copying
  // [many].
  EXPECT_EQ("many", first(kTooManyMessages, 1).Name);
  // The subject gives the setting's value, although the table takes one selector fewer.
  EXPECT_EQ(500, first(kTooManySelectors).Limit);
  EXPECT_EQ(-1, first(kStrayLine).Template);
}

TEST(ProblemFactsTest, MissingFilesNameNothing) {
  std::vector<SeenProblem> seen;
  Engine engine;
  engine.SetProblemHandler(Keep, &seen);
  engine.SetOutput(nullptr);
  ScratchFolder folder;
  EXPECT_EQ(load::kDefinitionsMissing, engine.Load(folder.Path(), nullptr));
  // The settings file is reported before the definition file, and a missing one does not keep the
  // other from being tried.
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(kSettingsFileMissing, seen[0].Code);
  EXPECT_EQ(kDefinitionFileMissing, seen[1].Code);
  for (const SeenProblem& p : seen) {
    EXPECT_EQ(0, p.Line);
    EXPECT_EQ(0u, p.Offset);
    EXPECT_EQ(0u, p.Length);
    EXPECT_EQ(folder.Path() + (p.Code == kSettingsFileMissing ? "Varnook.ini" : "Obits.txt"),
              p.Text);
  }
  // A folder where the definition file should be: unreadable, at no place.
  seen.clear();
  // The name is joined straight to Path(), so Path() has to end with a separator for this to land
  // inside the scratch folder.
  std::filesystem::create_directory(folder.Path() + "Obits.txt");
  // The same engine loads again with its handler still set; clearing seen keeps the first load's
  // problems out of the count.
  EXPECT_EQ(load::kDefinitionsUnreadable, engine.Load(folder.Path(), nullptr));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(kDefinitionFileUnreadable, seen[1].Code);
  EXPECT_EQ(0, seen[1].Line);
  EXPECT_EQ(0u, seen[1].Length);
  EXPECT_EQ(folder.Path() + "Obits.txt", seen[1].Text);
}

}  // namespace
}  // namespace grindle::obit
