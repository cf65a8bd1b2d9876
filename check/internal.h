// SPDX-License-Identifier: MIT
// The checker's parts, for its tests: reading the file as the engine splits
// it, and the analyses of what the engine loaded.
#ifndef GRINDLE_CHECK_INTERNAL_H_
#define GRINDLE_CHECK_INTERNAL_H_

#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "check/chars.h"
#include "check/check.h"
#include "obit/definitions.h"
#include "obit/obit.h"
#include "obit/template.h"

namespace grindle::check {

// A line that the engine reads in pieces of at most 255 characters.
struct LongLine {
  int Line = 0;                     // as an editor counts lines
  int Length = 0;                   // its characters, without the line end
  std::vector<std::string> Pieces;  // what the engine makes of each piece
};

// The text of each editor line, put together from the engine reader's
// pieces, as the engine read it (a NUL byte ends what it read of a piece),
// for the texts that hovers and --explain show. Places on a line are
// counted on the file's own lines, by a LineMap:
// a view of the contents where the pieces follow each other there (every
// line but one with a NUL byte in a long line), else of a joined copy.
// Views into Joined stay valid as it grows and when the whole is moved; a
// list, which allocates nothing while empty, as it is for most texts.
struct EditorText {
  std::vector<std::string_view> Lines;
  std::list<std::string> Joined;

  EditorText() = default;
  EditorText(EditorText&&) = default;
  EditorText& operator=(EditorText&&) = default;
  EditorText(const EditorText&) = delete;
  EditorText& operator=(const EditorText&) = delete;

  // The text of an editor line, "" for a line that is not in the file.
  std::string_view Line(int line) const {
    return line > 0 && line <= static_cast<int>(Lines.size()) ? Lines[line - 1]
                                                              : std::string_view();
  }

  // Adds the engine reader's next piece, which may end an editor line.
  void Add(std::string_view piece, bool endsLine);

 private:
  std::string_view open_;  // the editor line being put together
  bool joined_ = false;    // open_ views Joined.back()
  bool starting_ = true;   // the next piece starts an editor line
};

// A '[' line and the name in it, a view of the text scanned.
struct BracketLine {
  std::string_view Name;
  int Line = 0;
};

// A line of the welcome text that holds a join or leave template's name
// specifier, as written ("$N", "$n"): a join or leave template whose
// ':Connect' or ':Disconnect' line was lost, read as welcome text.
struct WelcomeJoinLine {
  std::string_view Token;
  int Line = 0;
  std::size_t Offset = 0;  // of the token on its editor line, in bytes
};

// A line the loader reads, with the role it gives it, as the engine counts
// lines, viewing the text scanned; and where it stands in the editor: its
// line and the place of its first byte on it (after the pieces before it of
// a long line).
struct RoleLine {
  std::string_view Text;
  int Line = 0;
  obit::LineRole Role;
  int EditorLine = 0;
  std::size_t EditorOffset = 0;
};

struct Source;

// What reads each line the loader reads, as the scan walks it: comments and
// empty lines, which hold nothing the game shows, are not handed over.
// sofar is the scan up to the line. The lines are not kept.
using RoleReader = std::function<void(const RoleLine& line, const Source& sofar)>;

// What the checker reads from a data file itself, with the engine's rules
// (text::LineReader) and, for the definition file, the loader's line roles
// and modes (obit/definitions.h).
struct Source {
  // An engine line that goes on an editor line: a piece after the first of
  // a line of 255 characters or more, PieceAt bytes into its editor line
  // (after the pieces before it). Every other engine line begins an editor
  // line, so only these few are kept, in engine-line order.
  struct Continuation {
    int EngineLine;
    std::size_t PieceAt;
  };
  std::vector<Continuation> Continuations;
  int EngineLines = 0;  // lines as the engine counts them
  int LineCount = 0;    // lines as an editor counts them
  // Where each line of a LineMap of the text starts, found by the same walk
  // (a LineMap also counts the empty line after a final line feed).
  std::vector<std::size_t> LineStarts;
  // As the engine counts lines, viewing the text scanned (which outlives them):
  std::vector<BracketLine> Definitions;  // '[' lines of Substitutions sections
  std::vector<BracketLine> Copies;       // '[' lines under a selector
  std::vector<WelcomeJoinLine> WelcomeJoins;
  std::vector<LongLine> LongLines;

