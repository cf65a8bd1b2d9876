// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/internal.h"

namespace grindle::check {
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

}  // namespace
}  // namespace grindle::check
