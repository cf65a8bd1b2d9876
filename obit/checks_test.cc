// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "obit/loader.h"
#include "obit/obit.h"
#include "obit/template.h"
#include "obit/test_util.h"
#include "text/random.h"

namespace grindle::obit {
namespace {

// Pins down the exact log text and error count that the template checks give for bad %name%
// references and $ specifiers. The fixture fills a short list of Substitutions for names to be
// looked up in, and tables of cases then run templates through a Check pointer. The log and
// ErrorCount pile up in the shared state, so the loops over cases compare only what one call
// added, while the single-template tests compare the whole log. The last test takes the separate
// reporting scans as the truth and holds the one-walk verdict to them, on fixed and pseudo-random
// texts.
class ChecksTest : public ObitTest {
 protected:
  void SetUp() override {
    ObitTest::SetUp();
    // Substitutions known to every check: one with entries, one without.
    Substitution* weapon = NewSubstitution(State(), "weapon", nullptr);
    // The entry plays no part in the verdict: a reference passes as soon as its name is found,
    // which is why "empty" passes too.
    weapon->Entries.push_back("axe");
    // weapon is made with no predecessor, so the list head is set by hand. "empty" is then made
    // with weapon before it, and later tests rely on that order when they follow
    // SubstitutionList->Next.
    State().SubstitutionList = weapon;
    NewSubstitution(State(), "empty", weapon);
  }
};

using Check = void (*)(ObitState&, std::string_view, int);

struct CheckCase {
  const char* name;
  Check check;
  std::string_view text;
  // The exact text one call must append, "" for none. The comparison is of whole strings, so the
  // order of the messages counts too.
  const char* log;  // every problem is reported under line 7
  // How far ErrorCount must rise: one for each problem, though a problem writes two log lines.
  int count;
};

// A specifier message quotes from its '$' to the end of the template, so several bad signs give
// ever shorter tails of the same text. References pair their '%' from the left: in "%x%y%z%" the
// pairs are %x% and %z%, and y is plain text, hence two errors and none for y.
const CheckCase kCheckCases[] = {
    // ---- join and leave messages ----
    {"join: every specifier in any case", CheckJoinMessage, "$N $n $his $HIM $herself $SHE", "", 0},
    {"join: obituary specifiers pass as a join one and letters", CheckJoinMessage,
     "$HIMSELF $HISK $HIMV $SHEK $HERSELFV", "", 0},
    {"join: a '$' at the end", CheckJoinMessage, "$N paid $",
     "ERROR: line 7: Can't understand $ specifier starting with '$'\n"
     "--> $N paid $\n",
     1},
    {"join: $$N is one error, then $N", CheckJoinMessage, "$$N",
     "ERROR: line 7: Can't understand $ specifier starting with '$$N'\n"
     "--> $$N\n",
     1},
    {"join: the obituary-only specifiers", CheckJoinMessage, "$V$k $Q $g",
     "ERROR: line 7: Can't understand $ specifier starting with '$V$k $Q $g'\n"
     "--> $V$k $Q $g\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$k $Q $g'\n"
     "--> $V$k $Q $g\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$Q $g'\n"
     "--> $V$k $Q $g\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$g'\n"
     "--> $V$k $Q $g\n",
     4},

    // ---- obituary messages ----
    {"obit: every specifier in any case", CheckObitMessage,
     "$V $k $HISK $hisv $HIMK $HIMV $HERSELFV $herselfk $SheK $SHEV $Q $g", "", 0},
    {"obit: the long tokens cut short or ended wrong", CheckObitMessage,
     "$HIMSELF|$HERSELF|$SHEX|$HERSEL",
     "ERROR: line 7: Can't understand $ specifier starting with '$HIMSELF|$HERSELF|$SHEX|$HERSEL'\n"
     "--> $HIMSELF|$HERSELF|$SHEX|$HERSEL\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$HERSELF|$SHEX|$HERSEL'\n"
     "--> $HIMSELF|$HERSELF|$SHEX|$HERSEL\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$SHEX|$HERSEL'\n"
     "--> $HIMSELF|$HERSELF|$SHEX|$HERSEL\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$HERSEL'\n"
     "--> $HIMSELF|$HERSELF|$SHEX|$HERSEL\n",
     4},
    {"obit: $HIS without K or V, and $N", CheckObitMessage, "$HIS gun, $N",
     "ERROR: line 7: Can't understand $ specifier starting with '$HIS gun, $N'\n"
     "--> $HIS gun, $N\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$N'\n"
     "--> $HIS gun, $N\n",
     2},

    // ---- substitution references ----
    {"refs: defined in any case, or without entries", CheckObitMessage,
     "$V met %WEAPON% and %empty%", "", 0},
    {"refs: no closing %, the specifier scan still runs", CheckObitMessage, "50% of $X",
     "ERROR: line 7: Started substitution '% of $X' with no closing %\n"
     "--> 50% of $X\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$X'\n"
     "--> 50% of $X\n",
     2},
    {"refs: a closing % never opens the next one", CheckJoinMessage, "%x%y%z%",
     "ERROR: line 7: Substitution 'x' not defined!\n"
     "--> %x%y%z%\n"
     "ERROR: line 7: Substitution 'z' not defined!\n"
     "--> %x%y%z%\n",
     2},
    {"refs: the empty name", CheckJoinMessage, "100%% sure",
     "ERROR: line 7: Substitution '' not defined!\n"
     "--> 100%% sure\n",
     1},
    {"refs: nothing after an unclosed % is a reference", CheckJoinMessage, "%weapon% %nope",
     "ERROR: line 7: Started substitution '%nope' with no closing %\n"
     "--> %weapon% %nope\n",
     1},
    {"refs: the reference error comes before the specifier errors", CheckObitMessage,
     "$A %nope% $B",
     "ERROR: line 7: Substitution 'nope' not defined!\n"
     "--> $A %nope% $B\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$A %nope% $B'\n"
     "--> $A %nope% $B\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$B'\n"
     "--> $A %nope% $B\n",
     3},

    // ---- each part alone does only its own scan ----
    {"CheckSubstitutionRefs", CheckSubstitutionRefs, "$X %nope%",
     "ERROR: line 7: Substitution 'nope' not defined!\n"
     "--> $X %nope%\n",
     1},
    {"CheckJoinSpecifiers", CheckJoinSpecifiers, "$X %nope% $V",
     "ERROR: line 7: Can't understand $ specifier starting with '$X %nope% $V'\n"
     "--> $X %nope% $V\n"
     "ERROR: line 7: Can't understand $ specifier starting with '$V'\n"
     "--> $X %nope% $V\n",
     2},
    {"CheckObitSpecifiers", CheckObitSpecifiers, "$X %nope% $V",
     "ERROR: line 7: Can't understand $ specifier starting with '$X %nope% $V'\n"
     "--> $X %nope% $V\n",
     1},
};

TEST_F(ChecksTest, ReportsEachProblemWithTwoLinesAndOneCount) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    // Earlier rows have already written to the same log and counter, so both are noted here and
    // only the growth is compared.
    const std::size_t logBefore = Log().size();
    const int countBefore = State().ErrorCount;
    c.check(State(), c.text, 7);
    EXPECT_EQ(c.log, Log().substr(logBefore));
    EXPECT_EQ(c.count, State().ErrorCount - countBefore);
  }
}

