// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "obit/obit.h"
#include "obit/rendering.h"
#include "obit/test_util.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

struct JoinCase {
  std::string templateText, name;
  int gender;
  std::string expected;
};

class JoinTest : public ObitTest {
 protected:
  // Renders each case, named in a failure by the start of its template and
  // name (some are a thousand characters long) and their lengths.
  void ExpectRendered(std::span<const JoinCase> cases) {
    for (const JoinCase& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.templateText.substr(0, 40) << " (" << c.templateText.size() << ") / "
                   << c.name.substr(0, 20) << " (" << c.name.size() << ") / " << c.gender);
      EXPECT_EQ(c.expected, Render(c.templateText, c.name, c.gender));
    }
  }

  // Renders a copy of the template, as a host does with a stored one.
  std::string Render(std::string_view templateText, std::string_view name, int gender) {
    JoinBuffer templateBuffer{};
    JoinBuffer output;
    output.fill('Z');
    std::memcpy(templateBuffer.data(), templateText.data(),
                std::min(templateText.size(), templateBuffer.size() - 1));
    RenderJoinMessage(templateBuffer, output, name, gender);
    EXPECT_EQ('\0', output.back());
    return output.data();
  }
};

TEST_F(JoinTest, SpecifierPasses) {
  const JoinCase cases[] = {
      {"$N entered the game\n", "Player", 1, "Player entered the game\n"},
      {"A plain line, no specifiers.\n", "Player", 1, "A plain line, no specifiers.\n"},
      {"$n left; $his $Him $she $herSELF", "Player", 1, "Player left; his him he himself"},
      {"$HIS $HIM $SHE $HERSELF", "P", 2, "her her she herself"},
      {"$HIS $HIM $SHE $HERSELF", "P", 3, "its it it itself"},
      {"$HIS $HIM $SHE $HERSELF", "P", 0, "his him he himself"},  // unknown: male
      // "$HIMSELF" is no token: "$HIM" goes, "SELF" stays.
      {"$HIMSELF", "P", 1, "himSELF"},
      {"$HIMSELF", "P", 2, "herSELF"},
      // Anything else after a '$' stays as written.
      {"$X $HE $SHEV $V $K end$", "P", 1, "$X $HE heV $V $K end$"},
      {"50% %G 100%", "P", 1, "50% %G 100%"},
      {"[$N]", "", 1, "[]"},
      // The name goes in first, and later passes search it.
      {"$N joined", "$HISname", 2, "hername joined"},
      {"$$N", "Hisham", 1, "hisham"},
      {"$N joined", "%w%", 1, "%w% joined"},  // a name is never expanded
      // Highlight markup, around the name and inside it.
      {"<b>$N</b> joined", "Player", 1, Hi("Player") + " joined"},
      {"$N joined", "<b>Pl</B>ayer", 1, Hi("Pl") + "ayer joined"},
      {"$N <b>joined\nthe</b> game", "P", 1, "P " + Hi("joined") + "\n" + Hi("the") + " game"},
  };
  AddSubstitution("w", {"rocket"});
  ExpectRendered(cases);
}

TEST_F(JoinTest, SubstitutionsExpandFirstWithOneDrawEach) {
  AddSubstitution("greet", {"hi $N", "hello $N", "hey $HIM"});
  AddSubstitution("end", {"!", "."});
  const std::vector<int> d = Draws(11, 3);
  const char* greetings[] = {"hi Ann", "hello Ann", "hey her"};
  const std::string expected =
      std::string(greetings[d[0] % 3]) + (d[1] % 2 ? "." : "!") + " %none%";
  EXPECT_EQ(expected, Render("%greet%%end% %none%", "Ann", 2));
  EXPECT_EQ(d[2], text::NextRandom());
}

