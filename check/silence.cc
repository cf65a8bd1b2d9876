// SPDX-License-Identifier: MIT
// The findings an author silences: "# grindle-check: ignore KIND..." comment
// lines of the definition file (and "ignore-file" for the whole file), and the
// kinds of --ignore.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "check/chars.h"
#include "check/check.h"
#include "check/internal.h"
#include "obit/definitions.h"  // which ':' lines start a selector, as the loader tells them

namespace grindle::check {
namespace {

constexpr std::string_view kBlanks = " \t";
// The word every comment that silences findings begins with.
constexpr std::string_view kTool = "grindle-check:";

std::string_view SkipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The role the loader gives a line: every role this file asks about
// (comment, empty, command) is the same in every mode.
obit::LineRole RoleOf(std::string_view line) {
  return obit::ClassifyLine(obit::kExpectCommand, line);
}

// The word after rest's first word, which must be word, blanks or the end
// ending it; nullopt when rest does not begin so.
std::optional<std::string_view> After(std::string_view rest, std::string_view word) {
  if (!rest.starts_with(word)) return std::nullopt;
  rest = rest.substr(word.size());
  if (!rest.empty() && kBlanks.find(rest[0]) == std::string_view::npos) return std::nullopt;
  return SkipBlanks(rest);
}

// The kinds after "grindle-check: ignore" or "grindle-check: ignore-file"
// in a comment line (its role the loader's kCommentRole) (wholeFile tells which), and the names there that are
// no kind, each with its byte on the line; false for any other line.
bool ReadIgnoreComment(std::string_view line, std::vector<std::string>& kinds, bool& wholeFile,
                       std::vector<std::string>& unknown, std::vector<std::size_t>& unknownAt) {
  const std::optional<std::string_view> tool = After(SkipBlanks(line.substr(1)), kTool);
  if (!tool) return false;
  std::optional<std::string_view> rest = After(*tool, "ignore");
  wholeFile = !rest;
  if (wholeFile) rest = After(*tool, "ignore-file");
  if (!rest) return false;
  const std::size_t restAt = static_cast<std::size_t>(rest->data() - line.data());
  ReadKindList(*rest, kinds, unknown, &unknownAt);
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

// The kinds whose findings are about the file as a whole.
bool IsFileSummary(std::string_view kind) {
  return kind == "uncovered-deaths" || kind == "narrowed-run-uncovered";
}

}  // namespace

std::vector<Silence> FindSilences(const LineMap& definitions, const std::string& file,
                                  std::vector<Diagnostic>& out) {
  std::vector<Silence> silences;
  // Most files hold no such comment, which one search of the text shows.
  if (definitions.Text().find(kTool) == std::string_view::npos) return silences;
  std::vector<std::string> pending;  // kinds of a comment still to cover a line
  std::size_t selector = 0;          // silences[selector - 1] runs to the next command line
  const int count = definitions.LineCount();
  for (int number = 1; number <= count; ++number) {
    const std::string_view line = definitions.Line(number);
    const obit::LineRole role = RoleOf(line);
    if (role == obit::kCommentRole) {
      std::vector<std::string> kinds, unknown;
      std::vector<std::size_t> unknownAt;
      bool wholeFile = false;
      if (!ReadIgnoreComment(line, kinds, wholeFile, unknown, unknownAt)) continue;
      ReportUnknownKinds(unknown, unknownAt, number, file, out);
      if (wholeFile)
        silences.push_back({std::move(kinds), 1, count, true});
      else
        pending.insert(pending.end(), kinds.begin(), kinds.end());
      continue;
    }
    if (role == obit::kEmptyRole) continue;
    if (selector > 0 && (role == obit::kSelectorRole || role == obit::kCommandRole)) {
      silences[selector - 1].LastLine = number - 1;
      selector = 0;
    }
    if (pending.empty()) continue;
    silences.push_back({std::move(pending), number, number});
    pending.clear();
    // A selector line starts a selector, whose silence runs to the next command line.
    if (role == obit::kSelectorRole) selector = silences.size();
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
  // selector's, so every line has at most two besides the whole file's,
  // and the index stays as large as the file.
  std::unordered_multimap<int, const Silence*> byLine;
  for (const Silence& s : silences)
    if (!s.WholeFile)
      for (int line = s.FirstLine; line <= s.LastLine; ++line) byLine.emplace(line, &s);
  const auto names = [](const Silence& s, const Diagnostic& d) {
    return std::find(s.Kinds.begin(), s.Kinds.end(), d.Kind) != s.Kinds.end();
  };
  std::erase_if(diagnostics, [&](const Diagnostic& d) {
    if (d.File != file) return false;
    for (const Silence& s : silences)
      if (s.WholeFile && names(s, d)) return true;
    // A summary of the whole file stands at its last line, not under the
    // comment of the selector there.
    if (IsFileSummary(d.Kind)) return false;
    const auto [first, last] = byLine.equal_range(d.Line);
    return std::any_of(first, last, [&](const auto& entry) { return names(*entry.second, d); });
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
