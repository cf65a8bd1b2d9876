// SPDX-License-Identifier: MIT
#include "text/codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/random.h"

namespace grindle::text {
namespace {

// Table-driven checks of the text codes and the random draws. Constant tables pair an input with
// its expected result, and each test walks one table, labelling every row with SCOPED_TRACE so
// that a failure names the row. Rows are compared with EXPECT, so one bad row does not hide the
// next; ASSERT guards steps that later lines index by. Parsers, namers and classifiers are reached
// through function pointers, which lets one loop serve several of them. The random tests share one
// generator state, so each seeds it before drawing.
struct ParseCase {
  std::string_view text;
  int expected;
};

// Expected 0 means that no weapon matched. Text may run on past the matching prefix, but a text
// too short to tell weapons apart gives 0: "sh" is 3 while "s" is 0, and "la" is 0 although "lava"
// is 51 and "laser" 58. A '*' counts only at the start, so "*x" is 80 and "x*" is 0.
constexpr ParseCase kWeaponCases[] = {
    {"SUPER", 4},
    {"sh", 3},
    {"s", 0},
    {"bfg", 0},  // a prefix longer than the text
    {"hg", 0},
    {"la", 0},
    {"mega", 5},
    {"exit", 57},
    {"enemy", 59},  // only the last prefix, "e", matches
    {"world", 0},
    {"*x", 80},
    {"*", 80},
    {"", 0},
    {"x*", 0},
    {"t", 0},
    {"\xF3up", 0},  // a highlighted 's' is no 's'
    // The words an author writes, one for every weapon, in any case.
    {"blaster", 2},
    {"Shotgun", 3},
    {"super_shotgun", 4},
    {"machinegun", 5},
    {"CHAINGUN", 6},
    {"grenade", 7},
    {"g_splash", 8},
    {"hand", 9},
    {"HG_SPLASH", 10},
    {"hg_held", 11},
    {"rocket", 12},
    {"r_splash", 13},
    {"hyperblaster", 14},
    {"railgun", 15},
    {"bfg_laser", 16},
    {"BFG_Effect", 17},
    {"bfg_blast", 18},
    {"telefrag", 19},
    {"Weapon", 20},
    {"suicide", 21},
    {"lava", 51},
    {"slime", 52},
    {"water", 53},
    {"fall", 54},
    {"squish", 55},
    {"touch", 56},
    {"laser", 58},
    {"environment", 59},
};

TEST(WeaponTest, ParseWeaponType) {
  for (const ParseCase& c : kWeaponCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ParseWeaponType(c.text));
  }
}

// A function pointer prints no useful name, so readerName carries one for the failure message.
struct LetterCase {
  int (*reader)(std::string_view);
  const char* readerName;
  std::string_view text;
  int expected;
};

// The same letter means different things to different readers: "m" is 1 as a gender, 3 as a body
// state and 0 as a power. The wildcard differs too: "*" is 4 for gender and body state but 1 for
// killer and power. Leading blanks are not skipped, so " m" gives 0.
constexpr LetterCase kLetterCases[] = {
    {ParseGender, "gender", "male", 1},      {ParseGender, "gender", "Mxyz", 1},
    {ParseGender, "gender", "m", 1},         {ParseGender, "gender", "F", 2},
    {ParseGender, "gender", "female", 2},    {ParseGender, "gender", "n", 3},
    {ParseGender, "gender", "*", 4},         {ParseGender, "gender", "", 0},
    {ParseGender, "gender", "x", 0},         {ParseGender, "gender", " m", 0},
    {ParseGender, "gender", "\xED", 0},  // highlighted 'm'
    {ParseKillerType, "killer", "World", 4}, {ParseKillerType, "killer", "enemy", 3},
    {ParseKillerType, "killer", "Self", 2},  {ParseKillerType, "killer", "s", 2},
    {ParseKillerType, "killer", "*", 1},     {ParseKillerType, "killer", "", 0},
    {ParseKillerType, "killer", "any", 0},   {ParsePowerType, "power", "normal", 3},
    {ParsePowerType, "power", "Quad", 2},    {ParsePowerType, "power", "q", 2},
    {ParsePowerType, "power", "*", 1},       {ParsePowerType, "power", "", 0},
    {ParsePowerType, "power", "m", 0},       {ParseBodyState, "body", "normal", 1},
    {ParseBodyState, "body", "gib", 2},      {ParseBodyState, "body", "G", 2},
    {ParseBodyState, "body", "mega", 3},     {ParseBodyState, "body", "Megagib", 3},
    {ParseBodyState, "body", "*", 4},        {ParseBodyState, "body", "", 0},
    {ParseBodyState, "body", "q", 0},
};

TEST(ReaderTest, SingleLetterReaders) {
  for (const LetterCase& c : kLetterCases) {
    // The reader's name goes first because texts such as "*" and "" occur under all four readers.
    SCOPED_TRACE(testing::Message() << c.readerName << " " << c.text);
    EXPECT_EQ(c.expected, c.reader(c.text));
  }
}

struct NameCase {
  const char* (*namer)(int);
  const char* namerName;
  int code;
  // Being a string_view, this makes EXPECT_EQ compare characters; two const char* would be
  // compared by address. The namer must therefore return a zero-terminated text, not null.
  std::string_view expected;
};

// Rows on both sides of each code range pin the fallback text, as with killer 0 and 5, or weapon
// 22 and 50 in the gap between 21 and 51. The comparison minds case, so "BFG laser" and "BFG
// Blast" must stay spelled as they are.
constexpr NameCase kNameCases[] = {
    {KillerTypeName, "killer", 1, "Any Killer Type"},
    {KillerTypeName, "killer", 2, "Self"},
    {KillerTypeName, "killer", 3, "Enemy"},
    {KillerTypeName, "killer", 4, "Environment"},
    {KillerTypeName, "killer", 0, "UNKNOWN KILLER TYPE"},
    {KillerTypeName, "killer", 5, "UNKNOWN KILLER TYPE"},
    {GenderName, "gender", 1, "male"},
    {GenderName, "gender", 2, "female"},
    {GenderName, "gender", 3, "neuter"},
    {GenderName, "gender", 4, "unknown"},
    {GenderName, "gender", 0, "unknown"},
    {GenderName, "gender", -1, "unknown"},
    {PowerName, "power", 1, "Any Power"},
    {PowerName, "power", 2, "Quad"},
    {PowerName, "power", 3, "Normal"},
    {PowerName, "power", 0, "UNKNOWN POWER"},
    {PowerName, "power", 4, "UNKNOWN POWER"},
    {BodyStateName, "body", 1, "Normal"},
    {BodyStateName, "body", 2, "Gib"},
    {BodyStateName, "body", 3, "Megagib"},
    {BodyStateName, "body", 4, "Any Body State"},
    {BodyStateName, "body", 0, "UNKNOWN BODY STATE"},
    {BodyStateName, "body", 5, "UNKNOWN BODY STATE"},
    {WeaponName, "weapon", 4, "Super Shotgun"},
    {WeaponName, "weapon", 16, "BFG laser"},
    {WeaponName, "weapon", 18, "BFG Blast"},
    {WeaponName, "weapon", 13, "Rocket Launcher Splash"},
    {WeaponName, "weapon", 20, "Any Enemy Weapon"},
    {WeaponName, "weapon", 21, "Suicide"},
    {WeaponName, "weapon", 51, "Lava"},
    {WeaponName, "weapon", 58, "Laser"},
    {WeaponName, "weapon", 59, "Any Environment"},
    {WeaponName, "weapon", 80, "UNKNOWN WEAPON"},  // '*' has no name
    {WeaponName, "weapon", 1, "UNKNOWN WEAPON"},
    {WeaponName, "weapon", 22, "UNKNOWN WEAPON"},
    {WeaponName, "weapon", 50, "UNKNOWN WEAPON"},
    {WeaponName, "weapon", 60, "UNKNOWN WEAPON"},
    {WeaponName, "weapon", 0, "UNKNOWN WEAPON"},
};

TEST(NamerTest, Table) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(testing::Message() << c.namerName << " " << c.code);
    EXPECT_EQ(c.expected, c.namer(c.code));
  }
}

