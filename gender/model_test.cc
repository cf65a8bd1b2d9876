// SPDX-License-Identifier: MIT
#include "gender/model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grindle::gender {
namespace {

// Every test starts without a table and reads back what the module printed.
class ModelTest : public testing::Test {
 protected:
  void SetUp() override { ModelTable().clear(); }
  void TearDown() override { ModelTable().clear(); }

  // Parses contents as the data file "t.dat" and returns what was printed.
  static std::string Parse(std::string_view contents) {
    testing::internal::CaptureStdout();
    ParseModelTable("t.dat", contents);
    return testing::internal::GetCapturedStdout();
  }

  // Loads the file at path; returns what was printed and stores the result.
  static std::string Load(const char* path, int& result) {
    testing::internal::CaptureStdout();
    result = LoadModelTable(path);
    return testing::internal::GetCapturedStdout();
  }

  static std::vector<std::pair<std::string, int>> Entries() {
    std::vector<std::pair<std::string, int>> entries;
    for (const ModelEntry& e : ModelTable()) entries.emplace_back(e.ModelName, e.GenderCode);
    return entries;
  }
};

struct LookupCase {
  std::string_view file;  // data file contents; empty for no table
  std::string_view model;
  int expected;
};

constexpr LookupCase kLookupCases[] = {
    // Built-in models, whole names in any case.
    {"", "crakhor", 2},
    {"", "CYBORG", 1},
    {"", "Male", 1},
    {"", "FEMALE", 2},
    {"", "knight", 0},
    {"", "", 0},
    {"", "males", 0},
    {"", "cy", 0},
    // A table line never changes a built-in model.
    {"male:f\n", "male", 1},
    {"female:m\n", "Female", 2},
    {"crakhor:n\n", "crakhor", 2},
    // A name that only begins like a built-in one is looked up in the table.
    {"males:f\n", "Males", 2},
    {"cyborgs:*\n", "cyborgs", 4},
    // Names compare without regard to case.
    {"knight:F\n", "knight", 2},
    {"knight:F\n", "Knight", 2},
    {"knight:F\n", "KNIGHT", 2},
    // The first line for a model counts.
    {"knight:f\nknight:m\n", "knight", 2},
    {"knight:m\nKNIGHT:f\n", "Knight", 1},
    // The name keeps its blanks; the gender letter is the first character
    // after ':', here a blank, which reads as male.
    {"knight : f\n", "knight", 0},
    {"knight : f\n", "knight ", 1},
    {" knight:f\n", "knight", 0},
    // Gender letters.
    {"knight:x\n", "knight", 1},
    {"knight:\n", "knight", 1},
    {"knight:*\n", "knight", 4},
    {"knight:n\n", "knight", 3},
    {"knight:N\n", "knight", 3},
    {"knight:female\n", "knight", 2},
    {"knight:Mf\n", "knight", 1},
    // The first ':' ends the name and only the next character counts.
    {"a:b:c\n", "a", 1},
    {"a:b:c\n", "a:b", 0},
    {"a:f:c\n", "a", 2},
    // Line ends: CR LF is one line feed, a last line keeps all it has.
    {"knight:f\r\nsquire:n\r\n", "knight", 2},
    {"knight:f\r\nsquire:n\r\n", "squire", 3},
    {"knight:m\nsquire:f", "squire", 2},
    // Lines that hold no model.
    {"# knight:f\n", "# knight", 0},
    {"#knight:f\n", "#knight", 0},
    {"  #knight:f\n", "  #knight", 2},  // blanks before # make no comment
};

TEST_F(ModelTest, GenderOfModelTable) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(testing::Message() << "file \"" << c.file << "\", model \"" << c.model << "\"");
    ModelTable().clear();
    EXPECT_EQ("", Parse(c.file));
    EXPECT_EQ(c.expected, GenderOfModel(c.model));
  }
}

TEST_F(ModelTest, EntriesInFileOrderWithNamesAsWritten) {
  EXPECT_EQ("", Parse("# models\n"
                      "knight : f\n"
                      "\n"
                      "a:b:c\n"
                      "Ghost:*\n"
                      "knight:f\n"
                      ":f\n"
                      "robot:neuter\r\n"));
  std::vector<std::pair<std::string, int>> expected = {{"knight ", 1}, {"a", 1}, {"Ghost", 4},
                                                       {"knight", 2},  {"", 2},  {"robot", 3}};
  EXPECT_EQ(expected, Entries());
}

