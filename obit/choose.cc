// SPDX-License-Identifier: MIT
#include "obit/choose.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "obit/log.h"
#include "obit/obit.h"
#include "obit/stores.h"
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

// A code that fits every death in its field: 0, a field the loader could
// not read, or the field's own '*' code.
bool IsWildcard(const SelectorField& field, int code) {
  return code == 0 || code == field.AnyCode;
}

bool FieldFits(const SelectorField& field, int selectorCode, int deathCode) {
  if (IsWildcard(field, selectorCode)) return true;
  if (field.AtLeast) return text::BodyStateAtLeast(deathCode, selectorCode) != 0;
  return selectorCode == deathCode;
}

// The positions of the two fields the index is made by, in kSelectorFields:
// fields that a death fits by their wildcards or by its very code.
constexpr int kKillerField = 0;
constexpr int kWeaponField = 1;
static_assert(!kSelectorFields[kKillerField].AtLeast && !kSelectorFields[kWeaponField].AtLeast);

// Whether a selector fits every death whose killer type and weapon it fits.
bool FitsEveryOtherField(const Selector& s) {
  for (int i = kWeaponField + 1; i < kSelectorFieldCount; ++i) {
    const SelectorField& field = kSelectorFields[i];
    if (!IsWildcard(field, s.*field.Member)) return false;
  }
  return true;
}

bool Answers(const Selector& s, int killerType, int killerGender, int victimGender, int weapon,
             int power, int bodyState) {
  return s.MessageCount() != 0 &&
         SelectorMatches(s, killerType, killerGender, victimGender, weapon, power, bodyState);
}

// The slots of a field: one for every code from 0 to the highest that a
// selector with messages names, and one more for every other code; 0 when
// a selector names a code below 0, which no slot can hold.
int SlotCount(const std::vector<Selector>& selectors, const SelectorField& field) {
  int highest = -1;
  for (const Selector& s : selectors) {
    const int code = s.*field.Member;
    if (s.MessageCount() == 0 || IsWildcard(field, code)) continue;
    if (code < 0) return 0;
    highest = std::max(highest, code);
  }
  return highest + 2;
}

int SlotOf(int code, int slots) { return code >= 0 && code < slots - 1 ? code : slots - 1; }

// The slots of the field that the selector's code fits: all of them for a
// wildcard, else its own.
std::pair<int, int> FittingSlots(const Selector& s, const SelectorField& field, int slots) {
  const int code = s.*field.Member;
  if (IsWildcard(field, code)) return {0, slots};
  return {code, code + 1};
}

// Adds the selector at position i to the candidates of every pair it fits,
// except those already closed by a selector that fits all their deaths;
// closed holds a flag for each pair.
void AddCandidate(SelectorIndex& index, std::vector<char>& closed,
                  const std::vector<Selector>& selectors, int i) {
  const Selector& s = selectors[i];
  const bool closes = FitsEveryOtherField(s);
  const auto [firstKiller, endKiller] =
      FittingSlots(s, kSelectorFields[kKillerField], index.KillerSlots);
  const auto [firstWeapon, endWeapon] =
      FittingSlots(s, kSelectorFields[kWeaponField], index.WeaponSlots);
  for (int k = firstKiller; k < endKiller; ++k) {
    for (int w = firstWeapon; w < endWeapon; ++w) {
      const int pair = k * index.WeaponSlots + w;
      if (closed[pair]) continue;
      index.Candidates[pair].push_back(i);
      closed[pair] = closes;
    }
  }
}

// The candidates of a death's killer type and weapon, or nullptr when st
// has no index for its table as it is now.
const std::vector<int>* FindCandidates(const ObitState& st, int killerType, int weapon) {
  const Stores* stores = FindStores(st);
  if (stores == nullptr) return nullptr;
  const SelectorIndex& index = stores->Choices;
  if (index.Candidates.empty() || index.Table != st.Selectors.data() ||
      index.Size != st.Selectors.size())
    return nullptr;
  const int k = SlotOf(killerType, index.KillerSlots);
  return &index.Candidates[k * index.WeaponSlots + SlotOf(weapon, index.WeaponSlots)];
}

// The first selector, in file order, that fits the death and has messages:
// found among the index's candidates, or by walking the whole table.
const Selector* FindWinner(const ObitState& st, int killerType, int killerGender,
                           int victimGender, int weapon, int power, int bodyState) {
  const std::vector<int>* candidates = FindCandidates(st, killerType, weapon);
  if (candidates == nullptr) {
    for (const Selector& s : st.Selectors) {
      if (Answers(s, killerType, killerGender, victimGender, weapon, power, bodyState)) return &s;
    }
    return nullptr;
  }
  for (int i : *candidates) {
    const Selector& s = st.Selectors[i];
    if (Answers(s, killerType, killerGender, victimGender, weapon, power, bodyState)) return &s;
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

void IndexSelectors(ObitState& st) {
  SelectorIndex& index = StoresOf(st).Choices;
  index = SelectorIndex{};
  const std::vector<Selector>& selectors = st.Selectors;
  SelectorIndex made;
  made.KillerSlots = SlotCount(selectors, kSelectorFields[kKillerField]);
  made.WeaponSlots = SlotCount(selectors, kSelectorFields[kWeaponField]);
  if (made.KillerSlots == 0 || made.WeaponSlots == 0) return;
  const std::size_t pairs = static_cast<std::size_t>(made.KillerSlots) * made.WeaponSlots;
  made.Candidates.resize(pairs);
  std::vector<char> closed(pairs);
  for (int i = 0; i < static_cast<int>(selectors.size()); ++i) {
    if (selectors[i].MessageCount() != 0) AddCandidate(made, closed, selectors, i);
  }
  made.Table = selectors.data();
  made.Size = selectors.size();
  index = std::move(made);
}

std::span<const SelectorField> SelectorFields() { return kSelectorFields; }

int SelectorMatches(const Selector& s, int killerType, int killerGender, int victimGender,
                    int weapon, int power, int bodyState) {
  // The death's codes in the order of the fields.
  const int death[] = {killerType, weapon, power, killerGender, victimGender, bodyState};
  for (int i = 0; i < kSelectorFieldCount; ++i) {
    const SelectorField& field = kSelectorFields[i];
    if (!FieldFits(field, s.*field.Member, death[i])) return 0;
  }
  return 1;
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
