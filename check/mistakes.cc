// SPDX-License-Identifier: MIT
// Mistakes the engine loads without a word and the game then shows: each is
// read through the engine's own scanner of templates (obit/template.h), its
// tables of specifiers and commands and its reading of the highlight
// markup, at the place the checker's scan of the file found its line.
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "check/internal.h"
#include "obit/definitions.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

namespace grindle::check {
namespace {

using obit::TemplateKind;

// A finding about text, a view of line's text.
Diagnostic At(const std::string& file, const RoleLine& line, std::string_view text,
              const char* level, const char* kind, std::string message) {
  Diagnostic d{file, line.EditorLine, level, kind, std::move(message)};
  const auto offset = static_cast<std::size_t>(text.data() - line.Text.data());
  d.Offset = static_cast<int>(line.EditorOffset + offset);
  d.Bytes = static_cast<int>(text.size());
  return d;
}

bool IsTemplate(obit::LineRole role) {
  return role == obit::kTemplateRole || role == obit::kJoinRole || role == obit::kLeaveRole;
}

// The lines the game may show: templates, the welcome text, entries.
bool IsShownText(obit::LineRole role) {
  return IsTemplate(role) || role == obit::kWelcomeRole || role == obit::kSubstitutionEntryRole;
}

TemplateKind KindOf(obit::LineRole role) {
  return role == obit::kTemplateRole ? obit::kObituaryTemplate : obit::kJoinTemplate;
}

// text between single quotes. Built from a string, not a literal and a
// temporary, which GCC 12's optimizer misreads as overlapping copies.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---- an indented comment ----

bool BeginsWithBlank(std::string_view text) {
  return !text.empty() && (text[0] == ' ' || text[0] == '\t');
}

// Of a line that begins with a blank (BeginsWithBlank): most shown lines
// begin with their words, and are not looked at again.
void FindIndentedComment(const RoleLine& line, const std::string& file,
                         std::vector<Diagnostic>& out) {
  const std::size_t first = line.Text.find_first_not_of(" \t");
  if (first == 0 || first == std::string_view::npos || line.Text[first] != '#') return;
  out.push_back(At(file, line, line.Text.substr(first), "warning", "indented-comment",
                   std::string("the blanks before '#' make this line no comment: the engine "
                               "reads it as ") +
                       RoleWords(line.Role) +
                       ", which the game shows as written; put the '#' in the first column"));
}

// ---- highlight markup ----

enum MarkupFaultKind {
  kLeftOpen,        // an opening marker that nothing closes
  kClosedUnopened,  // a closing marker while nothing is open
  kMarkerMisspelt,  // "<b" or "</b" without its '>': no marker, shown as written
};

struct MarkupFault {
  std::size_t At, Length;
  MarkupFaultKind Kind;
};

// The start of a marker that lost its '>' ("<bKiller"), as long as what
// stands of it: the game shows it as written. 0 where there is none.
std::size_t MisspeltMarkerLength(std::string_view rest) {
  for (const std::string_view start : {std::string_view("</b"), std::string_view("<b")})
    if (text::PrefixMatch(start, rest)) return start.size();
  return 0;
}

// The markers of text as the highlighting reads them: each closing one
// while nothing is open, the opening one still open at the end, and each
// marker misspelt without its '>'.
std::vector<MarkupFault> FindMarkupFaults(std::string_view text) {
  std::vector<MarkupFault> faults;
  bool on = false;
  std::size_t openedAt = 0;
  for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    std::size_t length = 0;
    const text::HighlightMarker marker = text::MarkerAt(text.substr(i), &length);
    if (marker == text::kNoMarker) {
      if (const std::size_t n = MisspeltMarkerLength(text.substr(i)))
        faults.push_back({i, n, kMarkerMisspelt});
      continue;
    }
    if (marker == text::kOpenMarker && !on) openedAt = i;
    if (marker == text::kCloseMarker && !on) faults.push_back({i, length, kClosedUnopened});
    on = marker == text::kOpenMarker;
  }
  if (on) faults.push_back({openedAt, 3, kLeftOpen});
  return faults;
}

std::string MarkupAdvice(const MarkupFault& f, const std::string& shown) {
  switch (f.Kind) {
    case kLeftOpen:
      return "'" + shown +
             "' turns highlighting on and nothing turns it off: the game shows the rest of the "
             "message highlighted; add '</b>' where it should end";
    case kClosedUnopened:
      return "'" + shown +
             "' turns highlighting off where it is not on, and the engine drops it: is the "
             "'<b>' before it misspelt?";
    case kMarkerMisspelt:
      return "'" + shown + "' is no marker without its '>', and the game shows it as written; "
             "write '" + shown + ">'";
  }
  return "";
}

bool HasMarker(std::string_view text) {
  for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1))
    if (text::MarkerAt(text.substr(i)) != text::kNoMarker) return true;
  return false;
}

