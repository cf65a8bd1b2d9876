// SPDX-License-Identifier: MIT
#include "text/codes.h"

#include <array>
#include <iterator>

#include "text/match.h"

namespace grindle::text {
namespace {

struct WeaponWord {
  std::string_view prefix;  // tried in this order by ParseWeaponType
  int code;
  const char* name;
};

// Order matters: "sup" before "sh", "bfg_b" before the other bfg words, and
// the lone "c", "m", "f" and "e" after every longer word they begin.
constexpr WeaponWord kWeapons[] = {
    {"sup", weapon::kSuperShotgun, "Super Shotgun"},
    {"sh", weapon::kShotgun, "Shotgun"},
    {"bfg_b", weapon::kBfgBlast, "BFG Blast"},
    {"bfg_l", weapon::kBfgLaser, "BFG laser"},
    {"bfg_e", weapon::kBfgEffect, "BFG effect"},
    {"bl", weapon::kBlaster, "Blaster"},
    {"hy", weapon::kHyperBlaster, "Hyper Blaster"},
    {"ha", weapon::kHandGrenade, "Hand Grenade"},
    {"hg_s", weapon::kHandGrenadeSplash, "Hand Grenade Splash"},
    {"hg_h", weapon::kHandGrenadeHeld, "Hand Grenade Held"},
    {"gr", weapon::kGrenadeLauncher, "Grenade Launcher"},
    {"g_", weapon::kGrenadeSplash, "Grenade Splash"},
    {"ro", weapon::kRocketLauncher, "Rocket Launcher"},
    {"r_", weapon::kRocketSplash, "Rocket Launcher Splash"},
    {"ra", weapon::kRailgun, "Railgun"},
    {"c", weapon::kChaingun, "Chaingun"},
    {"m", weapon::kMachinegun, "Machinegun"},
    {"te", weapon::kTelefrag, "Telefrag"},
    {"lav", weapon::kLava, "Lava"},
    {"las", weapon::kLaser, "Laser"},
    {"ex", weapon::kExit, "Exit"},
    {"we", weapon::kAnyEnemy, "Any Enemy Weapon"},
    {"wa", weapon::kWater, "Water"},
    {"sl", weapon::kSlime, "Slime"},
    {"sui", weapon::kSuicide, "Suicide"},
    {"f", weapon::kFall, "Fall"},
    {"to", weapon::kTouch, "Touch"},
    {"sq", weapon::kSquish, "Squish"},
    {"e", weapon::kAnyEnvironment, "Any Environment"},
};

// One code's reader letter and display name.
struct Letter {
  char upper;
  int code;
  const char* name;
};

constexpr Letter kKillerTypes[] = {
    {'*', killer::kAny, "Any Killer Type"},
    {'S', killer::kSelf, "Self"},
    {'E', killer::kEnemy, "Enemy"},
    {'W', killer::kEnvironment, "Environment"},
};
constexpr Letter kGenders[] = {
    {'M', gender::kMale, "male"},
    {'F', gender::kFemale, "female"},
    {'N', gender::kNeuter, "neuter"},
    {'*', gender::kAny, "unknown"},
};
constexpr Letter kPowers[] = {
    {'*', power::kAny, "Any Power"},
    {'Q', power::kQuad, "Quad"},
    {'N', power::kNormal, "Normal"},
};
constexpr Letter kBodyStates[] = {
    {'N', body::kNormal, "Normal"},
    {'G', body::kGib, "Gib"},
    {'M', body::kMegagib, "Megagib"},
    {'*', body::kAny, "Any Body State"},
};

// A family's codes by the first character of a field, derived from its
// table: its letter in either case (as FoldLetter folds them), the first
// row of the table that a character reads as; 0 for every other character.
// A reader looks at that character alone, so one look decides the field.
struct LetterIndex {
  std::array<signed char, 256> CodeOf{};
};

template <std::size_t N>
constexpr LetterIndex IndexLetters(const Letter (&table)[N]) {
  LetterIndex index;
  for (const Letter& l : table) {
    for (const char c : {l.upper, static_cast<char>(l.upper - 'A' + 'a')}) {
      if (FoldLetter(c) != l.upper) continue;  // '*' and the like: itself only
      auto& code = index.CodeOf[static_cast<unsigned char>(c)];
      if (code == 0) code = static_cast<signed char>(l.code);
    }
  }
  return index;
}

constexpr LetterIndex kKillerTypeIndex = IndexLetters(kKillerTypes);
constexpr LetterIndex kGenderIndex = IndexLetters(kGenders);
constexpr LetterIndex kPowerIndex = IndexLetters(kPowers);
constexpr LetterIndex kBodyStateIndex = IndexLetters(kBodyStates);

int ParseLetter(const LetterIndex& index, std::string_view text) {
  if (text.empty()) return 0;
  return index.CodeOf[static_cast<unsigned char>(text[0])];
}

// The most weapon words that share a first letter ("sup" ... "sq": five).
constexpr std::size_t kMostWeaponsPerLetter = 5;

// The rows of kWeapons by the first letter of their word, folded, each list
// in table order and ended by -1: a selector field is tried only against the
// words its first letter allows, in the order the table tries them.
struct WeaponIndex {
  std::array<std::array<signed char, kMostWeaponsPerLetter + 1>, 26> ByLetter{};
};

constexpr WeaponIndex IndexWeapons() {
  WeaponIndex index;
  for (auto& list : index.ByLetter) list.fill(-1);
  for (std::size_t row = 0; row < std::size(kWeapons); ++row) {
    // Every word begins with a letter, and no letter begins more than
    // kMostWeaponsPerLetter words: else no constant, a compile error.
    const char first = FoldLetter(kWeapons[row].prefix[0]);
    auto& list = index.ByLetter.at(static_cast<std::size_t>(first - 'A'));
    std::size_t used = 0;
    while (list.at(used) != -1) ++used;
    list.at(used) = static_cast<signed char>(row);
  }
  return index;
}

constexpr WeaponIndex kWeaponIndex = IndexWeapons();

// Whether text begins with word, case-blind as PrefixMatch reads them,
// given that their first letters agree. Compared here: a selector field is
// tried against up to five words, and the general test's call and bounds
// tests were most of that.
bool BeginsWithWord(std::string_view word, std::string_view text) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 1; i < word.size(); ++i)
    if (FoldLetter(text[i]) != FoldLetter(word[i])) return false;
  return true;
}

