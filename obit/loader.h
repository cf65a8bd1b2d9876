// SPDX-License-Identifier: MIT
// The engine's internal header: the loader's parts, the load-time checks,
// making Substitutions and the stores, for the engine itself, its tests,
// fuzzers and benchmarks. A game server needs only obit/obit.h.
#ifndef GRINDLE_OBIT_LOADER_H_
#define GRINDLE_OBIT_LOADER_H_

#include <optional>
#include <string>
#include <string_view>

#include "obit/definitions.h"
#include "obit/obit.h"
#include "obit/stores.h"
#include "obit/template.h"

namespace grindle::obit {

// The working state of one load; gone when the load ends.
struct LoadContext {
  LoadMode Mode = kExpectCommand;
  int LineNumber = 0;
  Substitution* CurrentSubstitution = nullptr;  // last begun by a '[' line
  std::string WelcomeText;                      // collected, at most 1023 chars
  bool SawWelcome = false;                      // a Welcome command was read
  bool Stopped = false;                         // the selector table is full
  // Where a zero byte may end the current line in the file's own text, so
  // that keeping it copies nothing; nullptr when a kept line is copied.
  char* LineEnd = nullptr;
};

// Builds a selector from the text after ": " (six fields, one separator
// between each two); every field its reader does not know is reported and
// counted, and left 0.
Selector ParseSelectorLine(ObitState& st, std::string_view text, int line);

// Reports a selector field whose code is 0: two log lines, one count. field
// is a part of selectorText, the line after its ": ".
void ReportFieldError(ObitState& st, int code, std::string_view selectorText,
                      std::string_view label, std::string_view field, int line);

// Sets WelcomeSeconds from the text after the word Welcome: 5 when it holds
// no number, 2 for 0 or less, 999 for 999 or more.
void ParseWelcomeSeconds(ObitState& st, std::string_view text);

// Leaves st as a load of a missing definition file does: nothing that a
// load cut short by memory stored stays in use. Allocates nothing.
void ForgetLoad(ObitState& st);

// InitObitState and LoadObitFile, where memory running out part-way is a
// failed load: st is then left as after a missing definition file. The
// number of problems, or a load:: code.
int LoadObitStatus(ObitState& st);

// The same for texts in memory, which stand for "Varnook.ini" (none: a
// missing one) and "Obits.txt" in the folder DataDirPrefix, the paths their
// problems carry: what Engine::LoadTexts does.
int LoadTextsStatus(ObitState& st, std::optional<std::string_view> settings,
                    std::string_view definitions);

// Reads the settings and the definition file into a fresh state that keeps
// st's host choices, and makes it st's only when the whole of it loaded: a
// missing or unreadable file, or memory running out anywhere in the load,
// leaves st as it was (its could-not-open lines and handler calls still
// happen). The number of problems the new files hold, or a load:: code.
int ReloadObitStatus(ObitState& st);

// Gives every setting its default and empties every table, keeping the
// host's choices: InitObitState before it applies "Varnook.ini".
void ResetObitState(ObitState& st);

// A settings file that could not be opened, at path: a warning on st.Output
// and to the handler, the defaults standing.
void ReportSettingsMissing(ObitState& st, std::string_view path);

// Copies what the host chose for from (LogFile, DataDirPrefix, Output, the
// handler, the random sequence) into to: the part of a state that a new
// load keeps.
void KeepHostChoices(const ObitState& from, ObitState& to);

// How reading a data file went.
enum DataFileRead : int {
  kDataFileRead,
  kDataFileMissing,     // no such file
  kDataFileUnreadable,  // there, but it could not be read (a folder, no permission)
  kDataFileTooLarge,
};

// Reads the data file name (DataDirPrefix in front, giving path) whole into
// contents, and names it as the file of the problems reported from now on.
// A file larger than memory is kDataFileTooLarge, never an exception.
DataFileRead ReadDataFile(ObitState& st, std::string_view name, std::string& path,
                          std::string& contents);
DataFileRead ReadDataFile(ObitState& st, std::string_view name, std::string& path,
                          text::FileText& contents);

// ---- Substitutions ---------------------------------------------------------

// Makes a new, empty Substitution named name and links it behind current
// (when given). Putting the first one at the head of SubstitutionList is the
// caller's step. FindSubstitution finds what this made (see Stores).
Substitution* NewSubstitution(ObitState& st, std::string_view name, Substitution* current);

// ---- Load-time checks --------------------------------------------------------
// Each problem is two lines in LogFile, one count in ErrorCount and one call
// of the problem handler. The checks never change or drop a template.

// Whether the checks below would report nothing for a template of kind:
// one walk over its signs, which the two checks run in front of their
// reporting scans.
bool PassesTemplateChecks(const ObitState& st, TemplateKind kind, std::string_view text);
// The reference check, then the join specifier scan.
void CheckJoinMessage(ObitState& st, std::string_view text, int line);
// The reporting scans of an obituary template that PassesTemplateChecks
// failed: the reference check, then the obituary specifier scan.
void ReportObitProblems(ObitState& st, std::string_view text, int line);
// The reference check, then the obituary specifier scan. Inline: the loader
// checks every selector template here, and nearly all pass the one walk.
inline void CheckObitMessage(ObitState& st, std::string_view text, int line) {
  if (!PassesTemplateChecks(st, kObituaryTemplate, text)) ReportObitProblems(st, text, line);
}
// CheckObitMessage for an entry that the [name] line at line copied under
// a selector: its problems name the name there (nameAt, nameLength bytes).
void CheckCopiedMessage(ObitState& st, std::string_view text, int line, std::size_t nameAt,
                        std::size_t nameLength);
// Every %name% must name a Substitution defined so far and be closed; the
// problems say the template is an obituary's.
void CheckSubstitutionRefs(ObitState& st, std::string_view text, int line);
// Every '$' must begin a specifier of its kind of message.
void CheckJoinSpecifiers(ObitState& st, std::string_view text, int line);
void CheckObitSpecifiers(ObitState& st, std::string_view text, int line);

}  // namespace grindle::obit

#endif  // GRINDLE_OBIT_LOADER_H_
