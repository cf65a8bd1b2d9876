// How the loader reads a definition file line by line: what a line is in the
// mode the loader is in, and the mode a command line leaves it in. The
// loader dispatches on these and nothing else, so a tool that walks a file
// with them (grindle-check does) sees every line as the loader sees it.
#ifndef GRINDLE_OBIT_MODES_H_
#define GRINDLE_OBIT_MODES_H_

#include <string_view>

namespace obit {

// What the text after a line's ':' asks for.
enum Command : int {
  kSelectorCommand,  // a blank right after the ':'
  kEndCommand,
  kWelcomeCommand,
  kConnectCommand,
  kDisconnectCommand,
  kSubstitutionsCommand,
  kIncludeCommand,
  kUnknownCommand,
};

// What a content line means; set by the last command line. A file starts
// in kExpectCommand.
enum LoadMode : int {
  kExpectCommand,
  kSelectorLines,
  kConnectLines,
  kDisconnectLines,
  kWelcomeLines,
  kSubstitutionLines,
};

// What the loader makes of one line.
enum LineRole : int {
  kCommentRole,            // '#' first: ignored in every mode
  kEmptyRole,              // no characters at all: ignored in every mode
  kSelectorRole,           // ':' and a blank: a new selector
  kCommandRole,            // any other ':' line, an unknown command included
  kTemplateRole,           // under a selector: one obituary template
  kCopyRole,               // "[name]" under a selector: copies that Substitution
  kJoinRole,               // under Connect
  kLeaveRole,              // under Disconnect
  kWelcomeRole,            // under Welcome: one line of the welcome text
  kSubstitutionNameRole,   // "[name]" under Substitutions: begins one
  kSubstitutionEntryRole,  // under Substitutions: an entry of the current one
  kStrayRole,              // a content line where a command was expected
};

// Classifies the text after a command line's ':'. The words are prefixes
// (":ENDING" is End), tested in a fixed order; a tab or nothing after the
// ':' is unknown.
Command ClassifyCommand(std::string_view command);

// The role of line, read while the loader is in mode.
LineRole ClassifyLine(LoadMode mode, std::string_view line);

// The mode a command leaves the loader in.
LoadMode ModeAfterCommand(Command command);

// The mode after line, read in mode: a command line sets its command's mode,
// every other line keeps the mode. (A selector line that finds the selector
// table full ends the reading instead; the engine reports that problem.)
LoadMode ModeAfterLine(LoadMode mode, std::string_view line);

// The name of a "[name]" line: up to the first ']', or the whole rest.
std::string_view BracketName(std::string_view line);

}  // namespace obit

#endif  // GRINDLE_OBIT_MODES_H_
