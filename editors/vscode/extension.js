// SPDX-License-Identifier: MIT
// The VS Code side of grindle-lsp: starts the server for definition files
// (the language grindle, Obits.txt) and their Varnook.ini, with VS Code's
// own language client.
'use strict';

// The program to start: the setting grindle.server.path, else grindle-lsp
// as the PATH finds it.
function serverCommand(setting) {
  return typeof setting === 'string' && setting.trim() !== '' ? setting.trim() : 'grindle-lsp';
}

let client;

function activate(context) {
  const vscode = require('vscode');
  const { LanguageClient } = require('vscode-languageclient/node');
  const command = serverCommand(vscode.workspace.getConfiguration('grindle').get('server.path'));
  client = new LanguageClient(
    'grindle-lsp',
    'grindle-lsp',
    { command, args: [] },
    {
      documentSelector: [
        { scheme: 'file', language: 'grindle' },
        { scheme: 'untitled', language: 'grindle' },
        { scheme: 'file', pattern: '**/Varnook.ini' },
      ],
      synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/Varnook.ini') },
    });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, serverCommand };