void ReportMarkup(const RoleLine& line, const std::vector<MarkupFault>& faults,
                  const std::string& file, std::vector<Diagnostic>& out) {
  for (const MarkupFault& f : faults) {
    const std::string_view marker = line.Text.substr(f.At, f.Length);
    const std::string shown(marker);
    out.push_back(
        At(file, line, marker, "warning", "unbalanced-markup", MarkupAdvice(f, shown)));
  }
}

// ---- words after :Welcome ----

void FindWelcomeWords(const RoleLine& line, const std::string& file,
                      std::vector<Diagnostic>& out) {
  if (line.Role != obit::kCommandRole ||
      obit::ClassifyCommand(line.Text.substr(1)) != obit::kWelcomeCommand)
    return;
  // What the loader reads the seconds from: after the ':' and the word.
  const std::string_view rest =
      line.Text.substr(1 + obit::CommandWord(obit::kWelcomeCommand).size());
  const std::size_t first = rest.find_first_not_of(" \t");
  int seconds = 0;
  if (first == std::string_view::npos || text::ReadInteger(rest, seconds)) return;
  const std::string_view words = rest.substr(first);
  out.push_back(At(file, line, words, "warning", "welcome-text-as-seconds",
                   Quoted(words) +
                       " after ':Welcome' is no number of seconds: the engine drops these "
                       "words and the welcome lasts its default time; write the seconds here "
                       "and the text on the lines below"));
}

// ---- an obituary specifier in a join or leave template ----

// A join template's specifier as the game shows it for a male player.
std::string RenderedForJoin(const obit::ObitState& st, std::string_view written) {
  obit::JoinBuffer work{}, shown{};
  written.copy(work.data(), std::min(written.size(), work.size() - 1));
  obit::RenderJoinMessage(st, work, shown, "Player", text::gender::kMale);
  std::string text = shown.data();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// "$HISV": the join template reads "$HIS" and then the letter as text.
void FindObituarySpecifiers(const obit::ObitState& st, const RoleLine& line,
                            const std::string& file, std::vector<Diagnostic>& out) {
  obit::TemplateScanner scan(line.Text, obit::kSpecifiersAsChecked, obit::kJoinTemplate);
  obit::TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind != obit::kSpecifierPiece) continue;
    const obit::Specifier* obituary = obit::MatchSpecifier(obit::kObituaryTemplate, piece.Rest);
    const std::size_t end = obituary ? obituary->Token.size() : 0;
    if (end <= piece.Text.size() || (end < piece.Rest.size() && IsLetter(piece.Rest[end])))
      continue;
    const std::string_view written = piece.Rest.substr(0, end);
    Diagnostic d = At(file, line, written, "error", "obituary-specifier-in-join",
                      Quoted(written) +
                          " is an obituary specifier: a join or leave template reads '" +
                          std::string(piece.Text) + "' and then '" +
                          std::string(written.substr(piece.Text.size())) +
                          "' as text, so the game shows '" + RenderedForJoin(st, written) +
                          "' for a male player; did you mean " + Quoted(piece.Text) +
                          "?");
    d.Suggestion = std::string(piece.Text);
    out.push_back(std::move(d));
  }
}

// ---- the entries a reference brings in ----

// What the templates of the loaded state do with each Substitution.
struct Use {
  bool ByObituary = false, ByJoin = false;  // a reference of that kind fills it in
  bool ByMarkedTemplate = false;            // one of them holds markup of its own
  bool MarkedEntry = false;                 // one of its entries holds markup
};
using Uses = std::unordered_map<const obit::Substitution*, Use>;

