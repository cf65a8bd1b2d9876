// The deaths no selector answers, told in a few lines: the uncovered deaths
// of a weapon are gathered into boxes (a set of values per dimension), and a
// dimension whose every value is in the box is said as "any ...".
#include <algorithm>
#include <array>
#include <string>

#include "check/internal.h"
#include "text/codes.h"

namespace check {
namespace {

// Killer gender, victim gender, power, body state: the values of each as
// bits (bit 0 the first value of the dimension).
using Box = std::array<unsigned, 4>;
constexpr Box kEveryValue = {7, 7, 3, 7};

// The uncovered deaths of one weapon block, one box per death.
std::vector<Box> UncoveredCells(const std::vector<int>& answers, std::size_t block) {
  std::vector<Box> cells;
  for (int k = 0; k < kDeathsPerWeapon; ++k) {
    if (answers[block * kDeathsPerWeapon + k] >= 0) continue;
    cells.push_back({1u << (k / 18), 1u << (k / 6 % 3), 1u << (k / 3 % 2), 1u << (k % 3)});
  }
  return cells;
}

// Two disjoint boxes that differ in one dimension only make one box.
bool TryMerge(Box& a, const Box& b) {
  int differing = -1;
  for (int d = 0; d < 4; ++d) {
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

// "male or female" for the bits of a dimension.
std::string Values(unsigned bits, const std::vector<const char*>& words) {
  std::string text;
  for (std::size_t v = 0; v < words.size(); ++v) {
    if (!(bits & (1u << v))) continue;
    if (!text.empty()) text += " or ";
    text += words[v];
  }
  return text;
}

std::string DescribeBox(const Box& box) {
  static const std::vector<const char*> kGenders = {"male", "female", "neuter"};
  if (box == kEveryValue) return "in every case";
  std::string text;
  if (box[0] == kEveryValue[0] && box[1] == kEveryValue[1]) {
    text = "any genders";
  } else {
    text = box[0] == kEveryValue[0] ? "any killer gender" : "killer " + Values(box[0], kGenders);
    text +=
        box[1] == kEveryValue[1] ? ", any victim gender" : ", victim " + Values(box[1], kGenders);
  }
  text +=
      box[2] == kEveryValue[2] ? ", any power" : ", " + Values(box[2], {"quad", "normal power"});
  text += box[3] == kEveryValue[3] ? ", any body state"
                                   : ", " + Values(box[3], {"normal", "gib", "megagib"});
  return text;
}

// One weapon's uncovered deaths in words, one text per box.
std::vector<std::string> DescribeBlock(const std::vector<int>& answers, std::size_t block) {
  std::vector<Box> boxes = UncoveredCells(answers, block);
  MergeBoxes(boxes);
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
std::string WeaponList(const Section& section, const std::vector<int>& weapons) {
  if (weapons.size() == section.Weapons.size()) return "any weapon";
  if (weapons.size() * 2 <= section.Weapons.size()) return NameList(weapons, " or ");
  std::vector<int> others;
  for (int w : section.Weapons)
    if (std::find(weapons.begin(), weapons.end(), w) == weapons.end()) others.push_back(w);
  return "any weapon but " + NameList(others, " and ");
}

}  // namespace

std::vector<std::string> DescribeUncovered(const std::vector<int>& answers) {
  std::vector<std::string> lines;
  std::size_t block = 0;
  for (const Section& section : Sections()) {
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

}  // namespace check
