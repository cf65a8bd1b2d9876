// SPDX-License-Identifier: MIT
#include "obit/loader.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "obit/obit.h"
#include "obit/test_alloc.h"
#include "obit/test_util.h"
#include "text/codes.h"
#include "text/lines.h"

namespace grindle::obit {
namespace {

// LoadObitFile prints this text before it tries to open the definition file, so it also heads the
// output when the file is missing. LoadObitText does not print it, which is why the tests that
// load from memory expect only the summary and the closing line.
const char kBanner[] =
    "*** Varnook 1.4 Tester 4/7/98 ***\n"
    "  (obituary engine: loads Obits.txt, sized by Varnook.ini)\n"
    "  Problems found while loading go to the engine's log,\n"
    "  each with its line number.\n";

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// n numbered lines: prefix1, prefix2, ...
std::string Numbered(const std::string& prefix, int n) {
  // Numbering starts at 1 and each line ends with a line feed, so Numbered("e", 10) adds exactly
  // ten lines. The expected line numbers in the tables below depend on that count. An n of 0 gives
  // an empty string.
  std::string out;
  for (int i = 1; i <= n; ++i) out += prefix + std::to_string(i) + "\n";
  return out;
}

// Fixture for the loader tests. A test loads a definition text or file through Load or LoadFile,
// then checks three results separately: the returned standard output, the log read through Log(),
// and the tables as Describe() spells them.
class LoaderTest : public ObitTest {
 protected:
  // Loads a definition file's contents; returns what went to standard output.
  std::string Load(std::string_view contents) {
    // Capture has to start before the load and end right after it. The test library allows one
    // capture of standard output at a time, so a test that uses Load or LoadFile must not hold a
    // capture of its own around the call.
    testing::internal::CaptureStdout();
    LoadObitText(State(), contents);
    return testing::internal::GetCapturedStdout();
  }

  // LoadObitFile on testdata/loader/<folder>/Obits.txt.
  std::string LoadFile(const std::string& folder) {
    // The prefix is put directly in front of the file name, as the expected messages with
    // "testdata/loader/none/Obits.txt" show, so the trailing slash belongs here. The path is
    // relative, and the tests therefore depend on the working directory.
    State().DataDirPrefix = "testdata/loader/" + folder + "/";
    testing::internal::CaptureStdout();
    LoadObitFile();
    return testing::internal::GetCapturedStdout();
  }

  // The loaded tables as text, one line per selector, Substitution and
  // template table, so that a test states them whole.
  static std::string Describe() {
    // The format prints each count field next to the texts that are really stored. A count that
    // disagrees with its table shows up in the comparison, and so does a count of -1 from before
    // any load, which prints as "connect -1:" with no texts.
    const ObitState& st = State();
    std::string out;
    // The brackets make blank and empty texts visible: three blanks print as "[   ]", while an
    // empty table prints nothing after its colon. Texts are appended by their view's length, not
    // up to a zero byte.
    auto list = [&out](const auto& texts) {
      for (std::string_view t : texts) out.append(" [").append(t).append("]");
      out += "\n";
    };
    for (const Selector& s : st.Selectors) {
      out += "selector " + std::to_string(s.KillerType) + " " + std::to_string(s.WeaponType) + " " +
             std::to_string(s.PowerType) + " " + std::to_string(s.KillerGender) + " " +
             std::to_string(s.VictimGender) + " " + std::to_string(s.BodyState) + ":";
      list(SelectorMessages(st, s));
    }
    // The list is walked from its head, and the expected tables give Substitutions in the order
    // the file defines them. An empty list has a null head and prints no line at all.
    for (const Substitution* s = st.SubstitutionList; s; s = s->Next) {
      out.append("substitution [").append(s->Name).append("]:");
      list(s->Entries);
    }
    out += "connect " + std::to_string(st.ConnectCount) + ":";
    list(st.ConnectMessages);
    out += "disconnect " + std::to_string(st.DisconnectCount) + ":";
    list(st.DisconnectMessages);
    // Line feeds inside the welcome text are printed as they are, so an expected table for a
    // one-line welcome reads "[Hello\n]\n", with the closing bracket on a line of its own.
    out += "welcome " + std::to_string(st.WelcomeSeconds) + ": [" + st.WelcomeText + "]\n";
    return out;
  }
};

// ---- Commands, selector lines, welcome seconds ------------------------------

TEST(ClassifyCommandTest, WordsArePrefixesTriedInOrder) {
  // The text is what follows the colon of a command line. A keyword must stand complete at its
  // start, in any letter case, and whatever comes after it is ignored.
  struct Case {
    std::string_view text;
    Command expected;
  };
  // The first character can decide alone: a blank makes a selector line, so " End" is a selector
  // and not the end command, while a tab in the same place is unknown. "En" and "Substitution"
  // each lack the last letter of their keyword and are unknown, but "Connections" passes because
  // it begins with "Connect".
  const Case kCases[] = {
      {" E * * * * *", kSelectorCommand},
      {" ", kSelectorCommand},
      {"End", kEndCommand},
      {"end", kEndCommand},
      {"ENDING", kEndCommand},
      {"Welcome 30", kWelcomeCommand},
      {"welcomed", kWelcomeCommand},
      {"Connect", kConnectCommand},
      {"Connections", kConnectCommand},
      {"DISCONNECT", kDisconnectCommand},
      {"Substitutions", kSubstitutionsCommand},
      {"Include x.txt", kIncludeCommand},
      {"En", kUnknownCommand},
      {"Substitution", kUnknownCommand},
      {"\tE * * * * *", kUnknownCommand},
      {"", kUnknownCommand},
      {"#End", kUnknownCommand},
      {" End", kSelectorCommand},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.expected, ClassifyCommand(c.text));
  }
}

// One selector line, with the six codes it must give and the exact reports it must cause. A code
// of 0 stands for a field that was not recognised, and each 0 in the table has its own report in
// the log column.
struct SelectorCase {
  std::string_view text;  // after ": "
  int codes[6];           // killer type, weapon, power, killer, victim, body
  const char* log;        // reported under line 12
};

// One blank or one tab separates fields, and letter case does not matter. In " E Blaster * M F G"
// the first blank ends an empty field, so E is read as the weapon (59), Blaster as the power (0),
// * as the killer's gender (4), M as the victim's gender (1) and F as the body state (0). G would
// be a seventh field and is not read, just like "trailing words" in the second case.
const SelectorCase kSelectorCases[] = {
    {"E Blaster * M F G", {3, 2, 1, 1, 2, 2}, ""},
    {"s sui q n * m trailing words", {2, 21, 2, 3, 4, 3}, ""},
    {"W\tlava\tN\t*\t*\t*", {4, 51, 3, 4, 4, 4}, ""},
    // Two blanks: an empty first field, and every other field moves right.
    {" E Blaster * M F G",
     {0, 59, 0, 4, 1, 0},
     "Parse Error in KillerType of line 12; value = ''\n"
     "-->Text:  E Blaster * M F G\n"
     "Parse Error in PowerType of line 12; value = 'Blaster'\n"
     "-->Text:  E Blaster * M F G\n"
     "Parse Error in BodyState of line 12; value = 'F'\n"
     "-->Text:  E Blaster * M F G\n"},
    // Three fields: the last three are empty.
    {"S Suicide *",
     {2, 21, 1, 0, 0, 0},
     "Parse Error in KillerGender of line 12; value = ''\n"
     "-->Text: S Suicide *\n"
     "Parse Error in VictimGender of line 12; value = ''\n"
     "-->Text: S Suicide *\n"
     "Parse Error in BodyState of line 12; value = ''\n"
     "-->Text: S Suicide *\n"},
    // A trailing separator ends the sixth field and leaves nothing after it.
    {"x zzz Q M F ",
     {0, 0, 2, 1, 2, 0},
     "Parse Error in KillerType of line 12; value = 'x'\n"
     "-->Text: x zzz Q M F \n"
     "Parse Error in WeaponType of line 12; value = 'zzz'\n"
     "-->Text: x zzz Q M F \n"
     "Parse Error in BodyState of line 12; value = ''\n"
     "-->Text: x zzz Q M F \n"},
};

TEST_F(LoaderTest, ParseSelectorLineReadsSixFieldsAndReportsUnknownOnes) {
  for (const SelectorCase& c : kSelectorCases) {
    SCOPED_TRACE(std::string(c.text));
    // The log and the error count keep growing over the cases, since the state is not reset
    // between them. Both are noted here so that each case is checked only on what it added.
    const std::size_t logBefore = Log().size();
    const int countBefore = State().ErrorCount;
    const Selector s = ParseSelectorLine(State(), c.text, 12);
    // The order of this array must match the order of the codes in SelectorCase, which is also the
    // order of the fields on the line. The loop below compares them by position and names the
    // failing field counted from 1.
    const int codes[6] = {s.KillerType,   s.WeaponType,   s.PowerType,
                          s.KillerGender, s.VictimGender, s.BodyState};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.codes[i], codes[i]) << "field " << i + 1;
    // Parsing the line fills in only the six codes. Messages join the selector later, from the
    // content lines that follow it in the file.
    EXPECT_EQ(0, s.MessageCount());
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(c.log, log);
    // Each report is two lines and one count.
    const int lines = static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    // None of the case texts contains a line feed, so the number of line feeds in the log is
    // exactly twice the number of reports. For the line with an extra leading blank that is 6 line
    // feeds, 3 reports and 3 added to ErrorCount.
    EXPECT_EQ(lines / 2, State().ErrorCount - countBefore);
  }
}

