// What only the whole loaded file shows: which selector answers each death
// of grindle's default run, the selectors that never answer one, fields read
// as wildcards, Substitutions nobody uses, and lines the engine splits.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "check/internal.h"
#include "obit/obit.h"

namespace check {
namespace {

// Whether a selector's killer type and weapon fit a weapon block: the
// engine's own test, with the other four fields made wildcards. Most
// selectors fit one block, so each death is tried on a few selectors only.
bool FitsBlock(const obit::Selector& selector, int killerType, int weapon) {
  obit::Selector probe = selector;
  probe.PowerType = probe.KillerGender = probe.VictimGender = probe.BodyState = 0;
  return obit::SelectorMatches(probe, killerType, 1, 1, weapon, 2, 1) != 0;
}

// Per weapon block of the default run, the selectors that can fit it.
std::vector<std::vector<int>> CandidatesPerBlock() {
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  std::vector<std::vector<int>> candidates;
  for (const Section& section : Sections()) {
    for (int weapon : section.Weapons) {
      std::vector<int>& block = candidates.emplace_back();
      for (std::size_t i = 0; i < selectors.size(); ++i)
        if (FitsBlock(selectors[i], section.KillerType, weapon))
          block.push_back(static_cast<int>(i));
    }
  }
  return candidates;
}

// One death tried on the candidates of its block, in file order.
void TryDeath(const Death& d, const std::vector<int>& candidates, Coverage& coverage, int& answer) {
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  bool later = false;
  for (int i : candidates) {
    const obit::Selector& s = selectors[i];
    if (!obit::SelectorMatches(s, d.KillerType, d.KillerGender, d.VictimGender, d.Weapon, d.Power,
                               d.BodyState))
      continue;
    ++coverage.Accepted[i];
    if (s.MessageCount() == 0) continue;  // passed over, as in ChooseObituary
    if (answer < 0) {
      answer = i;
      ++coverage.Won[i];
      continue;
    }
    std::vector<int>& takers = coverage.Takers[i];
    if (takers.empty() || takers.back() != answer) takers.push_back(answer);
    later = true;
  }
  if (later) ++coverage.FromLater[answer];
}

std::string LineList(const std::vector<int>& indices, const Source& source) {
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  std::string list = indices.size() == 1 ? "the selector at line " : "the selectors at lines ";
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (k > 0) list += ", ";
    list += std::to_string(source.ToPhysical(selectors[indices[k]].Line));
  }
  return list;
}

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// Adds the names of the %name% references of text, found as the load-time
// check finds them.
void AddReferences(std::string_view text, std::unordered_set<std::string>& names) {
  std::size_t open = text.find('%');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) return;
    names.insert(Fold(text.substr(open + 1, close - open - 1)));
    open = text.find('%', close + 1);
  }
}

// Every name a template of the loaded state refers to, folded.
std::unordered_set<std::string> ReferencedNames() {
  const obit::ObitState& st = obit::State();
  std::unordered_set<std::string> names;
  for (const obit::Selector& s : st.Selectors)
    for (std::string_view m : s.Messages) AddReferences(m, names);
  for (std::string_view m : st.ConnectMessages) AddReferences(m, names);
  for (std::string_view m : st.DisconnectMessages) AddReferences(m, names);
  return names;
}

// Whether a [name] line below the definition copies it.
bool IsCopied(const NamedLine& definition, const Source& source) {
  const std::string name = Fold(definition.Name);
  return std::any_of(source.Copies.begin(), source.Copies.end(), [&](const NamedLine& copy) {
    return copy.Line > definition.Line && Fold(copy.Name) == name;
  });
}

}  // namespace

