// SPDX-License-Identifier: MIT
// The two editors (CodeMirror 6) and how grindle-check's findings land in
// them: at their line, column and length, underlined, with the message on
// hover and "did you mean" as a quick fix.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, drawSelection, highlightActiveLine } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

// A new editor in parent, calling changed(view) after every edit.
export function makeEditor(parent, text, changed) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(), lintGutter(), history(), drawSelection(), highlightActiveLine(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.updateListener.of((update) => { if (update.docChanged) changed(update.view); }),
      ],
    }),
  });
}

// The UTF-16 offset in text of the character (code point) at index count.
function offsetOfCharacter(text, count) {
  let offset = 0;
  for (let i = 0; i < count && offset < text.length; ++i)
    offset += text.codePointAt(offset) > 0xffff ? 2 : 1;
  return offset;
}

// Where a finding lies in doc: its line's characters from its column for
// its length (to the end of the line when it has none); a finding about the
// whole file, at the start of its first line.
export function findingRange(doc, finding) {
  if (finding.line < 1) return { from: 0, to: 0 };
  const line = doc.line(Math.min(finding.line, doc.lines));
  const from = line.from + offsetOfCharacter(line.text, finding.column - 1);
  if (finding.length <= 0) return { from, to: line.to };
  const rest = line.text.slice(from - line.from);
  return { from, to: from + offsetOfCharacter(rest, finding.length) };
}

const kSeverity = { error: "error", warning: "warning", note: "info" };

// findings (of this editor's file alone) as the editor's diagnostics.
export function showFindings(view, findings) {
  const doc = view.state.doc;
  const diagnostics = findings.map((f) => {
    const { from, to } = findingRange(doc, f);
    const d = { from, to, severity: kSeverity[f.level] || "error", source: f.kind,
                message: f.message };
    if (f.suggestion) {
      d.actions = [{
        name: "Use '" + f.suggestion + "'",
        apply: (v, start, end) => v.dispatch({ changes: { from: start, to: end, insert: f.suggestion } }),
      }];
    }
    return d;
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));
}
