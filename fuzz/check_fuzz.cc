// SPDX-License-Identifier: MIT
// Runs grindle-check's whole check on an arbitrary settings file and
// definition file, writes the findings in all three formats, and checks
// what every reader of them relies on: lines that exist in the file, places
// that lie on their line, one
// answer per death of the default run, well-formed JSON and an ASCII page;
// and that the checker's coverage agrees with a plain walk of every death
// and selector through the engine's own choice.
//
// Input: the settings file, a NUL byte, the definition file (which may hold
// further NUL bytes). Without a NUL byte the whole input is the definition
// file and there is no settings file, as when a user has none. Both are
// checked as texts, as an editor's unsaved buffer is; the paths that name
// them lie in a folder that does not exist, so a missing settings file is
// one that is not there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/chars.h"
#include "check/check.h"
#include "check/engine_walk.h"
#include "fuzz/fuzz_util.h"

using namespace grindle;

namespace {

// The lines an editor shows: one per line feed, and a last line without
// one. An empty file still has line 1, where a finding about it may stand.
int EditorLines(std::string_view contents) {
  int lines = static_cast<int>(std::count(contents.begin(), contents.end(), '\n'));
  if (!contents.empty() && contents.back() != '\n') ++lines;
  return std::max(lines, 1);
}

bool IsKind(std::string_view kind) {
  for (const check::KindInfo& k : check::Kinds())
    if (kind == k.Name) return true;
  return false;
}

void CheckDiagnostics(const check::Result& result, const check::Paths& paths,
                      std::string_view settings, std::string_view definitions) {
  const int settingsLines = EditorLines(settings);
  const int definitionLines = EditorLines(definitions);
  const check::LineMap settingsMap(settings), definitionsMap(definitions);
  for (const check::Diagnostic& d : result.Diagnostics) {
    const bool inSettings = d.File == paths.Settings;
    FUZZ_CHECK(inSettings || d.File == paths.Definitions);
    FUZZ_CHECK(d.Line >= 0 && d.Line <= (inSettings ? settingsLines : definitionLines));
    if (d.Offset >= 0) {
      // The named text lies on its line, where the columns were counted.
      const std::string_view line = (inSettings ? settingsMap : definitionsMap).Line(d.Line);
      FUZZ_CHECK(d.Bytes >= 0 && static_cast<std::size_t>(d.Offset + d.Bytes) <= line.size());
      FUZZ_CHECK(d.Column >= 1 && d.Length >= 0);
    }
    const std::string_view level = d.Level;
    FUZZ_CHECK(level == "error" || level == "warning" || level == "note");
    FUZZ_CHECK(IsKind(d.Kind));
  }
  FUZZ_CHECK(result.Answers.size() == check::DefaultRun().size());
  for (int line : result.Answers) FUZZ_CHECK(line >= 0 && line <= definitionLines);
}

// JSON that a parser takes: ASCII, every string closed with no raw control
// character in it, brackets and braces nested and closed.
void CheckJson(std::string_view json) {
  std::vector<char> open;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const unsigned char c = json[i];
    FUZZ_CHECK(c < 0x80);
    if (inString) {
      FUZZ_CHECK(c >= 0x20);
      if (c == '\\') {
        ++i;
        FUZZ_CHECK(i < json.size());
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      open.push_back(c == '[' ? ']' : '}');
    } else if (c == ']' || c == '}') {
      FUZZ_CHECK(!open.empty() && open.back() == c);
      open.pop_back();
    }
  }
  FUZZ_CHECK(!inString && open.empty());
}

// What a writer puts out, kept in memory to be checked.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) { FUZZ_CHECK(file_ != nullptr); }
  ~Capture() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* File() const { return file_; }
  std::string_view Close() {
    FUZZ_CHECK(std::fclose(file_) == 0);
    file_ = nullptr;
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

void WriteFormats(const check::Result& result, const check::Paths& paths) {
  static std::FILE* null = std::fopen("/dev/null", "w");
  FUZZ_CHECK(null != nullptr);
  check::WriteGnu(null, result.Diagnostics);
  // The page is ASCII, whatever bytes the files held.
  Capture html;
  check::WriteHtml(html.File(), paths, result);
  for (unsigned char c : html.Close()) FUZZ_CHECK(c != 0 && c < 0x80);
  Capture sarif;
  check::WriteSarif(sarif.File(), result.Diagnostics);
  CheckJson(sarif.Close());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view settings = nul == std::string_view::npos ? "" : input.substr(0, nul);
  const std::string_view definitions =
      nul == std::string_view::npos ? input : input.substr(nul + 1);
  fuzz::ResetEngine();
  const std::string folder = fuzz::kNoFolder;
  const check::Paths paths{folder + "Obits.txt", folder + "Varnook.ini"};
  const std::string settingsText(settings);
  const check::Result result =
      check::CheckText(paths, definitions, nul == std::string_view::npos ? nullptr : &settingsText);
  FUZZ_CHECK(result.DefinitionsRead);
  CheckDiagnostics(result, paths, settings, definitions);
  WriteFormats(result, paths);
  const std::string difference = check::CompareCoverageWithEngine(result.Engine->Record());
  if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
  FUZZ_CHECK(difference.empty());
  return 0;
}
