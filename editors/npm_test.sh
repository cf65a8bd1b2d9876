#!/bin/sh
# SPDX-License-Identifier: MIT
# The editor files that need node: the TextMate grammar with VS Code's own
# tokenizer (textmate), and the VS Code extension packed into a .vsix with
# @vscode/vsce (vsix). The npm packages are installed once into the build
# folder and kept there. Exit 77 (skipped) where node or npm is missing.
# Usage: npm_test.sh textmate|vsix BUILD_EDITORS_DIR EDITORS_SOURCE_DIR VERSION
what=$1 out=$2 source=$3 version=$4
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "skipped: node and npm are not installed (Debian packages nodejs, npm)"
  exit 77
fi
set -e
tools="vscode-textmate@9.2.0 vscode-oniguruma@2.0.1 @vscode/vsce@2.32.0"
if [ "$(cat "$out/npm/installed" 2>/dev/null)" != "$tools" ]; then
  mkdir -p "$out/npm"
  npm install --no-save --no-audit --no-fund --loglevel=error --prefix "$out/npm" $tools
  echo "$tools" >"$out/npm/installed"
fi
modules="$out/npm/node_modules"

case $what in
  textmate)
    node "$source/textmate_test.js" "$modules" "$source"
    ;;
  vsix)
    # The extension states the project's version, and picks its server.
    node -e '
      const p = require(process.argv[1] + "/package.json");
      if (p.version !== process.argv[2]) throw new Error("package.json says " + p.version);
      const { serverCommand } = require(process.argv[1] + "/extension.js");
      const picks = [serverCommand(""), serverCommand(undefined), serverCommand(" /opt/g/grindle-lsp ")];
      if (picks.join() !== "grindle-lsp,grindle-lsp,/opt/g/grindle-lsp") throw new Error(picks.join());
    ' "$source/vscode" "$version"
    # Packed from a copy, with its one dependency (the language client).
    rm -rf "$out/vscode"
    cp -r "$source/vscode" "$out/vscode"
    cp "$source/../LICENSE" "$out/vscode/LICENSE"
    (cd "$out/vscode" && npm install --omit=dev --no-audit --no-fund --loglevel=error >/dev/null)
    (cd "$out/vscode" && node "$modules/@vscode/vsce/vsce" package --allow-missing-repository \
      --out "$out/grindle-$version.vsix" >/dev/null)
    cmake -E tar tf "$out/grindle-$version.vsix" >"$out/vsix.list"
    for file in extension/package.json extension/extension.js extension/language-configuration.json \
      extension/syntaxes/grindle.tmLanguage.json extension/LICENSE.txt \
      extension/node_modules/vscode-languageclient/node.js; do
      grep -qx "$file" "$out/vsix.list" || { echo "FAIL the .vsix lacks $file"; exit 1; }
    done
    echo "packed $out/grindle-$version.vsix"
    ;;
esac
