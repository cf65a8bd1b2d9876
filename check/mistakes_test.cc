// SPDX-License-Identifier: MIT
// The mistakes the engine loads in silence, and files it cannot read as
// text: each gives its finding at the line and column of what it is about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/engine_walk.h"
#include "check/internal.h"
#include "check/test_util.h"

namespace grindle::check {
namespace {

struct MistakeCase {
  const char* operand;  // under testdata/
  std::string expected;
};

const MistakeCase kMistakeCases[] = {
    // Each mistake once, at its text; what is meant passes: a comment in
    // the first column, a number after :Welcome, markup that a template and
    // the entry it brings in open and close together, $HIS in a join entry.
    {"mistakes.txt",
     "testdata/mistakes.txt:1:10: warning: 'to the Mudpit' after ':Welcome' is no number of "
     "seconds: the engine drops these words and the welcome lasts its default time; write the "
     "seconds here and the text on the lines below [welcome-text-as-seconds]\n"
     "testdata/mistakes.txt:6:1: error: '%fried%' in an entry that a reference brings in is "
     "never filled in: the engine fills in references one level deep, so the game shows "
     "'%fried%' as written; copy the words of its entries here instead [reference-in-entry]\n"
     "testdata/mistakes.txt:7:1: warning: '<b>' turns highlighting on and nothing turns it off: "
     "the game shows the rest of the message highlighted; add '</b>' where it should end "
     "[unbalanced-markup]\n"
     "testdata/mistakes.txt:8:1: error: '$X roasted' in an entry that an obituary template "
     "brings in with a reference begins no specifier of an obituary template, and rendering "
     "leaves it unfilled [unknown-specifier-in-entry]\n"
     "testdata/mistakes.txt:11:1: error: '$V's own' in an entry that a join or leave template "
     "brings in with a reference begins no specifier of a join or leave template, and rendering "
     "leaves it unfilled; '$V' is an obituary specifier: did you mean '$N'? "
     "[unknown-specifier-in-entry]\n"
     "testdata/mistakes.txt:17:13: error: '$HISV' is an obituary specifier: a join or leave "
     "template reads '$HIS' and then 'V' as text, so the game shows 'hisV' for a male player; "
     "did you mean '$HIS'? [obituary-specifier-in-join]\n"
     "testdata/mistakes.txt:22:18: warning: '<b' is no marker without its '>', and the game "
     "shows it as written; write '<b>' [unbalanced-markup]\n"
     "testdata/mistakes.txt:22:26: warning: '</b>' turns highlighting off where it is not on, "
     "and the engine drops it: is the '<b>' before it misspelt? [unbalanced-markup]\n"
     "testdata/mistakes.txt:23:3: warning: the blanks before '#' make this line no comment: the "
     "engine reads it as a template, which the game shows as written; put the '#' in the first "
     "column [indented-comment]\n"
     "testdata/mistakes.txt:26:8: error: Can't understand $ specifier starting with '$N'; '$N' is "
     "a join and leave specifier: did you mean '$V' or '$K'? [unknown-specifier]\n"
     "testdata/mistakes.txt:29:12: note: '$K' names the killer, but only environment deaths "
     "choose this selector, and they have no killer: what the game shows there is the server's "
     "choice (grindle shows 'Killer') [killer-in-environment-death]\n"
     "testdata/mistakes.txt:30:2: note: an entry of [doom]: '$K' names the killer, but only "
     "environment deaths choose this selector, and they have no killer: what the game shows "
     "there is the server's choice (grindle shows 'Killer') [killer-in-environment-death]\n"
     "testdata/mistakes.txt:32:14: note: '$HISK' names the killer, but only environment deaths "
     "choose this selector, and they have no killer: what the game shows there is the server's "
     "choice (grindle shows 'Killer') [killer-in-environment-death]\n"},
};

TEST(SilentMistakesTest, Fixtures) {
  for (const MistakeCase& c : kMistakeCases) {
    SCOPED_TRACE(c.operand);
    const Result result = CheckFiles(PathsFor(std::string("testdata/") + c.operand));
    ASSERT_TRUE(result.DefinitionsRead);
    EXPECT_EQ(c.expected, Written(WriteGnu, result.Diagnostics));
    // The answers the notes of killers rest on are the engine's own.
    EXPECT_EQ("", CompareCoverageWithEngine(result.Engine->Record()));
  }
}

// A quick fix puts the one specifier meant in place of the whole one written.
TEST(SilentMistakesTest, SuggestionsReplaceTheSpecifierWritten) {
  const Paths paths{"fix/Obits.txt", "fix/Varnook.ini"};
  const std::string settings;
  const Result result =
      CheckText(paths, ":Connect\n$HISK gun\n$Vx came\n: * * * * * *\n$N died\n", &settings);
  std::vector<std::tuple<int, int, int, std::string>> fixes;  // line, column, length
  for (const Diagnostic& d : result.Diagnostics)
    if (!d.Suggestion.empty()) fixes.emplace_back(d.Line, d.Column, d.Length, d.Suggestion);
  EXPECT_EQ((std::vector<std::tuple<int, int, int, std::string>>{{2, 1, 5, "$HIS"},
                                                                 {3, 1, 2, "$N"}}),
            fixes);
}

// A [name] line copies the Substitution defined above it, also one of a
// Substitutions section that follows an earlier copy's: the walk knows
// every '[' line above its place, not only those above the first copy.
TEST(SilentMistakesTest, KillerInCopiesOfSubstitutionsDefinedBetweenThem) {
  const Paths paths{"fix/Obits.txt", "fix/Varnook.ini"};
  const std::string settings;
  const Result result = CheckText(paths,
                                  ":Substitutions\n[doom]\n$K's doom\n: w lava * * * *\n[doom]\n"
                                  ":Substitutions\n[fate]\n$K's fate\n: w slime * * * *\n[fate]\n"
                                  ": * * * * * *\n$V died\n",
                                  &settings);
  std::vector<std::pair<int, int>> notes;  // line, column
  for (const Diagnostic& d : result.Diagnostics)
    if (std::string_view(d.Kind) == "killer-in-environment-death")
      notes.emplace_back(d.Line, d.Column);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 2}, {10, 2}}), notes);
}

