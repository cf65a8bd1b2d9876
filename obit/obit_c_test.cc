// SPDX-License-Identifier: MIT
#include "obit/obit_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "obit/test_alloc.h"
#include "obit/test_util.h"
#include "obit/version.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

constexpr const char* kClean = "testdata/c_api/clean";
constexpr const char* kProblems = "testdata/c_api/problems";
constexpr const char* kNoFiles = "testdata/c_api/none";
constexpr const char* kMany = "testdata/c_api/many";

struct SeenProblem {
  int kind;
  int line;
  int isWarning;
  std::string file;
  std::string message;
  std::string text;
  std::string words;
  std::string kindName;
  std::size_t offset, length;
  std::string field, value, name, specifier;
  int templateKind, limit, copied;
};

void Collect(const obit_problem* p, void* context) {
  static_cast<std::vector<SeenProblem>*>(context)->push_back(
      {p->kind, p->line, p->is_warning, p->file, p->message, p->text, p->words, p->kind_name,
       p->offset, p->length, p->field, p->value, p->name, p->specifier, p->template_kind,
       p->limit, p->copied});
}

// Loads through the C interface only, as a C host does, with the engine's
// own printing silenced and a log of its own.
class ObitCTest : public testing::Test {
 protected:
  void SetUp() override {
    e_ = obit_engine_new();
    ASSERT_NE(e_, nullptr);
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    obit_set_output(e_, nullptr);
    obit_seed(e_, 1);
  }

  void TearDown() override {
    obit_engine_free(e_);
    std::fclose(log_);
  }

  obit_engine* e_ = nullptr;
  std::FILE* log_ = nullptr;
};

// A template's problems say its kind, and one in an entry that a [name]
// line copied stands at that name.
TEST_F(ObitCTest, TemplateProblemsSayTheirKindAndPlace) {
  ScratchFolder folder;
  folder.Write("Varnook.ini", "");
  folder.Write("Obits.txt",
               ":Connect\n$N is %none% $V\n:Substitutions\n[s]\n$Z\n: * * * * * *\n[s]\n");
  std::vector<SeenProblem> seen;
  obit_set_problem_handler(e_, Collect, &seen);
  ASSERT_EQ(3, obit_load(e_, folder.Path().c_str(), log_));
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(OBIT_PROBLEM_UNDEFINED_SUBSTITUTION, seen[0].kind);
  EXPECT_EQ(6u, seen[0].offset);  // "%none%"
  EXPECT_EQ(6u, seen[0].length);
  EXPECT_EQ("none", seen[0].name);
  EXPECT_EQ(OBIT_TEMPLATE_JOIN, seen[0].templateKind);
  EXPECT_EQ(OBIT_PROBLEM_UNKNOWN_SPECIFIER, seen[1].kind);
  EXPECT_EQ(13u, seen[1].offset);  // the '$' of "$V"
  EXPECT_EQ("$V", seen[1].specifier);
  EXPECT_EQ(0, seen[1].copied);
  EXPECT_EQ(OBIT_PROBLEM_UNKNOWN_SPECIFIER, seen[2].kind);
  EXPECT_EQ(7, seen[2].line);
  EXPECT_EQ(1u, seen[2].offset);  // "s" of "[s]"
  EXPECT_EQ(1u, seen[2].length);
  EXPECT_EQ(1, seen[2].copied);
  EXPECT_EQ(OBIT_TEMPLATE_OBITUARY, seen[2].templateKind);
}

TEST_F(ObitCTest, LoadTellsAMissingDefinitionFileFromProblems) {
  struct LoadCase {
    const char* folder;
    int expected;
  };
  const LoadCase kCases[] = {
      {kNoFiles, OBIT_DEFINITIONS_MISSING},
      {kClean, 0},
      {kProblems, 3},  // the settings warning is not counted
  };
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(c.expected, obit_load(e_, c.folder, log_));
    EXPECT_EQ(c.expected, obit_reload(e_));
  }
}

TEST_F(ObitCTest, ChooseRendersOrGivesTheErrorText) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  EXPECT_STREQ("Vic was railed by Kil.",
               obit_choose(e_, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE,
                           OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL));
  EXPECT_STREQ(" was railed by .",
               obit_choose(e_, nullptr, nullptr, OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                           OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL));
  const std::string lava =
      obit_choose(e_, "Vic", "", OBIT_KILLER_ENVIRONMENT, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                  OBIT_WEAPON_LAVA, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  EXPECT_EQ(0u, lava.rfind("*** ERROR", 0)) << lava;
  EXPECT_EQ('\n', lava.back());
}

