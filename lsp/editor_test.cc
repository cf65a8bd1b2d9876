// SPDX-License-Identifier: MIT
// The editor server's reading of a file's structure, at the protocol level:
// semantic tokens, the outline and folds, highlights, rename and pulled
// diagnostics, on editors/testdata/Obits.txt (a line of every kind) and on
// the shipped example.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "check/chars.h"
#include "lsp/analysis.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "obit/obit.h"
#include "obit/template.h"

namespace grindle::lsp {
namespace {

using json = nlohmann::json;

// These tests drive the server in process: a JSON message goes into HandleMessage, and the replies
// are cut out of the Outbox. The fixture initializes a server and opens kLines before each of its
// tests, so that later requests find the document. Answers are held against fixed positions in
// kLines, against the engine's own specifiers, or, for renames, against what the engine loads and
// renders from the edited text. The paths are resolved from the working directory at start-up, so
// the tests must run in a directory beside editors/ and examples/.
const std::string kLines = std::filesystem::absolute("../editors/testdata/Obits.txt").string();
const std::string kPieces = std::filesystem::absolute("../editors/testdata/pieces.txt").string();
const std::string kExample = std::filesystem::absolute("../examples/Obits.txt").string();

// Binary mode keeps line ends and bytes as they stand, so that positions counted here agree with
// the server's. A file that cannot be opened reads as "", which shows up only in the checks that
// use the text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One decoded semantic token.
struct Token {
  // Absolute and 0-based once Decode has summed the deltas; Start and Length count UTF-16 units.
  int Line, Start, Length;
  std::string Type;
  std::vector<std::string> Modifiers;
};

class EditorTest : public testing::Test {
 protected:
  // The handshake comes first because its answer holds the legend that Decode needs to name token
  // types and modifiers.
  void SetUp() override {
    const json init = Request("initialize", {{"capabilities", json::object()}});
    capabilities_ = init["result"]["capabilities"];
    Open(kLines);
  }

  // Hands the server one message and returns all that it wrote in answer, notifications and its
  // own requests included, in the order written.
  std::vector<json> Send(const json& message) {
    HandleMessage(st_, message.dump());
    std::vector<json> out;
    // A view into the Outbox itself, so the Outbox may be cleared only after the loop has parsed
    // the last message.
    std::string_view box = st_.Outbox;
    while (!box.empty()) {
      const std::size_t headerEnd = box.find("\r\n\r\n");
      // "Content-Length: " is 16 characters long and must be the first header. For
      // "Content-Length: 52" headerEnd is 18, the digits are the two characters from 16, the body
      // starts at 22, and 74 bytes are dropped before the next message.
      const std::size_t length = std::stoul(std::string(box.substr(16, headerEnd - 16)));
      out.push_back(json::parse(box.substr(headerEnd + 4, length)));
      box.remove_prefix(headerEnd + 4 + length);
    }
    // Without this the next Send would return these messages a second time.
    st_.Outbox.clear();
    return out;
  }
  // Returns the response that bears this request's id. A message with a "method" is a request of
  // the server's own, whose id may happen to be the same, so it is passed over. With no response
  // the test is marked failed and the caller gets a null value.
  json Request(const std::string& method, const json& params) {
    for (const json& r :
         Send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}}))
      if (r.contains("id") && r["id"] == id_ && !r.contains("method")) return r;
    ADD_FAILURE() << "no response to " << method;
    return {};
  }
  // Opens the file with its text from disk and returns what the server sent on its own account,
  // such as published diagnostics. Tests also call it again on a path already open, with a new
  // version.
  std::vector<json> Open(const std::string& path, int version = 1) {
    return Send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params",
                  {{"textDocument",
                    {{"uri", PathToUri(path)},
                     {"languageId", "grindle"},
                     {"version", version},
                     {"text", ReadFile(path)}}}}}});
  }
  static json Doc(const std::string& path) { return {{"uri", PathToUri(path)}}; }
  // A request about a position, 0-based as the protocol has it. Further parameters, such as a
  // rename's newName, come in through extra, which is a copy and can be added to.
  json At(const std::string& method, const std::string& path, int line, int character,
          json extra = json::object()) {
    extra["textDocument"] = Doc(path);
    extra["position"] = {{"line", line}, {"character", character}};
    return Request(method, extra);
  }

  // Undoes the protocol's packing: five integers a token, namely line delta, start delta, length,
  // type index and modifier bits.
  std::vector<Token> Decode(const json& data) const {
    const json& legend = capabilities_["semanticTokensProvider"]["legend"];
    std::vector<Token> out;
    int line = 0, start = 0;
    // The bound asks for a whole group of five, so an empty array gives no tokens and an
    // incomplete last group is not read.
    for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
      line += data[i].get<int>();
      start = data[i].get<int>() == 0 ? start + data[i + 1].get<int>() : data[i + 1].get<int>();
      Token t{
          line, start, data[i + 2].get<int>(), legend["tokenTypes"][data[i + 3].get<int>()], {}};
      // Bit n stands for entry n of the legend, so a value of 5 gives entries 0 and 2. Modifiers
      // therefore come out in legend order, which the names built by TokenAt depend on.
      for (std::size_t bit = 0; bit < legend["tokenModifiers"].size(); ++bit)
        if (data[i + 4].get<int>() & (1 << bit))
          t.Modifiers.push_back(legend["tokenModifiers"][bit]);
      out.push_back(t);
    }
    return out;
  }
  std::vector<Token> Tokens(const std::string& path) {
    return Decode(Request("textDocument/semanticTokens/full",
                          {{"textDocument", Doc(path)}})["result"]["data"]);
  }

  // Send and Request talk to this server alone; a test that needs another one swaps it in here.
  Server st_;
  json capabilities_;
  // Raised before each request and not reset when servers are swapped, so no id comes twice within
  // a test.
  int id_ = 0;
};

