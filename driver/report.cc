// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>

#include "driver/driver.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/random.h"

namespace grindle::driver {
namespace {

// True once a write to the report has failed (a full disk): the run then
// stops drawing samples, since nothing more can reach the report, and ends
// with its write-failure status instead of drawing on for as long as a huge
// repeats value asks.
bool ReportWritesFailed() {
  std::FILE* log = obit::State().LogFile;
  return log != nullptr && std::ferror(log) != 0;
}

void ReportSamples(const char* header, const std::vector<std::string_view>& templates, int count) {
  Report("%s", header);
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  for (int i = 0; i < Selection().repeats && !ReportWritesFailed(); ++i) {
    obit::RenderRandomJoin(templates, count, "Player", text::gender::kMale, templateBuffer, output);
    Report("%s\n", output.data());
  }
}

// One section: its header, then every weapon of it, the single selected
// weapon when the section admits it, or its "Not doing" progress line.
void RunDeathSection(const text::DeathSection& section) {
  const int weapon = Selection().weapon;
  Report("\n\n+++ %s +++\n\n", section.Header);
  if (RunsEveryWeapon(section, weapon)) {
    for (int w : section.Weapons) {
      Say("Doing %s\n", text::WeaponName(w));
      RunWeapon(w, section.KillerType);
    }
  } else if (text::SectionAdmits(section, weapon)) {
    if (section.ProgressForSingle) Say("Doing %s\n", text::WeaponName(weapon));
    RunWeapon(weapon, section.KillerType);
  } else {
    Say("Not doing %s for %s\n", text::WeaponName(weapon), section.NotDoing);
  }
}

// The values one level enumerates: all of them for the selection's wildcard,
// else just the selected one.
std::span<const int> LevelValues(int selected, int wildcard, std::span<const int> all,
                                 const int& one) {
  if (selected == wildcard) return all;
  return std::span<const int>(&one, 1);
}

// Whether every level inside the given one is at its first value: the cell
// opens that level's value, which gets its header there.
bool OpensLevel(const text::BlockCell& cell, int level) {
  for (int inner = level + 1; inner < text::kBlockLevels; ++inner)
    if (cell.Position[inner] != 0) return false;
  return true;
}

}  // namespace

void Report(const char* format, ...) {
  std::FILE* log = obit::State().LogFile;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log, format, args);
  va_end(args);
  std::fflush(log);
}

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

std::vector<std::string>& SeenTexts() {
  static std::vector<std::string> seen;
  return seen;
}

void ReportJoinMessages() {
  const obit::ObitState& st = obit::State();
  ReportSamples("\n\n+++ Connect Messages +++\n\n", st.ConnectMessages, st.ConnectCount);
}

void ReportLeaveMessages() {
  const obit::ObitState& st = obit::State();
  ReportSamples("\n\n+++ Disconnect Messages +++\n\n", st.DisconnectMessages, st.DisconnectCount);
}

void RunDeathSections() {
  const int killerType = Selection().killerType;
  for (const text::DeathSection& section : text::DeathSections()) {
    if (RunsSection(section, killerType))
      RunDeathSection(section);
  }
}

void RunWeapon(int weapon, int killerType) {
  const TestSelection& sel = Selection();
  Report("\n\n\n=== Weapon: %s (%d)===\n", text::WeaponName(weapon), weapon);
  // The gender headers are starred when the level is enumerated, the power
  // and body state headers when a single value was selected.
  const char* killerMark = sel.killerGender == text::gender::kAny ? "*" : "";
  const char* victimMark = sel.victimGender == text::gender::kAny ? "*" : "";
  const char* powerMark = sel.power == text::power::kAny ? "" : "*";
  const text::BlockShape shape = {
      LevelValues(sel.killerGender, text::gender::kAny, text::kBlockGenders, sel.killerGender),
      LevelValues(sel.victimGender, text::gender::kAny, text::kBlockGenders, sel.victimGender),
      LevelValues(sel.power, text::power::kAny, text::kBlockPowers, sel.power),
      LevelValues(sel.bodyState, text::body::kAny, text::kBlockBodyStates, sel.bodyState)};
  for (int index = 0; index < text::CellCount(shape); ++index) {
    const text::BlockCell c = text::CellAt(shape, index);
    if (OpensLevel(c, text::kKillerGenderLevel))
      Report(" %s-->KillerGender: %s (%d)\n", killerMark, text::GenderName(c.KillerGender),
             c.KillerGender);
    if (OpensLevel(c, text::kVictimGenderLevel))
      Report("  %s-->VictimGender: %s (%d)\n", victimMark, text::GenderName(c.VictimGender),
             c.VictimGender);
    if (OpensLevel(c, text::kPowerLevel))
      Report("   %s-->Power: %s (%d)\n", powerMark, text::PowerName(c.Power), c.Power);
    RunSituation(weapon, killerType, c.KillerGender, c.VictimGender, c.Power, c.BodyState);
  }
}

void RunSituation(int weapon, int killerType, int killerGender, int victimGender, int power,
                  int bodyState) {
  const TestSelection& sel = Selection();
  Report("    %s-->BodyState: %s (%d)\n", sel.bodyState == text::body::kAny ? "" : "*",
         text::BodyStateName(bodyState), bodyState);
  std::vector<std::string>& seen = SeenTexts();
  seen.clear();
  bool marked = false;
  for (int i = 0; i < sel.repeats && !ReportWritesFailed(); ++i) {
    const char* obituary = obit::ChooseObituary("Victim", "Killer", killerType, killerGender,
                                                victimGender, weapon, power, bodyState);
    if (std::find(seen.begin(), seen.end(), obituary) != seen.end()) {
      if (!marked) Report("       ...\n");
      marked = true;
      continue;
    }
    seen.emplace_back(obituary);
    Report("       %s\n", obituary);
  }
  seen.clear();
}

}  // namespace grindle::driver
