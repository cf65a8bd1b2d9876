// SPDX-License-Identifier: MIT
// A definition file as the loader reads it, for highlighting, the outline,
// folding and rename: every line the loader reads (an editor line, or a
// piece of one longer than a read), its role in the loader's mode, and what
// each stretch of its text is. Beside analysis.cc, reading.cc is the other
// file that asks the engine: only its line reader, line roles, template
// scanner and field readers, which need no loaded file.
#ifndef GRINDLE_LSP_READING_H_
#define GRINDLE_LSP_READING_H_

#include <string>
#include <string_view>
#include <vector>

#include "obit/definitions.h"

namespace grindle::lsp {

// One line as the loader reads it.
struct ReadLine {
  int Line = 0;                                // the editor line, from 0
  std::size_t Begin = 0;                       // bytes of the editor line before the piece
  std::string_view Text;                       // the piece, as the loader reads it
  bool Continued = false;                      // a later piece of a long editor line
  obit::LoadMode Mode = obit::kExpectCommand;  // the mode it is read in
  obit::LineRole Role = obit::kEmptyRole;
};

// Every line of text as the loader reads it, in order.
std::vector<ReadLine> ReadDefinitions(std::string_view text);

// What a stretch of a line is.
enum SpanKind : int {
  kCommandWord,       // ':' and the command word, or ':' of a selector
  kUnknownCommand,    // a ':' line that is no command
  kNumberSpan,        // the seconds after Welcome
  kIgnoredSpan,       // text the loader reads past: after a command word, a
                      // selector's sixth field, a name's ']'
  kCommentSpan,       // a '#' line
  kFieldSpan,         // a selector field its reader knows
  kUnreadFieldSpan,   // a selector field its reader does not know: any value
  kDefinitionName,    // the name of a '[' line under Substitutions
  kCopyName,          // the name of a '[' line under a selector
  kReferenceSpan,     // %name%, both signs
  kSpecifierSpan,     // a '$' specifier of the template's kind
  kUnknownSpecifier,  // a '$' that begins none
  kMarkerSpan,        // <b> or </b>
  kHighlightedSpan,   // text between <b> and </b>
  kWelcomeSpan,       // a line of the welcome text
  kPieceSpan,         // other text of a later piece of a long line
};

struct Span {
  int Line = 0;                    // the editor line, from 0
  std::size_t Begin = 0, End = 0;  // bytes of the editor line
  SpanKind Kind = kIgnoredSpan;
  bool Continued = false;  // in a later piece of a long line
  int Field = -1;          // kFieldSpan, kUnreadFieldSpan: 0 killer type to 5 body state
  std::string_view Name;   // kDefinitionName, kCopyName, kReferenceSpan: the name
};

// The stretches of one line, in order, none overlapping; text that is none
// of them (a template's plain text) has none.
std::vector<Span> SpansOf(const ReadLine& line);

// The stretches of every line, in order.
std::vector<Span> SpansOf(const std::vector<ReadLine>& lines);

// Whether the loader reads an editor line of this many bytes (its end
// excluded) as one line.
bool ReadsAsOneLine(std::size_t bytes);

// The selector of the text after ": " in words: "enemy by Rocket Launcher,
// any power, any killer gender, male victim, any body state"; a field that
// its reader does not know shows as written, in quotes.
std::string SelectorWords(std::string_view fields);

}  // namespace grindle::lsp

#endif  // GRINDLE_LSP_READING_H_
