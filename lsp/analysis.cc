// SPDX-License-Identifier: MIT
// The editor server's one door to the checker and the engine: every call
// into check/check.h, obit/obit.h and text/ is in this file.
#include "lsp/analysis.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "check/chars.h"
#include "check/check.h"
#include "obit/definitions.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::lsp {
namespace {

int SeverityOf(const char* level) {
  if (std::strcmp(level, "error") == 0) return 1;
  return std::strcmp(level, "warning") == 0 ? 2 : 3;
}

std::vector<NamedLine> Convert(const std::vector<check::NamedLine>& named) {
  std::vector<NamedLine> out;
  out.reserve(named.size());
  for (const check::NamedLine& n : named) out.push_back({n.Name, n.Line});
  return out;
}

// The index in the analysis engine's selectors of the selector at line, or -1.
int SelectorAt(const Analysis& analysis, int line) {
  const auto& lines = analysis.SelectorLines;
  const auto at = std::lower_bound(lines.begin(), lines.end(), line);
  if (!analysis.Engine || at == lines.end() || *at != line) return -1;
  const int index = static_cast<int>(at - lines.begin());
  return index < static_cast<int>(analysis.Engine->Record().Selectors.size()) ? index : -1;
}

bool Accepts(const obit::Selector& selector, const check::Death& d) {
  return obit::SelectorMatches(selector, d.KillerType, d.KillerGender, d.VictimGender, d.Weapon,
                               d.Power, d.BodyState) != 0;
}

std::string DescribeDeath(const check::Death& d) {
  std::string text;
  for (const text::DeathSection& section : text::DeathSections())
    if (section.KillerType == d.KillerType) text = section.Name;
  text += std::string(" by ") + text::WeaponName(d.Weapon) + ", " +
          text::GenderName(d.KillerGender) + " killer, " + text::GenderName(d.VictimGender) +
          " victim, " + text::PowerName(d.Power) + ", " + text::BodyStateName(d.BodyState);
  return text;
}

// A rendered text as an editor shows it: highlighted characters (top bit
// flipped) back in plain letters between ** marks; bytes of valid UTF-8
// stay as they are.
// The length of the valid UTF-8 sequence of two or more bytes at text[at],
// or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return n;
}

std::string Readable(std::string_view rendered) {
  std::string out;
  bool bold = false;
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    if (const std::size_t n = Utf8Length(rendered, i)) {
      out += rendered.substr(i, n);
      i += n - 1;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(rendered[i]);
    const bool flipped = c >= 0xA0 && c != 0xFF;
    if (flipped != bold) out += "**";
    bold = flipped;
    out += flipped ? static_cast<char>(c ^ 0x80) : rendered[i];
  }
  if (bold) out += "**";
  return out;
}

// A specifier alone, rendered by the default state: it holds nothing loaded,
// and what a specifier renders to depends on no file.
std::string RenderOne(std::string_view templateText, int killerGender, int victimGender, int power,
                      int bodyState) {
  return obit::RenderObituary("Victim", "Killer", templateText, killerGender, victimGender, power,
                              bodyState);
}

std::string RenderJoin(std::string_view templateText, int gender) {
  obit::JoinBuffer work{}, out{};
  const std::size_t n = std::min(templateText.size(), work.size() - 1);
  std::memcpy(work.data(), templateText.data(), n);
  obit::RenderJoinMessage(work, out, "Player", gender);
  return out.data();
}

// The settings a specifier may depend on, each with the values to try.
struct Probe {
  const char* Meaning;  // "by the killer's gender"
  int Values[3];
  int Count;
};
constexpr Probe kObitProbes[] = {{"by the killer's gender", {1, 2, 3}, 3},
                                 {"by the victim's gender", {1, 2, 3}, 3},
                                 {"by the power", {2, 3, 0}, 2},
                                 {"by the body state", {1, 2, 3}, 3}};
constexpr Probe kJoinProbes[] = {{"by the player's gender", {1, 2, 3}, 3}};