TEST_F(ObitCTest, ReportWritesTheObituaryToTheLog) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  const long before = std::ftell(log_);
  EXPECT_EQ(2, obit_report(e_, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                           OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL));
  std::fseek(log_, before, SEEK_SET);
  char line[64] = {};
  ASSERT_NE(nullptr, std::fgets(line, sizeof line, log_));
  EXPECT_STREQ("Vic was railed by Kil.\n", line);
}

using LineFunction = size_t (*)(obit_engine*, char*, size_t, const char*, int);

struct LineCase {
  const char* name;
  LineFunction render;
  const char* folder;
  const char* expected;
};

const LineCase kLineCases[] = {
    {"join", obit_join, kClean,
     "Ann joined the game, her name is long enough to be cut in a small buffer"},
    {"leave", obit_leave, kClean, "Ann left"},
    {"join fallback", obit_join, kProblems, "Ann entered the game\n"},
    {"leave fallback", obit_leave, kNoFiles, "Ann entered the game\n"},
};

TEST_F(ObitCTest, JoinAndLeaveLinesFitAnyBuffer) {
  constexpr std::size_t kSizes[] = {1, 2, 5, 8, 9, OBIT_LINE_SIZE};
  constexpr char kGuard = '#';
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    obit_load(e_, c.folder, log_);
    const std::size_t length = std::strlen(c.expected);
    EXPECT_EQ(length, c.render(e_, nullptr, 0, "Ann", OBIT_GENDER_FEMALE));
    for (std::size_t size : kSizes) {
      SCOPED_TRACE(testing::Message() << "size " << size);
      std::vector<char> buffer(size + 8, kGuard);
      EXPECT_EQ(length, c.render(e_, buffer.data(), size, "Ann", OBIT_GENDER_FEMALE));
      const std::size_t kept = std::min(length, size - 1);
      EXPECT_EQ(std::string(c.expected, kept), std::string(buffer.data()));
      for (std::size_t i = kept + 1; i < buffer.size(); ++i) ASSERT_EQ(kGuard, buffer[i]) << i;
    }
  }
}

TEST_F(ObitCTest, WelcomeTextAndSeconds) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  EXPECT_STREQ("Hello from the tests.\n", obit_welcome_text(e_));
  EXPECT_EQ(9, obit_welcome_seconds(e_));
}

