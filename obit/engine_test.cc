// SPDX-License-Identifier: MIT
// An engine loaded from texts in memory is the engine loaded from a folder
// holding them as Varnook.ini and Obits.txt: the same result, problems,
// log, output and tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obit/obit.h"
#include "obit/test_alloc.h"
#include "obit/test_util.h"
#include "text/lines.h"

namespace grindle::obit {
namespace {

// Everything a file's text as the stream holds it.
std::string Contents(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) out.append(buffer, n);
  return out;
}

// The problems as the handler saw them, each in one line of text.
void Collect(const Problem& p, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(
      std::string(ProblemKindName(p.Code)) + (p.IsWarning ? " warning " : " ") +
      std::string(p.File) + ":" + std::to_string(p.Line) + " [" + std::string(p.Words) + "] [" +
      std::string(p.Message) + "] [" + std::string(p.Text) + "]");
}

// What a load left in the tables, in words.
std::string Tables(const ObitState& st) {
  std::string out = std::to_string(st.MaxConnectMessages) + " " +
                    std::to_string(st.MaxObitMessages) + " " + std::to_string(st.MaxSelectors) +
                    " " + std::to_string(st.MaxSubstitutions) + " errors " +
                    std::to_string(st.ErrorCount) + " welcome " +
                    std::to_string(st.WelcomeSeconds) + " [" + st.WelcomeText + "]\n";
  for (const Selector& s : st.Selectors) {
    out += "selector " + std::to_string(s.Line) + ":";
    for (int field : {s.KillerType, s.WeaponType, s.PowerType, s.KillerGender, s.VictimGender,
                      s.BodyState})
      out += " " + std::to_string(field);
    for (std::string_view m : SelectorMessages(st, s)) out += "\n  [" + std::string(m) + "]";
    out += "\n";
  }
  for (const Substitution* s = st.SubstitutionList; s; s = s->Next) {
    out += "substitution [" + std::string(s->Name) + "]";
    for (std::string_view e : s->Entries) out += " [" + std::string(e) + "]";
    out += "\n";
  }
  out += "connect " + std::to_string(st.ConnectCount) + " disconnect " +
         std::to_string(st.DisconnectCount) + "\n";
  for (std::string_view m : st.ConnectMessages) out += "  [" + std::string(m) + "]\n";
  for (std::string_view m : st.DisconnectMessages) out += "  [" + std::string(m) + "]\n";
  return out;
}

struct Outcome {
  int status = 0;
  std::vector<std::string> problems;
  std::string log, output, tables;
};

// Loads into a fresh engine whose folder is folder, through Load, or, with
// texts, from them.
Outcome LoadEngine(const std::string& folder, bool texts,
                   std::optional<std::string_view> settings = std::nullopt,
                   std::string_view definitions = {}) {
  std::FILE* log = std::tmpfile();
  std::FILE* output = std::tmpfile();
  EXPECT_NE(nullptr, log);
  EXPECT_NE(nullptr, output);
  Engine engine;
  engine.SetOutput(output);
  Outcome o;
  engine.SetProblemHandler(Collect, &o.problems);
  engine.Record().DataDirPrefix = folder;
  o.status = texts ? engine.LoadTexts(settings, definitions, log) : engine.Load(folder, log);
  o.log = Contents(log);
  o.output = Contents(output);
  o.tables = Tables(engine.Record());
  std::fclose(log);
  std::fclose(output);
  return o;
}

void ExpectSameLoad(std::optional<std::string_view> settings, std::string_view definitions) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  if (settings) folder.Write("Varnook.ini", *settings);
  folder.Write("Obits.txt", definitions);
  const Outcome files = LoadEngine(folder.Path(), false);
  const Outcome texts = LoadEngine(folder.Path(), true, settings, definitions);
  EXPECT_EQ(files.status, texts.status);
  EXPECT_EQ(files.problems, texts.problems);
  EXPECT_EQ(files.log, texts.log);
  EXPECT_EQ(files.output, texts.output);
  EXPECT_EQ(files.tables, texts.tables);
}