// The Substitution a reference fills in, read as rendering reads it: one
// that is not found or has no entries is text, and its closing '%' may open
// the next reference.
template <typename Visit>
void ForEachFilled(const obit::ObitState& st, std::string_view text, Visit visit) {
  if (text.find('%') == std::string_view::npos) return;  // no reference, as most templates
  obit::TemplateScanner scan(text, obit::kReferencesAsRendered);
  obit::TemplatePiece piece;
  while (scan.Next(piece)) {
    if (piece.Kind != obit::kReferencePiece) continue;
    const obit::Substitution* found = obit::FindSubstitution(st, piece.Name);
    if (!found || found->EntryCount() == 0) {
      scan.Decline();
      continue;
    }
    visit(found);
  }
}

bool HasMarkedEntry(const obit::Substitution& s) {
  for (std::string_view entry : s.Entries)
    if (HasMarker(entry)) return true;
  return false;
}

Uses FindUses(const obit::ObitState& st) {
  Uses uses;
  const auto mark = [&](const auto& templates, bool join) {
    for (std::string_view t : templates) {
      std::optional<bool> marked;  // looked for at a reference that needs it
      ForEachFilled(st, t, [&](const obit::Substitution* s) {
        const auto [at, made] = uses.try_emplace(s);
        Use& use = at->second;
        if (made) use.MarkedEntry = HasMarkedEntry(*s);  // once per Substitution
        (join ? use.ByJoin : use.ByObituary) = true;
        if (use.ByMarkedTemplate) return;  // as most are after a few templates
        if (!marked) marked = HasMarker(t);
        use.ByMarkedTemplate = *marked;
      });
    }
  };
  for (const obit::Selector& s : st.Selectors) mark(obit::SelectorMessages(st, s), false);
  mark(st.ConnectMessages, true);
  mark(st.DisconnectMessages, true);
  return uses;
}

// A reference in an entry: rendering fills in references one level deep.
void FindEntryReferences(const obit::ObitState& st, const RoleLine& line,
                         const std::string& file, std::vector<Diagnostic>& out) {
  obit::TemplateScanner scan(line.Text, obit::kReferencesAsChecked);
  obit::TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind != obit::kReferencePiece || !obit::FindSubstitution(st, piece.Name)) continue;
    const std::string shown(piece.Text);
    out.push_back(At(file, line, piece.Text, "error", "reference-in-entry",
                     "'" + shown +
                         "' in an entry that a reference brings in is never filled in: the "
                         "engine fills in references one level deep, so the game shows '" +
                         shown + "' as written; copy the words of its entries here instead"));
  }
}

// A '$' that the templates bringing the entry in do not know; the engine
// checks no such entry.
void FindEntrySpecifiers(const RoleLine& line, const Use& use, const std::string& file,
                          std::vector<Diagnostic>& out) {
  std::set<std::size_t> reported;
  for (const TemplateKind kind : {obit::kObituaryTemplate, obit::kJoinTemplate}) {
    if (!(kind == obit::kObituaryTemplate ? use.ByObituary : use.ByJoin)) continue;
    obit::TemplateScanner scan(line.Text, obit::kSpecifiersAsChecked, kind);
    obit::TemplatePiece piece;
    while (scan.NextSignPiece(piece)) {
      const auto at = static_cast<std::size_t>(piece.Text.data() - line.Text.data());
      if (piece.Kind != obit::kUnknownSpecifierPiece || !reported.insert(at).second) continue;
      const char* who = kind == obit::kObituaryTemplate ? "an obituary" : "a join or leave";
      Diagnostic d = At(file, line, piece.Text, "error", "unknown-specifier-in-entry",
                        Quoted(piece.Rest) + " in an entry that " + who +
                            " template brings in with a reference begins no specifier of " +
                            who + " template, and rendering leaves it unfilled");
      HintOtherKind(piece.Rest, kind, false, d);
      out.push_back(std::move(d));
    }
  }
}

// ---- a killer where there is none ----

// Per selector: whether it answers deaths and all of them are environment
// deaths, which have no killer.
std::vector<bool> EnvironmentOnly(const obit::ObitState& st, const Coverage& coverage) {
  std::vector<bool> only(st.Selectors.size());
  for (std::size_t i = 0; i < only.size(); ++i)
    only[i] = coverage.Won[i] > 0 && coverage.NarrowedWon[i] == 0;
  const std::vector<Death>& run = DefaultRun();
  for (std::size_t d = 0; d < run.size(); ++d) {
    const int i = coverage.Answers[d];
    if (i >= 0 && run[d].KillerType != text::killer::kEnvironment) only[i] = false;
  }
  return only;
}

