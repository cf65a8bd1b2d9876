// SPDX-License-Identifier: MIT
// The server at the protocol level: messages in, messages out, as an
// editor sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "lsp/protocol.h"
#include "lsp/server.h"

namespace grindle::lsp {
namespace {

using json = nlohmann::json;

const std::string kFixture = std::filesystem::absolute("testdata/Obits.txt").string();
const std::string kFixtureUri = PathToUri(kFixture);

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of this test's own, removed at the end.
struct TempDir {
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("lsp_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
  std::filesystem::path path;
};

// A server and the messages it sent, unframed.
class LspTest : public testing::Test {
 protected:
  // Sends a message; returns what the server sent in reply.
  std::vector<json> Send(const json& message) {
    HandleMessage(st_, message.dump());
    return TakeOutbox();
  }
  std::vector<json> SendRaw(std::string_view body) {
    HandleMessage(st_, body);
    return TakeOutbox();
  }
  std::vector<json> TakeOutbox() {
    std::vector<json> out;
    std::string_view box = st_.Outbox;
    while (!box.empty()) {
      const std::size_t headerEnd = box.find("\r\n\r\n");
      EXPECT_TRUE(box.starts_with("Content-Length: "));
      const std::size_t length = std::stoul(std::string(box.substr(16, headerEnd - 16)));
      out.push_back(json::parse(box.substr(headerEnd + 4, length)));
      box.remove_prefix(headerEnd + 4 + length);
    }
    st_.Outbox.clear();
    return out;
  }
  // The response to a request with this id and params.
  json Request(const std::string& method, const json& params) {
    const std::vector<json> replies =
        Send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}});
    for (const json& r : replies)
      if (r.contains("id") && r["id"] == id_ && !r.contains("method")) return r;
    ADD_FAILURE() << "no response to " << method;
    return {};
  }
  std::vector<json> Notify(const std::string& method, const json& params) {
    return Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void Initialize() {
    Request("initialize", {{"capabilities", json::object()}});
    Notify("initialized", json::object());
  }
  std::vector<json> Open(const std::string& uri, const std::string& text) {
    return Notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri}, {"languageId", "grindle"}, {"version", 1}, {"text", text}}}});
  }
  // The diagnostics published for uri among messages; fails when none were.
  static json DiagnosticsFor(const std::vector<json>& messages, const std::string& uri) {
    json found;
    for (const json& m : messages)
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri)
        found = m["params"]["diagnostics"];
    EXPECT_FALSE(found.is_null()) << "nothing published for " << uri;
    return found;
  }
  json At(const std::string& method, int line, int character, json extra = json::object()) {
    extra["textDocument"] = {{"uri", kFixtureUri}};
    extra["position"] = {{"line", line}, {"character", character}};
    return Request(method, extra);
  }

  Server st_;
  int id_ = 0;
};

// ---- Lifecycle and errors ----------------------------------------------------

TEST_F(LspTest, LifecycleAsTheProtocolSays) {
  EXPECT_EQ(-32002, Request("textDocument/hover", json::object())["error"]["code"]);
  const json init = Request("initialize", {{"capabilities", json::object()}});
  EXPECT_EQ(2, init["result"]["capabilities"]["textDocumentSync"]["change"]);
  EXPECT_TRUE(init["result"]["capabilities"]["hoverProvider"].get<bool>());
  EXPECT_TRUE(Request("shutdown", nullptr)["result"].is_null());
  EXPECT_EQ(-32600, Request("textDocument/hover", json::object())["error"]["code"]);
  EXPECT_FALSE(st_.Exited);
  Notify("exit", nullptr);
  EXPECT_TRUE(st_.Exited);
  EXPECT_EQ(0, ExitStatus(st_));
}

TEST_F(LspTest, ExitWithoutShutdownFails) {
  Initialize();
  Notify("exit", nullptr);
  EXPECT_TRUE(st_.Exited);
  EXPECT_EQ(1, ExitStatus(st_));
}