TEST_F(ChecksTest, PrintsOnlyTheViewNotWhatFollowsIt) {
  // A view into a longer text: nothing past its end may reach the log.
  const std::string_view whole = "$X%a%b tail that is not part of it";
  // The first 6 characters are "$X%a%b": %a% is an undefined reference, b is plain text, and $X is
  // no specifier. The quoted tail must stop at b, although the characters after it are readable in
  // memory.
  CheckObitMessage(State(), whole.substr(0, 6), 3);
  EXPECT_EQ(
      "ERROR: line 3: Substitution 'a' not defined!\n"
      "--> $X%a%b\n"
      "ERROR: line 3: Can't understand $ specifier starting with '$X%a%b'\n"
      "--> $X%a%b\n",
      Log());
}

TEST_F(ChecksTest, KnowsOnlySubstitutionsMadeSoFar) {
  CheckJoinMessage(State(), "%later%", 4);
  Substitution* later = NewSubstitution(State(), "later", nullptr);
  // Made without a predecessor, "later" is reached from no other entry until it is hung here
  // behind weapon and "empty". Both Next steps need the fixture's two entries.
  State().SubstitutionList->Next->Next = later;
  CheckJoinMessage(State(), "%later%", 9);
  EXPECT_EQ(
      "ERROR: line 4: Substitution 'later' not defined!\n"
      "--> %later%\n",
      Log());
  EXPECT_EQ(1, State().ErrorCount);
}