// Long fields: a separator in the last place of the first 64 characters,
// none in the next 64, and the rest of the fields after them.
TEST_F(LoaderTest, ParseSelectorLineReadsFieldsPastSixtyFourCharacters) {
  // E and 62 x's fill characters 1 to 63, and the blank is the 64th. The weapon field then runs
  // over characters 65 to 136, two letters and 70 more, so its separator lies beyond the next
  // block of 64. A reader that cut fields at 64 characters would take the rest of the weapon for
  // the power field and shift everything after it.
  const std::string text = "E" + Repeat('x', 62) + " ro" + Repeat('r', 70) + " q m\tf g";
  const Selector s = ParseSelectorLine(State(), text, 12);
  const int codes[6] = {s.KillerType,   s.WeaponType,   s.PowerType,
                        s.KillerGender, s.VictimGender, s.BodyState};
  // The long fields must give the same codes as short ones: only the beginning of a field is
  // matched, so the x's after E and the r's after "ro" change nothing.
  const int expected[6] = {text::killer::kEnemy, text::weapon::kRocketLauncher, text::power::kQuad,
                           text::gender::kMale,  text::gender::kFemale,         text::body::kGib};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], codes[i]) << "field " << i + 1;
  EXPECT_EQ("", Log());

  // Three fields, the last one past 128 characters: three empty ones follow.
  const std::string shortLine = "W lava" + Repeat('l', 126) + " n";
  // The line has 134 characters: "W lava" and 126 l's make 132, then come a blank and n. The
  // echoed text in each report must hold all of them, which is why the expected note is built from
  // the whole line.
  ParseSelectorLine(State(), shortLine, 13);
  const std::string note = "-->Text: " + shortLine + "\n";
  EXPECT_EQ("Parse Error in KillerGender of line 13; value = ''\n" + note +
                "Parse Error in VictimGender of line 13; value = ''\n" + note +
                "Parse Error in BodyState of line 13; value = ''\n" + note,
            Log());
}

// The caller passes the code it has already looked up, and that code alone decides whether a
// report is made. Any field text paired with a code other than 0 stays silent and uncounted. The
// field is passed as a part of the line, and the report shows both.
TEST_F(LoaderTest, ReportFieldErrorSpeaksOnlyForCodeZero) {
  const std::string_view known = "E * * * * *", unknown = "? * * * * *";
  ReportFieldError(State(), 3, known, "KillerType", known.substr(0, 1), 4);
  EXPECT_EQ("", Log());
  ReportFieldError(State(), 0, unknown, "KillerType", unknown.substr(0, 1), 4);
  EXPECT_EQ(
      "Parse Error in KillerType of line 4; value = '?'\n"
      "-->Text: ? * * * * *\n",
      Log());
  EXPECT_EQ(1, State().ErrorCount);
}

