// SPDX-License-Identifier: MIT
// The findings an author silences: "# grindle-check: ignore KIND..." comment
// lines of the definition file, and the kinds of --ignore.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "check/chars.h"
#include "check/check.h"
#include "check/internal.h"
#include "obit/definitions.h"  // which ':' lines start a selector, as the loader tells them

namespace grindle::check {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view SkipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The role the loader gives a line: every role this file asks about
// (comment, empty, command) is the same in every mode.
obit::LineRole RoleOf(std::string_view line) {
  return obit::ClassifyLine(obit::kExpectCommand, line);
}

// The kinds after "grindle-check: ignore" in a comment line, and the names
// there that are no kind, each with its byte on the line; false for any
// other line.
bool ReadIgnoreComment(std::string_view line, std::vector<std::string>& kinds,
                       std::vector<std::string>& unknown, std::vector<std::size_t>& unknownAt) {
  if (RoleOf(line) != obit::kCommentRole) return false;
  std::string_view rest = SkipBlanks(line.substr(1));
  for (std::string_view word : {std::string_view("grindle-check:"), std::string_view("ignore")}) {
    if (!rest.starts_with(word)) return false;
    rest = rest.substr(word.size());
    if (!rest.empty() && kBlanks.find(rest[0]) == std::string_view::npos) return false;
    rest = SkipBlanks(rest);
  }
  const std::size_t restAt = static_cast<std::size_t>(rest.data() - line.data());
  ReadKindList(rest, kinds, unknown, &unknownAt);
  for (std::size_t& at : unknownAt) at += restAt;
  return true;
}

// A misspelt kind would silence nothing without a word: it is said, at
// the name in its comment.
void ReportUnknownKinds(const std::vector<std::string>& unknown,
                        const std::vector<std::size_t>& unknownAt, int number,
                        const std::string& file, std::vector<Diagnostic>& out) {
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    Diagnostic& d = out.emplace_back(Diagnostic{
        file, number, "warning", "unknown-ignore-kind",
        "'" + unknown[i] + "' is no kind of finding, so the comment silences nothing by it"});
    d.Offset = static_cast<int>(unknownAt[i]);
    d.Bytes = static_cast<int>(unknown[i].size());
  }
}

bool StartsSelector(std::string_view line) {
  return obit::ModeAfterLine(obit::kExpectCommand, line) == obit::kSelectorLines;
}

}  // namespace

std::vector<Silence> FindSilences(const LineMap& definitions, const std::string& file,
                                  std::vector<Diagnostic>& out) {
  std::vector<Silence> silences;
  std::vector<std::string> pending;  // kinds of a comment still to cover a line
  std::size_t selector = 0;          // silences[selector - 1] runs to the next command line
  const int count = definitions.LineCount();
  for (int number = 1; number <= count; ++number) {
    const std::string_view line = definitions.Line(number);
    std::vector<std::string> unknown;
    std::vector<std::size_t> unknownAt;
    if (ReadIgnoreComment(line, pending, unknown, unknownAt)) {
      ReportUnknownKinds(unknown, unknownAt, number, file, out);
      continue;
    }
    const obit::LineRole role = RoleOf(line);
    if (role == obit::kCommentRole || role == obit::kEmptyRole) continue;
    if (selector > 0 && (role == obit::kSelectorRole || role == obit::kCommandRole)) {
      silences[selector - 1].LastLine = number - 1;
      selector = 0;
    }
    if (pending.empty()) continue;
    silences.push_back({std::move(pending), number, number});
    pending.clear();
    if (StartsSelector(line)) selector = silences.size();
  }
  if (selector > 0) silences[selector - 1].LastLine = count;
  return silences;
}

std::vector<Silence> FindSilences(std::string_view definitions, const std::string& file,
                                  std::vector<Diagnostic>& out) {
  return FindSilences(LineMap(definitions), file, out);
}

void ApplySilences(const std::vector<Silence>& silences, const std::string& file,
                   std::vector<Diagnostic>& diagnostics) {
  if (silences.empty()) return;
  // The silences of each line: a selector's range holds no other
  // selector's, so every line has at most two, and the index stays as
  // large as the file.
  std::unordered_multimap<int, const Silence*> byLine;
  for (const Silence& s : silences)
    for (int line = s.FirstLine; line <= s.LastLine; ++line) byLine.emplace(line, &s);
  std::erase_if(diagnostics, [&](const Diagnostic& d) {
    if (d.File != file) return false;
    const auto [first, last] = byLine.equal_range(d.Line);
    return std::any_of(first, last, [&d](const auto& entry) {
      const std::vector<std::string>& kinds = entry.second->Kinds;
      return std::find(kinds.begin(), kinds.end(), d.Kind) != kinds.end();
    });
  });
}

void IgnoreKinds(const std::vector<std::string>& kinds, std::vector<Diagnostic>& diagnostics) {
  std::erase_if(diagnostics, [&kinds](const Diagnostic& d) {
    return std::find(kinds.begin(), kinds.end(), d.Kind) != kinds.end();
  });
}

bool ReadKindList(std::string_view list, std::vector<std::string>& kinds,
                  std::vector<std::string>& unknown, std::vector<std::size_t>* unknownAt) {
  constexpr std::string_view kSeparators = ", \t";
  bool known = true;
  const std::string_view whole = list;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find_first_of(kSeparators), list.size());
    const std::string_view name = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    if (name.empty()) continue;
    const std::vector<KindInfo>& all = Kinds();
    if (std::none_of(all.begin(), all.end(),
                     [name](const KindInfo& k) { return name == k.Name; })) {
      unknown.emplace_back(name);
      if (unknownAt) unknownAt->push_back(static_cast<std::size_t>(name.data() - whole.data()));
      known = false;
      continue;
    }
    kinds.emplace_back(name);
  }
  return known;
}

}  // namespace grindle::check