// Every bad request gets exactly one error response, and the server goes on.
struct BadCase {
  const char* body;
  int code;
};
const BadCase kBadCases[] = {
    {"{not json", -32700},
    {"", -32700},
    {"[1,2]", -32600},
    {"42", -32600},
    {R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})", -32600},
    {R"({"jsonrpc":"2.0","id":7,"method":12})", -32600},
    {R"({"jsonrpc":"2.0","id":7,"method":"no/such"})", -32601},
    {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":)"
     R"({"uri":"file:///nowhere/Obits.txt"},"position":{"line":0,"character":0}}})",
     -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":3})", -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/definition","params":{"textDocument":)"
     R"({"uri":"URI"},"position":{"line":"x","character":0}}})",
     -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":)"
     R"({"uri":"URI"},"position":{"line":-1,"character":0}}})",
     -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{"textDocument":)"
     R"({"uri":"URI"},"position":{"line":1e300,"character":0}}})",
     -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"workspace/executeCommand","params":)"
     R"({"command":"grindle.explain","arguments":["URI",2147483647]}})",
     -32602},
    {R"({"jsonrpc":"2.0","id":7,"method":"workspace/executeCommand","params":)"
     R"({"command":"grindle.explain","arguments":["URI",0]}})",
     -32602},  // line 1 holds no selector
};

TEST_F(LspTest, BadMessagesGetOneErrorEach) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  for (const BadCase& c : kBadCases) {
    std::string body = c.body;
    if (const std::size_t at = body.find("\"URI\""); at != std::string::npos)
      body.replace(at, 5, json(kFixtureUri).dump());
    SCOPED_TRACE(body);
    const std::vector<json> replies = SendRaw(body);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(c.code, replies[0]["error"]["code"]);
  }
  // Bad notifications are dropped without a word; the server still answers.
  EXPECT_TRUE(Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///x"}}}}).empty());
  EXPECT_TRUE(Notify("textDocument/didOpen", 5).empty());
  EXPECT_TRUE(Request("shutdown", nullptr)["result"].is_null());
}

// ---- Framing -------------------------------------------------------------------

std::FILE* InputOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(FramingTest, ReadsMessagesAndSkipsBadHeaders) {
  std::FILE* in = InputOf(
      "Content-Length: 2\r\n\r\n{}"
      "Content-Type: x\r\n\r\n"                 // no length
      "content-length:  3 \r\nX: y\r\n\r\n[1]"  // any case, more headers
      "Content-Length: 10\r\n\r\n{}");          // cut short
  std::string body;
  EXPECT_EQ(kMessageRead, ReadMessage(in, body));
  EXPECT_EQ("{}", body);
  EXPECT_EQ(kBadFrame, ReadMessage(in, body));
  EXPECT_EQ(kMessageRead, ReadMessage(in, body));
  EXPECT_EQ("[1]", body);
  EXPECT_EQ(kInputEnded, ReadMessage(in, body));
  std::fclose(in);
}

TEST(FramingTest, RunsUntilExit) {
  const std::string init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
  const std::string shutdown = R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})";
  const std::string exit = R"({"jsonrpc":"2.0","method":"exit"})";
  std::FILE* in = InputOf(Frame(init) + "Content-Length: x\r\n\r\n" + Frame(shutdown) +
                          Frame(exit) + Frame(init));
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(0, RunServer(in, out));
  std::rewind(out);
  std::string written(4096, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), out));
  EXPECT_NE(std::string::npos, written.find(R"("id":1)"));
  EXPECT_NE(std::string::npos, written.find(R"("code":-32700)"));  // the bad header
  EXPECT_NE(std::string::npos, written.find(R"({"id":2,"jsonrpc":"2.0","result":null})"));
  std::fclose(in);
  std::fclose(out);
}

