// SPDX-License-Identifier: MIT
#include "text/match.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace grindle::text {
namespace {

using namespace std::literals;

struct PrefixCase {
  std::string_view prefix, text;
  int expected;
};

constexpr PrefixCase kPrefixCases[] = {
    {"", "anything", 1},
    {"", "", 1},  // an empty prefix matches every text
    {"End", "Endless", 1},
    {"End", "ENDING", 1},
    {"kgen", "KGEN=m", 1},
    {"End", "End", 1},
    {"END", "end", 1},
    {"sh", "Shotgun", 1},
    {"abc", "ab", 0},
    {"End", "En", 0},
    {"End", "", 0},  // shorter text
    {"sup", "Shotgun", 0},
    {"abc", "abd", 0},
    // Only a to z fold: '[' '{', '^' '~', '@' '`' differ by 32 but are no
    // letters, nor are the upper-half bytes of highlighted text.
    {"[", "{", 0},
    {"{", "[", 0},
    {"^", "~", 0},
    {"~", "^", 0},
    {"@", "`", 0},
    {"`", "@", 0},
    {"a", "A", 1},
    {"Z", "z", 1},
    {"\xE1", "\xC1", 0},
    {"\xC1", "\xE1", 0},
    {"\xE1", "\xE1", 1},
    {"\xE1", "a", 0},
    {"a", "\xE1", 0},
    {"A", "\xC1", 0},
};

TEST(PrefixMatchTest, Table) {
  for (const PrefixCase& c : kPrefixCases) {
    SCOPED_TRACE(testing::Message() << c.prefix << " / " << c.text);
    EXPECT_EQ(c.expected, PrefixMatch(c.prefix, c.text));
  }
}

// After 999999 equal characters the prefix counts as matched, whatever
// follows in either text; one fewer and the next difference still counts.
TEST(PrefixMatchTest, Budget) {
  const std::string a999999(999999, 'a');
  const std::string A999999(999999, 'A');
  EXPECT_EQ(1, PrefixMatch(a999999 + "b", A999999 + "c"));
  EXPECT_EQ(1, PrefixMatch(a999999 + "xyz", A999999));  // text ends there
  const std::string a999998(999998, 'a');
  EXPECT_EQ(0, PrefixMatch(a999998 + "b", a999998 + "c"));
  EXPECT_EQ(0, PrefixMatch(a999998 + "b", a999998));
}

struct EqualsCase {
  std::string_view a, b;
  int expected;
};

constexpr EqualsCase kEqualsCases[] = {
    {"all", "ALL", 0},    {"Varnook", "vARNOOK", 0},
    {"", "", 0},          {"all", "all ", -1},
    {"all ", "all", -1},  {"", "a", -1},
    {"a", "", -1},        {"abc", "abd", -1},
    {"ab", "abc", -1},    {"[", "{", -1},
    {"^", "~", -1},       {"@", "`", -1},
    {"\xE1", "\xC1", -1}, {"\xE1", "\xE1", 0},
    {"\xE1", "A", -1},
};

TEST(TextEqualsTest, Table) {
  for (const EqualsCase& c : kEqualsCases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(c.expected, TextEquals(c.a, c.b));
    EXPECT_EQ(c.expected, TextEquals(c.b, c.a));  // no ordering
  }
}

// Texts that agree in their first 99999 characters are equal.
TEST(TextEqualsTest, Budget) {
  const std::string x99999(99999, 'x');
  EXPECT_EQ(0, TextEquals(x99999 + "a", x99999 + "b"));
  EXPECT_EQ(0, TextEquals(x99999, x99999 + "tail"));
  const std::string x99998(99998, 'x');
  EXPECT_EQ(-1, TextEquals(x99998 + "a", x99998 + "b"));
  EXPECT_EQ(-1, TextEquals(x99998, x99998 + "t"));
}

// A name index hashed by FoldedHash must find exactly what a walk comparing
// with TextEquals finds: texts it calls equal must hash alike. Unequal ones
// hash apart, as almost all do, except where they differ only in the 0x20
// bit that the hash clears.
TEST(FoldedHashTest, EqualHashesWhenTextEqualsSaysEqual) {
  struct KeyCase {
    std::string a, b;
    bool shareHash = false;  // unequal, but alike with the 0x20 bit cleared
  };
  const std::string x99999(99999, 'x'), x99998(99998, 'x');
  const KeyCase cases[] = {
      {"all", "ALL"},
      {"all", "all "},
      {"", ""},
      {"", "a"},
      {"[", "{", true},  // only a to z fold
      {"^", "~", true},
      {"\xE1", "\xC1", true},  // nor do bytes above 127
      {"\xE1", "\xE1"},
      {"\xE1", "A"},
      {"[", "a"},
      // A zero byte ends a text for TextEquals.
      {"ab\0cd"s, "AB\0xy"s},
      {"ab\0"s, "ab"},
      {"\0"s, ""},
      {"a\0"s, "b\0"s},
      // Only the first 99999 characters count.
      {x99999 + "a", x99999 + "b"},
      {x99999, x99999 + "tail"},
      {x99998 + "a", x99998 + "b"},
      {x99998, x99998 + "t"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.substr(0, 8) << " (" << c.a.size() << ") / "
                                    << c.b.substr(0, 8) << " (" << c.b.size() << ")");
    EXPECT_EQ(TextEquals(c.a, c.b) == 0 || c.shareHash, FoldedHash(c.a) == FoldedHash(c.b));
  }
}

struct HighlightCase {
  std::string_view input;     // no NUL: the text is zero-terminated
  std::string_view expected;  // every byte written, NULs included
};

// Adjacent literals keep a hex escape from swallowing the next letter.
constexpr HighlightCase kHighlightCases[] = {
    {"a<b>bc</b>d",
     "a\xE2\xE3"
     "d"},
    {"x<B>y\nz</B>", "x\xF9\n\xFA"},  // capital markers; the newline stays
    {"<b>", ""},
    {"<b></b>", ""},
    {"", ""},
    {"plain text", "plain text"},
    {"ab</b>cd", "abcd"},  // a lone closing marker shifts nothing
    {"xy<b", "xy<b"},      // unfinished markers are characters
    {"xy</b", "xy</b"},
    {"a<", "a<"},
    {"<<b>a</b>>", "<\xE1>"},
    {"<b>a<b>b</b>c</b>d",
     "\xE1\xE2"
     "cd"},                     // no nesting count
    {"<b>a\nb", "\xE1\n\xE2"},  // no reset at a newline
    {"<b>\xE1\xC1</b>", "aA"},  // already shifted: back down
    {"<b>a\x80"
     "b</b>c",
     "\xE1\0\xE2"
     "c"sv},  // 128 becomes a terminator
    {"<B>a</b><b>b</B>", "\xE1\xE2"},
};

TEST(ApplyHighlightTest, Table) {
  for (const HighlightCase& c : kHighlightCases) {
    SCOPED_TRACE(c.input);
    std::vector<char> buffer(c.input.begin(), c.input.end());
    buffer.push_back('\0');
    int length = ApplyHighlight(buffer.data());
    ASSERT_EQ(static_cast<int>(c.expected.size()), length);
    EXPECT_EQ(c.expected, std::string_view(buffer.data(), length));
    EXPECT_EQ('\0', buffer[length]);
  }
}

TEST(HighlightAllTest, Table) {
  constexpr HighlightCase kCases[] = {
      {"ab\ncd", "\xE1\xE2\n\xE3\xE4"},
      {"\xE1\xC1", "aA"},
      {"<b>", "\xBC\xE2\xBE"},  // markers are not read
      {"a\x80"
       "b",
       "\xE1\0\xE2"sv},  // the whole text, past a new NUL
      {"", ""},
      {"\n", "\n"},
  };
  for (const HighlightCase& c : kCases) {
    SCOPED_TRACE(c.input);
    std::vector<char> buffer(c.input.begin(), c.input.end());
    buffer.push_back('\0');
    HighlightAll(buffer.data());
    EXPECT_EQ(c.expected, std::string_view(buffer.data(), c.input.size()));
    EXPECT_EQ('\0', buffer[c.input.size()]);
  }
}

struct IntegerCase {
  std::string_view text;
  bool read;
  int expected;  // the value, or the untouched 12345 when nothing is read
};

constexpr IntegerCase kIntegerCases[] = {
    {"42", true, 42},
    {"0", true, 0},
    {"0007", true, 7},
    {"-17", true, -17},
    {"+8", true, 8},
    {"  -17", true, -17},
    {" \t\n\v\f\r9", true, 9},
    {"5x", true, 5},
    {"12 34", true, 12},
    {"2147483647", true, INT_MAX},
    {"-2147483648", true, INT_MIN},
    {"2147483648", true, INT_MAX},  // clamped, never wrapped
    {"-2147483649", true, INT_MIN},
    {"4294967297", true, INT_MAX},  // 2^32 + 1 would wrap to 1
    {"99999999999999999999999999", true, INT_MAX},
    {"-99999999999999999999999999", true, INT_MIN},
    {"", false, 12345},
    {"   ", false, 12345},
    {"-", false, 12345},
    {"+-3", false, 12345},
    {"- 3", false, 12345},
    {"abc", false, 12345},
    {"x1", false, 12345},
};

TEST(ReadIntegerTest, Table) {
  for (const IntegerCase& c : kIntegerCases) {
    SCOPED_TRACE(c.text);
    int value = 12345;
    EXPECT_EQ(c.read, ReadInteger(c.text, value));
    EXPECT_EQ(c.expected, value);
  }
}

// A view need not be zero-terminated: digits stop at its end.
TEST(ReadIntegerTest, StopsAtEndOfView) {
  int value = 0;
  EXPECT_TRUE(ReadInteger(std::string_view("12345", 2), value));
  EXPECT_EQ(12, value);
}

}  // namespace
}  // namespace grindle::text