// What a token at a position is: "type" and its modifiers after '.', or
// "none".
std::string TokenAt(const std::vector<Token>& tokens, int line, int character) {
  // The first token that covers the position wins. The end is exclusive: a token at 1 of length 6
  // covers characters 1 to 6, not 7.
  for (const Token& t : tokens) {
    if (t.Line != line || character < t.Start || character >= t.Start + t.Length) continue;
    std::string name = t.Type;
    for (const std::string& m : t.Modifiers) name += "." + m;
    return name;
  }
  return "none";
}

TEST_F(EditorTest, SemanticTokensSayWhatEachPieceIs) {
  // The places and pieces that the Vim syntax and the TextMate grammar are
  // held to as well.
  const std::vector<Token> tokens = Tokens(kLines);
  // A file that cannot be opened gives no rows and so no mismatch; the count of rows below is what
  // catches that.
  std::ifstream pieces(kPieces);
  int rows = 0;
  for (std::string row; std::getline(pieces, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    int line = 0, character = 0;
    std::string expected;
    // Fields are parted by white space: a 0-based line, a character, and one word in the form
    // TokenAt returns.
    fields >> line >> character >> expected;
    EXPECT_EQ(expected, TokenAt(tokens, line, character)) << row;
    ++rows;
  }
  EXPECT_GE(rows, 30);
  // The start of a long line's second piece, read as a template of its own.
  EXPECT_EQ("macro.modification", TokenAt(tokens, 25, 255));
  // The range asks for lines 15 to 16 and gets exactly their tokens.
  const json range = {{"start", {{"line", 15}, {"character", 0}}},
                      {"end", {{"line", 16}, {"character", 3}}}};
  const std::vector<Token> part =
      Decode(Request("textDocument/semanticTokens/range",
                     {{"textDocument", Doc(kLines)}, {"range", range}})["result"]["data"]);
  std::vector<std::string> wanted, got;
  for (const Token& t : tokens)
    if (t.Line == 15 || t.Line == 16)
      wanted.push_back(std::to_string(t.Line) + ":" + std::to_string(t.Start));
  for (const Token& t : part) got.push_back(std::to_string(t.Line) + ":" + std::to_string(t.Start));
  EXPECT_EQ(wanted, got);
}

// The engine's specifiers of each kind, lower case and without their '$'.
std::vector<std::string> EngineSpecifiers(obit::TemplateKind kind) {
  // Sorted, as Alternatives sorts its list, so that the two compare whatever order each is written
  // in. Duplicates are kept, so a word listed twice on one side only is a mismatch.
  std::vector<std::string> out;
  for (const obit::Specifier& s : obit::Specifiers(kind)) {
    std::string word(s.Token.substr(1));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    out.push_back(word);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The words of an alternation between open and close, split at bar.
std::vector<std::string> Alternatives(const std::string& text, const std::string& open,
                                      const std::string& close, const std::string& bar) {
  // Ends at the first close after open, so the alternation must not hold a nested group that uses
  // the same closing text.
  const std::size_t begin = text.find(open);
  const std::size_t end = text.find(close, begin);
  std::vector<std::string> out;
  // A missing group gives an empty list, which then fails the comparison with the engine's
  // specifiers.
  if (begin == std::string::npos || end == std::string::npos) return out;
  const std::string list = text.substr(begin + open.size(), end - begin - open.size());
  // With list "k\|v" and bar "\|", at 0 yields "k", at 3 yields "v", and 6 is past the size of 4.
  // Since at may equal the size, a trailing bar yields an empty word rather than being overlooked.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t next = std::min(list.find(bar, at), list.size());
    out.push_back(list.substr(at, next - at));
    at = next + bar.size();
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The Vim syntax and the grammar list the specifiers themselves: they must
// be the engine's, kind by kind.
TEST(EditorFilesTest, SpecifiersAreTheEngines) {
  const std::string vim = ReadFile("../editors/vim/syntax/grindle.vim");
  const auto vimLine = [&vim](const std::string& group) {
    // The space after the group name keeps a longer name that begins with it from matching.
    const std::size_t at = vim.find("syn match " + group + " ");
    return at == std::string::npos ? "" : vim.substr(at, vim.find('\n', at) - at);
  };
  EXPECT_EQ(EngineSpecifiers(obit::kObituaryTemplate),
            Alternatives(vimLine("grindleSpecifier"), "\\%(", "\\)", "\\|"));
  EXPECT_EQ(EngineSpecifiers(obit::kJoinTemplate),
            Alternatives(vimLine("grindleJoinSpecifier"), "\\%(", "\\)", "\\|"));
  const json grammar = json::parse(ReadFile("../editors/vscode/syntaxes/grindle.tmLanguage.json"));
  // Finds the pattern by its scope name, not by its place in the list. Without such a pattern the
  // result is "", which Alternatives turns into an empty list.
  const auto grammarMatch = [&grammar](const char* kind) {
    for (const json& p : grammar["repository"][kind]["patterns"])
      if (p.value("name", "") == "support.variable.specifier.grindle")
        return p["match"].get<std::string>();
    return std::string();
  };
  EXPECT_EQ(EngineSpecifiers(obit::kObituaryTemplate),
            Alternatives(grammarMatch("obituary"), "(?i:", ")", "|"));
  EXPECT_EQ(EngineSpecifiers(obit::kJoinTemplate),
            Alternatives(grammarMatch("join"), "(?i:", ")", "|"));
}

// On every shipped example, tokens stay within their lines, in order,
// without overlapping, and every selector line begins with a keyword.
TEST_F(EditorTest, TokensOfTheExamplesAreWellFormed) {
  Open(kExample);
  const std::vector<Token> tokens = Tokens(kExample);
  static const std::string text = ReadFile(kExample);
  const check::LineMap lines(text);
  // With no tokens the loop below would check nothing and pass.
  ASSERT_FALSE(tokens.empty());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    EXPECT_GT(t.Length, 0);
    // Fatal, since the next check reads that very line. Tokens count lines from 0 and LineMap from
    // 1, hence the + 1.
    ASSERT_LT(t.Line, lines.LineCount());
    EXPECT_LE(t.Start + t.Length, Utf16Length(lines.Line(t.Line + 1)));
    // Tokens may touch but not overlap: after one at 3 of length 4, the next may start at 7 or
    // later.
    if (i > 0 && tokens[i - 1].Line == t.Line) {
      EXPECT_LE(tokens[i - 1].Start + tokens[i - 1].Length, t.Start);
    }
  }
  for (int line = 0; line < lines.LineCount(); ++line)
    if (lines.Line(line + 1).starts_with(": ")) {
      // Position 0 is the ':' itself.
      EXPECT_EQ("keyword", TokenAt(tokens, line, 0)) << line;
    }
}

// Keeps the server's order, so comparisons with it check the order of the symbols too.
std::vector<std::string> Names(const json& symbols) {
  std::vector<std::string> out;
  for (const json& s : symbols) out.push_back(s["name"]);
  return out;
}

TEST_F(EditorTest, OutlineIsATreeOfSectionsSelectorsAndSubstitutions) {
  // Lines here are 0-based, and a symbol's range ends on its last line: the Substitutions run from
  // 2 to 7, and the next section starts on 8.
  const json symbols =
      Request("textDocument/documentSymbol", {{"textDocument", Doc(kLines)}})["result"];
  EXPECT_EQ(
      (std::vector<std::string>{":Substitutions", ":Welcome 7", ":Connect", ":Disconnect",
                                "Selectors", ":Include other", ":Bogus", "Selectors", ":End"}),
      Names(symbols));
  const json& substitutions = symbols[0]["children"];
  EXPECT_EQ((std::vector<std::string>{"[Weapon]", "[pal]"}), Names(substitutions));
  EXPECT_EQ((std::vector<std::string>{"rocket", "<b>big</b> gun"}),
            Names(substitutions[0]["children"]));
  EXPECT_EQ(2, symbols[0]["range"]["start"]["line"]);
  EXPECT_EQ(7, symbols[0]["range"]["end"]["line"]);
  const json& selectors = symbols[4]["children"];
  ASSERT_EQ(2u, selectors.size());
  // The name is put together from display names, while the detail keeps the line as typed, its
  // surplus seventh word included. A word that is not known appears in quotes, as 'bogus' does
  // below.
  EXPECT_EQ("Enemy by Rocket Launcher, Any Power, any killer, any victim, Any Body State",
            selectors[0]["name"]);
  EXPECT_EQ(": e rocket * * * * extra", selectors[0]["detail"]);
  // A copy line such as [weapon] is a child among the messages, in file order, and tags stay in
  // the names.
  EXPECT_EQ(
      (std::vector<std::string>{"$V ate %WEAPON% of $K", "[weapon]", "$V was $G by <b>$K</b>"}),
      Names(selectors[0]["children"]));
  EXPECT_EQ(15, selectors[0]["range"]["start"]["line"]);
  EXPECT_EQ(18, selectors[0]["range"]["end"]["line"]);
  EXPECT_EQ("Enemy by 'bogus', Quad, any killer, male victim, Gib", selectors[1]["name"]);
  // The piece the engine reads as a line of its own is a message of its own.
  const json& last = symbols[7]["children"][0]["children"];
  // Fatal, as last[1] is read next. That second piece starts at 255, the same place where the
  // token test finds its first token.
  ASSERT_EQ(2u, last.size());
  EXPECT_EQ("$K too", last[1]["name"]);
  EXPECT_EQ(255, last[1]["range"]["start"]["character"]);

  // The query is matched without regard to case, and the answer is a flat list that names the
  // section in containerName instead of nesting.
  const json found = Request("workspace/symbol", {{"query", "PAL"}})["result"];
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ("[pal]", found[0]["name"]);
  EXPECT_EQ(":Substitutions", found[0]["containerName"]);
  EXPECT_EQ(6, found[0]["location"]["range"]["start"]["line"]);
}

TEST_F(EditorTest, FoldsCoverBlocksSectionsAndCommentRuns) {
  std::vector<std::string> folds;
  const json answer = Request("textDocument/foldingRange", {{"textDocument", Doc(kLines)}});
  for (const json& f : answer["result"])
    folds.push_back(std::to_string(f["startLine"].get<int>()) + "-" +
                    std::to_string(f["endLine"].get<int>()) + f.value("kind", ""));
  // An outer fold comes before those within it, as 15-20 does before 15-18 and 19-20. The pair
  // 24-25 stands twice because a section and a block in it cover the same lines. Folds other than
  // comments carry no kind.
  EXPECT_EQ((std::vector<std::string>{"0-1comment", "2-7", "3-5", "6-7", "8-9", "10-11", "12-13",
                                      "15-20", "15-18", "19-20", "24-25", "24-25"}),
            folds);
}

TEST_F(EditorTest, HighlightsFindEveryUseCaseBlind) {
  std::vector<std::string> found;
  // Character 9 lies in the name of %WEAPON%, whose '%' stands at 7.
  const json answer = At("textDocument/documentHighlight", kLines, 16, 9);
  for (const json& h : answer["result"])
    found.push_back(std::to_string(h["range"]["start"]["line"].get<int>()) + ":" +
                    std::to_string(h["range"]["start"]["character"].get<int>()) + "-" +
                    std::to_string(h["range"]["end"]["character"].get<int>()) + " " +
                    std::to_string(h["kind"].get<int>()));
  // Kind 3 is the protocol's write, given to the line that defines the name; kind 2 is read, given
  // to its uses. The ranges leave out the '%' signs and brackets: 8-14 is WEAPON alone.
  EXPECT_EQ((std::vector<std::string>{"3:1-7 3", "13:9-15 2", "16:8-14 2", "17:1-7 2"}), found);
  // Character 1 is in "$V", which is no Substitution name.
  EXPECT_TRUE(At("textDocument/documentHighlight", kLines, 16, 1)["result"].empty());
}

// What the engine loaded, in words: every selector's fields and its
// messages rendered with the same random draws, and the join and leave
// messages.
std::string LoadedAndRendered(const std::string& path, const std::string& text) {
  // Must come before the state is read. With nullptr for the settings, they come from disk, so two
  // texts compared under one path are loaded with the same ones.
  Analyze(path, text, nullptr);
  obit::ObitState& st = obit::State();
  std::string out;
  for (const obit::Selector& s : st.Selectors) {
    out += std::to_string(s.KillerType) + " " + std::to_string(s.WeaponType) + " " +
           std::to_string(s.PowerType) + " " + std::to_string(s.KillerGender) + " " +
           std::to_string(s.VictimGender) + " " + std::to_string(s.BodyState) + ":\n";
    for (std::string_view m : obit::SelectorMessages(st, s)) {
      // Reseeding before each rendering makes the draws depend on the seed alone, not on how much
      // was rendered before. Several seeds give a message with random entries the chance to show
      // more than one of them.
      for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        obit::SeedObitRandom(st, seed);
        out += std::string(obit::RenderObituary(st, "V", "K", m, 1, 2, 2, 1)) + "\n";
      }
    }
  }
  // Of the join and leave messages only the numbers go into the result, so a change in their
  // wording alone does not show in a comparison.
  out += std::to_string(st.ConnectMessages.size()) + " " +
         std::to_string(st.DisconnectMessages.size()) + "\n";
  return out;
}

std::string Applied(std::string text, const json& edits) {
  std::vector<json> sorted(edits.begin(), edits.end());
  // Last position first. All edits are given in positions of the original text, so an edit may
  // move only what has been dealt with already. Were WEAPON at 8 replaced by Arms first, a second
  // name at 20 on that line would have moved to 18.
  std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
    const json &x = a["range"]["start"], &y = b["range"]["start"];
    return std::make_pair(x["line"].get<int>(), x["character"].get<int>()) >
           std::make_pair(y["line"].get<int>(), y["character"].get<int>());
  });
  for (const json& e : sorted) {
    // Both ends are looked up before the replacement, in the text as it stands; OffsetOf turns the
    // protocol's line and UTF-16 character into a byte offset.
    const std::size_t begin =
        OffsetOf(text, e["range"]["start"]["line"], e["range"]["start"]["character"]);
    const std::size_t end =
        OffsetOf(text, e["range"]["end"]["line"], e["range"]["end"]["character"]);
    text.replace(begin, end - begin, e["newText"].get<std::string>());
  }
  return text;
}

