// SPDX-License-Identifier: MIT
// The proof sheet: one page that shows what players see. Every selector at
// its line with its fields in words, each of its messages rendered by the
// engine for a death the selector answers, the welcome text, every join
// and leave template rendered, and the file itself, to which everything
// links back. Highlighted text is shown highlighted, never as bytes with
// the top bit set; the page is UTF-8, and a file that is not UTF-8 is read
// as Latin-1. Self-contained: inline style, no script.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/chars.h"
#include "check/check.h"
#include "check/internal.h"
#include "obit/definitions.h"
#include "obit/obit.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::check {
namespace {

constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1em;color:#222;max-width:60em}\n"
    "a{color:#236}\n"
    ".selector{border-top:1px solid #bbb;padding-top:.3em;margin-top:1em}\n"
    ".selector code{font-size:1.05em}\n"
    ".fields{color:#555;margin:.2em 0}\n"
    "ul.shown{list-style:none;padding-left:1em;margin:.3em 0}\n"
    "ul.shown li{margin:.15em 0}\n"
    ".said{font-family:monospace;white-space:pre-wrap;background:#f4f4f0;padding:0 .3em}\n"
    ".hl{font-weight:bold;color:#b3261e}\n"
    ".from{color:#777;font-size:.85em;margin-left:.6em}\n"
    ".none{color:#900}\n"
    "table.source{border-collapse:collapse;font-family:monospace;font-size:13px}\n"
    "table.source td{padding:0 .5em;white-space:pre-wrap;vertical-align:top}\n"
    "table.source td.n{color:#888;text-align:right;user-select:none}\n"
    "table.source tr:target{background:#fff3b0}\n";

// Where each text the engine stored comes from, as an editor counts lines:
// the loader's own line roles and modes, walked over the file.
struct Origins {
  std::vector<int> Selectors;                  // the line of each selector
  std::vector<std::vector<int>> MessageLines;  // per selector, one line per message
  std::vector<int> Joins, Leaves;              // one line per template
  int Welcome = 0;                             // the last :Welcome line
};

// The entries each Substitution has so far, and the first of each name.
struct SubstitutionCounts {
  std::vector<int> Entries;          // per Substitution, in file order
  std::map<std::string, int> First;  // lower-case name: its first Substitution
  int Current = -1;                  // the one begun last
};

void NoteLine(obit::LineRole role, std::string_view line, int at, Origins& o,
              SubstitutionCounts& subs) {
  switch (role) {
    case obit::kSelectorRole:
      o.Selectors.push_back(at);
      o.MessageLines.emplace_back();
      break;
    case obit::kTemplateRole:
      if (!o.MessageLines.empty()) o.MessageLines.back().push_back(at);
      break;
    case obit::kCopyRole: {
      // A copy brings in every entry the Substitution has at this line.
      const auto found = subs.First.find(LowerCase(obit::BracketName(line)));
      const int entries = found == subs.First.end() ? 0 : subs.Entries[found->second];
      if (!o.MessageLines.empty()) o.MessageLines.back().insert(o.MessageLines.back().end(), entries, at);
      break;
    }
    case obit::kJoinRole:
      o.Joins.push_back(at);
      break;
    case obit::kLeaveRole:
      o.Leaves.push_back(at);
      break;
    case obit::kCommandRole:
      if (obit::ClassifyCommand(line.substr(1)) == obit::kWelcomeCommand) o.Welcome = at;
      break;
    case obit::kSubstitutionNameRole:
      subs.Current = static_cast<int>(subs.Entries.size());
      subs.Entries.push_back(0);
      subs.First.emplace(LowerCase(obit::BracketName(line)), subs.Current);
      break;
    case obit::kSubstitutionEntryRole:
      if (subs.Current >= 0) ++subs.Entries[subs.Current];
      break;
    default:
      break;
  }
}

Origins FindOrigins(std::string_view definitions) {
  Origins o;
  SubstitutionCounts subs;
  text::LineReader reader(definitions);
  obit::LoadMode mode = obit::kExpectCommand;
  std::string_view piece;
  int physical = 1;
  while (reader.Next(piece)) {
    NoteLine(obit::ClassifyLine(mode, piece), piece, physical, o, subs);
    mode = obit::ModeAfterLine(mode, piece);
    if (reader.EndedLine()) ++physical;
  }
  return o;
}

// ---- Text as the page shows it ----------------------------------------------

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One character as page text: markup escaped, a control character (which a
// page cannot show) as the replacement character.
void AppendCharacter(std::string& out, char32_t c) {
  if (c == '&') out += "&amp;";
  else if (c == '<') out += "&lt;";
  else if (c == '>') out += "&gt;";
  else if (c == '"') out += "&quot;";
  else if (c < 0x20 && c != '\t' && c != '\n') AppendUtf8(out, 0xFFFD);
  else AppendUtf8(out, c);
}

// Bytes of the file as page text: UTF-8 when they are, else Latin-1.
std::string PageText(std::string_view bytes) {
  std::string out;
  for (char32_t c : Characters(bytes)) AppendCharacter(out, c);
  return out;
}

// A rendered text as the player sees it: markup is the engine's rendering
// before its highlighting. The engine's own text::ApplyHighlight reads the
// markers twice: on the text, which gives what the engine hands to the
// server, and on a probe whose other bytes are all one plain letter, whose
// flipped bytes then say which characters are highlighted. Those get their
// top bit back and are shown in a span of class "hl".
std::string ShownText(std::string_view markup) {
  std::string said(markup), probe(markup);
  for (char& c : probe)
    if (std::strchr("<>/bB\n", c) == nullptr || c == '\0') c = 'x';
  const int length = text::ApplyHighlight(said.data());
  text::ApplyHighlight(probe.data());
  said.resize(static_cast<std::size_t>(length));
  std::vector<bool> lit(said.size());
  for (std::size_t i = 0; i < said.size(); ++i) {
    lit[i] = (static_cast<unsigned char>(probe[i]) & 0x80) != 0;
    if (lit[i]) said[i] = static_cast<char>(said[i] ^ 0x80);
  }
  // Character by character: a UTF-8 sequence takes its lead byte's light.
  const bool utf8 = IsUtf8(said);
  std::string out;
  bool on = false;
  std::size_t at = 0;
  for (char32_t c : Characters(said)) {
    if (lit[at] != on) out += lit[at] ? "<span class=\"hl\">" : "</span>";
    on = lit[at];
    AppendCharacter(out, c);
    at += !utf8 || c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  if (on) out += "</span>";
  return out;
}

std::string LineLink(int line) {
  if (line <= 0) return "";
  const std::string n = std::to_string(line);
  return "<a class=\"from\" href=\"#L" + n + "\">line " + n + "</a>";
}

// ---- The fields of a selector in words -----------------------------------------

std::string KillerTypeWords(int code) {
  switch (code) {
    case text::killer::kAny: return "any killer type";
    case text::killer::kSelf: return "a suicide";
    case text::killer::kEnemy: return "killed by another player";
    case text::killer::kEnvironment: return "killed by the environment";
    default: return "killer type not understood: any killer type";
  }
}

std::string WeaponWords(int code) {
  if (code == text::weapon::kAny) return "any weapon";
  if (code == 0) return "weapon not understood: any weapon";
  return std::string(text::WeaponName(code)) + " (" + std::to_string(code) + ")";
}

std::string PowerWords(int code) {
  switch (code) {
    case text::power::kAny: return "any power";
    case text::power::kQuad: return "with quad damage";
    case text::power::kNormal: return "normal power";
    default: return "power not understood: any power";
  }
}

std::string GenderWords(const char* whose, int code) {
  if (code == text::gender::kAny) return std::string("any ") + whose + " gender";
  if (code == 0) return std::string(whose) + " gender not understood: any";
  return std::string(whose) + " " + text::GenderName(code);
}

// A body state fits deaths at least as destroyed.
std::string BodyWords(int code) {
  switch (code) {
    case text::body::kNormal: return "any body state (normal, gibbed or mega-gibbed)";
    case text::body::kGib: return "gibbed or mega-gibbed";
    case text::body::kMegagib: return "mega-gibbed";
    case text::body::kAny: return "any body state";
    default: return "body state not understood: any body state";
  }
}

std::string FieldWords(const obit::Selector& s) {
  return KillerTypeWords(s.KillerType) + "; " + WeaponWords(s.WeaponType) + "; " +
         PowerWords(s.PowerType) + "; " + GenderWords("killer", s.KillerGender) + "; " +
         GenderWords("victim", s.VictimGender) + "; " + BodyWords(s.BodyState);
}

std::string DeathWords(const Death& d) {
  std::string section = "death";
  for (const text::DeathSection& s : text::DeathSections())
    if (s.KillerType == d.KillerType) section = s.Name;
  return section + " by " + text::WeaponName(d.Weapon) + ", killer " +
         text::GenderName(d.KillerGender) + ", victim " + text::GenderName(d.VictimGender) + ", " +
         (d.Power == text::power::kQuad ? "quad damage" : "normal power") + ", body " +
         LowerCase(text::BodyStateName(d.BodyState));
}

// ---- The parts of the page ---------------------------------------------------

void WriteHead(std::FILE* out, const Paths& paths) {
  const std::string name = PageText(paths.Definitions);
  std::fprintf(out,
               "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>Proof sheet: %s</title>\n<style>\n%s</style>\n</head>\n<body>\n"
               "<h1>Proof sheet of %s</h1>\n",
               name.c_str(), kStyle, name.c_str());
  std::fputs(
      "<p>What players see: every message rendered by the engine, for a sample death that "
      "its selector answers, with the names <i>Victim</i> and <i>Killer</i>; the join and "
      "leave messages for a male player named <i>Player</i>; the welcome text. "
      "<span class=\"hl\">Highlighted text</span> is shown like this. Each part links to "
      "its line in <a href=\"#source\">the file</a>, below.</p>\n",
      out);
}

void WriteWelcome(std::FILE* out, const obit::ObitState& st, const Origins& o) {
  std::fputs("<h2 id=\"welcome\">Welcome text</h2>\n", out);
  std::fprintf(out,
               "<p>Shown to a joining player for %d seconds, as the engine hands it to the "
               "server (the engine applies no highlighting to it)%s%s:</p>\n",
               st.WelcomeSeconds, o.Welcome > 0 ? ", from " : " (the engine's own text)",
               LineLink(o.Welcome).c_str());
  std::fprintf(out, "<p><span class=\"said\">%s</span></p>\n", PageText(st.WelcomeText).c_str());
}

// Each template of a join or leave section, rendered; the engine's fallback
// text when there is none.
void WriteJoins(std::FILE* out, obit::ObitState& st, const char* id, const char* title,
                const std::vector<std::string_view>& templates, const std::vector<int>& lines) {
  std::fprintf(out, "<h2 id=\"%s\">%s</h2>\n", id, title);
  std::vector<std::string_view> shown = templates;
  if (shown.empty()) {
    std::fputs("<p>No templates: the engine shows its fallback text.</p>\n", out);
    shown.push_back("$N entered the game");
  }
  std::fputs("<ul class=\"shown\">\n", out);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    obit::JoinBuffer work{}, markup{};
    const std::size_t n = std::min(shown[i].size(), work.size() - 1);
    std::memcpy(work.data(), shown[i].data(), n);
    obit::RenderJoinMarkup(st, work, markup, "Player", text::gender::kMale);
    std::string_view line(markup.data());
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::fprintf(out, "<li><span class=\"said\">%s</span>%s</li>\n", ShownText(line).c_str(),
                 LineLink(i < lines.size() && !templates.empty() ? lines[i] : 0).c_str());
  }
  std::fputs("</ul>\n", out);
}

// The first death of grindle's default run that the selector at line
// answers; else the first it accepts (it would answer it, were it reached);
// nullptr when it accepts none.
const Death* SampleDeath(const Result& result, const obit::Selector& s, int line, bool& answers) {
  const std::vector<Death>& run = DefaultRun();
  answers = true;
  for (std::size_t d = 0; d < run.size() && d < result.Answers.size(); ++d)
    if (result.Answers[d] == line) return &run[d];
  answers = false;
  for (const Death& d : run)
    if (obit::SelectorMatches(s, d.KillerType, d.KillerGender, d.VictimGender, d.Weapon, d.Power,
                              d.BodyState))
      return &d;
  return nullptr;
}

void WriteSelector(std::FILE* out, const Result& result, const EditorText& lines,
                   const Origins& o, std::size_t index) {
  obit::ObitState& st = result.Engine->Record();
  const obit::Selector& s = st.Selectors[index];
  const int line = index < result.SelectorLines.size() ? result.SelectorLines[index] : 0;
  std::fprintf(out, "<div class=\"selector\" id=\"selector-%d\">\n<h3><code>%s</code>%s</h3>\n",
               line, PageText(lines.Line(line)).c_str(), LineLink(line).c_str());
  std::fprintf(out, "<p class=\"fields\">%s</p>\n", PageText(FieldWords(s)).c_str());
  bool answers = false;
  const Death* d = SampleDeath(result, s, line, answers);
  if (d == nullptr) {
    std::fputs("<p class=\"none\">It accepts no death of grindle's default run.</p>\n</div>\n", out);
    return;
  }
  const obit::MessageList messages = obit::SelectorMessages(st, s);
  if (messages.empty()) {
    std::fputs("<p class=\"none\">No messages: the engine passes over it.</p>\n</div>\n", out);
    return;
  }
  std::fprintf(out, "<p>%s: %s</p>\n<ul class=\"shown\">\n",
               answers ? "Rendered for a death it answers"
                       : "Never chosen in grindle's default run; rendered for a death it accepts",
               PageText(DeathWords(*d)).c_str());
  const std::vector<int> none;
  const std::vector<int>& from = index < o.MessageLines.size() ? o.MessageLines[index] : none;
  for (std::size_t m = 0; m < messages.size(); ++m) {
    const char* markup = obit::RenderObituaryMarkup(st, "Victim", "Killer",
                                                    messages[m], d->KillerGender,
                                                    d->VictimGender, d->Power, d->BodyState);
    std::fprintf(out, "<li><span class=\"said\">%s</span>%s</li>\n", ShownText(markup).c_str(),
                 LineLink(m < from.size() ? from[m] : line).c_str());
  }
  std::fputs("</ul>\n</div>\n", out);
}

void WriteSource(std::FILE* out, const EditorText& lines) {
  std::fputs("<h2 id=\"source\">The file</h2>\n<table class=\"source\">\n", out);
  for (std::size_t i = 0; i < lines.Lines.size(); ++i)
    std::fprintf(out, "<tr id=\"L%zu\"><td class=\"n\">%zu</td><td>%s</td></tr>\n", i + 1, i + 1,
                 PageText(lines.Lines[i]).c_str());
  std::fputs("</table>\n", out);
}

}  // namespace

void WriteProof(std::FILE* out, const Paths& paths, const Result& result,
                std::string_view definitions) {
  const EditorText lines = EditorLines(definitions);
  const Origins origins = FindOrigins(definitions);
  obit::ObitState& st = result.Engine->Record();  // the engine that checked the file
  WriteHead(out, paths);
  WriteWelcome(out, st, origins);
  WriteJoins(out, st, "join", "Join messages", st.ConnectMessages, origins.Joins);
  WriteJoins(out, st, "leave", "Leave messages", st.DisconnectMessages, origins.Leaves);
  std::fputs("<h2 id=\"selectors\">Selectors and their messages</h2>\n", out);
  if (st.Selectors.empty()) std::fputs("<p class=\"none\">None.</p>\n", out);
  for (std::size_t i = 0; i < st.Selectors.size(); ++i) WriteSelector(out, result, lines, origins, i);
  WriteSource(out, lines);
  std::fputs("</body>\n</html>\n", out);
}

}  // namespace grindle::check