// ---- encodings ----

// text (ASCII) in UTF-16 or UTF-32 (width 2 or 4), either byte order.
std::string Wide(std::string_view text, int width, bool big, bool mark) {
  std::string out;
  const auto put = [&](unsigned code) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (big ? width - 1 - i : i);
      out += static_cast<char>((code >> shift) & 0xFF);
    }
  };
  if (mark) put(0xFEFF);
  for (char c : text) put(static_cast<unsigned char>(c));
  return out;
}

std::filesystem::path TempDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("mistakes_test_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::create_directories(dir);
  return dir;
}

const std::string kDefinitions = ": * * * * * *\r\n$V died\r\n";
const std::string kSettings = "MaxSelectors=600\r\n";

constexpr char kOneNul[] = ": * * * * * *\n$V d\0ied\n";
// A word processor's document, its NULs and control bytes among text.
constexpr char kWordDocument[] = "\xD0\xCF\x11\xE0\0\0\0\0\x01\x02\x03\0: * * * * * *\n";

struct EncodingCase {
  const char* name;
  std::string bytes;
  const char* encoding;  // nullptr: read as text
};

const EncodingCase kEncodingCases[] = {
    {"utf16le-bom", Wide(kDefinitions, 2, false, true),
     "UTF-16 (little-endian, with a byte order mark)"},
    {"utf16be-bom", Wide(kDefinitions, 2, true, true),
     "UTF-16 (big-endian, with a byte order mark)"},
    {"utf16le", Wide(kDefinitions, 2, false, false),
     "UTF-16 (little-endian, without a byte order mark)"},
    {"utf16be", Wide(kDefinitions, 2, true, false),
     "UTF-16 (big-endian, without a byte order mark)"},
    {"utf32le-bom", Wide(kDefinitions, 4, false, true),
     "UTF-32 (little-endian, with a byte order mark)"},
    {"utf32be", Wide(kDefinitions, 4, true, false),
     "UTF-32 (big-endian, without a byte order mark)"},
    {"utf32le", Wide(kDefinitions, 4, false, false),
     "UTF-32 (little-endian, without a byte order mark)"},
    {"binary", std::string(kWordDocument, sizeof kWordDocument - 1),
     "no text: it holds NUL bytes and other control characters"},
    {"utf8", "\xEF\xBB\xBF" ": * * * * * *\n$V caf\xC3\xA9\n", nullptr},
    {"latin1", ": * * * * * *\n$V caf\xE9\n", nullptr},
    {"one-nul", std::string(kOneNul, sizeof kOneNul - 1), nullptr},  // a line, not a file
};

// One error at 1:1 in place of the rest, for the definition file and for
// Varnook.ini alike; UTF-8, Latin-1 and a stray NUL are text.
TEST(EncodingTest, NamedInPlaceOfTheCascade) {
  for (const EncodingCase& c : kEncodingCases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.encoding, UnreadableEncoding(c.bytes));
  }
  const std::filesystem::path dir = TempDir("encodings");
  std::ofstream(dir / "Varnook.ini") << "MaxSelectors=600\n";
  std::ofstream(dir / "Obits.txt", std::ios::binary) << kEncodingCases[0].bytes;
  const std::string file = (dir / "Obits.txt").string();
  EXPECT_EQ(file +
                ":1:1: error: the file is saved as UTF-16 (little-endian, with a byte order "
                "mark), and the engine reads 8-bit text: it finds none of its lines as written; "
                "save it as UTF-8 or ANSI (in Notepad: Save As, Encoding \"UTF-8\" or \"ANSI\") "
                "[file-encoding]\n",
            Written(WriteGnu, CheckFiles(PathsFor(dir.string())).Diagnostics));
  std::ofstream(dir / "Obits.txt") << ": * * * * * *\n$V died\n";
  std::ofstream(dir / "Varnook.ini", std::ios::binary) << Wide(kSettings, 2, false, true);
  EXPECT_EQ((dir / "Varnook.ini").string() +
                ":1:1: error: the file is saved as UTF-16 (little-endian, with a byte order "
                "mark), and the engine reads 8-bit text: it finds none of its settings, so each "
                "keeps its default; save it as UTF-8 or ANSI (in Notepad: Save As, Encoding "
                "\"UTF-8\" or \"ANSI\") [file-encoding]\n",
            Written(WriteGnu, CheckFiles(PathsFor(dir.string())).Diagnostics));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace grindle::check
