// Loading a definition file, as a server does at every start and an author
// at every run: from the file (LoadObitFile) and from memory (LoadObitText).
// The lower bound of each is reading the same bytes in the same 255-character
// pieces and doing nothing else ("_Baseline").
#include <benchmark/benchmark.h>

#include <string>

#include "bench/definitions.h"
#include "obit/loader.h"
#include "obit/obit.h"
#include "text/lines.h"

namespace {

// A scratch folder holding a generated Obits.txt of the given size and a
// Varnook.ini with room for all of its selectors.
struct LoadFixture {
  explicit LoadFixture(int lines) : definitions(bench::MakeDefinitions(lines)) {
    dir.Write("Obits.txt", definitions);
    dir.Write("Varnook.ini", "# room for every selector of the generated file\nMaxSelectors=" +
                                 std::to_string(bench::SelectorsFor(lines) + 1) + "\n");
  }

  // A fresh engine, as after InitObitState at a server's start.
  void Start() { bench::StartEngine(dir.Prefix(), nullptr); }

  // The file must load whole and without a problem, or the timing means
  // nothing.
  bool LoadedWhole(int lines) const {
    return obit::State().ErrorCount == 0 &&
           static_cast<int>(obit::State().Selectors.size()) == bench::SelectorsFor(lines);
  }

  bench::ScratchDir dir;
  std::string definitions;
};

void SetCounters(benchmark::State& state, const std::string& definitions) {
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(definitions.size()));
  state.counters["file_bytes"] = static_cast<double>(definitions.size());
}

void BM_LoadObitFile(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadFixture fixture(lines);
  bench::QuietStdout quiet;  // banner and summary
  for (auto _ : state) {
    state.PauseTiming();
    fixture.Start();  // frees the last load's tables
    state.ResumeTiming();
    obit::LoadObitFile();
  }
  if (!fixture.LoadedWhole(lines)) state.SkipWithError("the generated file did not load whole");
  SetCounters(state, fixture.definitions);
}
BENCHMARK(BM_LoadObitFile)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadObitFile_Baseline(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadFixture fixture(lines);
  const std::string path = fixture.dir.Prefix() + "Obits.txt";
  for (auto _ : state) {
    std::string contents;
    text::ReadWholeFile(path.c_str(), contents);
    text::LineReader reader(contents);
    std::string_view line;
    while (reader.Next(line)) benchmark::DoNotOptimize(line);
  }
  SetCounters(state, fixture.definitions);
}
BENCHMARK(BM_LoadObitFile_Baseline)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadObitText(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadFixture fixture(lines);
  bench::QuietStdout quiet;  // summary
  for (auto _ : state) {
    state.PauseTiming();
    fixture.Start();
    state.ResumeTiming();
    obit::LoadObitText(fixture.definitions);
  }
  if (!fixture.LoadedWhole(lines)) state.SkipWithError("the generated file did not load whole");
  SetCounters(state, fixture.definitions);
}
BENCHMARK(BM_LoadObitText)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadObitText_Baseline(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadFixture fixture(lines);
  for (auto _ : state) {
    text::LineReader reader(fixture.definitions);
    std::string_view line;
    while (reader.Next(line)) benchmark::DoNotOptimize(line);
  }
  SetCounters(state, fixture.definitions);
}
BENCHMARK(BM_LoadObitText_Baseline)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
