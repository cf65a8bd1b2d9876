// SPDX-License-Identifier: MIT
#include "obit/log.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "obit/stores.h"

namespace grindle::obit {
namespace {

// The shape of each code's log lines: lead, then the words with the line
// phrase between their two parts (WordsOf), then the second line, then
// arrow and text.
struct ProblemShape {
  ProblemCode code;
  const char* lead;
  const char* linePhrase;  // printf with the line number; nullptr: the line is not shown
  const char* secondLine;  // whole, or ""
  const char* arrow;       // before the text; nullptr: no text line
};

// One row per code, in the order of the codes.
constexpr ProblemShape kShapes[] = {
    {kDefinitionFileMissing, "ERROR: ", nullptr, "", nullptr},
    {kSettingsFileMissing, "Varnook Error: ", nullptr, "                Using default values.\n",
     nullptr},
    {kSettingBelowMinimum, "Varnook Warning: ", nullptr, "", nullptr},
    {kWelcomeWithoutSeconds, "Warning: ", nullptr, "", nullptr},
    {kUnknownCommandLine, "ERROR: ", " at line %d", "", "-->"},
    {kStrayLine, "ERROR: ", " %d", "", "--> "},
    {kSelectorField, "", " of line %d", "", "-->Text: "},
    {kUnknownSubstitution, "ERROR: ", "line %d: ", "", nullptr},
    {kTooManyMessages, "ERROR: ", "line %d: ", "", "--> "},
    {kTooManyJoinMessages, "ERROR: ", "line %d; ", "", "---> "},
    {kWelcomeTooLong, "ERROR: ", "line %d; ", "", "---> "},
    {kEntryWithoutSubstitution, "ERROR: ", "line %d: ", "", "---> "},
    {kTooManyEntries, "ERROR: ", "line %d: ",
     "       Set MaxObitMessages in Varnook.ini to a higher number\n", "---> "},
    {kTooManySelectors, "Varnook Error: ", " in line %d", "", nullptr},
    {kUnknownSpecifier, "ERROR: ", "line %d: ", "", "--> "},
    {kUndefinedSubstitution, "ERROR: ", "line %d: ", "", "--> "},
    {kUnclosedSubstitution, "ERROR: ", "line %d: ", "", "--> "},
    {kDefinitionFileUnreadable, "ERROR: ", nullptr, "", nullptr},
};

constexpr bool ShapesInCodeOrder() {
  for (std::size_t i = 0; i < std::size(kShapes); ++i)
    if (kShapes[i].code != static_cast<int>(i)) return false;
  return std::size(kShapes) == kProblemCodeCount;
}
static_assert(ShapesInCodeOrder(), "one shape per problem code, in code order");

// A problem's words, in the two parts that its line phrase goes between.
struct ProblemWords {
  std::string Before, After;
};

// The words of each code, from the problem's facts. Views are given to
// "%.*s", which shows them up to a zero byte, as the log always has.
ProblemWords WordsOf(const Problem& p) {
  const ProblemSubject& s = p.Subject;
  switch (p.Code) {
    case kDefinitionFileMissing:
    case kDefinitionFileUnreadable:
      return {Format("Could not open %.*s!", Width(p.File), p.File.data()), ""};
    case kSettingsFileMissing:
      return {Format("Couldn't open %.*s.", Width(p.File), p.File.data()), ""};
    case kSettingBelowMinimum:
      return {Format("Set %.*s to %d", Width(s.Field), s.Field.data(), s.Limit), ""};
    case kWelcomeWithoutSeconds:
      return {"Welcome will last default 5 seconds", ""};
    case kUnknownCommandLine:
      return {"Couldn't understand command", "."};
    case kStrayLine:
      return {"ignoring non-comment line", "; expecting command"};
    case kSelectorField:
      return {Format("Parse Error in %.*s", Width(s.Field), s.Field.data()),
              Format("; value = '%.*s'", Width(s.Value), s.Value.data())};
    case kUnknownSubstitution:
      return {"", Format("unknown obit substitution: %.*s", Width(s.Name), s.Name.data())};
    case kTooManyMessages:
      return {"", "Exceeded MaxObitMessages.  Increase its value in Varnook.ini"};
    case kTooManyJoinMessages:
      return {"", Format("Exceeded maximum number of %.*s messages", Width(s.Field),
                         s.Field.data())};
    case kWelcomeTooLong:
      return {"", "Exceeded maximum number of characters in welcome"};
    case kEntryWithoutSubstitution:
      return {"", "Substitution entry without definition"};
    case kTooManyEntries:
      return {"", Format("Substitution exceeded max %d per definition", s.Limit)};
    case kTooManySelectors:
      return {Format("Exceeded Max Obits %d", s.Limit), ""};
    case kUnknownSpecifier:
      return {"", Format("Can't understand $ specifier starting with '%.*s'",
                         Width(s.Specifier), s.Specifier.data())};
    case kUndefinedSubstitution:
      return {"", Format("Substitution '%.*s' not defined!", Width(s.Name), s.Name.data())};
    case kUnclosedSubstitution:
      return {"", Format("Started substitution '%%%.*s' with no closing %%", Width(s.Name),
                         s.Name.data())};
  }
  return {};
}

// The first log line, without its line feed.
std::string FirstLine(const ProblemShape& shape, const Problem& p, const ProblemWords& words,
                      LineWord lineWord) {
  std::string line = shape.lead;
  line += words.Before;
  if (shape.linePhrase) {
    // Only a line phrase that comes first is ever written with a capital L.
    const bool upper = lineWord == kUpperLine && words.Before.empty();
    line += Format(upper ? "Line %d: " : shape.linePhrase, p.Line);
  }
  line += words.After;
  return line;
}

// The text as "%.*s" has always shown it: up to a zero byte in it.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

void Tell(const ObitState& st, const Problem& problem) {
  if (st.Handler) st.Handler(problem, st.HandlerContext);
}

// The problem as handed to the handler: its facts as found, and the words
// and first log line that FormatProblem writes from them.
template <typename Deliver>
void WithProblem(ObitState& st, Problem p, bool isWarning, LineWord lineWord, Deliver deliver) {
  const Stores* stores = FindStores(st);
  p.IsWarning = isWarning;
  p.File = stores ? std::string_view(stores->ProblemFile) : "";
  const ProblemWords words = WordsOf(p);
  const std::string said = words.Before + words.After;
  p.Words = said;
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
  std::string lines = FirstLine(shape, p, WordsOf(p), lineWord);
  lines += '\n';
  lines += shape.secondLine;
  if (shape.arrow) {
    lines += shape.arrow;
    lines.append(UpToZero(p.Text));
    lines += '\n';
  }
  return lines;
}

void ReportProblem(ObitState& st, const Problem& found, LineWord lineWord) {
  WithProblem(st, found, false, lineWord, [&st](const Problem& p, const std::string& lines) {
    WriteLog(st, "%s", lines.c_str());
    CountProblem(st);
    Tell(st, p);
  });
}

void ReportWarning(ObitState& st, const Problem& found) {
  WithProblem(st, found, true, kLowerLine, [&st](const Problem& p, const std::string& lines) {
    // A missing settings file is said where the load summary is.
    if (p.Code == kSettingsFileMissing)
      PrintOutput(st, "%s", lines.c_str());
    else
      WriteLog(st, "%s", lines.c_str());
    Tell(st, p);
  });
}

void ReportUncountedError(ObitState& st, const Problem& found) {
  WithProblem(st, found, false, kLowerLine, [&st](const Problem& p, const std::string& lines) {
    WriteLog(st, "%s", lines.c_str());
    Tell(st, p);
  });
}

}  // namespace grindle::obit
