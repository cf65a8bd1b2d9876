// SPDX-License-Identifier: MIT
// The outline of a definition file (textDocument/documentSymbol), its
// symbols across the open files (workspace/symbol) and its folds
// (textDocument/foldingRange), from the loader's reading (reading.h).
#include <algorithm>

#include "check/chars.h"
#include "lsp/analysis.h"
#include "lsp/handlers.h"
#include "lsp/protocol.h"
#include "lsp/reading.h"

namespace grindle::lsp {
namespace {

// The protocol's symbol kinds.
constexpr int kNamespaceSymbol = 3, kVariableSymbol = 13, kStringSymbol = 15, kStructSymbol = 23;

// A symbol of the outline: where it is, and the lines under it.
struct Symbol {
  std::string Name, Detail;
  int Kind = kNamespaceSymbol;
  const ReadLine* First = nullptr;  // the line that begins it
  const ReadLine* Last = nullptr;   // the last line that belongs to it
  std::vector<Symbol> Children;
};

// Makes a symbol that begins at line and appends it to list.
Symbol& Begin(std::vector<Symbol>& list, std::string name, std::string detail, int kind,
              const ReadLine& line) {
  list.push_back({std::move(name), std::move(detail), kind, &line, &line, {}});
  return list.back();
}

// "[name]", built by appending: GCC 12 warns wrongly of overlapping copies
// in "[" + std::string(name) + "]".
std::string Bracketed(std::string_view name) {
  std::string text = "[";
  text += name;
  text += ']';
  return text;
}

// The sections of the file: each command line begins one, a run of
// selectors makes one ("Selectors"); under them each selector with its
// messages and copies, each Substitution with its entries, the join and
// leave templates.
std::vector<Symbol> Outline(const std::vector<ReadLine>& lines) {
  std::vector<Symbol> sections;
  Symbol* section = nullptr;
  Symbol* owner = nullptr;  // the selector or Substitution content lines belong to
  for (const ReadLine& line : lines) {
    const std::string text(line.Text);
    switch (line.Role) {
      case obit::kSelectorRole:
        if (!section || section->Name != "Selectors")
          section = &Begin(sections, "Selectors", "", kNamespaceSymbol, line);
        owner = &Begin(section->Children, SelectorWords(line.Text.substr(2)), text, kStructSymbol,
                       line);
        break;
      case obit::kCommandRole:
        section = &Begin(sections, text, "", kNamespaceSymbol, line);
        owner = section;
        break;
      case obit::kSubstitutionNameRole:
        owner = &Begin(section->Children, Bracketed(obit::BracketName(line.Text)), "Substitution",
                       kVariableSymbol, line);
        break;
      case obit::kCopyRole:
        Begin(owner->Children, text, "copies a Substitution", kVariableSymbol, line);
        break;
      case obit::kTemplateRole:
      case obit::kJoinRole:
      case obit::kLeaveRole:
      case obit::kSubstitutionEntryRole:
        if (owner) Begin(owner->Children, text, "", kStringSymbol, line);
        break;
      case obit::kWelcomeRole:
      case obit::kCommentRole:
      case obit::kEmptyRole:
      case obit::kStrayRole:
        break;
    }
    const bool belongs = line.Role != obit::kCommentRole && line.Role != obit::kEmptyRole &&
                         line.Role != obit::kStrayRole;
    if (belongs && section) section->Last = &line;
    if (belongs && owner) owner->Last = &line;
  }
  return sections;
}

json Position(const check::LineMap& lines, int line, std::size_t bytes) {
  return {{"line", line}, {"character", lines.Utf16(line + 1, bytes)}};
}

json RangeOf(const check::LineMap& lines, const ReadLine& first,
             const ReadLine& last) {
  return {{"start", Position(lines, first.Line, first.Begin)},
          {"end", Position(lines, last.Line, last.Begin + last.Text.size())}};
}

json DocumentSymbolOf(const Symbol& s, const check::LineMap& lines) {
  json children = json::array();
  for (const Symbol& c : s.Children) children.push_back(DocumentSymbolOf(c, lines));
  json out = {{"name", s.Name},
              {"kind", s.Kind},
              {"range", RangeOf(lines, *s.First, *s.Last)},
              {"selectionRange", RangeOf(lines, *s.First, *s.First)},
              {"children", children}};
  if (!s.Detail.empty()) out["detail"] = s.Detail;
  return out;
}

// The symbols of a search: Substitutions, selectors and sections.
void Flatten(const Symbol& s, const std::string& container, const Document& doc,
             const check::LineMap& lines, std::string_view query, json& out) {
  if (s.Kind == kStringSymbol) return;
  std::string name = s.Name;
  const auto folded = [](std::string t) {
    for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  };
  if (folded(name).find(folded(std::string(query))) != std::string::npos) {
    json info = {{"name", name},
                 {"kind", s.Kind},
                 {"location", {{"uri", doc.Uri}, {"range", RangeOf(lines, *s.First, *s.First)}}}};
    if (!container.empty()) info["containerName"] = container;
    out.push_back(info);
  }
  for (const Symbol& c : s.Children) Flatten(c, name, doc, lines, query, out);
}

void AddFold(json& folds, int start, int end, const char* kind) {
  if (end <= start) return;
  json fold = {{"startLine", start}, {"endLine", end}};
  if (kind) fold["kind"] = kind;
  folds.push_back(fold);
}

void FoldSymbols(const Symbol& s, json& folds) {
  if (s.Kind == kStringSymbol) return;
  AddFold(folds, s.First->Line, s.Last->Line, nullptr);
  for (const Symbol& c : s.Children) FoldSymbols(c, folds);
}

}  // namespace

json DocumentSymbols(Server& st, const json& params) {
  const Document& doc = DocumentOf(st, params);
  json out = json::array();
  if (doc.IsSettings) return out;
  const std::vector<ReadLine> read = ReadDefinitions(doc.Text);
  const check::LineMap lines(doc.Text);
  for (const Symbol& s : Outline(read)) out.push_back(DocumentSymbolOf(s, lines));
  return out;
}

json WorkspaceSymbols(Server& st, const json& params) {
  const std::string query = params.value("query", "");
  json out = json::array();
  for (const auto& [uri, doc] : st.Documents) {
    if (doc.IsSettings) continue;
    const std::vector<ReadLine> read = ReadDefinitions(doc.Text);
    const check::LineMap lines(doc.Text);
    for (const Symbol& s : Outline(read)) Flatten(s, "", doc, lines, query, out);
  }
  return out;
}

// Selector blocks, Substitutions and sections fold from their first line to
// their last; so does each run of two or more comment lines.
json FoldingRanges(Server& st, const json& params) {
  const Document& doc = DocumentOf(st, params);
  json folds = json::array();
  if (doc.IsSettings) return folds;
  const std::vector<ReadLine> read = ReadDefinitions(doc.Text);
  for (const Symbol& s : Outline(read)) FoldSymbols(s, folds);
  int runStart = -1, runEnd = -2;
  for (const ReadLine& line : read) {
    if (line.Role != obit::kCommentRole || line.Continued) continue;
    if (line.Line != runEnd + 1) {
      AddFold(folds, runStart, runEnd, "comment");
      runStart = line.Line;
    }
    runEnd = line.Line;
  }
  AddFold(folds, runStart, runEnd, "comment");
  std::sort(folds.begin(), folds.end(), [](const json& a, const json& b) {
    return a["startLine"].get<int>() < b["startLine"].get<int>();
  });
  return folds;
}

}  // namespace grindle::lsp
