// SPDX-License-Identifier: MIT
// One page that shows which selector answers every death of grindle's
// default run, and the problems found. Self-contained: inline style, no
// script, ASCII only (every other character as a reference).
#include <algorithm>
#include <cstdio>
#include <string>

#include "check/chars.h"
#include "check/check.h"
#include "check/internal.h"
#include "text/codes.h"

namespace grindle::check {
namespace {

// A grid is wider than most screens: it scrolls in its own box, and the
// weapon column stays in view (sticky) while it does.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1em;color:#222}\n"
    "div.scroll{overflow-x:auto;margin-bottom:1.5em}\n"
    "table{border-collapse:separate;border-spacing:0}\n"
    "th,td{border:1px solid #bbb;border-width:0 1px 1px 0;padding:2px 4px;font-size:13px;"
    "text-align:center}\n"
    "tr>:first-child{border-left-width:1px}\nthead tr:first-child>*{border-top-width:1px}\n"
    "th{background:#eee}\n"
    "table.grid th.weapon{position:sticky;left:0;z-index:1;text-align:left;white-space:nowrap}\n"
    "td{min-width:2em}\n"
    "td.line{background:#e6f4e6}\n"
    "td.none{background:#f8c8c8;color:#900;font-weight:bold}\n"
    "td:hover{outline:2px solid #36c}\n"
    ".problems td{text-align:left;font-size:13px}\n"
    ".error{color:#900}\n.warning{color:#850}\n.note{color:#555}\n";

void WriteHead(std::FILE* out, const Paths& paths) {
  const std::string name = HtmlEscape(paths.Definitions);
  std::fprintf(out,
               "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>grindle-check: %s</title>\n<style>\n%s</style>\n</head>\n<body>\n"
               "<h1>Coverage of %s</h1>\n",
               name.c_str(), kStyle, name.c_str());
  std::fputs(
      "<p>One grid per kind of death of grindle's run without arguments. Each cell names the "
      "line of the selector that answers that death; <span class=\"error\">&#x2715;</span> "
      "marks a death that no selector answers.</p>\n",
      out);
}

// How a header or a cell's title names a value of a level.
std::string ValueWords(int level, int value) {
  switch (level) {
    case text::kKillerGenderLevel:
      return std::string("killer ") + text::GenderName(value);
    case text::kVictimGenderLevel:
      return std::string("victim ") + text::GenderName(value);
    case text::kPowerLevel:
      return text::PowerName(value);
    default:
      return LowerCase(text::BodyStateName(value));
  }
}

// One header row per level of a weapon block, outermost first; each value
// spans the cells of the levels inside it.
void WriteGridHead(std::FILE* out) {
  std::fputs("<thead>\n<tr><th class=\"weapon\" rowspan=\"4\">Weapon</th>", out);
  int repeat = 1;
  int span = text::kCellsPerBlock;
  for (int level = 0; level < text::kBlockLevels; ++level) {
    const std::span<const int> values = text::kFullBlock[level];
    if (level > 0) std::fputs("</tr>\n<tr>", out);
    span /= static_cast<int>(values.size());
    for (int r = 0; r < repeat; ++r) {
      for (int value : values) {
        const std::string words = ValueWords(level, value);
        if (level == text::kBodyStateLevel)  // "N", "G", "M": 54 columns fit a screen
          std::fprintf(out, "<th title=\"%s\">%c</th>", words.c_str(), words[0] - 'a' + 'A');
        else
          std::fprintf(out, "<th colspan=\"%d\">%s</th>", span, words.c_str());
      }
    }
    repeat *= static_cast<int>(values.size());
  }
  std::fputs("</tr>\n</thead>\n", out);
}

// The selector at line, among those that answer deaths.
const Answerer* FindAnswerer(const Result& result, int line) {
  const std::vector<Answerer>& all = result.Answerers;
  const auto found = std::lower_bound(all.begin(), all.end(), line,
                                      [](const Answerer& a, int l) { return a.Line < l; });
  return found != all.end() && found->Line == line ? &*found : nullptr;
}

// What hovering over a cell shows, escaped: the death, then the selector
// that answers it and one of its templates, one per line.
std::string CellTitle(const Death& d, const Result& result, int line) {
  constexpr char kBreak[] = "&#10;";
  std::string title = ValueWords(text::kKillerGenderLevel, d.KillerGender) + ", " +
                      ValueWords(text::kVictimGenderLevel, d.VictimGender) + ", " +
                      ValueWords(text::kPowerLevel, d.Power) + ", " +
                      ValueWords(text::kBodyStateLevel, d.BodyState) + kBreak;
  const Answerer* answerer = line > 0 ? FindAnswerer(result, line) : nullptr;
  if (answerer == nullptr) return title + "no selector answers it: the server shows an error text";
  return title + "line " + std::to_string(line) + ": " + HtmlEscape(answerer->Text) + kBreak +
         HtmlEscape(answerer->Message);
}

// One cell; its id names the death's six codes, in the engine's order.
void WriteCell(std::FILE* out, const Death& d, const Result& result, int line) {
  std::fprintf(out, "<td id=\"c-%d-%d-%d-%d-%d-%d\" title=\"%s\"", d.KillerType, d.KillerGender,
               d.VictimGender, d.Weapon, d.Power, d.BodyState, CellTitle(d, result, line).c_str());
  if (line > 0)
    std::fprintf(out, " class=\"line\">%d</td>", line);
  else
    std::fputs(" class=\"none\">&#x2715;</td>", out);
}

void WriteSection(std::FILE* out, const text::DeathSection& section, const Result& result,
                  std::size_t& death) {
  std::fprintf(out, "<h2 id=\"%s\">%s</h2>\n<div class=\"scroll\">\n<table class=\"grid\">\n",
               section.CssName, section.Title);
  WriteGridHead(out);
  std::fputs("<tbody>\n", out);
  for (int weapon : section.Weapons) {
    std::fprintf(out, "<tr><th class=\"weapon\">%s</th>", HtmlEscape(text::WeaponName(weapon)).c_str());
    for (int k = 0; k < text::kCellsPerBlock; ++k, ++death)
      WriteCell(out, DefaultRun()[death], result, result.Answers[death]);
    std::fputs("</tr>\n", out);
  }
  std::fputs("</tbody>\n</table>\n</div>\n", out);
}

// The deaths that only a run narrowed to one weapon shows (an enemy kill by
// Suicide), a row per block, each named with the run that shows it.
void WriteNarrowed(std::FILE* out, const Result& result) {
  const std::vector<NarrowedBlock>& blocks = NarrowedBlocks();
  if (blocks.empty() || result.NarrowedAnswers.size() < blocks.size() * text::kCellsPerBlock)
    return;
  std::fputs(
      "<h2 id=\"narrowed\">Deaths only narrowed runs show</h2>\n<div class=\"scroll\">\n"
      "<table class=\"grid\">\n",
      out);
  WriteGridHead(out);
  std::fputs("<tbody>\n", out);
  std::size_t death = 0;
  for (const NarrowedBlock& b : blocks) {
    std::fprintf(out, "<tr><th class=\"weapon\" title=\"%s\">%s</th>",
                 HtmlEscape(NarrowedRun(b)).c_str(),
                 HtmlEscape(text::WeaponName(b.Weapon)).c_str());
    for (int k = 0; k < text::kCellsPerBlock; ++k, ++death) {
      const text::BlockCell c = text::CellAt(text::kFullBlock, k);
      const Death d{b.KillerType, c.KillerGender, c.VictimGender, b.Weapon, c.Power, c.BodyState};
      WriteCell(out, d, result, result.NarrowedAnswers[death]);
    }
    std::fputs("</tr>\n", out);
  }
  std::fputs("</tbody>\n</table>\n</div>\n", out);
}

void WriteProblems(std::FILE* out, const std::vector<Diagnostic>& diagnostics) {
  std::fputs("<h2 id=\"problems\">Problems</h2>\n", out);
  if (diagnostics.empty()) {
    std::fputs("<p>None.</p>\n", out);
    return;
  }
  std::fputs(
      "<table class=\"problems\">\n<tr><th>File</th><th>Line</th><th>Severity</th><th>Kind</th>"
      "<th>Message</th></tr>\n",
      out);
  for (const Diagnostic& d : diagnostics) {
    const char* severity = d.Level;
    // A finding about a whole file has no line.
    const std::string line = d.Line > 0 ? std::to_string(d.Line) : "";
    std::fprintf(out,
                 "<tr class=\"%s\"><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n",
                 severity, HtmlEscape(d.File).c_str(), line.c_str(), severity, d.Kind,
                 HtmlEscape(MessageOf(d)).c_str());
  }
  std::fputs("</table>\n", out);
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string html;
  for (char32_t c : Characters(text)) {
    if (c == '&') {
      html += "&amp;";
    } else if (c == '<') {
      html += "&lt;";
    } else if (c == '>') {
      html += "&gt;";
    } else if (c == '"') {
      html += "&quot;";
    } else if (c >= 0x80 || (c < 0x20 && c != '\t')) {
      // Beyond ASCII as a reference; a control character, which a page
      // cannot show, as the replacement character.
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c >= 0x80 ? c : 0xFFFD));
      html += ref;
    } else {
      html += static_cast<char>(c);
    }
  }
  return html;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

void WriteHtml(std::FILE* out, const Paths& paths, const Result& result) {
  WriteHead(out, paths);
  std::size_t death = 0;
  for (const text::DeathSection& section : text::DeathSections())
    WriteSection(out, section, result, death);
  WriteNarrowed(out, result);
  WriteProblems(out, result.Diagnostics);
  std::fputs("</body>\n</html>\n", out);
}

}  // namespace grindle::check