// The file of a problem is the path the engine opened: the folder with one
// slash between it and the file name, whether the host gave one or not.
TEST_F(ObitCTest, ProblemHandlerReceivesKindsAndLines) {
  std::vector<SeenProblem> seen;
  obit_set_problem_handler(e_, Collect, &seen);
  for (const char* folder : {kProblems, "testdata/c_api/problems/"}) {
    SCOPED_TRACE(folder);
    seen.clear();
    ASSERT_EQ(3, obit_load(e_, folder, log_));
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(OBIT_PROBLEM_SETTING_BELOW_MINIMUM, seen[0].kind);
    EXPECT_EQ(1, seen[0].isWarning);
    EXPECT_EQ("testdata/c_api/problems/Varnook.ini", seen[0].file);
    EXPECT_EQ("Varnook Warning: Set MaxSelectors to 500", seen[0].message);
    EXPECT_EQ("Set MaxSelectors to 500", seen[0].words);
    EXPECT_EQ("setting-below-minimum", seen[0].kindName);
    struct Counted {
      int kind;
      int line;
    };
    constexpr Counted kCounted[] = {
        {OBIT_PROBLEM_STRAY_LINE, 2},
        {OBIT_PROBLEM_UNKNOWN_COMMAND_LINE, 3},
        {OBIT_PROBLEM_SELECTOR_FIELD, 5},
    };
    for (std::size_t i = 0; i < std::size(kCounted); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(kCounted[i].kind, seen[i + 1].kind);
      EXPECT_EQ(kCounted[i].line, seen[i + 1].line);
      EXPECT_EQ(0, seen[i + 1].isWarning);
      EXPECT_EQ("testdata/c_api/problems/Obits.txt", seen[i + 1].file);
    }
    EXPECT_EQ("stray", seen[1].text);
    EXPECT_EQ("stray-line", seen[1].kindName);
    // Where each names its text, and what it is about: "MaxSelectors=10",
    // "stray", ":Bogus", ": Enemy railgun * * * x".
    EXPECT_EQ(13u, seen[0].offset);
    EXPECT_EQ(2u, seen[0].length);
    EXPECT_EQ("MaxSelectors", seen[0].field);
    EXPECT_EQ("10", seen[0].value);
    EXPECT_EQ(500, seen[0].limit);
    EXPECT_EQ(0u, seen[1].offset);
    EXPECT_EQ(5u, seen[1].length);
    EXPECT_EQ(6u, seen[2].length);
    EXPECT_EQ(22u, seen[3].offset);
    EXPECT_EQ(1u, seen[3].length);
    EXPECT_EQ("BodyState", seen[3].field);
    EXPECT_EQ("x", seen[3].value);
    for (const SeenProblem& p : seen) {
      EXPECT_EQ(OBIT_TEMPLATE_NONE, p.templateKind);
      EXPECT_EQ("", p.name);
      EXPECT_EQ("", p.specifier);
    }
  }

  seen.clear();
  EXPECT_EQ(OBIT_DEFINITIONS_MISSING, obit_load(e_, kNoFiles, log_));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(OBIT_PROBLEM_DEFINITION_FILE_MISSING, seen.back().kind);

  seen.clear();
  obit_set_problem_handler(e_, nullptr, nullptr);
  obit_load(e_, kProblems, log_);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ObitCTest, OutputGoesWhereItIsSetAndNowhereWhenNull) {
  std::FILE* output = std::tmpfile();
  ASSERT_NE(output, nullptr);
  obit_set_output(e_, output);
  obit_load(e_, kNoFiles, log_);
  EXPECT_GT(std::ftell(output), 0L);  // at least the could-not-open lines
  std::fclose(output);

  obit_set_output(e_, nullptr);
  testing::internal::CaptureStdout();
  obit_load(e_, kNoFiles, log_);
  obit_load(e_, kClean, log_);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// The names of a run of obituaries for one death.
std::vector<std::string> Obituaries(obit_engine* e, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(obit_choose(e, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
                              OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL));
  return out;
}

// Two engines share nothing that changes: draws, texts, output, handler.
TEST_F(ObitCTest, EnginesShareNothing) {
  ASSERT_EQ(0, obit_load(e_, kMany, log_));
  obit_seed(e_, 7);
  const std::vector<std::string> alone = Obituaries(e_, 12);

  obit_engine* other = obit_engine_new();
  ASSERT_NE(other, nullptr);
  std::FILE* otherOutput = std::tmpfile();
  ASSERT_NE(otherOutput, nullptr);
  obit_set_output(other, otherOutput);
  std::vector<SeenProblem> seen;
  obit_set_problem_handler(e_, Collect, &seen);
  EXPECT_EQ(3, obit_load(other, kProblems, nullptr));
  EXPECT_TRUE(seen.empty()) << "the other engine's problems reached this one's handler";
  EXPECT_GT(std::ftell(otherOutput), 0L);

  // Drawing from the other engine and from the process-wide sequence in
  // between changes nothing in this engine's run.
  obit_seed(e_, 7);
  obit_seed(other, 7);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    Obituaries(other, 1);
    text::NextRandom();
    EXPECT_EQ(alone[i], Obituaries(e_, 1)[0]);
  }
  char line[OBIT_LINE_SIZE];
  obit_join(e_, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
  EXPECT_STREQ("Ann joins, the other file", line);
  obit_join(other, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
  EXPECT_STREQ("Ann entered the game\n", line);
  EXPECT_STREQ("Varnook 1.4", obit_welcome_text(other));
  obit_engine_free(other);
  std::fclose(otherOutput);
}

// What a failed load returns, and that it is an error for the handler.
TEST_F(ObitCTest, EachFailedLoadHasItsOwnCode) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string unreadable = folder.Path() + "unreadable";
  ASSERT_TRUE(std::filesystem::create_directories(unreadable + "/Obits.txt"));
  struct FailCase {
    const char* folder;
    int expected;
    int kind;
  };
  const FailCase kCases[] = {
      {kNoFiles, OBIT_DEFINITIONS_MISSING, OBIT_PROBLEM_DEFINITION_FILE_MISSING},
      {unreadable.c_str(), OBIT_DEFINITIONS_UNREADABLE, OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE},
  };
  std::vector<SeenProblem> seen;
  obit_set_problem_handler(e_, Collect, &seen);
  for (const FailCase& c : kCases) {
    SCOPED_TRACE(c.folder);
    seen.clear();
    EXPECT_EQ(c.expected, obit_load(e_, c.folder, log_));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(c.kind, seen.back().kind);
    EXPECT_STREQ(obit_problem_kind_name(c.kind), seen.back().kindName.c_str());
    EXPECT_EQ(0, seen.back().isWarning);
    EXPECT_EQ(std::string("ERROR: Could not open ") + c.folder + "/Obits.txt!",
              seen.back().message);
  }
}

// The obituary, join line and welcome text that a loaded "clean" folder
// gives, to tell that it is still the live set.
struct CleanSet {
  std::string obituary, join, welcome;
  friend bool operator==(const CleanSet&, const CleanSet&) = default;
};

CleanSet Snapshot(obit_engine* e) {
  char line[OBIT_LINE_SIZE];
  obit_join(e, line, sizeof line, "Ann", OBIT_GENDER_FEMALE);
  return {obit_choose(e, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_FEMALE,
                      OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL),
          line, obit_welcome_text(e)};
}

// Runs act with 0, 1, 2, ... allocations allowed, refused for good and then
// refused just once (memory comes back), until act needs no more than it is
// given; then act must succeed (give success). check(once, status) judges
// each run that met a refusal.
template <class Act, class Check>
void UnderEveryAllocationLimit(Act act, Check check, int success = 0) {
  for (const bool once : {false, true}) {
    for (long allowed = 0;; ++allowed) {
      SCOPED_TRACE(testing::Message() << allowed << " allocations allowed, once " << once);
      ASSERT_LT(allowed, 1000) << "it never finished";
      Allocations().failures = 0;
      Allocations().failOnce = once;
      Allocations().allowed = allowed;
      const int status = act();
      Allocations().allowed = -1;
      Allocations().failOnce = false;
      if (Allocations().failures == 0) {
        EXPECT_EQ(success, status);
        break;
      }
      check(once, status);
    }
  }
}

// Memory running out anywhere in a reload keeps the live set whole and says
// so in the result; a reload given enough memory replaces it. A table
// refused its room up front grows as it goes, so a reload refused one
// allocation may still finish whole.
TEST_F(ObitCTest, ReloadOutOfMemoryKeepsTheLiveSet) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  const CleanSet live = Snapshot(e_);
  UnderEveryAllocationLimit([this] { return obit_reload(e_); },
                            [this, &live](bool once, int status) {
                              if (!once || status != 0) {
                                EXPECT_EQ(OBIT_OUT_OF_MEMORY, status);
                              }
                              EXPECT_EQ(live, Snapshot(e_));
                            });
  EXPECT_EQ(live, Snapshot(e_));
}

