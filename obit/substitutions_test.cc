// SPDX-License-Identifier: MIT
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "obit/loader.h"
#include "obit/obit.h"
#include "obit/test_alloc.h"
#include "obit/test_util.h"
#include "text/match.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

class SubstitutionsTest : public ObitTest {
 protected:
  // Makes a Substitution behind the last one, as the loader does.
  Substitution* Make(std::string_view name, std::initializer_list<std::string_view> entries) {
    AddSubstitution(name, entries);
    return last_;
  }
};

TEST_F(SubstitutionsTest, NewSubstitutionCopiesTheNameAndLinksBehindCurrent) {
  std::string name = "weapon";
  Substitution* first = NewSubstitution(State(), name, nullptr);
  name = "changed";  // the Substitution keeps its own copy
  EXPECT_EQ("weapon", first->Name);
  EXPECT_EQ(0, first->EntryCount());
  EXPECT_EQ(nullptr, first->Next);
  // Making the first one the head of the list is the caller's step.
  EXPECT_EQ(nullptr, State().SubstitutionList);

  Substitution* second = NewSubstitution(State(), "place", first);
  EXPECT_EQ(second, first->Next);
  EXPECT_EQ(nullptr, second->Next);
  // Later Substitutions do not move earlier ones.
  for (int i = 0; i < 1000; ++i) NewSubstitution(State(), "more", nullptr);
  EXPECT_EQ("weapon", first->Name);
  EXPECT_EQ(second, first->Next);
}

struct FindCase {
  std::string_view name;
  int index;  // of the Substitution found in the list below; -1 none
};

TEST_F(SubstitutionsTest, FindTakesTheFirstWholeNameInAnyCase) {
  const Substitution* made[] = {
      Make("WEAPON", {"axe"}),
      Make("weapon", {"sword"}),
      Make("", {"nothing"}),
      Make("place", {}),
      Make("Gun[", {"odd"}),
      // A name ends at a zero byte, in the list and in a lookup alike.
      Make(std::string_view("zero\0tail", 9), {"cut"}),
  };
  const FindCase kCases[] = {
      {"weapon", 0},
      {"Weapon", 0},
      {"WEAPON", 0},  // the first of two
      {"", 2},
      {"place", 3},
      {"gun[", 4},
      {"weapo", -1},
      {"weapons", -1},
      {"weapon ", -1},
      {"nowhere", -1},
      {"ZERO", 5},
      {std::string_view("zero\0other", 10), 5},
      {std::string_view("place\0", 6), 3},
      {"zero tail", -1},
  };
  for (const FindCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(c.index < 0 ? nullptr : made[c.index], FindSubstitution(c.name));
  }
}

// Every character folds as TextEquals folds it, in every place of a name:
// only a to z meet their capitals; '[' and '{', a letter and the same
// letter with its top bit set, stay apart.
TEST_F(SubstitutionsTest, FindFoldsEveryCharacterAsTextEquals) {
  for (const std::size_t length : {1, 2, 3, 5, 9, 17}) {  // names are read in words
    std::vector<const Substitution*> made;
    for (int c = 1; c < 256; ++c)
      made.push_back(Make(std::string(length, static_cast<char>(c)), {}));
    for (int c = 1; c < 256; ++c) {
      SCOPED_TRACE(testing::Message() << "length " << length << " character " << c);
      const std::string name(length, static_cast<char>(c));
      const Substitution* expected = nullptr;
      for (const Substitution* s : made) {
        if (text::TextEquals(s->Name, name) == 0) {
          expected = s;
          break;
        }
      }
      ASSERT_NE(nullptr, expected);
      EXPECT_EQ(expected, FindSubstitution(name));
    }
  }
}

// Names of every length up to past 16 characters: a name is found with any
// one of its letters in the other case, and not with any one changed to
// another letter, cut short, or made longer; a zero byte ends a name
// wherever it stands.
TEST_F(SubstitutionsTest, FindComparesEveryCharacterOfNamesOfAnyLength) {
  const std::string letters = "abcdefghijklmnopqrstuvwx";
  for (std::size_t length = 1; length <= 20; ++length) {
    SCOPED_TRACE(length);
    State() = ObitState{};
    last_ = nullptr;
    const std::string name = letters.substr(0, length);
    const Substitution* made = Make(name, {});
    Make(name + "y", {});  // a longer one after it
    EXPECT_EQ(made, FindSubstitution(name));
    EXPECT_EQ(nullptr, FindSubstitution(name.substr(0, length - 1) + "Yy"));
    for (std::size_t i = 0; i < length; ++i) {
      SCOPED_TRACE(i);
      std::string other = name;
      other[i] = static_cast<char>(other[i] - 32);
      EXPECT_EQ(made, FindSubstitution(other));
      other[i] = 'z';
      EXPECT_EQ(nullptr, FindSubstitution(other));
      EXPECT_EQ(nullptr, FindSubstitution(name.substr(0, i)));
      std::string cut = name;
      cut[i] = '\0';
      cut += "tail";
      EXPECT_EQ(nullptr, FindSubstitution(cut)) << "a name cut at " << i;
      EXPECT_EQ(made, FindSubstitution(name + std::string(1, '\0') + cut));
    }
  }
}

