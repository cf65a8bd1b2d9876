// SPDX-License-Identifier: MIT
// The deaths of grindle's run without arguments, in the report's order.
#include <algorithm>
#include <string>

#include "check/internal.h"
#include "text/codes.h"

namespace grindle::check {
namespace {

std::vector<Death> MakeDefaultRun() {
  std::vector<Death> deaths;
  for (const text::DeathSection& section : text::DeathSections()) {
    for (int weapon : section.Weapons) {
      for (int index = 0; index < text::kCellsPerBlock; ++index) {
        const text::BlockCell c = text::CellAt(text::kFullBlock, index);
        deaths.push_back(
            {section.KillerType, c.KillerGender, c.VictimGender, weapon, c.Power, c.BodyState});
      }
    }
  }
  return deaths;
}

// The weapon codes that grindle's weapon= word can name (those with a name
// of their own), in code order.
std::vector<int> NamedWeapons() {
  const std::string_view unknown = text::WeaponName(0);
  std::vector<int> weapons;
  for (int code = 1; code < text::weapon::kAny; ++code)
    if (text::WeaponName(code) != unknown) weapons.push_back(code);
  return weapons;
}

// The blocks a run narrowed to one weapon shows beyond the default run's:
// a weapon the section takes when it is selected alone (text::SectionAdmits,
// as grindle's report decides) but does not enumerate.
std::vector<NarrowedBlock> MakeNarrowedBlocks() {
  std::vector<NarrowedBlock> blocks;
  for (const text::DeathSection& section : text::DeathSections()) {
    for (int weapon : NamedWeapons()) {
      const bool listed = std::find(section.Weapons.begin(), section.Weapons.end(), weapon) !=
                          section.Weapons.end();
      if (!listed && weapon != section.GroupWeapon && text::SectionAdmits(section, weapon))
        blocks.push_back({section.KillerType, weapon});
    }
  }
  return blocks;
}

}  // namespace

const std::vector<NarrowedBlock>& NarrowedBlocks() {
  static const std::vector<NarrowedBlock> blocks = MakeNarrowedBlocks();
  return blocks;
}

std::string NarrowedRun(const NarrowedBlock& block) {
  std::string killer = "?";
  for (char c = 'a'; c <= 'z'; ++c)
    if (text::ParseKillerType(std::string_view(&c, 1)) == block.KillerType) {
      killer.assign(1, c);
      break;
    }
  return "grindle weapon=" + LowerCase(text::WeaponName(block.Weapon)) + " killertype=" + killer;
}

const std::vector<Death>& DefaultRun() {
  static const std::vector<Death> deaths = MakeDefaultRun();
  return deaths;
}

}  // namespace grindle::check
