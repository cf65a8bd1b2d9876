// SPDX-License-Identifier: MIT
#include <initializer_list>
#include <string>
#include <vector>

#include "obit/obit.h"
#include "obit/test_util.h"
#include "text/codes.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

// The six fields in the order a Selector stores them.
struct Fields {
  // Selector rows below are brace lists in this order, with the weapon second; a Death has it
  // fourth. Since both are plain ints, a row written in the other order still compiles and quietly
  // tests different fields.
  int killerType, weapon, power, killerGender, victimGender, bodyState;
};

// The six values of a death in the order the operations take them.
struct Death {
  int killerType, killerGender, victimGender, weapon, power, bodyState;
};

// The wildcard code differs by field: 1 for killer type and power, 80 for weapon, 4 for the
// genders and the body state.
constexpr Fields kAnything{1, 80, 1, 4, 4, 4};
// Code 0 in a selector fits whatever the death carries, so zeros switch a field off in the tables
// below.
constexpr Fields kUnread{0, 0, 0, 0, 0, 0};
// As a selector's fields the same values read {3, 15, 3, 1, 2, 1}, the form used where a row must
// equal this death.
constexpr Death kRailKill{3, 1, 2, 15, 3, 1};

// The result has no messages yet. That is enough for SelectorMatches, which looks at the six
// fields alone, but ChooseObituary passes over such a selector.
Selector MakeSelector(const Fields& f) {
  Selector s;
  s.KillerType = f.killerType;
  s.WeaponType = f.weapon;
  s.PowerType = f.power;
  s.KillerGender = f.killerGender;
  s.VictimGender = f.victimGender;
  s.BodyState = f.bodyState;
  return s;
}

int Matches(const Fields& f, const Death& d) {
  return SelectorMatches(MakeSelector(f), d.killerType, d.killerGender, d.victimGender, d.weapon,
                         d.power, d.bodyState);
}

struct MatchCase {
  const char* what;
  Fields selector;
  Death death;
  int expected;
};

// A row leaves the fields it does not test at 0, so the result hangs on the one it names. In
// "weapon differs", 12 meets the death's fourth value, 13, and gives 0. The two "gender differs"
// rows give the other person the selector's gender, so mixing up killer and victim would turn
// their 0 into 1.
constexpr MatchCase kMatchCases[] = {
    {"every '*'", kAnything, {3, 1, 2, 12, 2, 3}, 1},
    {"every '*', odd death", kAnything, {0, 0, 0, 0, 0, 0}, 1},
    {"every field unread", kUnread, {4, 3, 3, 53, 3, 2}, 1},
    {"killer type equal", {3, 0, 0, 0, 0, 0}, {3, 1, 1, 12, 3, 1}, 1},
    {"killer type differs", {3, 0, 0, 0, 0, 0}, {2, 1, 1, 12, 3, 1}, 0},
    {"killer type any", {1, 0, 0, 0, 0, 0}, {4, 1, 1, 54, 3, 1}, 1},
    {"weapon equal", {0, 12, 0, 0, 0, 0}, {3, 1, 1, 12, 3, 1}, 1},
    {"weapon differs", {0, 12, 0, 0, 0, 0}, {3, 1, 1, 13, 3, 1}, 0},
    {"weapon 80 fits all", {0, 80, 0, 0, 0, 0}, {4, 1, 1, 58, 3, 1}, 1},
    {"group 20 is no wildcard", {0, 20, 0, 0, 0, 0}, {3, 1, 1, 12, 3, 1}, 0},
    {"group 20 fits 20", {0, 20, 0, 0, 0, 0}, {3, 1, 1, 20, 3, 1}, 1},
    {"group 59 is no wildcard", {0, 59, 0, 0, 0, 0}, {4, 1, 1, 51, 3, 1}, 0},
    {"group 59 fits 59", {0, 59, 0, 0, 0, 0}, {4, 1, 1, 59, 3, 1}, 1},
    {"power equal", {0, 0, 2, 0, 0, 0}, {3, 1, 1, 12, 2, 1}, 1},
    {"power differs", {0, 0, 2, 0, 0, 0}, {3, 1, 1, 12, 3, 1}, 0},
    {"power any", {0, 0, 1, 0, 0, 0}, {3, 1, 1, 12, 2, 1}, 1},
    {"killer gender equal", {0, 0, 0, 2, 0, 0}, {3, 2, 1, 12, 3, 1}, 1},
    {"killer gender differs", {0, 0, 0, 2, 0, 0}, {3, 1, 2, 12, 3, 1}, 0},
    {"killer gender 1 is male, not any", {0, 0, 0, 1, 0, 0}, {3, 3, 1, 12, 3, 1}, 0},
    {"victim gender equal", {0, 0, 0, 0, 3, 0}, {3, 1, 3, 12, 3, 1}, 1},
    {"victim gender differs", {0, 0, 0, 0, 3, 0}, {3, 3, 1, 12, 3, 1}, 0},
    {"victim gender any", {0, 0, 0, 0, 4, 0}, {3, 3, 2, 12, 3, 1}, 1},
    // The body state is a lower bound.
    {"normal fits gib", {0, 0, 0, 0, 0, 1}, {3, 1, 1, 12, 3, 2}, 1},
    {"normal fits megagib", {0, 0, 0, 0, 0, 1}, {3, 1, 1, 12, 3, 3}, 1},
    {"gib fits gib", {0, 0, 0, 0, 0, 2}, {3, 1, 1, 12, 3, 2}, 1},
    {"gib fits megagib", {0, 0, 0, 0, 0, 2}, {3, 1, 1, 12, 3, 3}, 1},
    {"gib misses normal", {0, 0, 0, 0, 0, 2}, {3, 1, 1, 12, 3, 1}, 0},
    {"megagib misses gib", {0, 0, 0, 0, 0, 3}, {3, 1, 1, 12, 3, 2}, 0},
    {"megagib fits megagib", {0, 0, 0, 0, 0, 3}, {3, 1, 1, 12, 3, 3}, 1},
    {"any body state", {0, 0, 0, 0, 0, 4}, {3, 1, 1, 12, 3, 1}, 1},
    {"all six given and equal", {3, 15, 3, 1, 2, 1}, kRailKill, 1},
};

