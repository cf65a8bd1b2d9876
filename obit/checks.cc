// SPDX-License-Identifier: MIT
// The checks a template gets when the loader stores it: references to
// Substitutions that do not exist (yet) or are never closed, and "$"
// specifiers that its kind of message does not know. They only report; the
// template is stored and rendered as written. A template is first read in
// one walk that only decides whether anything is wrong; only one with a
// problem runs the reporting scans, which give the messages in their order.
#include "obit/loader.h"
#include "obit/log.h"
#include "obit/template.h"

namespace grindle::obit {
namespace {

// Where a checked template's problems stand on their line: at their own
// text when the template is the line, or, for a Substitution's entry that a
// [name] line copied, at that name (copyAt, copyLength).
struct CheckedAt {
  int Line;
  TemplateKind Kind;
  bool Copied = false;
  std::size_t CopyAt = 0, CopyLength = 0;

  // The problem named at piece, a part of text.
  Problem At(ProblemCode code, std::string_view text, std::string_view piece,
             ProblemSubject subject) const {
    subject.Template = Kind;
    subject.Copied = Copied;
    if (Copied) return Found(code, Line, text, CopyAt, CopyLength, subject);
    return Found(code, Line, text, static_cast<std::size_t>(piece.data() - text.data()),
                 piece.size(), subject);
  }
};

// Every '$' must begin a specifier of the template's kind.
void ScanSpecifiers(ObitState& st, const CheckedAt& at, std::string_view text) {
  TemplateScanner scan(text, kSpecifiersAsChecked, at.Kind);
  TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind != kUnknownSpecifierPiece) continue;
    ReportProblem(st, at.At(kUnknownSpecifier, text, piece.Text, {.Specifier = piece.Rest}));
  }
}

// Every %name% must name a Substitution defined so far and be closed.
void ScanReferences(ObitState& st, const CheckedAt& at, std::string_view text) {
  TemplateScanner scan(text, kReferencesAsChecked);
  TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind == kUnclosedReferencePiece) {
      // Named from its '%' to the end of the template.
      ReportProblem(st, at.At(kUnclosedSubstitution, text, piece.Text,
                              {.Name = piece.Text.substr(1)}));
    } else if (piece.Kind == kReferencePiece && !FindSubstitution(st, piece.Name)) {
      // Named with both of its '%' signs.
      ReportProblem(st, at.At(kUndefinedSubstitution, text, piece.Text, {.Name = piece.Name}));
    }
  }
}

// The reporting scans of a template that failed the one walk: its
// references first, then its specifiers, as they have always come.
void ReportProblems(ObitState& st, const CheckedAt& at, std::string_view text) {
  ScanReferences(st, at, text);
  ScanSpecifiers(st, at, text);
}

bool IsSubstitution(const void* st, std::string_view name) {
  return FindSubstitution(*static_cast<const ObitState*>(st), name) != nullptr;
}

}  // namespace

bool PassesTemplateChecks(const ObitState& st, TemplateKind kind, std::string_view text) {
  return SignsPass(kind, text, IsSubstitution, &st);
}

void CheckJoinMessage(ObitState& st, std::string_view text, int line) {
  if (!PassesTemplateChecks(st, kJoinTemplate, text))
    ReportProblems(st, {line, kJoinTemplate}, text);
}

void ReportObitProblems(ObitState& st, std::string_view text, int line) {
  ReportProblems(st, {line, kObituaryTemplate}, text);
}

void CheckCopiedMessage(ObitState& st, std::string_view text, int line, std::size_t nameAt,
                        std::size_t nameLength) {
  if (!PassesTemplateChecks(st, kObituaryTemplate, text))
    ReportProblems(st, {line, kObituaryTemplate, true, nameAt, nameLength}, text);
}

void CheckSubstitutionRefs(ObitState& st, std::string_view text, int line) {
  ScanReferences(st, {line, kObituaryTemplate}, text);
}

void CheckJoinSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, {line, kJoinTemplate}, text);
}

void CheckObitSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, {line, kObituaryTemplate}, text);
}

}  // namespace grindle::obit