// Renders t with probe p at its v-th value, the rest at their first.
std::string RenderProbe(std::string_view t, bool join, int p, int v) {
  if (join) return RenderJoin(t, kJoinProbes[0].Values[v]);
  std::array<int, 4> values{};
  for (int i = 0; i < 4; ++i) values[i] = kObitProbes[i].Values[i == p ? v : 0];
  return RenderOne(t, values[0], values[1], values[2], values[3]);
}

// The specifier at the start of rest as rendering reads it, by the
// engine's one scanner; "" when rest begins none.
std::string_view SpecifierAt(std::string_view rest, bool join) {
  obit::TemplateScanner scan(rest, obit::kSpecifiersAsRendered,
                             join ? obit::kJoinTemplate : obit::kObituaryTemplate);
  obit::TemplatePiece piece;
  if (!scan.Next(piece) || piece.Kind != obit::kSpecifierPiece) return {};
  return piece.Text;
}

std::string Spoken(const std::string& word) {
  if (word.empty()) return "nothing";
  if (word == "Victim") return "the victim's name";
  if (word == "Killer") return "the killer's name";
  if (word == "Player") return "the player's name";
  return word.find(' ') == std::string::npos ? word : '"' + word + '"';
}

// "he, she or it, by the killer's gender" from the renderings of a specifier.
std::string DescribeRenderings(std::string_view token, bool join) {
  const int probes = join ? 1 : 4;
  for (int p = 0; p < probes; ++p) {
    const Probe& probe = (join ? kJoinProbes : kObitProbes)[p];
    std::vector<std::string> words;
    for (int v = 0; v < probe.Count; ++v) {
      std::string w = Readable(RenderProbe(token, join, p, v));
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    }
    if (words.size() < 2) continue;
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
      text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + Spoken(words[i]);
    return text + ", " + probe.Meaning;
  }
  return Spoken(Readable(RenderProbe(token, join, 0, 0)));
}

// A word of the selector field's reader for a weapon, made from its display
// name ("Rocket Launcher Splash": rocket_launcher_splash, rocket, r_splash,
// rl_splash...): the first the reader takes back to the same code.
std::string WeaponWord(int code) {
  std::vector<std::string> words;
  std::string name = text::WeaponName(code);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::size_t at = 0, space; at <= name.size(); at = space + 1) {
    space = std::min(name.find(' ', at), name.size());
    words.push_back(name.substr(at, space - at));
  }
  std::string initials, joined = words[0];
  for (std::size_t i = 0; i + 1 < words.size(); ++i) initials += words[i].substr(0, 1);
  for (std::size_t i = 1; i < words.size(); ++i) joined += "_" + words[i];
  std::vector<std::string> candidates = words;
  candidates.push_back(joined);
  candidates.push_back(words[0].substr(0, 1) + "_" + words.back());
  candidates.push_back(initials + "_" + words.back());
  for (const std::string& c : candidates)
    if (!c.empty() && text::ParseWeaponType(c) == code) return c;
  return "";
}

// Every letter a single-letter reader takes, with the code's display name.
std::vector<Choice> LetterChoices(int (*parse)(std::string_view), const char* (*name)(int)) {
  std::vector<Choice> out;
  for (char c : std::string_view("*abcdefghijklmnopqrstuvwxyz")) {
    const int code = parse(std::string_view(&c, 1));
    if (code != 0) out.push_back({std::string(1, c), c == '*' ? "any" : name(code)});
  }
  return out;
}

std::vector<Choice> WeaponChoices(const obit::SelectorField& field) {
  std::vector<Choice> out;
  const std::string unknown = field.Name(0);
  for (int code = 1; code < 100; ++code) {
    if (unknown == field.Name(code)) continue;
    const std::string word = WeaponWord(code);
    if (!word.empty()) out.push_back({word, field.Name(code)});
  }
  if (field.Parse("*") != 0) out.push_back({"*", "any weapon"});
  return out;
}

