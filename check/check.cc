// SPDX-License-Identifier: MIT
// Loads the two files into the engine as grindle does, collects every
// problem the engine hands over, and puts them with the analyses in the
// order of the files.
#include "check/check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>

#include "check/chars.h"
#include "check/internal.h"
#include "obit/obit.h"
#include "text/lines.h"

namespace grindle::check {
namespace {

// A problem as the engine handed it over, its views copied: they live
// only for the call.
struct EngineProblem {
  int Code;
  bool IsWarning;
  std::string File;
  int Line;
  std::string Words;
  std::string Text;            // the offending text
  std::size_t Offset, Length;  // of the text it names, on its engine line
  // Its subject (obit::ProblemSubject).
  std::string Field, Value, Name, Specifier;
  obit::TemplateKind Template;
  bool Copied;
  int Limit;
};

void Collect(const obit::Problem& p, void* context) {
  auto* found = static_cast<std::vector<EngineProblem>*>(context);
  const obit::ProblemSubject& s = p.Subject;
  found->push_back({p.Code, p.IsWarning, std::string(p.File), p.Line, std::string(p.Words),
                    std::string(p.Text), p.Offset, p.Length, std::string(s.Field),
                    std::string(s.Value), std::string(s.Name), std::string(s.Specifier),
                    s.Template.value_or(obit::kObituaryTemplate), s.Copied, s.Limit});
}

// A missing Varnook.ini is no fault: the file is optional and the engine
// then uses its defaults. It is still said, as a note.
const char* LevelOf(const EngineProblem& p) {
  if (p.Code == obit::kSettingsFileMissing) return "note";
  return p.IsWarning ? "warning" : "error";
}

}  // namespace

void EditorText::Add(std::string_view piece, bool endsLine) {
  if (starting_) {
    open_ = piece;
    joined_ = false;
  } else if (!joined_ && piece.data() == open_.data() + open_.size()) {
    open_ = std::string_view(open_.data(), open_.size() + piece.size());
  } else {
    if (!joined_) Joined.emplace_back(open_);
    joined_ = true;
    Joined.back() += piece;
    open_ = Joined.back();
  }
  starting_ = endsLine;
  if (endsLine) Lines.push_back(open_);
}

EditorText EditorLines(std::string_view contents) {
  EditorText text;
  text::LineReader reader(contents);
  std::string_view piece;
  while (reader.Next(piece)) text.Add(piece, reader.EndedLine());
  return text;
}

std::string EditorLine(const LineMap& lines, int n) {
  if (n < 1 || n > lines.LineCount()) return std::string();
  // The bytes the reader of the whole text reads as that line, its end
  // included; line 1 from the very start, whose byte order mark it skips.
  const std::string_view text = lines.Text();
  const char* begin = n == 1 ? text.data() : lines.Line(n).data();
  const char* end = n < lines.LineCount() ? lines.Line(n + 1).data() : text.data() + text.size();
  // Its pieces up to the one that ends it, as EditorText puts them together.
  text::LineReader reader(std::string_view(begin, end - begin));
  std::string line;
  std::string_view piece;
  while (reader.Next(piece)) {
    line += piece;
    if (reader.EndedLine()) break;
  }
  return line;
}

namespace {

// Loads the texts into engine as grindle loads the two files (no settings
// text: no Varnook.ini), the settings standing for the file at paths, with
// nothing printed or logged: everything comes to the handler.
std::vector<EngineProblem> Load(obit::Engine& engine, const Paths& paths,
                                std::optional<std::string_view> settings,
                                std::string_view definitions) {
  std::vector<EngineProblem> found;
  engine.Record().DataDirPrefix = FolderOf(paths.Settings);
  engine.SetOutput(nullptr);
  engine.SetProblemHandler(Collect, &found);
  engine.LoadTexts(settings, definitions, nullptr);
  engine.SetProblemHandler(nullptr, nullptr);
  return found;
}

// "did you mean" for a selector field the engine could not read, from the
// field and the value its problem hands over, said after the engine's
// words, or every name that begins with the value, or what the value is;
// the finding already stands at the field's word.
void SuggestField(const EngineProblem& p, Diagnostic& d) {
  d.Suggestion = FieldSuggestion(p.Field, p.Value);
  if (!d.Suggestion.empty()) {
    d.Message += "; did you mean '" + d.Suggestion + "'?";
    return;
  }
  const std::vector<std::string> names = NamesStartingWith(p.Value, FieldNames(p.Field));
  if (names.size() > 1) {
    d.Message += "; did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i)
      d.Message += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    d.Message += "?";
  } else if (const std::string advice = FieldAdvice(p.Field, p.Value); !advice.empty()) {
    d.Message += "; " + advice;
  }
}

// The last selector that begins at or above an engine line.
const obit::Selector* SelectorAbove(const obit::ObitState& st, int line) {
  const std::vector<obit::Selector>& selectors = st.Selectors;
  const auto after = std::upper_bound(selectors.begin(), selectors.end(), line,
                                      [](int l, const obit::Selector& s) { return l < s.Line; });
  return after == selectors.begin() ? nullptr : &*(after - 1);
}

// What a full table or text holds and which setting, from where, limits
// it, said after the engine's words; "did you mean" for a command word.
void Advise(const EngineProblem& p, const obit::ObitState& st, const Source& definitions,
            std::string_view settingsText, const Source& settings, Diagnostic& d) {
  const auto limit = [&](std::string_view key) {
    return LimitOrigin(settingsText, settings, key, p.Limit);
  };
  if (p.Code == obit::kTooManyMessages) {
    if (const obit::Selector* s = SelectorAbove(st, p.Line))
      d.Message += "; the selector at line " + std::to_string(definitions.ToPhysical(s->Line)) +
                   " already holds " + Counted(s->Messages.Count, "template") + ", the most that " +
                   limit(p.Field);
  } else if (p.Code == obit::kTooManyEntries) {
    d.Message += "; Substitution '" + p.Name + "' already holds " +
                 Counted(static_cast<std::size_t>(p.Limit), "entry", "entries") +
                 ", the most that " + limit(p.Field);
  } else if (p.Code == obit::kTooManyJoinMessages) {
    d.Message += "; the most that " + limit("MaxConnectMessages");
  } else if (p.Code == obit::kWelcomeTooLong) {
    d.Message += "; this line of " + Counted(p.Length, "character") +
                 " does not fit: the welcome text holds at most " + std::to_string(p.Limit) +
                 " characters, line feeds counted, and keeps " +
                 std::to_string(st.WelcomeText.size()) + " of the lines that fit";
  }
}

// Adds suggestion to d, said after the engine's words, in place of the
// bytes bytes of d's line from offset. Nothing for a problem of a template
// that a [name] line copied: its text is not on the line.
void AddSuggestion(const EngineProblem& p, const std::string& suggestion, std::size_t offset,
                   std::size_t bytes, Diagnostic& d) {
  if (suggestion.empty() || p.Copied) return;
  d.Suggestion = suggestion;
  d.Message += "; did you mean '" + suggestion + "'?";
  d.Offset = static_cast<int>(offset);
  d.Bytes = static_cast<int>(bytes);
}

// The names of the Substitutions loaded, made once for the problems that
// ask for them.
class LoadedNames {
 public:
  explicit LoadedNames(const obit::ObitState& st) : st_(st) {}
  const std::vector<std::string_view>& Get() {
    if (!made_)
      for (const obit::Substitution* s = st_.SubstitutionList; s; s = s->Next)
        names_.push_back(s->Name);
    made_ = true;
    return names_;
  }

