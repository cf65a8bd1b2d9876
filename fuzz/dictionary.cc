// SPDX-License-Identifier: MIT
// Prints the dictionary of the fuzz programs (libFuzzer's -dict format): the
// words that the formats they read are made of, so that the fuzzer puts a
// whole command, field, specifier or method into an input at once instead of
// finding it a byte at a time.
//
// What the engine lists in a table of its own (settings keys, specifiers,
// the checker's kinds) comes from that table. The other words are written
// here once, and each list is held to the reader it feeds: every command,
// weapon, field letter and argument keyword the engine knows must be read
// from one of the words, and every word must be read as something. A word
// list that falls behind the engine ends this program with a message, and
// fuzz/run.sh with it.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "args/args.h"
#include "check/check.h"
#ifdef GRINDLE_FUZZ_LSP
#include "lsp/server.h"
#endif
#include "obit/definitions.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "text/codes.h"
#include "text/match.h"

using namespace grindle;

namespace {

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz dictionary: %s\n", what.c_str());
  std::exit(1);
}

// One entry, in double quotes, with every byte outside printable ASCII, a
// quote and a backslash written as \xNN.
void Word(std::string_view word) {
  std::string line = "\"";
  for (unsigned char c : word) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    line += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? std::string(1, c) : escaped;
  }
  std::printf("%s\"\n", line.c_str());
}

// Commands of the definition file. A selector is ':' and a blank.
constexpr std::string_view kCommands[] = {
    ": ", ":End", ":Welcome", ":Connect", ":Disconnect", ":Substitutions", ":Include",
};

void CommandWords() {
  std::set<int> read;
  for (std::string_view w : kCommands) {
    const int command = obit::ClassifyCommand(w.substr(1));
    Require(command != obit::kUnknownCommand, "no command: " + std::string(w));
    read.insert(command);
    Word(w);
  }
  for (int c = obit::kSelectorCommand; c < obit::kUnknownCommand; ++c)
    Require(read.contains(c), "no word for command " + std::to_string(c));
}

// The weapon words as the reader tries them (each a prefix of what an
// author writes), and '*'.
constexpr std::string_view kWeapons[] = {
    "sup", "sh", "bfg_b", "bfg_l", "bfg_e", "bl", "hy", "ha", "hg_s", "hg_h",
    "gr",  "g_", "ro",    "r_",    "ra",    "c",  "m",  "te", "lav",  "las",
    "ex",  "we", "wa",    "sl",    "sui",   "f",  "to", "sq", "e",    "*",
};

// The single letters of the other five fields.
constexpr std::string_view kLetters[] = {"E", "S", "W", "M", "F", "N", "Q", "G", "*"};

// Every code of a family that has a name of its own (the fallback is the
// name of code 0) must be what the reader makes of one of words.
template <std::size_t N>
void RequireFamily(const char* family, int (*parse)(std::string_view), const char* (*name)(int),
                   const std::string_view (&words)[N]) {
  std::set<int> read;
  for (std::string_view w : words) read.insert(parse(w));
  for (int code = 1; code < 128; ++code) {
    if (std::string_view(name(code)) == name(0)) continue;
    Require(read.contains(code), std::string("no word for ") + family + " " + name(code));
  }
}

void FieldWords() {
  for (std::string_view w : kWeapons) {
    Require(text::ParseWeaponType(w) != 0, "no weapon: " + std::string(w));
    Word(w);
  }
  RequireFamily("weapon", text::ParseWeaponType, text::WeaponName, kWeapons);
  RequireFamily("killer type", text::ParseKillerType, text::KillerTypeName, kLetters);
  RequireFamily("gender", text::ParseGender, text::GenderName, kLetters);
  RequireFamily("power", text::ParsePowerType, text::PowerName, kLetters);
  RequireFamily("body state", text::ParseBodyState, text::BodyStateName, kLetters);
  for (std::string_view w : kLetters) Word(w);
  Word(": * * * * * *");  // a whole selector line
}

