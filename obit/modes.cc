// SPDX-License-Identifier: MIT
#include "obit/definitions.h"
#include "text/match.h"

namespace grindle::obit {
namespace {

// The words of the commands, tried in this order.
constexpr CommandName kCommandNames[] = {
    {"End", kEndCommand},
    {"Welcome", kWelcomeCommand},
    {"Connect", kConnectCommand},
    {"Disconnect", kDisconnectCommand},
    {"Substitutions", kSubstitutionsCommand},
    {"Include", kIncludeCommand},
};

}  // namespace

std::span<const CommandName> CommandNames() { return kCommandNames; }

// Selector and unknown commands have no row in the table, so for them the result is an empty view.
std::string_view CommandWord(Command command) {
  for (const CommandName& c : kCommandNames)
    if (c.Means == command) return c.Word;
  return {};
}

Command ClassifyCommand(std::string_view command) {
  // A lone ":" arrives here as an empty view, so emptiness is tested before the first character is
  // read.
  if (!command.empty() && command[0] == ' ') return kSelectorCommand;
  for (const CommandName& c : kCommandNames)
    if (text::PrefixMatch(c.Word, command)) return c.Means;
  return kUnknownCommand;
}

LineRole ClassifyLine(LoadMode mode, std::string_view line) {
  return ClassifyLineAndCommand(mode, line).Role;
}

LoadMode ModeAfterCommand(Command command) {
  switch (command) {
    case kSelectorCommand:
      return kSelectorLines;
    case kWelcomeCommand:
      return kWelcomeLines;
    case kConnectCommand:
      return kConnectLines;
    case kDisconnectCommand:
      return kDisconnectLines;
    case kSubstitutionsCommand:
      return kSubstitutionLines;
    // An unknown command also closes the section before it: content lines after ":Subs" are stray
    // until a known command opens another.
    default:
      return kExpectCommand;  // End; Include, which reads nothing; an unknown one
  }
}

LoadMode ModeAfterLine(LoadMode mode, std::string_view line) {
  const LineClass read = ClassifyLineAndCommand(mode, line);
  // A content line carries kUnknownCommand as its Word, which ModeAfterCommand would turn into
  // kExpectCommand, so the role must be tested first.
  if (read.Role != kSelectorRole && read.Role != kCommandRole) return mode;
  return ModeAfterCommand(read.Word);
}

// The line must not be empty, since substr(1) throws on an empty view; its first character is
// dropped unchecked. The result points into line's own text.
std::string_view BracketName(std::string_view line) {
  const std::string_view name = line.substr(1);
  return name.substr(0, name.find(']'));
}

}  // namespace grindle::obit
