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
    {"file-encoding",
     "A data file saved as UTF-16 or UTF-32, or no text at all: the engine reads none of its "
     "lines as written."},
    {"indented-comment",
     "A line whose first non-blank character is '#': no comment, but text the game shows."},
    {"unbalanced-markup",
     "Highlight markup that turns on and never off, or off where it is not on."},
    {"welcome-text-as-seconds",
     "Words after :Welcome that are no number: the engine drops them."},
    {"obituary-specifier-in-join",
     "An obituary specifier in a join or leave template, read as a join specifier and letters."},
    {"reference-in-entry",
     "A %name% reference in an entry that a reference brings in: it is never filled in."},
    {"unknown-specifier-in-entry",
     "A '$' in an entry that a reference brings in that begins no specifier of the template."},
    {"killer-in-environment-death",
     "A killer specifier in a template that only environment deaths, which have no killer, "
     "choose."},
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