// The text is what follows the word Welcome. A number below 1 becomes 2 and not 1, although 1
// itself is accepted; numbers above 999 become 999; text without a leading number gives 5. None of
// this is reported or counted.
TEST_F(LoaderTest, ParseWelcomeSecondsClampsAndDefaults) {
  struct Case {
    std::string_view text;
    int seconds;
  };
  // "30s" is read as 30 because reading stops at the first character that is not a digit.
  // 99999999999 does not fit a 32-bit int, so the limit has to hold without the value wrapping
  // round first.
  const Case kCases[] = {
      {" 0", 2},     {" -5", 2},    {" 1", 1},      {" 30s", 30},
      {" 998", 998}, {" 999", 999}, {" 1000", 999}, {" 99999999999", 999},
      {" word", 5},  {"", 5},       {"\t 12", 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    // 77 is not an expected result of any case, so a call that left the old value in place would
    // fail the comparison instead of passing by luck.
    State().WelcomeSeconds = 77;
    ParseWelcomeSeconds(State(), c.text);
    EXPECT_EQ(c.seconds, State().WelcomeSeconds);
  }
  EXPECT_EQ("", Log());
  EXPECT_EQ(0, State().ErrorCount);
}

// ---- Every report of the loader, with what it leaves in the tables ----------

struct LoadCase {
  const char* name;
  // The whole definition text, given to LoadObitText. Line numbers in the expected log count from
  // 1 at its first line, so inserting a line here means changing every later number in that case.
  std::string contents;
  std::string log;
  // Warnings appear in the log without being counted, so this can be smaller than the number of
  // reports: a Welcome without seconds logs one line and leaves 0 here.
  int count;           // added to ErrorCount
  std::string tables;  // Describe() after the load
};

// What a load leaves when it finds no messages and no Welcome. The counts are 0, not the -1 they
// hold before any load. This string must be defined above kLoadCases, which joins it to its own
// strings while it is being initialised; objects in one source file are initialised in the order
// they are written.
const std::string kNoTables =
    "connect 0:\n"
    "disconnect 0:\n"
    "welcome 5: [Varnook 1.4]\n";

// With MaxObitMessages 10 and MaxConnectMessages 5, the smallest settings.
const LoadCase kLoadCases[] = {
    {"unrecognised commands go back to expecting a command",
     ":Connect\n:Bogus\n:\tE * * * * *\n:\nstray\n",
     "ERROR: Couldn't understand command at line 2.\n"
     "-->:Bogus\n"
     "ERROR: Couldn't understand command at line 3.\n"
     "-->:\tE * * * * *\n"
     "ERROR: Couldn't understand command at line 4.\n"
     "-->:\n"
     "ERROR: ignoring non-comment line 5; expecting command\n"
     "--> stray\n",
     4, kNoTables},
    {"content lines before any command, after End and after Include",
     "before\n:Connect\n$N in\n:End\n after end\n:Include more.txt\n$N in\n",
     "ERROR: ignoring non-comment line 1; expecting command\n"
     "--> before\n"
     "ERROR: ignoring non-comment line 5; expecting command\n"
     "-->  after end\n"
     "ERROR: ignoring non-comment line 7; expecting command\n"
     "--> $N in\n",
     3,
     "connect 1: [$N in]\n"
     "disconnect 0:\n"
     "welcome 5: [Varnook 1.4]\n"},
    {"a selector with unknown fields is stored all the same",
     "# comment\n: E Blaster Z M F\n$K hit $V.\n",
     "Parse Error in PowerType of line 2; value = 'Z'\n"
     "-->Text: E Blaster Z M F\n"
     "Parse Error in BodyState of line 2; value = ''\n"
     "-->Text: E Blaster Z M F\n",
     2, "selector 3 2 0 1 2 0: [$K hit $V.]\n" + kNoTables},
    {"a [name] under a selector finds only Substitutions above it",
     ": E * * * * *\n[later]\n:Substitutions\n[later]\n$V fell\n"
     ": E * * * * *\n[LATER\n",
     "ERROR: line 2: unknown obit substitution: later\n", 1,
     "selector 3 80 1 4 4 4:\n"
     "selector 3 80 1 4 4 4: [$V fell]\n"
     "substitution [later]: [$V fell]\n" +
         kNoTables},
    {"a full selector: copying stops, templates are dropped, empty copies say "
     "nothing",
     ":Substitutions\n[three]\n$V one\n$V two\n$V three\n[none]\n"
     ": * * * * * *\n" +
         Numbered("m", 9) + "[three]\n$V dropped\n[none]\n",
     "ERROR: line 17: Exceeded MaxObitMessages.  Increase its value in Varnook.ini\n"
     "--> three\n"
     "ERROR: Line 18: Exceeded MaxObitMessages.  Increase its value in Varnook.ini\n"
     "--> $V dropped\n",
     2,
     "selector 1 80 1 4 4 4: [m1] [m2] [m3] [m4] [m5] [m6] [m7] [m8] [m9] "
     "[$V one]\n"
     "substitution [three]: [$V one] [$V two] [$V three]\n"
     "substitution [none]:\n" +
         kNoTables},
    {"full join and leave tables drop the extra templates",
     ":Connect\n" + Numbered("$N c", 6) + ":Disconnect\n" + Numbered("$N d", 6),
     "ERROR: line 7; Exceeded maximum number of Connect messages\n"
     "---> $N c6\n"
     "ERROR: line 14; Exceeded maximum number of Disconnect messages\n"
     "---> $N d6\n",
     2,
     "connect 5: [$N c1] [$N c2] [$N c3] [$N c4] [$N c5]\n"
     "disconnect 5: [$N d1] [$N d2] [$N d3] [$N d4] [$N d5]\n"
     "welcome 5: [Varnook 1.4]\n"},
    {"a Welcome without seconds warns, without a count", ":Welcome\nHello\n",
     "Warning: Welcome will last default 5 seconds\n", 0,
     "connect 0:\ndisconnect 0:\nwelcome 5: [Hello\n]\n"},
    {"a Welcome followed by a blank has seconds, even if none are read", ":Welcome \nHello\n", "",
     0, "connect 0:\ndisconnect 0:\nwelcome 5: [Hello\n]\n"},
    // Lines of 255 characters: each one's line feed is a line of its own.
    {"the welcome text stays below 1024 characters; a shorter line still fits",
     ":Welcome 9\n" + Repeat('a', 255) + "\n" + Repeat('b', 255) + "\n" + Repeat('c', 255) + "\n" +
         Repeat('d', 255) + "\n" + Repeat('e', 254) + "\n",
     "ERROR: line 8; Exceeded maximum number of characters in welcome\n"
     "---> " +
         Repeat('d', 255) + "\n\n",
     1,
     "connect 0:\ndisconnect 0:\nwelcome 9: [" + Repeat('a', 255) + "\n" + Repeat('b', 255) + "\n" +
         Repeat('c', 255) + "\n" + Repeat('e', 254) + "\n]\n"},
    {"a Substitution entry before any [name] line", ":Substitutions\norphan\n[s]\nkept\n",
     "ERROR: line 2: Substitution entry without definition\n"
     "---> orphan\n",
     1, "substitution [s]: [kept]\n" + kNoTables},
    {"a Substitution takes MaxObitMessages entries", ":Substitutions\n[s]\n" + Numbered("e", 11),
     "ERROR: line 13: Substitution exceeded max 10 per definition\n"
     "       Set MaxObitMessages in Varnook.ini to a higher number\n"
     "---> e11\n",
     1, "substitution [s]: [e1] [e2] [e3] [e4] [e5] [e6] [e7] [e8] [e9] [e10]\n" + kNoTables},
    {"the current Substitution outlives its section; same names are both kept",
     ":Substitutions\n[w]\naxe\n:Connect\n$N in\n:Substitutions\nbow\n"
     "[W]\nnever found\n[]\nempty name\n: E * * * * *\n[w]\n[]\n",
     "", 0,
     "selector 3 80 1 4 4 4: [axe] [bow] [empty name]\n"
     "substitution [w]: [axe] [bow]\n"
     "substitution [W]: [never found]\n"
     "substitution []: [empty name]\n"
     "connect 1: [$N in]\n"
     "disconnect 0:\n"
     "welcome 5: [Varnook 1.4]\n"},
    {"templates are checked as they are stored, copies under the [name] line",
     ":Substitutions\n[s]\n$Q by %t%\n:Connect\n$N and $V\n"
     ": E * * * * *\n$V by %s%\n[s]\n[s]\n",
     "ERROR: line 5: Can't understand $ specifier starting with '$V'\n"
     "--> $N and $V\n"
     "ERROR: line 8: Substitution 't' not defined!\n"
     "--> $Q by %t%\n"
     "ERROR: line 9: Substitution 't' not defined!\n"
     "--> $Q by %t%\n",
     3,
     "selector 3 80 1 4 4 4: [$V by %s%] [$Q by %t%] [$Q by %t%]\n"
     "substitution [s]: [$Q by %t%]\n"
     "connect 1: [$N and $V]\n"
     "disconnect 0:\n"
     "welcome 5: [Varnook 1.4]\n"},
    {"two Welcome sections: the last one's text and seconds",
     ":Welcome 40\nfirst\n:Connect\n   \n:Welcome 1000\nsecond\n  third\n", "", 0,
     "connect 1: [   ]\n"
     "disconnect 0:\n"
     "welcome 999: [second\n  third\n]\n"},
    {"a Welcome section without lines empties the welcome text", ":Welcome 0\n:End\n", "", 0,
     "connect 0:\ndisconnect 0:\nwelcome 2: []\n"},
};

TEST_F(LoaderTest, ReportsEveryProblemAndKeepsWhatIsGood) {
  // The welcome limit traced: three lines of 255 characters, each stored with a line feed, make
  // 768. The line of d's needs 256 more, which would give 1024, and is refused. The line of 254
  // e's needs 255, which gives 1023, and is taken. The lone line feeds that follow the
  // 255-character lines advance the line number but add nothing to the text.
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so that the count and the tables show this case alone. The
    // assignment also drops the log stream and the limits, which therefore have to be set again
    // before the load.
    State() = ObitState{};
    State().LogFile = log_;
    State().MaxObitMessages = 10;
    State().MaxConnectMessages = 5;
    const std::size_t logBefore = Log().size();
    const std::string out = Load(c.contents);
    EXPECT_EQ(c.log, Log().substr(logBefore));
    EXPECT_EQ(c.count, State().ErrorCount);
    EXPECT_EQ(c.tables, Describe());
    // The summary depends on ErrorCount, not on whether anything was logged. A load that only
    // warns prints just the closing line, and that line is printed after a load with errors too.
    const std::string summary = c.count == 0
                                    ? ""
                                    : "\n\n\n\nVarnook ERROR: Found " + std::to_string(c.count) +
                                          " parse errors.\nCheck Tuskarel.txt\n\n\n\n";
    EXPECT_EQ(summary + "Varnook loaded.\n", out);
  }
}

