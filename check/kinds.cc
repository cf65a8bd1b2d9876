// SPDX-License-Identifier: MIT
// The names of what the checker reports.
#include <algorithm>
#include <iterator>
#include <string>

#include "check/internal.h"
#include "obit/obit.h"

namespace grindle::check {
namespace {

// Builds the catalogue of finding kinds and looks up the help for one of them in a markdown page.
// Kinds() puts the engine's problem kinds, each given its level by EngineLevel, ahead of this
// table of the checker's own. HelpOf tries the kind's "### " section first, then its table row,
// and returns an empty KindHelp when the page has neither. The helpers between them cut views out
// of the page, and text is copied only for the result.
constexpr KindInfo kAnalysisKinds[] = {
    {"unreachable-selector", "A selector with messages that no run of grindle chooses.", "warning"},
    {"narrowed-run-only",
     "A selector that only a run narrowed to one weapon chooses, never the default run.", "note"},
    {"selector-without-messages",
     "A selector without messages: the engine passes over it to a later selector.", "warning"},
    {"field-accepts-all", "A field that was not understood takes deaths meant for later selectors.",
     "warning"},
    {"uncovered-deaths", "Deaths of the default run that no selector answers.", "warning"},
    {"narrowed-run-uncovered",
     "Deaths that only a run narrowed to one weapon shows and no selector answers.", "note"},
    {"unused-substitution", "A Substitution that no template and no [name] line uses.", "warning"},
    {"long-line", "A line the engine reads as two or more lines of 255 characters.", "warning"},
    {"join-line-in-welcome",
     "A welcome line holding $N: join or leave templates whose :Connect or :Disconnect line "
     "is lost.",
     "warning"},
    {"unknown-ignore-kind", "A grindle-check: ignore comment names no kind of finding.", "warning"},
    {"ignored-setting", "A Varnook.ini line the engine ignores: no '=', or no key it knows.",
     "warning"},
    {"unreadable-setting-value", "A Varnook.ini value with no number, read as 0.", "warning"},
    {"explain", "What --explain says of one death: who answers it and why.", "note"},
    {"file-encoding",
     "A data file saved as UTF-16 or UTF-32, or no text at all: the engine reads none of its "
     "lines as written.",
     "error"},
    {"indented-comment",
     "A line whose first non-blank character is '#': no comment, but text the game shows.",
     "warning"},
    {"unbalanced-markup", "Highlight markup that turns on and never off, or off where it is not on.",
     "warning"},
    {"welcome-text-as-seconds", "Words after :Welcome that are no number: the engine drops them.",
     "warning"},
    {"obituary-specifier-in-join",
     "An obituary specifier in a join or leave template, read as a join specifier and letters.",
     "error"},
    {"reference-in-entry",
     "A %name% reference in an entry that a reference brings in: it is never filled in.",
     "error"},
    {"unknown-specifier-in-entry",
     "A '$' in an entry that a reference brings in that begins no specifier of the template.",
     "error"},
    {"killer-in-environment-death",
     "A killer specifier in a template that only environment deaths, which have no killer, "
     "choose.",
     "note"},
};

// The level the engine gives a code's problems: only these it reports as
// warnings, and a missing Varnook.ini is no fault at all.
const char* EngineLevel(obit::ProblemCode code) {
  if (code == obit::kSettingsFileMissing) return "note";
  if (code == obit::kSettingBelowMinimum || code == obit::kWelcomeWithoutSeconds) return "warning";
  // Whatever is not named above lands here, so a code added later counts as an error until it is
  // listed.
  return "error";
}

// Strips blanks and line feeds only; a tab or carriage return at either end stays.
std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \n");
  // Text of nothing but blanks and line feeds stops here, as substr would throw on npos.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \n") - start + 1);
}

// The first paragraph of markdown, its lines joined by blanks.
std::string FirstParagraph(std::string_view markdown) {
  // Without an empty line find gives npos, and substr then takes the whole text.
  std::string text(markdown.substr(0, markdown.find("\n\n")));
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The kind's section: from its "### kind" heading to the next heading.
std::string_view SectionOf(std::string_view kind, std::string_view doc) {
  // The line feeds on both sides make the whole line match, so "long-line" does not find "###
  // long-lines".
  const std::string heading = "\n### " + std::string(kind) + "\n";
  const std::size_t at = doc.find(heading);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = doc.substr(at + heading.size());
  // A line starting with '#' ends the section whatever its heading level; with none after it, the
  // section runs to the end of the page.
  return Trimmed(rest.substr(0, rest.find("\n#")));
}

// The cells of the kind's row of a table ("| `kind` | means | fix |"),
// after the kind's own.
std::vector<std::string_view> RowOf(std::string_view kind, std::string_view doc) {
  const std::string start = "\n| `" + std::string(kind) + "` | ";
  const std::size_t at = doc.find(start);
  if (at == std::string_view::npos) return {};
  std::string_view row = doc.substr(at + start.size());
  // Cut to one line before the split, or the last cell would run on into the next row.
  row = row.substr(0, row.find('\n'));
  if (row.ends_with(" |")) row.remove_suffix(2);
  std::vector<std::string_view> cells;
  // "means | fix" gives "means", then drops 5 + 3 bytes and leaves "fix" for the line after the
  // loop.
  for (std::size_t end; (end = row.find(" | ")) != std::string_view::npos;
       row.remove_prefix(end + 3))
    cells.push_back(row.substr(0, end));
  // A row that was found thus gives at least one cell, so an empty result means no row, and HelpOf
  // may read cells[0].
  cells.push_back(row);
  return cells;
}

}  // namespace

KindHelp HelpOf(std::string_view kind, std::string_view doc) {
  // A heading with nothing under it counts as no section, and the table is tried next.
  if (const std::string_view section = SectionOf(kind, doc); !section.empty())
    return {FirstParagraph(section), std::string(section)};
  const std::vector<std::string_view> cells = RowOf(kind, doc);
  if (cells.empty()) return {};
  std::string meaning(cells[0]);
  // Only an ASCII letter is raised; a cell that begins with a backquote or digit stays as it is.
  if (!meaning.empty() && meaning[0] >= 'a' && meaning[0] <= 'z') meaning[0] += 'A' - 'a';
  KindHelp help{meaning + ".", meaning + "."};
  // The second cell is the fix; cells after it are not used.
  if (cells.size() > 1) help.Markdown += "\n\nFix: " + std::string(cells[1]) + ".";
  return help;
}

KindHelp HelpOf(std::string_view kind) { return HelpOf(kind, kCheckingDoc); }

const std::vector<KindInfo>& Kinds() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<KindInfo> kinds = [] {
    // The engine's kinds first, by code, as the engine names them.
    std::vector<KindInfo> all;
    for (const obit::ProblemKind& kind : obit::ProblemKinds())
      all.push_back({kind.Name, kind.Description, EngineLevel(kind.Code)});
    all.insert(all.end(), std::begin(kAnalysisKinds), std::end(kAnalysisKinds));
    return all;
  }();
  return kinds;
}

}  // namespace grindle::check