 private:
  const obit::ObitState& st_;
  bool made_ = false;
  std::vector<std::string_view> names_;
};

// "did you mean" for a reference or a [name] line that names no
// Substitution: a Substitution's name near it, or, for a '%' before the
// letters of a '$' specifier of the template's kind, that specifier. The
// finding stands at the name of a [name] line, at a reference's first '%'
// and at an unclosed '%'.
void SuggestReference(const EngineProblem& p, LoadedNames& names, Diagnostic& d) {
  const auto at = static_cast<std::size_t>(d.Offset);
  if (p.Code == obit::kUnknownSubstitution) {
    AddSuggestion(p, SubstitutionSuggestion(p.Name, names.Get()), at, p.Name.size(), d);
  } else if (p.Code == obit::kUnclosedSubstitution) {
    const std::string s = SpecifierSuggestion(p.Name, p.Template);
    AddSuggestion(p, s, at, s.size(), d);  // "%K" as "$K": as many bytes
  } else if (p.Code == obit::kUndefinedSubstitution) {
    if (std::string s = SubstitutionSuggestion(p.Name, names.Get()); !s.empty()) {
      AddSuggestion(p, s, at + 1, p.Name.size(), d);  // the name, after its '%'
    } else {
      s = SpecifierSuggestion(p.Name, p.Template);
      AddSuggestion(p, s, at, s.size(), d);
    }
  }
}

bool IsReferenceProblem(int code) {
  return code == obit::kUnknownSubstitution || code == obit::kUndefinedSubstitution ||
         code == obit::kUnclosedSubstitution;
}

// The engine's problems at editor lines, each at the place of the text it
// names: the settings file's, then the definition file's. The engine names
// the settings file it loaded by its data path; every other problem is of
// the definition file.
void AddEngineProblems(const obit::ObitState& st, const std::vector<EngineProblem>& found,
                       const Paths& paths, std::string_view settingsText, const Source& settings,
                       const Source& definitions, std::vector<Diagnostic>& out) {
  LoadedNames names(st);
  const std::string settingsFile = obit::MakeDataPath(st, "Varnook.ini");
  for (const EngineProblem& p : found) {
    const bool inSettings = p.File == settingsFile;
    const Source& file = inSettings ? settings : definitions;
    Diagnostic& d = out.emplace_back(Diagnostic{inSettings ? paths.Settings : paths.Definitions,
                                                file.ToPhysical(p.Line), LevelOf(p),
                                                obit::ProblemKindName(p.Code), p.Words});
    if (p.Line > 0) {
      d.Offset = static_cast<int>(file.ToEditorOffset(p.Line, p.Offset));
      d.Bytes = static_cast<int>(p.Length);
    }
    if (p.Code == obit::kSelectorField) SuggestField(p, d);
    if (IsReferenceProblem(p.Code)) SuggestReference(p, names, d);
    if (p.Code == obit::kUnknownCommandLine)  // at the word after the ':'
      AddSuggestion(p, CommandSuggestion(p.Text), d.Offset + 1, CommandWordOf(p.Text).size(), d);
    Advise(p, st, definitions, settingsText, settings, d);
    if (p.Code == obit::kUnknownSpecifier) HintOtherKind(p.Specifier, p.Template, p.Copied, d);
  }
}

// The coverage summary stands at the last line, where an author adds.
// Those only a narrowed run shows are notes: the default run is what the
// check is about, and that run shows "no obit match found" for them.
// An empty file is said to be one, in the words of each summary.
void AddUncovered(const Coverage& coverage, const Paths& paths, const Source& source, bool empty,
                  std::vector<Diagnostic>& out) {
  const int line = std::max(source.LineCount, 1);
  const std::string why = empty ? "the file is empty: " : "";
  for (const std::string& text : DescribeUncovered(coverage.Answers))
    out.push_back({paths.Definitions, line, "warning", "uncovered-deaths",
                   why + "no message in the default run for: " + text});
  for (const std::string& text : DescribeNarrowedUncovered(coverage.NarrowedAnswers))
    out.push_back(
        {paths.Definitions, line, "note", "narrowed-run-uncovered", "no message for: " + text});
}

// Settings file first, then the definition file by line; the engine's
// problems of one line before the analyses of it, as they were added. The
// places are sorted, then each finding is moved once: a finding holds three
// strings, and moving them at every step of a sort cost more than the
// comparisons, as did comparing file names in each of them.
void SortByFile(std::vector<Diagnostic>& diagnostics, const Paths& paths) {
  // A place is one number, compared at once: the file (the settings first),
  // the line, and the index, which keeps equal places in order. A line is
  // at least 0 and below 2^31, an index below 2^32.
  std::vector<std::uint64_t> places;
  places.reserve(diagnostics.size());
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    const std::uint64_t file = diagnostics[i].File != paths.Settings;
    const auto line = static_cast<std::uint64_t>(std::max(diagnostics[i].Line, 0));
    places.push_back(file << 63 | line << 32 | i);
  }
  std::sort(places.begin(), places.end());
  // Each finding goes to its place in place, cycle by cycle of the
  // permutation: no second table of findings.
  std::vector<std::size_t> from(places.size());  // the finding that goes to each place
  for (std::size_t k = 0; k < places.size(); ++k) from[k] = places[k] & 0xFFFFFFFFu;
  for (std::size_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    Diagnostic moving = std::move(diagnostics[start]);
    std::size_t k = start;
    for (; from[k] != start; k = std::exchange(from[k], k))
      diagnostics[k] = std::move(diagnostics[from[k]]);
    diagnostics[k] = std::move(moving);
    from[k] = k;
  }
}

// Room for the analyses' findings at once, which a large file has tens of
// thousands of: grown a doubling at a time, the table was held twice over at
// its last growth. Each selector has at most one finding of its own, as has
// each '[' line, long line and welcome line; a few more for the comments
// naming no kind and the deaths no selector answers.
void ReserveFindings(const obit::ObitState& st, const Source& source, std::size_t mistakes,
                     std::vector<Diagnostic>& out) {
  constexpr std::size_t kFew = 64;
  out.reserve(out.size() + st.Selectors.size() + source.Definitions.size() +
              source.LongLines.size() + source.WelcomeJoins.size() + mistakes + kFew);
}

// The last line the loader read: a full selector table ends its reading at
// the selector line it reports; otherwise it reads every line.
int LastLineRead(const std::vector<EngineProblem>& found) {
  for (const EngineProblem& p : found)
    if (p.Code == obit::kTooManySelectors) return p.Line;
  return INT_MAX;
}

// The '[' lines at editor lines.
std::vector<NamedLine> ToEditorLines(const std::vector<BracketLine>& bracketLines,
                                     const Source& source) {
  std::vector<NamedLine> named;
  named.reserve(bracketLines.size());
  for (const BracketLine& b : bracketLines)
    named.push_back({std::string(b.Name), source.ToPhysical(b.Line)});
  return named;
}

void AddEditorIndex(const obit::ObitState& st, const Source& source, Result& result) {
  for (const obit::Selector& selector : st.Selectors)
    result.SelectorLines.push_back(source.ToPhysical(selector.Line));
  result.SubstitutionLines = ToEditorLines(source.Definitions, source);
  result.CopyLines = ToEditorLines(source.Copies, source);
}

std::vector<int> AnswerLines(const obit::ObitState& st, const std::vector<int>& answers,
                             const Source& source) {
  std::vector<int> lines;
  lines.reserve(answers.size());
  const std::vector<obit::Selector>& selectors = st.Selectors;
  for (int index : answers)
    lines.push_back(index < 0 ? 0 : source.ToPhysical(selectors[index].Line));
  return lines;
}

// The selectors that answer deaths, each once, by line.
std::vector<Answerer> FindAnswerers(const obit::ObitState& st, const std::vector<int>& answers,
                                    const Source& file, const LineMap& lines) {
  std::vector<int> indices;
  for (int index : answers)
    if (index >= 0) indices.push_back(index);
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<Answerer> answerers;
  const std::vector<obit::Selector>& selectors = st.Selectors;
  for (int index : indices) {
    const obit::Selector& selector = selectors[index];
    const int line = file.ToPhysical(selector.Line);
    // The selector as the engine read it: a piece of a long editor line.
    answerers.push_back({line, file.EngineLine(selector.Line, lines),
                         std::string(obit::SelectorMessages(st, selector).front())});
  }
  return answerers;
}

}  // namespace

