#include "obit/log.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace obit {
namespace {

// The host's side of problem reporting; outlives every load.
struct ProblemSink {
  ProblemHandler handler = nullptr;
  void* context = nullptr;
  std::string file;
};

ProblemSink& Sink() {
  static ProblemSink sink;
  return sink;
}

void Tell(ProblemCode code, bool isWarning, int line, std::string_view message,
          std::string_view text) {
  const ProblemSink& sink = Sink();
  if (!sink.handler) return;
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  const std::string_view first = message.substr(0, message.find('\n'));
  sink.handler(Problem{code, isWarning, sink.file, line, first, text}, sink.context);
}

// One more problem found. The count stops at its largest value: a file whose
// [name] lines copy many faulty entries again and again can find more
// problems than an int holds.
void CountProblem(ObitState& st) {
  if (st.ErrorCount < INT_MAX) ++st.ErrorCount;
}

std::FILE*& OutputStream() {
  static std::FILE* stream = stdout;
  return stream;
}

}  // namespace

int Width(std::string_view s) { return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX)); }

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

void WriteLog(ObitState& st, const char* format, ...) {
  if (!st.LogFile) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(st.LogFile, format, args);
  va_end(args);
  std::fflush(st.LogFile);
}

void PrintOutput(const char* format, ...) {
  std::FILE* out = ObitOutput();
  if (!out) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fflush(out);
}

void SetObitOutput(std::FILE* stream) { OutputStream() = stream; }

std::FILE* ObitOutput() { return OutputStream(); }

void SetProblemFile(std::string_view path) { Sink().file = path; }

void SetProblemHandler(ProblemHandler handler, void* context) {
  Sink().handler = handler;
  Sink().context = context;
}

void ReportProblem(ObitState& st, ProblemCode code, int line, const std::string& message,
                   std::string_view arrow, std::string_view text) {
  WriteLog(st, "%s", message.c_str());
  // "%.*s": the log has always shown a text only up to a zero byte in it.
  if (!arrow.empty())
    WriteLog(st, "%.*s%.*s\n", Width(arrow), arrow.data(), Width(text), text.data());
  CountProblem(st);
  Tell(code, false, line, message, text);
}

void ReportWarning(ObitState& st, ProblemCode code, int line, const std::string& message,
                   std::string_view text, bool toLog) {
  if (toLog) WriteLog(st, "%s", message.c_str());
  Tell(code, true, line, message, text);
}

}  // namespace obit
