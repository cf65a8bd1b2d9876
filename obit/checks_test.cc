#include <string>

#include "obit/obit.h"
#include "obit/test_util.h"

namespace obit {
namespace {

class ChecksTest : public ObitTest {
 protected:
  void SetUp() override {
    ObitTest::SetUp();
    // Substitutions known to every check: one with entries, one without.
    Substitution* weapon = NewSubstitution("weapon", nullptr);
    weapon->Entries.push_back("axe");
    State().SubstitutionList = weapon;
    NewSubstitution("empty", weapon);
  }
};

using Check = void (*)(std::string_view, int);

struct CheckCase {
  const char* name;
  Check check;
  std::string_view text;
  const char* log;  // every problem is reported under line 7
  int count;
};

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
    const std::size_t logBefore = Log().size();
    const int countBefore = State().ErrorCount;
    c.check(c.text, 7);
    EXPECT_EQ(c.log, Log().substr(logBefore));
    EXPECT_EQ(c.count, State().ErrorCount - countBefore);
  }
}

TEST_F(ChecksTest, PrintsOnlyTheViewNotWhatFollowsIt) {
  // A view into a longer text: nothing past its end may reach the log.
  const std::string_view whole = "$X%a%b tail that is not part of it";
  CheckObitMessage(whole.substr(0, 6), 3);
  EXPECT_EQ(
      "ERROR: line 3: Substitution 'a' not defined!\n"
      "--> $X%a%b\n"
      "ERROR: line 3: Can't understand $ specifier starting with '$X%a%b'\n"
      "--> $X%a%b\n",
      Log());
}

TEST_F(ChecksTest, KnowsOnlySubstitutionsMadeSoFar) {
  CheckJoinMessage("%later%", 4);
  Substitution* later = NewSubstitution("later", nullptr);
  State().SubstitutionList->Next->Next = later;
  CheckJoinMessage("%later%", 9);
  EXPECT_EQ(
      "ERROR: line 4: Substitution 'later' not defined!\n"
      "--> %later%\n",
      Log());
  EXPECT_EQ(1, State().ErrorCount);
}

}  // namespace
}  // namespace obit
