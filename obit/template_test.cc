// SPDX-License-Identifier: MIT
#include "obit/template.h"

#include <gtest/gtest.h>

#include <string>

namespace grindle::obit {
namespace {

// The pieces of a template, one letter per piece kind (t text, s specifier,
// u unknown specifier, r reference, c unclosed reference) and its text.
std::string Pieces(std::string_view text, ScanFor what, TemplateKind kind,
                   std::string_view decline = "") {
  TemplateScanner scan(text, what, kind);
  TemplatePiece piece;
  std::string out;
  while (scan.Next(piece)) {
    out += "tsurc"[piece.Kind];
    out += "[" + std::string(piece.Text) + "]";
    if (piece.Kind == kReferencePiece && piece.Name == decline) {
      out += "!";
      scan.Decline();
    }
  }
  return out;
}

struct ScanCase {
  std::string_view text;
  ScanFor what;
  TemplateKind kind;
  std::string_view decline;  // a reference name the caller does not fill
  std::string_view expected;
};

constexpr ScanCase kScanCases[] = {
    // The check pairs every two '%'; rendering reads an unfilled one as text.
    {"a %Qx hit $V %adj% b", kReferencesAsChecked, kObituaryTemplate, "",
     "t[a ]r[%Qx hit $V %]t[adj]c[% b]"},
    {"a %Qx hit $V %adj% b", kReferencesAsRendered, kObituaryTemplate, "Qx hit $V ",
     "t[a ]r[%Qx hit $V %]!t[%Qx hit $V ]r[%adj%]t[ b]"},
    {"%x%y%z%", kReferencesAsChecked, kObituaryTemplate, "", "r[%x%]t[y]r[%z%]"},
    {"50%", kReferencesAsChecked, kObituaryTemplate, "", "t[50]c[%]"},
    // Specifiers: case-blind prefixes; an unknown '$' is stepped over alone.
    {"$v$HISk $his $$N $", kSpecifiersAsChecked, kObituaryTemplate, "",
     "s[$v]s[$HISk]t[ ]u[$]t[his ]u[$]u[$]t[N ]u[$]"},
    {"$HIMSELF $n", kSpecifiersAsChecked, kJoinTemplate, "", "s[$HIM]t[SELF ]s[$n]"},
    // Only rendering reads %G and %Q; a '%' is text to the check.
    {"%g %x $Q", kSpecifiersAsRendered, kObituaryTemplate, "", "s[%g]t[ ]u[%]t[x ]s[$Q]"},
    {"%g %x $Q", kSpecifiersAsChecked, kObituaryTemplate, "", "t[%g %x ]s[$Q]"},
};

TEST(TemplateScannerTest, Pieces) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.what);
    EXPECT_EQ(c.expected, Pieces(c.text, c.what, c.kind, c.decline));
  }
}

// The two kinds share no specifier ("$HISK" passes in a join template only
// as "$HIS" and a letter), and no token is a prefix of another of its kind,
// so the order in which rendering tries them never changes what the check
// accepts.
TEST(TemplateScannerTest, EachTokenIsItsOwnKinds) {
  for (TemplateKind kind : {kObituaryTemplate, kJoinTemplate}) {
    const TemplateKind other = kind == kJoinTemplate ? kObituaryTemplate : kJoinTemplate;
    for (const Specifier& s : Specifiers(kind)) {
      SCOPED_TRACE(s.Token);
      EXPECT_EQ(&s, MatchSpecifier(kind, s.Token));
      const Specifier* inOther = MatchSpecifier(other, s.Token);
      EXPECT_TRUE(!inOther || inOther->Token != s.Token);
    }
  }
}

}  // namespace
}  // namespace grindle::obit
