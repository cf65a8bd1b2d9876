// SPDX-License-Identifier: MIT
// The playground page's way into the engine and grindle-check: a few C
// functions over their public ones, trading texts and JSON with the page's
// script. Nothing here checks or renders by itself.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "driver/driver.h"

namespace {

using grindle::check::Diagnostic;
using grindle::check::JsonString;
using grindle::check::MessageOf;

// The page's two files, as the page names them in every finding.
const grindle::check::Paths kPaths = {"Obits.txt", "Varnook.ini"};

// The folder of the in-memory file system where grindle runs.
constexpr char kRunFolder[] = "/run";

// What the last check read and found; Explain and the grid read it again.
struct LastCheck {
  std::string Definitions;
  grindle::check::Result Result;
};
LastCheck& Last() {
  static LastCheck last;
  return last;
}

// The text that the last call handed to the page, kept until the next call.
const char* Hand(std::string text) {
  static std::string handed;
  handed = std::move(text);
  return handed.c_str();
}

std::string DiagnosticJson(const Diagnostic& d) {
  return "{\"file\":" + JsonString(d.File) + ",\"line\":" + std::to_string(d.Line) +
         ",\"column\":" + std::to_string(d.Column) + ",\"length\":" + std::to_string(d.Length) +
         ",\"level\":" + JsonString(d.Level) + ",\"kind\":" + JsonString(d.Kind) +
         ",\"message\":" + JsonString(MessageOf(d)) + ",\"suggestion\":" + JsonString(d.Suggestion) +
         "}";
}

std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics) {
  std::string json = "[";
  for (const Diagnostic& d : diagnostics) {
    if (json.size() > 1) json += ',';
    json += DiagnosticJson(d);
  }
  return json + "]";
}

// Whether two checks' grids show the same: the same selector answers each
// death, with the same text and first template (a cell's title).
bool SameGrids(const grindle::check::Result& a, const grindle::check::Result& b) {
  if (a.Answers != b.Answers || a.Answerers.size() != b.Answerers.size()) return false;
  for (std::size_t i = 0; i < a.Answerers.size(); ++i) {
    const grindle::check::Answerer& x = a.Answerers[i];
    const grindle::check::Answerer& y = b.Answerers[i];
    if (x.Line != y.Line || x.Text != y.Text || x.Message != y.Message) return false;
  }
  return true;
}

// The check whose grids the page last got.
std::optional<grindle::check::Result>& GridShown() {
  static std::optional<grindle::check::Result> shown;
  return shown;
}

}  // namespace

extern "C" {

// Checks both texts as grindle-check checks a folder's files:
// {"summary": ..., "diagnostics": [...]}.
EMSCRIPTEN_KEEPALIVE const char* grindle_check(const char* definitions, const char* settings) {
  LastCheck& last = Last();
  last.Definitions = definitions;
  const std::string settingsText = settings;
  last.Result = grindle::check::CheckText(kPaths, last.Definitions, &settingsText);
  return Hand("{\"summary\":" + JsonString(grindle::check::Summary(last.Result)) +
              ",\"diagnostics\":" + DiagnosticsJson(last.Result.Diagnostics) + "}");
}

// grindle-check's --html page of the last check, or "" when its grids
// would show what the page last got: most edits change no selector's answer,
// and writing the page costs more than checking a big file.
EMSCRIPTEN_KEEPALIVE const char* grindle_grid() {
  const grindle::check::Result& result = Last().Result;
  if (GridShown().has_value() && SameGrids(*GridShown(), result)) return Hand("");
  GridShown() = result;
  char* page = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&page, &size);
  if (out == nullptr) return Hand("");
  grindle::check::WriteHtml(out, kPaths, Last().Result);
  std::fclose(out);
  std::string html(page, size);
  std::free(page);
  return Hand(std::move(html));
}

// --explain for grindle's selection words on the last check:
// {"error": the line grindle prints for a rejected word or "", "notes": [...]}.
EMSCRIPTEN_KEEPALIVE const char* grindle_explain(const char* selection) {
  std::string error;
  if (!grindle::check::CheckSelection(selection, error))
    return Hand("{\"error\":" + JsonString(error) + ",\"notes\":[]}");
  const LastCheck& last = Last();
  return Hand("{\"error\":\"\",\"notes\":" +
              DiagnosticsJson(grindle::check::Explain(selection, kPaths, last.Result,
                                                      last.Definitions)) +
              "}");
}

// Runs grindle itself with the selection words as its arguments, in the run
// folder, where the page has put Obits.txt and Varnook.ini; the report is
// left in Quorblat.txt there, what it prints goes to the page's print.
// Returns grindle's exit status.
EMSCRIPTEN_KEEPALIVE int grindle_run(const char* selection) {
  if (chdir(kRunFolder) != 0) return -1;
  std::vector<std::string> words = {"grindle"};
  const std::string line = selection;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return grindle::driver::RunTests(static_cast<int>(words.size()), argv.data());
}

}  // extern "C"
