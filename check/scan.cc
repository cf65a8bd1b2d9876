// SPDX-License-Identifier: MIT
// Reads a data file the way the engine does, to learn what the engine's
// problem reports cannot tell: on which editor line each of its lines
// stands, which '[' lines name Substitutions, and what becomes of the pieces
// of an over-long line. Each line's role and the mode after it come from
// the loader's own rules (obit/definitions.h).
#include <algorithm>
#include <string>

#include "check/internal.h"
#include "obit/definitions.h"
#include "obit/template.h"
#include "text/lines.h"

namespace grindle::check {

const char* RoleWords(obit::LineRole role) {
  switch (role) {
    case obit::kCommentRole:
      return "a comment";
    case obit::kEmptyRole:
      return "an empty line";
    case obit::kSelectorRole:
      return "a selector line";
    case obit::kCommandRole:
      return "a command";
    case obit::kTemplateRole:
      return "a template";
    case obit::kCopyRole:
      return "a [name] line";
    case obit::kJoinRole:
      return "a join template";
    case obit::kLeaveRole:
      return "a leave template";
    case obit::kWelcomeRole:
      return "a welcome line";
    case obit::kSubstitutionNameRole:
      return "a Substitution name";
    case obit::kSubstitutionEntryRole:
      return "a Substitution entry";
    case obit::kStrayRole:
      break;
  }
  return "a stray line (an error)";
}

namespace {

std::string DescribePiece(const char* role, std::size_t length) {
  std::string text = role;
  if (length > 0) text += " (" + std::to_string(length) + " characters)";
  return text;
}

// Notes a '[' line of the given role.
void NoteBracketLine(obit::LineRole role, std::string_view line, int number, Source& source) {
  if (role == obit::kCopyRole) source.Copies.push_back({obit::BracketName(line), number});
  if (role == obit::kSubstitutionNameRole)
    source.Definitions.push_back({obit::BracketName(line), number});
}

// The name specifier of a join template ("$N") in a welcome line, as the
// engine's scanner of join templates reads it; "" when it holds none.
std::string_view JoinNameToken(std::string_view line) {
  obit::TemplateScanner scan(line, obit::kSpecifiersAsChecked, obit::kJoinTemplate);
  obit::TemplatePiece piece;
  while (scan.Next(piece))
    if (piece.Kind == obit::kSpecifierPiece && piece.Known->Fill == obit::kNameFill)
      return piece.Text;
  return {};
}

// Notes a welcome line that reads like a join or leave template.
void NoteWelcomeLine(obit::LineRole role, std::string_view line, int number, Source& source) {
  if (role != obit::kWelcomeRole) return;
  if (const std::string_view token = JoinNameToken(line); !token.empty())
    source.WelcomeJoins.push_back(
        {token, number,
         source.ToEditorOffset(number, static_cast<std::size_t>(token.data() - line.data()))});
}

// A physical line read in more than one piece, from the role and length of
// each piece.
LongLine MakeLongLine(int line,
                      const std::vector<std::pair<obit::LineRole, std::size_t>>& pieces) {
  LongLine made;
  made.Line = line;
  for (const auto& [role, length] : pieces) {
    made.Length += static_cast<int>(length);
    made.Pieces.push_back(DescribePiece(RoleWords(role), length));
  }
  return made;
}

// The line starts of a LineMap of contents, from the editor lines the walk
// began, which start after each line feed (the first after a byte order
// mark, as both skip it): the line after a final line feed, or the one line
// of contents that hold none, is one the reader never begins. The table is
// not cut to size: it lives as long as the check, the room reserved beyond
// its last line is never touched (so never resident), and cutting it meant
// a copy of the whole.
void KeepLineStarts(std::string_view contents, Source& source) {
  std::vector<std::size_t>& starts = source.LineStarts;
  if (starts.empty()) starts.push_back(contents.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  else if (contents.ends_with('\n')) starts.push_back(contents.size());
}

// Reads contents piece by piece; for a definition file, also follows the
// loader's modes up to the last line the loader read, and hands those lines
// to read.
Source Scan(std::string_view contents, bool definitions, int lastRead, const RoleReader& read) {
  Source source;
  // Most lines are longer than 16 bytes; room reserved beyond the last is
  // never touched, where a table that outgrew its room was copied whole.
  source.LineStarts.reserve(contents.size() / 16);
  text::LineReader reader(contents);
  obit::LoadMode mode = obit::kExpectCommand;
  std::string_view piece;
  int physical = 1;
  const char* lineStart = nullptr;                          // of the current editor line
  std::vector<std::pair<obit::LineRole, std::size_t>> pieces;  // of the current line
  while (reader.Next(piece)) {
    if (!lineStart) {
      lineStart = piece.data();
      source.LineStarts.push_back(static_cast<std::size_t>(lineStart - contents.data()));
    }
    if (piece.data() != lineStart)
      source.Continuations.push_back(
          {reader.LineNumber(), static_cast<std::size_t>(piece.data() - lineStart)});
    if (definitions && reader.LineNumber() <= lastRead) {
      // One look, as the loader's: the role, and for a ':' line the mode it sets.
      const obit::LineClass line = obit::ClassifyLineAndCommand(mode, piece);
      const obit::LineRole role = line.Role;
      pieces.emplace_back(role, piece.size());
      NoteBracketLine(role, piece, reader.LineNumber(), source);
      NoteWelcomeLine(role, piece, reader.LineNumber(), source);
      if (read && role != obit::kCommentRole && role != obit::kEmptyRole)
        read({piece, reader.LineNumber(), role, physical,
              static_cast<std::size_t>(piece.data() - lineStart)},
             source);
      if (role == obit::kSelectorRole || role == obit::kCommandRole)
        mode = obit::ModeAfterCommand(line.Word);
    }
    if (!reader.EndedLine()) continue;
    if (pieces.size() > 1) source.LongLines.push_back(MakeLongLine(physical, pieces));
    pieces.clear();
    lineStart = nullptr;
    ++physical;
  }
  source.LineCount = physical - 1;
  source.EngineLines = reader.LineNumber();
  KeepLineStarts(contents, source);
  return source;
}

}  // namespace

const Source::Continuation* Source::ContinuationAt(int engineLine) const {
  const auto at = std::lower_bound(
      Continuations.begin(), Continuations.end(), engineLine,
      [](const Continuation& c, int line) { return c.EngineLine < line; });
  return at != Continuations.end() && at->EngineLine == engineLine ? &*at : nullptr;
}

int Source::ToPhysical(int engineLine) const {
  if (engineLine <= 0) return 0;
  if (engineLine > EngineLines) return LineCount + engineLine - EngineLines;
  // Each continuation up to the line is an engine line more than editor lines.
  const auto after = std::upper_bound(
      Continuations.begin(), Continuations.end(), engineLine,
      [](int line, const Continuation& c) { return line < c.EngineLine; });
  return engineLine - static_cast<int>(after - Continuations.begin());
}

std::size_t Source::ToEditorOffset(int engineLine, std::size_t offset) const {
  const Continuation* c = ContinuationAt(engineLine);
  return c ? c->PieceAt + offset : offset;
}

std::string Source::EngineLine(int engineLine, const LineMap& lines) const {
  const int physical = ToPhysical(engineLine);
  const std::string line = physical <= LineCount ? EditorLine(lines, physical) : std::string();
  if (engineLine <= 0 || engineLine > EngineLines) return line;
  const Continuation* c = ContinuationAt(engineLine);
  const std::size_t at = std::min(c ? c->PieceAt : 0, line.size());
  // The line ends where the next piece of its editor line begins.
  const Continuation* next = engineLine < EngineLines ? ContinuationAt(engineLine + 1) : nullptr;
  const std::size_t end = next ? std::max(at, std::min(next->PieceAt, line.size())) : line.size();
  return line.substr(at, end - at);
}

Source ScanSettings(std::string_view contents) { return Scan(contents, false, 0, {}); }

Source ScanDefinitions(std::string_view contents, int lastRead, const RoleReader& read) {
  return Scan(contents, true, lastRead, read);
}

}  // namespace grindle::check
