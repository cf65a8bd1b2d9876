// The checks a template gets when the loader stores it: references to
// Substitutions that do not exist (yet) or are never closed, and "$"
// specifiers that its kind of message does not know. They only report; the
// template is stored and rendered as written.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "obit/obit.h"
#include "text/match.h"

namespace obit {
namespace {

// Tried in this order; the first that the text begins with is stepped over
// whole, so "$HIMSELF" in a join message is "$HIM" and plain letters.
constexpr std::string_view kJoinSpecifiers[] = {"$N", "$HIS", "$HIM", "$HERSELF", "$SHE"};

constexpr std::string_view kObitSpecifiers[] = {"$V",    "$K",    "$HISK",     "$HISV",
                                                "$HIMK", "$HIMV", "$HERSELFV", "$HERSELFK",
                                                "$SHEK", "$SHEV", "$Q",        "$G"};

// The length to give "%.*s" for a view.
int Width(std::string_view s) { return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX)); }

// One line to the log, flushed at once so that the report shows everything
// up to a crash of the host.
// One more problem found. The count stops at its largest value: a file whose
// [name] lines copy many faulty entries again and again can find more
// problems than an int holds.
void CountProblem(ObitState& st) {
  if (st.ErrorCount < INT_MAX) ++st.ErrorCount;
}

[[gnu::format(printf, 2, 3)]] void LogLine(ObitState& st, const char* format, ...) {
  if (!st.LogFile) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(st.LogFile, format, args);
  va_end(args);
  std::fflush(st.LogFile);
}

// Every problem of a template is its own line followed by the whole
// template, then one count.
void ShowTemplate(ObitState& st, std::string_view text) {
  LogLine(st, "--> %.*s\n", Width(text), text.data());
  CountProblem(st);
}

template <std::size_t N>
void ScanSpecifiers(const std::string_view (&list)[N], std::string_view text, int line) {
  ObitState& st = State();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    const auto known = std::find_if(std::begin(list), std::end(list), [rest](std::string_view s) {
      return text::PrefixMatch(s, rest) == 1;
    });
    if (known != std::end(list)) {
      i += known->size();
      continue;
    }
    LogLine(st, "ERROR: line %d: Can't understand $ specifier starting with '%.*s'\n", line,
            Width(rest), rest.data());
    ShowTemplate(st, text);
    ++i;  // the characters after a bad '$' are scanned in turn
  }
}

}  // namespace

void CheckJoinMessage(std::string_view text, int line) {
  CheckSubstitutionRefs(text, line);
  CheckJoinSpecifiers(text, line);
}

void CheckObitMessage(std::string_view text, int line) {
  CheckSubstitutionRefs(text, line);
  CheckObitSpecifiers(text, line);
}

void CheckSubstitutionRefs(std::string_view text, int line) {
  ObitState& st = State();
  std::size_t open = text.find('%');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      const std::string_view rest = text.substr(open);
      LogLine(st, "ERROR: line %d: Started substitution '%.*s' with no closing %%\n", line,
              Width(rest), rest.data());
      ShowTemplate(st, text);
      return;  // nothing after an unclosed '%' is a reference
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!FindSubstitution(name)) {
      LogLine(st, "ERROR: line %d: Substitution '%.*s' not defined!\n", line, Width(name),
              name.data());
      ShowTemplate(st, text);
    }
    open = text.find('%', close + 1);  // a closing '%' never opens another
  }
}

void CheckJoinSpecifiers(std::string_view text, int line) {
  ScanSpecifiers(kJoinSpecifiers, text, line);
}

void CheckObitSpecifiers(std::string_view text, int line) {
  ScanSpecifiers(kObitSpecifiers, text, line);
}

}  // namespace obit