TEST(PronounTest, Table) {
  struct PronounCase {
    int gender;
    std::string_view his, him, himself, he;
  };
  // Codes outside 1 to 3 fall back to the male words. Row 1 is needed to tell the columns apart:
  // for gender 2 his and him are both "her", and for gender 3 him and he are both "it".
  constexpr PronounCase kCases[] = {
      {1, "his", "him", "himself", "he"}, {2, "her", "her", "herself", "she"},
      {3, "its", "it", "itself", "it"},   {4, "his", "him", "himself", "he"},
      {0, "his", "him", "himself", "he"}, {-1, "his", "him", "himself", "he"},
      {5, "his", "him", "himself", "he"},
  };
  for (const PronounCase& c : kCases) {
    SCOPED_TRACE(c.gender);
    EXPECT_EQ(c.his, HisWord(c.gender));
    EXPECT_EQ(c.him, HimWord(c.gender));
    EXPECT_EQ(c.himself, HimselfWord(c.gender));
    EXPECT_EQ(c.he, HeWord(c.gender));
  }
}

// The classifiers return int, and the comparison is exact: a nonzero result other than 1 fails.
struct TestCase {
  int (*test)(int);
  const char* testName;
  int value;
  int expected;
};

// The ranges are tested at their edges: enemy holds from 1 to 23 and environment from 50 to 60,
// both wider than the codes that have names. Suicide is a scattered set, so near misses such as
// 11, 12 and 17 have rows too. A highlighted blank is 160 as an unsigned char and 160 - 256 = -96
// as a signed one; neither may separate fields.
constexpr TestCase kClassifyCases[] = {
    {IsFieldSeparator, "separator", ' ', 1},
    {IsFieldSeparator, "separator", '\t', 1},
    {IsFieldSeparator, "separator", '\n', 1},
    {IsFieldSeparator, "separator", '\r', 0},
    {IsFieldSeparator, "separator", '\v', 0},
    {IsFieldSeparator, "separator", '\f', 0},
    {IsFieldSeparator, "separator", 'a', 0},
    {IsFieldSeparator, "separator", 0, 0},
    {IsFieldSeparator, "separator", ' ' | 0x80, 0},
    {IsFieldSeparator, "separator", -96, 0},  // a signed highlighted blank
    {IsSuicideWeapon, "suicide", 18, 1},
    {IsSuicideWeapon, "suicide", 13, 1},
    {IsSuicideWeapon, "suicide", 7, 1},
    {IsSuicideWeapon, "suicide", 8, 1},
    {IsSuicideWeapon, "suicide", 9, 1},
    {IsSuicideWeapon, "suicide", 10, 1},
    {IsSuicideWeapon, "suicide", 21, 1},
    {IsSuicideWeapon, "suicide", 11, 0},
    {IsSuicideWeapon, "suicide", 12, 0},
    {IsSuicideWeapon, "suicide", 16, 0},
    {IsSuicideWeapon, "suicide", 17, 0},
    {IsSuicideWeapon, "suicide", 20, 0},
    {IsSuicideWeapon, "suicide", 22, 0},
    {IsSuicideWeapon, "suicide", 0, 0},
    {IsSuicideWeapon, "suicide", 80, 0},
    {IsEnemyWeapon, "enemy", 0, 0},
    {IsEnemyWeapon, "enemy", 1, 1},
    {IsEnemyWeapon, "enemy", 2, 1},
    {IsEnemyWeapon, "enemy", 21, 1},
    {IsEnemyWeapon, "enemy", 22, 1},
    {IsEnemyWeapon, "enemy", 23, 1},
    {IsEnemyWeapon, "enemy", 24, 0},
    {IsEnemyWeapon, "enemy", 51, 0},
    {IsEnemyWeapon, "enemy", 80, 0},
    {IsEnemyWeapon, "enemy", -1, 0},
    {IsEnvironmentWeapon, "environment", 49, 0},
    {IsEnvironmentWeapon, "environment", 50, 1},
    {IsEnvironmentWeapon, "environment", 51, 1},
    {IsEnvironmentWeapon, "environment", 59, 1},
    {IsEnvironmentWeapon, "environment", 60, 1},
    {IsEnvironmentWeapon, "environment", 61, 0},
    {IsEnvironmentWeapon, "environment", 21, 0},
    {IsEnvironmentWeapon, "environment", 80, 0},
};