TEST(ProtocolTest, UrisAndPositions) {
  EXPECT_EQ("/a b/Obits.txt", UriToPath("file:///a%20b/Obits.txt"));
  EXPECT_EQ("/x", UriToPath("file://localhost/x"));
  EXPECT_EQ("", UriToPath("untitled:Obits.txt"));
  EXPECT_EQ("file:///a%20b/%C3%A9.txt", PathToUri("/a b/\xC3\xA9.txt"));
  // Windows: the drive after a '/', its ':' written either way; '\\' as '/'.
  EXPECT_EQ("C:/a b/Obits.txt", UriToPath("file:///C%3A/a%20b/Obits.txt", true));
  EXPECT_EQ("c:/x", UriToPath("file:///c:/x", true));
  EXPECT_EQ("/c:/x", UriToPath("file:///c:/x", false));
  EXPECT_EQ("file:///C:/a%20b/Varnook.ini", PathToUri("C:\\a b\\Varnook.ini", true));
  EXPECT_EQ("file:///a%5Cb", PathToUri("/a\\b", false));
  const std::string text = "ab\r\n\xC3\xA9\xF0\x9F\x98\x80x\nlast";
  EXPECT_EQ(2u, OffsetOf(text, 0, 9));   // the end of a line, before its "\r\n"
  EXPECT_EQ(6u, OffsetOf(text, 1, 1));   // after the two-byte letter
  EXPECT_EQ(10u, OffsetOf(text, 1, 3));  // after the emoji, two UTF-16 units
  EXPECT_EQ(text.size(), OffsetOf(text, 9, 0));
  EXPECT_EQ(4, Utf16Length(LineOf(text, 1)));
}

// The server writes its diagnostics as text: every string as the library
// writes it, every byte alone and among others, UTF-8 and bytes that are not.
TEST(ProtocolTest, StringsAreWrittenAsTheJsonLibraryWritesThem) {
  std::vector<std::string> texts = {"",
                                    "plain words",
                                    "'$K' \"quoted\" \\ back\\slash",
                                    "tab\tline\nfeed\r\x01\x1f\x7f/",
                                    "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                    "Latin-1 \xE9t\xE9",
                                    "cut \xE2\x82",
                                    "\"escaped\" before caf\xC3\xA9 and \xE9t\xE9",
                                    "\xFF\xFE"
                                    "wide"};
  for (int c = 0; c < 256; ++c) {
    texts.push_back(std::string(1, static_cast<char>(c)));
    texts.push_back("a" + std::string(1, static_cast<char>(c)) + "\"z\x02");
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(json(text).dump(-1, ' ', true, json::error_handler_t::replace));
    const std::string expected =
        "[" + json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    std::string written = "[";
    AppendJsonString(written, text);
    EXPECT_EQ(expected, written);
    // In two pieces, cut anywhere: the same one string.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      written = "[";
      AppendJsonString(written, std::string_view(text).substr(0, cut),
                       std::string_view(text).substr(cut));
      EXPECT_EQ(expected, written) << "cut at " << cut;
    }
  }
}

// ---- Documents and diagnostics -----------------------------------------------