TEST_F(EditorTest, RenameChangesEveryUseAndLoadsTheSame) {
  // Asked on the copy line [weapon]: the placeholder is the name as spelled there, and the range
  // starts after the '['.
  const json prepared = At("textDocument/prepareRename", kLines, 17, 3)["result"];
  EXPECT_EQ("weapon", prepared["placeholder"]);
  EXPECT_EQ(1, prepared["range"]["start"]["character"]);
  // Started from a reference in a leave message, not from the definition: any use will do, and all
  // are changed.
  const json edit = At("textDocument/rename", kLines, 13, 10, {{"newName", "Arms"}})["result"];
  const json& edits = edit["changes"][PathToUri(kLines)];
  // The definition and three uses, the same four places that the highlight test lists.
  EXPECT_EQ(4u, edits.size());
  const std::string before = ReadFile(kLines);
  const std::string after = Applied(before, edits);
  EXPECT_NE(std::string::npos, after.find("[Arms]\n"));
  EXPECT_NE(std::string::npos, after.find("$V ate %Arms% of $K"));
  // A new name must not alter what is rendered, so both texts have to give the same words for the
  // same seeds.
  EXPECT_EQ(LoadedAndRendered(kLines, before), LoadedAndRendered(kLines, after));
}

TEST_F(EditorTest, RenameRefusesWhatWouldChangeTheFile) {
  const struct {
    int Line, Character;
    const char* NewName;
    const char* Says;
  } kRefusals[] = {
      {16, 9, "PAL", "would be the name of the Substitution at line 7"},
      {16, 9, "a%b", "cannot hold '%'"},
      {16, 9, "a]", "cannot hold ']'"},
      {16, 9, "", "cannot be empty"},
      {16, 1, "x", "no Substitution name here"},
  };
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(r.NewName);
    const json answer =
        At("textDocument/rename", kLines, r.Line, r.Character, {{"newName", r.NewName}});
    // Fatal, because the message is read from "error" on the next line.
    ASSERT_TRUE(answer.contains("error"));
    EXPECT_NE(std::string::npos, answer["error"]["message"].get<std::string>().find(r.Says))
        << answer["error"]["message"];
  }
  // A selector line holds no name to rename, so the refusal comes already at the prepare step.
  EXPECT_TRUE(At("textDocument/prepareRename", kLines, 15, 4).contains("error"));
  // A change of case alone is the same name to the engine, and allowed.
  EXPECT_EQ(4u, At("textDocument/rename", kLines, 3, 2,
                   {{"newName", "WEAPON"}})["result"]["changes"][PathToUri(kLines)]
                    .size());
}