// The markup rendering is the line before its highlighting and its cut.
TEST_F(JoinTest, MarkupIsTheLineBeforeItsHighlighting) {
  AddSubstitution("how", {"<b>stormed</b> in", "walked in"});
  for (std::uint32_t seed = 1; seed < 6; ++seed) {
    JoinBuffer work{}, markup{}, line{};
    constexpr std::string_view kTemplate = "<b>$N</b> %how%, $HIS <B>sword</b> drawn";
    std::memcpy(work.data(), kTemplate.data(), kTemplate.size());
    JoinBuffer again = work;
    text::SeedRandom(seed);
    RenderJoinMarkup(State(), work, markup, "Ann", 2);
    text::SeedRandom(seed);
    RenderJoinMessage(again, line, "Ann", 2);
    EXPECT_EQ(0, std::strncmp(markup.data(), "<b>Ann</b> ", 11));
    text::ApplyHighlight(markup.data());
    EXPECT_STREQ(line.data(), markup.data()) << "seed " << seed;
  }
}

// A pass searches what the passes before it left: text that a name or a
// pronoun word put beside a '$' or the start of a token can make a token of
// a later pass, which a single reading of the template would not see.
TEST_F(JoinTest, LaterPassesSeeTokensTheEarlierOnesMade) {
  const JoinCase cases[] = {
      {"$HI$N", "M", 1, "him"},
      {"$HI$N and $N", "S", 2, "her and S"},
      {"$$HISSELF", "P", 2, "herself"},
      {"$$SHErself", "P", 1, "himself"},
      {"$S$N", "HE", 3, "it"},
      {"$$N", "HERSELF", 2, "herself"},
      {"$N$HIS", "$", 1, "$his"},  // the '$' stays: "$his" begins no later token
  };
  ExpectRendered(cases);
}

// The one walk gives what filling the references and then the five passes
// give, with the same draws, on templates made of pieces that meet at each
// edge of the walk: tokens split between the template and an entry, tokens
// a later pass makes, names that bring in tokens, zero bytes, and lines
// that the names or the filling take past 1023 characters.
TEST_F(JoinTest, OneWalkRendersWhatTheFivePassesRender) {
  using namespace std::literals;
  const std::string longText(300, 't');
  AddSubstitution("n", {"N", "n", "$N", "$"});
  AddSubstitution("hi", {"$HI", "HI", "$HIS", "S", "M"});
  AddSubstitution("p", {"%", "%%", "%n%", ""});
  AddSubstitution("z", {"a\0$N"sv, "$N\0"sv, "\0"sv});
  AddSubstitution("long", {longText, longText + "$HIS"});
  AddSubstitution("", {"$SHE", "%hi%"});
  AddSubstitution("none", {});
  AddSubstitution("mark", {"<b>", "<", "</b", "<B>x</b>\x80"});
  const std::string_view pieces[] = {
      "$",   "%",    "$N",   "$n",    "$HIS", "$HIM", "$SHE", "$HERSELF", "$HI", "$H",
      "$S",  "S",    "M",    "ERSELF", "%n%", "%hi%", "%p%",  "%z%",      "%long%", "%none%",
      "%x%", "%mark%", "%%", " ", "<b>", "</b>", "\0"sv, longText, "<", "</", "B>", "\x80",
  };
  const std::string longName(500, 'n');
  const std::string_view names[] = {"Player", "", "$HIS", "<b>P", "a\0b"sv, longName};
  std::mt19937 pick(11);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (std::size_t n = pick() % 10; n > 0; --n) t += pieces[pick() % std::size(pieces)];
    const std::string_view name = names[pick() % std::size(names)];
    const int gender = static_cast<int>(pick() % 4);
    const std::uint32_t seed = pick();
    JoinBuffer work{}, walked{}, stepped{};
    std::memcpy(work.data(), t.data(), std::min(t.size(), work.size() - 1));
    JoinBuffer again = work;
    text::SeedRandom(seed);
    RenderJoinMarkup(State(), work, walked, name, gender);
    const int nextAfterWalk = text::NextRandom();
    text::SeedRandom(seed);
    RenderJoinInPasses(State(), again, stepped, name, gender);
    ASSERT_STREQ(stepped.data(), walked.data()) << "template '" << t << "' name '" << name << "'";
    ASSERT_EQ(text::NextRandom(), nextAfterWalk) << "template '" << t << "'";
    // The line as the walk highlights it, and as the highlight makes it of
    // the passes' text.
    JoinBuffer lineWork{}, line{};
    std::memcpy(lineWork.data(), t.data(), std::min(t.size(), lineWork.size() - 1));
    text::SeedRandom(seed);
    RenderJoinMessage(State(), lineWork, line, name, gender);
    text::ApplyHighlight(stepped.data());
    stepped[kJoinBufferSize - 2] = '\n';
    stepped[kJoinBufferSize - 1] = '\0';
    ASSERT_STREQ(stepped.data(), line.data()) << "template '" << t << "' name '" << name << "'";
  }
}

