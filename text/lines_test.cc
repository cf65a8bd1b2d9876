// SPDX-License-Identifier: MIT
#include "text/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace grindle::text {
namespace {

using namespace std::literals;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Every line of contents with the number the reader gave it.
std::vector<std::pair<int, std::string>> ReadAll(std::string_view contents) {
  std::vector<std::pair<int, std::string>> lines;
  LineReader reader(contents);
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(reader.LineNumber(), line);
  EXPECT_FALSE(reader.Next(line));  // the end stays the end
  return lines;
}

// The expected lines, numbered from 1.
std::vector<std::pair<int, std::string>> Numbered(std::vector<std::string> lines) {
  std::vector<std::pair<int, std::string>> numbered;
  for (std::size_t i = 0; i < lines.size(); ++i)
    numbered.emplace_back(static_cast<int>(i) + 1, lines[i]);
  return numbered;
}

struct LinesCase {
  const char* what;
  std::string contents;
  std::vector<std::string> expected;
};

const std::string kLine253 = Repeat('x', 253);
const std::string kLine254 = Repeat('x', 254);
const std::string kLine255 = Repeat('x', 255);

const LinesCase kLinesCases[] = {
    {"empty file", "", {}},
    {"two lines", "a\nb\n", {"a", "b"}},
    {"no final line feed", "a\nb", {"a", "b"}},
    {"empty lines", "\n\na\n\n", {"", "", "a", ""}},
    {"CR LF", "a\r\nb\nc\r\n", {"a", "b", "c"}},
    {"lone CR kept", "a\rb\n", {"a\rb"}},
    {"CR at the end kept", "a\r", {"a\r"}},
    {"lone CR alone", "\r", {"\r"}},
    {"only the CR next to LF goes", "a\r\r\n", {"a\r"}},
    {"CR LF alone", "\r\n\r\n", {"", ""}},
    // 255 characters, line feed included, make one read.
    {"253 LF", kLine253 + "\n", {kLine253}},
    {"253 CR LF", kLine253 + "\r\n", {kLine253}},
    {"254 LF", kLine254 + "\nnext\n", {kLine254, "next"}},
    // The CR goes before the limit counts, so this is still one line.
    {"254 CR LF", kLine254 + "\r\nnext\n", {kLine254, "next"}},
    {"255 LF", kLine255 + "\nnext\n", {kLine255, "", "next"}},
    {"255 CR LF", kLine255 + "\r\nnext\n", {kLine255, "", "next"}},
    {"256 LF", kLine255 + "y\n", {kLine255, "y"}},
    {"256 CR LF", kLine255 + "y\r\n", {kLine255, "y"}},
    {"254 at the end", kLine254, {kLine254}},
    {"255 at the end", kLine255, {kLine255}},
    {"256 at the end", kLine255 + "y", {kLine255, "y"}},
    {"255 and a lone CR", kLine255 + "\rz\n", {kLine255, "\rz"}},
    {"300", kLine255 + Repeat('y', 45) + "\n", {kLine255, Repeat('y', 45)}},
    {"300 CR LF", kLine255 + Repeat('y', 45) + "\r\n", {kLine255, Repeat('y', 45)}},
    {"600", kLine255 + kLine255 + Repeat('z', 90) + "\n", {kLine255, kLine255, Repeat('z', 90)}},
    {"510 and the line feed", kLine255 + kLine255 + "\n", {kLine255, kLine255, ""}},
    // A NUL ends the text of its piece; the piece still takes its bytes.
    {"NUL in a line", "ab\0cd\nef\n"s, {"ab", "ef"}},
    {"NUL first", "\0x\ny\n"s, {"", "y"}},
    // Each zero byte ends its own line, however many lines lie between.
    {"NULs lines apart", "a\0b\nc\nd\0\0e\nf\0"s, {"a", "c", "d", "f"}},
    {"NUL in a long line", "ab\0"s + Repeat('q', 300) + "\nz\n", {"ab", Repeat('q', 48), "z"}},
    // A UTF-8 byte order mark before line 1 is not part of it; it used to
    // hide the ':' of a first command line.
    {"byte order mark", "\xEF\xBB\xBF:Connect\nb\n", {":Connect", "b"}},
    {"byte order mark alone", "\xEF\xBB\xBF", {}},
    {"byte order mark, 255 after it", "\xEF\xBB\xBF" + kLine255 + "y\n", {kLine255, "y"}},
    {"only a whole mark goes", "\xEF\xBBx\n", {"\xEF\xBBx"}},
    {"a mark after the start stays", "a\n\xEF\xBB\xBF\n", {"a", "\xEF\xBB\xBF"}},
};

TEST(LineReaderTest, Table) {
  for (const LinesCase& c : kLinesCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Numbered(c.expected), ReadAll(c.contents));
  }
}