template <std::size_t N>
const char* NameOf(const Letter (&table)[N], int code, const char* fallback) {
  for (const Letter& l : table)
    if (l.code == code) return l.name;
  return fallback;
}

constexpr int kEnemyWeapons[] = {
    weapon::kBlaster,         weapon::kShotgun,        weapon::kSuperShotgun,
    weapon::kMachinegun,      weapon::kChaingun,       weapon::kGrenadeLauncher,
    weapon::kGrenadeSplash,   weapon::kHandGrenade,    weapon::kHandGrenadeSplash,
    weapon::kHandGrenadeHeld, weapon::kRocketLauncher, weapon::kRocketSplash,
    weapon::kHyperBlaster,    weapon::kRailgun,        weapon::kBfgLaser,
    weapon::kBfgEffect,       weapon::kBfgBlast,       weapon::kTelefrag,
    weapon::kAnyEnemy};
constexpr int kSuicideWeapons[] = {weapon::kBfgBlast,        weapon::kRocketSplash,
                                   weapon::kGrenadeLauncher, weapon::kGrenadeSplash,
                                   weapon::kHandGrenade,     weapon::kHandGrenadeSplash,
                                   weapon::kSuicide};
constexpr int kEnvironmentWeapons[] = {weapon::kLava, weapon::kSlime,  weapon::kWater,
                                       weapon::kFall, weapon::kSquish, weapon::kTouch,
                                       weapon::kExit, weapon::kLaser};

