// SPDX-License-Identifier: MIT
// What an author asks at a position: hover, definition, references,
// completion, code actions and the "explain" command.
#include <algorithm>

#include "lsp/handlers.h"
#include "lsp/protocol.h"

namespace grindle::lsp {
namespace {

// Where the cursor is: the document, its 0-based line and the byte offset
// in that line's text.
struct Place {
  // Doc is borrowed from the server and Text is taken from that document's text, so a Place is for
  // use within one request, before the text changes.
  Document* Doc;
  int Line;
  std::string_view Text;  // the line, without its end
  std::size_t Column;     // bytes before the cursor
};

// LSP counts characters in UTF-16 units, while the rest of this code indexes bytes. Column is
// therefore the difference of two byte offsets: in a line of a two-byte letter, a four-byte emoji
// and "x", character 3 gives Column 6. An unknown document or a bad number leaves as an RpcError
// from DocumentOf or Coordinate.
Place PlaceOf(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  const json& position = params.at("position");
  const int lineNumber = Coordinate(position.at("line"));
  const int character = Coordinate(position.at("character"));
  const std::string_view text = LineOf(doc.Text, lineNumber);
  const std::size_t lineStart = OffsetOf(doc.Text, lineNumber, 0);
  const std::size_t at = OffsetOf(doc.Text, lineNumber, character) - lineStart;
  return {&doc, lineNumber, text, std::min(at, text.size())};
}

// The way back from PlaceOf: a byte count within lineText becomes UTF-16 units, as the client
// expects. lineText must be the text of that same line.
json PositionAt(std::string_view lineText, int line, std::size_t bytes) {
  return {{"line", line}, {"character", Utf16Length(lineText.substr(0, bytes))}};
}

json SpanRange(const Place& p, std::size_t begin, std::size_t end) {
  return {{"start", PositionAt(p.Text, p.Line, begin)}, {"end", PositionAt(p.Text, p.Line, end)}};
}

// The binary search needs lines in ascending order. The analysis numbers lines from 1, so callers
// holding a 0-based LSP line pass line + 1.
bool Contains(const std::vector<int>& lines, int line) {
  return std::binary_search(lines.begin(), lines.end(), line);
}

const NamedLine* NamedAt(const std::vector<NamedLine>& named, int line) {
  for (const NamedLine& n : named)
    if (n.Line == line) return &n;
  return nullptr;
}

// The Substitution name under the cursor: of a %name% reference, of a
// [name] copy, or of the '[' line that begins it. found false when none.
std::string NameAt(const Analysis& a, const Place& p, bool& found) {
  // Set first so that each early return below reports a hit; only falling through all three
  // lookups clears it.
  found = true;
  // A reference counts from its first '%' up to, but not including, the byte after its last, so a
  // cursor just behind the closing '%' is not on it. The two lookups below ignore the column and
  // accept the whole line.
  for (const Reference& r : FindReferences(p.Text))
    if (p.Column >= r.Begin && p.Column < r.End) return r.Name;
  if (const NamedLine* n = NamedAt(a.Copies, p.Line + 1)) return n->Name;
  if (const NamedLine* n = NamedAt(a.Substitutions, p.Line + 1)) return n->Name;
  found = false;
  return "";
}

// Whether a line's templates are join or leave messages: the command above
// it is neither a selector nor in a Substitutions section.
bool InJoinSection(const Document& doc, int line) {
  const std::vector<std::string_view> lines = SplitLines(doc.Text);
  // Walks upward from the line itself, and the nearest deciding line wins. A line past the end
  // starts at the last one.
  for (int l = std::min(line, static_cast<int>(lines.size()) - 1); l >= 0; --l) {
    // Tested before the ':' below, because a selector line also begins with ':' and would
    // otherwise pass for a command.
    if (Contains(doc.Result.SelectorLines, l + 1) || NamedAt(doc.Result.Substitutions, l + 1))
      return false;
    if (lines[l].starts_with(':')) return true;
  }
  return false;
}

json Markdown(const std::string& text, json range) {
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", std::move(range)}};
}

// The specifier around the cursor: the nearest '$' or '%' before it whose
// specifier reaches past it.
json SpecifierHover(const Place& p, bool join) {
  // Looks back at most 12 bytes. The text must not be empty, or size() - 1 would wrap around;
  // Hover checks that before calling.
  const std::size_t from = p.Column >= 12 ? p.Column - 12 : 0;
  // The test compares before the decrement, so the body also sees from itself without the unsigned
  // index wrapping into it. With Column 30 in a longer line it visits 30 down to 18.
  for (std::size_t at = std::min(p.Column, p.Text.size() - 1) + 1; at-- > from;) {
    if (p.Text[at] != '$' && p.Text[at] != '%') continue;
    int length = 0;
    const std::string text = DescribeSpecifier(p.Text.substr(at), join, length);
    // A mark whose specifier ends before the cursor is passed over and the search goes on to the
    // left. A length of 5 at byte 27 covers columns 27 to 31.
    if (!text.empty() && p.Column < at + static_cast<std::size_t>(length))
      return Markdown(text, SpanRange(p, at, at + length));
  }
  return nullptr;
}

json LocationOf(const Document& doc, int line) {
  return {{"uri", doc.Uri}, {"range", LineRange(doc.Text, line)}};
}

// The explicit textEdit makes the client replace exactly range, instead of guessing the word
// around the cursor, where '$' and '%' may not count as word characters.
json Item(const Choice& c, int kind, const json& range) {
  return {{"label", c.Insert},
          {"detail", c.Detail},
          {"kind", kind},
          {"textEdit", {{"range", range}, {"newText", c.Insert}}}};
}

json Items(const std::vector<Choice>& choices, int kind, const json& range) {
  json items = json::array();
  for (const Choice& c : choices) items.push_back(Item(c, kind, range));
  return items;
}

// The item kind numbers that LSP defines for completion.
constexpr int kKeyword = 14, kValue = 12, kVariable = 6, kReference = 18;

// The arguments are the URI and the 0-based line, in the order in which ExecuteCommand reads them
// back.
json ExplainCommand(const Document& doc, int line) {
  return {{"title", "explain"}, {"command", kExplainCommand}, {"arguments", {doc.Uri, line}}};
}

}  // namespace

// Tries the widest subject first: a selector line answers at any column, then a Substitution name,
// then a specifier. A null result tells the client that there is nothing to show.
json Hover(Server& st, const json& params) {
  const Place p = PlaceOf(st, params);
  if (p.Doc->IsSettings) return nullptr;
  const Analysis& a = p.Doc->Result;
  if (Contains(a.SelectorLines, p.Line + 1))
    return Markdown(DescribeSelector(a, p.Line + 1), LineRange(p.Doc->Text, p.Line));
  bool found = false;
  const std::string name = NameAt(a, p, found);
  if (found) {
    const std::string text = DescribeSubstitution(a, name);
    // An empty description is no answer yet: the cursor may still be on a specifier, so control
    // falls through.
    if (!text.empty()) return Markdown(text, LineRange(p.Doc->Text, p.Line));
  }
  if (p.Text.empty()) return nullptr;
  return SpecifierHover(p, InJoinSection(*p.Doc, p.Line));
}

json Definition(Server& st, const json& params) {
  const Place p = PlaceOf(st, params);
  if (p.Doc->IsSettings) return nullptr;
  bool found = false;
  const std::string name = NameAt(p.Doc->Result, p, found);
  if (!found) return nullptr;
  // With several sections of the same name, the first in the list is the one returned. A name that
  // no section defines gives null.
  for (const NamedLine& n : p.Doc->Result.Substitutions)
    if (SameName(n.Name, name)) return LocationOf(*p.Doc, n.Line - 1);
  return nullptr;
}

// Results are grouped, not sorted by line: the '[' lines that begin a Substitution, then the
// [name] copies, then the %name% uses from top to bottom.
json References(Server& st, const json& params) {
  const Place p = PlaceOf(st, params);
  const Analysis& a = p.Doc->Result;
  bool found = false;
  const std::string name = NameAt(a, p, found);
  json out = json::array();
  if (!found || p.Doc->IsSettings) return out;
  // A client that sends no context gets the declarations too.
  const bool declarations = params.value("/context/includeDeclaration"_json_pointer, true);
  for (const NamedLine& n : a.Substitutions)
    if (declarations && SameName(n.Name, name)) out.push_back(LocationOf(*p.Doc, n.Line - 1));
  for (const NamedLine& n : a.Copies)
    if (SameName(n.Name, name)) out.push_back(LocationOf(*p.Doc, n.Line - 1));
  const std::vector<std::string_view> lines = SplitLines(p.Doc->Text);
  for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
    const std::string_view lineText = lines[line];
    for (const Reference& r : FindReferences(lineText))
      if (SameName(r.Name, name))
        out.push_back({{"uri", p.Doc->Uri},
                       {"range",
                        {{"start", PositionAt(lineText, line, r.Begin)},
                         {"end", PositionAt(lineText, line, r.End)}}}});
  }
  return out;
}

