// SPDX-License-Identifier: MIT
// Runs the benchmarks, then prints what users wait for against what the
// engine is held to: one line per target, PASS or FAIL. Exits with 1 when a
// measured target fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// How a target reads its two benchmark runs.
enum TargetKind : int {
  kTimeRatio,     // time of measured / time of against
  kPerLineRatio,  // time per line of measured / time per line of against
  kAllocations,   // allocations counted in measured's timed loop
  kPeakMemory,    // peak memory of measured's process / the size of its file
};

struct Target {
  const char* what;
  TargetKind kind;
  const char* measured;  // benchmark run name
  const char* against;   // "" for kAllocations and kPeakMemory
  double most;  // kShownOnly: printed beside the others, held to nothing
};

// The fgets floor stays in the table for comparison with earlier figures;
// the load is held to the floor that keeps the text.
constexpr double kShownOnly = -1;

constexpr Target kTargets[] = {
    {"default report / flushed line writes", kTimeRatio, "BM_Report", "BM_ReportLinesFlushed", 1.3},
    {"load 10 MB, grindle none / fgets process", kTimeRatio, "BM_ProcessLoad/manual_time",
     "BM_ProcessFgets/manual_time", kShownOnly},
    {"load 10 MB, grindle none / keep-text process", kTimeRatio, "BM_ProcessLoad/manual_time",
     "BM_ProcessKeepText/manual_time", 2.0},
    {"peak memory loading 10 MB / file size", kPeakMemory, "BM_ProcessLoad/manual_time", "", 1.5},
    {"load per line, 200000 / 10000 lines", kPerLineRatio, "BM_LoadObitText/200000",
     "BM_LoadObitText/10000", 1.2},
    {"load per line, 20000 / 2000 Substitutions", kPerLineRatio, "BM_LoadSubstitutions/20000",
     "BM_LoadSubstitutions/2000", 1.2},
    {"check / load, 10000 lines", kTimeRatio, "BM_CheckFiles/10000", "BM_LoadFiles/10000", 1.5},
    {"check / load, 40000 copied Substitutions", kTimeRatio, "BM_CheckCopies/40000",
     "BM_LoadCopies/40000", 1.5},
    {"peak memory of grindle-check on 10 MB / file", kPeakMemory, "BM_ProcessCheck/manual_time", "",
     4.0},
    {"lsp recheck / grindle-check run, 10000 lines", kTimeRatio, "BM_LspRecheck/10000/0",
     "BM_GrindleCheckRun/10000", 1.0},
    {"lsp recheck, every finding moved / check run", kTimeRatio, "BM_LspRecheck/10000/1",
     "BM_GrindleCheckRun/10000", 1.0},
    {"render obituary / snprintf", kTimeRatio, "BM_RenderObituary", "BM_RenderSnprintf", 1.1},
    {"render join line / snprintf", kTimeRatio, "BM_RenderJoinMessage", "BM_JoinSnprintf", 1.1},
    {"allocations rendering obituaries", kAllocations, "BM_RenderObituary", "", 0},
    {"allocations rendering join lines", kAllocations, "BM_RenderJoinMessage", "", 0},
};

// What one benchmark run measured: seconds per iteration and its counters.
struct Measured {
  double seconds = 0;
  std::map<std::string, double> counters;
};

// Keeps each benchmark's least time over its repetitions, while the console
// shows their aggregates alone (or the single run, without repetitions).
// The repetitions run interleaved with every other benchmark's, so both
// sides of a target meet the same moments of the machine; what another
// program on a shared machine does only adds time, so the least is the
// steadiest reading. A counter keeps its largest value (peak memory).
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate || run.repetitions <= 1) shown.push_back(run);
      if (!aggregate && !run.error_occurred) Keep(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Processor time per iteration: on a shared machine the wall-clock time
  // of a run also holds the time it waited for a core. A whole process is
  // timed by hand (run_measured), and its manual time is processor time too.
  static double Seconds(const Run& run) {
    const bool manual = run.run_name.str().ends_with("manual_time");
    const double time = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    return time / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  // Prints the table; returns the number of targets that failed.
  int PrintTargets() const {
    int failed = 0;
    std::printf("\n%-44s %12s %12s %8s %6s  %s\n", "Target", "Measured", "Against", "Value", "Most",
                "Result");
    for (const Target& t : kTargets) failed += PrintTarget(t);
    return failed;
  }

 private:
  const Measured* Find(const char* name) const {
    const auto found = runs_.find(name);
    return found == runs_.end() ? nullptr : &found->second;
  }

  static double Counter(const Measured& m, const char* name, double missing) {
    const auto found = m.counters.find(name);
    return found == m.counters.end() ? missing : found->second;
  }

  static double PerLine(const Measured& m) {
    const auto lines = m.counters.find("lines");
    return lines == m.counters.end() || lines->second <= 0 ? 0 : m.seconds / lines->second;
  }

  // What a target's two runs give: the figures shown and their ratio.
  struct Reading {
    double shown = 0, base = 0, value = 0;
  };

  static Reading Read(const Target& t, const Measured& m, const Measured& a) {
    Reading r;
    if (t.kind == kAllocations) {
      r.value = Counter(m, "allocations", -1);
      return r;
    }
    if (t.kind == kPeakMemory) {
      r.shown = Counter(m, "peak_bytes", 0);
      r.base = Counter(m, "file_bytes", 0);
    } else {
      r.shown = t.kind == kTimeRatio ? m.seconds : PerLine(m);
      r.base = t.kind == kTimeRatio ? a.seconds : PerLine(a);
    }
    r.value = r.base > 0 ? r.shown / r.base : -1;
    return r;
  }

  // One line of the table; 1 when the target failed.
  int PrintTarget(const Target& t) const {
    const Measured* m = Find(t.measured);
    const bool single = t.kind == kAllocations || t.kind == kPeakMemory;
    const Measured* a = single ? m : Find(t.against);
    char most[16] = "-";
    if (t.most != kShownOnly) std::snprintf(most, sizeof most, "%g", t.most);
    if (m == nullptr || a == nullptr) {
      std::printf("%-44s %12s %12s %8s %6s  not run\n", t.what, "-", "-", "-", most);
      return 0;
    }
    const Reading r = Read(t, *m, *a);
    const bool pass = t.most == kShownOnly || (r.value >= 0 && r.value <= t.most);
    const char* result = t.most == kShownOnly ? "-" : pass ? "PASS" : "FAIL";
    if (t.kind == kAllocations) {
      std::printf("%-44s %12.0f %12s %8.0f %6s  %s\n", t.what, r.value, "-", r.value, most,
                  result);
    } else if (t.kind == kPeakMemory) {
      std::printf("%-44s %10.1fMB %10.1fMB %8.2f %6s  %s\n", t.what, r.shown / 1e6,
                  r.base / 1e6, r.value, most, result);
    } else {
      std::printf("%-44s %10.3fus %10.3fus %8.2f %6s  %s\n", t.what, r.shown * 1e6,
                  r.base * 1e6, r.value, most, result);
    }
    return pass ? 0 : 1;
  }

  void Keep(const Run& run) {
    const auto [at, fresh] = runs_.try_emplace(run.run_name.str());
    Measured& m = at->second;
    const double seconds = Seconds(run);
    if (fresh || seconds < m.seconds) m.seconds = seconds;
    for (const auto& [name, counter] : run.counters) {
      const auto [c, made] = m.counters.try_emplace(name, counter.value);
      if (!made) c->second = std::max(c->second, static_cast<double>(counter.value));
    }
  }

  std::map<std::string, Measured> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.PrintTargets() == 0 ? 0 : 1;
}
