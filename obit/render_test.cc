// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "obit/obit.h"
#include "obit/rendering.h"
#include "obit/test_alloc.h"
#include "obit/test_util.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

class RenderTest : public ObitTest {
 protected:
  // ExpandSubstitutions on a 1024-byte copy of text.
  std::string Expand(std::string_view text) {
    JoinBuffer buffer{};
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
    ExpandSubstitutions(buffer);
    return buffer.data();
  }
};

struct RenderCase {
  std::string_view templateText;
  int killerGender, victimGender, power, bodyState;
  std::string_view expected;
};

constexpr RenderCase kRenderCases[] = {
    {"$Q$K fragged $V", 1, 1, 2, 1, "Quad Killer fragged Victim"},
    {"$Q$K fragged $V", 1, 1, 3, 1, "Killer fragged Victim"},
    {"$q%Q%q", 1, 1, 2, 1, "Quad Quad Quad "},
    {"%q[$Q]", 1, 1, 1, 1, "[]"},
    {"$V was $G", 1, 1, 1, 3, "Victim was mega-gibbed"},
    {"$V was $G", 1, 1, 1, 2, "Victim was gibbed"},
    {"$V was $G", 1, 1, 1, 1, "Victim was destroyed"},
    {"$V was $G", 1, 1, 1, 4, "Victim was destroyed"},
    {"$V was %g", 1, 1, 1, 3, "Victim was mega-gibbed"},
    {"$g %G", 1, 1, 1, 2, "gibbed gibbed"},
    // Lower case works like upper case.
    {"$v", 1, 1, 1, 1, "Victim"},
    {"$k", 1, 1, 1, 1, "Killer"},
    {"$Hisk", 2, 1, 1, 1, "her"},
    {"$sheK", 3, 1, 1, 1, "it"},
    // Every pronoun row, each with its own gender.
    {"$HISK $HISV", 2, 3, 1, 1, "her its"},
    {"$HIMK $HIMV", 1, 3, 1, 1, "him it"},
    {"$HIMV", 1, 3, 1, 1, "it"},
    {"$HERSELFK", 2, 1, 1, 1, "herself"},
    {"$HERSELFV $HERSELFK", 3, 2, 1, 1, "herself itself"},
    {"$HISK", 4, 1, 1, 1, "his"},
    {"$HISK $HIMV $SHEK", 9, -1, 1, 1, "his him he"},  // unknown codes: male words
    {"$SHEK", 2, 1, 1, 1, "she"},
    // "$SHE" and any fifth character give the victim's word and consume it.
    {"$SHEV", 1, 2, 1, 1, "she"},
    {"$SHEX", 1, 2, 1, 1, "she"},
    {"$SHE died", 1, 1, 1, 1, "hedied"},
    {"so did $SHE", 2, 3, 1, 1, "so did it"},  // at the end: the word, then stop
    {"$SHE", 2, 2, 1, 1, "she"},
    {"$Vs", 1, 1, 1, 1, "Victims"},
    // An unmatched '$' or '%' is copied as it is and the scan moves on by one.
    {"$ 5$9", 1, 1, 1, 1, "$ 5$9"},
    {"$N joined", 1, 1, 1, 1, "$N joined"},
    {"$SH $SX", 1, 1, 1, 1, "$SH $SX"},
    {"50%x %%", 1, 1, 1, 1, "50%x %%"},
    {"%V %K", 1, 1, 1, 1, "%V %K"},  // names need the '$'
    {"end$", 1, 1, 1, 1, "end$"},
    {"end%", 1, 1, 1, 1, "end%"},
    {"$$V", 1, 1, 1, 1, "$Victim"},
    // A "$H" that starts no pronoun row writes "$ERROR" for the '$' alone;
    // the letters after it are ordinary text.
    {"$HE", 1, 1, 1, 1, "$ERRORHE"},
    {"$HER died", 1, 1, 1, 1, "$ERRORHER died"},
    {"$HIS $HIM $HERSELF", 1, 1, 1, 1, "$ERRORHIS $ERRORHIM $ERRORHERSELF"},
    {"$H$V", 1, 1, 1, 1, "$ERRORHVictim"},
    {"$H", 1, 1, 1, 1, "$ERRORH"},
    {"$HERSELFX", 1, 1, 1, 1, "$ERRORHERSELFX"},
    // Highlight markup, in the template and across specifiers.
    {"<b>$K</b> fragged $V", 1, 1, 1, 1, "\xcb\xe9\xec\xec\xe5\xf2 fragged Victim"},
    {"<B>$Q</B>x", 1, 1, 2, 1, "\xd1\xf5\xe1\xe4\xa0x"},
    {"", 1, 1, 1, 1, ""},
};

