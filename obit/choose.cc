// SPDX-License-Identifier: MIT
#include <cstdio>

#include "obit/log.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

// In the order of the selector line. The groups "Any Enemy Weapon" (20)
// and "Any Environment" (59) are ordinary codes here: they fit only deaths
// that carry that very code.
constexpr SelectorField kSelectorFields[] = {
    {"KillerType", text::ParseKillerType, text::KillerTypeName, text::killer::kAny,
     &Selector::KillerType, false},
    {"WeaponType", text::ParseWeaponType, text::WeaponName, text::weapon::kAny,
     &Selector::WeaponType, false},
    {"PowerType", text::ParsePowerType, text::PowerName, text::power::kAny,
     &Selector::PowerType, false},
    {"KillerGender", text::ParseGender, text::GenderName, text::gender::kAny,
     &Selector::KillerGender, false},
    {"VictimGender", text::ParseGender, text::GenderName, text::gender::kAny,
     &Selector::VictimGender, false},
    {"BodyState", text::ParseBodyState, text::BodyStateName, text::body::kAny,
     &Selector::BodyState, true},
};
static_assert(std::size(kSelectorFields) == kSelectorFieldCount);

// Code 0 is a field the loader could not read; it fits every death, as does
// the field's own '*' code.
bool FieldFits(const SelectorField& field, int selectorCode, int deathCode) {
  if (selectorCode == 0) return true;
  if (field.AtLeast) return text::BodyStateAtLeast(deathCode, selectorCode) != 0;
  return selectorCode == field.AnyCode || selectorCode == deathCode;
}

// A death's codes, in the order of the fields.
struct DeathCodes {
  int Code[kSelectorFieldCount];
};

DeathCodes CodesOf(int killerType, int killerGender, int victimGender, int weapon, int power,
                   int bodyState) {
  return {{killerType, weapon, power, killerGender, victimGender, bodyState}};
}

// Whether every field of s fits the death. Inline: every choice tests it on
// each selector from the first on, and most selectors fail at their killer
// type or weapon, the first two fields.
inline bool Fits(const Selector& s, const DeathCodes& death) {
  for (int i = 0; i < kSelectorFieldCount; ++i) {
    const SelectorField& field = kSelectorFields[i];
    if (!FieldFits(field, s.*field.Member, death.Code[i])) return false;
  }
  return true;
}

// The first selector, in file order, that fits the death and has messages.
const Selector* FindWinner(const ObitState& st, int killerType, int killerGender,
                           int victimGender, int weapon, int power, int bodyState) {
  const DeathCodes death =
      CodesOf(killerType, killerGender, victimGender, weapon, power, bodyState);
  for (const Selector& s : st.Selectors) {
    if (s.MessageCount() != 0 && Fits(s, death)) return &s;
  }
  return nullptr;
}

// FindWinner, remembered for the host that asks which selector answered.
const Selector* NoteWinner(ObitState& st, int killerType, int killerGender, int victimGender,
                           int weapon, int power, int bodyState) {
  const Selector* s =
      FindWinner(st, killerType, killerGender, victimGender, weapon, power, bodyState);
  st.LastSelectorLine = s ? s->Line : 0;
  return s;
}

const char* NoMatchText(int killerType) {
  switch (killerType) {
    case text::killer::kSelf:
      return "*** ERROR: Diagnosed suicide, but no obit match found.\n";
    case text::killer::kEnemy:
      return "*** ERROR: Diagnosed enemy kill, but no obit match found.\n";
    case text::killer::kEnvironment:
      return "*** ERROR: Diagnosed environmental death, but no obit match found.\n";
    default:
      return "*** ERROR: unrecognized death.\n";
  }
}

// The message choice is drawn before rendering, which draws once more for
// every substitution it replaces.
const char* RenderWinner(ObitState& st, const Selector& s, std::string_view victim,
                         std::string_view killer, int killerGender, int victimGender, int power,
                         int bodyState) {
  const std::string_view message = SelectorMessages(st, s)[NextObitRandom(st) % s.MessageCount()];
  return RenderObituary(st, victim, killer, message, killerGender, victimGender, power, bodyState);
}

}  // namespace

std::span<const SelectorField> SelectorFields() { return kSelectorFields; }

int SelectorMatches(const Selector& s, int killerType, int killerGender, int victimGender,
                    int weapon, int power, int bodyState) {
  return Fits(s, CodesOf(killerType, killerGender, victimGender, weapon, power, bodyState)) ? 1
                                                                                              : 0;
}

const char* ChooseObituary(ObitState& st, std::string_view victim, std::string_view killer,
                           int killerType, int killerGender, int victimGender, int weapon,
                           int power, int bodyState) {
  const Selector* s =
      NoteWinner(st, killerType, killerGender, victimGender, weapon, power, bodyState);
  if (!s) return NoMatchText(killerType);
  return RenderWinner(st, *s, victim, killer, killerGender, victimGender, power, bodyState);
}

int ReportObituary(ObitState& st, std::string_view victim, std::string_view killer,
                   int killerType, int killerGender, int victimGender, int weapon, int power,
                   int bodyState) {
  // A host without a log still gets the status.
  const Selector* s =
      NoteWinner(st, killerType, killerGender, victimGender, weapon, power, bodyState);
  if (!s) {
    WriteLog(st, "%s", NoMatchText(killerType));  // carries its own newline
    return 1;
  }
  WriteLog(st, "%s\n",
           RenderWinner(st, *s, victim, killer, killerGender, victimGender, power, bodyState));
  return 2;
}

const char* ChooseObituary(std::string_view victim, std::string_view killer, int killerType,
                           int killerGender, int victimGender, int weapon, int power,
                           int bodyState) {
  return ChooseObituary(State(), victim, killer, killerType, killerGender, victimGender, weapon,
                        power, bodyState);
}

int ReportObituary(std::string_view victim, std::string_view killer, int killerType,
                   int killerGender, int victimGender, int weapon, int power, int bodyState) {
  return ReportObituary(State(), victim, killer, killerType, killerGender, victimGender, weapon,
                        power, bodyState);
}

}  // namespace grindle::obit
