// SPDX-License-Identifier: MIT
// Runs grindle-lsp on arbitrary message sequences and checks what every
// client relies on: each reply is well-formed JSON in a proper frame, and
// every request gets exactly one response, whatever came before it.
//
// Input: one message body per line, after an initialize the server gets
// first; or, when the input begins with "Content-Length", a byte stream
// read through the server's own framing until "exit" or its end.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "lsp/server.h"

using namespace grindle;

namespace {

using json = nlohmann::json;

// The id of a message the server must answer, or null.
json RequestId(std::string_view body) {
  const json message = json::parse(body, nullptr, false);
  if (!message.is_object() || !message.contains("id") || !message.contains("method")) return {};
  return message["id"];
}

// Takes the framed replies from the outbox; returns how many answer id.
int TakeReplies(lsp::Server& st, const json& id) {
  int answers = 0;
  std::string_view box = st.Outbox;
  while (!box.empty()) {
    FUZZ_CHECK(box.starts_with("Content-Length: "));
    const std::size_t end = box.find("\r\n\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    const std::size_t length = std::stoul(std::string(box.substr(16, end - 16)));
    FUZZ_CHECK(end + 4 + length <= box.size());
    const json reply = json::parse(box.substr(end + 4, length), nullptr, false);
    FUZZ_CHECK(reply.is_object());
    if (!reply.contains("method") && reply.contains("id") && reply["id"] == id) ++answers;
    box.remove_prefix(end + 4 + length);
  }
  st.Outbox.clear();
  return answers;
}

void RunLines(std::string_view input) {
  lsp::Server st;
  lsp::HandleMessage(st, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  TakeReplies(st, 0);
  while (!input.empty() && !st.Exited) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string body(input.substr(0, end));  // exact size, for AddressSanitizer
    input.remove_prefix(std::min(end + 1, input.size()));
    const json id = RequestId(body);
    lsp::HandleMessage(st, body);
    const int answers = TakeReplies(st, id);
    if (id.is_number_integer() || id.is_string()) FUZZ_CHECK(answers == 1);
  }
}

void RunStream(std::string_view input) {
  std::string bytes(input);
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
  static std::FILE* out = std::fopen("/dev/null", "w");
  FUZZ_CHECK(in != nullptr && out != nullptr);
  lsp::RunServer(in, out);
  std::fclose(in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("Content-Length"))
    RunStream(input);
  else
    RunLines(input);
  return 0;
}
