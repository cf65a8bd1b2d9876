// SPDX-License-Identifier: MIT
#include <cstdio>

#include "obit/log.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

// Code 0 is a field the loader could not read; it fits every death, as does
// the field's own '*' code.
bool FieldFits(int selectorCode, int anyCode, int deathCode) {
  return selectorCode == 0 || selectorCode == anyCode || selectorCode == deathCode;
}

// The first selector, in file order, that fits the death and has messages.
const Selector* FindWinner(const ObitState& st, int killerType, int killerGender,
                           int victimGender, int weapon, int power, int bodyState) {
  for (const Selector& s : st.Selectors) {
    if (s.MessageCount() != 0 &&
        SelectorMatches(s, killerType, killerGender, victimGender, weapon, power, bodyState))
      return &s;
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
  const std::string_view message = s.Messages[NextObitRandom(st) % s.MessageCount()];
  return RenderObituary(st, victim, killer, message, killerGender, victimGender, power, bodyState);
}

}  // namespace

int SelectorMatches(const Selector& s, int killerType, int killerGender, int victimGender,
                    int weapon, int power, int bodyState) {
  // The groups "Any Enemy Weapon" (20) and "Any Environment" (59) are
  // ordinary codes here: they fit only deaths that carry that very code.
  return FieldFits(s.KillerType, text::killer::kAny, killerType) &&
         FieldFits(s.WeaponType, text::weapon::kAny, weapon) &&
         FieldFits(s.PowerType, text::power::kAny, power) &&
         FieldFits(s.KillerGender, text::gender::kAny, killerGender) &&
         FieldFits(s.VictimGender, text::gender::kAny, victimGender) &&
         (s.BodyState == 0 || text::BodyStateAtLeast(bodyState, s.BodyState));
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