// Each Substitution of the shipped example renamed: the file loads the same.
TEST_F(EditorTest, RenamingTheExamplesSubstitutionsLoadsTheSame) {
  Open(kExample);
  const std::string text = ReadFile(kExample);
  const std::string loaded = LoadedAndRendered(kExample, text);
  const check::LineMap lines(text);
  int renamed = 0;
  // Stops after three successful renames, which keeps the number of loads small; each one loads
  // and renders the whole example again.
  for (int line = 0; line < lines.LineCount() && renamed < 3; ++line) {
    if (!lines.Line(line + 1).starts_with('[')) continue;
    const json answer = At("textDocument/rename", kExample, line, 1,
                           {{"newName", "renamed" + std::to_string(line)}});
    if (!answer.contains("result")) continue;  // a copy line of a selector is renamed too
    const json& edits = answer["result"]["changes"][PathToUri(kExample)];
    EXPECT_GE(edits.size(), 1u);
    // Each set of edits is applied to the original text, not on top of the one before. A rename
    // only answers with edits and leaves the server's document as it was, so every round starts
    // from the same state.
    EXPECT_EQ(loaded, LoadedAndRendered(kExample, Applied(text, edits))) << lines.Line(line + 1);
    ++renamed;
  }
  // Keeps the test from passing when renames are refused throughout or the example has too few '['
  // lines.
  EXPECT_EQ(3, renamed);
}