TEST(SelectorMatchesTest, Table) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Matches(c.selector, c.death));
  }
}

class ChooseTest : public ObitTest {
 protected:
  // Appends to the table, so the order of calls in a test is the file order that decides which
  // selector wins.
  void AddSelector(const Fields& f, std::initializer_list<std::string_view> messages) {
    Selector s = MakeSelector(f);
    for (std::string_view m : messages) s.Messages.push_back(StoreText(State(), m));
    State().Selectors.push_back(s);
  }

  // Returning a string makes the tests compare text, not the address of the buffer that
  // ChooseObituary hands back.
  std::string Choose(const Death& d) {
    return ChooseObituary("Victim", "Killer", d.killerType, d.killerGender, d.victimGender,
                          d.weapon, d.power, d.bodyState);
  }
};

TEST_F(ChooseTest, FirstFittingSelectorWithMessagesWins) {
  AddSelector({3, 15, 1, 4, 4, 3}, {"megagib rail"});
  AddSelector({3, 15, 1, 4, 4, 4}, {});  // fits, but has nothing to say
  AddSelector({3, 15, 1, 4, 4, 4}, {"rail"});
  AddSelector({3, 80, 1, 4, 4, 4}, {"enemy"});
  AddSelector({3, 15, 1, 4, 4, 4}, {"never reached"});
  AddSelector(kAnything, {"anything"});
  struct ChoiceCase {
    Death death;
    std::string_view expected;
  };
  // The second death has body state 2, below the 3 that the first selector asks for; the next one
  // is empty, so "rail" answers. Weapon 12 falls through to the selector with 80, and killer type
  // 2 to the last one.
  const ChoiceCase cases[] = {
      {{3, 1, 1, 15, 3, 3}, "megagib rail"},
      {{3, 1, 1, 15, 3, 2}, "rail"},
      {{3, 1, 1, 12, 3, 2}, "enemy"},
      {{2, 1, 1, 15, 3, 2}, "anything"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, Choose(c.death));
  }
}

// Order alone decides, not how closely a selector fits: the second one equals kRailKill in all six
// fields and still loses.
TEST_F(ChooseTest, CatchAllPlacedFirstWinsEveryDeath) {
  AddSelector(kAnything, {"first"});
  AddSelector({3, 15, 3, 1, 2, 1}, {"specific"});
  EXPECT_EQ("first", Choose(kRailKill));
  EXPECT_EQ("first", Choose({4, 1, 1, 51, 3, 1}));
}

struct ErrorCase {
  int killerType;
  const char* expected;
};

// Killer type 1 is a wildcard only in a selector; as a death's own code it gets the unrecognized
// text, like 0 and 7.
constexpr ErrorCase kErrorCases[] = {
    {2, "*** ERROR: Diagnosed suicide, but no obit match found.\n"},
    {3, "*** ERROR: Diagnosed enemy kill, but no obit match found.\n"},
    {4, "*** ERROR: Diagnosed environmental death, but no obit match found.\n"},
    {1, "*** ERROR: unrecognized death.\n"},
    {0, "*** ERROR: unrecognized death.\n"},
    {7, "*** ERROR: unrecognized death.\n"},
};

