// SPDX-License-Identifier: MIT
// The lifecycle of the server, the open documents and their diagnostics,
// and the dispatch of every message.
#include "lsp/server.h"

#include <algorithm>
#include <cstdint>

#include "lsp/handlers.h"
#include "lsp/protocol.h"

namespace grindle::lsp {
namespace {

constexpr const char* kSettingsName = "Varnook.ini";

std::string Dump(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Send(Server& st, const json& message) { st.Outbox += Frame(Dump(message)); }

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
  const std::string settingsPath = SettingsPathFor(doc.Path);
  for (const auto& [uri, other] : st.Documents)
    if (other.IsSettings && other.Path == settingsPath) return &other.Text;
  return nullptr;
}

// A text as a JSON string, quotes included.
std::string Quote(std::string_view text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string PositionText(int line, int character) {
  return R"({"line":)" + std::to_string(line) + R"(,"character":)" + std::to_string(character) +
         "}";
}

// A finding at its line, as JSON text: a file of thousands of findings is
// published after every keystroke, and a tree of JSON values for them would
// cost more than checking the file. lines holds the text's lines (none: the
// file is not open, and the range ends at the start of the next line).
std::string DiagnosticOf(const Finding& f, const std::vector<std::string_view>& lines) {
  const int line = std::max(f.Line - 1, 0);
  const bool known = line < static_cast<int>(lines.size());
  const std::string_view lineText = known ? lines[line] : std::string_view();
  std::string start = PositionText(line, 0);
  std::string end = PositionText(known ? line : line + 1, Utf16Length(lineText));
  if (f.Column > 0) {
    const std::size_t at = std::min<std::size_t>(f.Column - 1, lineText.size());
    const int first = Utf16Length(lineText.substr(0, at));
    start = PositionText(line, first);
    end = PositionText(line, first + Utf16Length(lineText.substr(at, f.Length)));
  }
  std::string d = R"({"range":{"start":)" + start + R"(,"end":)" + end + R"(},"severity":)" +
                  std::to_string(f.Severity) + R"(,"code":)" + Quote(f.Kind) +
                  R"(,"source":"grindle-check","message":)" + Quote(f.Message);
  if (!f.Suggestion.empty()) d += R"(,"data":{"suggestion":)" + Quote(f.Suggestion) + "}";
  return d + "}";
}

// Publishes diagnostics, the JSON texts of an array's items joined by ','.
void Publish(Server& st, const std::string& uri, std::string_view diagnostics) {
  const std::string body =
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)" +
      Quote(uri) + R"(,"diagnostics":[)" + std::string(diagnostics) + "]}}";
  st.Outbox += Frame(body);
}

void Append(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

// The findings of Varnook.ini at its lines go to its own URI; one of the
// file as a whole (it is missing) stands at the top of the definition file.
//
// A change within a line mostly leaves every finding as it was: then the
// editor already shows them, and nothing is sent.
void PublishFindings(Server& st, Document& doc) {
  const std::vector<std::string_view> lines = SplitLines(doc.Text);
  std::vector<int> lengths;
  for (const Finding& f : doc.Result.Findings) {
    const std::size_t line = static_cast<std::size_t>(std::max(f.Line - 1, 0));
    lengths.push_back(f.InSettings || line >= lines.size() ? -1 : Utf16Length(lines[line]));
  }
  if (doc.Published && doc.Result.Findings == doc.PublishedFindings &&
      lengths == doc.PublishedLengths)
    return;
  doc.Published = true;
  doc.PublishedFindings = doc.Result.Findings;
  doc.PublishedLengths = std::move(lengths);
  std::string own, settings;
  const std::string settingsPath = SettingsPathFor(doc.Path);
  const std::string* settingsText = OpenSettings(st, doc);
  const std::vector<std::string_view> settingsLines =
      settingsText ? SplitLines(*settingsText) : std::vector<std::string_view>();
  for (const Finding& f : doc.Result.Findings) {
    if (f.InSettings && f.Line > 0)
      Append(settings, DiagnosticOf(f, settingsLines));
    else
      Append(own, DiagnosticOf(f, lines));
  }
  Publish(st, doc.Uri, own);
  if (!doc.Path.empty()) Publish(st, PathToUri(settingsPath), settings);
}

void Recheck(Server& st, Document& doc) {
  doc.Result = Analyze(doc.Path, doc.Text, OpenSettings(st, doc));
  PublishFindings(st, doc);
}

void RecheckDefinitions(Server& st) {
  for (auto& [uri, doc] : st.Documents)
    if (!doc.IsSettings) Recheck(st, doc);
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
            {"executeCommandProvider", {{"commands", {kExplainCommand}}}}}},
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
    Publish(st, uri, "");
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
  if (std::string_view(method) == "client/registerCapability") message["id"] = st.NextRequestId++;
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