// Comparing the data pointers proves that a [name] line stores a view of the entry's characters
// and not a second copy of them. The texts must therefore live as long as any selector that took
// them.
TEST_F(LoaderTest, SelectorCopiesShareTheSubstitutionTexts) {
  Load(":Substitutions\n[s]\none\n: E * * * * *\n[s]\n");
  ASSERT_EQ(1, State().Selectors[0].MessageCount());
  EXPECT_EQ(State().SubstitutionList->Entries[0].data(), SelectorMessages(State(), State().Selectors[0])[0].data());
}

// ---- Lines as the reader splits them ---------------------------------------

struct LineCase {
  const char* name;
  std::string contents;  // loaded after ":Connect\n"
  // The expected templates, in order. A line too long for one read appears here as several
  // templates, because each piece is stored as a line in its own right.
  std::vector<std::string> templates;
  int strayLine;  // the number of the stray line that follows them
};

// CR LF counts as a single line feed before the length is measured: 254 characters with CR LF
// still fit one read, and the stray line stays at 4. A CR elsewhere in a line is an ordinary
// character. The text with the NUL is built with its length, 13, because a plain literal would end
// at the NUL.
const LineCase kLineCases[] = {
    {"254 characters", Repeat('a', 254) + "\n", {Repeat('a', 254)}, 4},
    // A read takes 255 characters with the line feed: after 255 others the
    // line feed is read alone, an empty line that still counts.
    {"255 characters", Repeat('a', 255) + "\n", {Repeat('a', 255)}, 5},
    {"256 characters are two lines", Repeat('a', 256) + "\n", {Repeat('a', 255), "a"}, 5},
    {"300 characters are two lines",
     Repeat('a', 255) + Repeat('b', 45) + "\n",
     {Repeat('a', 255), Repeat('b', 45)},
     5},
    {"CR LF after 254 characters", Repeat('a', 254) + "\r\n", {Repeat('a', 254)}, 4},
    {"CR LF after 255 characters", Repeat('a', 255) + "\r\n", {Repeat('a', 255)}, 5},
    {"CR LF, and a lone CR kept", "$N\rin\r\n$N out\r\n", {"$N\rin", "$N out"}, 5},
    {"blanks are a template, nothing is trimmed", "  $N  \n\t\n", {"  $N  ", "\t"}, 5},
    {"a NUL ends its piece", std::string("$N in\0junk\n$N", 13) + "\n", {"$N in", "$N"}, 5},
};

// Every template is kept where it lies in the text the load keeps (the file
// as read, or a copy of a text from memory) and ended there by a zero byte,
// which must never overwrite the first character of the next piece.
TEST_F(LoaderTest, LinesAreSplitAndNumberedAsRead) {
  ScratchFolder folder;
  for (const LineCase& c : kLineCases) {
    // Both ways in must split the same text alike, so every case runs once through LoadObitText
    // and once through a real file read by LoadObitFile.
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from the file" : ", from memory"));
      State() = ObitState{};
      State().LogFile = log_;
      const std::size_t logBefore = Log().size();
      // The closing :End makes the last line a stray one whatever the case contains, and the
      // report about it carries the line number to check.
      const std::string contents = ":Connect\n" + c.contents + ":End\nstray\n";
      if (fromFile) {
        folder.Write("Obits.txt", contents);
        State().DataDirPrefix = folder.Path();
        testing::internal::CaptureStdout();
        LoadObitFile();
        testing::internal::GetCapturedStdout();
      } else {
        Load(contents);
      }
      // Copied into strings so that the comparison is made on the characters, and so that a
      // failure prints the lists.
      const std::vector<std::string> stored(State().ConnectMessages.begin(),
                                            State().ConnectMessages.end());
      EXPECT_EQ(c.templates, stored);
      // Every stored template is also a C text of just its characters.
      for (std::string_view t : State().ConnectMessages) EXPECT_EQ(t.size(), std::strlen(t.data()));
      EXPECT_EQ("ERROR: ignoring non-comment line " + std::to_string(c.strayLine) +
                    "; expecting command\n--> stray\n",
                Log().substr(logBefore));
    }
  }
}

// A selector's templates, split from a long line or copied by a [name] line
// from a long entry, read back as loaded, each a C text; and they outlive the
// next load into the same state (the sanitizer build sees a dangling one).
TEST_F(LoaderTest, SelectorTemplatesReadAsLoadedAndOutliveTheNextLoad) {
  // Both long lines are one character or more over a single read. The 256-character entry becomes
  // two entries, 255 e's and "E", and the 257-character template becomes 255 a's and "bb". With
  // "$V died" and the two copied entries the selector must hold five messages.
  const std::string contents = ":Substitutions\n[s]\n" + Repeat('e', 255) + "E\n: * * * * * *\n" +
                               Repeat('a', 255) + "bb\n$V died\n[s]\n";
  const std::vector<std::string> expected = {Repeat('a', 255), "bb", "$V died", Repeat('e', 255),
                                             "E"};
  ScratchFolder folder;
  folder.Write("Obits.txt", contents);
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from the file" : "from memory");
    State() = ObitState{};
    State().LogFile = log_;
    State().DataDirPrefix = folder.Path();
    if (fromFile) {
      testing::internal::CaptureStdout();
      LoadObitFile();
      testing::internal::GetCapturedStdout();
    } else {
      Load(contents);
    }
    ASSERT_EQ(1u, State().Selectors.size());
    // The views are taken out of the list into a vector of their own, still as views and not as
    // strings. After the second load only the characters they point to matter, and those must
    // still be there.
    const MessageList messages = SelectorMessages(State(), State().Selectors[0]);
    const std::vector<std::string_view> views(messages.begin(), messages.end());
    EXPECT_EQ(expected, std::vector<std::string>(views.begin(), views.end()));
    for (std::string_view m : views) EXPECT_EQ(m.size(), std::strlen(m.data()));
    // This load replaces the selectors of the same state, and its 300 x's bring new text into it.
    // If the first load's text were released or overwritten, the comparison that follows would
    // read wrong or freed characters.
    Load(": * * * * * *\n" + Repeat('x', 300) + "\n");
    EXPECT_EQ(expected, std::vector<std::string>(views.begin(), views.end()));
  }
}

