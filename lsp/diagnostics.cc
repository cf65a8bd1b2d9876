// SPDX-License-Identifier: MIT
// Diagnostics for a client that asks for them (textDocument/diagnostic):
// the same findings, at the same ranges, as the server publishes to the
// others.
#include "lsp/handlers.h"
#include "lsp/protocol.h"

namespace grindle::lsp {
namespace {

// The findings of doc's own lines, or with settings of its Varnook.ini's;
// none without a doc.
json Report(const Document* doc, bool settings) {
  std::string items = "[";
  if (doc) AppendDiagnostics(items, *doc, settings);
  items += ']';
  return {{"kind", "full"}, {"items", json::parse(items)}};
}

}  // namespace

// A definition file's report carries its Varnook.ini's findings as a
// related document, as its published diagnostics go to that URI; asked for
// an open Varnook.ini, the server answers what the definition file beside it
// found there.
json PullDiagnostics(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  if (!doc.IsSettings) {
    json report = Report(&doc, false);
    if (!doc.Path.empty())
      report["relatedDocuments"] = {{PathToUri(SettingsPathFor(doc.Path)), Report(&doc, true)}};
    return report;
  }
  for (auto& [uri, other] : st.Documents)
    if (!other.IsSettings && !other.Path.empty() && SettingsPathFor(other.Path) == doc.Path)
      return Report(&other, true);
  return Report(nullptr, false);
}

}  // namespace grindle::lsp
