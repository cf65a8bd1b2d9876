// SPDX-License-Identifier: MIT
// Shared set-up of the fuzz programs: a quiet standard output, a log that
// swallows everything, a fresh engine for every input, and exact-size copies
// of the input so that AddressSanitizer sees every read past the end of a
// name or template. No program writes a file: every input goes to the
// engine from memory.
#ifndef GRINDLE_FUZZ_FUZZ_UTIL_H_
#define GRINDLE_FUZZ_FUZZ_UTIL_H_

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "obit/obit.h"
#include "text/random.h"

namespace grindle::fuzz {

// Stops the run with a message when an invariant of the engine is broken; the
// fuzzer records the input like any other crash.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// Progress lines and banners would cost a terminal write per input.
inline void QuietStdout() { FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr); }

// The engine's log: formatted and flushed like the report, then dropped.
inline std::FILE* LogSink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  FUZZ_CHECK(sink != nullptr);
  return sink;
}

// Every input reaches the engine from memory. Data files are looked for in
// a folder that does not exist, so that a read from disk, should one slip
// in, finds nothing instead of a file that happens to lie where a run starts.
inline constexpr const char* kNoFolder = "/nonexistent/grindle-fuzz/";

// A fresh engine: every table empty, the log swallowed, no folder to read
// data files from, the random sequence at a fixed start.
inline void ResetEngine() {
  obit::State() = obit::ObitState{};
  obit::State().LogFile = LogSink();
  obit::State().DataDirPrefix = kNoFolder;
  text::SeedRandom(1);
}

// The input's pieces between NUL bytes; the last piece runs to the end.
inline std::vector<std::string_view> SplitAtNul(std::string_view data) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t nul = data.find('\0');
    parts.push_back(data.substr(0, nul));
    if (nul == std::string_view::npos) return parts;
    data.remove_prefix(nul + 1);
  }
}

// A copy in an allocation of exactly its size, without a terminator: a read
// one byte past the view is a sanitizer report, not a silent success.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view s)
      : size_(s.size()), bytes_(std::make_unique<char[]>(s.size() ? s.size() : 1)) {
    if (size_) std::memcpy(bytes_.get(), s.data(), size_);
  }
  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// The length of a zero-terminated text that must end within size bytes.
inline std::size_t TerminatedLength(const char* text, std::size_t size) {
  const void* end = std::memchr(text, '\0', size);
  FUZZ_CHECK(end != nullptr);
  return static_cast<const char*>(end) - text;
}

}  // namespace grindle::fuzz

#endif  // GRINDLE_FUZZ_FUZZ_UTIL_H_