// The line is drawn from the templates that are counted, with one draw; with
// none, the fallback line comes without a draw, so the draws after it are
// the same as with no line at all.
TEST_F(JoinTest, RandomJoinDrawsOnceOrNotAtAll) {
  const std::vector<std::string_view> templates = {"$N came", "$N arrived", "$N is here"};
  struct RandomCase {
    int count;
    std::size_t templatesGiven;
    bool draws;
    std::vector<std::string> lines;  // the line for each value of the first draw mod their number
  };
  const RandomCase cases[] = {
      {-1, 0, false, {"Ann entered the game\n"}},
      {0, 3, false, {"Ann entered the game\n"}},
      {5, 0, false, {"Ann entered the game\n"}},  // a count past the templates given
      {1, 3, true, {"Ann came"}},
      {3, 3, true, {"Ann came", "Ann arrived", "Ann is here"}},
      {5, 2, true, {"Ann came", "Ann arrived"}},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.templatesGiven);
    const std::vector<int> d = Draws(7, 2);
    JoinBuffer work{};
    JoinBuffer out{};
    RenderRandomJoin(std::span(templates).first(c.templatesGiven), c.count, "Ann", 2, work, out);
    EXPECT_EQ(c.lines[c.draws ? d[0] % c.lines.size() : 0], std::string(out.data()));
    EXPECT_EQ(d[c.draws ? 1 : 0], text::NextRandom());
  }
}

// A zero byte in the player name ends the line where the name puts it; the
// passes after the name's see only the text before it.
TEST_F(JoinTest, ZeroByteInTheNameEndsTheLine) {
  using namespace std::literals;
  AddSubstitution("w", {"rocket"});
  const JoinCase cases[] = {
      {"$N joined as $HIS", "Pl\0ayer"s, 2, "Pl"},
      {"<b>$N</b> joined", "Pl\0ayer"s, 1, Hi("Pl")},
      {"%w% for $N", "\0"s, 1, "rocket for "},
  };
  ExpectRendered(cases);
}

TEST_F(JoinTest, LeavesObitTextAlone) {
  std::strcpy(State().ObitText.data(), "last obituary");
  Render("$N left", "Player", 1);
  EXPECT_STREQ("last obituary", State().ObitText.data());
}

// Lines end in a newline after 1022 characters at the latest; a name that
// does not fit ends the line right before its "$N".
TEST_F(JoinTest, Limits) {
  const std::string a1021(1021, 'a'), a1022(1022, 'a'), a1023(1023, 'a');
  const JoinCase cases[] = {
      {a1021, "P", 1, a1021},
      {a1022, "P", 1, a1022 + "\n"},
      {a1023, "P", 1, a1022 + "\n"},
      {"ab$N cd", std::string(1021, 'n'), 1, "ab" + std::string(1020, 'n') + "\n"},
      {"ab$N cd", std::string(1022, 'n'), 1, "ab"},
      {"ab $HIS $N $HIS", std::string(5000, 'n'), 2, "ab her "},
      {"$N$N", std::string(600, 'n'), 1, std::string(600, 'n')},
      // The name pass cuts the line although the pronoun would shorten it.
      {"$N $HIS", std::string(1019, 'n'), 1, std::string(1019, 'n') + " $H\n"},
      {"<b>" + a1021.substr(3), "P", 1, Hi(a1021.substr(3))},
  };
  ExpectRendered(cases);
}

