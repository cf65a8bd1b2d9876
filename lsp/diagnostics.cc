// SPDX-License-Identifier: MIT
// Diagnostics for a client that asks for them (textDocument/diagnostic):
// the same findings, at the same ranges, as the server publishes to the
// others.
#include "lsp/handlers.h"
#include "lsp/protocol.h"

namespace grindle::lsp {
namespace {

json Report(const std::string& items) {
  return {{"kind", "full"}, {"items", json::parse("[" + items + "]")}};
}

}  // namespace

// A definition file's report carries its Varnook.ini's findings as a
// related document, as its published diagnostics go to that URI; asked for
// an open Varnook.ini, the server answers what the definition file beside it
// found there.
json PullDiagnostics(Server& st, const json& params) {
  Document& doc = DocumentOf(st, params);
  std::string own, settings;
  if (!doc.IsSettings) {
    SplitFindings(doc, own, settings);
    json report = Report(own);
    if (!doc.Path.empty())
      report["relatedDocuments"] = {{PathToUri(SettingsPathFor(doc.Path)), Report(settings)}};
    return report;
  }
  for (auto& [uri, other] : st.Documents)
    if (!other.IsSettings && !other.Path.empty() && SettingsPathFor(other.Path) == doc.Path) {
      SplitFindings(other, own, settings);
      return Report(settings);
    }
  return Report("");
}

}  // namespace grindle::lsp
