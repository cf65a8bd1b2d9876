// grindle-check: loads a definition file and its settings exactly as the
// engine does, and reports every problem at the line an editor shows, with
// what only an analysis of the whole file can show: selectors that are never
// chosen, fields read as wildcards, deaths that no selector answers,
// Substitutions never used and lines the engine splits.
#ifndef GRINDLE_CHECK_CHECK_H_
#define GRINDLE_CHECK_CHECK_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// One finding, in the words of a compiler: file, line, error or warning,
// message, and its kind (as GCC ends a warning with its flag).
struct Diagnostic {
  std::string File;  // as shown to the user
  int Line = 0;      // as an editor counts lines; 0: the file as a whole
  // "error", "warning", or "note": a note (Varnook.ini is missing, which
  // is allowed) is shown but does not fail the check.
  const char* Level = "error";
  const char* Kind = "";  // the name of one of Kinds()
  std::string Message;
};

// A kind of finding, with what it means in one line (SARIF's rule).
struct KindInfo {
  const char* Name;
  const char* Description;
};

// Whether any diagnostic is an error or a warning, not just notes.
bool FoundAnything(const std::vector<Diagnostic>& diagnostics);

// Every kind, the engine's problems first, then the analyses.
const std::vector<KindInfo>& Kinds();

// One death of grindle's run without arguments.
struct Death {
  int KillerType, KillerGender, VictimGender, Weapon, Power, BodyState;
};

// Every death of the default run: section by section of
// text::DeathSections(), weapon by weapon, each weapon's block of
// text::kCellsPerBlock deaths in the order of text::CellAt.
const std::vector<Death>& DefaultRun();

// Where the files are and how to name them in diagnostics.
struct Paths {
  std::string Definitions;  // the definition file
  std::string Settings;     // Varnook.ini beside it
};

struct Result {
  bool DefinitionsRead = false;         // false: nothing else below is filled
  std::vector<Diagnostic> Diagnostics;  // settings file, definitions, coverage summary
  // For each death of DefaultRun(), the line of the selector that answers
  // it, 0 when none does.
  std::vector<int> Answers;
};

// Reads both files, loads them into the engine (which it leaves loaded) and
// analyses what was loaded.
Result CheckFiles(const Paths& paths);

// The paths for a command-line operand: "" is the working folder; a folder
// holds Obits.txt and Varnook.ini; a file is the definition file, with
// Varnook.ini looked for beside it.
Paths PathsFor(const std::string& operand);

// The writers of the three formats.
void WriteGnu(std::FILE* out, const std::vector<Diagnostic>& diagnostics);
void WriteSarif(std::FILE* out, const std::vector<Diagnostic>& diagnostics);
void WriteHtml(std::FILE* out, const Paths& paths, const Result& result);

// The JSON form of text, quotes included; a byte above 127 is taken as a
// Latin-1 character (\u00XX), as the data files are 8-bit texts.
std::string JsonString(std::string_view text);

// text with &, <, >, " escaped and bytes above 127 as Latin-1 references.
std::string HtmlEscape(std::string_view text);

// text with only the letters A to Z made lower case: the checker's words for
// the codes' display names ("Megagib" is "megagib").
std::string LowerCase(std::string_view text);

// The program's version, for --version and SARIF.
const char* Version();

// The whole program: arguments, check, output. Returns the exit status.
int RunCheck(int argc, char** argv);

inline constexpr int kExitClean = 0;   // nothing found
inline constexpr int kExitFound = 1;   // problems or warnings found
inline constexpr int kExitUsage = 2;   // a bad command line
inline constexpr int kExitUnread = 3;  // the definition file cannot be read

}  // namespace check

#endif  // GRINDLE_CHECK_CHECK_H_
