// SPDX-License-Identifier: MIT
// The server's parts, shared by server.cc (lifecycle, documents,
// diagnostics) and features.cc (what an author asks at a position).
#ifndef GRINDLE_LSP_HANDLERS_H_
#define GRINDLE_LSP_HANDLERS_H_

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/server.h"

namespace grindle::lsp {

using json = nlohmann::json;

// A JSON-RPC error that a request handler raises; the dispatcher answers
// the request with it.
struct RpcError {
  int Code;
  std::string Message;
};
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kParseError = -32700;
inline constexpr int kServerNotInitialized = -32002;

inline constexpr const char* kExplainCommand = "grindle.explain";

// A line or character number of params, at most 2^30; RpcError when v is no
// whole number of 0 or more.
int Coordinate(const json& v);

// The open document that params.textDocument.uri names; RpcError when none.
Document& DocumentOf(Server& st, const json& params);

// The open Varnook.ini beside a definition file, or nullptr.
const Document* SettingsDocument(const Server& st, const Document& doc);

// Appends the JSON texts of doc's findings at their ranges, joined by ',':
// of its own lines, or with settings of the lines of its Varnook.ini. A
// file of thousands of findings is published after every change that moves
// them, and a tree of JSON values for them would cost more than checking
// the file.
void AppendDiagnostics(std::string& out, const Document& doc, bool settings);

// Appends a notification or a request to the client to st.Outbox.
void Notify(Server& st, const char* method, json params);

// The requests of features.cc.
json Hover(Server& st, const json& params);
json Definition(Server& st, const json& params);
json References(Server& st, const json& params);
json Completion(Server& st, const json& params);
json CodeActions(Server& st, const json& params);
json CodeLenses(Server& st, const json& params);
json ExecuteCommand(Server& st, const json& params);

// diagnostics.cc: textDocument/diagnostic.
json PullDiagnostics(Server& st, const json& params);

// tokens.cc: semantic tokens, and their legend for the initialize reply.
json SemanticTokensLegend();
json SemanticTokensFull(Server& st, const json& params);
json SemanticTokensRange(Server& st, const json& params);

// symbols.cc: the outline, the symbols of the open files, the folds.
json DocumentSymbols(Server& st, const json& params);
json WorkspaceSymbols(Server& st, const json& params);
json FoldingRanges(Server& st, const json& params);

// rename.cc: a Substitution's uses, and its rename.
json DocumentHighlights(Server& st, const json& params);
json PrepareRename(Server& st, const json& params);
json Rename(Server& st, const json& params);

// An LSP range over a whole 0-based line of text.
json LineRange(std::string_view text, int line);

}  // namespace grindle::lsp

#endif  // GRINDLE_LSP_HANDLERS_H_