// Definitions with a problem of nearly every kind, a split line, a zero byte
// and no line feed at the end.
const std::string kTroubled =
    "stray\n"
    ":Bogus\n"
    ":Welcome\n"
    "Hello $N\n"
    ":Connect\n"
    "$N joins\n"
    "$N joins $Q\n"
    ":Disconnect\n"
    "$N leaves\n"
    ":Substitutions\n"
    "orphan entry\n"
    "[gun]\n"
    "gun one\n"
    "gun two\n"
    "gun three\n"
    "gun four\n"
    ": Enemy railgun * * * x\n"
    "$V was railed by $K%gun%.\r\n"
    "$V met %nothing% and %open\n"
    "[gun]\n"
    "[missing]\n"
    "# a comment\n"
    "\n"
    "$Z is no specifier\n"
    ": * * * * * *\n" +
    std::string(300, 'a') + "\n" + std::string("zero\0byte", 9) + "\nlast";

TEST(EngineTextsTest, LoadsAsTheSameFilesInAFolder) {
  std::string full;
  for (int i = 0; i < 501; ++i) full += ": * * * * * *\n$V died\n";
  struct TextsCase {
    const char* name;
    std::optional<std::string> settings;
    std::string definitions;
  };
  const TextsCase kCases[] = {
      {"problems, low and odd settings",
       "MaxSelectors=10\r\nmaxobitmessages=4\nMaxConnectMessages = 2\n#MaxSelectors=1\nbare",
       kTroubled},
      {"no settings", std::nullopt, kTroubled},
      {"empty texts", "", ""},
      {"a full selector table", "MaxSelectors=500\n", full},
  };
  for (const TextsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectSameLoad(c.settings, c.definitions);
  }
}

// With no folder, the texts stand for the files of the working directory.
TEST(EngineTextsTest, ProblemsNameTheFilesTheTextsStandFor) {
  const Outcome o = LoadEngine("", true, "MaxSelectors=1\n", "stray\n");
  EXPECT_EQ(1, o.status);
  const std::vector<std::string> expected = {
      "setting-below-minimum warning Varnook.ini:1 [Set MaxSelectors to 500] "
      "[Varnook Warning: Set MaxSelectors to 500] [MaxSelectors=1]",
      "stray-line Obits.txt:1 [ignoring non-comment line; expecting command] "
      "[ERROR: ignoring non-comment line 1; expecting command] [stray]"};
  EXPECT_EQ(expected, o.problems);
  const Outcome none = LoadEngine("", true, std::nullopt, "");
  ASSERT_EQ(1u, none.problems.size());
  EXPECT_EQ(
      "settings-file-missing warning Varnook.ini:0 [Couldn't open Varnook.ini.] "
      "[Varnook Error: Couldn't open Varnook.ini.] [Varnook.ini]",
      none.problems[0]);
}

// The texts are the engine's own copy: the host's may change or go at once.
TEST(EngineTextsTest, KeepsNoViewOfTheHostsTexts) {
  std::string settings = "MaxObitMessages=12\n";
  std::string definitions = ":Welcome 7\nHi\n: * * * * * *\n$V died\n";
  Engine engine;
  engine.SetOutput(nullptr);
  ASSERT_EQ(0, engine.LoadTexts(settings, definitions, nullptr));
  settings.assign(settings.size(), 'x');
  definitions.assign(definitions.size(), 'x');
  EXPECT_EQ(12, engine.Record().MaxObitMessages);
  EXPECT_EQ("Hi\n", engine.WelcomeText());
  EXPECT_EQ(7, engine.WelcomeSeconds());
  EXPECT_STREQ("Ann died", engine.Choose("Ann", "Bob", 1, 1, 1, 1, 1, 1));
}

// Memory running out anywhere in a load from texts keeps nothing of it, as
// a load from a folder does.
TEST(EngineTextsTest, OutOfMemoryLeavesNoPartialSet) {
  const std::string definitions = ":Connect\n$N joins\n: * * * * * *\n$V died\n";
  for (long allowed = 0;; ++allowed) {
    SCOPED_TRACE(testing::Message() << allowed << " allocations allowed");
    ASSERT_LT(allowed, 1000) << "it never finished";
    Engine engine;
    engine.SetOutput(nullptr);
    Allocations().failures = 0;
    Allocations().allowed = allowed;
    const int status = engine.LoadTexts("MaxSelectors=600\n", definitions, nullptr);
    Allocations().allowed = -1;
    if (Allocations().failures == 0) {
      EXPECT_EQ(0, status);
      EXPECT_EQ(1u, engine.Record().Selectors.size());
      break;
    }
    EXPECT_EQ(load::kOutOfMemory, status);
    EXPECT_TRUE(engine.Record().Selectors.empty());
    EXPECT_EQ(-1, engine.Record().ConnectCount);
  }
}

}  // namespace
}  // namespace grindle::obit