// Decides from the text left of the cursor alone. Each edit range ends at the cursor, so whatever
// stands to its right is kept.
json Completion(Server& st, const json& params) {
  const Place p = PlaceOf(st, params);
  if (p.Doc->IsSettings) return json::array();
  const std::string_view before = p.Text.substr(0, p.Column);
  if (before.starts_with(": ")) {
    // The ": " prefix guarantees a blank to find. For ": e r" the last blank is at 3, so start is
    // 4 and only the "r" is replaced, while SelectorField gets "e r" to tell which field is being
    // typed.
    const std::size_t start = before.find_last_of(" \t") + 1;
    return Items(FieldChoices(SelectorField(before.substr(2))), kValue,
                 SpanRange(p, start, p.Column));
  }
  // The range starts at 1 to leave the ':' in place.
  if (before.starts_with(':') && before.find_first_of(" \t") == std::string_view::npos)
    return Items(CommandChoices(), kKeyword, SpanRange(p, 1, p.Column));
  // Finding a blank last means that the word at the cursor has no '$' or '%' in it, so nothing is
  // offered.
  const std::size_t mark = before.find_last_of("$% \t");
  if (mark == std::string_view::npos || before[mark] == ' ' || before[mark] == '\t')
    return json::array();
  if (before[mark] == '$')
    return Items(SpecifierChoices(InJoinSection(*p.Doc, p.Line)), kVariable,
                 SpanRange(p, mark, p.Column));
  // The mark is a '%' here, and an odd count means it opens a name. After "$V met %p" the count is
  // 1 and names are offered; after "%pal%" it is 2 and the reference is already closed.
  if (std::count(before.begin(), before.end(), '%') % 2 == 0) return json::array();
  std::vector<Choice> names;
  for (const NamedLine& n : p.Doc->Result.Substitutions)
    names.push_back({n.Name + "%", "Substitution"});
  return Items(names, kReference, SpanRange(p, mark + 1, p.Column));
}

