// SPDX-License-Identifier: MIT
// Loading a large definition file as a user sees it: the whole grindle
// process checking a 10 MB file (`grindle none repeats=0`), held against a
// whole process that only reads the same file line by line with fgets, and
// one that reads it whole and keeps a pointer per line; and grindle-check
// on the same file, for its peak memory. All run under run_measured, which
// reads the processor time they took and their peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/definitions.h"

using namespace grindle;

namespace {

struct ProcessFixture {
  ProcessFixture() : definitions(bench::MakeDefinitions(bench::kProcessLines)) {
    dir.Write("Obits.txt", definitions);
    dir.Write("Varnook.ini", bench::ProcessSettings());
  }

  bench::ScratchDir dir;
  std::string definitions;
};

struct PipeCloser {
  void operator()(std::FILE* f) const { pclose(f); }
};

// Runs command under run_measured in folder and times each run by the
// processor time it reports; the peak memory and the file's size become
// counters.
void TimeProcess(benchmark::State& state, const ProcessFixture& fixture,
                 const std::string& command) {
  const std::string line = std::string(GRINDLE_RUN_MEASURED) + " " + fixture.dir.Prefix() + " " +
                           command;
  long peakKilobytes = 0;
  for (auto _ : state) {
    std::unique_ptr<std::FILE, PipeCloser> run(popen(line.c_str(), "r"));
    long long micros = 0;
    long kilobytes = 0;
    if (!run || std::fscanf(run.get(), "%lld %ld", &micros, &kilobytes) != 2) {
      state.SkipWithError("the process did not run");
      break;
    }
    state.SetIterationTime(static_cast<double>(micros) / 1e6);
    peakKilobytes = std::max(peakKilobytes, kilobytes);
  }
  state.counters["peak_bytes"] = static_cast<double>(peakKilobytes) * 1024;
  state.counters["file_bytes"] = static_cast<double>(fixture.definitions.size());
}

void BM_ProcessLoad(benchmark::State& state) {
  ProcessFixture fixture;
  TimeProcess(state, fixture, std::string(GRINDLE_PROGRAM) + " none repeats=0");
}
BENCHMARK(BM_ProcessLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessFgets(benchmark::State& state) {
  ProcessFixture fixture;
  TimeProcess(state, fixture, std::string(GRINDLE_FGETS_FILE) + " Obits.txt");
}
BENCHMARK(BM_ProcessFgets)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of an engine that keeps its templates: the whole file read into
// one buffer, every line end found, a pointer kept per line.
void BM_ProcessKeepText(benchmark::State& state) {
  ProcessFixture fixture;
  TimeProcess(state, fixture, std::string(GRINDLE_KEEP_FILE) + " Obits.txt");
}
BENCHMARK(BM_ProcessKeepText)->UseManualTime()->Unit(benchmark::kMillisecond);

// grindle-check FOLDER on the same file, its findings printed (to
// /dev/null): its peak memory is held against the file's size.
void BM_ProcessCheck(benchmark::State& state) {
  ProcessFixture fixture;
  TimeProcess(state, fixture, std::string(GRINDLE_CHECK_PROGRAM) + " .");
}
BENCHMARK(BM_ProcessCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