// What one mark placed at a position of a long template must give.
enum MarkOutcome { kAccepted, kBadSpecifier, kNotDefined, kNotClosed };

// One mark and what it must lead to. A kNotDefined mark has to be a complete %name%, since
// ExpectedLog cuts one sign from each end to get the name.
struct MarkCase {
  Check check;
  std::string_view mark;  // placed after the padding, then tail
  std::string_view tail;
  MarkOutcome outcome;
};

// Each row causes at most one problem, as the test expects a count of 0 or 1; in the last row $N
// is valid in a join message, so only the '%' is reported. The long name makes a mark of 63
// characters, so begun at position 66 it closes at 128.
const MarkCase kMarkCases[] = {
    {CheckObitMessage, "$HERSELFK", " and more", kAccepted},
    {CheckObitMessage, "$k", "", kAccepted},
    {CheckObitMessage, "$Z", " x", kBadSpecifier},
    {CheckObitMessage, "$HIS", "", kBadSpecifier},
    {CheckJoinMessage, "$HIMSELF", "", kAccepted},
    {CheckJoinMessage, "$V", "b", kBadSpecifier},
    {CheckObitMessage, "%WEAPON%", " x", kAccepted},
    {CheckObitMessage, "%nope%", " x", kNotDefined},
    {CheckJoinMessage, "%a long name that runs past the next boundary of 64 characters%", "",
     kNotDefined},
    {CheckJoinMessage, "%", " x $N", kNotClosed},
};

// The log that outcome gives for text, whose mark begins at position at.
std::string ExpectedLog(const MarkCase& c, const std::string& text, std::size_t at) {
  const std::string shown = "--> " + text + "\n";
  switch (c.outcome) {
    case kAccepted:
      return "";
    case kBadSpecifier:
      // The quote runs on through the tail: "$Z" followed by " x" is reported as '$Z x'.
      return "ERROR: line 7: Can't understand $ specifier starting with '" + text.substr(at) +
             "'\n" + shown;
    case kNotDefined:
      // Drops both '%' signs: "%nope%" has 6 characters, so 4 are taken from index 1, giving
      // "nope".
      return "ERROR: line 7: Substitution '" + std::string(c.mark.substr(1, c.mark.size() - 2)) +
             "' not defined!\n" + shown;
    case kNotClosed:
      return "ERROR: line 7: Started substitution '" + text.substr(at) + "' with no closing %\n" +
             shown;
  }
  // The four outcomes all return above; this gives the function a value on the remaining path, and
  // "?" matches no real log.
  return "?";
}

// Templates longer than 64 and 128 characters, with a mark just before, on
// and just after those positions: no mark is missed or seen twice there.
TEST_F(ChecksTest, FindsMarksOnBothSidesOfPositions64And128) {
  for (const std::size_t at : {62u, 63u, 64u, 65u, 66u, 126u, 127u, 128u, 129u, 130u}) {
    for (const MarkCase& c : kMarkCases) {
      // The padding holds no sign, so at is both its length and the index of the mark, which is
      // the first sign in the text.
      const std::string text = std::string(at, 'a') + std::string(c.mark) + std::string(c.tail);
      SCOPED_TRACE(testing::Message() << at << ": " << c.mark);
      const std::size_t logBefore = Log().size();
      const int countBefore = State().ErrorCount;
      c.check(State(), text, 7);
      EXPECT_EQ(ExpectedLog(c, text, at), Log().substr(logBefore));
      EXPECT_EQ(c.outcome == kAccepted ? 0 : 1, State().ErrorCount - countBefore);
    }
  }
}

