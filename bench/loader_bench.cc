// SPDX-License-Identifier: MIT
// Loading a definition file, as a server does at every start and an author
// at every run. Loading must stay linear in the file: the time per line of a
// large file is held against that of a small one, for a file of every kind
// of line and for one of many Substitutions, each referred to by a template.
// Loading from memory leaves the disk out of both.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/definitions.h"
#include "obit/obit.h"

using namespace grindle;

namespace {

// Times loads of definitions into a fresh engine with room for `selectors`;
// the file must load whole and without a problem, or the timing means nothing.
void TimeLoads(benchmark::State& state, const std::string& definitions, int selectors) {
  bench::QuietStdout quiet;  // the loader's summary line
  for (auto _ : state) {
    state.PauseTiming();
    bench::ResetEngine(selectors + 1);  // frees the last load's tables
    state.ResumeTiming();
    bench::LoadFromMemory(definitions);
  }
  if (obit::State().ErrorCount != 0 ||
      static_cast<int>(obit::State().Selectors.size()) != selectors)
    state.SkipWithError("the generated file did not load whole");
  state.counters["lines"] = bench::CountLines(definitions);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(definitions.size()));
}

void BM_LoadObitText(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  TimeLoads(state, bench::MakeDefinitions(lines), bench::SelectorsFor(lines));
}
BENCHMARK(BM_LoadObitText)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadSubstitutions(benchmark::State& state) {
  const int substitutions = static_cast<int>(state.range(0));
  const int selectors =
      (substitutions + bench::kReferencesPerSelector - 1) / bench::kReferencesPerSelector;
  TimeLoads(state, bench::MakeSubstitutionDefinitions(substitutions), selectors);
}
BENCHMARK(BM_LoadSubstitutions)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
