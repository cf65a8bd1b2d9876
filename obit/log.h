// SPDX-License-Identifier: MIT
// How the engine writes a problem found in a data file: one flushed write per
// log line, so the report shows everything up to a crash of the host, one
// count per problem, and the same problem handed to the host's handler.
#ifndef GRINDLE_OBIT_LOG_H_
#define GRINDLE_OBIT_LOG_H_

#include <string>
#include <string_view>

#include "obit/obit.h"

namespace grindle::obit {

// The length to give "%.*s" for a view.
int Width(std::string_view s);

// printf into a new string.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

// printf to LogFile, flushed at once; nothing when there is no log. The one
// way into the log: problems, warnings and obituaries a host reports.
[[gnu::format(printf, 2, 3)]] void WriteLog(ObitState& st, const char* format, ...);

// printf to st.Output, flushed at once; nothing when it is silenced.
[[gnu::format(printf, 2, 3)]] void PrintOutput(const ObitState& st, const char* format, ...);

// The file that the problems reported from now on are in (the path as
// opened), for the host's handler.
void SetProblemFile(ObitState& st, std::string_view path);

// How a problem's first log line spells "line" where the line number comes
// first: the loader has always written a full selector's template line with
// a capital L.
enum LineWord : int { kLowerLine, kUpperLine };

// The lines that the engine writes for a problem: the first line, built
// from its facts (code, line number, subject) in the shape of its code, a
// fixed second line for the codes that have one, then the arrow line with
// the offending text. The one place that knows every message's words and
// shape; Words and Message of problem are not read.
std::string FormatProblem(const Problem& problem, LineWord lineWord = kLowerLine);

// A problem as found: code, line, the offending text, where on the line
// the text it names stands, and its subject.
inline Problem Found(ProblemCode code, int line, std::string_view text, std::size_t offset,
                     std::size_t length, ProblemSubject subject = {}) {
  Problem p;
  p.Code = code;
  p.Line = line;
  p.Text = text;
  p.Offset = offset;
  p.Length = length;
  p.Subject = subject;
  return p;
}

// A problem of a whole line: it names all of it.
inline Problem FoundOnLine(ProblemCode code, int line, std::string_view text,
                           ProblemSubject subject = {}) {
  return Found(code, line, text, 0, text.size(), subject);
}

// Every report below takes the facts of a problem as it was found: Code,
// Line, Text, Offset, Length and Subject. It fills in the rest (IsWarning,
// File, Words, Message) before the handler sees it.

// A counted problem: its lines (FormatProblem) to LogFile in one flushed
// write, one count, then the host's handler, if any.
void ReportProblem(ObitState& st, const Problem& found, LineWord lineWord = kLowerLine);

// A warning, never counted: its lines to LogFile, or, for a settings file
// that could not be opened, to st.Output; then the host's handler.
void ReportWarning(ObitState& st, const Problem& found);

// An error that a load does not count, as a definition file that could not
// be opened: its lines to LogFile, then the host's handler, as an error.
void ReportUncountedError(ObitState& st, const Problem& found);

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_LOG_H_
