// SPDX-License-Identifier: MIT
// Helpers shared by the checker's tests.
#ifndef GRINDLE_CHECK_TEST_UTIL_H_
#define GRINDLE_CHECK_TEST_UTIL_H_

#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"

namespace grindle::check {

// What write puts out for diagnostics, read back from a temporary file.
inline std::string Written(void (*write)(std::FILE*, const std::vector<Diagnostic>&),
                           const std::vector<Diagnostic>& diagnostics) {
  std::FILE* f = std::tmpfile();
  write(f, diagnostics);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_TEST_UTIL_H_
