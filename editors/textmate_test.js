// SPDX-License-Identifier: MIT
// The TextMate grammar with VS Code's own tokenizer (vscode-textmate on
// vscode-oniguruma): each place of testdata/pieces.txt in
// testdata/Obits.txt has the innermost scope it names.
// Usage: node textmate_test.js NODE_MODULES EDITORS_SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const [modules, source] = process.argv.slice(2);
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

async function main() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () =>
      textmate.parseRawGrammar(
        fs.readFileSync(path.join(source, 'vscode/syntaxes/grindle.tmLanguage.json'), 'utf8'),
        'grindle.tmLanguage.json'),
  });
  const grammar = await registry.loadGrammar('source.grindle');
  const lines = fs.readFileSync(path.join(source, 'testdata/Obits.txt'), 'utf8').split('\n');
  const scopes = [];  // per line, per character: the innermost scope
  let stack = textmate.INITIAL;
  for (const line of lines) {
    const result = grammar.tokenizeLine(line, stack);
    const at = [];
    for (const token of result.tokens) {
      const inner = token.scopes[token.scopes.length - 1];
      const own = inner.startsWith('meta.') || inner === 'source.grindle' ? '-' : inner;
      for (let c = token.startIndex; c < token.endIndex; ++c) at[c] = own;
    }
    scopes.push(at);
    stack = result.ruleStack;
  }
  let failures = 0, rows = 0;
  for (const row of fs.readFileSync(path.join(source, 'testdata/pieces.txt'), 'utf8').split('\n')) {
    const m = row.match(/^(\d+) (\d+) (\S+) (\S+) (\S+)/);
    if (!m) continue;
    ++rows;
    const got = (scopes[+m[1]] || [])[+m[2]] || '-';
    if (got !== m[5]) {
      console.error(`FAIL ${m[1]}:${m[2]} is ${got}, not ${m[5]}`);
      ++failures;
    }
  }
  if (rows < 10) {
    console.error(`FAIL pieces.txt has only ${rows} rows`);
    ++failures;
  }
  if (failures > 0) process.exit(1);
  console.log(`TextMate grammar: all ${rows} places of pieces.txt have their scope`);
}

main().catch((e) => {
  console.error('FAIL', e);
  process.exit(1);
});
