// SPDX-License-Identifier: MIT
// Which selector answers each death of a selection of grindle's own words,
// and why: the engine's walk told step by step.
#include <algorithm>
#include <string>
#include <vector>

#include "check/internal.h"
#include "args/args.h"
#include "obit/obit.h"
#include "text/codes.h"

namespace grindle::check {
namespace {

// The weapons grindle's report runs for a section under sel.
std::vector<int> SelectedWeapons(const text::DeathSection& section,
                                 const args::TestSelection& sel) {
  // The section's killer type is tested first, so a section the selection leaves out yields no
  // weapons, whatever weapon was named.
  if (!args::RunsSection(section, sel.killerType)) return {};
  if (args::RunsEveryWeapon(section, sel.weapon))
    return {section.Weapons.begin(), section.Weapons.end()};
  // A single weapon is asked of SectionAdmits, not looked up in section.Weapons, so a weapon the
  // section takes only when selected alone is explained too.
  if (text::SectionAdmits(section, sel.weapon)) return {sel.weapon};
  return {};
}

// A selection field still at its wildcard lets every value through; otherwise only the equal code
// passes. Each field has its own wildcard code, so the caller passes it in.
bool Picks(int selected, int wildcard, int value) {
  return selected == wildcard || selected == value;
}

// The deaths grindle's report shows for sel, in its order.
std::vector<Death> SelectedDeaths(const args::TestSelection& sel) {
  std::vector<Death> deaths;
  for (const text::DeathSection& section : text::DeathSections()) {
    for (int weapon : SelectedWeapons(section, sel)) {
      // Every cell of the block is visited and filtered, which keeps the order of text::CellAt. Of
      // a block's 54 cells, one killer gender with quad power leaves 1 * 3 * 1 * 3 = 9.
      for (int k = 0; k < text::kCellsPerBlock; ++k) {
        const text::BlockCell c = text::CellAt(text::kFullBlock, k);
        if (Picks(sel.killerGender, text::gender::kAny, c.KillerGender) &&
            Picks(sel.victimGender, text::gender::kAny, c.VictimGender) &&
            Picks(sel.power, text::power::kAny, c.Power) &&
            Picks(sel.bodyState, text::body::kAny, c.BodyState))
          deaths.push_back(
              {section.KillerType, c.KillerGender, c.VictimGender, weapon, c.Power, c.BodyState});
      }
    }
  }
  return deaths;
}

std::string DescribeDeath(const Death& d) {
  // The plain word stays when no section has the death's killer type.
  std::string section = "death";
  for (const text::DeathSection& s : text::DeathSections())
    if (s.KillerType == d.KillerType) section = s.Name;
  return section + " by " + text::WeaponName(d.Weapon) + ", killer " +
         text::GenderName(d.KillerGender) + ", victim " + text::GenderName(d.VictimGender) +
         ", power " + (d.Power == text::power::kQuad ? "quad" : "normal") + ", body " +
         LowerCase(text::BodyStateName(d.BodyState));
}

// ", its WeaponType was not understood and accepts every value", or "".
std::string UnreadFields(const obit::Selector& s) {
  const std::string names = UnreadFieldNames(s);
  return names.empty() ? "" : " (" + names + " not understood, so it accepts every value)";
}

// Takes the selector's index, not its line: SelectorLines runs parallel to the engine's Selectors
// and gives the line to look up.
std::string SelectorText(const Result& result, const EditorText& lines, int index) {
  const int line = result.SelectorLines[index];
  return std::string(lines.Line(line));
}

// The findings for one death: at the winner's line, the death, the
// selector, its messages and the selectors passed over on the way.
void ExplainDeath(const Death& d, const Paths& paths, const Result& result, const EditorText& lines,
                  std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = result.Engine->Record().Selectors;
  std::string passed;
  // Selectors are tried in order, and the first that accepts the death and has messages ends the
  // walk. Ones without messages are only noted in passed, which is told with whichever outcome
  // follows.
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    const obit::Selector& s = selectors[i];
    if (!obit::SelectorMatches(s, d.KillerType, d.KillerGender, d.VictimGender, d.Weapon, d.Power,
                               d.BodyState))
      continue;
    const int line = result.SelectorLines[i];
    if (s.MessageCount() == 0) {
      passed += "; passed over the selector at line " + std::to_string(line) +
                ", which accepts it but has no messages" + UnreadFields(s);
      continue;
    }
    out.push_back({paths.Definitions, line, "note", "explain",
                   DescribeDeath(d) + ": answered by '" + SelectorText(result, lines, i) + "'" +
                       UnreadFields(s) + passed});
    for (std::string_view m : obit::SelectorMessages(result.Engine->Record(), s))
      out.push_back({paths.Definitions, line, "note", "explain", "message: " + std::string(m)});
    return;
  }
  out.push_back({paths.Definitions, 0, "note", "explain",
                 DescribeDeath(d) +
                     ": no selector answers it, so the server shows its "
                     "'no obit match found' error" +
                     (passed.empty() ? ": no selector accepts it" : passed)});
}

// Reads selection's words, split at blanks, as grindle reads its arguments.
bool ReadSelection(std::string_view words, args::TestSelection& sel, std::string& error) {
  // Clears what the caller's selection held, so empty or blank words give the default selection.
  sel = args::TestSelection{};
  bool none = false;
  while (!words.empty()) {
    const std::size_t start = words.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    words.remove_prefix(start);
    // The last word has no blank after it, so find_first_of gives npos and min cuts it to the
    // words' length.
    const std::size_t end = std::min(words.find_first_of(" \t"), words.size());
    if (!args::ReadSelectionArgument(words.substr(0, end), sel, none, error)) return false;
    words.remove_prefix(end);
  }
  return true;
}

}  // namespace

// Only tests the words and drops the selection read; this is where their error text can be had, as
// Explain returns no findings for words it cannot read.
bool CheckSelection(std::string_view selection, std::string& error) {
  args::TestSelection sel;
  return ReadSelection(selection, sel, error);
}

std::vector<Diagnostic> Explain(std::string_view selection, const Paths& paths,
                                const Result& result, std::string_view definitions) {
  args::TestSelection sel;
  std::string error;
  std::vector<Diagnostic> out;
  // Engine is tested before anything else because ExplainDeath dereferences it for each death.
  if (!result.Engine || !ReadSelection(selection, sel, error)) return out;
  // Split once for all deaths. The lines are looked up by result's line numbers, so definitions
  // has to be the text that result was made from.
  const EditorText lines = EditorLines(definitions);
  for (const Death& d : SelectedDeaths(sel)) ExplainDeath(d, paths, result, lines, out);
  return out;
}

}  // namespace grindle::check
