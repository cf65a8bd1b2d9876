// SPDX-License-Identifier: MIT
// The integer codes that describe a death, the words read into them, their
// display names and the pronoun words used to fill message templates.
// In every family 0 means "not recognised".
#ifndef GRINDLE_TEXT_CODES_H_
#define GRINDLE_TEXT_CODES_H_

#include <array>
#include <span>
#include <string_view>

#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::text {

namespace killer {
inline constexpr int kAny = 1;
inline constexpr int kSelf = 2;
inline constexpr int kEnemy = 3;
inline constexpr int kEnvironment = 4;
}  // namespace killer

// Used for both the killer's and the victim's gender.
namespace gender {
inline constexpr int kMale = 1;
inline constexpr int kFemale = 2;
inline constexpr int kNeuter = 3;
inline constexpr int kAny = 4;
}  // namespace gender

namespace power {
inline constexpr int kAny = 1;
inline constexpr int kQuad = 2;
inline constexpr int kNormal = 3;
}  // namespace power

// 1 to 3 are ordered: a higher code is a more destroyed body.
namespace body {
inline constexpr int kNormal = 1;
inline constexpr int kGib = 2;
inline constexpr int kMegagib = 3;
inline constexpr int kAny = 4;
}  // namespace body

namespace weapon {
inline constexpr int kBlaster = 2;
inline constexpr int kShotgun = 3;
inline constexpr int kSuperShotgun = 4;
inline constexpr int kMachinegun = 5;
inline constexpr int kChaingun = 6;
inline constexpr int kGrenadeLauncher = 7;
inline constexpr int kGrenadeSplash = 8;
inline constexpr int kHandGrenade = 9;
inline constexpr int kHandGrenadeSplash = 10;
inline constexpr int kHandGrenadeHeld = 11;
inline constexpr int kRocketLauncher = 12;
inline constexpr int kRocketSplash = 13;
inline constexpr int kHyperBlaster = 14;
inline constexpr int kRailgun = 15;
inline constexpr int kBfgLaser = 16;
inline constexpr int kBfgEffect = 17;
inline constexpr int kBfgBlast = 18;
inline constexpr int kTelefrag = 19;
inline constexpr int kAnyEnemy = 20;  // a group, matched only by itself
inline constexpr int kSuicide = 21;
inline constexpr int kLava = 51;
inline constexpr int kSlime = 52;
inline constexpr int kWater = 53;
inline constexpr int kFall = 54;
inline constexpr int kSquish = 55;
inline constexpr int kTouch = 56;
inline constexpr int kExit = 57;
inline constexpr int kLaser = 58;
inline constexpr int kAnyEnvironment = 59;  // a group, matched only by itself
inline constexpr int kAny = 80;             // written '*'
}  // namespace weapon

// Readers: the single-letter readers look at the first character only, so an
// empty text gives 0.
int ParseKillerType(std::string_view text);  // S 2, E 3, W 4, * 1
int ParseGender(std::string_view text);      // M 1, F 2, N 3, * 4
int ParsePowerType(std::string_view text);   // Q 2, N 3, * 1
int ParseBodyState(std::string_view text);   // N 1, G 2, M 3, * 4
// Tries the weapon prefixes in their fixed order (case-blind); then a text
// beginning with '*' gives 80.
int ParseWeaponType(std::string_view text);

// Display names; a code outside the family gets the family's fallback name.
const char* KillerTypeName(int code);
const char* GenderName(int code);
const char* PowerName(int code);
const char* BodyStateName(int code);
const char* WeaponName(int code);

// Pronoun words for a gender code; codes other than 2 and 3 give the male
// word.
const char* HisWord(int gender);      // his her its
const char* HimWord(int gender);      // him her it
const char* HimselfWord(int gender);  // himself herself itself
const char* HeWord(int gender);       // he she it