TEST_F(RenderTest, SpecifierTable) {
  for (const RenderCase& c : kRenderCases) {
    SCOPED_TRACE(testing::Message()
                 << "'" << c.templateText << "' kg " << c.killerGender << " vg " << c.victimGender
                 << " power " << c.power << " body " << c.bodyState);
    EXPECT_EQ(c.expected, RenderObituary("Victim", "Killer", c.templateText, c.killerGender,
                                         c.victimGender, c.power, c.bodyState));
  }
}

TEST_F(RenderTest, ResultLivesInObitTextAndTemplateStaysUnchanged) {
  const std::string_view stored = StoreText(State(), "$V <b>fell</b>");
  const char* result = RenderObituary("Victim", "Killer", stored, 1, 1, 1, 1);
  EXPECT_EQ(State().ObitText.data(), result);
  EXPECT_EQ("$V <b>fell</b>", stored);
  EXPECT_EQ("Victim " + Hi("fell"), result);
}

TEST_F(RenderTest, NamesAreCopiedNotScanned) {
  struct NameCase {
    std::string_view victim, killer, templateText;
    std::string expected;
  };
  const std::string hiB = Hi("B and Killer");
  const NameCase cases[] = {
      // '$' and '%' in a name are never specifiers.
      {"$K%G", "Killer", "$V died", "$K%G died"},
      {"100%", "$Q", "$V by $K$Q", "100% by $QQuad "},
      // Markup in a name acts on the rest of the obituary.
      {"A<b>B", "Killer", "$V and $K</b>.", "A" + hiB + "."},
      {"<b>Vic</b>", "Killer", "$V and $K", Hi("Vic") + " and Killer"},
      {"", "", "[$V|$K]", "[|]"},
      {std::string_view(), std::string_view(), "[$V|$K]", "[|]"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.victim << " / " << c.killer << " / " << c.templateText);
    EXPECT_EQ(c.expected, RenderObituary(c.victim, c.killer, c.templateText, 1, 1, 2, 2));
  }
}

// A zero byte in a name from the host is written like any other byte and
// so ends the obituary for every reader; highlighting stops there too.
TEST_F(RenderTest, ZeroByteInANameEndsTheObituary) {
  using namespace std::literals;
  struct ZeroCase {
    std::string_view victim, killer, templateText;
    std::string expected;
  };
  const ZeroCase cases[] = {
      {"Vic\0tim"sv, "Killer", "$V died", "Vic"},
      {"Victim", "Kil\0ler"sv, "<b>$K</b> fragged $V", Hi("Kil")},
      {"\0"sv, "Killer", "$V and $K", ""},
      {"Victim", "\0"sv, "by $K", "by "},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.templateText);
    EXPECT_EQ(c.expected, RenderObituary(c.victim, c.killer, c.templateText, 1, 1, 1, 1));
  }
}

TEST_F(RenderTest, SubstitutionReferences) {
  AddSubstitution("weapon", {"rocket"});
  AddSubstitution("a", {"alpha"});
  AddSubstitution("b", {"beta"});
  AddSubstitution("nested", {"%a% and %b%"});
  AddSubstitution("empty", {});
  struct ExpandCase {
    std::string_view text, expected;
  };
  const ExpandCase cases[] = {
      {"by %WEAPON%", "by rocket"},  // names are case-blind
      {"%a%%b%", "alphabeta"},
      {"%x%%b%", "%x%beta"},  // the closing '%' of x opens nothing
      {"%a% %x% %b%", "alpha %x% beta"},
      {"%nested%", "%a% and %b%"},  // one level deep
      {"%empty%", "%empty%"},
      {"%%", "%%"},  // no Substitution with an empty name
      {"50% %weapon%", "50% rocket"},
      {"%a", "%a"},  // no closing '%'
      {"%", "%"},
      {"a%b%c%", "abetac%"},
      {"", ""},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, Expand(c.text));
  }
}

