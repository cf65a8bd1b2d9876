// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "check/check.h"
#include "check/test_util.h"

namespace grindle::check {
namespace {

using namespace std::literals;

struct EscapeCase {
  std::string text, json, html;
};

// Text that is UTF-8 as its characters; any other text 8-bit, a byte above
// 127 its Latin-1 character.
const EscapeCase kEscapeCases[] = {
    {"plain", "\"plain\"", "plain"},
    {"say \"hi\"", "\"say \\\"hi\\\"\"", "say &quot;hi&quot;"},
    {"a\\b", "\"a\\\\b\"", "a\\b"},
    {"<b>$K</b> & co", "\"<b>$K</b> & co\"", "&lt;b&gt;$K&lt;/b&gt; &amp; co"},
    {"tab\there", "\"tab\\u0009here\"", "tab\there"},
    {"cr\rlf\n", "\"cr\\u000dlf\\u000a\"", "cr&#xFFFD;lf&#xFFFD;"},
    {"nul\0!"s, "\"nul\\u0000!\"", "nul&#xFFFD;!"},
    {"\x7f", "\"\\u007f\"", "\x7f"},
    {"\xfc"
     "ber \xe9t\xe9",
     "\"\\u00fcber \\u00e9t\\u00e9\"", "&#xFC;ber &#xE9;t&#xE9;"},
    {"\xc8\xe5\xec", "\"\\u00c8\\u00e5\\u00ec\"", "&#xC8;&#xE5;&#xEC;"},  // highlighted
    {"\xc3\xbc"
     "ber",
     "\"\\u00fcber\"", "&#xFC;ber"},  // UTF-8
    {"5 \xe2\x82\xac", "\"5 \\u20ac\"", "5 &#x20AC;"},
    {"\xf0\x9f\x92\x80", "\"\\ud83d\\udc80\"", "&#x1F480;"},  // beyond 16 bits: a surrogate pair
    // Not UTF-8, so every byte is Latin-1: a sequence cut short, an
    // overlong form, a surrogate, and UTF-8 beside a Latin-1 byte.
    {"\xc3", "\"\\u00c3\"", "&#xC3;"},
    {"\xc0\xaf", "\"\\u00c0\\u00af\"", "&#xC0;&#xAF;"},
    {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "&#xED;&#xA0;&#x80;"},
    {"\xc3\xbc \xfc", "\"\\u00c3\\u00bc \\u00fc\"", "&#xC3;&#xBC; &#xFC;"},
};

TEST(EscapeTest, JsonAndHtml) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, JsonString(c.text));
    EXPECT_EQ(c.html, HtmlEscape(c.text));
  }
}

TEST(GnuTest, OneLinePerDiagnostic) {
  EXPECT_EQ(
      "Obits.txt:3:1: error: Couldn't understand command. [unknown-command]\n"
      "Obits.txt:3:9: error: Parse Error [selector-field]\n"
      "Varnook.ini: note: Couldn't open Varnook.ini. [settings-file-missing]\n",
      Written(WriteGnu,
              {{"Obits.txt", 3, "error", "unknown-command", "Couldn't understand command."},
               {"Obits.txt", 3, "error", "selector-field", "Parse Error", 9},
               {"Varnook.ini", 0, "note", "settings-file-missing", "Couldn't open Varnook.ini."}}));
  EXPECT_EQ("", Written(WriteGnu, {}));
}

void WriteSarifOf(std::FILE* out, const std::vector<Diagnostic>& diagnostics) {
  WriteSarif(out, diagnostics);
}

TEST(SarifTest, ResultsNameTheirRuleAndPlace) {
  const std::string sarif =
      Written(WriteSarifOf, {{"my defs/Obits.txt", 7, "warning", "long-line", "too \"long\"", 4},
                             {"Varnook.ini", 0, "note", "settings-file-missing", "gone"},
                             {"/srv/Obits.txt", 2, "error", "stray-line", "x"}});
  EXPECT_NE(std::string::npos, sarif.find("\"version\": \"2.1.0\""));
  EXPECT_NE(std::string::npos, sarif.find("\"name\": \"grindle-check\""));
  EXPECT_NE(std::string::npos,
            sarif.find("{\"ruleId\": \"long-line\", \"ruleIndex\": 25, \"level\": \"warning\", "
                       "\"message\": {\"text\": \"too \\\"long\\\"\"},"));
  // A relative path stands on the working folder.
  EXPECT_NE(std::string::npos,
            sarif.find("{\"uri\": \"my%20defs/Obits.txt\", \"uriBaseId\": \"%SRCROOT%\"}, "
                       "\"region\": {\"startLine\": 7, \"startColumn\": 4, \"endColumn\": 4}}}]}"));
  EXPECT_NE(std::string::npos, sarif.find("\"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": "
                                          "\"file:///"));
  EXPECT_NE(std::string::npos, sarif.find("\"columnKind\": \"unicodeCodePoints\""));
  // A finding about the whole file has no region: SARIF lines start at 1.
  EXPECT_NE(std::string::npos,
            sarif.find("{\"uri\": \"Varnook.ini\", \"uriBaseId\": \"%SRCROOT%\"}}}]}"));
  EXPECT_NE(std::string::npos, sarif.find("\"level\": \"note\""));
  EXPECT_NE(std::string::npos, sarif.find("{\"uri\": \"file:///srv/Obits.txt\"}, \"region\""));
  EXPECT_NE(std::string::npos, sarif.find("\"invocations\": [{\"executionSuccessful\": true}]"));
}