// text as an editor saves it in UTF-16, little-endian, with its byte order
// mark (text is ASCII).
std::string Utf16LittleEndian(std::string_view text) {
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

// The findings of grindle-check on the same file, "line:column: level: message [kind]".
std::vector<std::string> CheckerFindings(const std::string& file) {
  std::vector<std::string> lines;
  const std::string command = std::string(CHECK_PROGRAM) + " '" + file + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.starts_with(file + ":")) continue;  // Varnook.ini's go to its own document
    line = line.substr(file.size() + 1);
    line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

std::string Describe(const json& d) {
  static const char* kLevels[] = {"", "error", "warning", "note"};
  return std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ":" +
         std::to_string(d["range"]["start"]["character"].get<int>() + 1) + ": " +
         kLevels[d["severity"].get<int>()] + ": " + d["message"].get<std::string>() + " [" +
         d["code"].get<std::string>() + "]";
}

TEST_F(LspTest, DiagnosticsAreTheCheckersOnOpenAndOnEveryChange) {
  Initialize();
  const std::vector<json> opened = Open(kFixtureUri, ReadFile(kFixture));
  std::vector<std::string> published;
  for (const json& d : DiagnosticsFor(opened, kFixtureUri)) published.push_back(Describe(d));
  EXPECT_EQ(CheckerFindings(kFixture), published);
  const std::string settingsPath = std::filesystem::absolute("testdata/Varnook.ini").string();
  const json settings = DiagnosticsFor(opened, PathToUri(settingsPath));
  ASSERT_EQ(1u, settings.size());
  EXPECT_EQ("setting-below-minimum", settings[0]["code"]);

  // The unsaved buffer: the unknown command on line 21 becomes a good one.
  const std::vector<json> changed =
      Notify("textDocument/didChange", {{"textDocument", {{"uri", kFixtureUri}, {"version", 2}}},
                                        {"contentChanges",
                                         {{{"range",
                                            {{"start", {{"line", 20}, {"character", 1}}},
                                             {"end", {{"line", 20}, {"character", 6}}}}},
                                           {"text", "End"}}}}});
  const json after = DiagnosticsFor(changed, kFixtureUri);
  EXPECT_EQ(published.size() - 1, after.size());
  for (const json& d : after) EXPECT_NE("unknown-command", d["code"]);
  // ": e rialgun * * * *": the misspelt weapon is the range, with the quick
  // fix's name.
  EXPECT_EQ(4, after[1]["range"]["start"]["character"]);
  EXPECT_EQ(11, after[1]["range"]["end"]["character"]);
  EXPECT_EQ("railgun", after[1]["data"]["suggestion"]);
}

// The mistakes the engine loads in silence, as the checker finds them, at
// the same places.
TEST_F(LspTest, SilentMistakesAsTheCheckerFindsThem) {
  Initialize();
  const std::string file = std::filesystem::absolute("../check/testdata/mistakes.txt").string();
  std::vector<std::string> published;
  for (const json& d : DiagnosticsFor(Open(PathToUri(file), ReadFile(file)), PathToUri(file)))
    published.push_back(Describe(d));
  EXPECT_EQ(CheckerFindings(file), published);
  EXPECT_LE(12u, published.size());
}

// The editor decodes a file saved as UTF-16; the server reads the bytes on
// disk, which the engine would read, and names their encoding at line 1.
TEST_F(LspTest, EncodingOnDiskIsNamed) {
  Initialize();
  const TempDir dir;
  const std::string text = ": * * * * * *\n$V died\n";
  const std::string wide = Utf16LittleEndian(text);
  const std::string uri = PathToUri(dir.Write("Obits.txt", wide));
  const json diagnostics = DiagnosticsFor(Open(uri, text), uri);
  ASSERT_LE(1u, diagnostics.size());
  EXPECT_EQ("file-encoding", diagnostics[0]["code"]);
  EXPECT_EQ(0, diagnostics[0]["range"]["start"]["line"]);
  EXPECT_EQ(0, diagnostics[0]["range"]["start"]["character"]);
  EXPECT_EQ(1, diagnostics[0]["severity"]);
  // Saved as UTF-8, the finding goes with the next check.
  dir.Write("Obits.txt", text);
  const json after = DiagnosticsFor(
      Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                        {"contentChanges", {{{"text", text + "\n"}}}}}),
      uri);
  for (const json& d : after) EXPECT_NE("file-encoding", d["code"]);
}

// A file saved a while ago is not read again on every change, but again
// as soon as it changed on disk, though at the same size.
TEST_F(LspTest, EncodingOnDiskFollowsTheFile) {
  Initialize();
  const TempDir dir;
  const std::string text = ": * * * * * *\n$V died\n";
  const std::string wide = Utf16LittleEndian(text);
  const std::string path = dir.Write("Obits.txt", wide);
  const auto savedAgo = [&path](int seconds) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
  };
  savedAgo(60);
  const std::string uri = PathToUri(path);
  EXPECT_EQ("file-encoding", DiagnosticsFor(Open(uri, text), uri)[0]["code"]);
  dir.Write("Obits.txt", text + "#" + std::string(wide.size() - text.size() - 2, 'x') + "\n");
  savedAgo(30);
  const json after = DiagnosticsFor(
      Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                        {"contentChanges", {{{"text", text + "\n"}}}}}),
      uri);
  for (const json& d : after) EXPECT_NE("file-encoding", d["code"]);
}