// The first specifier of text that names the killer or his pronouns, as
// rendering reads them; "" for none.
std::string_view KillerSpecifier(std::string_view text) {
  obit::TemplateScanner scan(text, obit::kSpecifiersAsRendered, obit::kObituaryTemplate);
  obit::TemplatePiece piece;
  while (scan.NextSignPiece(piece))
    if (piece.Kind == obit::kSpecifierPiece && piece.Known->OfKiller) return piece.Text;
  return {};
}

std::string KillerNote(std::string_view specifier) {
  return Quoted(specifier) +
         " names the killer, but only environment deaths choose this selector, and they have "
         "no killer: what the game shows there is the server's choice (grindle shows 'Killer')";
}

void FindKillerInTemplate(const RoleLine& line, const std::string& file,
                          std::vector<Diagnostic>& out) {
  obit::TemplateScanner scan(line.Text, obit::kSpecifiersAsRendered, obit::kObituaryTemplate);
  obit::TemplatePiece piece;
  while (scan.NextSignPiece(piece))
    if (piece.Kind == obit::kSpecifierPiece && piece.Known->OfKiller)
      out.push_back(At(file, line, piece.Text, "note", "killer-in-environment-death",
                       KillerNote(piece.Text)));
}

// The engine line of each Substitution's '[' line: the engine makes one
// Substitution for each such line the scan finds, in file order. Made when
// first asked, as only a copy under a selector of environment deaths asks,
// from the '[' lines the scan has found so far, and grown as it finds more.
class DefinitionLines {
 public:
  explicit DefinitionLines(const obit::ObitState& st) : next_(st.SubstitutionList) {}
  // 0 for a Substitution of no '[' line above the scan's place.
  int Of(const obit::Substitution* s, const Source& sofar) {
    for (; next_ && made_ < sofar.Definitions.size(); ++made_, next_ = next_->Next)
      lines_.emplace(next_, sofar.Definitions[made_].Line);
    const auto found = lines_.find(s);
    return found == lines_.end() ? 0 : found->second;
  }

 private:
  const obit::Substitution* next_;  // the one the next '[' line made
  std::size_t made_ = 0;            // '[' lines in lines_
  std::unordered_map<const obit::Substitution*, int> lines_;
};

// A [name] line copies the entries of the Substitution defined above it.
void FindKillerInCopy(const obit::ObitState& st, const RoleLine& line,
                      DefinitionLines& definitions, const Source& sofar,
                      const std::string& file, std::vector<Diagnostic>& out) {
  const std::string_view name = obit::BracketName(line.Text);
  const obit::Substitution* s = obit::FindSubstitution(st, name);
  const int defined = s ? definitions.Of(s, sofar) : 0;
  if (defined == 0 || defined > line.Line) return;
  for (std::string_view entry : s->Entries) {
    if (const std::string_view k = KillerSpecifier(entry); !k.empty()) {
      out.push_back(At(file, line, name, "note", "killer-in-environment-death",
                       std::string("an entry of [").append(name) + "]: " + KillerNote(k)));
      return;
    }
  }
}

// ---- the walk ----

// Where the walk of the lines is: the selector and Substitution the lines
// belong to.
struct Walk {
  int Selector = -1;                       // index in st.Selectors
  const obit::Substitution* Current = nullptr;  // the one entries go to
  const obit::Substitution* Next = nullptr;     // the one the next '[' line begins
};

void FindInEntry(const obit::ObitState& st, const RoleLine& line, const Uses& uses,
                 const std::string& file, const Walk& walk, std::vector<Diagnostic>& out) {
  if (!walk.Current) return;  // the engine reports it
  const auto use = uses.find(walk.Current);
  if (use != uses.end()) {
    FindEntryReferences(st, line, file, out);
    FindEntrySpecifiers(line, use->second, file, out);
  }
  // Markup a template around the reference opens or closes is the
  // template's and the entry's together: no finding then.
  if (use == uses.end() || !use->second.ByMarkedTemplate) {
    const std::vector<MarkupFault> faults = FindMarkupFaults(line.Text);
    if (!faults.empty()) ReportMarkup(line, faults, file, out);
  }
}