// A file that cannot be read still gives a whole log, the failure said as
// a notification of a run that did not succeed.
TEST(SarifTest, UnreadFileIsANotification) {
  std::FILE* f = std::tmpfile();
  WriteSarif(f, {}, {"C:x.txt"});
  std::rewind(f);
  std::string sarif(1 << 16, '\0');
  sarif.resize(std::fread(sarif.data(), 1, sarif.size(), f));
  std::fclose(f);
  EXPECT_NE(std::string::npos,
            sarif.find("\"invocations\": [{\"executionSuccessful\": false, "
                       "\"toolExecutionNotifications\": [\n"
                       "        {\"level\": \"error\", \"message\": {\"text\": \"cannot read the "
                       "definition file C:x.txt\"},\n"
                       "         \"locations\": [{\"physicalLocation\": {\"artifactLocation\": "
                       "{\"uri\": \"C%3Ax.txt\", \"uriBaseId\": \"%SRCROOT%\"}}}]}]}],"));
  EXPECT_NE(std::string::npos, sarif.find("\"results\": [\n      ]"));
}

// RFC 8089: an absolute path as a file URI, a relative one as a relative
// reference; Windows paths with either separator and a drive or a share.
struct UriCase {
  std::string_view path;
  bool windows;
  std::string_view uri;
};
const UriCase kUriCases[] = {
    {"Obits.txt", false, "Obits.txt"},
    {"my defs/Obits.txt", false, "my%20defs/Obits.txt"},
    {"/srv/grind le/Obits.txt", false, "file:///srv/grind%20le/Obits.txt"},
    {"/data/\xc3\xa4#1%.txt", false, "file:///data/%C3%A4%231%25.txt"},
    {"a:b.txt", false, "a%3Ab.txt"},  // a relative reference, never a scheme
    {"..\\data\\Obits.txt", false, "..%5Cdata%5CObits.txt"},
    {"..\\data\\Obits.txt", true, "../data/Obits.txt"},
    {"C:\\Games\\My Mod\\Obits.txt", true, "file:///C:/Games/My%20Mod/Obits.txt"},
    {"d:/x/Obits.txt", true, "file:///d:/x/Obits.txt"},
    {"\\\\server\\share\\Obits.txt", true, "file://server/share/Obits.txt"},
    {"C:defs.txt", true, "C%3Adefs.txt"},  // in the drive's current folder: relative
};

TEST(SarifTest, PathUri) {
  for (const UriCase& c : kUriCases) {
    SCOPED_TRACE(testing::Message() << c.path << (c.windows ? " on Windows" : ""));
    EXPECT_EQ(c.uri, PathUri(c.path, c.windows));
  }
}

TEST(KindsTest, NamesAreDistinct) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t i = 0; i < kinds.size(); ++i)
    for (std::size_t j = i + 1; j < kinds.size(); ++j) EXPECT_STRNE(kinds[i].Name, kinds[j].Name);
}

// The guide and the manual page name every kind an author may meet (the
// tests run in check/): a kind added without its entry fails here.
TEST(KindsTest, EveryKindIsDocumented) {
  const auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string guide = read("../docs/checking.md");
  const std::string manual = read("../docs/grindle-check.1.in");
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(manual.empty());
  for (const KindInfo& kind : Kinds()) {
    SCOPED_TRACE(kind.Name);
    const std::string name = kind.Name;
    std::string roff;  // the manual writes each '-' of a name as "\-"
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // A row of the guide's table of the engine's kinds, or a section.
    EXPECT_TRUE(guide.find("| `" + name + "` |") != std::string::npos ||
                guide.find("### " + name + "\n") != std::string::npos);
    EXPECT_NE(std::string::npos, manual.find(".B " + roff + "\n"));
  }
}

}  // namespace
}  // namespace grindle::check