// A single weapon is admitted more widely than the weapons enumerated: any
// code up to 23 for a death by another player, 50 to 60 for the environment
// (so 1, 21, 22 and 23 or 50 and 60 run a block of their own). A suicide
// takes only the weapons it enumerates.
constexpr DeathSection kDeathSections[] = {
    {killer::kEnemy, kEnemyWeapons, weapon::kAnyEnemy, 1, 23, "Deaths by another player",
     "enemy death", true, "death by another player", "Deaths by another player", "enemy"},
    {killer::kSelf, kSuicideWeapons, weapon::kAnyEnemy, 0, 0, "Suicide Deaths", "suicide death",
     true, "suicide", "Suicides", "suicide"},
    {killer::kEnvironment, kEnvironmentWeapons, weapon::kAnyEnvironment, 50, 60,
     "Environment Deaths", "environmental death", false, "environment death", "Environment deaths",
     "environment"},
};

// The male word serves every code but female and neuter.
const char* Pronoun(int gender, const char* male, const char* female, const char* neuter) {
  if (gender == gender::kFemale) return female;
  if (gender == gender::kNeuter) return neuter;
  return male;
}

}  // namespace

int ParseKillerType(std::string_view t) { return ParseLetter(kKillerTypeIndex, t); }
int ParseGender(std::string_view t) { return ParseLetter(kGenderIndex, t); }
int ParsePowerType(std::string_view t) { return ParseLetter(kPowerIndex, t); }
int ParseBodyState(std::string_view t) { return ParseLetter(kBodyStateIndex, t); }

int ParseWeaponType(std::string_view text) {
  if (text.empty()) return 0;
  const char first = FoldLetter(text[0]);
  if (first >= 'A' && first <= 'Z') {
    for (const signed char row : kWeaponIndex.ByLetter[static_cast<std::size_t>(first - 'A')]) {
      if (row < 0) break;
      const WeaponWord& w = kWeapons[static_cast<std::size_t>(row)];
      if (BeginsWithWord(w.prefix, text)) return w.code;
    }
  }
  return text[0] == '*' ? weapon::kAny : 0;
}

const char* KillerTypeName(int code) { return NameOf(kKillerTypes, code, "UNKNOWN KILLER TYPE"); }
const char* GenderName(int code) { return NameOf(kGenders, code, "unknown"); }
const char* PowerName(int code) { return NameOf(kPowers, code, "UNKNOWN POWER"); }
const char* BodyStateName(int code) { return NameOf(kBodyStates, code, "UNKNOWN BODY STATE"); }

const char* WeaponName(int code) {
  for (const WeaponWord& w : kWeapons)
    if (w.code == code) return w.name;
  return "UNKNOWN WEAPON";
}

const char* HisWord(int g) { return Pronoun(g, "his", "her", "its"); }
const char* HimWord(int g) { return Pronoun(g, "him", "her", "it"); }
const char* HimselfWord(int g) { return Pronoun(g, "himself", "herself", "itself"); }
const char* HeWord(int g) { return Pronoun(g, "he", "she", "it"); }

std::span<const DeathSection> DeathSections() { return kDeathSections; }

int SectionAdmits(const DeathSection& section, int weapon) {
  if (section.FirstAdmitted != 0 || section.LastAdmitted != 0)
    return weapon >= section.FirstAdmitted && weapon <= section.LastAdmitted;
  for (int w : section.Weapons)
    if (w == weapon) return 1;
  return 0;
}

int IsEnemyWeapon(int w) { return SectionAdmits(kDeathSections[0], w); }
int IsSuicideWeapon(int w) { return SectionAdmits(kDeathSections[1], w); }
int IsEnvironmentWeapon(int w) { return SectionAdmits(kDeathSections[2], w); }

int BodyStateAtLeast(int deathState, int requiredState) {
  return requiredState == body::kAny || deathState >= requiredState;
}

}  // namespace grindle::text
