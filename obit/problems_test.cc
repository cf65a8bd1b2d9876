// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string_view>

#include "obit/obit.h"

namespace grindle::obit {
namespace {

// Each code with the name tools show for it, written out here on purpose:
// two names swapped in the engine's table fail this test.
struct KindCase {
  ProblemCode code;
  std::string_view name;
};
constexpr KindCase kKindCases[] = {
    {kDefinitionFileMissing, "definition-file-missing"},
    {kSettingsFileMissing, "settings-file-missing"},
    {kSettingBelowMinimum, "setting-below-minimum"},
    {kWelcomeWithoutSeconds, "welcome-without-seconds"},
    {kUnknownCommandLine, "unknown-command"},
    {kStrayLine, "stray-line"},
    {kSelectorField, "selector-field"},
    {kUnknownSubstitution, "unknown-substitution"},
    {kTooManyMessages, "too-many-messages"},
    {kTooManyJoinMessages, "too-many-join-messages"},
    {kWelcomeTooLong, "welcome-too-long"},
    {kEntryWithoutSubstitution, "entry-without-substitution"},
    {kTooManyEntries, "too-many-entries"},
    {kTooManySelectors, "too-many-selectors"},
    {kUnknownSpecifier, "unknown-specifier"},
    {kUndefinedSubstitution, "undefined-substitution"},
    {kUnclosedSubstitution, "unclosed-substitution"},
    {kDefinitionFileUnreadable, "definition-file-unreadable"},
};

TEST(ProblemKindsTest, EveryCodeHasItsName) {
  ASSERT_EQ(std::size(kKindCases), ProblemKinds().size());
  for (std::size_t i = 0; i < ProblemKinds().size(); ++i) {
    const ProblemKind& row = ProblemKinds()[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " " << row.Name);
    EXPECT_EQ(static_cast<int>(i), row.Code);
    EXPECT_EQ(kKindCases[i].code, row.Code);
    EXPECT_EQ(kKindCases[i].name, row.Name);
    EXPECT_EQ(kKindCases[i].name, ProblemKindName(kKindCases[i].code));
    EXPECT_NE(std::string_view(row.Description), "");
  }
  EXPECT_STREQ("", ProblemKindName(-1));
  EXPECT_STREQ("", ProblemKindName(kProblemCodeCount));
}

}  // namespace
}  // namespace grindle::obit