// letter followed by number. Appended rather than written "n" + ..., which
// GCC 12 warns about wrongly (-Wrestrict) in an optimised build.
std::string Named(char letter, int number) {
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}

// Lookups follow the list as it is: one large enough for the index to grow
// many times over, every name in it found as the first of its name; then
// emptied, then begun again, as two loads in a row leave it.
TEST_F(SubstitutionsTest, FindFollowsTheListThroughGrowthAndRestarts) {
  std::vector<const Substitution*> made;
  for (int i = 0; i < 3000; ++i) made.push_back(Make(Named('n', i % 1000), {}));
  for (int i = 0; i < 1000; i += 37) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i], FindSubstitution(Named('N', i)));
  }
  EXPECT_EQ(nullptr, FindSubstitution("n1000"));

  // A new load starts from no Substitution at all.
  LoadObitText(State(), ":Substitutions\n[n5]\n");
  const Substitution* again = FindSubstitution("n5");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(again, State().SubstitutionList);
  EXPECT_EQ(nullptr, FindSubstitution("n6"));
}

// Running out of memory while a list is made, at any allocation, never
// makes a lookup wrong: the lookups that follow with memory to spare see
// every Substitution that was made and linked.
TEST_F(SubstitutionsTest, FindStaysRightWhenMemoryRunsOut) {
  for (long allowed = 0; allowed < 40; ++allowed) {
    SCOPED_TRACE(allowed);
    State() = ObitState{};
    last_ = nullptr;
    std::vector<std::string> names;
    Allocations().allowed = allowed;
    try {
      for (int i = 0; i < 40; ++i) {
        Make(Named('s', i), {});
        names.push_back(last_->Name.data());
      }
    } catch (const std::bad_alloc&) {
    }
    Allocations().allowed = -1;
    for (const std::string& name : names) EXPECT_NE(nullptr, FindSubstitution(name)) << name;
    EXPECT_EQ(nullptr, FindSubstitution("s40"));
  }
}

TEST_F(SubstitutionsTest, FindOnAnEmptyListFindsNothing) {
  EXPECT_EQ(nullptr, FindSubstitution(""));
  EXPECT_EQ(nullptr, FindSubstitution("weapon"));
}

// PickSubstitution draws one random value exactly when it returns an entry:
// compare the next draw with a sequence seeded alike.
int DrawsUsed(std::uint32_t seed, int nextAfterCall) {
  text::SeedRandom(seed);
  for (int used = 0; used < 5; ++used) {
    if (text::NextRandom() == nextAfterCall) return used;
  }
  return -1;
}

TEST_F(SubstitutionsTest, PickDrawsOnlyWhenItReturnsAnEntry) {
  Make("one", {"only"});
  Make("none", {});
  Make("three", {"a", "b", "c"});

  struct PickCase {
    std::string_view name;
    std::optional<std::string_view> expected;  // nullopt: none
    int draws;
  };
  const PickCase kCases[] = {
      {"ONE", "only", 1},         // one entry still costs a draw
      {"none", std::nullopt, 0},  // no entries: no draw
      {"missing", std::nullopt, 0},
      // A host's name ends at a zero byte, as TextEquals compares it.
      {std::string_view("one\0ly", 6), "only", 1},
      {std::string_view("on\0e", 4), std::nullopt, 0},
      {std::string_view("\0one", 4), std::nullopt, 0},
  };
  for (const PickCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.name.size() << ": " << c.name.data());
    text::SeedRandom(42);
    EXPECT_EQ(c.expected, PickSubstitution(c.name));
    EXPECT_EQ(c.draws, DrawsUsed(42, text::NextRandom()));
  }
}

TEST_F(SubstitutionsTest, PickUsesTheNextDrawModuloTheEntryCount) {
  Make("three", {"a", "b", "c"});
  Make("three", {"never"});  // same name: only the first is ever used
  const std::string_view entries[] = {"a", "b", "c"};
  std::set<std::string_view> seen;
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    text::SeedRandom(seed);
    const int draw = text::NextRandom();
    text::SeedRandom(seed);
    std::optional<std::string_view> picked = PickSubstitution("three");
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(entries[draw % 3], *picked);
    seen.insert(*picked);
  }
  EXPECT_EQ(3u, seen.size());
}

}  // namespace
}  // namespace grindle::obit