TEST(ClassifyTest, Table) {
  for (const TestCase& c : kClassifyCases) {
    SCOPED_TRACE(testing::Message() << c.testName << " " << c.value);
    EXPECT_EQ(c.expected, c.test(c.value));
  }
}

TEST(ClassifyTest, BodyStateAtLeast) {
  struct BodyCase {
    int death, required, expected;
  };
  // A required state of 4 accepts every death, even 0, so a plain death >= required would fail on
  // {1, 4, 1}. For the other requirements the order is numeric: {3, 2} passes and {2, 3} does not.
  constexpr BodyCase kCases[] = {
      {1, 4, 1}, {3, 2, 1}, {2, 2, 1}, {1, 2, 0}, {3, 3, 1},
      {2, 3, 0}, {1, 1, 1}, {3, 1, 1}, {0, 4, 1}, {0, 1, 0},
  };
  for (const BodyCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.death << " >= " << c.required);
    EXPECT_EQ(c.expected, BodyStateAtLeast(c.death, c.required));
  }
}

// The report's order inside a weapon block: killer gender outermost, body
// state fastest, powers Quad before Normal.
TEST(BlockCellTest, FullBlockOrder) {
  struct CellCase {
    int index, killerGender, victimGender, power, bodyState;
  };
  // The levels are 3, 3, 2 and 3 wide, so one step of killer gender is 18 cells, of victim gender
  // 6, of power 3 and of body state 1. Index 17 is 0 * 18 + 2 * 6 + 1 * 3 + 2: first killer
  // gender, third victim gender, second power (Normal, 3), third body state.
  constexpr CellCase kCases[] = {
      {0, 1, 1, 2, 1}, {1, 1, 1, 2, 2},  {2, 1, 1, 2, 3},  {3, 1, 1, 3, 1},
      {6, 1, 2, 2, 1}, {17, 1, 3, 3, 3}, {18, 2, 1, 2, 1}, {53, 3, 3, 3, 3},
  };
  // Stops the test if the size changes, since index 53 below must be the last cell.
  ASSERT_EQ(54, kCellsPerBlock);
  for (const CellCase& c : kCases) {
    SCOPED_TRACE(c.index);
    const BlockCell cell = CellAt(kFullBlock, c.index);
    EXPECT_EQ(c.killerGender, cell.KillerGender);
    EXPECT_EQ(c.victimGender, cell.VictimGender);
    EXPECT_EQ(c.power, cell.Power);
    EXPECT_EQ(c.bodyState, cell.BodyState);
  }
}