TEST_F(RenderTest, EmptyNameFindsTheNamelessSubstitution) {
  AddSubstitution("", {"nameless"});
  EXPECT_EQ("<nameless>", Expand("<%%>"));
}

TEST_F(RenderTest, SpecifiersAndMarkupInEntriesAreRendered) {
  AddSubstitution("verb", {"$K's <b>rail</b> found $HIMV"});
  AddSubstitution("nested", {"%verb%"});
  EXPECT_EQ("Killer's " + Hi("rail") + " found her",
            std::string(RenderObituary("Victim", "Killer", "%verb%", 1, 2, 1, 1)));
  // The reference an entry brings in stays, and its '%' are plain text.
  EXPECT_EQ("%verb%", std::string(RenderObituary("Victim", "Killer", "%nested%", 1, 1, 1, 1)));
}

// The markup rendering is the rendering before its highlighting: the same
// draws, and ApplyHighlight makes RenderObituary's text of it.
TEST_F(RenderTest, MarkupIsTheRenderingBeforeItsHighlighting) {
  AddSubstitution("how", {"<b>rail</b>ed", "<B>gibbed</b> $G", "fed"});
  for (const std::string_view t : {"$V was %how% by <b>$K</b>", "<b>$Q%how%", "</b>$V %how% %how%"}) {
    for (std::uint32_t seed = 1; seed < 6; ++seed) {
      text::SeedRandom(seed);
      std::string markup = RenderObituaryMarkup(State(), "Victim", "Killer", t, 1, 2, 2, 2);
      text::SeedRandom(seed);
      const std::string rendered = RenderObituary("Victim", "Killer", t, 1, 2, 2, 2);
      EXPECT_NE(std::string::npos, markup.find("<"));
      text::ApplyHighlight(markup.data());
      EXPECT_EQ(rendered, markup.c_str()) << t << " seed " << seed;
    }
  }
}

// Rendering reads the template with its references filled as one text: a
// specifier split between the template and an entry, or between two entries,
// reads whole, and what a sign takes may run on into the next piece.
TEST_F(RenderTest, SpecifiersSplitAcrossEntriesReadWhole) {
  AddSubstitution("v", {"V"});
  AddSubstitution("d", {"$"});
  AddSubstitution("he", {"HE"});
  AddSubstitution("sh", {"$SH"});
  AddSubstitution("g", {"G"});
  AddSubstitution("b", {"b>x</b>"});
  AddSubstitution("pg", {"%G"});
  AddSubstitution("she", {"$SHE"});
  AddSubstitution("z", {std::string_view("ab\0$V", 5)});
  struct SplitCase {
    std::string_view templateText;
    std::string expected;
  };
  const SplitCase cases[] = {
      {"$%v%", "Victim"},
      {"%d%K", "Killer"},
      {"%sh%EK", "she"},
      {"$SHE%v%", "it"},
      {"%d%%he%V", "$ERRORHEV"},
      {"$SH%he%", "$SHHE"},
      {"%d%", "$"},
      {"%d%%d%G", "$gibbed"},
      {"%%g%", "gibbed"},    // the declined "%%" leaves a '%' before the entry
      {"$SHE%d%x", "itx"},   // "$SHE" takes the '$' of the entry with it
      {"<%b%", Hi("x")},
      {"$V%v%", "VictimV"},         // a matched '$' before a reference
      {"$HI%x%", "$ERRORHI%x%"},    // an unmatched one reads past the '%' that stays
      {"%she%K", "she"},            // the entry's "$SHE" and the template's K
      {"%pg%", "gibbed"},           // an entry's '%' begins %G
      {"x%z%$V", "xab"},            // a zero byte in an entry ends the text
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.templateText);
    EXPECT_EQ(c.expected,
              std::string(RenderObituary("Victim", "Killer", c.templateText, 2, 3, 1, 2)));
  }
  // A '$' that the cut at 511 leaves last begins nothing.
  AddSubstitution("long", {std::string(255, 'e')});
  const std::string cut = "%long%" + std::string(255, 'e') + "$V";
  EXPECT_EQ(std::string(510, 'e') + "$", std::string(RenderObituary("V", "K", cut, 1, 1, 1, 1)));
}