// Texts at the edges of the loader's reading: every new request answers.
TEST_F(EditorTest, EveryRequestAnswersOnAnyText) {
  // Each text must be valid UTF-8, because Send dumps it strictly and would throw otherwise. The
  // text with NUL bytes is given its length, as it would end at the first NUL without it; the 17
  // takes in the literal's own closing NUL.
  const std::string kTexts[] = {
      "",
      "\n\n",
      ":",
      "[",
      "\xEF\xBB\xBF:Substitutions\r\n[a\r\n%a%\r\n",
      ":Substitutions\n[]\n: \n[]\n%%\n",
      ": e r\xC3\xA9 * * * * \n$\n%\n<b\n</b><B>$V%\n",
      std::string(600, '%') + "\n" + std::string(600, '$') + "\n" + std::string(254, 'x') + "\n",
      ": * * * * * *\n" + std::string(255, 'y') + "\n:End",
      std::string("\0:Connect\n$N\0$N\n", 17),
  };
  // The server gets the text from didOpen, under a path beside kLines.
  const std::string path = std::filesystem::path(kLines).replace_filename("Edge.txt").string();
  for (const std::string& text : kTexts) {
    // The replacing error handler serves this label only.
    SCOPED_TRACE(json(text).dump(-1, ' ', false, json::error_handler_t::replace));
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument", {{"uri", PathToUri(path)}, {"version", 1}, {"text", text}}}}}});
    const json doc = {{"textDocument", Doc(path)}};
    const json everywhere = {{"start", {{"line", 0}, {"character", 0}}},
                             {"end", {{"line", 9}, {"character", 0}}}};
    for (const char* method : {"textDocument/semanticTokens/full", "textDocument/documentSymbol",
                               "textDocument/foldingRange", "textDocument/diagnostic"})
      EXPECT_TRUE(Request(method, doc).contains("result")) << method;
    json ranged = doc;
    ranged["range"] = everywhere;
    EXPECT_TRUE(Request("textDocument/semanticTokens/range", ranged).contains("result"));
    EXPECT_TRUE(Request("workspace/symbol", {{"query", ""}}).contains("result"));
    for (int line = 0; line < 4; ++line)
      for (int character : {0, 1, 2, 300}) {
        // An empty answer will do. Character 300 is past the end of most lines, and some of the
        // lines asked for do not exist in the shorter texts.
        EXPECT_TRUE(At("textDocument/documentHighlight", path, line, character).contains("result"));
        const json renamed = At("textDocument/rename", path, line, character, {{"newName", "n"}});
        // A rename may be refused, but only with the protocol's code for a request that failed
        // (-32803); another error code fails the test.
        EXPECT_TRUE(renamed.contains("result") || renamed["error"]["code"] == -32803) << renamed;
      }
  }
}