// A selected value makes its level one cell wide; the others keep their order.
TEST(BlockCellTest, SelectedLevels) {
  // The qualified name is needed: a bare kFemale in the braces would mean the array being
  // declared.
  constexpr int kFemale[] = {gender::kFemale};
  constexpr int kGib[] = {body::kGib};
  const BlockShape shape = {kBlockGenders, kFemale, kBlockPowers, kGib};
  // Widths 3, 1, 2 and 1 multiply to 6.
  ASSERT_EQ(6, CellCount(shape));
  // With these widths a step of killer gender is 2 cells, so index 3 is 1 * 2 + 1: second killer
  // gender, second power.
  const BlockCell cell = CellAt(shape, 3);
  EXPECT_EQ(2, cell.KillerGender);
  EXPECT_EQ(2, cell.VictimGender);
  EXPECT_EQ(3, cell.Power);
  EXPECT_EQ(2, cell.BodyState);
  // Position counts within the shape and is no code: gib has code 2 but position 0, being the only
  // body state selected. The outer parentheses keep the preprocessor from splitting the macro's
  // arguments at the commas in the braces.
  EXPECT_EQ((std::array<int, kBlockLevels>{1, 0, 1, 0}), cell.Position);
}

// The sections in the report's order; each admits, as a single selection,
// every weapon it enumerates.
TEST(DeathSectionTest, Table) {
  const std::span<const DeathSection> sections = DeathSections();
  // Must be an ASSERT, because the lines below index sections 0 to 2.
  ASSERT_EQ(3u, sections.size());
  EXPECT_EQ(killer::kEnemy, sections[0].KillerType);
  EXPECT_EQ(killer::kSelf, sections[1].KillerType);
  EXPECT_EQ(killer::kEnvironment, sections[2].KillerType);
  EXPECT_EQ(19u, sections[0].Weapons.size());  // 2 to 20
  EXPECT_EQ(7u, sections[1].Weapons.size());
  EXPECT_EQ(8u, sections[2].Weapons.size());  // 51 to 58
  EXPECT_EQ(weapon::kAnyEnemy, sections[0].Weapons.back());
  for (const DeathSection& section : sections) {
    SCOPED_TRACE(section.Name);
    // Checks one direction only: a section admits its own weapons. That it turns others away is
    // not tested here.
    for (int w : section.Weapons) EXPECT_EQ(1, SectionAdmits(section, w)) << w;
  }
}

