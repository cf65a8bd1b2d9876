#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "check/check.h"
#include "check/test_util.h"

namespace check {
namespace {

using namespace std::literals;

struct EscapeCase {
  std::string text, json, html;
};

// The data files are 8-bit: a byte above 127 is its Latin-1 character.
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
      "Obits.txt:3: error: Couldn't understand command. [unknown-command]\n"
      "Varnook.ini: note: Couldn't open Varnook.ini. [settings-file-missing]\n",
      Written(WriteGnu,
              {{"Obits.txt", 3, "error", "unknown-command", "Couldn't understand command."},
               {"Varnook.ini", 0, "note", "settings-file-missing", "Couldn't open Varnook.ini."}}));
  EXPECT_EQ("", Written(WriteGnu, {}));
}

TEST(SarifTest, ResultsNameTheirRuleAndPlace) {
  const std::string sarif =
      Written(WriteSarif, {{"my defs/Obits.txt", 7, "warning", "long-line", "too \"long\""},
                           {"Varnook.ini", 0, "note", "settings-file-missing", "gone"}});
  EXPECT_NE(std::string::npos, sarif.find("\"version\": \"2.1.0\""));
  EXPECT_NE(std::string::npos, sarif.find("\"name\": \"grindle-check\""));
  EXPECT_NE(std::string::npos,
            sarif.find("{\"ruleId\": \"long-line\", \"ruleIndex\": 21, \"level\": \"warning\", "
                       "\"message\": {\"text\": \"too \\\"long\\\"\"},"));
  EXPECT_NE(std::string::npos, sarif.find("{\"uri\": \"my%20defs/Obits.txt\"}, \"region\": "
                                          "{\"startLine\": 7}}}]}"));
  // A finding about the whole file has no region: SARIF lines start at 1.
  EXPECT_NE(std::string::npos, sarif.find("{\"uri\": \"Varnook.ini\"}}}]}"));
  EXPECT_NE(std::string::npos, sarif.find("\"level\": \"note\""));
}

TEST(KindsTest, NamesAreDistinct) {
  const std::vector<KindInfo>& kinds = Kinds();
  for (std::size_t i = 0; i < kinds.size(); ++i)
    for (std::size_t j = i + 1; j < kinds.size(); ++j) EXPECT_STRNE(kinds[i].Name, kinds[j].Name);
}

}  // namespace
}  // namespace check
