// The definition file loader's parts, for tests and fuzzers. A game server
// needs only LoadObitFile() of obit/obit.h.
#ifndef GRINDLE_OBIT_LOADER_H_
#define GRINDLE_OBIT_LOADER_H_

#include <span>
#include <string>
#include <string_view>

#include "obit/obit.h"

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

// What a content line means; set by the last command line.
enum LoadMode : int {
  kExpectCommand,
  kSelectorLines,
  kConnectLines,
  kDisconnectLines,
  kWelcomeLines,
  kSubstitutionLines,
};

// The working state of one load; gone when the load ends.
struct LoadContext {
  LoadMode Mode = kExpectCommand;
  int LineNumber = 0;
  Substitution* CurrentSubstitution = nullptr;  // last begun by a '[' line
  std::string WelcomeText;                      // collected, at most 1023 chars
  bool SawWelcome = false;                      // a Welcome command was read
  bool Stopped = false;                         // the selector table is full
  // The text being read when the engine keeps it (its zero byte included),
  // so that templates stay where they stand; empty: every one is copied.
  std::span<char> Kept;
  const char* ReadUpTo = nullptr;  // where the line reader goes on
};

// Classifies the text after a command line's ':'. The words are prefixes
// (":ENDING" is End), tested in a fixed order; a tab or nothing after the
// ':' is unknown.
Command ClassifyCommand(std::string_view command);

// Builds a selector from the text after ": " (six fields, one separator
// between each two); every field its reader does not know is reported and
// counted, and left 0.
Selector ParseSelectorLine(std::string_view text, int line);

// Reports a selector field whose code is 0: two log lines, one count.
void ReportFieldError(int code, std::string_view selectorText, std::string_view label,
                      std::string_view field, int line);

// Stores a content line under selector: a template, or, for a "[name]" line,
// every entry of that Substitution. A full selector is reported and counted.
// Problems name ctx's line number.
void AddSelectorMessage(Selector& selector, std::string_view line, const LoadContext& ctx);

// Sets WelcomeSeconds from the text after the word Welcome: 5 when it holds
// no number, 2 for 0 or less, 999 for 999 or more.
void ParseWelcomeSeconds(std::string_view text);

// Everything LoadObitFile does once the file is read: loads the definitions
// in contents into State(), sets the counts and the welcome text, and prints
// the summary. Expects no selector and no Substitution loaded yet, as
// LoadObitFile leaves the state before it calls this.
void LoadObitText(std::string_view contents);

}  // namespace obit

#endif  // GRINDLE_OBIT_LOADER_H_