// A finding at the offending text where the checker knows its place, else
// at its whole line, in UTF-16 units of lines (nullptr: a file that is not
// open). Varnook.ini's keep whole lines, and their suggestions in the
// message only: a file that is not open is published with whole-line
// ranges, and a quick fix would replace the whole line.
Finding ToFinding(check::Diagnostic& d, bool inSettings, const check::LineMap* lines) {
  Finding f{inSettings,           d.Line, 0, -1, SeverityOf(d.Level), d.Kind, d.Lead,
            std::move(d.Message), ""};
  const int line = std::max(d.Line, 1);
  if (!lines || line > lines->LineCount()) return f;
  if (inSettings || d.Line <= 0 || d.Offset < 0) {
    f.End = lines->Utf16(line, std::string_view::npos);
    return f;
  }
  const auto offset = static_cast<std::size_t>(d.Offset);
  f.Start = lines->Utf16(line, offset);
  f.End = lines->Utf16(line, offset + static_cast<std::size_t>(d.Bytes));
  if (!d.Suggestion.empty() && d.Bytes > 0) f.Suggestion = std::move(d.Suggestion);
  return f;
}

// The encoding finding of a file's bytes on disk. Every change in the
// editor rechecks its text, while the file on disk mostly stays as it was:
// its bytes are read again only when its size or time of change differ
// from those of the last reading. A file changed in the last seconds
// before a reading is read again each time, as a second change within the
// same tick of the file system's clock would not show in its time.
std::optional<check::Diagnostic> EncodingOnDisk(const std::string& file, bool inSettings) {
  using Clock = std::filesystem::file_time_type::clock;
  struct Reading {
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Changed;
    std::optional<check::Diagnostic> Found;
  };
  static std::map<std::pair<std::string, bool>, Reading> readings;
  const auto key = std::make_pair(file, inSettings);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  const std::filesystem::file_time_type changed =
      error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(file, error);
  const auto known = readings.find(key);
  if (!error && known != readings.end() && known->second.Size == size &&
      known->second.Changed == changed)
    return known->second.Found;
  readings.erase(key);
  std::string bytes;
  if (!text::ReadWholeFile(file.c_str(), bytes)) return std::nullopt;
  std::optional<check::Diagnostic> found = check::FindEncoding(bytes, file, inSettings);
  if (!error && changed + std::chrono::seconds(2) < Clock::now())
    readings[key] = {size, changed, found};
  return found;
}

// An editor hands over the text it decoded, but the engine reads the bytes
// on disk: a file saved as UTF-16 gets its file-encoding error from them,
// first, unless the text checked already gave it.
void AddEncodingOnDisk(const std::string& file, bool inSettings, const check::LineMap* lines,
                       Analysis& analysis) {
  std::vector<Finding>& findings = analysis.Findings;
  if (std::any_of(findings.begin(), findings.end(), [inSettings](const Finding& f) {
        return f.Kind == "file-encoding" && f.InSettings == inSettings;
      }))
    return;
  if (std::optional<check::Diagnostic> d = EncodingOnDisk(file, inSettings))
    findings.insert(findings.begin(), ToFinding(*d, inSettings, lines));
}

}  // namespace

const char* Version() { return check::Version(); }

std::string SettingsPathFor(const std::string& definitionsPath) {
  return check::PathsFor(definitionsPath).Settings;
}

Analysis Analyze(const std::string& path, std::string_view text, const std::string* settings) {
  const check::Paths paths{path, SettingsPathFor(path)};
  // The checker's character columns are for its own reports: an editor's
  // places are counted in UTF-16 units below, from the findings' bytes.
  check::Result result = check::CheckText(paths, text, settings, false);
  Analysis analysis;
  // Each text's places are counted once, the definitions' on the lines the
  // checker found.
  const check::LineMap definitionLines(text, std::move(result.DefinitionLineStarts));
  const std::optional<check::LineMap> settingsLines =
      settings ? std::optional<check::LineMap>(*settings) : std::nullopt;
  analysis.Findings.reserve(result.Diagnostics.size());
  for (check::Diagnostic& d : result.Diagnostics) {  // their texts move to the findings
    const bool inSettings = d.File != paths.Definitions;
    // One of the file as a whole stands at the top of the definition file.
    const check::LineMap* lines = !inSettings || d.Line <= 0 ? &definitionLines
                                  : settingsLines ? &*settingsLines
                                                  : nullptr;
    analysis.Findings.push_back(ToFinding(d, inSettings, lines));
  }
  if (!path.empty()) {  // a file: document; an unsaved Varnook.ini's bytes are on disk too
    AddEncodingOnDisk(path, false, &definitionLines, analysis);
    if (settingsLines) AddEncodingOnDisk(paths.Settings, true, &*settingsLines, analysis);
  }
  analysis.SelectorLines = std::move(result.SelectorLines);
  analysis.Substitutions = Convert(result.SubstitutionLines);
  analysis.Copies = Convert(result.CopyLines);
  analysis.Answers = std::move(result.Answers);
  analysis.Engine = std::move(result.Engine);
  return analysis;
}

