// Reading a definition file as the loader does, for tools beside the engine
// (grindle-check, an editor server): loading from memory, and the loader's
// line modes, so that a tool follows them without copying their rules.
#ifndef GRINDLE_OBIT_DEFINITIONS_H_
#define GRINDLE_OBIT_DEFINITIONS_H_

#include <string_view>

#include "obit/obit.h"
#include "text/api.h"

GRINDLE_API_BEGIN
namespace obit {

// Everything LoadObitFile does once the file is read: loads the definitions
// in contents into st, logs, counts and hands on every problem, sets the
// counts and the welcome text, and prints the summary. It starts from no
// selector and no Substitution; problems name the file last opened for st.
void LoadObitText(ObitState& st, std::string_view contents);

// What a content line means; set by the last command line.
enum LoadMode : int {
  kExpectCommand,     // a content line is a stray line
  kSelectorLines,     // templates and [name] lines of the last selector
  kConnectLines,      // join templates
  kDisconnectLines,   // leave templates
  kWelcomeLines,      // the welcome text
  kSubstitutionLines, // '[' lines begin Substitutions, other lines are entries
};

// The mode the loader reads the line after line in, when it read line in
// mode: a command line (':' first) sets it, any other line keeps it. A full
// selector table ends the reading instead, which a caller learns from the
// load's kTooManySelectors problem.
LoadMode ModeAfterLine(LoadMode mode, std::string_view line);

}  // namespace obit
GRINDLE_API_END

#endif  // GRINDLE_OBIT_DEFINITIONS_H_