// Each problem line is named by its number, counting comments and empty
// lines, and echoed without its line end.
struct ProblemCase {
  std::string_view file;
  std::string_view expected;  // printed
};

const std::string kLongLine = std::string(255, 'k') + std::string(43, 'n') + ":f";
const std::string kLongFile = "# a model line of 300 characters\n" + kLongLine + "\n";
const std::string kLongOutput =
    "Drummel Error: Couldn't understand line 2 in t.dat:\n"
    "--> " +
    std::string(255, 'k') + "\n";

const ProblemCase kProblemCases[] = {
    {"knight\n",
     "Drummel Error: Couldn't understand line 1 in t.dat:\n"
     "--> knight\n"},
    {"#a\n#b\n\n\nogre\n",
     "Drummel Error: Couldn't understand line 5 in t.dat:\n"
     "--> ogre\n"},
    // Blanks before '#' make no comment.
    {"# note\n\n  # not a note\n",
     "Drummel Error: Couldn't understand line 3 in t.dat:\n"
     "-->   # not a note\n"},
    {"ogre\nknight:f\ntroll\n",
     "Drummel Error: Couldn't understand line 1 in t.dat:\n"
     "--> ogre\n"
     "Drummel Error: Couldn't understand line 3 in t.dat:\n"
     "--> troll\n"},
    // A last line without a line feed is echoed whole.
    {"knight:f\nogre",
     "Drummel Error: Couldn't understand line 2 in t.dat:\n"
     "--> ogre\n"},
    // The carriage return of CR LF is no part of the line.
    {"ogre\r\nknight:f\r\n",
     "Drummel Error: Couldn't understand line 1 in t.dat:\n"
     "--> ogre\n"},
    // A lone carriage return is.
    {"ogre\r\r\n",
     "Drummel Error: Couldn't understand line 1 in t.dat:\n"
     "--> ogre\r\n"},
    // 255 characters make one line; the rest of the line is the next one.
    {kLongFile, kLongOutput},
};

TEST_F(ModelTest, LinesWithoutColonAreReportedAndSkipped) {
  for (const ProblemCase& c : kProblemCases) {
    SCOPED_TRACE(testing::Message() << "file \"" << c.file << "\"");
    EXPECT_EQ(c.expected, Parse(c.file));
  }
}

TEST_F(ModelTest, LongLineGivesTwoNumberedLines) {
  Parse(kLongFile);
  std::vector<std::pair<std::string, int>> expected = {{std::string(43, 'n'), 2}};
  EXPECT_EQ(expected, Entries());
}

TEST_F(ModelTest, LoadsDataFile) {
  int result = -1;
  EXPECT_EQ(
      "Drummel Error: Couldn't understand line 4 in testdata/models.dat:\n"
      "-->   # indented, so no comment\n"
      "Drummel Error: Couldn't understand line 5 in testdata/models.dat:\n"
      "--> ogre\n",
      Load("testdata/models.dat", result));
  EXPECT_EQ(1, result);
  std::vector<std::pair<std::string, int>> expected = {
      {"knight", 2}, {"male", 2}, {"knight", 1}, {"priestess", 2}, {"robot", 3}, {"ghost", 4}};
  EXPECT_EQ(expected, Entries());
  EXPECT_EQ(2, GenderOfModel("Knight"));
  EXPECT_EQ(1, GenderOfModel("male"));
  EXPECT_EQ(0, GenderOfModel("ogre"));
}

TEST_F(ModelTest, LastLineWithoutLineFeedKeepsItsGender) {
  int result = -1;
  EXPECT_EQ("", Load("testdata/no_final_newline.dat", result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(2, GenderOfModel("squire"));
}

TEST_F(ModelTest, FileOfCommentsLoadsNoTable) {
  int result = -1;
  EXPECT_EQ("", Load("testdata/comments.dat", result));
  EXPECT_EQ(1, result);
  EXPECT_TRUE(ModelTable().empty());
  EXPECT_EQ(1, GenderOfModel("male"));
}

TEST_F(ModelTest, UnreadableFileLeavesNoTable) {
  struct FailCase {
    const char* path;
    std::string_view expected;
  };
  const FailCase kFailCases[] = {
      {"testdata/missing.dat", "Drummel Error: Couldn't open file testdata/missing.dat\n"},
      {"testdata", "Drummel Error: Couldn't open file testdata\n"},
      {"", "Drummel Error: Couldn't open file \n"},
      {nullptr, ""},  // no path: nothing to report
  };
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.path ? c.path : "(no path)");
    int result = -1;
    Load("testdata/models.dat", result);  // a table that the failure drops
    ASSERT_EQ(1, result);
    EXPECT_EQ(c.expected, Load(c.path, result));
    EXPECT_EQ(0, result);
    EXPECT_TRUE(ModelTable().empty());
    EXPECT_EQ(0, GenderOfModel("knight"));
    EXPECT_EQ(2, GenderOfModel("crakhor"));
  }
}