bool SameName(std::string_view a, std::string_view b) { return text::TextEquals(a, b) == 0; }

// The %name% references of a line, with '%' signs paired as the engine's
// load-time check pairs them (its scanner's reading).
std::vector<Reference> FindReferences(std::string_view line) {
  std::vector<Reference> out;
  obit::TemplateScanner scanner(line, obit::kReferencesAsChecked);
  obit::TemplatePiece piece;
  while (scanner.Next(piece)) {
    if (piece.Kind != obit::kReferencePiece) continue;
    const std::size_t begin = static_cast<std::size_t>(piece.Text.data() - line.data());
    out.push_back({begin, begin + piece.Text.size(), std::string(piece.Name)});
  }
  return out;
}

std::vector<Utf16Range> ReferencesTo(std::string_view text, std::string_view name) {
  std::vector<Utf16Range> out;
  const check::LineMap lines(text);
  for (int n = 1; n <= lines.LineCount(); ++n)
    for (const Reference& r : FindReferences(lines.Line(n)))
      if (SameName(r.Name, name))
        out.push_back({n - 1, lines.Utf16(n, r.Begin), lines.Utf16(n, r.End)});
  return out;
}

std::vector<Utf16Range> LineSpans(std::string_view text, const std::vector<int>& wanted) {
  std::vector<Utf16Range> out;
  const check::LineMap lines(text);
  for (int n : wanted) out.push_back({n - 1, 0, lines.Utf16(n, std::string_view::npos)});
  return out;
}

std::size_t LongestSpecifier() {
  std::size_t longest = 0;
  for (obit::TemplateKind kind : {obit::kObituaryTemplate, obit::kJoinTemplate})
    for (const obit::Specifier& s : obit::Specifiers(kind))
      longest = std::max(longest, s.Token.size());
  return longest;
}

std::string DescribeSelector(const Analysis& analysis, int line) {
  const int index = SelectorAt(analysis, line);
  if (index < 0) return "";
  const obit::Selector& selector = analysis.Engine->Record().Selectors[index];
  const std::vector<check::Death>& run = check::DefaultRun();
  int answered = 0;
  std::map<int, std::vector<int>> lostTo;  // earlier line -> deaths
  for (std::size_t d = 0; d < run.size() && d < analysis.Answers.size(); ++d) {
    if (analysis.Answers[d] == line)
      ++answered;
    else if (analysis.Answers[d] != 0 && Accepts(selector, run[d]))
      lostTo[analysis.Answers[d]].push_back(static_cast<int>(d));
  }
  const int messages = selector.MessageCount();
  std::string text = "**Selector** with " + check::Counted(messages, "message") + ": answers " +
                     std::to_string(answered) + " of the " + std::to_string(run.size()) +
                     " deaths of grindle's default run.";
  if (selector.MessageCount() == 0) text += " The engine passes over a selector without messages.";
  for (const auto& [earlier, deaths] : lostTo) {
    text += "\n\n- loses " + std::to_string(deaths.size()) + " to line " + std::to_string(earlier) +
            ", e.g. " + DescribeDeath(run[deaths.front()]);
  }
  return text;
}

