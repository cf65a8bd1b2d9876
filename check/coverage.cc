// SPDX-License-Identifier: MIT
// The deaths no selector answers, told in a few lines: the uncovered deaths
// of a weapon are gathered into boxes (a set of values per dimension), and a
// dimension whose every value is in the box is said as "any ...".
#include <algorithm>
#include <array>
#include <string>

#include "check/internal.h"
#include "text/codes.h"

namespace grindle::check {
namespace {

// Per level of a weapon block (text::BlockLevel), the values in the box as
// bits: bit n is the level's n-th value.
using Box = std::array<unsigned, text::kBlockLevels>;

constexpr Box EveryValue() {
  Box box{};
  for (int level = 0; level < text::kBlockLevels; ++level)
    box[level] = (1u << text::kFullBlock[level].size()) - 1;
  return box;
}
constexpr Box kEveryValue = EveryValue();

// The uncovered (or, with covered, the answered) deaths of one weapon
// block, one box per death.
std::vector<Box> CellsOf(const std::vector<int>& answers, std::size_t block, bool covered) {
  std::vector<Box> cells;
  for (int k = 0; k < text::kCellsPerBlock; ++k) {
    if ((answers[block * text::kCellsPerBlock + k] >= 0) != covered) continue;
    const text::BlockCell cell = text::CellAt(text::kFullBlock, k);
    Box& box = cells.emplace_back();
    for (int level = 0; level < text::kBlockLevels; ++level)
      box[level] = 1u << cell.Position[level];
  }
  return cells;
}

// Two disjoint boxes that differ in one dimension only make one box.
bool TryMerge(Box& a, const Box& b) {
  int differing = -1;
  for (int d = 0; d < text::kBlockLevels; ++d) {
    if (a[d] == b[d]) continue;
    if (differing >= 0) return false;
    differing = d;
  }
  if (differing < 0) return false;
  a[differing] |= b[differing];
  return true;
}

void MergeBoxes(std::vector<Box>& boxes) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j)
        if (TryMerge(boxes[i], boxes[j])) {
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
}

// How the summary names a value of a level.
std::string ValueWord(int level, int value) {
  switch (level) {
    case text::kKillerGenderLevel:
    case text::kVictimGenderLevel:
      return text::GenderName(value);
    case text::kPowerLevel:
      return value == text::power::kQuad ? "quad" : "normal";
    default:
      return LowerCase(text::BodyStateName(value));
  }
}

// Each level's word before its values, so that "normal" is never read as
// a value of the wrong level.
constexpr const char* kLevelWords[text::kBlockLevels] = {"killer ", "victim ", "power ", "body "};

// "killer male or female" for the bits of a level.
std::string Values(const Box& box, int level) {
  std::string text = kLevelWords[level];
  const std::span<const int> values = text::kFullBlock[level];
  for (std::size_t v = 0; v < values.size(); ++v) {
    if (!(box[level] & (1u << v))) continue;
    if (text != kLevelWords[level]) text += " or ";
    text += ValueWord(level, values[v]);
  }
  return text;
}

// Whether the box holds every value of the level.
bool Every(const Box& box, int level) { return box[level] == kEveryValue[level]; }

std::string DescribeBox(const Box& box) {
  if (box == kEveryValue) return "in every case";
  std::string text;
  if (Every(box, text::kKillerGenderLevel) && Every(box, text::kVictimGenderLevel)) {
    text = "any genders";
  } else {
    text = Every(box, text::kKillerGenderLevel) ? "any killer gender"
                                                : Values(box, text::kKillerGenderLevel);
    text += Every(box, text::kVictimGenderLevel) ? ", any victim gender"
                                                 : ", " + Values(box, text::kVictimGenderLevel);
  }
  text += Every(box, text::kPowerLevel) ? ", any power" : ", " + Values(box, text::kPowerLevel);
  text += Every(box, text::kBodyStateLevel) ? ", any body state"
                                            : ", " + Values(box, text::kBodyStateLevel);
  return text;
}

// "killer female, power quad": the levels a box narrows.
std::string Narrowing(const Box& box) {
  std::string text;
  for (int level = 0; level < text::kBlockLevels; ++level)
    if (!Every(box, level)) text += (text.empty() ? "" : ", ") + Values(box, level);
  return text;
}

// One weapon's uncovered deaths in words, one text per box; when the
// answered deaths make one box and the uncovered ones several, one text
// "in every case but" that box.
std::vector<std::string> DescribeBlock(const std::vector<int>& answers, std::size_t block) {
  std::vector<Box> boxes = CellsOf(answers, block, false);
  MergeBoxes(boxes);
  if (boxes.size() > 1) {
    std::vector<Box> answered = CellsOf(answers, block, true);
    MergeBoxes(answered);
    if (answered.size() == 1) return {"in every case but (" + Narrowing(answered[0]) + ")"};
  }
  std::vector<std::string> texts;
  for (const Box& box : boxes) texts.push_back(DescribeBox(box));
  return texts;
}

// The texts of a section, each with the weapons it holds for, in order.
struct Group {
  std::string Text;
  std::vector<int> Weapons;
};

std::string NameList(const std::vector<int>& weapons, const char* last) {
  std::string list;
  for (std::size_t k = 0; k < weapons.size(); ++k) {
    if (k > 0) list += k + 1 == weapons.size() ? last : ", ";
    list += text::WeaponName(weapons[k]);
  }
  return list;
}

// The weapons, or, when they are most of the section's, the few others.
std::string WeaponList(const text::DeathSection& section, const std::vector<int>& weapons) {
  if (weapons.size() == section.Weapons.size()) return "any weapon";
  if (weapons.size() * 2 <= section.Weapons.size()) return NameList(weapons, " or ");
  std::vector<int> others;
  for (int w : section.Weapons)
    if (std::find(weapons.begin(), weapons.end(), w) == weapons.end()) others.push_back(w);
  return "any weapon but " + NameList(others, " and ");
}

// The section that gives deaths of a killer type.
const text::DeathSection& SectionOf(int killerType) {
  for (const text::DeathSection& section : text::DeathSections())
    if (section.KillerType == killerType) return section;
  return text::DeathSections()[0];
}

}  // namespace

std::vector<std::string> DescribeNarrowedUncovered(const std::vector<int>& answers) {
  std::vector<std::string> lines;
  for (std::size_t block = 0; block < NarrowedBlocks().size(); ++block) {
    const NarrowedBlock& b = NarrowedBlocks()[block];
    for (const std::string& text : DescribeBlock(answers, block))
      lines.push_back(std::string(SectionOf(b.KillerType).Name) + " by " +
                      text::WeaponName(b.Weapon) + ", " + text + " (shown by '" + NarrowedRun(b) +
                      "')");
  }
  return lines;
}

std::vector<std::string> DescribeUncovered(const std::vector<int>& answers) {
  std::vector<std::string> lines;
  std::size_t block = 0;
  for (const text::DeathSection& section : text::DeathSections()) {
    std::vector<Group> groups;
    for (int weapon : section.Weapons) {
      for (const std::string& text : DescribeBlock(answers, block)) {
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&text](const Group& g) { return g.Text == text; });
        if (same == groups.end()) same = groups.insert(groups.end(), {text, {}});
        same->Weapons.push_back(weapon);
      }
      ++block;
    }
    for (const Group& g : groups)
      lines.push_back(std::string(section.Name) + " by " + WeaponList(section, g.Weapons) + ", " +
                      g.Text);
  }
  return lines;
}

}  // namespace grindle::check