// A finding's range is the text the engine names, in UTF-16 units: the
// '$' of "$Z" after an emoji (two units, four bytes) and a blank.
TEST_F(LspTest, RangesCountUtf16Units) {
  Initialize();
  const std::string uri = "untitled:utf16";
  const std::vector<json> opened = Open(uri, ": * * * * * *\n$V \xf0\x9f\x98\x80 $Z\n");
  bool seen = false;
  for (const json& d : DiagnosticsFor(opened, uri)) {
    if (d["code"] != "unknown-specifier") continue;
    seen = true;
    EXPECT_EQ(1, d["range"]["start"]["line"]);
    EXPECT_EQ(6, d["range"]["start"]["character"]);
    EXPECT_EQ(7, d["range"]["end"]["character"]);
  }
  EXPECT_TRUE(seen);
}

// The checker's places and words are the editor's: a misspelt command at
// its word with the command as the fix, the third of three unreadable
// fields at its own range, a full selector with its line and limit.
TEST_F(LspTest, RangesAndWordsAreTheCheckers) {
  Initialize();
  const std::string uri = "untitled:places";
  std::string text = ":Conect\n: e xale * xale xale *\n$V x\n: * * * * * *\n";
  for (int i = 0; i < 21; ++i) text += "$V died\n";
  const json found = DiagnosticsFor(Open(uri, text), uri);
  std::vector<std::tuple<std::string, int, int, int>> ranges;  // kind, line, start, end
  std::string full;
  for (const json& d : found) {
    ranges.emplace_back(d["code"], d["range"]["start"]["line"], d["range"]["start"]["character"],
                        d["range"]["end"]["character"]);
    if (d["code"] == "unknown-command") {
      EXPECT_EQ("Connect", d["data"]["suggestion"]);
    }
    if (d["code"] == "too-many-messages") full = d["message"];
  }
  for (const auto& wanted : {std::make_tuple(std::string("unknown-command"), 0, 1, 7),
                             std::make_tuple(std::string("selector-field"), 1, 4, 8),
                             std::make_tuple(std::string("selector-field"), 1, 16, 20)}) {
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), wanted), ranges.end()) << std::get<0>(wanted);
  }
  EXPECT_NE(std::string::npos,
            full.find("the selector at line 4 already holds 20 templates, the most that "
                      "MaxObitMessages=20 allows"))
      << full;
}

// Typing inside a line mostly leaves every finding as it was: nothing is
// sent again. A line break moves the findings below it.
TEST_F(LspTest, FindingsArePublishedWhenTheyChange) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  const auto insert = [this](int line, int character, const std::string& text) {
    const json at = {{"line", line}, {"character", character}};
    return Notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", kFixtureUri}, {"version", 2}}},
         {"contentChanges", {{{"range", {{"start", at}, {"end", at}}}, {"text", text}}}}});
  };
  EXPECT_TRUE(insert(0, 5, "x").empty());  // in a comment
  const json moved = DiagnosticsFor(insert(0, 0, "\n"), kFixtureUri);
  EXPECT_EQ("unknown-command", moved.back()["code"]);
  EXPECT_EQ(21, moved.back()["range"]["start"]["line"]);
  // The same findings, but the line of one of them is longer: its range is.
  const json longer = DiagnosticsFor(insert(21, 6, "s"), kFixtureUri);
  EXPECT_EQ(7, longer.back()["range"]["end"]["character"]);
}