// A template buffer without an end mark is read as its first 1023 characters.
TEST_F(JoinTest, UnterminatedTemplateBuffer) {
  JoinBuffer templateBuffer;
  JoinBuffer output;
  templateBuffer.fill('t');
  RenderJoinMessage(templateBuffer, output, "P", 1);
  EXPECT_EQ(std::string(1022, 't') + "\n", output.data());
}

TEST_F(JoinTest, ExpansionPast1023IsCut) {
  AddSubstitution("long", {std::string(255, 'e')});
  EXPECT_EQ(std::string(1022, 'e') + "\n", Render("%long%%long%%long%%long%%long% $N", "P", 1));
}

struct ReplaceCase {
  std::string_view input, token, replacement;
  int limit;
  std::string_view expected;
  int result;
};

constexpr ReplaceCase kReplaceCases[] = {
    {"a$Nb$n", "$N", "X", 1024, "aXbX", 2},
    {"no token here", "$N", "X", 1024, "no token here", 0},
    {"$N$N$N", "$N", "", 1024, "", 3},
    {"$N", "$N", "$N$N", 1024, "$N$N", 1},  // what goes in is not searched again
    {"$$NN", "$N", "X", 1024, "$XN", 1},
    {"$HIMSELF", "$HIM", "her", 1024, "herSELF", 1},
    {"", "$N", "X", 1024, "", 0},
    {"a$Nb", "$N", std::string_view(), 1024, "ab", 1},
    // Plain text stops at limit - 1 characters.
    {"abcdef", "$N", "X", 4, "abc", 0},
    {"abc", "$N", "X", 1, "", 0},
    {"abc", "$N", "X", 0, "", 0},
    {"abc", "$N", "X", -5, "", 0},
    // A replacement must leave room for the end mark.
    {"ab$N", "$N", "XY", 5, "abXY", 1},
    {"ab$N", "$N", "XY", 4, "ab", -1},
    {"ab$Ncd$N", "$N", "XY", 6, "abXYc", 1},
    {"X$Nb$N", "$N", "long", 7, "Xlongb", -1},
    {"$Nab", "$N", "WXYZ", 4, "", -1},
    // The input ends at its first zero byte.
    {std::string_view("ab\0$N", 5), "$N", "X", 1024, "ab", 0},
    // A token is compared up to its own zero byte but consumed whole, and
    // folds on both sides.
    {"xaYZw", std::string_view("a\0b", 3), "R", 1024, "xRw", 1},
    {"HisHIShis", "hIs", "-", 1024, "---", 3},
};

TEST(ReplaceAllTest, Table) {
  for (const ReplaceCase& c : kReplaceCases) {
    SCOPED_TRACE(testing::Message()
                 << c.input << " / " << c.token << " -> " << c.replacement << " limit " << c.limit);
    std::array<char, 1024> output;
    output.fill('Z');
    EXPECT_EQ(c.result, ReplaceAll(output, c.input, c.token, c.replacement, c.limit));
    EXPECT_EQ(c.expected, output.data());
  }
}

// The output never grows past the buffer given, whatever the limit says.
TEST(ReplaceAllTest, BoundedByTheOutputBuffer) {
  std::array<char, 12> guarded;
  guarded.fill('Z');
  EXPECT_EQ(0, ReplaceAll(std::span<char>(guarded).first(4), "abcdefgh", "$N", "X", 1024));
  EXPECT_STREQ("abc", guarded.data());
  EXPECT_EQ("ZZZZZZZZ", std::string_view(guarded.data() + 4, 8));

  guarded.fill('Z');
  EXPECT_EQ(-1, ReplaceAll(std::span<char>(guarded).first(4), "a$N", "$N", "XYZ", 1024));
  EXPECT_STREQ("a", guarded.data());
  EXPECT_EQ("ZZZZZZZZ", std::string_view(guarded.data() + 4, 8));

  EXPECT_EQ(0, ReplaceAll(std::span<char>(guarded).first(0), "a$N", "$N", "X", 1024));
  EXPECT_EQ('a', guarded[0]);  // nothing written
}

}  // namespace
}  // namespace grindle::obit
