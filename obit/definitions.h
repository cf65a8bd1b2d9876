// SPDX-License-Identifier: MIT
// Reading a definition file as the loader does, for tools beside the engine
// (grindle-check, an editor server): loading from memory, and what each line
// is in the mode the loader is in and which mode a command line leaves it
// in. The loader dispatches on these and nothing else, so a tool that walks
// a file with them sees every line as the loader sees it.
#ifndef GRINDLE_OBIT_DEFINITIONS_H_
#define GRINDLE_OBIT_DEFINITIONS_H_

#include <span>
#include <string_view>

#include "obit/obit.h"
#include "text/api.h"

GRINDLE_API_BEGIN
namespace grindle::obit {

// Everything LoadObitFile does once the file is read: loads the definitions
// in contents into st, logs, counts and hands on every problem, sets the
// counts and the welcome text, and prints the summary. It starts from no
// selector and no Substitution; problems name the file last opened for st.
void LoadObitText(ObitState& st, std::string_view contents);
// The same, with file named as the file of its problems.
void LoadObitText(ObitState& st, std::string_view contents, std::string_view file);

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
  kExpectCommand,      // a content line is a stray line
  kSelectorLines,      // templates and [name] lines of the last selector
  kConnectLines,       // join templates
  kDisconnectLines,    // leave templates
  kWelcomeLines,       // the welcome text
  kSubstitutionLines,  // '[' lines begin Substitutions, other lines are entries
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

// A command's word, as the loader reads it after the ':'.
struct CommandName {
  std::string_view Word;  // "Welcome"
  Command Means;
};

// Every command word, in the order ClassifyCommand tries them.
std::span<const CommandName> CommandNames();

// The word of a command; "" for kSelectorCommand and kUnknownCommand.
std::string_view CommandWord(Command command);

// Classifies the text after a command line's ':'. The words are prefixes
// (":ENDING" is End), tested in a fixed order; a tab or nothing after the
// ':' is unknown.
Command ClassifyCommand(std::string_view command);

// What one look at a line tells the loader: its role and, for a ':' line,
// its command (kUnknownCommand for every other line).
struct LineClass {
  LineRole Role;
  Command Word;
};

// A content line's role in each mode; a '[' first names a Substitution
// under a selector and under Substitutions, and is plain text elsewhere.
inline LineRole ContentRole(LoadMode mode, bool bracket) {
  switch (mode) {
    case kSelectorLines:
      return bracket ? kCopyRole : kTemplateRole;
    case kConnectLines:
      return kJoinRole;
    case kDisconnectLines:
      return kLeaveRole;
    case kWelcomeLines:
      return kWelcomeRole;
    case kSubstitutionLines:
      return bracket ? kSubstitutionNameRole : kSubstitutionEntryRole;
    case kExpectCommand:
      break;
  }
  return kStrayRole;
}

// The role of line, read while the loader is in mode, and its command.
// Inline: the loader and the checker classify every line here.
inline LineClass ClassifyLineAndCommand(LoadMode mode, std::string_view line) {
  if (line.empty()) return {kEmptyRole, kUnknownCommand};
  if (line[0] == '#') return {kCommentRole, kUnknownCommand};
  if (line[0] == ':') {
    const Command command = ClassifyCommand(line.substr(1));
    return {command == kSelectorCommand ? kSelectorRole : kCommandRole, command};
  }
  return {ContentRole(mode, line[0] == '['), kUnknownCommand};
}

// The role of line, read while the loader is in mode.
LineRole ClassifyLine(LoadMode mode, std::string_view line);

// The mode a command leaves the loader in.
LoadMode ModeAfterCommand(Command command);

// The mode the loader reads the line after line in, when it read line in
// mode: a command line (':' first) sets it, any other line keeps it. A full
// selector table ends the reading instead, which a caller learns from the
// load's kTooManySelectors problem.
LoadMode ModeAfterLine(LoadMode mode, std::string_view line);

// The name of a "[name]" line: up to the first ']', or the whole rest.
std::string_view BracketName(std::string_view line);

}  // namespace grindle::obit
GRINDLE_API_END

#endif  // GRINDLE_OBIT_DEFINITIONS_H_