// The last line has no line feed that could give its place to the ending zero byte, so a careless
// split would cut "$N out" to five characters. The length of 6 is checked with strlen, which also
// shows that a zero byte follows the text.
TEST_F(LoaderTest, ALastLineWithoutLineFeedKeepsItsLastCharacter) {
  const std::string contents = ":Connect\n$N in\n:Disconnect\n$N out";
  Load(contents);
  EXPECT_EQ("connect 1: [$N in]\ndisconnect 1: [$N out]\nwelcome 5: [Varnook 1.4]\n", Describe());
  EXPECT_EQ(6u, std::strlen(State().DisconnectMessages.at(0).data()));
  // From the file, the last template ends where the file's text ends.
  ScratchFolder folder;
  // The same contents go through the file path as well, where the template ends at the very end of
  // what was read and the zero byte has to fit behind it.
  folder.Write("Obits.txt", contents);
  State() = ObitState{};
  State().LogFile = log_;
  State().DataDirPrefix = folder.Path();
  testing::internal::CaptureStdout();
  LoadObitFile();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("connect 1: [$N in]\ndisconnect 1: [$N out]\nwelcome 5: [Varnook 1.4]\n", Describe());
  EXPECT_EQ(6u, std::strlen(State().DisconnectMessages.at(0).data()));
}

// ---- The selector limit -----------------------------------------------------

TEST_F(LoaderTest, AFullSelectorTableStopsTheReading) {
  State().MaxSelectors = 500;
  // 499 selectors fit beside the end marker; the 500th is line 999.
  std::string contents;
  for (int i = 0; i < 499; ++i) contents += ": E * * * * *\n$V " + std::to_string(i) + "\n";
  // The text after the selector that does not fit would change the result if it were read: the
  // template would land on the last good selector, the Connect section would store a message, and
  // :Bogus would add a second error. The checks below show that none of this happens.
  contents += ": S * * * * *\n$V never\n:Connect\n$N never\n:Bogus\n";
  const std::string out = Load(contents);
  EXPECT_EQ("Varnook Error: Exceeded Max Obits 500 in line 999\n", Log());
  EXPECT_EQ(1, State().ErrorCount);
  ASSERT_EQ(499u, State().Selectors.size());
  EXPECT_EQ(text::killer::kEnemy, State().Selectors.back().KillerType);
  ASSERT_EQ(1, State().Selectors.back().MessageCount());
  // The last selector stored is the one numbered 498, with its own template and nothing added from
  // the refused one.
  EXPECT_EQ("$V 498", SelectorMessages(State(), State().Selectors.back())[0]);
  // The count is 0 and not -1: the load had begun and reset the table, and then stopped before
  // reaching the Connect section.
  EXPECT_EQ(0, State().ConnectCount);
  EXPECT_EQ(
      "\n\n\n\nVarnook ERROR: Found 1 parse errors.\nCheck Tuskarel.txt\n\n\n\n"
      "Varnook loaded.\n",
      out);
}

// ---- The file: banner, summary, missing file ------------------------------

TEST_F(LoaderTest, LoadsAFileAndSummarisesOnStandardOutput) {
  const std::string out = LoadFile("full");
  EXPECT_EQ(std::string(kBanner) +
                "\n\n\n\nVarnook ERROR: Found 3 parse errors.\nCheck Tuskarel.txt\n\n\n\n"
                "Varnook loaded.\n",
            out);
  // The first line is a warning and is not part of the three errors in the summary. It speaks of 5
  // seconds although the tables end with 30, because a report tells what was found at that point
  // of the file and not the final setting.
  EXPECT_EQ(
      "Warning: Welcome will last default 5 seconds\n"
      "ERROR: line 18: Can't understand $ specifier starting with '$X bags packed.'\n"
      "--> $N leaves, $HIS $X bags packed.\n"
      "ERROR: line 21: Can't understand $ specifier starting with '$Z axe'\n"
      "--> $Z axe\n"
      "ERROR: ignoring non-comment line 24; expecting command\n"
      "--> stray line\n",
      Log());
  EXPECT_EQ(3, State().ErrorCount);
  // Templates are stored with their % and $ parts unreplaced, such as "%place% sword"; they are
  // filled in when a message is rendered. A template with an unknown specifier is reported and
  // kept all the same.
  EXPECT_EQ(
      "selector 3 2 1 1 2 2: [$K blasted $V.] [$Z axe] [%place% sword]\n"
      "selector 4 51 1 4 4 4: [$V melted in %place%.]\n"
      "substitution [weapon]: [$Z axe] [%place% sword]\n"
      "substitution [place]: [the pit]\n"
      "connect 3: [$N arrives.] [   ] [$N is back.]\n"
      "disconnect 1: [$N leaves, $HIS $X bags packed.]\n"
      "welcome 30: [Welcome to the arena.\n  Mind the lava.\n]\n",
      Describe());
}

// A readable file without any command still counts as a load: the connect and disconnect counts go
// from -1 to 0, unlike after a missing file.
TEST_F(LoaderTest, AFileOfCommentsLoadsNothingAndSaysNothingWrong) {
  EXPECT_EQ(std::string(kBanner) + "Varnook loaded.\n", LoadFile("comments"));
  EXPECT_EQ("", Log());
  // Without a Welcome command the welcome text keeps its default.
  EXPECT_EQ(kNoTables, Describe());
}

// LoadObitFile clears selectors and Substitutions before it opens the file, so both are gone here
// even though nothing was read. The welcome text and the counts of -1 are untouched.
// ReloadObitFiles behaves differently and keeps the live tables, as the reload tests check.
TEST_F(LoaderTest, AMissingFileLeavesTheStateAsItWas) {
  State().WelcomeText = "kept";
  State().Selectors.emplace_back();  // from an earlier load: cleared first
  State().SubstitutionList = NewSubstitution(State(), "old", nullptr);
  const std::string out = LoadFile("none");
  EXPECT_EQ(std::string(kBanner) +
                "Varnook Error: COULD NOT OPEN VARNOOK FILE "
                "testdata/loader/none/Obits.txt!\n",
            out);
  // The missing file is reported twice in different words, once on standard output and once in the
  // log, and it is not added to ErrorCount.
  EXPECT_EQ("ERROR: Could not open testdata/loader/none/Obits.txt!\n", Log());
  EXPECT_EQ(0, State().ErrorCount);
  EXPECT_EQ(
      "connect -1:\n"
      "disconnect -1:\n"
      "welcome 5: [kept]\n",
      Describe());
}

// What the engine prints goes to the stream the host chose, and nowhere
// when it chose none.
TEST_F(LoaderTest, PrintsOnTheChosenOutputStreamOnly) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(nullptr, out);
  // The first round prints to the temporary file and the second to no stream at all. The file is
  // compared only after both, so anything printed during the null round would show up as extra
  // text there or in the captured standard output.
  for (std::FILE* stream : {out, static_cast<std::FILE*>(nullptr)}) {
    SetObitOutput(stream);
    EXPECT_EQ(stream, ObitOutput());
    testing::internal::CaptureStdout();
    State().DataDirPrefix = "testdata/loader/none/";
    InitObitState();
    LoadObitFile();
    LoadObitText(State(), ":Bogus\n");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
  }
  // The output stream is a setting outside the state, so it would stay in force for the tests that
  // run afterwards unless it is put back here.
  SetObitOutput(stdout);
  std::string printed(4096, '\0');
  // C requires a repositioning or a flush between writing to a stream and reading from it; this
  // does both jobs, since it also returns to the start. The buffer of 4096 characters is then cut
  // to what was really read.
  std::rewind(out);
  printed.resize(std::fread(printed.data(), 1, printed.size(), out));
  std::fclose(out);
  EXPECT_EQ(
      "Varnook Error: Couldn't open testdata/loader/none/Varnook.ini.\n"
      "                Using default values.\n" +
          std::string(kBanner) +
          "Varnook Error: COULD NOT OPEN VARNOOK FILE testdata/loader/none/Obits.txt!\n"
          "\n\n\n\nVarnook ERROR: Found 1 parse errors.\nCheck Tuskarel.txt\n\n\n\n"
          "Varnook loaded.\n",
      printed);
}

