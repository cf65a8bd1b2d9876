// The checks a template gets when the loader stores it: references to
// Substitutions that do not exist (yet) or are never closed, and "$"
// specifiers that its kind of message does not know. They only report; the
// template is stored and rendered as written.
#include <span>

#include "obit/loader.h"
#include "obit/log.h"
#include "text/match.h"

namespace obit {
namespace {

// Tried in this order; the first that the text begins with is stepped over
// whole, so "$HIMSELF" in a join message is "$HIM" and plain letters.
constexpr std::string_view kJoinSpecifiers[] = {"$N", "$HIS", "$HIM", "$HERSELF", "$SHE"};

constexpr std::string_view kObitSpecifiers[] = {"$V",    "$K",    "$HISK",     "$HISV",
                                                "$HIMK", "$HIMV", "$HERSELFV", "$HERSELFK",
                                                "$SHEK", "$SHEV", "$Q",        "$G"};

// The length of the first specifier of list that rest begins with, or 0.
std::size_t SpecifierLength(std::span<const std::string_view> list, std::string_view rest) {
  for (std::string_view specifier : list)
    if (text::PrefixMatch(specifier, rest)) return specifier.size();
  return 0;
}

// The one specifier scan: steps over every known specifier and reports
// every '$' that begins none.
void ScanSpecifiers(ObitState& st, std::span<const std::string_view> list, std::string_view text,
                    int line) {
  std::size_t i = 0;
  while ((i = text.find('$', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (const std::size_t known = SpecifierLength(list, rest)) {
      i += known;
      continue;
    }
    ReportProblem(st, kUnknownSpecifier, line,
                  Format("Can't understand $ specifier starting with '%.*s'", Width(rest),
                         rest.data()),
                  text);
    ++i;  // the characters after a bad '$' are scanned in turn
  }
}

}  // namespace

void CheckJoinMessage(ObitState& st, std::string_view text, int line) {
  CheckSubstitutionRefs(st, text, line);
  CheckJoinSpecifiers(st, text, line);
}

void CheckObitMessage(ObitState& st, std::string_view text, int line) {
  CheckSubstitutionRefs(st, text, line);
  CheckObitSpecifiers(st, text, line);
}

void CheckSubstitutionRefs(ObitState& st, std::string_view text, int line) {
  std::size_t open = text.find('%');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      const std::string_view rest = text.substr(open);
      ReportProblem(st, kUnclosedSubstitution, line,
                    Format("Started substitution '%.*s' with no closing %%", Width(rest),
                           rest.data()),
                    text);
      return;  // nothing after an unclosed '%' is a reference
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!FindSubstitution(st, name)) {
      ReportProblem(st, kUndefinedSubstitution, line,
                    Format("Substitution '%.*s' not defined!", Width(name), name.data()), text);
    }
    open = text.find('%', close + 1);  // a closing '%' never opens another
  }
}

void CheckJoinSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, kJoinSpecifiers, text, line);
}

void CheckObitSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, kObitSpecifiers, text, line);
}

}  // namespace obit
