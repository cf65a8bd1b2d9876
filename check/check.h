// SPDX-License-Identifier: MIT
// grindle-check: loads a definition file and its settings exactly as the
// engine does, and reports every problem at the line an editor shows, with
// what only an analysis of the whole file can show: selectors that are never
// chosen, fields read as wildcards, deaths that no selector answers,
// Substitutions never used and lines the engine splits.
#ifndef GRINDLE_CHECK_CHECK_H_
#define GRINDLE_CHECK_CHECK_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grindle::obit {
class Engine;
}

namespace grindle::check {

// One finding, in the words of a compiler: file, line and column, error or
// warning, message, and its kind (as GCC ends a warning with its flag).
struct Diagnostic {
  std::string File;  // as shown to the user
  int Line = 0;      // as an editor counts lines; 0: the file as a whole
  // "error", "warning", or "note": a note (Varnook.ini is missing, which
  // is allowed) is shown but does not fail the check.
  const char* Level = "error";
  const char* Kind = "";  // the name of one of Kinds()
  std::string Message;
  // The character of Line where the offending text starts, counted from 1
  // (a UTF-8 sequence and a tab are one character each); 1 where unknown.
  int Column = 1;
  // The characters of the offending text from Column, 0 where unknown.
  int Length = 0;
  // What the offending text was likely meant to be ("did you mean"), for an
  // editor's quick fix that puts it in place of that text; "" for none.
  std::string Suggestion = std::string();
  // Where the offending text stands on Line in bytes, as the checker learns
  // it: from the line's start (0), and how many; Offset -1 where the finding
  // is about the whole line. Column and Length are counted from these once
  // for each file's text, by its LineMap (check/chars.h).
  int Offset = -1;
  int Bytes = 0;
  // A hash of the text of Line (FNV-1a), for the identity a code scanning
  // service keeps for a finding whose line moved; 0 where unknown.
  std::uint64_t LineHash = 0;
  // The words the message begins with where many findings begin alike: a
  // text of the program's own, kept once, not in each finding. The whole
  // message is Lead and then Message (MessageOf); "" for most.
  const char* Lead = "";
};

// A finding's whole message.
std::string MessageOf(const Diagnostic& d);

// A kind of finding, with what it means in one line (SARIF's rule) and the
// level its findings have, "error", "warning" or "note" (one that the
// engine reports as either is an error).
struct KindInfo {
  const char* Name;
  const char* Description;
  const char* Level;
};

// What docs/checking.md says of a kind: the first paragraph of its section
// (or the meaning in the row of the engine's table), and the whole section
// (the row's meaning and fix) as Markdown; "" for a kind it does not name.
struct KindHelp {
  std::string Summary;
  std::string Markdown;
};
KindHelp HelpOf(std::string_view kind);

// Whether any diagnostic is an error or a warning, not just notes.
bool FoundAnything(const std::vector<Diagnostic>& diagnostics);

// The lowest level that fails a check (--fail-on).
enum FailOn : int { kFailOnError, kFailOnWarning, kFailOnNever };

// Whether diagnostics hold a finding at or above failOn's level.
bool Fails(const std::vector<Diagnostic>& diagnostics, int failOn);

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

// A selector that answers deaths, as the page shows it on hover.
struct Answerer {
  int Line = 0;         // as an editor counts lines
  std::string Text;     // the selector line as the engine read it
  std::string Message;  // its first template
};

// A '[' line of the definition file and the name in it.
struct NamedLine {
  std::string Name;
  int Line = 0;
};

struct Result {
  bool DefinitionsRead = false;         // false: nothing else below is filled
  std::vector<Diagnostic> Diagnostics;  // settings file, definitions, coverage summary
  // For each death of DefaultRun(), the line of the selector that answers
  // it, 0 when none does.
  std::vector<int> Answers;
  // The same for the deaths that only runs narrowed to one weapon show,
  // text::kCellsPerBlock per block of NarrowedBlocks() (check/internal.h).
  std::vector<int> NarrowedAnswers;
  std::vector<Answerer> Answerers;  // every line of both once, by line
  int SelectorCount = 0;            // selectors the engine loaded
  // For editors, at editor lines: each selector the engine stored, in the
  // order of the engine's Selectors, and the '[' lines that begin a
  // Substitution or copy one under a selector.
  std::vector<int> SelectorLines;
  std::vector<NamedLine> SubstitutionLines;
  std::vector<NamedLine> CopyLines;
  // Where each line of the definitions' text starts, as a LineMap of it
  // holds them: an editor places its findings on those lines.
  std::vector<std::size_t> DefinitionLineStarts;
  // The engine of this check alone, holding what it loaded, for Explain and
  // editors; shared by the copies of the result. Null when nothing was read.
  std::shared_ptr<obit::Engine> Engine;
};

// Reads both files, loads them into an engine of the check's own (which the
// result keeps) and analyses what was loaded.
Result CheckFiles(const Paths& paths);

// The same for definitions already read (standard input, an editor's
// unsaved buffer), named by paths.Definitions. settings is the text of
// Varnook.ini, or nullptr to read paths.Settings from disk as CheckFiles does.
// Without columns, every finding keeps Column 1, Length 0 and LineHash 0:
// for a tool that counts its own places from Offset and Bytes.
Result CheckText(const Paths& paths, std::string_view definitions,
                 const std::string* settings = nullptr, bool columns = true);

// A data file's bytes that the engine cannot read as 8-bit text (UTF-16 or
// UTF-32, with or without a byte order mark, or no text at all): the one
// error, at line 1 of file, that names what they are and how to save them;
// none for UTF-8 and 8-bit text. settings: file is a Varnook.ini. An editor
// hands over decoded text, so grindle-lsp asks this of the bytes on disk.
std::optional<Diagnostic> FindEncoding(std::string_view bytes, const std::string& file,
                                       bool settings);

// The silences that "# grindle-check: ignore KIND..." comment lines of a
// definition file ask for: each holds the kinds named and the editor lines
// it covers, the next line that is neither a comment nor empty, or, when
// that line is a selector, the selector with its templates.
// "# grindle-check: ignore-file KIND..." covers every line (WholeFile), and
// is the one silence of the findings about the whole file, the deaths no
// selector answers, which stand at the last line.
struct Silence {
  std::vector<std::string> Kinds;
  int FirstLine = 0, LastLine = 0;
  bool WholeFile = false;
};
// A name in such a comment that is no kind is a warning of its own, added
// to out for file.
std::vector<Silence> FindSilences(std::string_view definitions, const std::string& file,
                                  std::vector<Diagnostic>& out);

// Removes from diagnostics those of file that a silence covers.
void ApplySilences(const std::vector<Silence>& silences, const std::string& file,
                   std::vector<Diagnostic>& diagnostics);

// Removes every diagnostic of one of kinds (--ignore).
void IgnoreKinds(const std::vector<std::string>& kinds, std::vector<Diagnostic>& diagnostics);

// Splits a list of kind names at commas and blanks into kinds, and the
// names that are none of Kinds() into unknown (and, when given, the byte of
// list where each starts into unknownAt); false when there is one.
bool ReadKindList(std::string_view list, std::vector<std::string>& kinds,
                  std::vector<std::string>& unknown,
                  std::vector<std::size_t>* unknownAt = nullptr);

// --explain: for each death that grindle run with the words of selection
// (its own arguments, separated by blanks) shows, notes at the line of the
// selector that answers it: the death, the selector's text, the selectors
// passed over on the way and why, and its messages; a death nobody answers
// is a note without a line. definitions is the text that result checked,
// which result's engine holds. An empty list when a word is rejected.
std::vector<Diagnostic> Explain(std::string_view selection, const Paths& paths,
                                const Result& result, std::string_view definitions);

// Whether selection holds only words grindle takes; else the line grindle
// prints for the first it rejects, in error.
bool CheckSelection(std::string_view selection, std::string& error);

// "1 template", "2 templates"; plural where it is not noun and "s".
std::string Counted(std::size_t n, std::string_view noun, std::string_view plural = {});

// "14 selectors, 1836 of 1836 deaths answered, 0 errors, 2 warnings".
std::string Summary(const Result& result);

// The paths for a command-line operand: "" is the working folder; a folder
// holds Obits.txt and Varnook.ini; a file is the definition file, with
// Varnook.ini looked for beside it.
Paths PathsFor(const std::string& operand);

// Whether paths are Windows paths here: '\\' and '/' both separate folders,
// and "C:" starts a drive.
#ifdef _WIN32
inline constexpr bool kWindowsPaths = true;
#else
inline constexpr bool kWindowsPaths = false;
#endif

// The folder part of path, with its separator at the end ("" for none).
std::string FolderOf(std::string_view path, bool windows = kWindowsPaths);

// path as a URI: an absolute path as a file URI (file:///C:/x, file:///x,
// file://host/share/x), a relative one as a relative reference with '/'
// between folders; every other byte than the unreserved ones is
// percent-encoded.
std::string PathUri(std::string_view path, bool windows = kWindowsPaths);

// The writers of the three formats. SARIF: each file of unread could not be
// read, and is a tool execution notification of a run that failed.
void WriteGnu(std::FILE* out, const std::vector<Diagnostic>& diagnostics);
void WriteSarif(std::FILE* out, const std::vector<Diagnostic>& diagnostics,
                const std::vector<std::string>& unread = {});
void WriteHtml(std::FILE* out, const Paths& paths, const Result& result);
// The proof sheet of the definitions just checked (the engine still holds
// them): what players see, every message rendered, linked to its line.
void WriteProof(std::FILE* out, const Paths& paths, const Result& result,
                std::string_view definitions);

// The JSON form of text, quotes included, ASCII only: UTF-8 text as its
// characters (\uXXXX), text that is not UTF-8 as Latin-1, one character per
// byte, as the engine's 8-bit data files may be.
std::string JsonString(std::string_view text);

// text with &, <, >, " escaped and every character beyond ASCII as a
// reference, read as JsonString reads it.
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

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_CHECK_H_