// Each round repeats the whole load with one more allocation granted than the round before, so
// every allocation the load makes is the failing one once. Whatever the point of failure, the
// tables must stay consistent and the output must say where the loading stopped.
TEST_F(LoaderTest, RunningOutOfMemoryKeepsWhatWasLoaded) {
  std::string contents;
  // The file is read before any limit is set, so that only allocations of the load itself can
  // fail.
  ASSERT_TRUE(text::ReadWholeFile("testdata/loader/full/Obits.txt", contents));
  // Fail the first, the second, ... allocation of the load, until it needs
  // no more than it is given.
  for (long allowed = 0;; ++allowed) {
    SCOPED_TRACE(allowed);
    State() = ObitState{};
    State().LogFile = log_;
    testing::internal::CaptureStdout();
    // The limit is set last before the load and lifted with -1 directly after it. The captured
    // output, Describe() and the checks all allocate, and would fail or be counted if the limit
    // were still in force.
    Allocations().failures = 0;
    Allocations().allowed = allowed;
    LoadObitText(State(), contents);
    Allocations().allowed = -1;
    const std::string out = testing::internal::GetCapturedStdout();
    const ObitState& st = State();
    // The tables are whole and their counts agree with them.
    EXPECT_EQ(st.ConnectCount, static_cast<int>(st.ConnectMessages.size()));
    EXPECT_EQ(st.DisconnectCount, static_cast<int>(st.DisconnectMessages.size()));
    const std::string tables = Describe();  // reads every stored text
    // The complete tables of this file come to less than 600 characters, so a longer text would
    // mean that a count or a view is wrong.
    EXPECT_LE(tables.size(), 600u);
    // The closing line has exactly 16 characters. Without this check a shorter output would make
    // the unsigned subtraction on the next line wrap round, and substr would throw.
    ASSERT_GE(out.size(), 16u);
    EXPECT_EQ("Varnook loaded.\n", out.substr(out.size() - 16));
    // No failure means that the load got everything it asked for. It must then end with the usual
    // three errors and no word about memory, and the loop is done.
    if (Allocations().failures == 0) {
      EXPECT_EQ(3, st.ErrorCount);
      EXPECT_EQ(std::string::npos, out.find("memory"));
      break;
    }
    if (allowed == 0) {  // the first Substitution, at line 3, is never made
      EXPECT_EQ(
          "Varnook Error: Out of memory at line 3 of the definition file; the "
          "rest of it is not loaded.\n"
          "Varnook loaded.\n",
          out);
    }
    // rfind with position 0 tests only whether the output begins with the text. The line number is
    // left out because it changes with the allocation that failed.
    EXPECT_EQ(0u, out.rfind("Varnook Error: Out of memory at line ", 0)) << out;
    EXPECT_NE(std::string::npos,
              out.find(" of the definition file; the rest of it is not loaded.\n"));
    // Ends the test if the failures never stop, for example when a load retries an allocation
    // without limit, instead of looping for ever.
    ASSERT_LT(allowed, 1000) << "the load never finished";
  }
}

// Three problems are reported: the unknown command, the ? field and $Z. The first brings the count
// to INT_MAX, and the other two must leave it there, since adding to it would overflow a signed
// int, which is undefined.
TEST_F(LoaderTest, TheProblemCountStopsAtItsLargestValue) {
  State().ErrorCount = INT_MAX - 1;
  Load(":Bogus\n: ? * * * * *\n$Z\n");
  EXPECT_EQ(INT_MAX, State().ErrorCount);
}

// Flushing at once keeps the log complete if the program stops abruptly. The text contains both a
// warning and counted errors, because both kinds have to reach the file this way.
TEST_F(LoaderTest, EveryLogLineIsFlushedAtOnce) {
  Load(":Bogus\n:Welcome\n: ? * * * * *\n");
  // Read the file underneath the stream, without flushing it first.
  std::string seen(4096, '\0');
  // pread reads through the descriptor and so sees only what has left the stream's buffer. It
  // takes its own offset and does not move the position at which the stream goes on writing. A
  // failure returns -1, which must be caught before the conversion to an unsigned size below.
  const ssize_t n = pread(fileno(log_), seen.data(), seen.size(), 0);
  ASSERT_GE(n, 0);
  seen.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(
      "ERROR: Couldn't understand command at line 1.\n"
      "-->:Bogus\n"
      "Warning: Welcome will last default 5 seconds\n"
      "Parse Error in KillerType of line 3; value = '?'\n"
      "-->Text: ? * * * * *\n",
      seen);
}

// ---- What the host's problem handler receives ----------------------------------

// A Problem copied out of the handler call, whose views live only for it.
struct SeenProblem {
  int code;
  bool isWarning;
  std::string file;  // relative to the folder loaded
  // 0 when the problem concerns a whole file, such as one that could not be opened; otherwise the
  // line, counted from 1.
  int line;
  std::string message;
  std::string text;
};

// The test library needs this operator to compare two records with EXPECT_EQ, and finds it because
// it stands in the same namespace as the type. A field added to the record must be added here too,
// or differences in it go unnoticed.
bool operator==(const SeenProblem& a, const SeenProblem& b) {
  return a.code == b.code && a.isWarning == b.isWarning && a.file == b.file && a.line == b.line &&
         a.message == b.message && a.text == b.text;
}

// Used by the test library to print both records when a comparison fails.
std::ostream& operator<<(std::ostream& out, const SeenProblem& p) {
  return out << "{" << p.code << ", " << p.isWarning << ", " << p.file << ", " << p.line << ", \""
             << p.message << "\", \"" << p.text << "\"}";
}

// Loads from a scratch folder with a handler installed that collects every problem it is given, in
// the order of the calls. Tests write the two files they need, or leave them out, and compare the
// collected list.
class HandlerTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // The handler is a plain function with a context pointer, so a static method is registered and
    // the fixture itself travels as the context. The base class is set up first, so that its state
    // exists before the prefix is changed.
    SetProblemHandler(&HandlerTest::Collect, this);
    State().DataDirPrefix = folder_.Path();
  }
  void TearDown() override {
    // The handler is removed before the fixture goes away. If it stayed, the next problem reported
    // by any later test would call Collect with a pointer to a destroyed object.
    SetProblemHandler(nullptr, nullptr);
    LoaderTest::TearDown();
  }

  static void Collect(const Problem& p, void* context) {
    auto* self = static_cast<HandlerTest*>(context);
    std::string file(p.File);
    // The scratch folder's path differs from run to run, so it is cut off where the file name
    // begins with it, and the expected tables can name just "Obits.txt". A name without that
    // prefix is kept whole.
    if (file.rfind(self->folder_.Path(), 0) == 0) file.erase(0, self->folder_.Path().size());
    self->seen_.push_back(
        {p.Code, p.IsWarning, file, p.Line, std::string(p.Message), std::string(p.Text)});
  }

  ScratchFolder folder_;
  std::vector<SeenProblem> seen_;
};

// Varnook.ini: three values below their minimum, on lines 2 to 4.
const char kLowSettings[] =
    "# sizes\n"
    "MaxObitMessages=1\n"
    "MaxConnectMessages=2\n"
    "MaxSelectors=10\n";