std::string Counted(std::size_t n, std::string_view noun, std::string_view plural) {
  return std::to_string(n) + " " +
         (n == 1           ? std::string(noun)
          : plural.empty() ? std::string(noun) + "s"
                           : std::string(plural));
}

void PlaceColumns(const LineMap& lines, const std::string& file,
                  std::vector<Diagnostic>& diagnostics) {
  for (Diagnostic& d : diagnostics) {
    if (d.File != file || d.Line <= 0) continue;
    const std::string_view line = lines.Line(d.Line);
    d.LineHash = Fnv1a(line);
    if (d.Offset < 0) {
      d.Length = CharacterSpan(line, 0, line.size()).second;
      continue;
    }
    const auto [before, length] = CharacterSpan(line, static_cast<std::size_t>(d.Offset),
                                                static_cast<std::size_t>(d.Bytes));
    d.Column = before + 1;
    d.Length = length;
  }
}

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

Result CheckFiles(const Paths& paths) {
  std::string definitions;
  if (!text::ReadWholeFile(paths.Definitions.c_str(), definitions)) return Result();
  return CheckText(paths, definitions, nullptr);
}

Result CheckText(const Paths& paths, std::string_view definitions, const std::string* settingsText,
                 bool columns) {
  Result result;
  result.DefinitionsRead = true;
  std::string onDisk;
  std::optional<std::string_view> given;  // none: no Varnook.ini, which the engine says
  if (settingsText) {
    given = *settingsText;
  } else if (text::ReadWholeFile(paths.Settings.c_str(), onDisk)) {
    given = onDisk;  // an unreadable file is a missing one, as to the engine
  }
  const Source settings = ScanSettings(given.value_or(""));
  result.Engine = std::make_shared<obit::Engine>();
  const obit::ObitState& st = result.Engine->Record();
  const std::vector<EngineProblem> found = Load(*result.Engine, paths, given, definitions);
  Coverage coverage = FindCoverage(st);
  const std::vector<int>& answers = coverage.Answers;
  // The mistakes are read on the scan's walk, so the lines' roles are not
  // kept: the other analyses do not read them.
  std::vector<Diagnostic> mistakes;
  Source scanned = ScanForSilentMistakes(st, coverage, definitions, LastLineRead(found),
                                         paths.Definitions, mistakes);
  LineMap definitionLines(definitions, std::move(scanned.LineStarts));

  std::vector<Diagnostic>& out = result.Diagnostics;
  AddEngineProblems(st, found, paths, given.value_or(""), settings, scanned, out);
  FindIgnoredSettings(given.value_or(""), settings, paths.Settings, out);
  ReserveFindings(st, scanned, mistakes.size(), out);
  FindUnreachable(st, coverage, scanned, paths.Definitions, out);
  FindUnreadFields(st, coverage, scanned, paths.Definitions, out);
  FindSilentSelectors(st, coverage, scanned, paths.Definitions, out);
  // The takers are read by the unreachable and the silent selectors alone.
  std::vector<std::vector<int>>().swap(coverage.Takers);
  FindUnusedSubstitutions(st, scanned, paths.Definitions, out);
  ReportLongLines(scanned, paths.Definitions, out);
  ReportWelcomeJoins(scanned, paths.Definitions, out);
  out.insert(out.end(), std::make_move_iterator(mistakes.begin()),
             std::make_move_iterator(mistakes.end()));
  const std::vector<Silence> silences = FindSilences(definitionLines, paths.Definitions, out);
  SortByFile(out, paths);
  const bool empty = definitions.find_first_not_of(" \t\r\n") == std::string_view::npos;
  AddUncovered(coverage, paths, scanned, empty, out);
  ApplySilences(silences, paths.Definitions, out);
  ReplaceWithEncodingError(definitions, paths.Definitions, false, out);
  if (given) ReplaceWithEncodingError(*given, paths.Settings, true, out);
  if (columns) {
    PlaceColumns(definitionLines, paths.Definitions, out);
    PlaceColumns(LineMap(given.value_or("")), paths.Settings, out);
  }
  result.Answers = AnswerLines(st, answers, scanned);
  result.NarrowedAnswers = AnswerLines(st, coverage.NarrowedAnswers, scanned);
  std::vector<int> both = answers;
  both.insert(both.end(), coverage.NarrowedAnswers.begin(), coverage.NarrowedAnswers.end());
  result.Answerers = FindAnswerers(st, both, scanned, definitionLines);
  result.SelectorCount = static_cast<int>(st.Selectors.size());
  AddEditorIndex(st, scanned, result);
  result.DefinitionLineStarts = definitionLines.TakeStarts();
  return result;
}

