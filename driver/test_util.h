// SPDX-License-Identifier: MIT
// A fixture for the driver's tests: every run happens in a fresh temporary
// folder, so the report never lands in the source tree, with the data files
// of a folder under testdata/ copied in and standard output captured.
#ifndef GRINDLE_DRIVER_TEST_UTIL_H_
#define GRINDLE_DRIVER_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "obit/loader.h"  // LoadObitText, the in-memory loader entry
#include "obit/obit.h"

namespace grindle::driver {

inline const std::filesystem::path kTestData = DRIVER_TESTDATA_DIR;

// The shipped example files, beside the source tree's driver/.
inline const std::filesystem::path kExamples = kTestData.parent_path().parent_path() / "examples";

inline constexpr std::string_view kReportHeader = "\n\n\nOBITUARY TEST RESULTS\n\n\n";

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The lines of text, each with its newline.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

// The lines that begin with prefix.
inline std::vector<std::string> LinesStartingWith(std::string_view text, std::string_view prefix) {
  std::vector<std::string> found;
  for (std::string& line : SplitLines(text)) {
    if (line.starts_with(prefix)) found.push_back(std::move(line));
  }
  return found;
}

// Loads definitions from memory into a fresh engine state, its log going to
// log; the loader's summary line on standard output is swallowed.
inline void LoadDefinitions(std::string_view definitions, std::FILE* log) {
  obit::State() = obit::ObitState{};
  obit::State().LogFile = log;
  testing::internal::CaptureStdout();
  obit::LoadObitText(obit::State(), definitions);
  testing::internal::GetCapturedStdout();
}

struct RunResult {
  int status = -1;
  std::string out;  // standard output
};

class TempDirTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "grindle-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  // Removes everything from the run folder, for the next case of a table.
  void ClearFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(entry.path());
  }

  // Copies every file of testdata/<name>/ into the run folder.
  void UseFixture(std::string_view name) {
    for (const auto& entry : std::filesystem::directory_iterator(kTestData / name)) {
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
  }

  // RunTests with the program name and args, standard output captured.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "grindle");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult result;
    testing::internal::CaptureStdout();
    result.status = RunTests(static_cast<int>(args.size()), argv.data());
    result.out = testing::internal::GetCapturedStdout();
    return result;
  }

  // Copies the shipped example files into the run folder.
  void UseExamples() {
    for (const char* name : {"Varnook.ini", "Obits.txt"})
      std::filesystem::copy_file(kExamples / name, dir_ / name);
  }

  std::optional<std::string> Report() { return ReadFile(dir_ / "Quorblat.txt"); }

  // The report from its header on, without what the engine logged while
  // loading; empty when there is no report or no header.
  std::string ReportBody() {
    std::string report = Report().value_or("");
    std::size_t start = report.find(kReportHeader);
    return start == std::string::npos ? "" : report.substr(start);
  }

  std::filesystem::path home_;
  std::filesystem::path dir_;
};

}  // namespace grindle::driver

#endif  // GRINDLE_DRIVER_TEST_UTIL_H_