// A load that runs out of memory keeps nothing it read: the engine is as
// after a missing file, never holding part of the file (nor the set it held
// before). One that finishes in spite of a refused allocation holds it all.
TEST_F(ObitCTest, LoadOutOfMemoryLeavesNoPartialSet) {
  const CleanSet empty = {"*** ERROR: Diagnosed enemy kill, but no obit match found.\n",
                          "Ann entered the game\n", "Varnook 1.4"};
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  const CleanSet whole = Snapshot(e_);
  UnderEveryAllocationLimit([this] { return obit_load(e_, kClean, log_); },
                            [this, &empty, &whole](bool once, int status) {
                              if (once && status == 0) {
                                EXPECT_EQ(whole, Snapshot(e_));
                                return;
                              }
                              EXPECT_EQ(OBIT_OUT_OF_MEMORY, status);
                              EXPECT_EQ(empty, Snapshot(e_));
                            });
}

// Staging: load new files into an engine of their own, look at what the
// handler saw, then keep that engine or free it; the live one never sees
// the broken files.
TEST_F(ObitCTest, StagedLoadIsKeptOrFreed) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  const CleanSet live = Snapshot(e_);
  struct StageCase {
    const char* folder;
    bool keep;
  };
  const StageCase kCases[] = {{kProblems, false}, {kNoFiles, false}, {kMany, true}};
  for (const StageCase& c : kCases) {
    SCOPED_TRACE(c.folder);
    obit_engine* staged = obit_engine_new();
    ASSERT_NE(staged, nullptr);
    obit_set_output(staged, nullptr);
    std::vector<SeenProblem> seen;
    obit_set_problem_handler(staged, Collect, &seen);
    const int status = obit_load(staged, c.folder, log_);
    // A server may judge by the result alone; the handler tells it why.
    const bool clean = status == 0;
    EXPECT_EQ(clean, std::none_of(seen.begin(), seen.end(),
                                  [](const SeenProblem& p) { return p.isWarning == 0; }));
    EXPECT_EQ(c.keep, clean);
    if (clean) {
      std::swap(e_, staged);  // the server's pointer now names the new set
      EXPECT_EQ("Ann joins, the other file", Snapshot(e_).join);
    } else {
      EXPECT_EQ(live, Snapshot(e_));
    }
    obit_engine_free(staged);
  }
}

