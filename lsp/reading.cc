// SPDX-License-Identifier: MIT
// The loader's reading of a definition file, stretch by stretch.
#include "lsp/reading.h"

#include <algorithm>

#include "obit/template.h"
#include "text/codes.h"
#include "text/lines.h"
#include "text/match.h"

namespace grindle::lsp {
namespace {

// Collects the spans of one line in order.
struct Spans {
  const ReadLine& Of;
  std::vector<Span> Out;

  // A span of the piece's bytes [begin, end); nothing when empty.
  void Add(std::size_t begin, std::size_t end, SpanKind kind, int field = -1,
           std::string_view name = {}) {
    if (end <= begin) return;
    Out.push_back({Of.Line, Of.Begin + begin, Of.Begin + end, kind, Of.Continued, field, name});
  }
};

constexpr int (*kFieldReaders[6])(std::string_view) = {text::ParseKillerType, text::ParseWeaponType,
                                                       text::ParsePowerType,  text::ParseGender,
                                                       text::ParseGender,     text::ParseBodyState};

// The six fields after ": ", one separator between each two, as the
// selector's parser splits them; then what it reads past.
void SelectorSpans(Spans& s, std::string_view text) {
  s.Add(0, 1, kCommandWord);
  std::size_t at = 2;
  for (int field = 0; field < 6 && at <= text.size(); ++field) {
    std::size_t end = at;
    while (end < text.size() && !text::IsFieldSeparator(static_cast<unsigned char>(text[end])))
      ++end;
    const bool known = kFieldReaders[field](text.substr(at, end - at)) != 0;
    s.Add(at, end, known ? kFieldSpan : kUnreadFieldSpan, field);
    at = end + 1;
  }
  if (at < text.size()) s.Add(at, text.size(), kIgnoredSpan);
}

void CommandSpans(Spans& s, std::string_view text) {
  const std::string_view command = text.substr(1);
  const obit::Command kind = obit::ClassifyCommand(command);
  if (kind == obit::kUnknownCommand) {
    s.Add(0, text.size(), kUnknownCommand);
    return;
  }
  // The engine reads a command word as a prefix (":ENDING" is End): the
  // word it takes is the table's word, whatever follows it.
  const std::size_t word = 1 + obit::CommandWord(kind).size();
  s.Add(0, word, kCommandWord);
  std::size_t rest = word;
  int seconds = 0;
  if (kind == obit::kWelcomeCommand && text::ReadInteger(text.substr(word), seconds)) {
    std::size_t digit = word;
    while (digit < text.size() && !(text[digit] >= '0' && text[digit] <= '9')) ++digit;
    rest = digit;
    while (rest < text.size() && text[rest] >= '0' && text[rest] <= '9') ++rest;
    s.Add(word, digit, kIgnoredSpan);
    s.Add(digit, rest, kNumberSpan);
  }
  s.Add(rest, text.size(), kIgnoredSpan);
}

// A '[' line: its name up to the first ']', and what follows that.
void BracketSpans(Spans& s, std::string_view text, SpanKind kind) {
  const std::string_view name = obit::BracketName(text);
  s.Add(1, 1 + name.size(), kind, -1, name);
  s.Add(1 + name.size(), text.size(), kIgnoredSpan);
}

// The "<b>" and "</b>" markers of a stretch of plain text, as highlighting
// finds them (case-blind), and the text they highlight; on carries the
// highlight from stretch to stretch.
void MarkupSpans(Spans& s, std::string_view text, std::size_t from, std::size_t to, bool& on) {
  std::size_t run = from;
  const auto close = [&](std::size_t at) {
    if (on) s.Add(run, at, kHighlightedSpan);
    if (!on && s.Of.Continued) s.Add(run, at, kPieceSpan);
  };
  for (std::size_t at = from; at < to;) {
    const std::string_view rest = text.substr(at, to - at);
    const std::size_t marker = text::PrefixMatch("<b>", rest)    ? 3
                               : text::PrefixMatch("</b>", rest) ? 4
                                                                 : 0;
    if (marker == 0) {
      ++at;
      continue;
    }
    close(at);
    s.Add(at, at + marker, kMarkerSpan);
    on = marker == 3;
    at += marker;
    run = at;
  }
  close(to);
}

// A template: %name% references as the load-time check pairs them, '$'
// specifiers of its kind outside them, and the markup of the text between.
void TemplateSpans(Spans& s, std::string_view text, obit::TemplateKind kind) {
  std::vector<Span> signs;
  obit::TemplateScanner references(text, obit::kReferencesAsChecked, kind);
  obit::TemplatePiece piece;
  std::vector<std::pair<std::size_t, std::size_t>> taken;
  while (references.NextSignPiece(piece)) {
    if (piece.Kind != obit::kReferencePiece) continue;
    const std::size_t at = static_cast<std::size_t>(piece.Text.data() - text.data());
    taken.push_back({at, at + piece.Text.size()});
    signs.push_back({0, at, at + piece.Text.size(), kReferenceSpan, false, -1, piece.Name});
  }
  obit::TemplateScanner specifiers(text, obit::kSpecifiersAsChecked, kind);
  while (specifiers.NextSignPiece(piece)) {
    const std::size_t at = static_cast<std::size_t>(piece.Text.data() - text.data());
    const bool inReference = std::any_of(
        taken.begin(), taken.end(), [at](const auto& r) { return at >= r.first && at < r.second; });
    if (inReference) continue;
    const SpanKind k = piece.Kind == obit::kSpecifierPiece ? kSpecifierSpan : kUnknownSpecifier;
    signs.push_back({0, at, at + piece.Text.size(), k, false, -1, {}});
  }
  std::sort(signs.begin(), signs.end(),
            [](const Span& a, const Span& b) { return a.Begin < b.Begin; });
  bool on = false;
  std::size_t at = 0;
  for (const Span& sign : signs) {
    if (sign.Begin < at) continue;  // a '$' inside a longer specifier's text
    MarkupSpans(s, text, at, sign.Begin, on);
    s.Add(sign.Begin, sign.End, sign.Kind, -1, sign.Name);
    at = sign.End;
  }
  MarkupSpans(s, text, at, text.size(), on);
}

}  // namespace

std::vector<ReadLine> ReadDefinitions(std::string_view text) {
  std::vector<ReadLine> out;
  text::LineReader reader(text);
  obit::LoadMode mode = obit::kExpectCommand;
  int line = 0;
  std::size_t lineStart = 0;  // a byte order mark stays part of line 0, as the editor sends it
  bool continued = false;
  std::string_view piece;
  while (reader.Next(piece)) {
    const std::size_t offset = static_cast<std::size_t>(piece.data() - text.data());
    const obit::LineRole role = obit::ClassifyLine(mode, piece);
    out.push_back({line, offset - lineStart, piece, continued, mode, role});
    mode = obit::ModeAfterLine(mode, piece);
    continued = !reader.EndedLine();
    if (!continued) {
      ++line;
      lineStart = text.size() - reader.Rest().size();
    }
  }
  return out;
}

std::vector<Span> SpansOf(const ReadLine& line) {
  Spans s{line, {}};
  const std::string_view text = line.Text;
  switch (line.Role) {
    case obit::kCommentRole:
      s.Add(0, text.size(), kCommentSpan);
      break;
    case obit::kSelectorRole:
      SelectorSpans(s, text);
      break;
    case obit::kCommandRole:
      CommandSpans(s, text);
      break;
    case obit::kCopyRole:
      BracketSpans(s, text, kCopyName);
      break;
    case obit::kSubstitutionNameRole:
      BracketSpans(s, text, kDefinitionName);
      break;
    case obit::kTemplateRole:
    case obit::kSubstitutionEntryRole:
      TemplateSpans(s, text, obit::kObituaryTemplate);
      break;
    case obit::kJoinRole:
    case obit::kLeaveRole:
      TemplateSpans(s, text, obit::kJoinTemplate);
      break;
    case obit::kWelcomeRole:
      s.Add(0, text.size(), kWelcomeSpan);
      break;
    case obit::kEmptyRole:
    case obit::kStrayRole:
      if (line.Continued) s.Add(0, text.size(), kPieceSpan);
      break;
  }
  return std::move(s.Out);
}

std::vector<Span> SpansOf(const std::vector<ReadLine>& lines) {
  std::vector<Span> out;
  for (const ReadLine& line : lines) {
    std::vector<Span> spans = SpansOf(line);
    out.insert(out.end(), spans.begin(), spans.end());
  }
  return out;
}

bool ReadsAsOneLine(std::size_t bytes) { return bytes + 1 <= text::kMaxPiece; }

std::string SelectorWords(std::string_view fields) {
  std::string words;
  std::size_t at = 0;
  static const char* const kAfter[6] = {" by ", ", ", ", ", " killer, ", " victim, ", ""};
  for (int field = 0; field < 6; ++field) {
    std::size_t end = at;
    while (end < fields.size() && !text::IsFieldSeparator(static_cast<unsigned char>(fields[end])))
      ++end;
    const std::string_view value = at <= fields.size() ? fields.substr(at, end - at) : "";
    const int code = kFieldReaders[field](value);
    switch (code == 0 ? -1 : field) {
      case -1:
        words += '\'';
        words += value;
        words += '\'';
        break;
      case 0:
        words += text::KillerTypeName(code);
        break;
      case 1:
        words += text::WeaponName(code);
        break;
      case 2:
        words += text::PowerName(code);
        break;
      case 5:
        words += text::BodyStateName(code);
        break;
      default:  // a gender; "*" has no name of its own
        words += code == text::ParseGender("*") ? "any" : text::GenderName(code);
        break;
    }
    words += kAfter[field];
    at = end + 1;
  }
  return words;
}

}  // namespace grindle::lsp
