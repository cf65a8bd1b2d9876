// A whole default run of the test program, as an author starts it after
// every edit: load the engine, write the join and leave samples and every
// death of every weapon into "Quorblat.txt". Its lower bound is writing the
// same report lines with one flushed write per line ("_Baseline"), as the
// report must flush each line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/definitions.h"
#include "driver/driver.h"
#include "text/lines.h"

namespace {

// A definition file of the size the default settings are made for, in a
// scratch folder that the run takes as its working directory.
constexpr int kReportLines = 1500;

class InFolder {
 public:
  explicit InFolder(const std::string& path) {
    if (getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = '\0';
    changed_ = chdir(path.c_str()) == 0;
  }
  ~InFolder() {
    if (saved_[0] != '\0' && chdir(saved_) != 0) std::perror("chdir");
  }
  bool Changed() const { return changed_; }

 private:
  char saved_[4096];
  bool changed_ = false;
};

int RunDefault() {
  char name[] = "grindle";
  char* argv[] = {name, nullptr};
  return driver::RunTests(1, argv);
}

void BM_Report(benchmark::State& state) {
  bench::ScratchDir dir;
  dir.Write("Obits.txt", bench::MakeDefinitions(kReportLines));
  InFolder folder(dir.Prefix());
  bench::QuietStdout quiet;  // banner, summary and progress lines
  for (auto _ : state) benchmark::DoNotOptimize(RunDefault());
  std::string report;
  if (!folder.Changed() || !text::ReadWholeFile("Quorblat.txt", report) || report.empty())
    state.SkipWithError("the run wrote no report");
  state.counters["report_bytes"] = static_cast<double>(report.size());
}
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

void BM_Report_Baseline(benchmark::State& state) {
  bench::ScratchDir dir;
  dir.Write("Obits.txt", bench::MakeDefinitions(kReportLines));
  InFolder folder(dir.Prefix());
  std::string report;
  {
    bench::QuietStdout quiet;
    RunDefault();
  }
  if (!text::ReadWholeFile("Quorblat.txt", report) || report.empty()) {
    state.SkipWithError("the run wrote no report");
    return;
  }
  // The report's lines, each with its line feed.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < report.size();) {
    std::size_t end = report.find('\n', start);
    end = end == std::string::npos ? report.size() : end + 1;
    lines.emplace_back(report, start, end - start);
    start = end;
  }
  for (auto _ : state) {
    std::FILE* out = std::fopen("Quorblat.txt", "w");
    if (!out) {
      state.SkipWithError("cannot write Quorblat.txt");
      break;
    }
    for (const std::string& line : lines) {  // highlighted text may hold zero bytes
      std::fwrite(line.data(), 1, line.size(), out);
      std::fflush(out);
    }
    std::fclose(out);
  }
  state.counters["report_bytes"] = static_cast<double>(report.size());
  state.counters["report_lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_Report_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
