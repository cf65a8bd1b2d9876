// SPDX-License-Identifier: MIT
// Every use of a Substitution: its highlights (textDocument/documentHighlight)
// and its rename (textDocument/prepareRename, textDocument/rename), found
// as the loader reads the file (reading.h) and matched case-blind, as the
// engine matches names.
#include "check/chars.h"
#include "lsp/analysis.h"
#include "lsp/handlers.h"
#include "lsp/protocol.h"
#include "lsp/reading.h"

namespace grindle::lsp {
namespace {

// Each handler builds a fresh Names from the document's text, finds the name span under the cursor
// and answers with every span whose name SameName accepts, definitions and uses alike. Where no
// name stands, highlighting answers an empty list, while the two rename requests throw an RpcError
// that becomes the error response. Rename passes Refusal and then LengthRefusal before it builds
// any edit, so a refused name yields no edits at all. The stored document stays as it is: the
// edits go back to the client.
constexpr int kRequestFailed = -32803;
constexpr int kReadHighlight = 2, kWriteHighlight = 3;

// SpansOf fills in Name for these three kinds only; in the others it stays empty.
bool IsName(const Span& s) {
  return s.Kind == kDefinitionName || s.Kind == kCopyName || s.Kind == kReferenceSpan;
}

// The bytes of the name itself: a reference's without its two '%'.
std::pair<std::size_t, std::size_t> NameBytes(const Span& s) {
  // A reference %abc% at bytes 5 to 10 gives 6 to 9.
  if (s.Kind == kReferenceSpan) return {s.Begin + 1, s.End - 1};
  return {s.Begin, s.End};
}

// A file's names, read once for a request.
struct Names {
  std::vector<ReadLine> Read;  // the spans view its text
  std::vector<Span> All;       // every name span, in order
  check::LineMap Lines;

  // Read and the spans hold views into doc.Text, so the document must outlive this object and keep
  // its text unchanged meanwhile.
  explicit Names(const Document& doc) : Read(ReadDefinitions(doc.Text)), Lines(doc.Text) {
    for (const Span& s : SpansOf(Read))
      if (IsName(s)) All.push_back(s);
  }

  // The name span under a position, or nullptr; the cursor may stand right
  // after the name.
  const Span* At(const json& position) const {
    const int line = Coordinate(position.at("line"));
    // Coordinate caps its result at 1 << 30, so the line + 1 below cannot overflow.
    if (line >= Lines.LineCount()) return nullptr;
    const std::size_t at = Lines.ByteAt(line + 1, Coordinate(position.at("character")));
    // Both '%' of a reference count as part of it here. Where two spans touch, the first in order
    // wins. The pointer is into All and lasts only as long as this object.
    for (const Span& s : All)
      if (s.Line == line && at >= s.Begin && at <= s.End) return &s;
    return nullptr;
  }

