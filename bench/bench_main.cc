// Runs the benchmarks, then sets every measured path beside its lower bound:
// for each benchmark "X_Baseline/args" it prints the time of "X/args"
// divided by it, with the most that ratio may be.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The ratios the engine is held to; paths not named here are shown
// without a limit. The loader is held to its limit where a server meets
// it, reading Obits.txt (LoadObitFile); loading from memory (LoadObitText)
// is shown beside splitting the same bytes, for where its time goes.
struct Target {
  const char* prefix;
  double most;
};
constexpr Target kTargets[] = {
    {"BM_LoadObitFile", 3.0}, {"BM_CheckFiles", 3.0},  // against loading the same files
    {"BM_Report", 1.5},       {"BM_RenderObituary", 5.0}, {"BM_RenderJoinMessage", 5.0},
};

// Keeps the seconds per iteration of every run while the console shows it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions the median stands for the path; a single run
      // stands for itself.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Seconds& s = seconds_[run.run_name.str()];
      if (median) {
        s.median = seconds;
      } else {
        s.total += seconds;
        ++s.runs;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // One line per measured path that has a baseline.
  int PrintRatios() const {
    int missed = 0;
    std::printf("\n%-44s %12s %12s %8s %8s\n", "Path", "Time", "Baseline", "Ratio", "Most");
    for (const auto& [name, base] : seconds_) {
      const std::size_t at = name.find("_Baseline");
      if (at == std::string::npos) continue;
      const std::string measured = name.substr(0, at) + name.substr(at + 9);
      const auto found = seconds_.find(measured);
      if (found == seconds_.end()) continue;
      const double time = found->second.Mean();
      const double ratio = time / base.Mean();
      double most = 0;
      for (const Target& t : kTargets)
        if (measured.rfind(t.prefix, 0) == 0) most = t.most;
      const bool over = most > 0 && ratio > most;
      missed += over;
      std::printf("%-44s %10.3fus %10.3fus %8.2f %8s%s\n", measured.c_str(), time * 1e6,
                  base.Mean() * 1e6, ratio,
                  most > 0 ? std::to_string(most).substr(0, 4).c_str() : "-", over ? "  OVER" : "");
    }
    return missed;
  }

 private:
  struct Seconds {
    double total = 0;
    int runs = 0;
    double median = -1;
    double Mean() const { return median >= 0 ? median : total / runs; }
  };
  std::map<std::string, Seconds> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintRatios();
  return 0;
}
