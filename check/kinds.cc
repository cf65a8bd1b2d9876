// SPDX-License-Identifier: MIT
// The names of what the checker reports.
#include <iterator>

#include "check/internal.h"
#include "obit/obit.h"

namespace grindle::check {
namespace {

constexpr KindInfo kAnalysisKinds[] = {
    {"unreachable-selector", "A selector with messages that no run of grindle chooses."},
    {"narrowed-run-only",
     "A selector that only a run narrowed to one weapon chooses, never the default run."},
    {"selector-without-messages",
     "A selector without messages: the engine passes over it to a later selector."},
    {"field-accepts-all",
     "A field that was not understood takes deaths meant for later selectors."},
    {"uncovered-deaths", "Deaths of the default run that no selector answers."},
    {"narrowed-run-uncovered",
     "Deaths that only a run narrowed to one weapon shows and no selector answers."},
    {"unused-substitution", "A Substitution that no template and no [name] line uses."},
    {"long-line", "A line the engine reads as two or more lines of 255 characters."},
    {"join-line-in-welcome",
     "A welcome line holding $N: join or leave templates whose :Connect or :Disconnect line "
     "is lost."},
    {"unknown-ignore-kind", "A grindle-check: ignore comment names no kind of finding."},
    {"ignored-setting", "A Varnook.ini line the engine ignores: no '=', or no key it knows."},
    {"unreadable-setting-value", "A Varnook.ini value with no number, read as 0."},
    {"explain", "What --explain says of one death: who answers it and why."},
};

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

}  // namespace grindle::check