// A rotated log: the engine writes to the new one and never again to the
// old, which the host may close at once.
TEST_F(ObitCTest, SetLogChangesTheLogWithoutALoad) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  std::FILE* rotated = std::tmpfile();
  ASSERT_NE(rotated, nullptr);
  const long before = std::ftell(log_);
  obit_set_log(e_, rotated);
  EXPECT_EQ(2, obit_report(e_, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                           OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                           OBIT_BODY_NORMAL));
  EXPECT_EQ(before, std::ftell(log_));
  std::rewind(rotated);
  char line[64] = {};
  ASSERT_NE(nullptr, std::fgets(line, sizeof line, rotated));
  EXPECT_STREQ("Vic was railed by Kil.\n", line);
  obit_set_log(e_, nullptr);
  std::fclose(rotated);
  EXPECT_EQ(2, obit_report(e_, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                           OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                           OBIT_BODY_NORMAL));  // no log: nothing written, nothing closed
}

TEST_F(ObitCTest, VersionAndKindNames) {
  EXPECT_STREQ(GRINDLE_VERSION_STRING, obit_version());
  EXPECT_EQ(GRINDLE_VERSION_NUMBER, obit_version_number());
  EXPECT_EQ(GRINDLE_VERSION_MAJOR * 10000 + GRINDLE_VERSION_MINOR * 100 + GRINDLE_VERSION_PATCH,
            obit_version_number());
  EXPECT_STREQ("definition-file-unreadable",
               obit_problem_kind_name(OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE));
  EXPECT_STREQ("stray-line", obit_problem_kind_name(OBIT_PROBLEM_STRAY_LINE));
  EXPECT_STREQ("unclosed-substitution",
               obit_problem_kind_name(OBIT_PROBLEM_UNCLOSED_SUBSTITUTION));
  for (int notAKind : {-1, OBIT_PROBLEM_DEFINITION_FILE_UNREADABLE + 1})
    EXPECT_STREQ("", obit_problem_kind_name(notAKind)) << notAKind;
}

// The line of the answering selector: the one that fitted first, 0 when
// none did; a reload keeps it until the next choice.
TEST_F(ObitCTest, LastSelectorLineNamesTheAnsweringSelector) {
  EXPECT_EQ(0, obit_last_selector_line(e_));
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  EXPECT_EQ(0, obit_last_selector_line(e_));
  obit_choose(e_, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
              OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  EXPECT_EQ(8, obit_last_selector_line(e_));
  ASSERT_EQ(0, obit_reload(e_));
  EXPECT_EQ(8, obit_last_selector_line(e_));
  obit_report(e_, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE, OBIT_GENDER_MALE,
              OBIT_WEAPON_LAVA, OBIT_POWER_NORMAL, OBIT_BODY_NORMAL);
  EXPECT_EQ(0, obit_last_selector_line(e_));
}

// The model table's messages follow obit_set_output, not stdout.
TEST_F(ObitCTest, ModelMessagesFollowTheOutput) {
  std::FILE* output = std::tmpfile();
  ASSERT_NE(output, nullptr);
  obit_set_output(e_, output);
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, obit_load_models("testdata/c_api/none/Fenwirt.dat"));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  std::rewind(output);
  char line[128] = {};
  ASSERT_NE(nullptr, std::fgets(line, sizeof line, output));
  EXPECT_STREQ("Drummel Error: Couldn't open file testdata/c_api/none/Fenwirt.dat\n", line);
  obit_set_output(e_, stdout);
  std::fclose(output);
}

