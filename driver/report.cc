// SPDX-License-Identifier: MIT
#include <algorithm>
#include <charconv>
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

// Writes the pieces to stream as one text and flushes it. The text is built
// in one buffer kept for the run, so that writing a line costs one write and
// no allocation once the buffer has grown to the longest line.
void WritePieces(std::FILE* stream, std::initializer_list<std::string_view> pieces) {
  static std::string text;
  text.clear();
  for (std::string_view piece : pieces) text += piece;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void ReportSamples(const char* header, const std::vector<std::string_view>& templates, int count) {
  Report({header});
  obit::JoinBuffer templateBuffer{};
  obit::JoinBuffer output{};
  for (int i = 0; i < Selection().repeats && !ReportWritesFailed(); ++i) {
    obit::RenderRandomJoin(templates, count, "Player", text::gender::kMale, templateBuffer, output);
    Report({output.data(), "\n"});
  }
}

// One section: its header, then every weapon of it, the single selected
// weapon when the section admits it, or its "Not doing" progress line.
void RunDeathSection(const text::DeathSection& section) {
  const int weapon = Selection().weapon;
  Report({"\n\n+++ ", section.Header, " +++\n\n"});
  if (RunsEveryWeapon(section, weapon)) {
    for (int w : section.Weapons) {
      Say({"Doing ", text::WeaponName(w), "\n"});
      RunWeapon(w, section.KillerType);
    }
  } else if (text::SectionAdmits(section, weapon)) {
    if (section.ProgressForSingle) Say({"Doing ", text::WeaponName(weapon), "\n"});
    RunWeapon(weapon, section.KillerType);
  } else {
    Say({"Not doing ", text::WeaponName(weapon), " for ", section.NotDoing, "\n"});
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

DecimalText::DecimalText(int value) {
  size_ = static_cast<std::size_t>(
      std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr - digits_.data());
}

void Report(std::initializer_list<std::string_view> pieces) {
  std::FILE* log = obit::State().LogFile;
  if (log != nullptr) WritePieces(log, pieces);
}

void Say(std::initializer_list<std::string_view> pieces) { WritePieces(stdout, pieces); }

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
  Report({"\n\n\n=== Weapon: ", text::WeaponName(weapon), " (", DecimalText(weapon), ")===\n"});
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
      Report({" ", killerMark, "-->KillerGender: ", text::GenderName(c.KillerGender), " (",
              DecimalText(c.KillerGender), ")\n"});
    if (OpensLevel(c, text::kVictimGenderLevel))
      Report({"  ", victimMark, "-->VictimGender: ", text::GenderName(c.VictimGender), " (",
              DecimalText(c.VictimGender), ")\n"});
    if (OpensLevel(c, text::kPowerLevel))
      Report({"   ", powerMark, "-->Power: ", text::PowerName(c.Power), " (", DecimalText(c.Power),
              ")\n"});
    RunSituation(weapon, killerType, c.KillerGender, c.VictimGender, c.Power, c.BodyState);
  }
}

void RunSituation(int weapon, int killerType, int killerGender, int victimGender, int power,
                  int bodyState) {
  const TestSelection& sel = Selection();
  Report({"    ", sel.bodyState == text::body::kAny ? "" : "*", "-->BodyState: ",
          text::BodyStateName(bodyState), " (", DecimalText(bodyState), ")\n"});
  std::vector<std::string>& seen = SeenTexts();
  seen.clear();
  bool marked = false;
  for (int i = 0; i < sel.repeats && !ReportWritesFailed(); ++i) {
    const char* obituary = obit::ChooseObituary("Victim", "Killer", killerType, killerGender,
                                                victimGender, weapon, power, bodyState);
    if (std::find(seen.begin(), seen.end(), obituary) != seen.end()) {
      if (!marked) Report({"       ...\n"});
      marked = true;
      continue;
    }
    seen.emplace_back(obituary);
    Report({"       ", obituary, "\n"});
  }
  seen.clear();
}

}  // namespace grindle::driver
