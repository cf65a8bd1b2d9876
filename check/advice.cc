// SPDX-License-Identifier: MIT
// What an author is told to do after the engine's words: which selector is
// full and which limit, from where, holds it; which field a misplaced word
// belongs to; which command word was meant.
#include <algorithm>
#include <string>
#include <vector>

#include "check/internal.h"
#include "obit/definitions.h"
#include "obit/obit.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::check {
namespace {

// Builds the explanatory text that goes with a finding, as strings returned to the caller; nothing
// here prints or changes engine state. The advice on fields and command words is drawn from the
// engine's own tables, by running its field parsers over the misplaced word or comparing it with
// its command names. The advice on a limit comes from rereading the settings text line by line. An
// empty result means there is nothing useful to add.
constexpr const char* kOrdinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};

// What a value of a field is, in an author's words.
const char* NounOf(const obit::SelectorField& f) {
  // The member pointer identifies the field, so renaming a label leaves the noun right; a member
  // not tested here is called a gender.
  if (f.Member == &obit::Selector::KillerType) return "a killer type";
  if (f.Member == &obit::Selector::WeaponType) return "a weapon";
  if (f.Member == &obit::Selector::PowerType) return "a power";
  if (f.Member == &obit::Selector::BodyState) return "a body state";
  return "a gender";
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // Blank text must leave here, since substr throws when it starts at npos.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

std::string FieldAdvice(std::string_view field, std::string_view value) {
  if (value.empty())
    return "the field is empty: two separators stand side by side before it, and the engine "
           "reads an empty field between them";
  const std::span<const obit::SelectorField> fields = obit::SelectorFields();
  const auto own = std::find_if(fields.begin(), fields.end(),
                                [field](const obit::SelectorField& f) { return field == f.Label; });
  if (own == fields.end()) return {};
  std::string nouns, places;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const obit::SelectorField& f = fields[i];
    // A parser returns 0 for a word it does not know. Fields sharing the parser of the named
    // field, itself included, are passed over: they read the same words and would tell the author
    // nothing new.
    if (f.Parse == own->Parse || f.Parse(value) == 0) continue;
    if (nouns.find(NounOf(f)) == std::string::npos) {
      if (!nouns.empty()) nouns += " or ";
      nouns += NounOf(f);
    }
    // The first place carries the full wording and later ones are shortened: "A is the second
    // field, B the third".
    const bool first = places.empty();
    places.append(first ? "" : ", ").append(f.Label).append(first ? " is the " : " the ");
    places.append(kOrdinals[i]).append(first ? " field" : "");
  }
  if (nouns.empty()) return {};
  // Appended, not added: g++ 12 warns of a copy it imagines overlapping in
  // "'" + std::string(value).
  std::string advice = "'";
  advice.append(value).append("' is ").append(nouns).append(": ").append(places);
  return advice;
}

std::vector<std::string> NamesStartingWith(std::string_view prefix,
                                           const std::vector<std::string>& names) {
  std::vector<std::string> found;
  // Every name starts with an empty prefix, so it would list them all.
  if (prefix.empty()) return found;
  for (const std::string& name : names)
    if (name.size() > prefix.size() &&
        text::TextEquals(std::string_view(name).substr(0, prefix.size()), prefix) == 0)
      found.push_back(name);
  return found;
}

std::string CommandSuggestion(std::string_view line) {
  const std::string_view word = CommandWordOf(line);
  std::vector<std::string_view> words;
  for (const obit::CommandName& c : obit::CommandNames()) words.push_back(c.Word);
  return word.empty() ? std::string() : Closest(word, words);
}

std::string_view CommandWordOf(std::string_view line) {
  // Skips the leading command character; the min keeps substr from throwing on an empty line.
  const std::string_view rest = line.substr(std::min<std::size_t>(1, line.size()));
  return rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size()));
}

std::string LimitOrigin(std::string_view settings, const Source& source, std::string_view key,
                        int limit) {
  std::string origin = "its default", ignored;
  text::LineReader reader(settings);
  std::string_view line;
  while (reader.Next(line)) {
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
    const std::string_view written = line.substr(0, equals);
    std::string at = "line ";
    // The reader's count is mapped to the line number the author sees in the file.
    at += std::to_string(source.ToPhysical(reader.LineNumber()));
    if (text::TextEquals(written, key) == 0) {
      origin = at + " of Varnook.ini";  // the last one counts
    } else if (text::TextEquals(TrimBlanks(written), key) == 0) {
      ignored = "; Varnook.ini " + at + " is ignored: the blanks around '=' make it no " +
                std::string(key) + ", write " + std::string(key) + "=" +
                std::string(TrimBlanks(line.substr(equals + 1)));
    }
  }
  return std::string(key) + "=" + std::to_string(limit) + " allows (" + origin + ignored + ")";
}

}  // namespace grindle::check