// Codes that no selector names fit the wildcard fields alone: a body state
// of 0 or -1 is no "any".
TEST_F(ObitCTest, UnknownDeathCodesFitOnlyWildcards) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));  // ": Enemy railgun * * * *"
  struct CodeCase {
    int killerType, weapon, bodyState;
    bool fits;
  };
  constexpr CodeCase kCases[] = {
      {OBIT_KILLER_ENEMY, OBIT_WEAPON_RAILGUN, 0, true},  // the selector's body is '*'
      {OBIT_KILLER_ENEMY, OBIT_WEAPON_RAILGUN, -1, true},
      {0, OBIT_WEAPON_RAILGUN, OBIT_BODY_NORMAL, false},
      {OBIT_KILLER_ENEMY, 999, OBIT_BODY_NORMAL, false},
      {OBIT_KILLER_ENEMY, -1, OBIT_BODY_NORMAL, false},
  };
  for (const CodeCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.killerType << " " << c.weapon << " " << c.bodyState);
    obit_choose(e_, "V", "K", c.killerType, OBIT_GENDER_MALE, OBIT_GENDER_MALE, c.weapon,
                OBIT_POWER_NORMAL, c.bodyState);
    EXPECT_EQ(c.fits ? 8 : 0, obit_last_selector_line(e_));
  }
  obit_engine* normal = obit_engine_new();
  ASSERT_NE(normal, nullptr);
  ScratchFolder folder;
  folder.Write("Obits.txt", ": Enemy railgun * * * Normal\n$V fell\n");
  obit_set_output(normal, nullptr);
  ASSERT_EQ(0, obit_load(normal, folder.Path().c_str(), nullptr));
  for (int body : {0, -1}) {
    SCOPED_TRACE(body);
    const std::string text = obit_choose(normal, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                         OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN,
                                         OBIT_POWER_NORMAL, body);
    EXPECT_EQ("*** ERROR: Diagnosed enemy kill, but no obit match found.\n", text);
  }
  obit_engine_free(normal);
}

// A held obituary: kept by a reload, emptied by a load.
TEST_F(ObitCTest, HeldObituaryLivesUntilTheNextLoad) {
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  const char* held = obit_choose(e_, "Vic", "Kil", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                 OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                                 OBIT_BODY_NORMAL);
  ASSERT_EQ(0, obit_reload(e_));
  EXPECT_STREQ("Vic was railed by Kil.", held);
  ASSERT_EQ(0, obit_load(e_, kClean, log_));
  EXPECT_STREQ("", held);
}

// Where a join line ends: a newline at the engine's limit, none where a name
// did not fit, none where the caller's buffer cut it.
TEST_F(ObitCTest, CutJoinLinesEndAsTheHeaderSays) {
  ScratchFolder folder;
  const std::string longText(1100, 'x');
  folder.Write("Obits.txt", ":Connect\n" + longText.substr(0, 250) + "$N\n");
  obit_set_output(e_, nullptr);
  ASSERT_EQ(0, obit_load(e_, folder.Path().c_str(), nullptr));
  char line[OBIT_LINE_SIZE];
  struct CutCase {
    std::string name;
    std::size_t size;
    std::size_t kept;
    bool newline;
  };
  const CutCase kCases[] = {
      {"Ann", sizeof line, 253, false},             // whole
      {longText.substr(0, 900), sizeof line, 250, false},  // the name did not fit
      {"Ann", 100, 99, false},                      // the caller's buffer
      {longText.substr(0, 772), sizeof line, 1023, true},  // 1022 characters: the limit
  };
  for (const CutCase& c : kCases) {
    SCOPED_TRACE(c.name.size());
    obit_join(e_, line, c.size, c.name.c_str(), OBIT_GENDER_MALE);
    const std::string got = line;
    EXPECT_EQ(c.kept, got.size());
    EXPECT_EQ(c.newline, !got.empty() && got.back() == '\n');
  }
}

TEST_F(ObitCTest, ModelGender) {
  struct ModelCase {
    const char* model;
    int expected;
  };
  const ModelCase kCases[] = {
      {"male", OBIT_GENDER_MALE},     {"CRAKHOR", OBIT_GENDER_FEMALE},
      {"cyborg", OBIT_GENDER_MALE},   {"knight-of-nowhere", OBIT_GENDER_UNKNOWN},
      {nullptr, OBIT_GENDER_UNKNOWN},
  };
  for (const ModelCase& c : kCases) {
    SCOPED_TRACE(c.model ? c.model : "(null)");
    EXPECT_EQ(c.expected, obit_model_gender(c.model));
  }
}

TEST(ObitCResultTextTest, EveryCodeHasItsText) {
  struct TextCase {
    int result;
    const char* text;
  };
  const TextCase kCases[] = {
      {OBIT_DEFINITIONS_MISSING, "no definition file"},
      {OBIT_DEFINITIONS_UNREADABLE, "the definition file could not be read"},
      {OBIT_OUT_OF_MEMORY, "out of memory"},
      {OBIT_MISUSE, "misuse: no engine, or a call from inside its problem handler"},
      {0, "loaded"},
      {7, "loaded"},
      {-5, "no result of grindle"},
  };
  for (const TextCase& c : kCases) EXPECT_STREQ(c.text, obit_result_text(c.result)) << c.result;
}

