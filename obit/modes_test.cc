// SPDX-License-Identifier: MIT
#include "obit/definitions.h"

#include <gtest/gtest.h>

namespace grindle::obit {
namespace {

struct LineCase {
  LoadMode mode;
  std::string_view line;
  LineRole role;
  LoadMode after;
};

// What a line is in each mode, and the mode it leaves: a command line sets
// its command's mode from any mode; other lines keep the mode they are in.
constexpr LineCase kLineCases[] = {
    {kSelectorLines, "", kEmptyRole, kSelectorLines},
    {kConnectLines, "# [x]", kCommentRole, kConnectLines},
    {kConnectLines, " ", kJoinRole, kConnectLines},  // a line of blanks is no empty line
    {kExpectCommand, ": * * * * * *", kSelectorRole, kSelectorLines},
    {kWelcomeLines, ":ENDING", kCommandRole, kExpectCommand},
    {kExpectCommand, ":Welcome 3", kCommandRole, kWelcomeLines},
    {kSelectorLines, ":connections", kCommandRole, kConnectLines},
    {kSelectorLines, ":Disconnect", kCommandRole, kDisconnectLines},
    {kExpectCommand, ":Subs", kCommandRole, kExpectCommand},  // shorter than the word
    {kExpectCommand, ":Substitutions", kCommandRole, kSubstitutionLines},
    {kSubstitutionLines, ":Include x", kCommandRole, kExpectCommand},
    {kConnectLines, ":\t* * * * * *", kCommandRole, kExpectCommand},  // unknown
    {kConnectLines, ":", kCommandRole, kExpectCommand},
    {kSelectorLines, "[a]", kCopyRole, kSelectorLines},
    {kSelectorLines, "$V died", kTemplateRole, kSelectorLines},
    {kSubstitutionLines, "[a] b", kSubstitutionNameRole, kSubstitutionLines},
    {kSubstitutionLines, "a [b]", kSubstitutionEntryRole, kSubstitutionLines},
    {kConnectLines, "[a]", kJoinRole, kConnectLines},
    {kDisconnectLines, "[a]", kLeaveRole, kDisconnectLines},
    {kWelcomeLines, "[a]", kWelcomeRole, kWelcomeLines},
    {kExpectCommand, "[a]", kStrayRole, kExpectCommand},
};

TEST(ModesTest, RoleAndModeAfterEachLine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::Message() << c.mode << " '" << c.line << "'");
    EXPECT_EQ(c.role, ClassifyLine(c.mode, c.line));
    EXPECT_EQ(c.after, ModeAfterLine(c.mode, c.line));
    // The one look gives the command with the role: the one that sets the mode.
    const LineClass read = ClassifyLineAndCommand(c.mode, c.line);
    EXPECT_EQ(c.role, read.Role);
    const bool command = c.role == kSelectorRole || c.role == kCommandRole;
    EXPECT_EQ(command ? ClassifyCommand(c.line.substr(1)) : kUnknownCommand, read.Word);
  }
}

TEST(ModesTest, BracketName) {
  EXPECT_EQ("a", BracketName("[a] b"));
  EXPECT_EQ("a b", BracketName("[a b"));  // no ']': the rest of the line
  EXPECT_EQ("", BracketName("[]"));
  EXPECT_EQ("", BracketName("["));
}

}  // namespace
}  // namespace grindle::obit
