// SPDX-License-Identifier: MIT
// A whole default run of the test program on the examples/ files, as an
// author starts it after every edit: load the engine, write the join and
// leave samples and every death of every weapon into the report. It is held
// against writing the same report lines with one flushed write per line,
// since the report flushes each line so that a crash loses none of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/definitions.h"
#include "driver/driver.h"

using namespace grindle;

namespace {

// Makes a scratch folder holding the examples/ files the working directory
// while it lives: the run reads its data files and writes its report there.
class ExampleFolder {
 public:
  ExampleFolder() {
    for (const char* name : {"Varnook.ini", "Obits.txt"})
      dir_.Write(name, ReadAll(std::string(GRINDLE_EXAMPLES_DIR) + "/" + name));
    if (getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = '\0';
    changed_ = chdir(dir_.Prefix().c_str()) == 0;
  }
  ~ExampleFolder() {
    if (saved_[0] != '\0' && chdir(saved_) != 0) std::perror("chdir");
  }
  bool Changed() const { return changed_; }

  // The whole file, or "" when it cannot be read.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  bench::ScratchDir dir_;
  char saved_[4096];
  bool changed_ = false;
};

int RunDefault() {
  char name[] = "grindle";
  char* argv[] = {name, nullptr};
  bench::QuietStdout quiet;  // banner, summary and progress lines
  return driver::RunTests(1, argv);
}

// The lines of text, each with its line feed.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text, start, end - start);
    start = end;
  }
  return lines;
}

void BM_Report(benchmark::State& state) {
  ExampleFolder folder;
  for (auto _ : state) benchmark::DoNotOptimize(RunDefault());
  const std::string report = ExampleFolder::ReadAll("Quorblat.txt");
  if (!folder.Changed() || report.empty()) state.SkipWithError("the run wrote no report");
  state.counters["report_bytes"] = static_cast<double>(report.size());
}
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

void BM_ReportLinesFlushed(benchmark::State& state) {
  ExampleFolder folder;
  RunDefault();
  const std::vector<std::string> lines = SplitLines(ExampleFolder::ReadAll("Quorblat.txt"));
  if (!folder.Changed() || lines.empty()) {
    state.SkipWithError("the run wrote no report");
    return;
  }
  for (auto _ : state) {
    std::FILE* out = std::fopen("Quorblat.txt", "w");
    if (out == nullptr) {
      state.SkipWithError("cannot write Quorblat.txt");
      break;
    }
    for (const std::string& line : lines) {  // highlighted text may hold zero bytes
      std::fwrite(line.data(), 1, line.size(), out);
      std::fflush(out);
    }
    std::fclose(out);
  }
  state.counters["report_lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ReportLinesFlushed)->Unit(benchmark::kMillisecond);

}  // namespace
