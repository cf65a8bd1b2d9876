#include "obit/log.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace obit {

int Width(std::string_view s) { return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX)); }

void CountProblem(ObitState& st) {
  if (st.ErrorCount < INT_MAX) ++st.ErrorCount;
}

void LogLine(ObitState& st, const char* format, ...) {
  if (!st.LogFile) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(st.LogFile, format, args);
  va_end(args);
  std::fflush(st.LogFile);
}

}  // namespace obit
