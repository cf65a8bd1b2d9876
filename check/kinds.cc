// The names of what the checker reports, and the engine's messages cut down
// to their words.
#include <cctype>
#include <string>

#include "check/internal.h"
#include "obit/obit.h"

namespace check {
namespace {

// In the order of obit::ProblemCode, so a code is its index.
constexpr KindInfo kProblemKinds[] = {
    {"definition-file-missing", "The definition file could not be read."},
    {"settings-file-missing", "Varnook.ini could not be read; every setting has its default."},
    {"setting-below-minimum", "A setting below its minimum was raised to the minimum."},
    {"welcome-without-seconds", "A Welcome command without seconds lasts the default 5."},
    {"unknown-command", "A ':' line that names no command."},
    {"stray-line", "A content line where a command was expected; it is ignored."},
    {"selector-field", "A selector field that is not understood; it matches every value."},
    {"unknown-substitution", "A [name] line under a selector naming no Substitution above it."},
    {"too-many-messages", "A selector has more templates than MaxObitMessages; the rest is lost."},
    {"too-many-join-messages", "More join or leave templates than MaxConnectMessages."},
    {"welcome-too-long", "The welcome text is longer than 1023 characters."},
    {"entry-without-substitution", "A Substitutions entry before any [name] line."},
    {"too-many-entries", "A Substitution has more entries than MaxObitMessages."},
    {"too-many-selectors", "The selector table is full; the rest of the file is not read."},
    {"unknown-specifier", "A '$' specifier that this kind of template does not know."},
    {"undefined-substitution", "A %name% reference to no Substitution defined above it."},
    {"unclosed-substitution", "A '%' that is never closed."},
};

constexpr KindInfo kAnalysisKinds[] = {
    {"unreachable-selector", "A selector that no death of the default run reaches."},
    {"field-accepts-all",
     "A field that was not understood takes deaths meant for later selectors."},
    {"uncovered-deaths", "Deaths of the default run that no selector answers."},
    {"unused-substitution", "A Substitution that no template and no [name] line uses."},
    {"long-line", "A line the engine reads as two or more lines of 255 characters."},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The length of number (with the blank before it) at text[at], 0 when
// text holds another number there, or none.
std::size_t NumberAt(std::string_view text, std::size_t at, std::string_view number) {
  std::size_t end = at;
  if (end < text.size() && text[end] == ' ') ++end;
  if (text.substr(end, number.size()) != number) return 0;
  end += number.size();
  if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) return 0;
  return end - at;
}

// Drops "line N: " at the start, " at line N" or " in line N" inside, or the
// number of "non-comment line N", where N is the problem's own line: a path
// or a name that holds "line 9" keeps it.
std::string DropLineNumber(std::string message, int line) {
  if (line <= 0) return message;
  const std::string number = std::to_string(line);
  for (std::string_view word : {"line", "Line"}) {
    if (!StartsWith(message, word)) continue;
    const std::size_t n = NumberAt(message, word.size(), number);
    std::size_t end = word.size() + n;
    if (n == 0) break;
    if (end < message.size() && (message[end] == ':' || message[end] == ';')) ++end;
    if (end < message.size() && message[end] == ' ') ++end;
    return message.erase(0, end);
  }
  for (std::string_view word : {" at line", " of line", " in line", " line"}) {
    const std::size_t at = message.find(word);
    if (at == std::string::npos) continue;
    const std::size_t n = NumberAt(message, at + word.size(), number);
    if (n == 0) continue;
    if (word == " line") return message.erase(at + word.size(), n);
    return message.erase(at, word.size() + n);
  }
  return message;
}

}  // namespace

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = [] {
    std::vector<KindInfo> all(std::begin(kProblemKinds), std::end(kProblemKinds));
    all.insert(all.end(), std::begin(kAnalysisKinds), std::end(kAnalysisKinds));
    return all;
  }();
  return kinds;
}

// One kind for every code the engine hands over, in the codes' order.
static_assert(std::size(kProblemKinds) == obit::kUnclosedSubstitution + 1);

const char* ProblemKind(int code) { return kProblemKinds[code].Name; }

std::string StripLineTag(std::string_view message, int line) {
  // The tags say error or warning, which a diagnostic says in its own place.
  for (std::string_view tag :
       {"ERROR: ", "Varnook Error: ", "Varnook ERROR: ", "Varnook Warning: ", "Warning: "}) {
    if (StartsWith(message, tag)) {
      message.remove_prefix(tag.size());
      break;
    }
  }
  return DropLineNumber(std::string(message), line);
}

}  // namespace check