// A notification is framed at its length when escapes make it longer
// than the room it was given, by a digit (20 findings that each quote a
// name of 150 quotes, each quote written as two bytes), and when it is
// shorter by one (none, for a short URI).
TEST_F(LspTest, PublishedNotificationsAreFramedAtTheirLength) {
  Initialize();
  const std::string name(150, '"');
  std::string text = ": e rocket * * * *\n";
  for (int i = 0; i < 20; ++i) text += "$V met %" + name + "%\n";
  int found = 0;
  for (const json& d : DiagnosticsFor(Open("a:", text), "a:"))
    found += d["message"] == "Substitution '" + name + "' not defined!";
  EXPECT_EQ(20, found);
  const std::vector<json> closed =
      Notify("textDocument/didClose", {{"textDocument", {{"uri", "a:"}}}});
  EXPECT_TRUE(DiagnosticsFor(closed, "a:").empty());
}

struct EditCase {
  const char* before;
  int startLine, startChar, endLine, endChar;
  const char* text;
  const char* after;
};
const EditCase kEditCases[] = {
    {"abc\ndef\n", 0, 1, 0, 2, "X", "aXc\ndef\n"},
    {"abc\ndef\n", 0, 2, 1, 1, "", "abef\n"},    // across lines
    {"abc\r\ndef", 0, 3, 1, 0, "|", "abc|def"},  // the "\r\n" replaced
    {"\xC3\xA9\xF0\x9F\x98\x80z", 0, 3, 0, 4, "Z", "\xC3\xA9\xF0\x9F\x98\x80Z"},  // UTF-16
    {"abc", 5, 0, 9, 9, "!", "abc!"},                                             // beyond the end
    {"abc", 0, 2, 0, 1, "", "abc"},  // end before start
};

TEST_F(LspTest, IncrementalChanges) {
  Initialize();
  const std::string uri = "untitled:edits";
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.before);
    Open(uri, c.before);
    Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges",
             {{{"range",
                {{"start", {{"line", c.startLine}, {"character", c.startChar}}},
                 {"end", {{"line", c.endLine}, {"character", c.endChar}}}}},
               {"text", c.text}}}}});
    EXPECT_EQ(c.after, st_.Documents[uri].Text);
  }
  Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                    {"contentChanges", {{{"text", "whole"}}}}});
  EXPECT_EQ("whole", st_.Documents[uri].Text);
}

// Varnook.ini beside the file sizes the tables: an open, unsaved
// Varnook.ini counts over the file on disk, and any change of it rechecks.
TEST_F(LspTest, VarnookChangesRecheckOpenFiles) {
  TempDir dir;
  const std::string defs = dir.Write("Obits.txt", "");
  const std::string settings = dir.Write("Varnook.ini", "MaxObitMessages=10\n");
  std::string many = ": * * * * * *\n";
  for (int i = 0; i < 11; ++i) many += "$V died\n";
  Initialize();
  EXPECT_EQ(1u, DiagnosticsFor(Open(PathToUri(defs), many), PathToUri(defs)).size());

  // Opened in the editor with a larger value: no longer too many messages.
  const std::vector<json> opened = Open(PathToUri(settings), "MaxObitMessages=11\n");
  EXPECT_TRUE(DiagnosticsFor(opened, PathToUri(defs)).empty());
  // It is no definition file: nothing to hover, and the other keeps its own
  // engine and analysis.
  EXPECT_TRUE(
      Request("textDocument/hover", {{"textDocument", {{"uri", PathToUri(settings)}}},
                                     {"position", {{"line", 0}, {"character", 1}}}})["result"]
          .is_null());
  EXPECT_FALSE(
      Request("textDocument/hover", {{"textDocument", {{"uri", PathToUri(defs)}}},
                                     {"position", {{"line", 0}, {"character", 1}}}})["result"]
          .is_null());
  // Closed again: the file on disk counts.
  const std::vector<json> closed =
      Notify("textDocument/didClose", {{"textDocument", {{"uri", PathToUri(settings)}}}});
  EXPECT_EQ(1u, DiagnosticsFor(closed, PathToUri(defs)).size());
  // Changed on disk, told by a file event.
  dir.Write("Varnook.ini", "MaxObitMessages=12\n");
  const std::vector<json> watched =
      Notify("workspace/didChangeWatchedFiles",
             {{"changes", {{{"uri", PathToUri(settings)}, {"type", 2}}}}});
  EXPECT_TRUE(DiagnosticsFor(watched, PathToUri(defs)).empty());
}

