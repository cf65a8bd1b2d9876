// SPDX-License-Identifier: MIT
#include "obit/log.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "obit/stores.h"

namespace grindle::obit {
namespace {

// Where a first log line puts its line phrase among the words.
enum LinePlace : int {
  kNoLine,          // the line number is not shown
  kLineFirst,       // before the words
  kLineAtSemicolon, // before the words' first ';'
  kLineBeforeStop,  // before the words' closing '.'
  kLineAfterWords,  // after the words
};

// The shape of each code's log lines: lead, then the words with the line
// phrase put in at its place, then the second line, then arrow and text.
struct ProblemShape {
  ProblemCode code;
  const char* lead;
  LinePlace place;
  const char* linePhrase;  // printf with the line number
  const char* secondLine;  // whole, or ""
  const char* arrow;       // before the text; nullptr: no text line
};

// One row per code, in the order of the codes.
constexpr ProblemShape kShapes[] = {
    {kDefinitionFileMissing, "ERROR: ", kNoLine, "", "", nullptr},
    {kSettingsFileMissing, "Varnook Error: ", kNoLine, "",
     "                Using default values.\n", nullptr},
    {kSettingBelowMinimum, "Varnook Warning: ", kNoLine, "", "", nullptr},
    {kWelcomeWithoutSeconds, "Warning: ", kNoLine, "", "", nullptr},
    {kUnknownCommandLine, "ERROR: ", kLineBeforeStop, " at line %d", "", "-->"},
    {kStrayLine, "ERROR: ", kLineAtSemicolon, " %d", "", "--> "},
    {kSelectorField, "", kLineAtSemicolon, " of line %d", "", "-->Text: "},
    {kUnknownSubstitution, "ERROR: ", kLineFirst, "line %d: ", "", nullptr},
    {kTooManyMessages, "ERROR: ", kLineFirst, "line %d: ", "", "--> "},
    {kTooManyJoinMessages, "ERROR: ", kLineFirst, "line %d; ", "", "---> "},
    {kWelcomeTooLong, "ERROR: ", kLineFirst, "line %d; ", "", "---> "},
    {kEntryWithoutSubstitution, "ERROR: ", kLineFirst, "line %d: ", "", "---> "},
    {kTooManyEntries, "ERROR: ", kLineFirst, "line %d: ",
     "       Set MaxObitMessages in Varnook.ini to a higher number\n", "---> "},
    {kTooManySelectors, "Varnook Error: ", kLineAfterWords, " in line %d", "", nullptr},
    {kUnknownSpecifier, "ERROR: ", kLineFirst, "line %d: ", "", "--> "},
    {kUndefinedSubstitution, "ERROR: ", kLineFirst, "line %d: ", "", "--> "},
    {kUnclosedSubstitution, "ERROR: ", kLineFirst, "line %d: ", "", "--> "},
    {kDefinitionFileUnreadable, "ERROR: ", kNoLine, "", "", nullptr},
};

constexpr bool ShapesInCodeOrder() {
  for (std::size_t i = 0; i < std::size(kShapes); ++i)
    if (kShapes[i].code != static_cast<int>(i)) return false;
  return std::size(kShapes) == kProblemCodeCount;
}
static_assert(ShapesInCodeOrder(), "one shape per problem code, in code order");

// Where the line phrase goes among words.
std::size_t LineAt(LinePlace place, std::string_view words) {
  switch (place) {
    case kLineAtSemicolon:
      return std::min(words.find(';'), words.size());
    case kLineBeforeStop:
      return words.empty() || words.back() != '.' ? words.size() : words.size() - 1;
    case kLineAfterWords:
      return words.size();
    default:
      return 0;
  }
}

// The first log line, without its line feed.
std::string FirstLine(const ProblemShape& shape, const Problem& p, LineWord lineWord) {
  std::string line = shape.lead;
  const std::size_t at = shape.place == kNoLine ? 0 : LineAt(shape.place, p.Words);
  line.append(p.Words.substr(0, at));
  if (shape.place != kNoLine) {
    const bool upper = lineWord == kUpperLine && shape.place == kLineFirst;
    line += Format(upper ? "Line %d: " : shape.linePhrase, p.Line);
  }
  line.append(p.Words.substr(at));
  return line;
}

// The text as "%.*s" has always shown it: up to a zero byte in it.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

void Tell(const ObitState& st, const Problem& problem) {
  if (st.Handler) st.Handler(problem, st.HandlerContext);
}

// The problem as handed to the handler: words and text as given, and the
// first log line that FormatProblem writes.
template <typename Deliver>
void WithProblem(ObitState& st, ProblemCode code, bool isWarning, int line,
                 std::string_view words, std::string_view text, LineWord lineWord,
                 Deliver deliver) {
  const Stores* stores = FindStores(st);
  const std::string_view file = stores ? std::string_view(stores->ProblemFile) : "";
  Problem p{code, isWarning, file, line, words, {}, text};
  const std::string lines = FormatProblem(p, lineWord);
  p.Message = std::string_view(lines).substr(0, lines.find('\n'));
  deliver(p, lines);
}

// One more problem found. The count stops at its largest value: a file whose
// [name] lines copy many faulty entries again and again can find more
// problems than an int holds.
void CountProblem(ObitState& st) {
  if (st.ErrorCount < INT_MAX) ++st.ErrorCount;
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

void PrintOutput(const ObitState& st, const char* format, ...) {
  std::FILE* out = st.Output;
  if (!out) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fflush(out);
}

void SetObitOutput(ObitState& st, std::FILE* stream) { st.Output = stream; }

void SetObitOutput(std::FILE* stream) { SetObitOutput(State(), stream); }

std::FILE* ObitOutput() { return State().Output; }

void SetProblemFile(ObitState& st, std::string_view path) { StoresOf(st).ProblemFile = path; }

void SetProblemHandler(ObitState& st, ProblemHandler handler, void* context) {
  st.Handler = handler;
  st.HandlerContext = context;
}

void SetProblemHandler(ProblemHandler handler, void* context) {
  SetProblemHandler(State(), handler, context);
}

std::string FormatProblem(const Problem& p, LineWord lineWord) {
  const ProblemShape& shape = kShapes[p.Code];
  std::string lines = FirstLine(shape, p, lineWord);
  lines += '\n';
  lines += shape.secondLine;
  if (shape.arrow) {
    lines += shape.arrow;
    lines.append(UpToZero(p.Text));
    lines += '\n';
  }
  return lines;
}

void ReportProblem(ObitState& st, ProblemCode code, int line, std::string_view words,
                   std::string_view text, LineWord lineWord) {
  WithProblem(st, code, false, line, words, text, lineWord,
              [&st](const Problem& p, const std::string& lines) {
                WriteLog(st, "%s", lines.c_str());
                CountProblem(st);
                Tell(st, p);
              });
}

void ReportWarning(ObitState& st, ProblemCode code, int line, std::string_view words,
                   std::string_view text) {
  WithProblem(st, code, true, line, words, text, kLowerLine,
              [&st](const Problem& p, const std::string& lines) {
                // A missing settings file is said where the load summary is.
                if (p.Code == kSettingsFileMissing)
                  PrintOutput(st, "%s", lines.c_str());
                else
                  WriteLog(st, "%s", lines.c_str());
                Tell(st, p);
              });
}

void ReportUncountedError(ObitState& st, ProblemCode code, std::string_view words,
                          std::string_view text) {
  WithProblem(st, code, false, 0, words, text, kLowerLine,
              [&st](const Problem& p, const std::string& lines) {
                WriteLog(st, "%s", lines.c_str());
                Tell(st, p);
              });
}

}  // namespace grindle::obit