Coverage FindCoverage() {
  const std::size_t count = obit::State().Selectors.size();
  Coverage coverage;
  coverage.Accepted.assign(count, 0);
  coverage.Won.assign(count, 0);
  coverage.FromLater.assign(count, 0);
  coverage.Takers.assign(count, {});
  const std::vector<std::vector<int>> candidates = CandidatesPerBlock();
  const std::vector<Death>& deaths = DefaultRun();
  coverage.Answers.assign(deaths.size(), -1);
  for (std::size_t d = 0; d < deaths.size(); ++d)
    TryDeath(deaths[d], candidates[d / kDeathsPerWeapon], coverage, coverage.Answers[d]);
  for (std::vector<int>& takers : coverage.Takers) {
    std::sort(takers.begin(), takers.end());
    takers.erase(std::unique(takers.begin(), takers.end()), takers.end());
  }
  return coverage;
}

void FindUnreachable(const Coverage& coverage, const Source& source, const std::string& file,
                     std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    if (selectors[i].MessageCount() == 0 || coverage.Won[i] > 0) continue;
    std::string message = "selector never chosen: ";
    if (coverage.Accepted[i] == 0)
      message += "it accepts no death of the default run";
    else
      message += "every death it accepts goes to " + LineList(coverage.Takers[i], source);
    out.push_back(
        {file, source.ToPhysical(selectors[i].Line), true, "unreachable-selector", message});
  }
}

void FindUnreadFields(const Coverage& coverage, const Source& source, const std::string& file,
                      std::vector<Diagnostic>& out) {
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    const obit::Selector& s = selectors[i];
    if (s.MessageCount() == 0) continue;  // answers nothing, so takes nothing
    const std::pair<int, const char*> fields[] = {
        {s.KillerType, "KillerType"},     {s.WeaponType, "WeaponType"},
        {s.PowerType, "PowerType"},       {s.KillerGender, "KillerGender"},
        {s.VictimGender, "VictimGender"}, {s.BodyState, "BodyState"}};
    std::string names;
    for (const auto& [code, name] : fields)
      if (code == 0) names += (names.empty() ? "" : ", ") + std::string(name);
    if (names.empty()) continue;
    out.push_back({file, source.ToPhysical(s.Line), true, "field-accepts-all",
                   names + " not understood, so it accepts every value: the selector takes " +
                       std::to_string(coverage.FromLater[i]) +
                       " deaths of the default run that a later selector would answer"});
  }
}

void FindUnusedSubstitutions(const Source& source, const std::string& file,
                             std::vector<Diagnostic>& out) {
  const std::unordered_set<std::string> referenced = ReferencedNames();
  std::unordered_set<std::string> seen;  // a later one of the same name is never found
  for (const NamedLine& definition : source.Definitions) {
    const std::string name = Fold(definition.Name);
    const int line = source.ToPhysical(definition.Line);
    if (!seen.insert(name).second) {
      out.push_back({file, line, true, "unused-substitution",
                     "Substitution '" + definition.Name +
                         "' is never used: one of the same name above is always found first"});
      continue;
    }
    if (referenced.count(name) || IsCopied(definition, source)) continue;
    out.push_back({file, line, true, "unused-substitution",
                   "Substitution '" + definition.Name + "' is never used: no template refers to %" +
                       definition.Name + "% and no [" + definition.Name + "] line copies it"});
  }
}

void ReportLongLines(const Source& source, const std::string& file, std::vector<Diagnostic>& out) {
  for (const LongLine& line : source.LongLines) {
    const std::size_t extra = line.Pieces.size() - 1;
    std::string message = "line of " + std::to_string(line.Length) +
                          " characters: the engine reads it as " +
                          std::to_string(line.Pieces.size()) + " lines, ";
    for (std::size_t k = 0; k < line.Pieces.size(); ++k)
      message += (k == 0 ? "" : k + 1 == line.Pieces.size() ? " and " : ", ") + line.Pieces[k];
    message += "; grindle's report numbers every later line " + std::to_string(extra) + " higher";
    out.push_back({file, line.Line, true, "long-line", message});
  }
}

}  // namespace check
