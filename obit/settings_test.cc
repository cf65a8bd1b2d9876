// SPDX-License-Identifier: MIT
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "obit/obit.h"
#include "obit/test_alloc.h"
#include "obit/test_util.h"

namespace grindle::obit {
namespace {

using SettingsTest = ObitTest;

struct SettingsCase {
  const char* folder;  // under testdata/settings/, holding a Varnook.ini
  int maxConnectMessages, maxObitMessages, maxSelectors, maxSubstitutions;
  const char* log;
};

const SettingsCase kSettingsCases[] = {
    // Each value below its minimum is raised to it, with its own warning in
    // the order of the file; "abc" reads as 0.
    {"low", 5, 10, 500, 5,
     "Varnook Warning: Set MaxSelectors to 500\n"
     "Varnook Warning: Set MaxObitMessages to 10\n"
     "Varnook Warning: Set MaxSubstitutions to 5\n"
     "Varnook Warning: Set MaxConnectMessages to 5\n"},
    // Keys in any case, CR LF, text after the digits, a value beyond 32 bits
    // (clamped) on a last line without a line feed.
    {"accepted", 8, 15, 600, INT_MAX, ""},
    // A comment, blanks around '=' or before the key, an unknown key, no
    // '=', an empty key: nothing applies and nothing is said.
    {"ignored", 20, 20, 1000, 5, ""},
    // Every line applies in turn: the last one decides, each low one warns.
    {"duplicate", 20, 20, 800, 5,
     "Varnook Warning: Set MaxSelectors to 500\n"
     "Varnook Warning: Set MaxSelectors to 500\n"},
    // A comment of 255 + 16 characters is read as two lines: its tail is a
    // setting of its own.
    {"long_comment", 20, 20, 600, 5, ""},
};

TEST_F(SettingsTest, ReadsTheSettingsFile) {
  for (const SettingsCase& c : kSettingsCases) {
    SCOPED_TRACE(c.folder);
    State() = ObitState{};
    State().LogFile = log_;
    const std::size_t logBefore = Log().size();
    State().DataDirPrefix = std::string("testdata/settings/") + c.folder + "/";
    testing::internal::CaptureStdout();
    InitObitState();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    const ObitState& st = State();
    EXPECT_EQ(c.maxConnectMessages, st.MaxConnectMessages);
    EXPECT_EQ(c.maxObitMessages, st.MaxObitMessages);
    EXPECT_EQ(c.maxSelectors, st.MaxSelectors);
    EXPECT_EQ(c.maxSubstitutions, st.MaxSubstitutions);
    EXPECT_EQ(c.log, Log().substr(logBefore));
    EXPECT_EQ(0, st.ErrorCount);  // warnings are not load problems
  }
}

TEST_F(SettingsTest, MissingFileKeepsDefaultsAndSaysSoOnStandardOutput) {
  State().DataDirPrefix = "testdata/settings/none/";
  testing::internal::CaptureStdout();
  InitObitState();
  EXPECT_EQ(
      "Varnook Error: Couldn't open testdata/settings/none/Varnook.ini.\n"
      "                Using default values.\n",
      testing::internal::GetCapturedStdout());
  const ObitState& st = State();
  EXPECT_EQ(20, st.MaxConnectMessages);
  EXPECT_EQ(20, st.MaxObitMessages);
  EXPECT_EQ(1000, st.MaxSelectors);
  EXPECT_EQ(5, st.MaxSubstitutions);
  EXPECT_EQ("", Log());
  EXPECT_EQ(0, st.ErrorCount);
}

// A settings file too large for memory used to end the program with an
// uncaught std::bad_alloc; now it is read as no settings file, at whichever
// allocation memory runs out.
TEST_F(SettingsTest, RunningOutOfMemoryKeepsTheDefaults) {
  for (long allowed = 0;; ++allowed) {
    SCOPED_TRACE(testing::Message() << allowed << " allocations allowed");
    ASSERT_LT(allowed, 100) << "the settings were never read";
    State() = ObitState{};
    State().LogFile = log_;
    State().DataDirPrefix = "testdata/settings/accepted/";
    testing::internal::CaptureStdout();
    Allocations().failures = 0;
    Allocations().allowed = allowed;
    LoadObitSettings();
    Allocations().allowed = -1;
    const std::string out = testing::internal::GetCapturedStdout();
    if (Allocations().failures == 0) {
      EXPECT_EQ("", out);
      EXPECT_EQ(600, State().MaxSelectors);
      break;
    }
    EXPECT_EQ(
        "Varnook Error: Not enough memory to read Varnook.ini.\n"
        "                Using default values.\n",
        out);
    EXPECT_EQ(20, State().MaxConnectMessages);
    EXPECT_EQ(1000, State().MaxSelectors);
    EXPECT_EQ("", Log());
  }
}

TEST_F(SettingsTest, InitStartsFromDefaultsAndKeepsLogAndPrefix) {
  // Whatever a previous use left, InitObitState starts over.
  ObitState& st = State();
  st.DataDirPrefix = "testdata/settings/accepted/";
  st.ErrorCount = 7;
  st.ConnectCount = 3;
  st.WelcomeSeconds = 40;
  st.WelcomeText = "old";
  st.ConnectMessages.push_back("old");
  st.Selectors.emplace_back();
  InitObitState();
  EXPECT_EQ(log_, st.LogFile);
  EXPECT_EQ("testdata/settings/accepted/", st.DataDirPrefix);
  EXPECT_EQ(600, st.MaxSelectors);
  EXPECT_EQ(0, st.ErrorCount);
  EXPECT_EQ(-1, st.ConnectCount);
  EXPECT_EQ(-1, st.DisconnectCount);
  EXPECT_EQ(5, st.WelcomeSeconds);
  EXPECT_EQ("Varnook 1.4", st.WelcomeText);
  EXPECT_TRUE(st.ConnectMessages.empty());
  EXPECT_TRUE(st.DisconnectMessages.empty());
  EXPECT_TRUE(st.Selectors.empty());
  EXPECT_EQ(nullptr, st.SubstitutionList);
}

TEST(MakeDataPathTest, PutsThePrefixInFrontWithoutSeparator) {
  State().DataDirPrefix = "data";
  EXPECT_EQ("dataObits.txt", MakeDataPath("Obits.txt"));
  State().DataDirPrefix = "";
  EXPECT_EQ("Quorblat.txt", MakeDataPath("Quorblat.txt"));
}

}  // namespace
}  // namespace grindle::obit
