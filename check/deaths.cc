// The deaths of grindle's run without arguments, in the report's order.
#include "check/check.h"
#include "text/codes.h"

namespace check {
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

}  // namespace

const std::vector<Death>& DefaultRun() {
  static const std::vector<Death> deaths = MakeDefaultRun();
  return deaths;
}

}  // namespace check
