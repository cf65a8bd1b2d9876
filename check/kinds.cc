// The names of what the checker reports and the deaths of grindle's default
// run.
#include <iterator>

#include "check/internal.h"
#include "obit/obit.h"
#include "text/codes.h"

namespace check {
namespace {

constexpr KindInfo kAnalysisKinds[] = {
    {"unreachable-selector", "A selector that no death of the default run reaches."},
    {"field-accepts-all",
     "A field that was not understood takes deaths meant for later selectors."},
    {"uncovered-deaths", "Deaths of the default run that no selector answers."},
    {"unused-substitution", "A Substitution that no template and no [name] line uses."},
    {"long-line", "A line the engine reads as two or more lines of 255 characters."},
    {"unknown-ignore-kind", "A grindle-check: ignore comment names no kind of finding."},
};

std::vector<Death> MakeDefaultRun() {
  std::vector<Death> deaths;
  for (const Section& section : Sections())
    for (int weapon : section.Weapons)
      for (int killerGender = 1; killerGender <= 3; ++killerGender)
        for (int victimGender = 1; victimGender <= 3; ++victimGender)
          for (int power = text::power::kQuad; power <= text::power::kNormal; ++power)
            for (int body = 1; body <= 3; ++body)
              deaths.push_back(
                  {section.KillerType, killerGender, victimGender, weapon, power, body});
  return deaths;
}

}  // namespace

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = [] {
    // The engine's kinds first, by code, as the engine names them.
    std::vector<KindInfo> all;
    for (const obit::ProblemKind& kind : obit::ProblemKinds())
      all.push_back({kind.Name, kind.Description});
    all.insert(all.end(), std::begin(kAnalysisKinds), std::end(kAnalysisKinds));
    return all;
  }();
  return kinds;
}

const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = {
      {"death by another player",
       "Deaths by another player",
       "enemy",
       text::killer::kEnemy,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"suicide", "Suicides", "suicide", text::killer::kSelf, {18, 13, 7, 8, 9, 10, 21}},
      {"environment death",
       "Environment deaths",
       "environment",
       text::killer::kEnvironment,
       {51, 52, 53, 54, 55, 56, 57, 58}},
  };
  return sections;
}

const std::vector<Death>& DefaultRun() {
  static const std::vector<Death> deaths = MakeDefaultRun();
  return deaths;
}

}  // namespace check