// A NULL engine is a result, never a crash: a code from the functions that
// return one, a harmless answer from the others.
TEST(ObitCMisuseTest, NullEngineChangesNothing) {
  obit_engine* none = nullptr;
  EXPECT_EQ(OBIT_MISUSE, obit_load(none, kClean, nullptr));
  EXPECT_EQ(OBIT_MISUSE, obit_reload(none));
  EXPECT_EQ(OBIT_MISUSE, obit_report(none, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                     OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                                     OBIT_BODY_NORMAL));
  EXPECT_STREQ("", obit_choose(none, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                               OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                               OBIT_BODY_NORMAL));
  char line[8] = "unset";
  EXPECT_EQ(0u, obit_join(none, line, sizeof line, "Ann", OBIT_GENDER_FEMALE));
  EXPECT_STREQ("", line);
  std::strcpy(line, "unset");
  EXPECT_EQ(0u, obit_leave(none, line, sizeof line, "Ann", OBIT_GENDER_FEMALE));
  EXPECT_STREQ("", line);
  EXPECT_EQ(0u, obit_join(none, nullptr, 0, "Ann", OBIT_GENDER_FEMALE));
  EXPECT_STREQ("", obit_welcome_text(none));
  EXPECT_EQ(0, obit_welcome_seconds(none));
  EXPECT_EQ(0, obit_last_selector_line(none));
  obit_set_log(none, stderr);
  obit_seed(none, 3);
  obit_set_problem_handler(none, nullptr, nullptr);
  obit_set_output(none, nullptr);
  obit_engine_free(none);
  EXPECT_EQ(OBIT_MISUSE, obit_load_models(nullptr));
}

// What a problem handler gets when it calls into the engine that is loading.
struct Reentry {
  obit_engine* engine = nullptr;
  std::vector<int> codes;  // six numbers per call of the handler
  std::vector<std::string> texts;
  int calls = 0;
};

void CallBack(const obit_problem*, void* context) {
  Reentry& r = *static_cast<Reentry*>(context);
  ++r.calls;
  r.codes.push_back(obit_load(r.engine, kClean, nullptr));
  r.codes.push_back(obit_reload(r.engine));
  r.codes.push_back(obit_report(r.engine, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                                OBIT_BODY_NORMAL));
  r.codes.push_back(obit_welcome_seconds(r.engine));
  r.codes.push_back(obit_last_selector_line(r.engine));
  char line[16] = "unset";
  r.codes.push_back(static_cast<int>(obit_join(r.engine, line, sizeof line, "Ann", 1)));
  r.texts.push_back(line);
  r.texts.push_back(obit_choose(r.engine, "V", "K", OBIT_KILLER_ENEMY, OBIT_GENDER_MALE,
                                OBIT_GENDER_MALE, OBIT_WEAPON_RAILGUN, OBIT_POWER_NORMAL,
                                OBIT_BODY_NORMAL));
  r.texts.push_back(obit_welcome_text(r.engine));
  obit_set_problem_handler(r.engine, nullptr, nullptr);
  obit_set_output(r.engine, stdout);
  obit_set_log(r.engine, stdout);
  obit_seed(r.engine, 99);
  obit_engine_free(r.engine);
}

