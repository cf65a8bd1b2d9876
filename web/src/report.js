// SPDX-License-Identifier: MIT
// grindle's report as the game shows it: the engine's texts are 8-bit
// characters, and one with its top bit set is a highlighted character, so
// every such byte is shown as the character without that bit, highlighted.

function escape(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// A character code below 128 as the page shows it: a control character
// other than the tab and the line feed as the replacement character.
function shown(code) {
  return code < 32 && code !== 9 && code !== 10 ? "\uFFFD" : String.fromCharCode(code);
}

// The report's bytes as HTML: highlighted runs in <mark> elements.
export function reportHtml(bytes) {
  let html = "";
  let run = "";
  let highlighted = false;
  const flush = () => {
    if (run) html += highlighted ? "<mark>" + escape(run) + "</mark>" : escape(run);
    run = "";
  };
  for (const byte of bytes) {
    const top = byte >= 128;
    if (top !== highlighted) {
      flush();
      highlighted = top;
    }
    run += shown(byte & 127);
  }
  flush();
  return html;
}
