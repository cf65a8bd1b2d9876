// SPDX-License-Identifier: MIT
// Semantic tokens (textDocument/semanticTokens/full and /range): what each
// stretch of a definition file is, as the loader reads it (reading.h), in
// the protocol's standard token types and modifiers.
#include "check/chars.h"
#include "lsp/handlers.h"
#include "lsp/protocol.h"
#include "lsp/reading.h"

namespace grindle::lsp {
namespace {

// The legend's order: a token's type is its index in kTokenTypes, its
// modifiers the bits of the indexes in kTokenModifiers.
constexpr const char* kTokenTypes[] = {"keyword", "comment", "enumMember", "variable",
                                       "macro",   "string",  "decorator",  "number"};
enum TokenType : int {
  kKeyword,
  kComment,
  kEnumMember,
  kVariable,
  kMacro,
  kString,
  kDecorator,
  kNumber
};
constexpr const char* kTokenModifiers[] = {"declaration", "deprecated", "modification",
                                           "documentation"};
enum TokenModifier : int {
  kDeclaration = 1,    // a Substitution's name where it is begun
  kDeprecated = 2,     // what the engine does not understand
  kModification = 4,   // in a later piece of a long line: read as a line of its own
  kDocumentation = 8,  // the welcome text
};

struct TokenOf {
  int Type;
  int Modifiers;
};

TokenOf TokenFor(SpanKind kind) {
  switch (kind) {
    case kCommandWord:
      return {kKeyword, 0};
    case kUnknownCommand:
      return {kKeyword, kDeprecated};
    case kNumberSpan:
      return {kNumber, 0};
    case kIgnoredSpan:
    case kCommentSpan:
      return {kComment, 0};
    case kFieldSpan:
      return {kEnumMember, 0};
    case kUnreadFieldSpan:
      return {kEnumMember, kDeprecated};
    case kDefinitionName:
      return {kVariable, kDeclaration};
    case kCopyName:
    case kReferenceSpan:
      return {kVariable, 0};
    case kSpecifierSpan:
      return {kMacro, 0};
    case kUnknownSpecifier:
      return {kMacro, kDeprecated};
    case kMarkerSpan:
      return {kDecorator, 0};
    case kHighlightedSpan:
      return {kString, 0};
    case kWelcomeSpan:
      return {kString, kDocumentation};
    case kPieceSpan:
      break;
  }
  return {kString, kModification};
}

// The tokens of the lines first to last (0-based, both included), encoded
// relative to each other as the protocol asks.
json Tokens(const Document& doc, int first, int last) {
  json data = json::array();
  if (doc.IsSettings) return {{"data", data}};
  const check::LineMap lines(doc.Text);
  int line = 0, character = 0;
  for (const Span& span : SpansOf(ReadDefinitions(doc.Text))) {
    if (span.Line < first || span.Line > last || span.Line >= lines.LineCount()) continue;
    const int start = lines.Utf16(span.Line + 1, span.Begin);
    const int length = lines.Utf16(span.Line + 1, span.End) - start;
    TokenOf token = TokenFor(span.Kind);
    if (span.Continued) token.Modifiers |= kModification;
    data.push_back(span.Line - line);
    data.push_back(span.Line == line ? start - character : start);
    data.push_back(length);
    data.push_back(token.Type);
    data.push_back(token.Modifiers);
    line = span.Line;
    character = start;
  }
  return {{"data", data}};
}

}  // namespace

json SemanticTokensLegend() {
  return {{"tokenTypes", kTokenTypes}, {"tokenModifiers", kTokenModifiers}};
}

json SemanticTokensFull(Server& st, const json& params) {
  return Tokens(DocumentOf(st, params), 0, 1 << 30);
}

json SemanticTokensRange(Server& st, const json& params) {
  const json& range = params.at("range");
  return Tokens(DocumentOf(st, params), Coordinate(range.at("start").at("line")),
                Coordinate(range.at("end").at("line")));
}

}  // namespace grindle::lsp
