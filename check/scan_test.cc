#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/internal.h"

namespace check {
namespace {

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Engine lines to editor lines: a piece of a line of 255 characters or more
// is an engine line of its own, on the editor line of the whole line.
struct PhysicalCase {
  const char* what;
  std::string contents;
  std::vector<int> physical;
  int lineCount;
};

const PhysicalCase kPhysicalCases[] = {
    {"plain", "a\nb\nc\n", {1, 2, 3}, 3},
    {"no final line feed", "a\nb", {1, 2}, 2},
    {"CR LF", "a\r\nb\r\n", {1, 2}, 2},
    {"254 characters: one piece", Repeat('x', 254) + "\nb\n", {1, 2}, 2},
    {"255 characters: the line feed is a piece", Repeat('x', 255) + "\nb\n", {1, 1, 2}, 2},
    {"300 characters", "a\n" + Repeat('x', 300) + "\nb\n", {1, 2, 2, 3}, 3},
    {"600 characters, CR LF", Repeat('x', 600) + "\r\nb\r\n", {1, 1, 1, 2}, 2},
    {"byte order mark", "\xEF\xBB\xBF:Connect\nb\n", {1, 2}, 2},
};

TEST(ScanTest, EngineLinesToEditorLines) {
  for (const PhysicalCase& c : kPhysicalCases) {
    SCOPED_TRACE(c.what);
    const Source source = ScanDefinitions(c.contents);
    EXPECT_EQ(c.physical, source.Physical);
    EXPECT_EQ(c.lineCount, source.LineCount);
  }
}

TEST(ScanTest, ToPhysical) {
  const Source source = ScanDefinitions("a\n" + Repeat('x', 300) + "\nb\n");
  EXPECT_EQ(0, source.ToPhysical(0));  // no line
  EXPECT_EQ(1, source.ToPhysical(1));
  EXPECT_EQ(2, source.ToPhysical(2));
  EXPECT_EQ(2, source.ToPhysical(3));
  EXPECT_EQ(3, source.ToPhysical(4));
}

TEST(ScanTest, BracketLinesFollowTheLoadersState) {
  const Source source = ScanDefinitions(
      ":Substitutions\n[a]\nx\n[b] ignored\n: * * * * * *\n[a]\n:Connect\n[c]\n: * * * * * *\n"
      "# [d]\n[b\n:End\n[e]\n");
  ASSERT_EQ(2u, source.Definitions.size());
  EXPECT_EQ("a", source.Definitions[0].Name);
  EXPECT_EQ(2, source.Definitions[0].Line);
  EXPECT_EQ("b", source.Definitions[1].Name);
  ASSERT_EQ(2u, source.Copies.size());  // [c] is a join template, [e] a stray line
  EXPECT_EQ("a", source.Copies[0].Name);
  EXPECT_EQ(6, source.Copies[0].Line);
  EXPECT_EQ("b", source.Copies[1].Name);  // no ']': the rest of the line
  EXPECT_EQ(11, source.Copies[1].Line);
}

TEST(ScanTest, LongLinePieces) {
  const Source source = ScanDefinitions(": * * * * * *\n" + Repeat('x', 255) + "\n:Connect\n" +
                                        Repeat('y', 255) + "#z\n");
  ASSERT_EQ(2u, source.LongLines.size());
  EXPECT_EQ(2, source.LongLines[0].Line);
  EXPECT_EQ(255, source.LongLines[0].Length);
  EXPECT_EQ((std::vector<std::string>{"a template (255 characters)", "an empty line"}),
            source.LongLines[0].Pieces);
  EXPECT_EQ(4, source.LongLines[1].Line);
  EXPECT_EQ(
      (std::vector<std::string>{"a join template (255 characters)", "a comment (2 characters)"}),
      source.LongLines[1].Pieces);
}

struct StripCase {
  std::string_view message;
  int line;  // as the engine counts
  std::string_view expected;
};

// Every shape of the engine's first log lines.
constexpr StripCase kStripCases[] = {
    {"ERROR: Couldn't understand command at line 12.", 12, "Couldn't understand command."},
    {"ERROR: ignoring non-comment line 7; expecting command", 7,
     "ignoring non-comment line; expecting command"},
    {"Parse Error in WeaponType of line 3; value = 'plasma'", 3,
     "Parse Error in WeaponType; value = 'plasma'"},
    {"ERROR: line 5: unknown obit substitution: foo", 5, "unknown obit substitution: foo"},
    {"ERROR: Line 5: Exceeded MaxObitMessages.  Increase its value in Varnook.ini", 5,
     "Exceeded MaxObitMessages.  Increase its value in Varnook.ini"},
    {"ERROR: line 9; Exceeded maximum number of Connect messages", 9,
     "Exceeded maximum number of Connect messages"},
    {"Varnook Error: Exceeded Max Obits 500 in line 600", 600, "Exceeded Max Obits 500"},
    {"Warning: Welcome will last default 5 seconds", 4, "Welcome will last default 5 seconds"},
    {"Varnook Warning: Set MaxSelectors to 500", 3, "Set MaxSelectors to 500"},
    {"ERROR: line 2: Can't understand $ specifier starting with '$X at line 4'", 2,
     "Can't understand $ specifier starting with '$X at line 4'"},
    {"ERROR: line 2: Substitution 'line 3' not defined!", 2, "Substitution 'line 3' not defined!"},
    {"ERROR: line 14: Substitution exceeded max 20 per definition", 14,
     "Substitution exceeded max 20 per definition"},
    // A path is no line number: a missing file's problem has no line.
    {"Varnook Error: Couldn't open old line 9/Varnook.ini.", 0,
     "Couldn't open old line 9/Varnook.ini."},
    {"ERROR: Could not open at line 7/Obits.txt!", 0, "Could not open at line 7/Obits.txt!"},
    // Only the problem's own line is dropped, not a longer number.
    {"ERROR: line 12: Substitution 'line 1' not defined!", 1,
     "line 12: Substitution 'line 1' not defined!"},
};

TEST(StripLineTagTest, Table) {
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.expected, StripLineTag(c.message, c.line));
  }
}

}  // namespace
}  // namespace check
