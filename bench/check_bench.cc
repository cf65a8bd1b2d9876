// Checking a definition file against loading it: grindle-check loads the
// file through the engine, then reads it once more for editor lines and walks
// grindle's default run (1836 deaths) over the selectors. Checking should
// cost at most a few loads.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/definitions.h"
#include "check/check.h"
#include "obit/obit.h"

namespace {

struct CheckFixture {
  explicit CheckFixture(int lines) : definitions(bench::MakeDefinitions(lines)) {
    dir.Write("Obits.txt", definitions);
    dir.Write("Varnook.ini",
              "MaxSelectors=" + std::to_string(bench::SelectorsFor(lines) + 1) + "\n");
  }

  bench::ScratchDir dir;
  std::string definitions;
};

// What checking is held against: loading the same files as grindle does,
// settings and definitions.
void BM_LoadFiles(benchmark::State& state) {
  CheckFixture fixture(static_cast<int>(state.range(0)));
  obit::SetObitOutput(nullptr);
  for (auto _ : state) {
    obit::State().LogFile = nullptr;
    obit::State().DataDirPrefix = fixture.dir.Prefix();
    obit::InitObitState();
    obit::LoadObitFile();
  }
  obit::SetObitOutput(stdout);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fixture.definitions.size()));
}
BENCHMARK(BM_LoadFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole check, diagnostics and coverage included, without printing them.
void BM_CheckFiles(benchmark::State& state) {
  CheckFixture fixture(static_cast<int>(state.range(0)));
  const check::Paths paths = check::PathsFor(fixture.dir.Prefix());
  std::size_t found = 0;
  for (auto _ : state) {
    const check::Result result = check::CheckFiles(paths);
    found = result.Diagnostics.size();
    benchmark::DoNotOptimize(result.Answers.data());
  }
  state.counters["diagnostics"] = static_cast<double>(found);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fixture.definitions.size()));
}
BENCHMARK(BM_CheckFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
