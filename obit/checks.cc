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

// Every '$' must begin a specifier of the template's kind.
void ScanSpecifiers(ObitState& st, TemplateKind kind, std::string_view text, int line) {
  TemplateScanner scan(text, kSpecifiersAsChecked, kind);
  TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind != kUnknownSpecifierPiece) continue;
    ReportProblem(st, kUnknownSpecifier, line,
                  Format("Can't understand $ specifier starting with '%.*s'", Width(piece.Rest),
                         piece.Rest.data()),
                  text);
  }
}

}  // namespace

bool PassesTemplateChecks(const ObitState& st, TemplateKind kind, std::string_view text) {
  // One walk from sign to sign, each found by a search for it, in the order
  // they stand. The '$' of a reference's name are read too, as the
  // specifier scan reads them; a closing '%' opens no reference.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t dollar = text.find('$');
  std::size_t percent = text.find('%');
  while (dollar != kNone || percent != kNone) {
    if (dollar < percent) {
      if (!MatchSpecifier(kind, text.substr(dollar))) return false;
      dollar = text.find('$', dollar + 1);  // a token holds no other sign
      continue;
    }
    const std::size_t closing = text.find('%', percent + 1);
    if (closing == kNone) return false;
    if (!FindSubstitution(st, text.substr(percent + 1, closing - percent - 1))) return false;
    percent = text.find('%', closing + 1);
  }
  return true;
}

void CheckJoinMessage(ObitState& st, std::string_view text, int line) {
  if (PassesTemplateChecks(st, kJoinTemplate, text)) return;
  CheckSubstitutionRefs(st, text, line);
  CheckJoinSpecifiers(st, text, line);
}

void CheckObitMessage(ObitState& st, std::string_view text, int line) {
  if (PassesTemplateChecks(st, kObituaryTemplate, text)) return;
  CheckSubstitutionRefs(st, text, line);
  CheckObitSpecifiers(st, text, line);
}

void CheckSubstitutionRefs(ObitState& st, std::string_view text, int line) {
  TemplateScanner scan(text, kReferencesAsChecked);
  TemplatePiece piece;
  while (scan.NextSignPiece(piece)) {
    if (piece.Kind == kUnclosedReferencePiece) {
      ReportProblem(st, kUnclosedSubstitution, line,
                    Format("Started substitution '%.*s' with no closing %%", Width(piece.Text),
                           piece.Text.data()),
                    text);
    } else if (piece.Kind == kReferencePiece && !FindSubstitution(st, piece.Name)) {
      ReportProblem(st, kUndefinedSubstitution, line,
                    Format("Substitution '%.*s' not defined!", Width(piece.Name),
                           piece.Name.data()),
                    text);
    }
  }
}

void CheckJoinSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, kJoinTemplate, text, line);
}

void CheckObitSpecifiers(ObitState& st, std::string_view text, int line) {
  ScanSpecifiers(st, kObituaryTemplate, text, line);
}

}  // namespace grindle::obit
