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
    std::vector<int> physical;
    for (int line = 1; line <= source.EngineLines; ++line) physical.push_back(source.ToPhysical(line));
    EXPECT_EQ(c.physical, physical);
    EXPECT_EQ(c.lineCount, source.LineCount);
  }
}

// Editor lines are the engine reader's pieces put together: views of the
// file where the pieces follow each other there, a joined copy where a NUL
// byte cut a piece short.
struct EditorLineCase {
  const char* what;
  std::string contents;
  std::vector<std::string> lines;
};

const EditorLineCase kEditorLineCases[] = {
    {"plain, no final line feed", "a\nb", {"a", "b"}},
    {"CR LF and a byte order mark",
     "\xEF\xBB\xBF"
     "a\r\n\r\nb\r\n",
     {"a", "", "b"}},
    {"600 characters, CR LF", Repeat('x', 600) + "\r\nb\n", {Repeat('x', 600), "b"}},
    {"a byte order mark after the first", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", {"\xEF\xBB\xBF" "a"}},
    {"255 characters: the line feed is a piece",
     Repeat('x', 255) + "\nb\n",
     {Repeat('x', 255), "b"}},
    // The first piece (10 x, NUL, 244 y) ends at its NUL; the second is whole.
    {"a NUL in a long line",
     Repeat('x', 10) + std::string(1, '\0') + Repeat('y', 300) + "\nz\n",
     {Repeat('x', 10) + Repeat('y', 56), "z"}},
};

TEST(ScanTest, EditorLines) {
  for (const EditorLineCase& c : kEditorLineCases) {
    SCOPED_TRACE(c.what);
    const EditorText text = EditorLines(c.contents);
    EXPECT_EQ(c.lines, std::vector<std::string>(text.Lines.begin(), text.Lines.end()));
    // The same lines read again one at a time, from the map of the scan's walk.
    Source source = ScanDefinitions(c.contents);
    const LineMap lines(c.contents, std::move(source.LineStarts));
    std::vector<std::string> again;
    for (int n = 1; n <= source.LineCount; ++n) again.push_back(EditorLine(lines, n));
    EXPECT_EQ(c.lines, again);
  }
}

// The line map the scan makes on its walk is the one a walk of its own
// makes: the same lines, the empty one after a final line feed included.
TEST(ScanTest, LineMapOfTheWalk) {
  std::vector<std::string> texts = {"", "\xEF\xBB\xBF", "\xEF\xBB", "\n", "a\n\n", "a\r",
                                    "\xEF\xBB\xBF\n", "\r\n\r\n", Repeat('x', 255) + "\r\nb"};
  for (const PhysicalCase& c : kPhysicalCases) texts.push_back(c.contents);
  for (const EditorLineCase& c : kEditorLineCases) texts.push_back(c.contents);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Source source = ScanDefinitions(text);
    const LineMap walked(text, std::move(source.LineStarts)), own(text);
    ASSERT_EQ(own.LineCount(), walked.LineCount());
    for (int n = 1; n <= own.LineCount(); ++n) {
      EXPECT_EQ(own.Line(n).data(), walked.Line(n).data());
      EXPECT_EQ(own.Line(n), walked.Line(n));
    }
  }
}

TEST(ScanTest, ToPhysical) {
  const std::string contents = "a\n" + Repeat('x', 300) + "\nb\n";  // the scan views it
  const Source source = ScanDefinitions(contents);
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
  const std::string contents =
      ": * * * * * *\n" + Repeat('x', 255) + "\n:Connect\n" + Repeat('y', 255) + "#z\n";
  const Source source = ScanDefinitions(contents);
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
