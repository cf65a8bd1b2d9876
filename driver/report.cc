// SPDX-License-Identifier: MIT
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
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

// Writes the pieces to stream and flushes it. They are gathered in a buffer
// first, as one fwrite costs more than the copy of a short piece; a piece
// that does not fit follows what was gathered on its own.
void WritePieces(std::FILE* stream, std::initializer_list<std::string_view> pieces) {
  std::array<char, 1024> text;
  std::size_t used = 0;
  for (std::string_view piece : pieces) {
    if (piece.size() > text.size() - used) {
      std::fwrite(text.data(), 1, used, stream);
      std::fwrite(piece.data(), 1, piece.size(), stream);
      used = 0;
    } else {
      std::memcpy(text.data() + used, piece.data(), piece.size());
      used += piece.size();
    }
  }
  std::fwrite(text.data(), 1, used, stream);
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

// Whether text is one of those seen so far; when it is not, it is kept as
// seen from now on.
bool SeenBefore(SeenTextList& seen, std::string_view text) {
  const std::string_view copies = seen.Copies;
  std::size_t start = 0;
  for (std::size_t end : seen.Ends) {
    if (copies.substr(start, end - start) == text) return true;
    start = end;
  }
  seen.Copies += text;
  seen.Ends.push_back(seen.Copies.size());
  return false;
}

}  // namespace

void ForgetSeenTexts(SeenTextList& seen) {
  seen.Copies.clear();
  seen.Ends.clear();
}

DecimalText::DecimalText(int value) {
  size_ = static_cast<std::size_t>(
      std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr - digits_.data());
}

void Report(std::initializer_list<std::string_view> pieces) {
  std::FILE* log = obit::State().LogFile;
  if (log != nullptr) WritePieces(log, pieces);
}

void Say(std::initializer_list<std::string_view> pieces) { WritePieces(stdout, pieces); }

SeenTextList& SeenTexts() {
  static SeenTextList seen;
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
  SeenTextList& seen = SeenTexts();
  ForgetSeenTexts(seen);
  obit::ObitState& engine = obit::State();
  bool marked = false;
  for (int i = 0; i < sel.repeats && !ReportWritesFailed(); ++i) {
    const std::string_view obituary =
        obit::ChooseObituary(engine, "Victim", "Killer", killerType, killerGender, victimGender,
                             weapon, power, bodyState);
    if (SeenBefore(seen, obituary)) {
      if (!marked) Report({"       ...\n"});
      marked = true;
      continue;
    }
    Report({"       ", obituary, "\n"});
  }
  ForgetSeenTexts(seen);
}

}  // namespace grindle::driver