void SpecifierWords() {
  std::set<std::string_view> seen;
  for (obit::TemplateKind kind : {obit::kObituaryTemplate, obit::kJoinTemplate}) {
    for (const obit::Specifier& s : obit::Specifiers(kind)) {
      if (!seen.insert(s.Token).second) continue;
      Word(s.Token);
      if (s.AfterPercent) Word("%" + std::string(s.Token.substr(1)));
    }
  }
}

// Markup, and the pieces of lines that every reader splits at.
void MarkupWords() {
  constexpr std::string_view kMarkers[] = {"<b>", "</b>"};
  for (std::string_view m : kMarkers) {
    std::string text(m);
    Require(text::ApplyHighlight(text.data()) == 0, "no marker: " + std::string(m));
    Word(m);
  }
  constexpr std::string_view kPieces[] = {
      "\n",           "\r\n", "\r", "\t", "#", "[", "]", "%", "$", std::string_view("\0", 1),
      "\xef\xbb\xbf",  // a UTF-8 byte order mark
  };
  for (std::string_view p : kPieces) Word(p);
}

void SettingsWords() {
  for (std::string_view key : obit::SettingKeys()) Word(std::string(key) + "=");
}

// grindle's arguments: each keyword is read with a value it accepts.
void ArgumentWords() {
  const std::pair<std::string_view, std::string_view> kArguments[] = {
      {"kgen=", "m"},    {"vgen=", "f"},    {"power=", "q"}, {"bstate=", "g"}, {"killertype=", "e"},
      {"weapon=", "ro"}, {"repeats=", "2"}, {"all", ""},     {"none", ""},
  };
  for (const auto& [word, value] : kArguments) {
    args::TestSelection selection;
    bool none = false;
    std::string error;
    Require(
        args::ReadSelectionArgument(std::string(word) + std::string(value), selection, none, error),
        "no argument: " + std::string(word));
    Word(word);
  }
}

// grindle-check's kinds, for "# grindle-check: ignore KIND" lines.
void CheckWords() {
  Word("# grindle-check: ignore ");
  for (const check::KindInfo& kind : check::Kinds()) Word(kind.Name);
}

#ifdef GRINDLE_FUZZ_LSP
// grindle-lsp: every request method must be one the server answers (not
// "method not found"); notifications and the protocol's own words follow.
constexpr std::string_view kRequests[] = {
    "initialize",
    "shutdown",
    "textDocument/hover",
    "textDocument/definition",
    "textDocument/references",
    "textDocument/completion",
    "textDocument/codeAction",
    "textDocument/codeLens",
    "workspace/executeCommand",
};
constexpr std::string_view kNotifications[] = {
    "initialized",
    "exit",
    "textDocument/didOpen",
    "textDocument/didChange",
    "textDocument/didSave",
    "textDocument/didClose",
    "workspace/didChangeWatchedFiles",
};
constexpr std::string_view kProtocol[] = {
    "Content-Length: ",  "\r\n\r\n",       "{\"jsonrpc\":\"2.0\",",
    "\"id\":",           "\"method\":",    "\"params\":",
    "\"textDocument\":", "\"uri\":",       "\"file:///",
    "\"text\":",         "\"version\":",   "\"position\":",
    "\"line\":",         "\"character\":", "\"range\":",
    "\"start\":",        "\"end\":",       "\"contentChanges\":",
    "\"command\":",      "\"arguments\":", "\"context\":",
    "\"diagnostics\":",  "\"changes\":",   "grindle.explain",
    "Obits.txt",         "Varnook.ini",
};

void LspWords() {
  for (std::string_view method : kRequests) {
    lsp::Server server;
    server.Initialized = method != "initialize";
    lsp::HandleMessage(server, R"({"jsonrpc":"2.0","id":1,"method":")" + std::string(method) +
                                   R"(","params":{}})");
    Require(server.Outbox.find("-32601") == std::string::npos,
            "no request: " + std::string(method));
    Word(method);
  }
  for (std::string_view method : kNotifications) Word(method);
  for (std::string_view word : kProtocol) Word(word);
}
#endif

}  // namespace

int main() {
  CommandWords();
  FieldWords();
  SpecifierWords();
  MarkupWords();
  SettingsWords();
  ArgumentWords();
  CheckWords();
#ifdef GRINDLE_FUZZ_LSP
  LspWords();
#endif
  return 0;
}