// A blank, a tab or a newline; a carriage return is not a separator.
inline int IsFieldSeparator(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// ---- The kinds of death a test run enumerates --------------------------------
// grindle's report, and grindle-check's view of the same run, walk three
// sections in this order: deaths by another player, suicides, environment
// deaths. Each says once which killer type and weapons it holds and how the
// report and the checker name it.
struct DeathSection {
  int KillerType;                // given with every death of the section
  std::span<const int> Weapons;  // every weapon the section enumerates, in order
  int GroupWeapon;               // a selected weapon that means all of Weapons
  // A single selected weapon the section takes: within these codes, or,
  // when both are 0, one of Weapons.
  int FirstAdmitted, LastAdmitted;
  // In grindle's report: "+++ Header +++", "Not doing <weapon> for <NotDoing>",
  // and whether a single admitted weapon gets a "Doing" progress line.
  const char* Header;
  const char* NotDoing;
  bool ProgressForSingle;
  // In grindle-check: "<Name> by <weapon>", a section's title and its id.
  const char* Name;
  const char* Title;
  const char* CssName;
};

// The three sections, in the order grindle runs them.
std::span<const DeathSection> DeathSections();

// Whether a single selected weapon is one the section takes.
int SectionAdmits(const DeathSection& section, int weapon);

// SectionAdmits of the first, second and third section.
int IsEnemyWeapon(int weapon);        // 1 to 23
int IsSuicideWeapon(int weapon);      // 18 13 7 8 9 10 21
int IsEnvironmentWeapon(int weapon);  // 50 to 60

// ---- The cells of a weapon block ------------------------------------------------
// Inside a weapon block the report nests four levels, outermost first:
// killer gender, victim gender, power, body state; the body state changes
// fastest. A block's cells are numbered in that order from 0.
inline constexpr int kBlockLevels = 4;
enum BlockLevel : int { kKillerGenderLevel, kVictimGenderLevel, kPowerLevel, kBodyStateLevel };

// The values each level takes, outermost level first.
using BlockShape = std::array<std::span<const int>, kBlockLevels>;

// Every value of each level: what a run enumerates for a wildcard.
inline constexpr int kBlockGenders[] = {gender::kMale, gender::kFemale, gender::kNeuter};
inline constexpr int kBlockPowers[] = {power::kQuad, power::kNormal};
inline constexpr int kBlockBodyStates[] = {body::kNormal, body::kGib, body::kMegagib};
inline constexpr BlockShape kFullBlock = {kBlockGenders, kBlockGenders, kBlockPowers,
                                          kBlockBodyStates};

// One cell: its four values, and where each stands among its level's values.
struct BlockCell {
  int KillerGender = 0, VictimGender = 0, Power = 0, BodyState = 0;
  std::array<int, kBlockLevels> Position{};  // indexed by BlockLevel
};

constexpr int CellCount(const BlockShape& shape) {
  int count = 1;
  for (std::span<const int> level : shape) count *= static_cast<int>(level.size());
  return count;
}

// The cell of a block at index, 0 <= index < CellCount(shape).
constexpr BlockCell CellAt(const BlockShape& shape, int index) {
  BlockCell cell;
  for (int level = kBlockLevels - 1; level >= 0; --level) {
    const int size = static_cast<int>(shape[level].size());
    cell.Position[level] = index % size;
    index /= size;
  }
  cell.KillerGender = shape[kKillerGenderLevel][cell.Position[kKillerGenderLevel]];
  cell.VictimGender = shape[kVictimGenderLevel][cell.Position[kVictimGenderLevel]];
  cell.Power = shape[kPowerLevel][cell.Position[kPowerLevel]];
  cell.BodyState = shape[kBodyStateLevel][cell.Position[kBodyStateLevel]];
  return cell;
}

inline constexpr int kCellsPerBlock = CellCount(kFullBlock);  // 3 x 3 x 2 x 3
// 1 when the selector's required body state is 4 (any) or the death's state
// is at least the required one, so a gib selector also fits a megagib death.
int BodyStateAtLeast(int deathState, int requiredState);

}  // namespace grindle::text
GRINDLE_API_END

#endif  // GRINDLE_TEXT_CODES_H_