  // The editor's line for an engine line; 0 stays 0.
  int ToPhysical(int engineLine) const;
  // Where on its editor line a place offset bytes into an engine line is,
  // in bytes.
  std::size_t ToEditorOffset(int engineLine, std::size_t offset) const;
  // The text of an engine line: the piece of its editor line the engine
  // read as that line, put together from lines, the map of the text scanned
  // (the few lines asked for are read again, not a view kept for each).
  std::string EngineLine(int engineLine, const LineMap& lines) const;

 private:
  // The continuation that is engineLine, or nullptr for a line that begins
  // an editor line.
  const Continuation* ContinuationAt(int engineLine) const;
};

EditorText EditorLines(std::string_view contents);

// Editor line n of lines as EditorLines reads it; "" for a line not there.
std::string EditorLine(const LineMap& lines, int n);

// How a line of the role is named in a finding: "a template".
const char* RoleWords(obit::LineRole role);

// The name of the encoding of bytes that the engine cannot read ("UTF-16
// (little-endian, with a byte order mark)", "no text: ..."), or nullptr.
const char* UnreadableEncoding(std::string_view bytes);
// FindEncoding of bytes, in place of every other finding of file.
void ReplaceWithEncodingError(std::string_view bytes, const std::string& file, bool settings,
                              std::vector<Diagnostic>& diagnostics);

struct Coverage;

// ScanDefinitions of contents, the file whose load is st, and on the same
// walk the mistakes the engine passes over in silence, each found through
// the engine's scanner, tables and rendering: an indented comment, markup
// left open or closed twice, words after :Welcome, an obituary specifier in
// a join or leave template, a reference or unknown specifier in an entry
// that a reference brings in, and a killer specifier where no death has a
// killer.
Source ScanForSilentMistakes(const obit::ObitState& st, const Coverage& coverage,
                             std::string_view contents, int lastRead, const std::string& file,
                             std::vector<Diagnostic>& out);

// For the engine's unknown-specifier problem: when the specifier is one of
// the other kind of template ($N in an obituary, $V in a join template),
// says so after the engine's words, with the specifiers meant; when one
// alone fits, offers it in place of the bytes bytes from d's Offset.
void HintOtherKind(std::string_view specifier, obit::TemplateKind kind, bool copied,
                   Diagnostic& d);

// docs/checking.md as it was when the program was built.
extern const char kCheckingDoc[];

// FNV-1a of bytes, continuing from hash.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);

// HelpOf of check.h, from the page doc.
KindHelp HelpOf(std::string_view kind, std::string_view doc);

// FindSilences of check.h, over the editor lines of the definitions.
std::vector<Silence> FindSilences(const LineMap& definitions, const std::string& file,
                                  std::vector<Diagnostic>& out);

// Sets Column and Length of each of diagnostics of file at a line: from
// the bytes of its place (Offset), or its whole line where it has none;
// and its LineHash, with the lines of file's text.
void PlaceColumns(const LineMap& lines, const std::string& file,
                  std::vector<Diagnostic>& diagnostics);

// Reads a settings file: line numbers only.
Source ScanSettings(std::string_view contents);

// Reads a definition file: line numbers, and, among the lines up to the
// engine line lastRead (where the loader stopped reading), '[' lines and
// long lines; hands each of those lines, with its role, to read.
Source ScanDefinitions(std::string_view contents, int lastRead = INT_MAX,
                       const RoleReader& read = {});

// A weapon block that only a run narrowed to its weapon shows: grindle
// enumerates it when the weapon is selected alone (an enemy kill by
// Suicide), never in the default run.
struct NarrowedBlock {
  int KillerType, Weapon;
};
const std::vector<NarrowedBlock>& NarrowedBlocks();

// The command line that shows block: "grindle weapon=suicide killertype=e".
std::string NarrowedRun(const NarrowedBlock& block);

// Who answers the deaths of the default run, among the selectors of a loaded state.
struct Coverage {
  std::vector<int> Answers;  // per death of DefaultRun(): a selector's index, -1 for none
  // Per selector:
  std::vector<int> Won;  // deaths it answers
  // Of a selector with messages that answers no death: the deaths it
  // accepts, and the selectors that answer them (file order).
  std::vector<int> Accepted;
  std::vector<std::vector<int>> Takers;
  // Of a selector with a field not understood: the deaths it answers that
  // a later selector with messages accepts.
  std::vector<int> FromLater;
  // Of a selector without messages: the deaths of the default run it
  // accepts that no selector answers (those others answer are in Accepted
  // and Takers).
  std::vector<int> Unanswered;
  // The deaths of NarrowedBlocks(), text::kCellsPerBlock per block: who
  // answers each, and per selector how many it answers and the first block
  // where it does (-1: none).
  std::vector<int> NarrowedAnswers;
  std::vector<int> NarrowedWon;
  std::vector<int> NarrowedBlockOf;
};

// Walks the default run and the narrowed runs' blocks as ChooseObituary does: for each death, the
// first selector that SelectorMatches and has messages answers it.
Coverage FindCoverage(const obit::ObitState& st);

// The analyses of the loaded engine state st, whose coverage is coverage;
// lines are editor lines through source, diagnostics go to the definition
// file's name.
void FindUnreachable(const obit::ObitState& st, const Coverage& coverage, const Source& source,
                     const std::string& file, std::vector<Diagnostic>& out);
void FindUnreadFields(const obit::ObitState& st, const Coverage& coverage, const Source& source,
                      const std::string& file, std::vector<Diagnostic>& out);
void FindSilentSelectors(const obit::ObitState& st, const Coverage& coverage,
                         const Source& source, const std::string& file,
                         std::vector<Diagnostic>& out);
void FindUnusedSubstitutions(const obit::ObitState& st, const Source& source,
                             const std::string& file, std::vector<Diagnostic>& out);
void ReportLongLines(const Source& source, const std::string& file, std::vector<Diagnostic>& out);
void ReportWelcomeJoins(const Source& source, const std::string& file,
                        std::vector<Diagnostic>& out);
// Varnook.ini lines the engine ignores (no '=', a key it does not know,
// blanks around '=') or reads as 0 (a value with no number), at editor
// lines through source.
void FindIgnoredSettings(std::string_view contents, const Source& source, const std::string& file,
                         std::vector<Diagnostic>& out);

// The edits (insert, delete, change one letter, case not counted) from a to b.
int EditDistance(std::string_view a, std::string_view b);
// The one candidate within two edits of word and nearer than every other,
// or "" (none, a tie, or word is itself a candidate): "did you mean".
std::string Closest(std::string_view word, const std::vector<std::string_view>& candidates);

// "did you mean" for a %name% reference or a [name] line that names no
// Substitution: the one name of names near name, or "".
std::string SubstitutionSuggestion(std::string_view name,
                                   const std::vector<std::string_view>& names);
// "did you mean" for the text after a '%' that begins with the letters of
// a '$' specifier of kind ("%K fragged" meant as "$K fragged"): that
// specifier as written, with '$'; "" when no specifier of kind that '%' does
// not already stand for (%G, %Q) begins there, followed by no letter.
std::string SpecifierSuggestion(std::string_view afterPercent, obit::TemplateKind kind);

// The labels of the selector's fields the loader did not understand,
// "WeaponType, BodyState", or "" when it understood them all.
std::string UnreadFieldNames(const obit::Selector& selector);

// The value a selector field that was not understood was likely meant to
// be: one of the family's names (field is the engine's label, such as
// "WeaponType"), or "".
std::string FieldSuggestion(std::string_view field, std::string_view value);

// What a selector field's value that the engine did not understand is: an
// empty field, or a value of another field ("'rocket' is a weapon:
// WeaponType is the second field"); "" when it is neither. field is the
// engine's label.
std::string FieldAdvice(std::string_view field, std::string_view value);

// The names, longer than prefix, that begin with it (case not counted):
// "bfg" is the start of three weapons' names.
std::vector<std::string> NamesStartingWith(std::string_view prefix,
                                           const std::vector<std::string>& names);

// The names a selector field can be written as, as FieldSuggestion tries them.
std::vector<std::string> FieldNames(std::string_view field);

// The word of a ':' line after the ':', up to a blank or tab.
std::string_view CommandWordOf(std::string_view line);
// "did you mean" for a ':' line that names no command: the command word
// nearest its word, or "".
std::string CommandSuggestion(std::string_view line);

// Where the limit of key that the loaded settings hold came from, for a
// message: "MaxObitMessages=20 allows (its default)" or "... (line 3 of
// Varnook.ini)", with a line that meant key but is ignored (blanks around
// '='). settings is Varnook.ini's text, source its scan.
std::string LimitOrigin(std::string_view settings, const Source& source, std::string_view key,
                        int limit);

// The deaths no selector answers, grouped by section and weapon, as lines
// of text ("suicide by Hand Grenade, any genders, Quad, Gib or Megagib").
std::vector<std::string> DescribeUncovered(const std::vector<int>& answers);
// The same for Coverage::NarrowedAnswers, each line naming its run.
std::vector<std::string> DescribeNarrowedUncovered(const std::vector<int>& answers);

}  // namespace grindle::check

#endif  // GRINDLE_CHECK_INTERNAL_H_
