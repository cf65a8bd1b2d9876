// SPDX-License-Identifier: MIT
// grindle-lsp: the checker in an editor, as a Language Server Protocol 3.17
// server over standard input and output. It keeps the open documents,
// checks every definition file on open and on every change of its unsaved
// text, and answers hover, definition, references, completion, code actions
// and code lenses from the checker's and the engine's own answers.
#ifndef GRINDLE_LSP_SERVER_H_
#define GRINDLE_LSP_SERVER_H_

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"

namespace grindle::lsp {

// One document the editor has open.
struct Document {
  std::string Uri;
  std::string Path;  // of a file: URI; "" for another scheme
  std::string Text;
  long long Version = 0;
  bool IsSettings = false;  // a Varnook.ini, not a definition file
  Analysis Result;          // of Text, for a definition file, with its own engine
  // The editor shows Result's findings, published (a client that pulls
  // diagnostics gets none published).
  bool Published = false;
};

// The server's one state record.
struct Server {
  std::map<std::string, Document> Documents;  // by URI
  std::string Outbox;                         // framed messages not yet written
  bool Initialized = false;
  bool ShutdownRequested = false;
  bool Exited = false;
  long long NextRequestId = 1;  // of requests to the client
  // The client pulls diagnostics (textDocument/diagnostic) and, where
  // RefreshDiagnostics, is asked to pull again when Varnook.ini changes.
  bool PullDiagnostics = false;
  bool RefreshDiagnostics = false;
};

// Handles one message body: a request gets exactly one response (a result
// or a JSON-RPC error), a notification none; replies and notifications to
// the client are appended, framed, to st.Outbox. Never throws.
void HandleMessage(Server& st, std::string_view body);

// The exit status after "exit": 0 when "shutdown" came first, else 1.
int ExitStatus(const Server& st);

// Reads messages from in and writes replies to out until "exit" or the end
// of input. Returns the exit status.
int RunServer(std::FILE* in, std::FILE* out);

}  // namespace grindle::lsp

#endif  // GRINDLE_LSP_SERVER_H_