TEST(LineReaderTest, NumberBeforeFirstLineIsZero) {
  LineReader reader("a\n");
  EXPECT_EQ(0, reader.LineNumber());
}

// A long file without line feeds is read piece by piece to its end.
TEST(LineReaderTest, LongFileWithoutLineFeeds) {
  const std::string contents(255 * 4000 + 7, 'w');
  LineReader reader(contents);
  std::string_view line;
  std::size_t total = 0;
  while (reader.Next(line)) total += line.size();
  EXPECT_EQ(contents.size(), total);
  EXPECT_EQ(4001, reader.LineNumber());
  EXPECT_EQ(7u, line.size());
}

class ReadWholeFileTest : public testing::Test {
 protected:
  // Writes bytes to a file of this test's own and returns its path.
  std::string WriteFile(std::string_view bytes) {
    std::string path = testing::TempDir() + "lines_test_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    written_ = path;
    return path;
  }

  void TearDown() override {
    if (!written_.empty()) std::remove(written_.c_str());
  }

  std::string written_;
};

// Bytes arrive as stored: CR LF and NUL are the line reader's business.
TEST_F(ReadWholeFileTest, ReadsEveryByte) {
  std::string bytes = "a\r\nb\0c\n\xFF"s;
  bytes += Repeat('r', 70000);  // more than one read's buffer
  bytes += "\x1A tail";
  std::string path = WriteFile(bytes);
  std::string contents = "old";
  ASSERT_TRUE(ReadWholeFile(path.c_str(), contents));
  EXPECT_EQ(bytes, contents);
  FileText text;
  text.resize(3);
  ASSERT_TRUE(ReadWholeFile(path.c_str(), text));
  EXPECT_EQ(bytes, text.view());
  EXPECT_EQ('\0', text.data()[text.size()]);  // a C text, as a std::string is
}

// A file that says it has no size (as the kernel's own files do) is read by
// growing the text as it goes: both kinds of text read the same bytes.
TEST_F(ReadWholeFileTest, GrowsPastTheSizeItSaid) {
  const char* path = "/proc/self/cmdline";
  std::string contents;
  if (!ReadWholeFile(path, contents)) GTEST_SKIP() << "no " << path;
  FileText text;
  ASSERT_TRUE(ReadWholeFile(path, text));
  EXPECT_FALSE(contents.empty());
  EXPECT_EQ(contents, text.view());
  EXPECT_EQ('\0', text.data()[text.size()]);
}

TEST_F(ReadWholeFileTest, EmptyFileReplacesContents) {
  std::string path = WriteFile("");
  std::string contents = "old";
  ASSERT_TRUE(ReadWholeFile(path.c_str(), contents));
  EXPECT_EQ("", contents);
  FileText text;
  text.resize(3);
  ASSERT_TRUE(ReadWholeFile(path.c_str(), text));
  EXPECT_EQ(0u, text.size());
  EXPECT_EQ('\0', *text.data());
}

TEST_F(ReadWholeFileTest, UnreadablePaths) {
  const std::string tempDir = testing::TempDir();  // a directory
  const char* kPaths[] = {"no such file", ".", tempDir.c_str(), "", nullptr};
  for (const char* path : kPaths) {
    SCOPED_TRACE(path ? path : "(no path)");
    std::string contents;
    EXPECT_FALSE(ReadWholeFile(path, contents));
  }
}


// Which pieces end a line of the file: a checker maps the engine's line
// numbers back to the lines an editor shows with it.
TEST(LineReaderTest, EndedLineTellsPiecesOfALongLineApart) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<bool> ended;
  };
  const Case cases[] = {
      {"short lines", "a\nb\n", {true, true}},
      {"no final line feed", "a\nb", {true, true}},
      {"300 characters", std::string(300, 'x') + "\nb\n", {false, true, true}},
      {"300 characters at the end", std::string(300, 'x'), {false, true}},
      {"255 characters and CR LF", std::string(255, 'x') + "\r\n", {false, true}},
      {"254 characters and CR LF", std::string(254, 'x') + "\r\n", {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineReader reader(c.contents);
    std::string_view line;
    std::vector<bool> ended;
    while (reader.Next(line)) ended.push_back(reader.EndedLine());
    EXPECT_EQ(c.ended, ended);
  }
}

}  // namespace
}  // namespace grindle::text
