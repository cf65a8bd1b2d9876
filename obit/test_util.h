// SPDX-License-Identifier: MIT
// A fixture for the engine's tests: a fresh state record, a log in a
// temporary file, a seeded random sequence, and a way to read the log back.
#ifndef GRINDLE_OBIT_TEST_UTIL_H_
#define GRINDLE_OBIT_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "obit/loader.h"
#include "obit/obit.h"
#include "text/random.h"

namespace grindle::obit {

// The text with the top bit of every character flipped, as highlight
// markup leaves it.
inline std::string Hi(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x80u);
  return out;
}

// A folder of its own under the temporary folder (TMPDIR) for files a test
// writes, removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code failed;
    std::string pattern =
        (std::filesystem::temp_directory_path(failed) / "obit-test-XXXXXX").string();
    if (!failed && mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, ending in '/'; empty when it could not be made.
  const std::string& Path() const { return path_; }

  // Writes the file name in the folder, replacing what it held.
  void Write(const std::string& name, std::string_view contents) const {
    std::FILE* f = std::fopen((path_ + name).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }

  void Remove(const std::string& name) const { std::remove((path_ + name).c_str()); }

 private:
  std::string path_;
};

// The first n values of the random sequence after SeedRandom(seed). The
// sequence is seeded again, so the code under test draws these next.
inline std::vector<int> Draws(std::uint32_t seed, int n) {
  text::SeedRandom(seed);
  std::vector<int> draws;
  for (int i = 0; i < n; ++i) draws.push_back(text::NextRandom());
  text::SeedRandom(seed);
  return draws;
}

class ObitTest : public testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    State() = ObitState{};
    State().LogFile = log_;
    State().DataDirPrefix = "testdata/";
    text::SeedRandom(1);
  }

  void TearDown() override {
    State().LogFile = nullptr;
    std::fclose(log_);
  }

  // Defines a Substitution after those defined so far, as a Substitutions
  // section of the definition file would.
  void AddSubstitution(std::string_view name, std::initializer_list<std::string_view> entries) {
    last_ = NewSubstitution(State(), name, last_);
    if (!State().SubstitutionList) State().SubstitutionList = last_;
    for (std::string_view e : entries) last_->Entries.push_back(StoreText(State(), e));
  }

  // Everything written to the log so far.
  std::string Log() {
    std::fflush(log_);
    std::string out;
    std::rewind(log_);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) out.append(buffer, n);
    std::fseek(log_, 0, SEEK_END);
    return out;
  }

  std::FILE* log_ = nullptr;
  Substitution* last_ = nullptr;
};

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_TEST_UTIL_H_