// ---- What an author asks at a position ----------------------------------------
// Positions are 0-based lines of testdata/Obits.txt (its editor line - 1).

struct HoverCase {
  int line, character;
  const char* expected;  // a part of the hover text; "" for no hover
};
const HoverCase kHoverCases[] = {
    {8, 3, "answers 54 of the 1836 deaths of grindle's default run"},
    {16, 2, "**Selector** with 1 message: answers 810 of the 1836"},
    {16, 2, "loses 54 to line 9, e.g. death by another player by Rocket Launcher"},
    {16, 2, "loses 918 to line 15"},  // the weapon not understood takes all
    {9, 9, "**Substitution** `[pal]` at line 4, 2 entries:\n- friend\n- old buddy"},
    {13, 2, "`[pal]` at line 4"},
    {9, 30, "`$SHEK`: he, she or it, by the killer's gender"},
    {10, 8, "`$G`: destroyed, gibbed or mega-gibbed, by the body state"},
    {10, 14, "`$K`: the killer's name"},
    {9, 0, "`$V`: the victim's name"},
    {19, 11, "`$HIS`: his, her or its, by the player's gender"},  // a join message
    {19, 0, "`$N`: the player's name"},
    {0, 3, ""},
    {15, 22, ""},  // %fred% names nothing
};

TEST_F(LspTest, Hover) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  Open("untitled:other", ": * * * * * *\n");  // the engine now holds another file
  for (const HoverCase& c : kHoverCases) {
    SCOPED_TRACE(testing::Message() << c.line << ":" << c.character);
    const json result = At("textDocument/hover", c.line, c.character)["result"];
    if (*c.expected == '\0') {
      EXPECT_TRUE(result.is_null()) << result;
      continue;
    }
    ASSERT_TRUE(result.is_object()) << result;
    const std::string text = result["contents"]["value"];
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text;
  }
}

TEST_F(LspTest, DefinitionAndReferences) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  for (int line : {9, 13, 3}) {  // %pal%, [pal] under a selector, [pal] itself
    const json result = At("textDocument/definition", line, line == 9 ? 9 : 2)["result"];
    EXPECT_EQ(kFixtureUri, result["uri"]);
    EXPECT_EQ(3, result["range"]["start"]["line"]) << line;
  }
  EXPECT_TRUE(At("textDocument/definition", 15, 22)["result"].is_null());
  const json all =
      At("textDocument/references", 3, 2, {{"context", {{"includeDeclaration", true}}}})["result"];
  std::vector<std::pair<int, int>> found;
  for (const json& l : all)
    found.push_back({l["range"]["start"]["line"], l["range"]["start"]["character"]});
  EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}, {13, 0}, {9, 7}}), found);
  EXPECT_EQ(2u, At("textDocument/references", 9, 8,
                   {{"context", {{"includeDeclaration", false}}}})["result"]
                    .size());
}

struct CompletionCase {
  int line, character;
  const char* label;
  const char* detail;  // "" when the label must not be offered
};
const CompletionCase kCompletionCases[] = {
    {8, 5, "rocket", "Rocket Launcher"},
    {8, 5, "r_splash", "Rocket Launcher Splash"},
    {8, 5, "hg_splash", "Hand Grenade Splash"},
    {8, 5, "*", "any weapon"},
    {8, 3, "w", "Environment"},
    {8, 3, "rocket", ""},
    {16, 13, "m", "Megagib"},
    {20, 2, "Connect", "command"},
    {9, 30, "$SHEK", "he, she or it, by the killer's gender"},
    {19, 12, "$HIS", "his, her or its, by the player's gender"},
    {19, 12, "$HISK", ""},  // not in a join message
    {9, 9, "pal%", "Substitution"},
    {5, 4, "pal%", ""},  // not after '%'
};