TEST_F(ModelTest, LaterLoadReplacesTable) {
  int result = -1;
  Load("testdata/models.dat", result);
  Load("testdata/no_final_newline.dat", result);
  std::vector<std::pair<std::string, int>> expected = {{"knight", 1}, {"squire", 2}};
  EXPECT_EQ(expected, Entries());
  EXPECT_EQ(0, GenderOfModel("priestess"));
  Load("testdata/comments.dat", result);
  EXPECT_TRUE(ModelTable().empty());
}

// StartPelmora reads "../Pelmora/Fenwirt.dat" from the working directory,
// whatever the engine's data directory is.
TEST_F(ModelTest, StartPelmora) {
  struct StartCase {
    const char* workingDirectory;
    std::string_view expected;
    int wizard;
  };
  const StartCase kStartCases[] = {
      {"testdata/Pelmora",
       "*** Pelmora 0.1 4/5/98 ***\n"
       "Pelmora loaded.\n",
       2},
      {"testdata",  // no Pelmora folder beside it
       "*** Pelmora 0.1 4/5/98 ***\n"
       "Drummel Error: Couldn't open file ../Pelmora/Fenwirt.dat\n"
       "Pelmora loaded.\n",
       0},
  };
  const std::filesystem::path home = std::filesystem::current_path();
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.workingDirectory);
    std::filesystem::current_path(home / c.workingDirectory);
    testing::internal::CaptureStdout();
    StartPelmora();
    std::string printed = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(home);
    EXPECT_EQ(c.expected, printed);
    EXPECT_EQ(c.wizard, GenderOfModel("wizard"));
  }
}

TEST(NewModelEntryTest, Table) {
  struct EntryCase {
    std::string_view name, afterColon;
    int expected;
  };
  constexpr EntryCase kEntryCases[] = {
      {"knight", "f", 2}, {"Knight", "F", 2},  {"knight", "m", 1},
      {"knight", "n", 3}, {"knight", "*", 4},  {"knight", "", 1},
      {"knight", "x", 1}, {"knight", " f", 1}, {"", "female", 2},
  };
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(testing::Message() << c.name << ":" << c.afterColon);
    ModelEntry e = NewModelEntry(c.name, c.afterColon);
    EXPECT_EQ(c.name, e.ModelName);
    EXPECT_EQ(c.expected, e.GenderCode);
  }
}

TEST(GenderOfLetterTest, Table) {
  struct LetterCase {
    std::string_view text;
    int expected;
  };
  constexpr LetterCase kLetterCases[] = {
      {"f", 2}, {"F", 2}, {"female", 2}, {"m", 1}, {"M", 1}, {"n", 1}, {"*", 1}, {"", 1}, {" f", 1},
  };
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, GenderOfLetter(c.text));
  }
}

TEST(CutAtLastSlashTest, Table) {
  struct CutCase {
    std::string_view text, expected;
  };
  constexpr CutCase kCutCases[] = {
      {"male/red", "male"},  {"a/b/c", "a/b"}, {"/x", ""}, {"abc", "abc"}, {"", ""},
      {"knight/", "knight"}, {"/", ""},
  };
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.text);
    std::string text(c.text);
    CutAtLastSlash(text);
    EXPECT_EQ(c.expected, text);
  }
}

TEST(WordsTest, BoyAndManWords) {
  struct WordCase {
    int genderCode;
    std::string_view boy, man;
  };
  constexpr WordCase kWordCases[] = {
      {1, "boy", "man"},     {2, "girl", "woman"},  {3, "thing", "thing"},
      {4, "thing", "thing"}, {0, "thing", "thing"}, {-1, "thing", "thing"},
  };
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.genderCode);
    EXPECT_EQ(c.boy, BoyWord(c.genderCode));
    EXPECT_EQ(c.man, ManWord(c.genderCode));
  }
}

}  // namespace
}  // namespace grindle::gender
