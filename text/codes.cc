#include "text/codes.h"

#include <array>
#include <iterator>

#include "text/match.h"

namespace text {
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

// The code of every first character of a field, both cases of a letter
// alike; 0 for a character that names none. Every selector line of a
// definition file reads five fields through these, so one look-up replaces
// a walk of the table.
using LetterCodes = std::array<int, 256>;

template <std::size_t N>
constexpr LetterCodes CodesOf(const Letter (&table)[N]) {
  LetterCodes codes{};
  for (std::size_t i = N; i-- > 0;) {  // the first of two equal letters wins
    const auto c = static_cast<unsigned char>(table[i].upper);
    if (c >= 'a' && c <= 'z') throw "letters are written in upper case";
    codes[c] = table[i].code;
    if (c >= 'A' && c <= 'Z') codes[c + 32] = table[i].code;
  }
  return codes;
}

int ParseLetter(const LetterCodes& codes, std::string_view text) {
  return text.empty() ? 0 : codes[static_cast<unsigned char>(text[0])];
}

constexpr LetterCodes kKillerTypeCodes = CodesOf(kKillerTypes);
constexpr LetterCodes kGenderCodes = CodesOf(kGenders);
constexpr LetterCodes kPowerCodes = CodesOf(kPowers);
constexpr LetterCodes kBodyStateCodes = CodesOf(kBodyStates);

template <std::size_t N>
const char* NameOf(const Letter (&table)[N], int code, const char* fallback) {
  for (const Letter& l : table)
    if (l.code == code) return l.name;
  return fallback;
}

// Pronoun words indexed by gender: 0 for male and every unknown code.
const char* Pronoun(int gender, const char* male, const char* female, const char* neuter) {
  if (gender == gender::kFemale) return female;
  if (gender == gender::kNeuter) return neuter;
  return male;
}

}  // namespace

int ParseKillerType(std::string_view t) { return ParseLetter(kKillerTypeCodes, t); }
int ParseGender(std::string_view t) { return ParseLetter(kGenderCodes, t); }
int ParsePowerType(std::string_view t) { return ParseLetter(kPowerCodes, t); }
int ParseBodyState(std::string_view t) { return ParseLetter(kBodyStateCodes, t); }

namespace {

// The weapon words grouped by their first (folded) letter, each group in
// table order: only the words of the text's first letter can match it, so
// trying that group alone finds the same first match as the whole table.
struct WeaponGroups {
  std::array<unsigned char, 256> first{};                 // 1 + index; 0: none
  std::array<unsigned char, std::size(kWeapons)> next{};  // 1 + index; 0: none
};

constexpr WeaponGroups GroupWeapons() {
  static_assert(std::size(kWeapons) < 255);
  WeaponGroups groups;
  for (std::size_t i = std::size(kWeapons); i-- > 0;) {
    const unsigned char c = static_cast<unsigned char>(kWeapons[i].prefix[0]);
    if (c < 'a' || c > 'z') throw "every weapon word begins with a lower-case letter";
    for (const char w : kWeapons[i].prefix)
      if (!((w >= 'a' && w <= 'z') || w == '_')) throw "weapon words are lower case and '_'";
    groups.next[i] = groups.first[c];
    groups.first[c] = static_cast<unsigned char>(i + 1);
  }
  return groups;
}

constexpr WeaponGroups kWeaponGroups = GroupWeapons();

// PrefixMatch(word, text) for a word of lower-case letters and '_': such a
// character matches itself and, for a letter, its capital, which is what
// turning the text's capitals down gives. A text shorter than the word
// never matches.
bool BeginsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

}  // namespace

int ParseWeaponType(std::string_view text) {
  // Every word is written in lower case; the text's letter is folded down.
  unsigned char first = internal::At(text, 0);
  if (first >= 'A' && first <= 'Z') first = static_cast<unsigned char>(first + 32);
  for (unsigned k = kWeaponGroups.first[first]; k != 0; k = kWeaponGroups.next[k - 1]) {
    const WeaponWord& w = kWeapons[k - 1];
    if (BeginsWithWord(text, w.prefix)) return w.code;
  }
  if (first == '*') return weapon::kAny;
  return 0;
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

int IsSuicideWeapon(int w) {
  switch (w) {
    case weapon::kBfgBlast:
    case weapon::kRocketSplash:
    case weapon::kGrenadeLauncher:
    case weapon::kGrenadeSplash:
    case weapon::kHandGrenade:
    case weapon::kHandGrenadeSplash:
    case weapon::kSuicide:
      return 1;
    default:
      return 0;
  }
}

int IsEnemyWeapon(int w) { return w >= 1 && w <= 23; }
int IsEnvironmentWeapon(int w) { return w >= 50 && w <= 60; }

int BodyStateAtLeast(int deathState, int requiredState) {
  return requiredState == body::kAny || deathState >= requiredState;
}

}  // namespace text