TEST_F(LspTest, Completion) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  for (const CompletionCase& c : kCompletionCases) {
    SCOPED_TRACE(testing::Message() << c.line << ":" << c.character << " " << c.label);
    const json items = At("textDocument/completion", c.line, c.character)["result"];
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&c](const json& i) { return i["label"] == c.label; });
    if (*c.detail == '\0') {
      EXPECT_EQ(items.end(), found);
      continue;
    }
    ASSERT_NE(items.end(), found) << items;
    EXPECT_EQ(c.detail, (*found)["detail"]);
  }
}

// Every word that completion offers is one the engine reads back as the
// same thing: no finding for any of them.
TEST_F(LspTest, EveryOfferedWordIsTheEngines) {
  Initialize();
  const std::string uri = "untitled:words";
  const auto labels = [this, &uri](const std::string& text, int line, int character) {
    Open(uri, text);
    std::vector<std::string> out;
    const json items =
        Request("textDocument/completion",
                {{"textDocument", {{"uri", uri}}},
                 {"position", {{"line", line}, {"character", character}}}})["result"];
    for (const json& item : items) out.push_back(item["label"]);
    EXPECT_FALSE(out.empty()) << text << " at " << line << ":" << character;
    return out;
  };
  std::string file;
  for (const std::string& w : labels(":", 0, 1)) file += ":" + w + "\n";
  for (int field = 0; field < 6; ++field) {
    std::string before = ": ";
    for (int i = 0; i < field; ++i) before += "* ";
    for (const std::string& w : labels(before, 0, static_cast<int>(before.size()))) {
      std::string line = ":";
      for (int i = 0; i < 6; ++i) line += " " + (i == field ? w : std::string("*"));
      file += line + "\n$V\n";
    }
  }
  for (const std::string& w : labels(": * * * * * *\n$", 1, 1)) file += w + "\n";
  file += ":Connect\n";
  for (const std::string& w : labels(":Connect\n$", 1, 1)) file += w + "\n";
  const json diagnostics = DiagnosticsFor(Open(uri, file), uri);
  for (const json& d : diagnostics)  // the file covers no death: warnings only
    EXPECT_LE(2, d["severity"]) << Describe(d) << "\n" << file;
}

// A diagnostic that carries a replacement in its data becomes a quick fix;
// a selector line offers "explain", which renders its messages.
TEST_F(LspTest, CodeActionsAndExplain) {
  Initialize();
  Open(kFixtureUri, ReadFile(kFixture));
  const json range = {{"start", {{"line", 14}, {"character", 4}}},
                      {"end", {{"line", 14}, {"character", 11}}}};
  const json diagnostic = {{"range", range},
                           {"message", "did you mean railgun?"},
                           {"data", {{"suggestion", "railgun"}}}};
  const json actions =
      Request("textDocument/codeAction",
              {{"textDocument", {{"uri", kFixtureUri}}},
               {"range", range},
               {"context",
                {{"diagnostics", {diagnostic, {{"range", range}, {"message", "x"}}}}}}})["result"];
  ASSERT_EQ(2u, actions.size());
  EXPECT_EQ("quickfix", actions[0]["kind"]);
  const json edit = actions[0]["edit"]["changes"][kFixtureUri][0];
  EXPECT_EQ(range, edit["range"]);
  EXPECT_EQ("railgun", edit["newText"]);
  EXPECT_EQ("grindle.explain", actions[1]["command"]["command"]);

  const json lenses = Request("textDocument/codeLens", {{"textDocument", {{"uri", kFixtureUri}}}});
  EXPECT_EQ(4u, lenses["result"].size());
  const json explained = Request("workspace/executeCommand", {{"command", "grindle.explain"},
                                                              {"arguments", {kFixtureUri, 11}}});
  const std::string text = explained["result"];
  EXPECT_NE(std::string::npos,
            text.find("For the death: death by another player by Rocket Launcher Splash, male "
                      "killer, male victim, Quad, Normal:\n- Victim caught his splash"))
      << text;
}

}  // namespace
}  // namespace grindle::lsp