// A template's markup, unless an entry it brings in holds markup too.
// Whether an entry that a reference of text brings in holds markup.
bool BringsMarkup(const obit::ObitState& st, std::string_view text, const Uses& uses) {
  bool shared = false;
  ForEachFilled(st, text, [&](const obit::Substitution* s) {
    // A template the engine dropped (its selector full) is not among the uses.
    const auto use = uses.find(s);
    shared = shared || (use != uses.end() ? use->second.MarkedEntry : HasMarkedEntry(*s));
  });
  return shared;
}

void FindInTemplate(const obit::ObitState& st, const RoleLine& line, const Uses& uses,
                    const std::string& file, std::vector<Diagnostic>& out) {
  // Its references are read only for a template whose markup is at fault.
  const std::vector<MarkupFault> faults = FindMarkupFaults(line.Text);
  if (!faults.empty() && !BringsMarkup(st, line.Text, uses))
    ReportMarkup(line, faults, file, out);
  if (KindOf(line.Role) == obit::kJoinTemplate) {
    FindObituarySpecifiers(st, line, file, out);
  }
}

}  // namespace

Source ScanForSilentMistakes(const obit::ObitState& st, const Coverage& coverage,
                             std::string_view contents, int lastRead, const std::string& file,
                             std::vector<Diagnostic>& out) {
  const Uses uses = FindUses(st);
  const std::vector<bool> environmentOnly = EnvironmentOnly(st, coverage);
  Walk walk;
  walk.Next = st.SubstitutionList;
  DefinitionLines definitions(st);
  return ScanDefinitions(contents, lastRead, [&](const RoleLine& line, const Source& sofar) {
    if (IsShownText(line.Role) && BeginsWithBlank(line.Text)) FindIndentedComment(line, file, out);
    if (line.Role == obit::kCommandRole) FindWelcomeWords(line, file, out);
    if (line.Role == obit::kSelectorRole) ++walk.Selector;
    if (line.Role == obit::kSubstitutionNameRole && walk.Next) {
      walk.Current = walk.Next;  // every '[' line there begins one, in file order
      walk.Next = walk.Next->Next;
    }
    if (line.Role == obit::kSubstitutionEntryRole) FindInEntry(st, line, uses, file, walk, out);
    if (IsTemplate(line.Role)) FindInTemplate(st, line, uses, file, out);
    const bool noKiller = walk.Selector >= 0 &&
                          walk.Selector < static_cast<int>(environmentOnly.size()) &&
                          environmentOnly[walk.Selector];
    if (noKiller && line.Role == obit::kTemplateRole) FindKillerInTemplate(line, file, out);
    if (noKiller && line.Role == obit::kCopyRole)
      FindKillerInCopy(st, line, definitions, sofar, file, out);
  });
}

void HintOtherKind(std::string_view specifier, TemplateKind kind, bool copied, Diagnostic& d) {
  const TemplateKind other =
      kind == obit::kObituaryTemplate ? obit::kJoinTemplate : obit::kObituaryTemplate;
  const obit::Specifier* theirs = obit::MatchSpecifier(other, specifier);
  if (!theirs) return;
  // The specifiers of the template's own kind that fill in the same.
  std::vector<std::string_view> meant;
  for (const obit::Specifier& s : obit::Specifiers(kind))
    if (s.Fill == theirs->Fill) meant.push_back(s.Token);
  const std::string_view written = specifier.substr(0, theirs->Token.size());
  d.Message += "; ";
  d.Message += Quoted(written) + " is " +
               (kind == obit::kObituaryTemplate ? "a join and leave specifier"
                                                : "an obituary specifier");
  if (meant.empty()) {
    d.Message += ": a join or leave template has none for what it fills in";
    return;
  }
  d.Message += ": did you mean ";
  for (std::size_t i = 0; i < meant.size(); ++i) {
    d.Message += i == 0 ? "" : i + 1 == meant.size() ? " or " : ", ";
    d.Message += Quoted(meant[i]);
  }
  d.Message += "?";
  if (meant.size() == 1 && !copied && d.Offset >= 0) {
    d.Suggestion = std::string(meant[0]);
    d.Bytes = static_cast<int>(written.size());
  }
}

}  // namespace grindle::check