// An Obits.txt with one of each problem the loader and the checks report;
// the selector table fills at its end.
std::string EveryProblemFile() {
  std::string file =
      "stray\n"       // 1
      ":Bogus\n"      // 2
      ":Welcome\n" +  // 3
      Repeat('w', 250) +
      "\n" +  // 4 to 7: 1004 characters with their line feeds
      Repeat('w', 250) + "\n" + Repeat('w', 250) + "\n" + Repeat('w', 250) + "\n" +
      Repeat('x', 30) + "\n" +                              // 8: would pass 1023
      ":Substitutions\n"                                    // 9
      "orphan\n"                                            // 10
      "[s]\n" +                                             // 11
      Numbered("e", 10) +                                   // 12 to 21
      "e11\n"                                               // 22
      ":Connect\n" +                                        // 23
      Numbered("c", 5) +                                    // 24 to 28
      "c6\n"                                                // 29
      ": x * * * * *\n"                                     // 30
      "[nobody]\n"                                          // 31
      "$V $Z\n"                                             // 32
      "%none%\n"                                            // 33
      "50%\n"                                               // 34
      "[s]\n"                                               // 35: 7 entries fit
      "more\n";                                             // 36
  for (int i = 0; i < 499; ++i) file += ": * * * * * *\n";  // 37 to 535; 535 is one too many
  return file;
}

// What the handler receives for those two files, in order.
const SeenProblem kEveryProblem[] = {
    {kSettingBelowMinimum, true, "Varnook.ini", 2, "Varnook Warning: Set MaxObitMessages to 10",
     "MaxObitMessages=1"},
    {kSettingBelowMinimum, true, "Varnook.ini", 3, "Varnook Warning: Set MaxConnectMessages to 5",
     "MaxConnectMessages=2"},
    {kSettingBelowMinimum, true, "Varnook.ini", 4, "Varnook Warning: Set MaxSelectors to 500",
     "MaxSelectors=10"},
    {kStrayLine, false, "Obits.txt", 1, "ERROR: ignoring non-comment line 1; expecting command",
     "stray"},
    {kUnknownCommandLine, false, "Obits.txt", 2, "ERROR: Couldn't understand command at line 2.",
     ":Bogus"},
    {kWelcomeWithoutSeconds, true, "Obits.txt", 3, "Warning: Welcome will last default 5 seconds",
     ":Welcome"},
    {kWelcomeTooLong, false, "Obits.txt", 8,
     "ERROR: line 8; Exceeded maximum number of characters in welcome", Repeat('x', 30) + "\n"},
    {kEntryWithoutSubstitution, false, "Obits.txt", 10,
     "ERROR: line 10: Substitution entry without definition", "orphan"},
    {kTooManyEntries, false, "Obits.txt", 22,
     "ERROR: line 22: Substitution exceeded max 10 per definition", "e11"},
    {kTooManyJoinMessages, false, "Obits.txt", 29,
     "ERROR: line 29; Exceeded maximum number of Connect messages", "c6"},
    {kSelectorField, false, "Obits.txt", 30, "Parse Error in KillerType of line 30; value = 'x'",
     "x * * * * *"},
    {kUnknownSubstitution, false, "Obits.txt", 31,
     "ERROR: line 31: unknown obit substitution: nobody", "nobody"},
    {kUnknownSpecifier, false, "Obits.txt", 32,
     "ERROR: line 32: Can't understand $ specifier starting with '$Z'", "$V $Z"},
    {kUndefinedSubstitution, false, "Obits.txt", 33,
     "ERROR: line 33: Substitution 'none' not defined!", "%none%"},
    {kUnclosedSubstitution, false, "Obits.txt", 34,
     "ERROR: line 34: Started substitution '%' with no closing %", "50%"},
    {kTooManyMessages, false, "Obits.txt", 35,
     "ERROR: line 35: Exceeded MaxObitMessages.  Increase its value in Varnook.ini", "s"},
    {kTooManyMessages, false, "Obits.txt", 36,
     "ERROR: Line 36: Exceeded MaxObitMessages.  Increase its value in Varnook.ini", "more"},
    {kTooManySelectors, false, "Obits.txt", 535,
     "Varnook Error: Exceeded Max Obits 500 in line 535", ": * * * * * *"},
};

TEST_F(HandlerTest, ReceivesEveryKindWithItsLineMessageAndText) {
  folder_.Write("Varnook.ini", kLowSettings);
  folder_.Write("Obits.txt", EveryProblemFile());
  testing::internal::CaptureStdout();
  // The settings have to be read before the definition file, because the loader applies their
  // limits: the values 1, 2 and 10 are raised to 10, 5 and 500, and the later line numbers in the
  // expected list rely on these raised values.
  InitObitState();
  LoadObitFile();
  testing::internal::GetCapturedStdout();
  // The list has 18 entries. Four are warnings, three from the settings file and one for the
  // Welcome without seconds, which leaves the 14 errors that ErrorCount must show. The sizes are
  // compared first with ASSERT so that the loop cannot index past the expected table.
  ASSERT_EQ(std::size(kEveryProblem), seen_.size());
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kEveryProblem[i], seen_[i]);
  }
  // Every counted problem once, and the log unchanged by the handler.
  EXPECT_EQ(14, State().ErrorCount);
  // A position of 0 means that the log starts with this text: a handler is called in addition to
  // the logging and does not replace it.
  EXPECT_EQ(0u, Log().find("Varnook Warning: Set MaxObitMessages to 10\n"
                           "Varnook Warning: Set MaxConnectMessages to 5\n"
                           "Varnook Warning: Set MaxSelectors to 500\n"
                           "ERROR: ignoring non-comment line 1; expecting command\n"
                           "--> stray\n"));
}

// Both missing files reach the handler, though neither counts and the
// settings file's is never in the log.
TEST_F(HandlerTest, MissingFilesAreHandedOnUncounted) {
  testing::internal::CaptureStdout();
  InitObitState();
  LoadObitFile();
  testing::internal::GetCapturedStdout();
  const std::string path = folder_.Path();
  // A missing settings file is only a warning, although its message says Error, because the
  // loading goes on with default values. A missing definition file is not a warning, yet it is not
  // counted either. Messages and texts carry the full path, so they are built from the folder
  // here.
  const SeenProblem expected[] = {
      {kSettingsFileMissing, true, "Varnook.ini", 0,
       "Varnook Error: Couldn't open " + path + "Varnook.ini.", path + "Varnook.ini"},
      {kDefinitionFileMissing, false, "Obits.txt", 0, "ERROR: Could not open " + path + "Obits.txt!",
       path + "Obits.txt"},
  };
  ASSERT_EQ(std::size(expected), seen_.size());
  for (std::size_t i = 0; i < seen_.size(); ++i) EXPECT_EQ(expected[i], seen_[i]) << i;
  EXPECT_EQ(0, State().ErrorCount);
  EXPECT_EQ("ERROR: Could not open " + path + "Obits.txt!\n", Log());
}

// ---- Reloading ---------------------------------------------------------------

class ReloadTest : public ObitTest {
 protected:
  void SetUp() override {
    ObitTest::SetUp();
    // This setting is global and not part of the state, so TearDown has to put standard output
    // back for the tests that follow.
    SetObitOutput(nullptr);  // banners and summaries, once per reload
    State().DataDirPrefix = folder_.Path();
    folder_.Write("Varnook.ini", "MaxObitMessages=12\n");
  }
  void TearDown() override {
    SetObitOutput(stdout);
    ObitTest::TearDown();
  }

  ScratchFolder folder_;
};