// A handler that reloads or frees its own engine is refused, every time,
// and the load it came from goes on as if nothing was asked: the same
// result, handler, log and draws as an engine whose handler keeps still.
TEST_F(ObitCTest, CallsFromInsideTheHandlerAreRefused) {
  obit_engine* plain = obit_engine_new();
  ASSERT_NE(plain, nullptr);
  obit_set_output(plain, nullptr);
  obit_seed(plain, 1);
  std::FILE* plainLog = std::tmpfile();
  ASSERT_NE(plainLog, nullptr);
  const int expected = obit_load(plain, kProblems, plainLog);
  ASSERT_GT(expected, 0);
  ASSERT_EQ(expected, obit_reload(plain));

  Reentry r;
  obit_set_problem_handler(e_, CallBack, &r);
  for (int round = 0; round < 2; ++round) {  // the handler stays set
    SCOPED_TRACE(round);
    r = Reentry{e_, {}, {}, 0};
    EXPECT_EQ(expected, round == 0 ? obit_load(e_, kProblems, log_) : obit_reload(e_));
    ASSERT_GT(r.calls, 0);
    ASSERT_EQ(6u * r.calls, r.codes.size());
    for (std::size_t i = 0; i < r.codes.size(); i += 6) {
      EXPECT_EQ(OBIT_MISUSE, r.codes[i]);      // load
      EXPECT_EQ(OBIT_MISUSE, r.codes[i + 1]);  // reload
      EXPECT_EQ(OBIT_MISUSE, r.codes[i + 2]);  // report
      EXPECT_EQ(0, r.codes[i + 3]);            // welcome seconds
      EXPECT_EQ(0, r.codes[i + 4]);            // last selector line
      EXPECT_EQ(0, r.codes[i + 5]);            // join
    }
    for (const std::string& text : r.texts) EXPECT_EQ("", text);
  }
  EXPECT_EQ(std::ftell(plainLog), std::ftell(log_));
  for (int i = 0; i < 8; ++i) {
    char mine[OBIT_LINE_SIZE], theirs[OBIT_LINE_SIZE];
    obit_join(e_, mine, sizeof mine, "Ann", OBIT_GENDER_FEMALE);
    obit_join(plain, theirs, sizeof theirs, "Ann", OBIT_GENDER_FEMALE);
    EXPECT_STREQ(theirs, mine);
  }
  obit_engine_free(plain);
  std::fclose(plainLog);
}

constexpr const char* kModelsA = "testdata/c_api/models/knights.dat";
constexpr const char* kModelsB = "testdata/c_api/models/squires.dat";

// The model table as a host sees it: kModelsA makes knight female and knows
// no squire; kModelsB makes knight male and squire neuter.
std::pair<int, int> KnightAndSquire() {
  return {obit_model_gender("knight"), obit_model_gender("squire")};
}

const std::pair<int, int> kTableA{OBIT_GENDER_FEMALE, OBIT_GENDER_UNKNOWN};
const std::pair<int, int> kTableB{OBIT_GENDER_MALE, OBIT_GENDER_NEUTER};

// A model load that fails, for any reason, leaves the table that was there;
// one that succeeds replaces it whole.
TEST_F(ObitCTest, FailedModelLoadKeepsTheTable) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string directory = folder.Path() + "models.dat";
  ASSERT_TRUE(std::filesystem::create_directories(directory));
  ASSERT_EQ(1, obit_load_models(kModelsA));
  ASSERT_EQ(kTableA, KnightAndSquire());
  struct FailCase {
    const char* path;
    int expected;
  };
  const FailCase kCases[] = {
      {"testdata/c_api/none/Fenwirt.dat", 0},
      {directory.c_str(), 0},
      {nullptr, OBIT_MISUSE},
  };
  for (const FailCase& c : kCases) {
    SCOPED_TRACE(c.path ? c.path : "(null)");
    EXPECT_EQ(c.expected, obit_load_models(c.path));
    EXPECT_EQ(kTableA, KnightAndSquire());
  }
  ASSERT_EQ(1, obit_load_models(kModelsB));
  EXPECT_EQ(kTableB, KnightAndSquire());
  ASSERT_EQ(1, obit_load_models("testdata/c_api/models/empty.dat"));
  EXPECT_EQ(OBIT_GENDER_UNKNOWN, obit_model_gender("knight"));
}

// Memory running out anywhere in a model load (the file's opening included)
// is a result, never the end of the process, and the table stays as it was.
TEST_F(ObitCTest, ModelLoadOutOfMemoryKeepsTheTable) {
  ASSERT_EQ(1, obit_load_models(kModelsA));
  UnderEveryAllocationLimit(
      [] {
        const int status = obit_load_models(kModelsB);
        const AllocationHooks saved = Allocations();
        Allocations().allowed = -1;
        const std::pair<int, int> table = KnightAndSquire();
        if (status == 1) {
          EXPECT_EQ(kTableB, table);
          EXPECT_EQ(1, obit_load_models(kModelsA));  // for the next limit
        }
        Allocations() = saved;
        return status;
      },
      [](bool once, int status) {
        if (once && status == 1) return;  // a refused reserve: the table grew as it went
        EXPECT_EQ(OBIT_OUT_OF_MEMORY, status);
        EXPECT_EQ(kTableA, KnightAndSquire());
      },
      1);
  obit_load_models("testdata/c_api/models/empty.dat");
}

}  // namespace
}  // namespace grindle::obit