std::string FolderOf(std::string_view path, bool windows) {
  // "C:defs.txt" stands in the drive's current folder, "C:".
  const std::size_t end = path.find_last_of(windows ? "/\\:" : "/");
  return std::string(end == std::string_view::npos ? "" : path.substr(0, end + 1));
}

Paths PathsFor(const std::string& operand) {
  std::error_code error;
  if (!operand.empty() && !std::filesystem::is_directory(operand, error))
    return {operand, FolderOf(operand) + "Varnook.ini"};
  std::string folder = operand;
  if (!folder.empty() && FolderOf(folder).size() != folder.size()) folder += '/';
  return {folder + "Obits.txt", folder + "Varnook.ini"};
}

std::string Summary(const Result& result) {
  std::size_t errors = 0, warnings = 0;
  for (const Diagnostic& d : result.Diagnostics) {
    errors += std::string_view(d.Level) == "error";
    warnings += std::string_view(d.Level) == "warning";
  }
  const std::size_t answered =
      result.Answers.size() - std::count(result.Answers.begin(), result.Answers.end(), 0);
  return Counted(result.SelectorCount, "selector") + ", " + std::to_string(answered) + " of " +
         Counted(result.Answers.size(), "death") + " answered, " + Counted(errors, "error") + ", " +
         Counted(warnings, "warning");
}

}  // namespace grindle::check
