// SPDX-License-Identifier: MIT
// What the editor server asks of the checker and the engine, in the server's
// own terms. analysis.cc is the one file that calls check/check.h,
// obit/obit.h and text/*.h: when their interfaces change, it alone changes,
// with reading.cc, which reads a file as the loader does (reading.h).
//
// Every analysis keeps the engine that loaded its text, one per open
// document; every function below that says "loaded" reads the engine of the
// analysis it is given.
#ifndef GRINDLE_LSP_ANALYSIS_H_
#define GRINDLE_LSP_ANALYSIS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grindle::obit {
class Engine;
}

namespace grindle::lsp {

// One finding of the checker.
struct Finding {
  bool InSettings = false;  // of Varnook.ini, not of the definition file
  int Line = 0;             // 1-based editor line; 0: the file as a whole
  // Its range on that line (line 1 for the file as a whole) in UTF-16 code
  // units, as the protocol counts them: the offending text, or the whole
  // line. End -1: to the start of the next line (a file that is not open,
  // or a line beyond its text).
  int Start = 0;
  int End = -1;
  int Severity = 1;  // LSP's: 1 error, 2 warning, 3 information
  std::string_view Kind;  // the checker's kind name, in its table
  // The message is Lead and then Message: Lead the words that many
  // findings' messages begin with, a text of the checker's own kept once.
  std::string_view Lead;
  std::string Message;
  std::string Suggestion;  // a replacement for the offending text ("did you mean"), or ""

  bool operator==(const Finding&) const = default;
};

// A '[' line and its name.
struct NamedLine {
  std::string Name;
  int Line = 0;  // 1-based editor line
};

struct Analysis {
  std::vector<Finding> Findings;
  std::vector<int> SelectorLines;  // 1-based, in file order
  std::vector<NamedLine> Substitutions;
  std::vector<NamedLine> Copies;  // [name] lines under a selector
  std::vector<int> Answers;       // per death of the default run: the answering line, 0 for none
  // The engine holding the analysed text; null before the first Analyze().
  std::shared_ptr<obit::Engine> Engine;
};

// The checker's version.
const char* Version();

// The Varnook.ini that belongs beside a definition file.
std::string SettingsPathFor(const std::string& definitionsPath);

// Checks a definition file's text as grindle-check checks the file at
// path; settings is the text of Varnook.ini, or nullptr to read it from
// disk. The analysis keeps the engine loaded with the text. For a path on
// disk, the file's bytes there (and, when settings is given, those of its
// Varnook.ini) are asked for an encoding the engine cannot read, which the
// decoded text an editor hands over cannot show.
Analysis Analyze(const std::string& path, std::string_view text, const std::string* settings);

// Names compare as the engine compares Substitution names.
bool SameName(std::string_view a, std::string_view b);

// A %name% reference in a template line, paired as the engine pairs '%'
// signs.
struct Reference {
  std::size_t Begin = 0;  // of the opening '%'
  std::size_t End = 0;    // after the closing '%'
  std::string Name;
};
std::vector<Reference> FindReferences(std::string_view line);

// A range of one line of a document's text as the protocol counts it: the
// 0-based line, and UTF-16 code units.
struct Utf16Range {
  int Line = 0;
  int Start = 0, End = 0;
};

// Every %name% reference to name (SameName) in text, line by line.
std::vector<Utf16Range> ReferencesTo(std::string_view text, std::string_view name);

// The whole of each of lines (1-based) of text; a line beyond the text is
// empty.
std::vector<Utf16Range> LineSpans(std::string_view text, const std::vector<int>& lines);

// The most bytes a specifier of either kind takes ("$HERSELFK").
std::size_t LongestSpecifier();

// Hover on the selector at line (loaded): what it answers and what earlier
// lines take from it. "" when line holds no selector.
std::string DescribeSelector(const Analysis& analysis, int line);

// Hover on a Substitution (loaded): its line and its entries.
std::string DescribeSubstitution(const Analysis& analysis, std::string_view name);

// Hover on the '$' or '%' at the start of rest (loaded): what the engine
// renders it to, in an obituary or (join) a join or leave message. length
// gets the bytes it takes; "" when it is no specifier.
std::string DescribeSpecifier(std::string_view rest, bool join, int& length);

// Sample renderings of the messages of the selector at line (loaded).
std::string ExplainSelector(const Analysis& analysis, int line);

// A completion: the text to insert and what it means.
struct Choice {
  std::string Insert;
  std::string Detail;
};

// The field (0 killer type to 5 body state) that a selector line's text
// before the cursor is in, -1 when beyond the sixth. before starts after ": ".
int SelectorField(std::string_view before);
// The words each selector field accepts, with their display names.
std::vector<Choice> FieldChoices(int field);
// The command words after ':'.
std::vector<Choice> CommandChoices();
// The specifiers after '$' of an obituary message, or of a join or leave one.
std::vector<Choice> SpecifierChoices(bool join);

// Whether the templates at line (1-based) of a definition file's text are
// join or leave messages: the mode the loader reads the line in.
bool InJoinSection(std::string_view text, int line);

// Whether the text before the cursor in a template ends in a reference not
// yet closed, with '%' signs paired as the engine's load-time check pairs
// them.
bool InOpenReference(std::string_view before);

}  // namespace grindle::lsp

#endif  // GRINDLE_LSP_ANALYSIS_H_
