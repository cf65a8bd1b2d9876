// SPDX-License-Identifier: MIT
// For tests and the check fuzz target: what the engine itself answers for
// every death of the default run, found the plain way (each death asked of
// ChooseObituary, each selector of SelectorMatches), and where
// FindCoverage's fast answer differs from it. FindCoverage restates the
// engine's choice with masks and caches; this is what holds it to the rule.
#ifndef GRINDLE_CHECK_ENGINE_WALK_H_
#define GRINDLE_CHECK_ENGINE_WALK_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "check/internal.h"
#include "obit/obit.h"
#include "text/codes.h"

namespace grindle::check {

// Per death of DefaultRun(), the index of the selector whose template
// ChooseObituary renders, -1 for none: the selector at the line the engine
// names as the last to answer (LastSelectorLine), the loaded selectors
// being in file order.
inline std::vector<int> EngineAnswers(obit::ObitState& st,
                                      const std::vector<Death>& run = DefaultRun()) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  std::vector<int> answers;
  for (const Death& d : run) {
    obit::ChooseObituary(st, "V", "K", d.KillerType, d.KillerGender, d.VictimGender, d.Weapon,
                         d.Power, d.BodyState);
    const auto at =
        std::lower_bound(selectors.begin(), selectors.end(), st.LastSelectorLine,
                         [](const obit::Selector& s, int line) { return s.Line < line; });
    const bool found = st.LastSelectorLine != 0 && at != selectors.end();
    answers.push_back(found ? static_cast<int>(at - selectors.begin()) : -1);
  }
  return answers;
}

// The deaths that only narrowed runs show, block by block, each block's
// cells in the order of text::CellAt.
inline std::vector<Death> NarrowedDeaths() {
  std::vector<Death> deaths;
  for (const NarrowedBlock& b : NarrowedBlocks()) {
    for (int k = 0; k < text::kCellsPerBlock; ++k) {
      const text::BlockCell c = text::CellAt(text::kFullBlock, k);
      deaths.push_back(
          {b.KillerType, c.KillerGender, c.VictimGender, b.Weapon, c.Power, c.BodyState});
    }
  }
  return deaths;
}

// Whether later names a value in a field s left unread (0), wildcards
// being 1 for killer type and power, 80 for the weapon, 4 for the rest.
inline bool DecidesUnreadField(const obit::Selector& s, const obit::Selector& later) {
  const int mine[] = {s.KillerType,   s.WeaponType,   s.PowerType,
                      s.KillerGender, s.VictimGender, s.BodyState};
  const int theirs[] = {later.KillerType,   later.WeaponType,   later.PowerType,
                        later.KillerGender, later.VictimGender, later.BodyState};
  const int any[] = {1, 80, 1, 4, 4, 4};
  for (int f = 0; f < 6; ++f)
    if (mine[f] == 0 && theirs[f] != 0 && theirs[f] != any[f]) return true;
  return false;
}

inline bool Accepts(const obit::Selector& s, const Death& d) {
  return obit::SelectorMatches(s, d.KillerType, d.KillerGender, d.VictimGender, d.Weapon, d.Power,
                               d.BodyState) != 0;
}

// The first selector after i with messages that accepts d; -1 when none does.
inline int NextAnswering(const std::vector<obit::Selector>& selectors, int i, const Death& d) {
  for (std::size_t j = i + 1; j < selectors.size(); ++j)
    if (selectors[j].MessageCount() > 0 && Accepts(selectors[j], d)) return static_cast<int>(j);
  return -1;
}

// What a plain walk says of selector i, given every death's answer: the
// deaths it wins, and, when it wins none, the deaths it accepts and who
// takes them; when it wins some, how many a later selector would answer.
inline std::string CompareSelector(const obit::ObitState& st, const Coverage& coverage,
                                   const std::vector<int>& answers, int i) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  const std::vector<Death>& run = DefaultRun();
  int won = 0, accepted = 0, fromLater = 0, unanswered = 0;
  std::vector<int> takers;
  for (std::size_t d = 0; d < run.size(); ++d) {
    if (answers[d] == i) {
      ++won;
      const int j = NextAnswering(selectors, i, run[d]);
      if (j >= 0) fromLater += DecidesUnreadField(selectors[i], selectors[j]);
    }
    if (!Accepts(selectors[i], run[d])) continue;
    ++accepted;
    if (answers[d] < 0) {
      ++unanswered;
    } else {
      takers.push_back(answers[d]);
    }
  }
  std::sort(takers.begin(), takers.end());
  takers.erase(std::unique(takers.begin(), takers.end()), takers.end());
  const std::string which = "selector " + std::to_string(i) + ": ";
  if (coverage.Won[i] != won) return which + "wins " + std::to_string(won);
  if (won > 0) {
    // Counted only where a field was not understood, as only there it is said.
    const obit::Selector& s = selectors[i];
    const bool unread = s.KillerType == 0 || s.WeaponType == 0 || s.PowerType == 0 ||
                        s.KillerGender == 0 || s.VictimGender == 0 || s.BodyState == 0;
    if (unread && coverage.FromLater[i] != fromLater)
      return which + "takes " + std::to_string(fromLater) + " from later selectors";
    return "";
  }
  if (coverage.Accepted[i] != accepted) return which + "accepts " + std::to_string(accepted);
  if (selectors[i].MessageCount() == 0 && coverage.Unanswered[i] != unanswered)
    return which + "leaves " + std::to_string(unanswered) + " unanswered";
  if (coverage.Takers[i] != takers) return which + "takers differ";
  return "";
}

// The first difference between FindCoverage() on the loaded state st and a
// plain walk through the engine, in words; empty when there is none.
inline std::string CompareCoverageWithEngine(obit::ObitState& st) {
  const Coverage coverage = FindCoverage(st);
  const std::vector<int> answers = EngineAnswers(st);
  for (std::size_t d = 0; d < answers.size(); ++d) {
    if (coverage.Answers[d] != answers[d])
      return "death " + std::to_string(d) + ": the engine chooses selector " +
             std::to_string(answers[d]) + ", the checker " + std::to_string(coverage.Answers[d]);
  }
  const std::vector<int> narrowed = EngineAnswers(st, NarrowedDeaths());
  for (std::size_t d = 0; d < narrowed.size(); ++d) {
    if (coverage.NarrowedAnswers[d] != narrowed[d])
      return "narrowed death " + std::to_string(d) + ": the engine chooses selector " +
             std::to_string(narrowed[d]) + ", the checker " +
             std::to_string(coverage.NarrowedAnswers[d]);
  }
  const int count = static_cast<int>(st.Selectors.size());
  for (int i = 0; i < count; ++i) {
    const std::string difference = CompareSelector(st, coverage, answers, i);
    if (!difference.empty()) return difference;
  }
  return "";
}

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_ENGINE_WALK_H_