TEST_F(EditorTest, DiagnosticsCarryTheVersionOrArePulled) {
  const std::string text = ReadFile(kLines);
  bool published = false;
  for (const json& m : Open(kLines, 7))
    if (m.value("method", "") == "textDocument/publishDiagnostics" &&
        m["params"]["uri"] == PathToUri(kLines)) {
      EXPECT_EQ(7, m["params"]["version"]);
      // Takes the last message for this URI, and needs at least one finding in it for the test to
      // mean anything.
      published = !m["params"]["diagnostics"].empty();
    }
  EXPECT_TRUE(published);

  // A client that pulls gets the same findings when it asks, and none pushed.
  Server pulling;
  // The helpers speak to st_ only, so the new server takes its place while the fixture's own waits
  // in pulling.
  std::swap(st_, pulling);
  // Announcing textDocument.diagnostic is what makes the server hold back its published
  // diagnostics.
  Request("initialize", {{"capabilities", {{"textDocument", {{"diagnostic", json::object()}}}}}});
  for (const json& m : Open(kLines))
    EXPECT_NE("textDocument/publishDiagnostics", m.value("method", ""));
  const json report = Request("textDocument/diagnostic", {{"textDocument", Doc(kLines)}})["result"];
  EXPECT_EQ("full", report["kind"]);
  // The fixture's server is back in st_; opening the file again makes it publish its findings for
  // the comparison.
  std::swap(st_, pulling);
  json pushed;
  for (const json& m : Open(kLines, 8))
    if (m.value("method", "") == "textDocument/publishDiagnostics" &&
        m["params"]["uri"] == PathToUri(kLines))
      pushed = m["params"]["diagnostics"];
  // The whole arrays are compared, so ranges, messages and order must agree between the two ways.
  EXPECT_EQ(pushed, report["items"]);
  EXPECT_TRUE(report["relatedDocuments"].is_object());

  // Varnook.ini opened: the pulling client is asked to pull again.
  std::swap(st_, pulling);
  Server refreshing;
  // From here st_ is a fresh server, which needs its own handshake and documents. Its client also
  // announces refreshSupport, under which the server may ask for a new pull.
  std::swap(st_, refreshing);
  Request("initialize", {{"capabilities",
                          {{"textDocument", {{"diagnostic", json::object()}}},
                           {"workspace", {{"diagnostics", {{"refreshSupport", true}}}}}}}});
  // The definition file has to be open first: a report on Varnook.ini is taken from the open
  // definition file beside it, and is empty without one.
  Open(kLines);
  // Must be the path that SettingsPathFor gives for kLines, since that is how the two documents
  // are matched.
  const std::string settings =
      std::filesystem::path(kLines).replace_filename("Varnook.ini").string();
  bool refreshed = false;
  for (const json& m : Send(
           {{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", PathToUri(settings)}, {"version", 1}, {"text", "MaxObitMessages=3\n"}}}}}}))
    refreshed = refreshed || m.value("method", "") == "workspace/diagnostic/refresh";
  EXPECT_TRUE(refreshed);
  const json settingsReport =
      Request("textDocument/diagnostic", {{"textDocument", Doc(settings)}})["result"];
  // The single finding comes from the analysis of kLines but is reported under the URI of
  // Varnook.ini.
  EXPECT_EQ(1u, settingsReport["items"].size()) << settingsReport;
}

}  // namespace
}  // namespace grindle::lsp