// The one walk gives what filling the references first and then reading
// the filled text gives, with the same draws, on templates made of pieces
// that meet at each edge of the walk: specifiers split between the template
// and an entry or between two entries, a '%' that a declined reference
// leaves before an entry, zero bytes, markup, and the cut at 511 characters.
TEST_F(RenderTest, OneWalkRendersWhatTheStepsRender) {
  using namespace std::literals;
  const std::string longEntry(255, 'e');
  AddSubstitution("v", {"V", "v", "Vs"});
  AddSubstitution("d", {"$", "$$", "x$"});
  AddSubstitution("sh", {"$SH", "$SHE", "SHE", "$SHEK"});
  AddSubstitution("he", {"HE", "HERSELF", "ERSELFK", "IS"});
  AddSubstitution("g", {"G", "g", "Gx", "Q"});
  AddSubstitution("p", {"%", "%%", "%G", "%q%"});
  AddSubstitution("e", {"", "x"});
  AddSubstitution("b", {"<b>", "</b>", "b>"});
  AddSubstitution("z", {"a\0$SHE"sv, "$SHE\0"sv, "$\0V"sv, "\0"sv});
  AddSubstitution("long", {longEntry, longEntry + "$"});
  AddSubstitution("", {"%v%", "K"});
  AddSubstitution("none", {});
  const std::string longText(200, 't');
  const std::string_view pieces[] = {
      "$",  "%",     "$V",   "$k",    "$HISK", "$HI",  "$H",    "$SHE", "$SHEK", "$S",
      "HE", "SK",    "ERSELFV", "%v%", "%d%",  "%sh%", "%he%",  "%g%",  "%p%",   "%e%",
      "%b%", "%z%",  "%long%", "%none%", "%x%", "%G",  "%q",    "%%",   " ",     "x",
      "<b>", "</b>", "\0"sv,  longText,
  };
  const std::string_view names[] = {"Victim", "", "<b>Vi", std::string_view(longText), "$K%G"};
  std::mt19937 pick(7);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (std::size_t n = pick() % 10; n > 0; --n) t += pieces[pick() % std::size(pieces)];
    const std::string_view victim = names[pick() % std::size(names)];
    const int genders[] = {static_cast<int>(pick() % 4), static_cast<int>(pick() % 4)};
    const int power = 1 + static_cast<int>(pick() % 3), body = 1 + static_cast<int>(pick() % 4);
    const std::uint32_t seed = pick();
    text::SeedRandom(seed);
    const std::string walked = RenderObituaryMarkup(State(), victim, "Killer", t, genders[0],
                                                    genders[1], power, body);
    const int nextAfterWalk = text::NextRandom();
    text::SeedRandom(seed);
    const std::string stepped = RenderObituaryInSteps(State(), victim, "Killer", t, genders[0],
                                                      genders[1], power, body);
    ASSERT_EQ(stepped, walked) << "template '" << t << "' victim '" << victim << "'";
    ASSERT_EQ(text::NextRandom(), nextAfterWalk) << "template '" << t << "'";
  }
}

// A template that is the last rendering itself is read as it was, though
// the new rendering is written where it lies.
TEST_F(RenderTest, RenderingObitTextAgainReadsItWhole) {
  RenderObituary("$V$V", "K", "$V", 1, 1, 1, 1);
  EXPECT_EQ("AnnAnn",
            std::string(RenderObituary("Ann", "K", State().ObitText.data(), 1, 1, 1, 1)));
}

// One draw per replaced reference, from left to right; none for a reference
// that stays. The specifier scan draws nothing.
TEST_F(RenderTest, DrawsOncePerReplacedReferenceLeftToRight) {
  AddSubstitution("w", {"0", "1", "2", "3", "4", "5", "6"});
  AddSubstitution("x", {"a", "b", "c", "d", "e"});
  AddSubstitution("one", {"only"});
  AddSubstitution("none", {});
  const std::vector<int> d = Draws(42, 4);
  const std::string expected = std::string("0123456").substr(d[0] % 7, 1) + " " +
                               std::string("abcde").substr(d[1] % 5, 1) + " only %none% " +
                               "%missing% $G";
  EXPECT_EQ(expected, Expand("%w% %x% %one% %none% %missing% $G"));
  EXPECT_EQ(d[3], text::NextRandom());
}

