// SPDX-License-Identifier: MIT
// The lifecycle of the server, the open documents and their diagnostics,
// and the dispatch of every message.
#include "lsp/server.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "lsp/handlers.h"
#include "lsp/protocol.h"

namespace grindle::lsp {
namespace {

constexpr const char* kSettingsName = "Varnook.ini";

std::string Dump(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Send(Server& st, const json& message) { AppendFrame(st.Outbox, Dump(message)); }

void Respond(Server& st, const json& id, json result) {
  Send(st, {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void RespondError(Server& st, const json& id, int code, const std::string& message) {
  Send(st, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

bool IsSettingsPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == kSettingsName;
}

// The text of the open Varnook.ini for a definition file, or nullptr: the
// engine then reads the file on disk.
const std::string* OpenSettings(const Server& st, const Document& doc) {
  const Document* settings = SettingsDocument(st, doc);
  return settings ? &settings->Text : nullptr;
}

// Whether a finding stands at a line of Varnook.ini, where it is published.
bool InSettingsLine(const Finding& f) { return f.InSettings && f.Line > 0; }

void AppendNumber(std::string& out, long long n) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// The writers of a diagnostic's fixed part: each writes at to and returns
// the end of what it wrote.
char* WriteText(char* to, std::string_view text) { return std::copy(text.begin(), text.end(), to); }

char* WriteNumber(char* to, int n) { return std::to_chars(to, to + 11, n).ptr; }  // "-2147483648"

char* WritePosition(char* to, int line, int character) {
  to = WriteText(to, R"({"line":)");
  to = WriteNumber(to, line);
  to = WriteText(to, R"(,"character":)");
  to = WriteNumber(to, character);
  *to++ = '}';
  return to;
}

// A finding's range, severity and the name of its code, written in one
// piece: thousands of diagnostics are written after a change that moves
// every finding, and these are most of their pieces.
void AppendHead(std::string& out, const Finding& f) {
  std::array<char, 160> head;  // its words 90 bytes, five numbers of 11 at most
  const int line = std::max(f.Line - 1, 0);
  char* to = WriteText(head.data(), R"({"range":{"start":)");
  to = WritePosition(to, line, f.Start);
  to = WriteText(to, R"(,"end":)");
  to = f.End < 0 ? WritePosition(to, line + 1, 0) : WritePosition(to, line, f.End);
  to = WriteText(to, R"(},"severity":)");
  to = WriteNumber(to, f.Severity);
  to = WriteText(to, R"(,"code":)");
  out.append(head.data(), static_cast<std::size_t>(to - head.data()));
}

// What stands between a diagnostic's head and its message: its kind's name
// as a JSON string, and the source. A file's thousands of findings are of
// a few kinds, each a view of the checker's table: this is written once
// for each of them.
class KindParts {
 public:
  const std::string& Of(std::string_view kind) {
    for (const auto& [name, part] : parts_)
      if (name.data() == kind.data() && name.size() == kind.size()) return part;
    std::string part;
    AppendJsonString(part, kind);
    part += R"(,"source":"grindle-check","message":)";
    return parts_.emplace_back(kind, std::move(part)).second;
  }

 private:
  std::vector<std::pair<std::string_view, std::string>> parts_;
};

// A finding at its range, as JSON text.
void AppendDiagnostic(std::string& out, const Finding& f, KindParts& kinds) {
  AppendHead(out, f);
  out += kinds.Of(f.Kind);
  AppendJsonString(out, f.Lead, f.Message);
  if (!f.Suggestion.empty()) {
    out += R"(,"data":{"suggestion":)";
    AppendJsonString(out, f.Suggestion);
    out += '}';
  }
  out += '}';
}

// The room the diagnostics of AppendDiagnostics take, about: their texts
// and, for each, its range and the words around them.
std::size_t DiagnosticsRoom(const Document& doc, bool settings) {
  std::size_t room = 0;
  for (const Finding& f : doc.Result.Findings)
    if (InSettingsLine(f) == settings)
      room += 160 + f.Kind.size() + f.Lead.size() + f.Message.size() + f.Suggestion.size();
  return room;
}

}  // namespace

const Document* SettingsDocument(const Server& st, const Document& doc) {
  const std::string settingsPath = SettingsPathFor(doc.Path);
  for (const auto& [uri, other] : st.Documents)
    if (other.IsSettings && other.Path == settingsPath) return &other;
  return nullptr;
}

void AppendDiagnostics(std::string& out, const Document& doc, bool settings) {
  out.reserve(out.size() + DiagnosticsRoom(doc, settings));  // at once, not grown step by step
  KindParts kinds;
  bool first = true;
  for (const Finding& f : doc.Result.Findings) {
    if (InSettingsLine(f) != settings) continue;
    if (!first) out += ',';
    first = false;
    AppendDiagnostic(out, f, kinds);
  }
}

namespace {

// Publishes to uri the diagnostics of doc's own lines, or with settings
// those of its Varnook.ini's; none without a doc. version is that of the
// open document they belong to, or -1 for none. The body is written as
// text, each diagnostic once, straight into the outbox after its header:
// the header is written for the room the body is given and set to the
// body's length once it is written (of as many digits mostly, when no byte
// moves).
void Publish(Server& st, std::string_view uri, long long version, const Document* doc,
             bool settings) {
  std::string& out = st.Outbox;
  const std::size_t room = 160 + uri.size() + (doc ? DiagnosticsRoom(*doc, settings) : 0);
  const std::size_t headerAt = out.size();
  const std::string header = FrameHeader(room);
  out.reserve(headerAt + header.size() + room);
  out += header;
  const std::size_t bodyAt = out.size();
  out += R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)";
  AppendJsonString(out, uri);
  if (version >= 0) {
    out += R"(,"version":)";
    AppendNumber(out, version);
  }
  out += R"(,"diagnostics":[)";
  if (doc) AppendDiagnostics(out, *doc, settings);
  out += "]}}";
  out.replace(headerAt, header.size(), FrameHeader(out.size() - bodyAt));
}

// The findings of Varnook.ini at its lines go to its own URI; one of the
// file as a whole (it is missing) stands at the top of the definition file.
void PublishFindings(Server& st, const Document& doc) {
  Publish(st, doc.Uri, doc.Version, &doc, false);
  if (doc.Path.empty()) return;
  const Document* settingsDoc = SettingsDocument(st, doc);
  Publish(st, PathToUri(SettingsPathFor(doc.Path)), settingsDoc ? settingsDoc->Version : -1, &doc,
          true);
}

// A change within a line mostly leaves every finding as it was (a range
// holds the length of a whole line it covers): then the editor already
// shows them, and nothing is sent. Findings compare by their facts, those
// of the last check being the ones the editor shows. A client that pulls
// diagnostics asks for them after each change it sends.
void Recheck(Server& st, Document& doc) {
  // Until the new findings are published or found the same, the editor
  // shows findings the document no longer holds (also when checking fails).
  const bool published = std::exchange(doc.Published, false);
  const std::vector<Finding> shown = std::move(doc.Result.Findings);
  doc.Result = Analysis();  // the last engine goes before the next one is loaded
  doc.Result = Analyze(doc.Path, doc.Text, OpenSettings(st, doc));
  if (st.PullDiagnostics) return;
  if (!published || shown != doc.Result.Findings) PublishFindings(st, doc);
  doc.Published = true;
}

// After a change of Varnook.ini: a client that pulls diagnostics is asked
// to pull those of the definition files again.
void RecheckDefinitions(Server& st) {
  for (auto& [uri, doc] : st.Documents)
    if (!doc.IsSettings) Recheck(st, doc);
  if (st.PullDiagnostics && st.RefreshDiagnostics)
    Notify(st, "workspace/diagnostic/refresh", nullptr);
}

void Recheck(Server& st, const std::string& uri) {
  Document& doc = st.Documents.at(uri);
  if (doc.IsSettings)
    RecheckDefinitions(st);
  else
    Recheck(st, doc);
}

// ---- Requests and notifications -------------------------------------------

json Initialize(Server& st, const json& params) {
  st.Initialized = true;
  const json* registration = nullptr;
  if (params.is_object()) {
    const json::json_pointer where("/capabilities/workspace/didChangeWatchedFiles");
    if (params.contains(where)) registration = &params.at(where);
  }
  // Varnook.ini changes on disk come as file events where the client can be
  // asked to watch for them.
  // A client that pulls diagnostics gets them only so: it would show
  // published ones beside them twice.
  const json::json_pointer pull("/capabilities/textDocument/diagnostic");
  const json::json_pointer refresh("/capabilities/workspace/diagnostics/refreshSupport");
  st.PullDiagnostics = params.is_object() && params.contains(pull);
  st.RefreshDiagnostics = st.PullDiagnostics && params.contains(refresh) &&
                          params.at(refresh).is_boolean() && params.at(refresh).get<bool>();
  if (registration && registration->value("dynamicRegistration", false)) {
    json watcher = {{"globPattern", std::string("**/") + kSettingsName}};
    Notify(st, "client/registerCapability",
           {{"registrations",
             {{{"id", "varnook"},
               {"method", "workspace/didChangeWatchedFiles"},
               {"registerOptions", {{"watchers", {watcher}}}}}}}});
  }
  return {{"capabilities",
           {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", true}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"completionProvider", {{"triggerCharacters", {":", "$", "%", " "}}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"codeLensProvider", {{"resolveProvider", false}}},
            {"executeCommandProvider", {{"commands", {kExplainCommand}}}},
            {"semanticTokensProvider",
             {{"legend", SemanticTokensLegend()}, {"full", true}, {"range", true}}},
            {"documentSymbolProvider", true},
            {"workspaceSymbolProvider", true},
            {"foldingRangeProvider", true},
            {"documentHighlightProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"diagnosticProvider",
             {{"identifier", "grindle-check"},
              {"interFileDependencies", true},
              {"workspaceDiagnostics", false}}}}},
          {"serverInfo", {{"name", "grindle-lsp"}, {"version", Version()}}}};
}

json Shutdown(Server& st, const json&) {
  st.ShutdownRequested = true;
  return nullptr;
}

void DidOpen(Server& st, const json& params) {
  const json& item = params.at("textDocument");
  Document doc;
  doc.Uri = item.at("uri").get<std::string>();
  doc.Path = UriToPath(doc.Uri);
  doc.Text = item.at("text").get<std::string>();
  doc.Version = item.value("version", 0LL);
  doc.IsSettings = IsSettingsPath(doc.Path);
  const std::string uri = doc.Uri;
  st.Documents[uri] = std::move(doc);
  Recheck(st, uri);
}

// One change: the whole text, or a range of it replaced.
void ApplyChange(std::string& text, const json& change) {
  const std::string& replacement = change.at("text").get_ref<const std::string&>();
  if (!change.contains("range")) {
    text = replacement;
    return;
  }
  const json& range = change.at("range");
  const auto offset = [&text](const json& position) {
    return OffsetOf(text, Coordinate(position.at("line")), Coordinate(position.at("character")));
  };
  const std::size_t start = offset(range.at("start"));
  const std::size_t end = std::max(start, offset(range.at("end")));
  text.replace(start, end - start, replacement);
}

void DidChange(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  for (const json& change : params.at("contentChanges")) ApplyChange(doc.Text, change);
  doc.Version = params.at("textDocument").value("version", doc.Version);
  Recheck(st, doc.Uri);
}

void DidSave(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  if (params.contains("text")) doc.Text = params.at("text").get<std::string>();
  Recheck(st, doc.Uri);
}

void DidClose(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  const bool settings = doc.IsSettings;
  const std::string uri = doc.Uri;
  st.Documents.erase(uri);  // and its analysis, with its engine
  if (settings) {
    RecheckDefinitions(st);  // back to the file on disk
  } else {
    if (!st.PullDiagnostics) Publish(st, uri, -1, nullptr, false);
  }
}

void DidChangeWatchedFiles(Server& st, const json& params) {
  for (const json& change : params.at("changes"))
    if (IsSettingsPath(UriToPath(change.at("uri").get<std::string>()))) {
      RecheckDefinitions(st);
      return;
    }
}

void Exit(Server& st, const json&) { st.Exited = true; }

using RequestHandler = json (*)(Server&, const json&);
struct Request {
  const char* Method;
  RequestHandler Handler;
};
constexpr Request kRequests[] = {
    {"initialize", Initialize},
    {"shutdown", Shutdown},
    {"textDocument/hover", Hover},
    {"textDocument/definition", Definition},
    {"textDocument/references", References},
    {"textDocument/completion", Completion},
    {"textDocument/codeAction", CodeActions},
    {"textDocument/codeLens", CodeLenses},
    {"workspace/executeCommand", ExecuteCommand},
    {"textDocument/diagnostic", PullDiagnostics},
    {"textDocument/semanticTokens/full", SemanticTokensFull},
    {"textDocument/semanticTokens/range", SemanticTokensRange},
    {"textDocument/documentSymbol", DocumentSymbols},
    {"workspace/symbol", WorkspaceSymbols},
    {"textDocument/foldingRange", FoldingRanges},
    {"textDocument/documentHighlight", DocumentHighlights},
    {"textDocument/prepareRename", PrepareRename},
    {"textDocument/rename", Rename},
};

using NotificationHandler = void (*)(Server&, const json&);
struct Notification {
  const char* Method;
  NotificationHandler Handler;
};
constexpr Notification kNotifications[] = {
    {"exit", Exit},
    {"textDocument/didOpen", DidOpen},
    {"textDocument/didChange", DidChange},
    {"textDocument/didSave", DidSave},
    {"textDocument/didClose", DidClose},
    {"workspace/didChangeWatchedFiles", DidChangeWatchedFiles},
};

// Runs a request's handler, turning every failure into an error response.
void AnswerRequest(Server& st, const json& id, const std::string& method, const json& params) {
  const auto at = std::find_if(std::begin(kRequests), std::end(kRequests),
                               [&method](const Request& r) { return method == r.Method; });
  try {
    if (at == std::end(kRequests)) throw RpcError{kMethodNotFound, "unknown method: " + method};
    if (st.ShutdownRequested) throw RpcError{kInvalidRequest, "the server is shutting down"};
    if (!st.Initialized && method != "initialize")
      throw RpcError{kServerNotInitialized, "initialize first"};
    Respond(st, id, at->Handler(st, params));
  } catch (const RpcError& e) {
    RespondError(st, id, e.Code, e.Message);
  } catch (const json::exception& e) {
    RespondError(st, id, kInvalidParams, std::string("invalid params: ") + e.what());
  } catch (const std::exception& e) {
    RespondError(st, id, kInternalError, e.what());
  } catch (...) {
    RespondError(st, id, kInternalError, "internal error");
  }
}

// Notifications get no answer: a bad one is dropped. Before initialize only
// "exit" counts, as the protocol asks.
void TakeNotification(Server& st, const std::string& method, const json& params) {
  if (!st.Initialized && method != "exit") return;
  for (const Notification& n : kNotifications) {
    if (method != n.Method) continue;
    try {
      n.Handler(st, params);
    } catch (...) {
    }
    return;
  }
}

bool IsValidId(const json& id) { return id.is_number_integer() || id.is_string(); }

}  // namespace

int Coordinate(const json& v) {
  if (v.is_number_unsigned())
    return static_cast<int>(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1 << 30));
  if (!v.is_number_integer() || v.get<long long>() < 0)
    throw RpcError{kInvalidParams, "a line or character must be a whole number of 0 or more"};
  return static_cast<int>(std::min<long long>(v.get<long long>(), 1 << 30));
}

Document& DocumentOf(Server& st, const json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  const auto found = st.Documents.find(uri);
  if (found == st.Documents.end()) throw RpcError{kInvalidParams, "unknown document: " + uri};
  return found->second;
}

void Notify(Server& st, const char* method, json params) {
  json message = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  const std::string_view name = method;
  if (name == "client/registerCapability" || name == "workspace/diagnostic/refresh")
    message["id"] = st.NextRequestId++;
  Send(st, message);
}

json LineRange(std::string_view text, int line) {
  const int end = Utf16Length(LineOf(text, line));
  return {{"start", {{"line", line}, {"character", 0}}},
          {"end", {{"line", line}, {"character", end}}}};
}

void HandleMessage(Server& st, std::string_view body) {
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    RespondError(st, nullptr, kParseError, "not JSON");
    return;
  }
  if (!message.is_object()) {
    RespondError(st, nullptr, kInvalidRequest, "not a JSON-RPC message");
    return;
  }
  const json id = message.contains("id") ? message["id"] : json();
  const json* method = message.contains("method") ? &message["method"] : nullptr;
  if (!method) return;  // a response to one of our requests
  const json params = message.contains("params") ? message["params"] : json::object();
  if (!method->is_string() || (message.contains("id") && !IsValidId(id))) {
    RespondError(st, IsValidId(id) ? id : json(), kInvalidRequest, "not a JSON-RPC message");
    return;
  }
  if (message.contains("id"))
    AnswerRequest(st, id, method->get<std::string>(), params);
  else
    TakeNotification(st, method->get<std::string>(), params);
}

int ExitStatus(const Server& st) { return st.ShutdownRequested ? 0 : 1; }

int RunServer(std::FILE* in, std::FILE* out) {
  Server st;
  std::string body;
  while (!st.Exited) {
    const ReadStatus status = ReadMessage(in, body);
    if (status == kInputEnded) break;
    if (status == kBadFrame)
      RespondError(st, nullptr, kParseError, "bad message header");
    else
      HandleMessage(st, body);
    std::fwrite(st.Outbox.data(), 1, st.Outbox.size(), out);
    std::fflush(out);
    st.Outbox.clear();
  }
  return ExitStatus(st);
}

}  // namespace grindle::lsp
