// How the engine writes a problem found in a data file: one flushed write per
// log line, so the report shows everything up to a crash of the host, and one
// count per problem.
#ifndef GRINDLE_OBIT_LOG_H_
#define GRINDLE_OBIT_LOG_H_

#include <string_view>

#include "obit/obit.h"

namespace obit {

// The length to give "%.*s" for a view.
int Width(std::string_view s);

// One more problem found. The count stops at its largest value: a file whose
// [name] lines copy many faulty entries again and again can find more
// problems than an int holds.
void CountProblem(ObitState& st);

// One line to LogFile, flushed at once; nothing when there is no log.
[[gnu::format(printf, 2, 3)]] void LogLine(ObitState& st, const char* format, ...);

}  // namespace obit

#endif  // GRINDLE_OBIT_LOG_H_
