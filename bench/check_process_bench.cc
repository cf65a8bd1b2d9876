// SPDX-License-Identifier: MIT
// grindle-check as a user runs it on a large definition file: the whole
// `grindle-check FOLDER` process on the generated 10 MB file of the load
// benchmark (findings printed, to /dev/null), under run_measured, which
// reads its processor time and peak memory. Its peak is held against the
// file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/definitions.h"

using namespace grindle;

namespace {

struct PipeCloser {
  void operator()(std::FILE* f) const { pclose(f); }
};

void BM_ProcessCheck(benchmark::State& state) {
  const std::string definitions = bench::MakeDefinitions(bench::kProcessLines);
  bench::ScratchDir dir;
  dir.Write("Obits.txt", definitions);
  dir.Write("Varnook.ini", bench::ProcessSettings());
  const std::string line =
      std::string(GRINDLE_RUN_MEASURED) + " " + dir.Prefix() + " " + GRINDLE_CHECK_PROGRAM + " .";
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
  state.counters["file_bytes"] = static_cast<double>(definitions.size());
}
BENCHMARK(BM_ProcessCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
