// The Kestrava extension: runs `kestrava --lsp` for 8086 assembly files and hands the word under the cursor to the window.
'use strict';

const vscode = require('vscode');
const { execFile, spawn } = require('child_process');
const { LanguageClient } = require('vscode-languageclient/node');

// The first version whose server takes what this extension sends.
const minimumVersion = [1, 0, 0];
const language = 'kestrava-masm';

let client;
let output;

function program() {
    return vscode.workspace.getConfiguration('kestrava').get('path') || 'kestrava';
}

// The program's version as `kestrava --version` writes it ("kestrava 1.0.0"), or why there is none.
function versionOf(path) {
    return new Promise((resolve) => {
        execFile(path, ['--version'], { timeout: 10000 }, (failure, stdout) => {
            if (failure && failure.code === 'ENOENT')
                return resolve({ missing: true });
            const found = /^kestrava (\d+)\.(\d+)\.(\d+)/.exec(stdout || '');
            if (failure || !found)
                return resolve({ wrong: (failure && failure.message) || (stdout || '').trim().slice(0, 80) });
            resolve({ version: found.slice(1, 4).map(Number) });
        });
    });
}

function older(version, than) {
    for (let i = 0; i < than.length; ++i) {
        if (version[i] !== than[i])
            return version[i] < than[i];
    }
    return false;
}

// The messages say what the extension saw: the program not found where it was started (ENOENT), or what
// `kestrava --version` wrote.
// Not waited for: the message stays until the user closes it, and activation goes on meanwhile.
function complain(text) {
    output.appendLine(text);
    const settings = '打开设置';
    vscode.window.showErrorMessage(text, settings).then((chosen) => {
        if (chosen === settings)
            vscode.commands.executeCommand('workbench.action.openSettings', 'kestrava.path');
    });
}

function missing(path) {
    complain(`找不到 kestrava 程序（${path}）：请安装 kestrava，或在设置 kestrava.path 中写明它的路径。`);
}

async function startServer() {
    const path = program();
    const found = await versionOf(path);
    if (found.missing)
        return missing(path);
    if (found.wrong)
        return complain(`${path} --version 没有给出 kestrava 的版本：${found.wrong}`);
    if (older(found.version, minimumVersion)) {
        return complain(`kestrava ${found.version.join('.')} 太旧：需要 ${minimumVersion.join('.')} 或更新的版本。`);
    }
    // No transport named: the client then talks over the pipes without adding --stdio to the arguments.
    client = new LanguageClient(
        'kestrava',
        'Kestrava',
        { command: path, args: ['--lsp'] },
        {
            documentSelector: [
                { scheme: 'file', language },
                { scheme: 'untitled', language },
            ],
            outputChannel: output,
            middleware: { provideCompletionItem: completionAsTheWindowShowsIt },
        }
    );
    // The client's default error handler starts the server again when it ends, up to four times in three minutes.
    try {
        await client.start();
    } catch (failure) {
        complain(`kestrava --lsp: ${failure.message || failure}`);
    }
}

// One start or stop at a time: settings changed quickly one after another end with one server.
let queue = Promise.resolve();
function restartServer() {
    queue = queue.then(stopServer).then(startServer);
    return queue;
}

// The server's completion documentation is plain text laid out in columns. VS Code's details pane shows plain text
// in a proportional font, which loses the columns, and a fenced block without wrapping, behind a scroll bar; an
// inline code span per line shows in the editor's font and wraps. No-break spaces keep runs of spaces.
function fixedWidth(text) {
    if (text.includes('`'))
        return text;
    const paragraphs = [];
    let lines = [];
    for (const line of text.split('\n')) {
        if (line.trim() === '') {
            if (lines.length)
                paragraphs.push(lines.join('  \n'));
            lines = [];
        } else {
            lines.push('`' + line.replace(/ /g, '\u00a0') + '`');
        }
    }
    if (lines.length)
        paragraphs.push(lines.join('  \n'));
    return new vscode.MarkdownString(paragraphs.join('\n\n'));
}

// VS Code's list shows an item's detail on the focused row alone where the label is a plain string; a label object
// with the heading as its description shows it on each row, beside its mnemonic.
async function completionAsTheWindowShowsIt(document, position, context, token, next) {
    const list = await next(document, position, context, token);
    for (const item of (Array.isArray(list) ? list : list && list.items) || []) {
        if (typeof item.documentation === 'string')
            item.documentation = fixedWidth(item.documentation);
        if (typeof item.label === 'string' && item.detail)
            item.label = { label: item.label, description: item.detail };
    }
    return list;
}

async function stopServer() {
    if (!client)
        return;
    const stopping = client;
    client = undefined;
    try {
        await stopping.stop();
    } catch (failure) {
        output.appendLine(`stop: ${failure}`);
    }
}

// The selection if it is on one line, else the word at the cursor (the language's word pattern).
function wordAtCursor(editor) {
    const selection = editor.selection;
    if (!selection.isEmpty && selection.isSingleLine)
        return editor.document.getText(selection).trim();
    const range = editor.document.getWordRangeAtPosition(selection.active);
    return range ? editor.document.getText(range) : '';
}

function showInWindow() {
    const editor = vscode.window.activeTextEditor;
    const word = editor ? wordAtCursor(editor) : '';
    if (!word)
        return vscode.window.showInformationMessage('光标处没有可查看的词。');
    const path = program();
    // The window outlives the call: it is left running on its own, and only a start that fails is reported.
    const started = spawn(path, [word], { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    started.stderr.on('data', (chunk) => {
        errors += chunk;
    });
    started.on('error', (failure) => {
        if (failure.code === 'ENOENT')
            missing(path);
        else
            vscode.window.showErrorMessage(`kestrava: ${failure.message}`);
    });
    started.on('exit', (status) => {
        if (status)
            vscode.window.showErrorMessage(errors.split('\n')[0] || `kestrava ${word}: status ${status}`);
    });
    started.unref();
    started.stderr.unref();
}

async function activate(context) {
    output = vscode.window.createOutputChannel('Kestrava');
    context.subscriptions.push(
        output,
        vscode.commands.registerCommand('kestrava.showInWindow', showInWindow),
        vscode.workspace.onDidChangeConfiguration((change) => {
            if (change.affectsConfiguration('kestrava.path'))
                restartServer();
        })
    );
    await restartServer();
}

function deactivate() {
    return stopServer();
}

module.exports = { activate, deactivate };
