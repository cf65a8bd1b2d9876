// SPDX-License-Identifier: MIT
// Checking a definition file against loading it: grindle-check loads the
// file through the engine, then reads it once more for editor lines and walks
// grindle's default run (1836 deaths) over the selectors. Checking should
// cost at most a few loads, for a file of every kind of line and for one
// whose selectors copy many Substitutions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/definitions.h"
#include "check/check.h"
#include "obit/obit.h"

using namespace grindle;

namespace {

// The generated files of a benchmark argument: a line count for the mixed
// file, or (kCopies) a number of copied Substitutions.
enum FileKind : int { kMixed, kCopies };

struct CheckFixture {
  CheckFixture(FileKind kind, int size) {
    int selectors = 0;
    if (kind == kMixed) {
      definitions = bench::MakeDefinitions(size);
      selectors = bench::SelectorsFor(size);
    } else {
      definitions = bench::MakeCopyDefinitions(size);
      selectors = (size + bench::kReferencesPerSelector - 1) / bench::kReferencesPerSelector;
    }
    dir.Write("Obits.txt", definitions);
    dir.Write("Varnook.ini", "MaxSelectors=" + std::to_string(selectors + 1) +
                                 "\nMaxObitMessages=" +
                                 std::to_string(2 * bench::kReferencesPerSelector) + "\n");
  }

  bench::ScratchDir dir;
  std::string definitions;
};

// What checking is held against: loading the same files as grindle does,
// settings and definitions.
void TimeLoadFiles(benchmark::State& state, FileKind kind) {
  CheckFixture fixture(kind, static_cast<int>(state.range(0)));
  obit::SetObitOutput(nullptr);
  for (auto _ : state) {
    obit::State().LogFile = nullptr;
    obit::State().DataDirPrefix = fixture.dir.Prefix();
    obit::InitObitState();
    obit::LoadObitFile();
  }
  obit::SetObitOutput(stdout);
  if (obit::State().ErrorCount != 0) state.SkipWithError("the generated file did not load whole");
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fixture.definitions.size()));
}

// The whole check, diagnostics and coverage included, without printing them.
void TimeCheckFiles(benchmark::State& state, FileKind kind) {
  CheckFixture fixture(kind, static_cast<int>(state.range(0)));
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

void BM_LoadFiles(benchmark::State& state) { TimeLoadFiles(state, kMixed); }
BENCHMARK(BM_LoadFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CheckFiles(benchmark::State& state) { TimeCheckFiles(state, kMixed); }
BENCHMARK(BM_CheckFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadCopies(benchmark::State& state) { TimeLoadFiles(state, kCopies); }
BENCHMARK(BM_LoadCopies)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_CheckCopies(benchmark::State& state) { TimeCheckFiles(state, kCopies); }
BENCHMARK(BM_CheckCopies)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
