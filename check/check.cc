// Loads the two files into the engine as grindle does, collects every
// problem the engine hands over, and puts them with the analyses in the
// order of the files.
#include "check/check.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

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
  std::string Message;
};

void Collect(const obit::Problem& problem, void* context) {
  auto* found = static_cast<std::vector<EngineProblem>*>(context);
  found->push_back({problem.Code, problem.IsWarning, problem.Line, std::string(problem.Message)});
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

// A folder of this process's own under the temporary folder, removed at
// exit: the engine reads Varnook.ini only from a folder, so settings held in
// memory are written there first.
class SettingsFolder {
 public:
  SettingsFolder() {
    const auto base = std::filesystem::temp_directory_path();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    do {
      path_ = base / ("grindle-check-" + std::to_string(stamp++));
    } while (!std::filesystem::create_directory(path_, error) && !error);
  }
  ~SettingsFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  // The folder, ending in a separator, holding settings as its Varnook.ini.
  std::string Hold(const std::string& settings) const {
    std::ofstream(path_ / "Varnook.ini", std::ios::binary) << settings;
    return (path_ / "").string();
  }

 private:
  std::filesystem::path path_;
};

// Starts the engine with the settings beside the definitions (or the given
// settings text) and loads them, with nothing printed or logged: everything
// comes to the handler.
std::vector<EngineProblem> Load(const Paths& paths, std::string_view definitions,
                                const std::string* settings) {
  std::vector<EngineProblem> found;
  obit::ObitState& st = obit::State();
  st.LogFile = nullptr;
  if (settings) {
    static const SettingsFolder folder;
    st.DataDirPrefix = folder.Hold(*settings);
  } else {
    st.DataDirPrefix = FolderOf(paths.Settings);
  }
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
                   LevelOf(p), ProblemKind(p.Code), StripLineTag(p.Message, p.Line)});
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

// A full selector table ends the engine's reading: what the checker read
// itself after that line was never loaded, so it has nothing to say of it.
void ForgetUnread(const std::vector<EngineProblem>& found, Source& source) {
  const auto full = std::find_if(found.begin(), found.end(), [](const EngineProblem& p) {
    return p.Code == obit::kTooManySelectors;
  });
  if (full == found.end()) return;
  const int last = full->Line;
  const auto after = [last](const NamedLine& named) { return named.Line > last; };
  std::erase_if(source.Definitions, after);
  std::erase_if(source.Copies, after);
  const int lastPhysical = source.ToPhysical(last);
  std::erase_if(source.LongLines,
                [lastPhysical](const LongLine& l) { return l.Line > lastPhysical; });
}

// The '[' lines at editor lines.
std::vector<NamedLine> ToEditorLines(std::vector<NamedLine> named, const Source& source) {
  for (NamedLine& n : named) n.Line = source.ToPhysical(n.Line);
  return named;
}

void AddEditorIndex(const Source& source, Result& result) {
  for (const obit::Selector& selector : obit::State().Selectors)
    result.SelectorLines.push_back(source.ToPhysical(selector.Line));
  result.SubstitutionLines = ToEditorLines(source.Definitions, source);
  result.CopyLines = ToEditorLines(source.Copies, source);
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
  std::string definitions;
  if (!text::ReadWholeFile(paths.Definitions.c_str(), definitions)) return Result{};
  return CheckText(paths, definitions, nullptr);
}

Result CheckText(const Paths& paths, std::string_view definitions, const std::string* settings) {
  Result result;
  result.DefinitionsRead = true;
  // A missing file is no error here: the engine says so.
  std::string settingsText = settings ? *settings : std::string();
  if (!settings) text::ReadWholeFile(paths.Settings.c_str(), settingsText);
  const Source settingsSource = ScanSettings(settingsText);
  Source source = ScanDefinitions(definitions);
  const std::vector<EngineProblem> found = Load(paths, definitions, settings);
  ForgetUnread(found, source);

  std::vector<Diagnostic>& out = result.Diagnostics;
  AddEngineProblems(found, paths, settingsSource, source, out);
  const Coverage coverage = FindCoverage();
  const std::vector<int>& answers = coverage.Answers;
  FindUnreachable(coverage, source, paths.Definitions, out);
  FindUnreadFields(coverage, source, paths.Definitions, out);
  FindUnusedSubstitutions(source, paths.Definitions, out);
  ReportLongLines(source, paths.Definitions, out);
  SortByFile(out, paths);
  AddUncovered(answers, paths, source, out);
  result.Answers = AnswerLines(answers, source);
  AddEditorIndex(source, result);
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