TEST_F(RenderTest, SameTemplateCanRenderDifferently) {
  AddSubstitution("w", {"axe", "rail", "rocket", "shotgun", "chaingun"});
  const std::string_view stored = StoreText(State(), "$V ate %w%");
  std::vector<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string text = RenderObituary("Victim", "Killer", stored, 1, 1, 1, 1);
    if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
  }
  EXPECT_GT(seen.size(), 1u);
  EXPECT_EQ("$V ate %w%", stored);
}

// The expansion is cut at the end of the buffer it is given, never past it,
// and the references beyond the cut still draw.
TEST_F(RenderTest, ExpansionIsCutAtTheBufferGiven) {
  AddSubstitution("w", {"0123456789", "abcdefghij"});
  const std::vector<int> d = Draws(5, 4);
  std::array<char, 32> guarded;
  guarded.fill('Z');
  std::memcpy(guarded.data(), "%w%%w%%w%", 10);
  ExpandSubstitutions(std::span<char>(guarded).first(16));
  const std::string first = d[0] % 2 ? "abcdefghij" : "0123456789";
  const std::string second = d[1] % 2 ? "abcde" : "01234";
  EXPECT_EQ(first + second, guarded.data());
  EXPECT_EQ(std::string(16, 'Z'), std::string(guarded.data() + 16, 16));
  EXPECT_EQ(d[3], text::NextRandom());

  ExpandSubstitutions(std::span<char>(guarded).first(0));  // no room: nothing written
  std::array<char, 1> tiny{'%'};
  ExpandSubstitutions(tiny);  // room for the terminator alone
  EXPECT_EQ('\0', tiny[0]);
}

TEST_F(RenderTest, ExpansionStopsAt1023Characters) {
  const std::string entry(255, 'e');
  AddSubstitution("long", {entry});
  JoinBuffer buffer{};
  std::strcpy(buffer.data(), "%long%%long%%long%%long%%long%<end>");
  ExpandSubstitutions(buffer);
  EXPECT_EQ(std::string(1023, 'e'), buffer.data());
}

TEST_F(RenderTest, OverlongTextsAreCutAt511) {
  AddSubstitution("long", {std::string(255, 'e')});
  struct LongCase {
    std::string victim, templateText, expected;
  };
  const LongCase cases[] = {
      // The working copy holds 511 characters after expansion.
      {"V", "%long%%long%%long%$V", std::string(511, 'e')},
      {"V", "ab%long%%long%$V", "ab" + std::string(509, 'e')},
      // A name of any length fills the obituary up to 511 characters.
      {std::string(5000, 'n'), "$V died", std::string(511, 'n')},
      {std::string(5000, 'n'), "<b>$V</b> died", Hi(std::string(508, 'n'))},
      {std::string(505, 'n'), "$V was $G", std::string(505, 'n') + " was g"},
      // A template longer than the work buffer is cut too.
      {"V", std::string(2000, 't'), std::string(511, 't')},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.templateText.substr(0, 40));
    EXPECT_EQ(c.expected, RenderObituary(c.victim, "K", c.templateText, 1, 1, 1, 2));
  }
}

TEST_F(RenderTest, RenderingAllocatesNothing) {
  AddSubstitution("w", {"axe", "$K's <b>rail</b>"});
  // A name longer than a short string holds in place: looking it up must
  // build no key either.
  AddSubstitution("a weapon of many letters", {"spoon"});
  Selector s;
  AddMessage(State(), s, "$V met %w% $SHEK %G %x% %A WEAPON of many letters%");
  State().Selectors.push_back(s);
  const std::string longName(3000, 'n');
  JoinBuffer templateBuffer{};
  JoinBuffer output{};
  std::strcpy(templateBuffer.data(), "$N <b>joined</b> %w% $HIS $SHE");

  Allocations().count = 0;
  Allocations().counting = true;
  RenderObituary(longName, "Killer", "$V %w% $HERSELFK $Q", 1, 2, 2, 3);
  ChooseObituary("Victim", longName, 3, 1, 1, 12, 2, 3);
  ReportObituary("Victim", "Killer", 3, 1, 1, 12, 2, 3);
  ChooseObituary("Victim", "Killer", 3, 1, 1, 12, 2, 3);
  RenderJoinMessage(templateBuffer, output, longName, 2);
  Allocations().counting = false;
  EXPECT_EQ(0, Allocations().count);
}

}  // namespace
}  // namespace grindle::obit
