// Reads a data file the way the engine does, to learn what the engine's
// problem reports cannot tell: on which editor line each of its lines
// stands, which '[' lines name Substitutions, and what becomes of the pieces
// of an over-long line. With silence.cc, the only files that use the loader's own header.
#include <string>

#include "check/internal.h"
#include "obit/loader.h"  // the loader's commands and states, read the same way here
#include "text/lines.h"

namespace check {
namespace {

std::string BracketName(std::string_view line) {
  const std::string_view name = line.substr(1);
  return std::string(name.substr(0, name.find(']')));
}

// The state a command line leaves the loader in.
obit::LoadMode ModeAfter(std::string_view line) {
  switch (obit::ClassifyCommand(line.substr(1))) {
    case obit::kSelectorCommand:
      return obit::kSelectorLines;
    case obit::kWelcomeCommand:
      return obit::kWelcomeLines;
    case obit::kConnectCommand:
      return obit::kConnectLines;
    case obit::kDisconnectCommand:
      return obit::kDisconnectLines;
    case obit::kSubstitutionsCommand:
      return obit::kSubstitutionLines;
    default:
      return obit::kExpectCommand;
  }
}

// What the loader makes of a line in the given state.
const char* RoleOf(obit::LoadMode mode, std::string_view line) {
  if (line.empty()) return "an empty line";
  if (line[0] == '#') return "a comment";
  if (line[0] == ':') return line.size() > 1 && line[1] == ' ' ? "a selector line" : "a command";
  const bool bracket = line[0] == '[';
  switch (mode) {
    case obit::kSelectorLines:
      return bracket ? "a [name] line" : "a template";
    case obit::kConnectLines:
      return "a join template";
    case obit::kDisconnectLines:
      return "a leave template";
    case obit::kWelcomeLines:
      return "a welcome line";
    case obit::kSubstitutionLines:
      return bracket ? "a Substitution name" : "a Substitution entry";
    default:
      return "a stray line (an error)";
  }
}

std::string DescribePiece(const char* role, std::size_t length) {
  std::string text = role;
  if (length > 0) text += " (" + std::to_string(length) + " characters)";
  return text;
}

// Notes the '[' lines and moves the state on, as the loader does.
void Follow(obit::LoadMode& mode, std::string_view line, int number, Source& source) {
  if (line.empty() || line[0] == '#') return;
  if (line[0] == ':') {
    mode = ModeAfter(line);
    return;
  }
  if (line[0] != '[') return;
  if (mode == obit::kSelectorLines) source.Copies.push_back({BracketName(line), number});
  if (mode == obit::kSubstitutionLines) source.Definitions.push_back({BracketName(line), number});
}

// A physical line read in more than one piece, from the role and length of
// each piece.
LongLine MakeLongLine(int line, const std::vector<std::pair<const char*, std::size_t>>& pieces) {
  LongLine made;
  made.Line = line;
  for (const auto& [role, length] : pieces) {
    made.Length += static_cast<int>(length);
    made.Pieces.push_back(DescribePiece(role, length));
  }
  return made;
}

// Reads contents piece by piece; definitions: also follow the loader's state.
Source Scan(std::string_view contents, bool definitions) {
  Source source;
  source.Physical.reserve(contents.size() / 32);  // most lines are longer
  text::LineReader reader(contents);
  obit::LoadMode mode = obit::kExpectCommand;
  std::string_view piece;
  int physical = 1;
  std::vector<std::pair<const char*, std::size_t>> pieces;  // of the current line
  while (reader.Next(piece)) {
    source.Physical.push_back(physical);
    if (definitions) {
      pieces.emplace_back(RoleOf(mode, piece), piece.size());
      Follow(mode, piece, reader.LineNumber(), source);
    }
    if (!reader.EndedLine()) continue;
    if (pieces.size() > 1) source.LongLines.push_back(MakeLongLine(physical, pieces));
    pieces.clear();
    ++physical;
  }
  source.LineCount = physical - 1;
  return source;
}

}  // namespace

int Source::ToPhysical(int engineLine) const {
  if (engineLine <= 0) return 0;
  if (engineLine <= static_cast<int>(Physical.size())) return Physical[engineLine - 1];
  return LineCount + engineLine - static_cast<int>(Physical.size());
}

void LoadDefinitions(std::string_view contents) { obit::LoadObitText(contents); }

Source ScanSettings(std::string_view contents) { return Scan(contents, false); }

Source ScanDefinitions(std::string_view contents) { return Scan(contents, true); }

}  // namespace check
