// Loads the two files into the engine as grindle does, collects every
// problem the engine hands over, and puts them with the analyses in the
// order of the files.
#include "check/check.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "check/internal.h"
#include "obit/obit.h"
#include "text/lines.h"

namespace check {
namespace {

// A problem as the engine handed it over; its views live only for the call.
struct EngineProblem {
  int Code;
  bool IsWarning;
  int Line;
  std::string Words;
};

void Collect(const obit::Problem& problem, void* context) {
  auto* found = static_cast<std::vector<EngineProblem>*>(context);
  found->push_back({problem.Code, problem.IsWarning, problem.Line, std::string(problem.Words)});
}

// A missing Varnook.ini is no fault: the file is optional and the engine
// then uses its defaults. It is still said, as a note.
const char* LevelOf(const EngineProblem& p) {
  if (p.Code == obit::kSettingsFileMissing) return "note";
  return p.IsWarning ? "warning" : "error";
}

bool IsSettingsProblem(int code) {
  return code == obit::kSettingsFileMissing || code == obit::kSettingBelowMinimum;
}

// The folder part of path, ending in '/', as DataDirPrefix wants it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Starts the engine with the settings beside the definitions and loads
// them, with nothing printed or logged: everything comes to the handler.
std::vector<EngineProblem> Load(const Paths& paths, std::string_view definitions) {
  std::vector<EngineProblem> found;
  obit::ObitState& st = obit::State();
  st.LogFile = nullptr;
  st.DataDirPrefix = FolderOf(paths.Settings);
  obit::SetObitOutput(nullptr);
  obit::SetProblemHandler(Collect, &found);
  obit::InitObitState();
  LoadDefinitions(definitions);
  obit::SetProblemHandler(nullptr, nullptr);
  return found;
}

// The engine's problems at editor lines: the settings file's, then the
// definition file's.
void AddEngineProblems(const std::vector<EngineProblem>& found, const Paths& paths,
                       const Source& settings, const Source& definitions,
                       std::vector<Diagnostic>& out) {
  for (const EngineProblem& p : found) {
    const bool inSettings = IsSettingsProblem(p.Code);
    const Source& source = inSettings ? settings : definitions;
    out.push_back({inSettings ? paths.Settings : paths.Definitions, source.ToPhysical(p.Line),
                   LevelOf(p), obit::ProblemKindName(p.Code), p.Words});
  }
}

// The coverage summary stands at the last line, where an author adds.
void AddUncovered(const std::vector<int>& answers, const Paths& paths, const Source& source,
                  std::vector<Diagnostic>& out) {
  for (const std::string& text : DescribeUncovered(answers))
    out.push_back({paths.Definitions, std::max(source.LineCount, 1), "warning", "uncovered-deaths",
                   "no message for: " + text});
}

// Settings file first, then the definition file by line; the engine's
// problems of one line before the analyses of it, as they were added.
void SortByFile(std::vector<Diagnostic>& diagnostics, const Paths& paths) {
  const auto place = [&paths](const Diagnostic& d) {
    return std::pair(d.File != paths.Settings, d.Line);
  };
  std::stable_sort(
      diagnostics.begin(), diagnostics.end(),
      [&place](const Diagnostic& a, const Diagnostic& b) { return place(a) < place(b); });
}

// The last line the loader read: a full selector table ends its reading at
// the selector line it reports; otherwise it reads every line.
int LastLineRead(const std::vector<EngineProblem>& found) {
  for (const EngineProblem& p : found)
    if (p.Code == obit::kTooManySelectors) return p.Line;
  return INT_MAX;
}

std::vector<int> AnswerLines(const std::vector<int>& answers, const Source& source) {
  std::vector<int> lines;
  lines.reserve(answers.size());
  const std::vector<obit::Selector>& selectors = obit::State().Selectors;
  for (int index : answers)
    lines.push_back(index < 0 ? 0 : source.ToPhysical(selectors[index].Line));
  return lines;
}

}  // namespace

Result CheckFiles(const Paths& paths) {
  Result result;
  std::string definitions;
  if (!text::ReadWholeFile(paths.Definitions.c_str(), definitions)) return result;
  result.DefinitionsRead = true;
  std::string settingsText;
  text::ReadWholeFile(paths.Settings.c_str(), settingsText);  // missing: the engine says so
  const Source settings = ScanSettings(settingsText);
  const std::vector<EngineProblem> found = Load(paths, definitions);
  const Source source = ScanDefinitions(definitions, LastLineRead(found));

  std::vector<Diagnostic>& out = result.Diagnostics;
  AddEngineProblems(found, paths, settings, source, out);
  const Coverage coverage = FindCoverage();
  const std::vector<int>& answers = coverage.Answers;
  FindUnreachable(coverage, source, paths.Definitions, out);
  FindUnreadFields(coverage, source, paths.Definitions, out);
  FindUnusedSubstitutions(source, paths.Definitions, out);
  ReportLongLines(source, paths.Definitions, out);
  SortByFile(out, paths);
  AddUncovered(answers, paths, source, out);
  result.Answers = AnswerLines(answers, source);
  return result;
}

Paths PathsFor(const std::string& operand) {
  std::string folder = operand;
  std::error_code error;
  if (!operand.empty() && !std::filesystem::is_directory(operand, error)) {
    return {operand, FolderOf(operand) + "Varnook.ini"};
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return {folder + "Obits.txt", folder + "Varnook.ini"};
}

}  // namespace check