json CodeActions(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  json actions = json::array();
  for (const json& d : params.at("context").value("diagnostics", json::array())) {
    // The order matters: d is const, and operator[] on a const json must not be given a missing
    // key. Diagnostics without a suggestion are skipped.
    if (!d.contains("data") || !d["data"].is_object() || !d["data"].contains("suggestion"))
      continue;
    const std::string suggestion = d["data"]["suggestion"].get<std::string>();
    json edit = {{"range", d.at("range")}, {"newText", suggestion}};
    // Braces around a single json value, as in {d} and {edit}, build the one-element arrays that
    // LSP wants here.
    actions.push_back({{"title", "Change to '" + suggestion + "'"},
                       {"kind", "quickfix"},
                       {"diagnostics", {d}},
                       {"isPreferred", true},
                       {"edit", {{"changes", {{doc.Uri, {edit}}}}}}});
  }
  const int line = Coordinate(params.at("range").at("start").at("line"));
  // Only the line where the requested range starts is looked at.
  if (Contains(doc.Result.SelectorLines, line + 1))
    actions.push_back(
        {{"title", "Explain this selector"}, {"kind", ""}, {"command", ExplainCommand(doc, line)}});
  return actions;
}

json CodeLenses(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  json lenses = json::array();
  const std::vector<std::string_view> lines = SplitLines(doc.Text);
  for (int line : doc.Result.SelectorLines) {
    // A selector line number beyond the split lines gets length 0 rather than an index out of
    // bounds.
    const int length = line <= static_cast<int>(lines.size()) ? Utf16Length(lines[line - 1]) : 0;
    const json range = {{"start", {{"line", line - 1}, {"character", 0}}},
                        {"end", {{"line", line - 1}, {"character", length}}}};
    lenses.push_back({{"range", range}, {"command", ExplainCommand(doc, line - 1)}});
  }
  return lenses;
}

// "explain" at a selector: the sample renderings, shown to the author and
// returned.
json ExecuteCommand(Server& st, const json& params) {
  if (params.at("command").get<std::string>() != kExplainCommand)
    throw RpcError{kInvalidParams, "unknown command"};
  const json& arguments = params.at("arguments");
  // Wraps the bare URI in the shape DocumentOf reads, so an unopened document fails as in the
  // other requests.
  const json textDocument = {{"textDocument", {{"uri", arguments.at(0)}}}};
  Document& doc = DocumentOf(st, textDocument);
  if (doc.IsSettings) throw RpcError{kInvalidParams, "not a definition file"};
  // Coordinate allows at most 2^30, so adding 1 for the analysis's numbering cannot overflow an
  // int.
  const std::string text = ExplainSelector(doc.Result, Coordinate(arguments.at(1)) + 1);
  if (text.empty()) throw RpcError{kInvalidParams, "no selector at that line"};
  // Sent only after every check has passed, so a failed command shows no message. Type 3 is LSP's
  // Info.
  Notify(st, "window/showMessage", {{"type", 3}, {"message", text}});
  return text;
}

}  // namespace grindle::lsp
