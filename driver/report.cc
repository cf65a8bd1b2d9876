#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>

#include "driver/driver.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/random.h"

namespace driver {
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

// One death section: which killer types admit it, the weapons it enumerates
// and what it says about a single weapon it does not admit.
struct DeathSection {
  int killerType;  // passed to RunWeapon, and admits the section besides 1
  const char* header;
  int groupWeapon;  // a selected weapon that means "every weapon here"
  std::span<const int> weapons;
  int (*admits)(int weapon);
  bool progressForSingle;  // "Doing" line for a single admitted weapon
  const char* notDoing;
};

constexpr int kEnemyWeapons[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kSuicideWeapons[] = {18, 13, 7, 8, 9, 10, 21};
constexpr int kEnvironmentWeapons[] = {51, 52, 53, 54, 55, 56, 57, 58};

const DeathSection kDeathSections[] = {
    {text::killer::kEnemy, "\n\n+++ Deaths by another player +++\n\n", text::weapon::kAnyEnemy,
     kEnemyWeapons, text::IsEnemyWeapon, true, "Not doing %s for enemy death\n"},
    {text::killer::kSelf, "\n\n+++ Suicide Deaths +++\n\n", text::weapon::kAnyEnemy,
     kSuicideWeapons, text::IsSuicideWeapon, true, "Not doing %s for suicide death\n"},
    {text::killer::kEnvironment, "\n\n+++ Environment Deaths +++\n\n",
     text::weapon::kAnyEnvironment, kEnvironmentWeapons, text::IsEnvironmentWeapon, false,
     "Not doing %s for environmental death\n"},
};

void RunDeathSection(const DeathSection& section) {
  const int weapon = Selection().weapon;
  Report("%s", section.header);
  if (weapon == section.groupWeapon || weapon == kEveryWeapon) {
    for (int w : section.weapons) {
      Say("Doing %s\n", text::WeaponName(w));
      RunWeapon(w, section.killerType);
    }
  } else if (section.admits(weapon)) {
    if (section.progressForSingle) Say("Doing %s\n", text::WeaponName(weapon));
    RunWeapon(weapon, section.killerType);
  } else {
    Say(section.notDoing, text::WeaponName(weapon));
  }
}

// The values one level enumerates: all of them for the selection's wildcard,
// else just the selected one.
std::span<const int> LevelValues(int selected, int wildcard, std::span<const int> all,
                                 const int& one) {
  if (selected == wildcard) return all;
  return std::span<const int>(&one, 1);
}

constexpr int kGenders[] = {1, 2, 3};
constexpr int kPowers[] = {2, 3};
constexpr int kBodyStates[] = {1, 2, 3};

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
  for (const DeathSection& section : kDeathSections) {
    if (killerType == section.killerType || killerType == text::killer::kAny)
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
  for (int g : LevelValues(sel.killerGender, text::gender::kAny, kGenders, sel.killerGender)) {
    Report(" %s-->KillerGender: %s (%d)\n", killerMark, text::GenderName(g), g);
    for (int v : LevelValues(sel.victimGender, text::gender::kAny, kGenders, sel.victimGender)) {
      Report("  %s-->VictimGender: %s (%d)\n", victimMark, text::GenderName(v), v);
      for (int p : LevelValues(sel.power, text::power::kAny, kPowers, sel.power)) {
        Report("   %s-->Power: %s (%d)\n", powerMark, text::PowerName(p), p);
        for (int b : LevelValues(sel.bodyState, text::body::kAny, kBodyStates, sel.bodyState)) {
          RunSituation(weapon, killerType, g, v, p, b);
        }
      }
    }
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

}  // namespace driver