// The weapon Substitution has a single entry and the selector a single template, so the rendered
// obituary does not depend on the random choice and can be compared as a fixed text.
const char kGoodFile[] =
    ":Substitutions\n"
    "[weapon]\n"
    "rocket\n"
    ": * * * * * *\n"
    "$V met a %weapon%\n"
    ":Connect\n"
    "$N joined\n"
    ":Welcome 3\n"
    "Hello\n";

// Views of what a load handed out, and what they must still read.
struct LoadedViews {
  // These are views into the loaded state and not copies, on purpose: reading them again after a
  // later reload shows whether the text behind them is still alive and unchanged.
  std::string_view templateText, name, entry, join;
  const char* welcome;
  const char* rendered;

  // Only reads the views and renders nothing, so the check itself does not disturb the rendered
  // text it compares, and it can be repeated after a reload.
  void ExpectGood() const {
    EXPECT_EQ("$V met a %weapon%", templateText);
    EXPECT_EQ("weapon", name);
    EXPECT_EQ("rocket", entry);
    EXPECT_EQ("$N joined", join);
    EXPECT_STREQ("Hello\n", welcome);
    EXPECT_STREQ("Victim met a rocket", rendered);
  }
};

LoadedViews TakeGoodViews() {
  const ObitState& st = State();
  // at() throws when a table is empty, which gives a clear test failure if the load did not store
  // what was expected. The obituary is rendered now and only its pointer is kept, so no other
  // rendering may come between this call and the check.
  return {SelectorMessages(st, st.Selectors.at(0))[0],
          st.SubstitutionList->Name,
          st.SubstitutionList->Entries.at(0),
          st.ConnectMessages.at(0),
          st.WelcomeText.c_str(),
          ChooseObituary("Victim", "Killer", 3, 1, 1, 2, 3, 1)};
}

// Good file, missing file, broken file, good file again, three times over:
// a missing file keeps the live configuration and every view into it (the
// sanitizer build checks that none of them dangles), a readable file
// replaces it whatever its problems, and log and prefix stay.
TEST_F(ReloadTest, KeepsTheLiveConfigurationWhenTheFileIsMissing) {
  std::FILE* const log = State().LogFile;
  const ObitState* const live = &State();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    folder_.Write("Obits.txt", kGoodFile);
    ASSERT_TRUE(ReloadObitFiles());
    // The value comes from the Varnook.ini that SetUp wrote, which shows that a reload reads the
    // settings file as well as the definitions.
    EXPECT_EQ(12, State().MaxObitMessages);
    const LoadedViews good = TakeGoodViews();
    good.ExpectGood();

    folder_.Remove("Obits.txt");
    // The false result tells the caller that nothing was replaced. The views taken before this
    // call must read as before, and the counts must still be those of the good load.
    EXPECT_FALSE(ReloadObitFiles());
    good.ExpectGood();
    EXPECT_EQ(0, State().ErrorCount);
    EXPECT_EQ(1, State().ConnectCount);
    EXPECT_NE(std::string::npos,
              Log().rfind("ERROR: Could not open " + folder_.Path() + "Obits.txt!\n"));

    folder_.Write("Obits.txt", "stray\n: x * * * * *\n$Z\n");
    // True means that the file could be read, not that it had no problems. The count of 3 (stray
    // line, x and $Z) belongs to this file alone and is the same in every round, so it starts from
    // 0 with each reload. The views of the good load are not checked again here, because the
    // tables they point into have been replaced.
    ASSERT_TRUE(ReloadObitFiles());
    EXPECT_STREQ("Victim met a rocket", good.rendered);  // valid until the next rendering
    EXPECT_EQ(3, State().ErrorCount);
    ASSERT_EQ(1u, State().Selectors.size());
    EXPECT_EQ("$Z", SelectorMessages(State(), State().Selectors[0])[0]);
    EXPECT_EQ(nullptr, FindSubstitution("weapon"));
    EXPECT_EQ(0, State().ConnectCount);
    EXPECT_EQ(log, State().LogFile);
    EXPECT_EQ(folder_.Path(), State().DataDirPrefix);
    EXPECT_EQ(live, &State());  // the same record, with new contents
  }
}

// ---- Two states side by side ------------------------------------------------

// Two states loaded from different folders keep their own settings,
// templates, Substitutions, counts, logs and rendered texts; the default
// state is not touched by either.
TEST_F(ReloadTest, TwoStatesNeverTouchEachOther) {
  // The two folders differ in every checked value, in the limit, the weapon, the templates and the
  // number of errors, so anything that leaked from one state into the other would show.
  ScratchFolder other;
  folder_.Write("Obits.txt", kGoodFile);
  other.Write("Varnook.ini", "MaxObitMessages=15\n");
  other.Write("Obits.txt",
              ":Substitutions\n[weapon]\nsword\n: * * * * * *\n$K cut $V with a %weapon%\n$Z\n");
  std::FILE* otherLog = std::tmpfile();
  ASSERT_NE(nullptr, otherLog);
  ObitState a;
  a.LogFile = log_;
  a.DataDirPrefix = folder_.Path();
  ObitState b;
  b.LogFile = otherLog;
  b.DataDirPrefix = other.Path();
  InitObitState(a);
  LoadObitFile(a);
  InitObitState(b);
  LoadObitFile(b);

  EXPECT_EQ(12, a.MaxObitMessages);
  EXPECT_EQ(15, b.MaxObitMessages);
  EXPECT_EQ(0, a.ErrorCount);
  EXPECT_EQ(1, b.ErrorCount);  // $Z, in b's log only
  // State a writes to the fixture's own log, so an empty text here shows both that a had no
  // problems and that b's $Z did not go to the wrong stream.
  EXPECT_EQ("", Log());
  EXPECT_EQ("rocket", FindSubstitution(a, "weapon")->Entries.at(0));
  EXPECT_EQ("sword", FindSubstitution(b, "weapon")->Entries.at(0));
  EXPECT_EQ(nullptr, FindSubstitution("weapon"));  // the default state loaded nothing
  const char* fromA = ChooseObituary(a, "V", "K", 3, 1, 1, 2, 3, 1);
  text::SeedRandom(2);
  // State b holds two templates, and the second is the one with the unknown $Z. The first is
  // therefore named directly instead of leaving the choice to ChooseObituary.
  const char* fromB = RenderObituary(b, "V", "K", SelectorMessages(b, b.Selectors.at(0))[0], 1, 1, 3, 1);
  // The text from a is compared only after b has rendered its own. It would read as b's sentence
  // if the two states shared one buffer for rendered texts, and the pointers are compared for the
  // same reason.
  EXPECT_STREQ("V met a rocket", fromA);
  EXPECT_STREQ("K cut V with a sword", fromB);
  EXPECT_NE(fromA, fromB);
  JoinBuffer work{}, out{};
  RenderRandomJoin(a, a.ConnectMessages, a.ConnectCount, "P", 1, work, out);
  EXPECT_STREQ("P joined", out.data());
  // State b was loaded without a Connect section, so its count is 0 and the standard sentence is
  // used, with a line feed at its end. The text from a has none, because stored templates are kept
  // without theirs. Both calls write to the caller's buffers, so the first result is checked
  // before the second call replaces it.
  RenderRandomJoin(b, b.ConnectMessages, b.ConnectCount, "P", 1, work, out);
  EXPECT_STREQ("P entered the game\n", out.data());
  // Still -1, the value from before any load: the calls that were given a and b never fell back on
  // the default state.
  EXPECT_EQ(-1, State().ConnectCount);
  std::fclose(otherLog);
}

}  // namespace
}  // namespace grindle::obit