// The same seed gives the same draws on every platform; these are the
// draws of the classic generator on a 32-bit state.
TEST(RandomTest, KnownSequences) {
  struct SeedCase {
    std::uint32_t seed;
    int first[6];
  };
  // The first draws fit the step state * 1103515245 + 12345 modulo 2^32, with bits 16 to 30 as the
  // draw: seed 1 gives 1103527590, which divided by 65536 is 16838. Seed 0 is an ordinary seed
  // whose first draw happens to be 0.
  constexpr SeedCase kCases[] = {
      {1, {16838, 5758, 10113, 17515, 31051, 5627}},
      {42, {19081, 17033, 15269, 25461, 13856, 1093}},
      {0, {0, 21468, 9988, 22117, 3498, 16927}},
      {0xFFFFFFFFu, {15929, 4409, 9862, 26718, 8713, 28226}},  // wraps at once
  };
  for (const SeedCase& c : kCases) {
    SCOPED_TRACE(c.seed);
    SeedRandom(c.seed);
    // EXPECT_EQ evaluates its arguments once, so each pass takes exactly one draw.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.first[i], NextRandom()) << "draw " << i;
  }
}

// Every value of 0 to 32767 can come, and no other: the draws reach both
// ends and fill the eighths of the range about evenly, so a sequence cut to
// fewer bits, or one with a bit too many, fails here whatever its seeds give.
TEST(RandomTest, ValuesSpanTheWholeRange) {
  // A fixed seed makes the bounds below repeatable. Changing it or kDraws can break them: 100000
  // draws over 32768 values is about three per value, so another sequence might miss 0 or 32767.
  SeedRandom(7);
  constexpr int kDraws = 100000;
  // Each starts at the opposite end, so the first draw replaces them unless it is itself that end.
  int lowest = 32767, highest = 0;
  int eighths[8] = {};
  for (int i = 0; i < kDraws; ++i) {
    const int v = NextRandom();
    // These two must stop the test before the count below: 32767 / 4096 is 7, the last slot, while
    // 32768 would index slot 8, past the array.
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    ++eighths[v / 4096];
  }
  EXPECT_EQ(0, lowest);
  EXPECT_EQ(32767, highest);
  for (int e = 0; e < 8; ++e) {
    SCOPED_TRACE(e);
    // An even share is 12500 and the tolerance 1250, so each eighth must hold 11250 to 13750
    // draws.
    EXPECT_NEAR(kDraws / 8, eighths[e], kDraws / 80);  // within 10% of an even share
  }
}

TEST(RandomTest, ReseedingRestarts) {
  SeedRandom(7);
  int first[5];
  for (int& v : first) v = NextRandom();
  // Moves the state well past the five saved draws, so the comparison holds only if seeding
  // discards all of it.
  for (int i = 0; i < 1000; ++i) NextRandom();
  SeedRandom(7);
  for (int v : first) EXPECT_EQ(v, NextRandom());
}

}  // namespace
}  // namespace grindle::text