// Whether the reporting scans of a template of kind report nothing.
bool ScansReportNothing(TemplateKind kind, std::string_view text) {
  const int before = State().ErrorCount;
  // Calls the scans directly, not through a check that asks PassesTemplateChecks first, so the
  // answer is independent of the verdict it is compared with. Only the count is read; the line
  // number 1 has no meaning.
  CheckSubstitutionRefs(State(), text, 1);
  if (kind == kJoinTemplate)
    CheckJoinSpecifiers(State(), text, 1);
  else
    CheckObitSpecifiers(State(), text, 1);
  return State().ErrorCount == before;
}

// The one-walk verdict in front of the reporting scans says "nothing wrong"
// exactly when the scans report nothing: on templates made of every
// specifier row of both kinds in both cases, specifiers cut short, lone
// signs, and references whose '%' pair across names (some of which hold a
// '$'); each piece also alone at every place of a short text and at its end.
TEST_F(ChecksTest, OneWalkVerdictAgreesWithTheReportingScans) {
  // Hung behind "empty", with "b$X" next. References to these two names are defined, so whether
  // such a text passes depends on the '$' inside the name, which the verdict and the scans must
  // treat alike.
  Substitution* odd = NewSubstitution(State(), "a$V", State().SubstitutionList->Next);
  NewSubstitution(State(), "b$X", odd);
  // Fragments such as "a$", "%a$" and "V%" form signs only together with their neighbours, so
  // joining pieces gives specifiers and references that no single piece holds.
  std::vector<std::string> pieces = {"$",   "%",     "$H",    "$HIS",  "$SHE", "$HERSELF",
                                     "%weapon%", "%nope%", "%empty%", "%a$V%", "%b$X%", "a$",
                                     "%%",  " ",     "xy",    "$$",    "%a$",  "V%"};
  for (TemplateKind kind : {kObituaryTemplate, kJoinTemplate})
    for (const Specifier& s : Specifiers(kind)) {
      std::string lower(s.Token);
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      pieces.emplace_back(s.Token);
      // A shortened token may still be valid for one of the kinds. That does no harm, because the
      // expected answer comes from the scans and not from the piece.
      pieces.emplace_back(s.Token.substr(0, s.Token.size() - 1));
      pieces.push_back(lower);
    }
  int failing = 0, compared = 0;
  // Returns nothing because ASSERT_EQ needs a void function. A failed assertion leaves only this
  // lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to end the test as well.
  const auto compare = [&failing, &compared](const std::string& text) {
    for (TemplateKind kind : {kObituaryTemplate, kJoinTemplate}) {
      SCOPED_TRACE(testing::Message() << kind << " '" << text << "'");
      const bool clean = ScansReportNothing(kind, text);
      ASSERT_EQ(clean, PassesTemplateChecks(State(), kind, text));
      failing += !clean;
      ++compared;
    }
  };
  // Its 13 characters give 14 places for each piece, some inside the reference: "%" put in at 5
  // makes "ab %w%eapon% c", where %w% is undefined and the last '%' is unclosed.
  const std::string filler = "ab %weapon% c";
  for (const std::string& piece : pieces)
    for (std::size_t at = 0; at <= filler.size(); ++at)
      ASSERT_NO_FATAL_FAILURE(compare(filler.substr(0, at) + piece + filler.substr(at)));
  text::RandomSequence random;
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
  text::SeedRandom(random, 31);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Counts down to 0 inclusive, so a remainder of 0 gives one piece and 6 gives seven; the text
    // is never empty.
    for (int n = text::NextRandom(random) % 7; n >= 0; --n)
      text += pieces[text::NextRandom(random) % pieces.size()];
    ASSERT_NO_FATAL_FAILURE(compare(text));
  }
  // If nearly all texts passed, or nearly all failed, agreement would prove little. The random
  // loop alone makes 40000 comparisons, two kinds for each text, and more than 1000 must fall on
  // each side.
  EXPECT_GT(failing, 1000);  // both verdicts are met often
  EXPECT_LT(failing, compared - 1000);
}

}  // namespace
}  // namespace grindle::obit