  // Spans hold bytes and lines from 0; the protocol wants UTF-16 units, and LineMap takes lines
  // from 1.
  json RangeOf(const Span& s) const {
    const auto [begin, end] = NameBytes(s);
    return {{"start", {{"line", s.Line}, {"character", Lines.Utf16(s.Line + 1, begin)}}},
            {"end", {{"line", s.Line}, {"character", Lines.Utf16(s.Line + 1, end)}}}};
  }
};

const Span& NameAt(const Names& names, const json& params) {
  const Span* s = names.At(params.at("position"));
  if (!s)
    throw RpcError{kRequestFailed,
                   "no Substitution name here: rename works on a %name% reference, a [name] "
                   "line under a selector and the [name] line that begins a Substitution"};
  return *s;
}

// Why newName cannot replace the name of s, or "".
std::string Refusal(const Names& names, const Span& s, const std::string& newName) {
  if (newName.empty()) return "a Substitution's name cannot be empty";
  if (newName.find('%') != std::string::npos)
    return "a Substitution's name cannot hold '%': it would end a %name% reference";
  if (newName.find(']') != std::string::npos)
    return "a Substitution's name cannot hold ']': it would end the [name] line";
  if (newName.find_first_of("\r\n") != std::string::npos)
    return "a Substitution's name is on one line";
  // Definitions of the old name are skipped, as they are renamed too; so a change of case alone,
  // Gun to GUN, passes.
  for (const Span& other : names.All)
    if (other.Kind == kDefinitionName && !SameName(other.Name, s.Name) &&
        SameName(other.Name, newName))
      return "'" + newName + "' would be the name of the Substitution at line " +
             std::to_string(other.Line + 1) + " too";
  return "";
}

// Whether every edited line still reads as one line: a longer one would be
// split at another place.
std::string LengthRefusal(const Names& names, const std::string& oldName,
                          const std::string& newName) {
  // The net change in bytes of each line, signed because a shorter name shrinks it. Two uses of a
  // 3-byte name on one line, renamed to 5 bytes, give 4.
  std::vector<long long> growth(static_cast<std::size_t>(names.Lines.LineCount()), 0);
  for (const Span& s : names.All)
    if (SameName(s.Name, oldName))
      growth[s.Line] +=
          static_cast<long long>(newName.size()) - static_cast<long long>(s.Name.size());
  for (std::size_t line = 0; line < growth.size(); ++line) {
    const std::size_t before = names.Lines.Line(static_cast<int>(line) + 1).size();
    const std::size_t after =
        static_cast<std::size_t>(static_cast<long long>(before) + growth[line]);
    if (growth[line] != 0 && ReadsAsOneLine(before) != ReadsAsOneLine(after))
      return "line " + std::to_string(line + 1) +
             " would be read by the engine as two lines; shorten it first";
    // Here the line is in pieces both before and after. Every use changes by the same amount, so a
    // name of equal length has growth 0 and passes: it moves no piece boundary.
    if (growth[line] != 0 && !ReadsAsOneLine(before))
      return "line " + std::to_string(line + 1) +
             " is read by the engine in pieces, which the new name would move";
  }
  return "";
}

}  // namespace

json DocumentHighlights(Server& st, const json& params) {
  const Document& doc = DocumentOf(st, params);
  json out = json::array();
  if (doc.IsSettings) return out;
  const Names names(doc);
  const Span* at = names.At(params.at("position"));
  if (!at) return out;
  for (const Span& s : names.All)
    if (SameName(s.Name, at->Name))
      out.push_back({{"range", names.RangeOf(s)},
                     {"kind", s.Kind == kDefinitionName ? kWriteHighlight : kReadHighlight}});
  return out;
}

json PrepareRename(Server& st, const json& params) {
  const Document& doc = DocumentOf(st, params);
  if (doc.IsSettings) throw RpcError{kRequestFailed, "nothing to rename in Varnook.ini"};
  const Names names(doc);
  const Span& s = NameAt(names, params);
  return {{"range", names.RangeOf(s)}, {"placeholder", std::string(s.Name)}};
}

json Rename(Server& st, const json& params) {
  const Document& doc = DocumentOf(st, params);
  if (doc.IsSettings) throw RpcError{kRequestFailed, "nothing to rename in Varnook.ini"};
  const Names names(doc);
  const Span& s = NameAt(names, params);
  const std::string newName = params.at("newName").get<std::string>();
  const std::string oldName(s.Name);
  std::string refusal = Refusal(names, s, newName);
  if (refusal.empty()) refusal = LengthRefusal(names, oldName, newName);
  if (!refusal.empty()) throw RpcError{kRequestFailed, "cannot rename: " + refusal};
  json edits = json::array();
  // Every range refers to the text before any of the edits, and RangeOf leaves out the '%' signs,
  // so they survive the replacement.
  for (const Span& use : names.All)
    if (SameName(use.Name, oldName))
      edits.push_back({{"range", names.RangeOf(use)}, {"newText", newName}});
  return {{"changes", {{doc.Uri, edits}}}};
}

}  // namespace grindle::lsp
