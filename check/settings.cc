// SPDX-License-Identifier: MIT
// Varnook.ini lines that the engine passes over without a word, and the
// "did you mean" that a misspelt word gets.
#include <algorithm>
#include <string>
#include <vector>

#include "check/internal.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::check {
namespace {

unsigned char Folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// "MaxConnectMessages, MaxSelectors, ...".
std::string KeyList(const std::vector<std::string_view>& keys) {
  std::string list;
  for (std::string_view key : keys) list += (list.empty() ? "" : ", ") + std::string(key);
  return list;
}

// The finding for one line the engine reads, if it ignores it; the line
// stands lineAt bytes into editor line at.
void CheckSettingLine(std::string_view line, int at, std::size_t lineAt, const std::string& file,
                      std::vector<Diagnostic>& out) {
  const std::vector<std::string_view> keys = obit::SettingKeys();
  const std::size_t equals = line.find('=');
  const std::string_view key = line.substr(0, std::min(equals, line.size()));
  const auto known = [&keys](std::string_view word) {
    return std::any_of(keys.begin(), keys.end(),
                       [word](std::string_view k) { return text::TextEquals(word, k) == 0; });
  };
  Diagnostic d{file, at, "warning", "ignored-setting", {}};
  if (equals == std::string_view::npos) {
    d.Message = "the engine ignores this line: it has no '='; the keys are " + KeyList(keys);
  } else if (known(key)) {
    int value = 0;
    if (text::ReadInteger(line.substr(equals + 1), value)) return;
    d.Kind = "unreadable-setting-value";
    d.Message = "the value of " + std::string(key) + " is no number: the engine reads it as 0";
    d.Offset = static_cast<int>(lineAt + equals + 1);  // the value, after the '='
    d.Bytes = static_cast<int>(line.size() - equals - 1);
  } else if (const std::string_view trimmed = TrimBlanks(key); known(trimmed)) {
    d.Message = "the engine ignores this line: the blanks around '=' make '" + std::string(key) +
                "' no key; write " + std::string(trimmed) + "=";
    d.Suggestion = std::string(trimmed);
    d.Offset = static_cast<int>(lineAt);
    d.Bytes = static_cast<int>(key.size());
  } else {
    d.Message = "the engine ignores this line: '" + std::string(key) +
                "' is no key; the keys are " + KeyList(keys);
    d.Suggestion = Closest(key, keys);
    if (!d.Suggestion.empty()) d.Message += "; did you mean '" + d.Suggestion + "'?";
    d.Offset = static_cast<int>(lineAt);
    d.Bytes = static_cast<int>(key.size());
  }
  out.push_back(std::move(d));
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      const int change = diagonal + (Folded(a[i - 1]) != Folded(b[j - 1]));
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Closest(std::string_view word, const std::vector<std::string_view>& candidates) {
  constexpr int kFarthest = 2;
  std::string_view best;
  int bestDistance = kFarthest + 1, atBest = 0;
  for (std::string_view c : candidates) {
    // Every edit changes the length by one at most.
    const std::size_t shorter = std::min(word.size(), c.size());
    if (std::max(word.size(), c.size()) - shorter > kFarthest) continue;
    const int distance = EditDistance(word, c);
    if (distance == 0) return {};  // the word is known
    if (distance < bestDistance) {
      best = c;
      bestDistance = distance;
      atBest = 1;
    } else if (distance == bestDistance && text::TextEquals(c, best) != 0) {
      ++atBest;  // the same word twice is one candidate
    }
  }
  return atBest == 1 ? std::string(best) : std::string();
}

std::vector<std::string> FieldNames(std::string_view field) {
  std::vector<std::string> names;
  for (const obit::SelectorField& f : obit::SelectorFields()) {
    if (field != f.Label) continue;
    // Every name of the family, words joined by '_' as one field, that
    // reads back as its code ("bfg_laser").
    for (int code = 1; code < 128; ++code) {
      std::string name = LowerCase(f.Name(code));
      std::replace(name.begin(), name.end(), ' ', '_');
      if (f.Parse(name) == code && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    }
  }
  return names;
}

std::string FieldSuggestion(std::string_view field, std::string_view value) {
  // The power and the body state are one letter each: a name would be
  // no nearer to what was meant than the letter written.
  for (const obit::SelectorField& f : obit::SelectorFields())
    if (field == f.Label &&
        (f.Member == &obit::Selector::PowerType || f.Member == &obit::Selector::BodyState))
      return {};
  const std::vector<std::string> names = FieldNames(field);
  return Closest(value, std::vector<std::string_view>(names.begin(), names.end()));
}

std::string SubstitutionSuggestion(std::string_view name,
                                   const std::vector<std::string_view>& names) {
  return name.empty() ? std::string() : Closest(name, names);
}

std::string SpecifierSuggestion(std::string_view afterPercent, obit::TemplateKind kind) {
  std::string dollar = "$";
  dollar += afterPercent;
  const obit::Specifier* specifier = obit::MatchSpecifier(kind, dollar);
  if (!specifier || specifier->AfterPercent) return {};
  const std::size_t end = specifier->Token.size();
  // "%killer" is a word that begins with K, not "$K" and "iller".
  if (end < dollar.size() && Folded(dollar[end]) >= 'a' && Folded(dollar[end]) <= 'z') return {};
  return dollar.substr(0, end);
}

void FindIgnoredSettings(std::string_view contents, const Source& source, const std::string& file,
                         std::vector<Diagnostic>& out) {
  text::LineReader reader(contents);
  std::string_view line;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;  // as the engine skips them
    const int number = reader.LineNumber();
    CheckSettingLine(line, source.ToPhysical(number), source.ToEditorOffset(number, 0), file, out);
  }
}

}  // namespace grindle::check
