// How the engine writes a problem found in a data file: one flushed write per
// log line, so the report shows everything up to a crash of the host, one
// count per problem, and the same problem handed to the host's handler.
#ifndef GRINDLE_OBIT_LOG_H_
#define GRINDLE_OBIT_LOG_H_

#include <string>
#include <string_view>

#include "obit/obit.h"

namespace obit {

// The length to give "%.*s" for a view.
int Width(std::string_view s);

// printf into a new string.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

// printf to LogFile, flushed at once; nothing when there is no log. The one
// way into the log: problems, warnings and obituaries a host reports.
[[gnu::format(printf, 2, 3)]] void WriteLog(ObitState& st, const char* format, ...);

// printf to ObitOutput(), flushed at once; nothing when it is silenced.
[[gnu::format(printf, 1, 2)]] void PrintOutput(const char* format, ...);

// The file that the problems reported from now on are in (the path as
// opened), for the host's handler.
void SetProblemFile(std::string_view path);

// The one shape of a counted problem: message (whole log lines, each ending
// in a line feed) to LogFile, then, unless arrow is empty, arrow, text and a
// line feed, each write flushed; one count; then the host's handler, if any,
// with line and text.
void ReportProblem(ObitState& st, ProblemCode code, int line, const std::string& message,
                   std::string_view arrow, std::string_view text);

// A warning: message (whole log lines) to LogFile when toLog, never counted;
// then the host's handler with line and text.
void ReportWarning(ObitState& st, ProblemCode code, int line, const std::string& message,
                   std::string_view text, bool toLog = true);

}  // namespace obit

#endif  // GRINDLE_OBIT_LOG_H_