std::string DescribeSubstitution(const Analysis& analysis, std::string_view name) {
  if (!analysis.Engine) return "";
  const obit::Substitution* s = obit::FindSubstitution(analysis.Engine->Record(), name);
  if (!s) return "";
  int line = 0;
  for (const NamedLine& n : analysis.Substitutions)
    if (line == 0 && SameName(n.Name, name)) line = n.Line;
  std::string text = "**Substitution** `[" + std::string(s->Name) + "]` at line " +
                     std::to_string(line) + ", " +
                     check::Counted(s->EntryCount(), "entry", "entries") + ":";
  for (std::string_view entry : s->Entries) text += "\n- " + std::string(entry);
  return text;
}

std::string DescribeSpecifier(std::string_view rest, bool join, int& length) {
  const std::string_view token = SpecifierAt(rest, join);
  length = static_cast<int>(token.size());
  if (token.empty()) return "";
  return "`" + std::string(token) + "`: " + DescribeRenderings(token, join);
}

std::string ExplainSelector(const Analysis& analysis, int line) {
  const int index = SelectorAt(analysis, line);
  if (index < 0) return "";
  obit::ObitState& loaded = analysis.Engine->Record();
  const obit::Selector& selector = loaded.Selectors[index];
  const std::vector<check::Death>& run = check::DefaultRun();
  std::vector<std::size_t> samples;
  for (std::size_t d = 0; d < run.size() && d < analysis.Answers.size(); ++d)
    if (analysis.Answers[d] == line) samples.push_back(d);
  if (samples.empty())
    for (std::size_t d = 0; d < run.size(); ++d)
      if (Accepts(selector, run[d])) samples.push_back(d);
  if (samples.size() > 2) samples = {samples.front(), samples.back()};
  std::string text =
      "Line " + std::to_string(line) + ": " + check::Counted(selector.MessageCount(), "message");
  if (samples.empty()) return text + "; no death of the default run fits it.";
  for (std::size_t d : samples) {
    const check::Death& death = run[d];
    text += "\n\nFor the death: " + DescribeDeath(death) + ":";
    for (std::string_view message : obit::SelectorMessages(loaded, selector))
      text += "\n- " + Readable(obit::RenderObituary(loaded, "Victim", "Killer", message,
                                                     death.KillerGender, death.VictimGender,
                                                     death.Power, death.BodyState));
  }
  return text;
}

int SelectorField(std::string_view before) {
  const auto separators = std::count_if(before.begin(), before.end(), [](char c) {
    return text::IsFieldSeparator(static_cast<unsigned char>(c)) != 0;
  });
  return separators >= obit::kSelectorFieldCount ? -1 : static_cast<int>(separators);
}

std::vector<Choice> FieldChoices(int field) {
  if (field < 0 || field >= obit::kSelectorFieldCount) return {};
  const obit::SelectorField& f = obit::SelectorFields()[field];
  // A weapon is a word; every other field's words are letters.
  if (f.Member == &obit::Selector::WeaponType) return WeaponChoices(f);
  return LetterChoices(f.Parse, f.Name);
}

std::vector<Choice> CommandChoices() {
  std::vector<Choice> out;
  for (const obit::CommandName& c : obit::CommandNames())
    out.push_back({std::string(c.Word), "command"});
  return out;
}

bool InJoinSection(std::string_view text, int line) {
  const check::LineMap lines(text);
  obit::LoadMode mode = obit::kExpectCommand;
  for (int n = 1; n < line && n <= lines.LineCount(); ++n)
    mode = obit::ModeAfterLine(mode, lines.Line(n));
  return mode == obit::kConnectLines || mode == obit::kDisconnectLines;
}

bool InOpenReference(std::string_view before) {
  obit::TemplateScanner scanner(before, obit::kReferencesAsChecked);
  obit::TemplatePiece piece;
  bool open = false;
  while (scanner.Next(piece)) open = piece.Kind == obit::kUnclosedReferencePiece;
  return open;
}

std::vector<Choice> SpecifierChoices(bool join) {
  std::vector<Choice> out;
  for (const obit::Specifier& s :
       obit::Specifiers(join ? obit::kJoinTemplate : obit::kObituaryTemplate)) {
    const std::string token(s.Token);
    int length = 0;
    std::string detail = DescribeSpecifier(token, join, length);
    out.push_back({token, detail.substr(std::min(detail.size(), token.size() + 4))});
  }
  return out;
}

}  // namespace grindle::lsp