// With no selector that fits, each kind of death gets its error text and no
// value is drawn; an empty table and a table of misfits alike.
TEST_F(ChooseTest, NoFittingSelectorGivesTheErrorTextAndDrawsNothing) {
  // The empty table must come first, because selectors added in the second pass stay in the state.
  for (const bool misfits : {false, true}) {
    if (misfits) {
      AddSelector({3, 15, 1, 4, 4, 4}, {"rail"});
      AddSelector(kAnything, {});  // fits, but has nothing to say
    }
    for (const ErrorCase& c : kErrorCases) {
      SCOPED_TRACE(testing::Message() << (misfits ? "misfits, " : "empty table, ") << c.killerType);
      // The check relies on Draws leaving the generator at the start of the values it returns. Had
      // the choice drawn once, NextRandom below would give the second value instead.
      const int firstDraw = Draws(9, 1)[0];
      EXPECT_STREQ(c.expected, ChooseObituary("Victim", "Killer", c.killerType, 1, 1, 12, 3, 1));
      EXPECT_EQ(firstDraw, text::NextRandom());
    }
  }
}

// The message is drawn first, then one value per replaced reference.
TEST_F(ChooseTest, MessageDrawComesBeforeSubstitutionDraws) {
  // With draws 7 and 9, 7 % 3 = 1 picks "B%w%" and 9 % 5 = 4 picks "4", giving "B4". The third
  // draw coming next shows that exactly two were used.
  AddSubstitution("w", {"0", "1", "2", "3", "4"});
  AddSelector(kAnything, {"A%w%", "B%w%", "C%w%"});
  const std::vector<int> d = Draws(77, 3);
  const std::string expected = std::string(1, "ABC"[d[0] % 3]) + std::string(1, "01234"[d[1] % 5]);
  EXPECT_EQ(expected, Choose(kRailKill));
  EXPECT_EQ(d[2], text::NextRandom());
}

// Any value % 1 is 0, yet the draw still happens; skipping it would shift each later choice under
// the same seed.
TEST_F(ChooseTest, OneMessageStillDrawsOnce) {
  AddSelector(kAnything, {"only"});
  const std::vector<int> d = Draws(3, 2);
  EXPECT_EQ("only", Choose(kRailKill));
  EXPECT_EQ(d[1], text::NextRandom());
}

TEST_F(ChooseTest, RendersWithTheDeathsGendersPowerAndBodyState) {
  // Killer gender 2 gives "her", victim gender 3 "its", power 2 "Quad" and body state 3
  // "mega-gibbed". The template has no blank between $Q and $G, so the one in the result comes
  // with the power's text.
  AddSelector(kAnything, {"$K: $HISK/$HISV $Q$G $V"});
  const char* result = ChooseObituary("Vic", "Kil", 3, 2, 3, 12, 2, 3);
  // Compares addresses: the text lives in the state's own buffer, so the caller does not own it.
  EXPECT_EQ(State().ObitText.data(), result);
  EXPECT_STREQ("Kil: her/its Quad mega-gibbed Vic", result);
}

TEST_F(ChooseTest, ReportWritesTheObituaryAndANewline) {
  AddSelector({3, 80, 1, 4, 4, 4}, {"$K fragged $V"});
  EXPECT_EQ(2, ReportObituary("Victim", "Killer", 3, 1, 1, 12, 3, 1));
  EXPECT_EQ(1, ReportObituary("Victim", "Killer", 2, 1, 1, 21, 3, 1));
  EXPECT_EQ(1, ReportObituary("Victim", "Killer", 0, 1, 1, 21, 3, 1));
  // One line feed per report: ReportObituary adds it to an obituary, while the error texts bring
  // their own.
  EXPECT_EQ(
      "Killer fragged Victim\n"
      "*** ERROR: Diagnosed suicide, but no obit match found.\n"
      "*** ERROR: unrecognized death.\n",
      Log());
  // A death that no selector answers is logged as an error but leaves this count alone.
  EXPECT_EQ(0, State().ErrorCount);
}

// A host that has not set a log still gets the status.
TEST_F(ChooseTest, ReportWithoutLogStillChooses) {
  AddSelector({3, 80, 1, 4, 4, 4}, {"x"});
  State().LogFile = nullptr;
  EXPECT_EQ(2, ReportObituary("Victim", "Killer", 3, 1, 1, 12, 3, 1));
  EXPECT_EQ(1, ReportObituary("Victim", "Killer", 2, 1, 1, 21, 3, 1));
}

}  // namespace
}  // namespace grindle::obit
