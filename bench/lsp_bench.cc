// SPDX-License-Identifier: MIT
// What an editor user waits for after typing one character: grindle-lsp
// applies the change to the unsaved text, checks it again and publishes
// the diagnostics. Held against a grindle-check run of the same file, which
// reads it from disk and prints its findings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/definitions.h"
#include "check/check.h"
#include "lsp/protocol.h"
#include "lsp/server.h"

using namespace grindle;

namespace {

struct RecheckFixture {
  explicit RecheckFixture(int lines) : definitions(bench::MakeDefinitions(lines)) {
    dir.Write("Obits.txt", definitions);
    dir.Write("Varnook.ini",
              "MaxSelectors=" + std::to_string(bench::SelectorsFor(lines) + 1) + "\n");
    // Saved a minute ago, as the file one types in mostly was: the server
    // reads again a file changed in the last seconds on every recheck.
    const std::string saved = dir.Prefix() + "Obits.txt";
    std::filesystem::last_write_time(
        saved, std::filesystem::last_write_time(saved) - std::chrono::minutes(1));
  }

  bench::ScratchDir dir;
  std::string definitions;
};

// The change of one character in the middle of line 100: typed, then
// undone. A line break moves every finding below it, which must all be
// published again.
std::string ChangeMessage(const std::string& uri, int version, bool insert, bool lineBreak) {
  const std::string end =
      !insert ? (lineBreak ? R"({"line":100,"character":0})" : R"({"line":99,"character":4})")
              : R"({"line":99,"character":3})";
  const std::string range = R"({"start":{"line":99,"character":3},"end":)" + end + "}";
  return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
         uri + R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"range":)" +
         range + R"(,"text":")" + (insert ? (lineBreak ? "\\n" : "x") : "") + R"("}]}})";
}

void BM_LspRecheck(benchmark::State& state) {
  RecheckFixture fixture(static_cast<int>(state.range(0)));
  const std::string uri = lsp::PathToUri(fixture.dir.Prefix() + "Obits.txt");
  lsp::Server st;
  lsp::HandleMessage(st, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  nlohmann::json open = {{"jsonrpc", "2.0"},
                         {"method", "textDocument/didOpen"},
                         {"params",
                          {{"textDocument",
                            {{"uri", uri},
                             {"languageId", "grindle"},
                             {"version", 1},
                             {"text", fixture.definitions}}}}}};
  lsp::HandleMessage(st, open.dump());
  int version = 1;
  for (auto _ : state) {
    ++version;
    lsp::HandleMessage(st, ChangeMessage(uri, version, version % 2 == 0, state.range(1) != 0));
    benchmark::DoNotOptimize(st.Outbox.data());
    st.Outbox.clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fixture.definitions.size()));
}
// Arguments: lines, and 1 to type a line break instead of a letter.
BENCHMARK(BM_LspRecheck)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// grindle-check FOLDER, its findings printed (to /dev/null here).
void BM_GrindleCheckRun(benchmark::State& state) {
  RecheckFixture fixture(static_cast<int>(state.range(0)));
  std::string program = "grindle-check", operand = fixture.dir.Prefix();
  char* argv[] = {program.data(), operand.data(), nullptr};
  bench::QuietStdout quiet;
  for (auto _ : state) benchmark::DoNotOptimize(check::RunCheck(2, argv));
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fixture.definitions.size()));
}
BENCHMARK(BM_GrindleCheckRun)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
