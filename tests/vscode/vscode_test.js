// A real VS Code (code-server in headless Chromium) with the built extension: hover, completion, colours, problems.
//   node vscode_test.js   (run by run.sh, which sets the environment below)
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { chromium } = require(process.env.KESTRAVA_PLAYWRIGHT);

const work = process.env.KESTRAVA_WORK; // a fresh folder of this run, in the build folder
const artefacts = process.env.KESTRAVA_ARTEFACTS;
const kestrava = process.env.KESTRAVA_BINARY;
const port = Number(process.env.KESTRAVA_PORT);
const netLog = process.env.KESTRAVA_NET_LOG;
const Wait = 60000;

const failures = [];
function check(condition, what, shown) {
    if (condition) {
        console.log(`PASS   ${what}`);
    } else {
        console.log(`FAIL!  ${what}${shown === undefined ? '' : '\n' + shown}`);
        failures.push(what);
    }
}

function printed(mnemonic) {
    return execFileSync(kestrava, ['--print', mnemonic], { encoding: 'utf8' });
}

// The lines that hold text, right-trimmed, with no-break spaces read as spaces: the text as a reader sees it.
function visibleLines(text) {
    return text
        .replace(/\u00a0/g, ' ')
        .split('\n')
        .map((line) => line.replace(/\s+$/, ''))
        .filter((line) => line.trim() !== '');
}

// What `kestrava --lsp` offers: whether it sends diagnostics for a line the assembler rejects, and whether it
// answers signature help (the server may not have them yet).
function serverOffers() {
    return new Promise((resolve) => {
        const server = spawn(kestrava, ['--lsp'], { stdio: ['pipe', 'pipe', 'ignore'] });
        const send = (message) => {
            const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
            server.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
            server.stdin.write(body);
        };
        let received = '';
        const timer = setTimeout(finish, 5000);
        function finish() {
            clearTimeout(timer);
            server.kill();
            resolve({
                diagnostics: /"diagnostics":\[\{/.test(received),
                signatureHelp: received.includes('"signatureHelpProvider"'),
            });
        }
        server.stdout.on('data', (chunk) => {
            received += chunk;
            if (received.includes('"textDocument/publishDiagnostics"') && /"diagnostics":\[\{/.test(received))
                finish();
        });
        server.on('exit', finish);
        send({ id: 1, method: 'initialize', params: { processId: null, rootUri: null, capabilities: {} } });
        send({ method: 'initialized', params: {} });
        send({
            method: 'textDocument/didOpen',
            params: { textDocument: { uri: 'file:///probe.asm', languageId: 'asm', version: 1, text: 'MOV DS,1234H\n' } },
        });
        send({ id: 2, method: 'textDocument/hover', params: { textDocument: { uri: 'file:///probe.asm' }, position: { line: 0, character: 0 } } });
    });
}

function startCodeServer() {
    const server = spawn(
        process.env.KESTRAVA_NODE,
        [
            process.env.KESTRAVA_CODE_SERVER,
            '--bind-addr', `127.0.0.1:${port}`,
            '--auth', 'none',
            '--disable-telemetry',
            '--disable-update-check',
            '--disable-workspace-trust',
            '--disable-getting-started-override',
            '--ignore-last-opened',
            '--config', path.join(work, 'config.yaml'),
            '--user-data-dir', path.join(work, 'user-data'),
            '--extensions-dir', path.join(work, 'extensions'),
            path.join(work, 'project'),
        ],
        { stdio: ['ignore', 'pipe', 'pipe'], detached: true }
    );
    const log = fs.createWriteStream(path.join(artefacts, 'code-server.log'));
    server.stdout.pipe(log);
    server.stderr.pipe(log);
    const listening = new Promise((resolve, reject) => {
        let text = '';
        server.stdout.on('data', (chunk) => {
            text += chunk;
            if (text.includes('HTTP server listening'))
                resolve();
        });
        server.on('exit', (status) => reject(new Error(`code-server ended (${status}); see code-server.log`)));
        setTimeout(() => reject(new Error('code-server did not listen within a minute')), Wait);
    });
    return { server, listening };
}

async function main() {
    const offered = await serverOffers();
    const { server, listening } = startCodeServer();
    let browser;
    try {
        await listening;
        browser = await chromium.launch({
            executablePath: process.env.KESTRAVA_CHROMIUM || '/usr/bin/chromium',
            headless: true,
            args: [
                '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync',
                '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1 , EXCLUDE localhost',
            ],
        });
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
        const elsewhere = [];
        const isLocal = (url) => /^(data|blob|about):/.test(url) || /^(https?|wss?):\/\/(127\.0\.0\.1|localhost)(:\d+)?\//.test(url);
        context.on('request', (request) => {
            if (!isLocal(request.url()))
                elsewhere.push(request.url());
        });
        const page = await context.newPage();
        page.on('websocket', (socket) => {
            if (!isLocal(socket.url()))
                elsewhere.push(socket.url());
        });
        await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(path.join(work, 'project'))}`);
        await page.waitForSelector('.monaco-workbench', { timeout: Wait });

        // The file, opened as a user does: Quick Open, its name, Enter.
        await page.keyboard.press('Control+P');
        await page.waitForSelector('.quick-input-widget input', { state: 'visible', timeout: Wait });
        await page.keyboard.type('hello.asm');
        await page.waitForSelector('.quick-input-list .monaco-list-row', { timeout: Wait });
        await page.keyboard.press('Enter');
        const lines = page.locator('.monaco-editor .view-lines');
        await lines.getByText('jnz again').waitFor({ timeout: Wait });
        await page.screenshot({ path: path.join(artefacts, 'opened.png') });

        await hoverShowsTheEntry(page);
        await completionListsTheMnemonics(page);
        await theGrammarColoursTheLine(page);
        await theCommandHandsTheWordToTheWindow(page);
        await aServerThatDiesIsStartedAgain(page, server.pid);
        if (offered.diagnostics)
            await problemsShowTheDiagnostic(page);
        else
            console.log('SKIP   the Problems view: kestrava --lsp publishes no diagnostics for MOV DS,1234H');
        if (offered.signatureHelp)
            await signatureHelpShowsTheFormat(page);
        else
            console.log('SKIP   signature help: kestrava --lsp offers none');

        await theExtensionSaysWhatIsWrongWithTheProgram(page);
        check(elsewhere.length === 0, 'the page asked no host but this one', elsewhere.join('\n'));
    } finally {
        if (browser)
            await browser.close();
        process.kill(-server.pid, 'SIGTERM');
    }
    const attempts = fs.existsSync(netLog) ? fs.readFileSync(netLog, 'utf8') : '';
    check(attempts === '', 'code-server opened no connection to another host', attempts);
}

// The token that shows the text, on the editor's line that holds `line` (the first such, where it is not given).
function token(page, text, line) {
    const lines = page.locator('.monaco-editor .view-line', line ? { hasText: line } : {});
    return lines.locator('span > span', { hasText: new RegExp(`^\\s*${text}\\s*$`) }).first();
}

// The hover on the word, once it holds the text. The server may be starting: the mouse goes away and back until
// the hover comes.
async function hoverOn(page, word, text) {
    const hover = page.locator('.monaco-hover .markdown-hover').filter({ hasText: text }).first();
    const until = Date.now() + Wait;
    for (;;) {
        await token(page, word).hover();
        if (await hover.waitFor({ state: 'visible', timeout: 3000 }).then(() => true, () => false))
            return hover;
        if (Date.now() > until)
            throw new Error(`no hover on ${word} within a minute`);
        await page.mouse.move(5, 700);
    }
}

async function hoverShowsTheEntry(page) {
    const hover = await hoverOn(page, 'jnz', 'JNZ');
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(artefacts, 'hover.png') });
    const shown = await hover.innerText();
    fs.writeFileSync(path.join(artefacts, 'hover.txt'), shown);
    const expected = visibleLines(printed('jnz'));
    check(JSON.stringify(visibleLines(shown)) === JSON.stringify(expected),
        'the hover on jnz holds its entry as kestrava --print writes it, line by line',
        `shown:\n${shown}\nexpected:\n${expected.join('\n')}`);
    const overflowing = await hover.evaluate((node) =>
        [node, ...node.querySelectorAll('*')].filter((element) => element.scrollWidth > element.clientWidth + 1).length);
    check(overflowing === 0, 'the hover wraps its long lines instead of scrolling them');
    await page.mouse.move(5, 700);
    await page.keyboard.press('Escape');
}

async function completionListsTheMnemonics(page) {
    // A new line at the end of the file, then "jn" as typed.
    await token(page, 'jnz').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('jn', { delay: 50 });
    const rows = page.locator('.editor-widget.suggest-widget .monaco-list-row');
    await rows.first().waitFor({ state: 'visible', timeout: Wait });
    // The details pane (the focused item's documentation) opens with Ctrl+Space.
    if (!(await page.locator('.suggest-details .docs').isVisible()))
        await page.keyboard.press('Control+Space');
    await page.locator('.suggest-details .docs').waitFor({ state: 'visible', timeout: Wait });
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(artefacts, 'completion.png') });

    const offered = await rows.evaluateAll((elements) =>
        elements
            .map((row) => ({
                index: Number(row.getAttribute('data-index')),
                label: row.querySelector('.label-name')?.innerText ?? '',
                detail: row.querySelector('.details-label')?.innerText ?? '',
            }))
            .sort((a, b) => a.index - b.index));
    const all = execFileSync(kestrava, ['--list'], { encoding: 'utf8' }).split('\n').filter((m) => m.startsWith('JN'));
    const expected = all.slice(0, offered.length).map((m) => ({
        label: m.toLowerCase(),
        detail: printed(m).split('\n')[0].trim(),
    }));
    fs.writeFileSync(path.join(artefacts, 'completion.txt'),
        offered.map((item) => `${item.label}\t${item.detail}`).join('\n') + '\n');
    check(offered.length >= 5 && JSON.stringify(offered.map(({ label, detail }) => ({ label, detail }))) ===
        JSON.stringify(expected), 'typing jn lists the JN… mnemonics in the list\'s order with their headings',
    `offered:\n${JSON.stringify(offered, null, 1)}\nexpected:\n${JSON.stringify(expected, null, 1)}`);

    const docs = page.locator('.suggest-details .docs');
    const documentation = await docs.innerText();
    fs.writeFileSync(path.join(artefacts, 'completion-details.txt'), documentation);
    // The explanation: the second of the entry's two texts, from its 说明 on.
    const first = printed(all[0]);
    const explanation = visibleLines(first.slice(first.indexOf('\n\n 说明') + 2));
    check(JSON.stringify(visibleLines(documentation)) === JSON.stringify(explanation),
        'the first item\'s details hold its explanation as the panes show it',
        `shown:\n${documentation}\nexpected:\n${explanation.join('\n')}`);
    // Numbered items stand in a column, "3." under "2.", in a font whose letters and spaces are alike wide.
    const columns = await docs.evaluate((node) => {
        // Where the first occurrence of the text stands: its left edge and its width per character.
        const place = (text) => {
            const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
            for (let at = walker.nextNode(); at; at = walker.nextNode()) {
                const index = at.textContent.indexOf(text);
                if (index >= 0) {
                    const range = document.createRange();
                    range.setStart(at, index);
                    range.setEnd(at, index + text.length);
                    const box = range.getBoundingClientRect();
                    return { left: box.left, width: box.width / text.length };
                }
            }
            return { left: NaN, width: NaN };
        };
        const left = (text) => place(text).left;
        const width = (text) => place(text).width;
        return { items: [left('2.'), left('3.'), left('4.')], widths: [width('\u00a0\u00a0'), width('JMP'), width('127')] };
    });
    // Where the first item stands after 说明 depends on the font's width of a Chinese character (two columns in the
    // panes' font); the items after it line up in any fixed-width font.
    const [second, ...others] = columns.items;
    check(others.every((x) => Math.abs(x - second) < 0.5) &&
        columns.widths.every((width) => Math.abs(width - columns.widths[0]) < 0.5),
    'the details show the explanation in a fixed-width font, numbered items in a column', JSON.stringify(columns));
    const overflowing = await docs.evaluate((node) =>
        [node, ...node.querySelectorAll('*')].filter((element) => element.scrollWidth > element.clientWidth + 1).length);
    check(overflowing === 0, 'the details wrap their long lines instead of scrolling them');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
}

async function theGrammarColoursTheLine(page) {
    const grammar = JSON.parse(fs.readFileSync(process.env.KESTRAVA_GRAMMAR, 'utf8'));
    const named = grammar.repository.mnemonic.patterns
        .flatMap((pattern) => /\(\?:([^)]*)\)/.exec(pattern.match)[1].split('|'))
        .sort();
    const listed = execFileSync(kestrava, ['--list'], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
    check(JSON.stringify(named) === JSON.stringify(listed), 'the grammar names the mnemonics kestrava --list lists',
        `${named.join(' ')}\n${listed.join(' ')}`);

    // again: mov ax, 0FFH ; ...
    const classOf = async (text, line) => (await token(page, text, line).getAttribute('class')) || '';
    const kinds = {
        label: await classOf('again', 'again: mov'),
        mnemonic: await classOf('mov'),
        register: await classOf('ax'),
        hex: await classOf('0FFH'),
        binary: await classOf('101B'),
        comment: await classOf(';.*', 'again: mov'),
        string: await classOf("'OK\\$'"),
    };
    const plain = await classOf(',');
    fs.writeFileSync(path.join(artefacts, 'line.html'),
        await page.locator('.monaco-editor .view-line', { hasText: 'again: mov' }).first().innerHTML());
    fs.writeFileSync(path.join(artefacts, 'tokens.txt'), JSON.stringify({ ...kinds, plain }, null, 1));
    const distinct = new Set([kinds.mnemonic, kinds.register, kinds.hex, kinds.comment, kinds.string, kinds.label]);
    check(Object.values(kinds).every((kind) => /\bmtk\d+\b/.test(kind) && kind !== plain) && distinct.size === 6 &&
        kinds.hex === kinds.binary, 'the grammar colours mnemonic, register, number, comment, string and label apart',
    JSON.stringify({ ...kinds, plain }));
}

async function theCommandHandsTheWordToTheWindow(page) {
    await token(page, 'dec').click();
    await page.keyboard.press('F1');
    await page.keyboard.type('Kestrava: 在窗口中查看');
    await page.locator('.quick-input-list .monaco-list-row', { hasText: '在窗口中查看' }).first()
        .waitFor({ timeout: Wait });
    await page.keyboard.press('Enter');
    const log = path.join(work, 'window.log');
    let started = '';
    for (const until = Date.now() + 10000; Date.now() < until && !started; await page.waitForTimeout(200))
        started = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
    check(started === 'dec\n', 'Kestrava: 在窗口中查看 runs kestrava with the word under the cursor', started);
}

// The server's process, a descendant of code-server's.
function serverProcesses(root) {
    const parents = new Map();
    const found = [];
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
            parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
            if (command[0] === kestrava && command[1] === '--lsp')
                found.push(Number(pid));
        } catch {
            // Ended meanwhile.
        }
    }
    const below = (pid) => {
        for (let at = parents.get(pid); at; at = parents.get(at)) {
            if (at === root)
                return true;
        }
        return false;
    };
    return found.filter(below);
}

async function aServerThatDiesIsStartedAgain(page, root) {
    const before = serverProcesses(root);
    check(before.length === 1, 'one kestrava --lsp runs for the window', JSON.stringify(before));
    for (const pid of before)
        process.kill(pid, 'SIGKILL');
    await page.mouse.move(5, 700);
    await hoverOn(page, 'dec', 'DEC');
    const after = serverProcesses(root);
    check(after.length === 1 && !before.includes(after[0]), 'a server that dies is started again, and hovers',
        JSON.stringify({ before, after }));
}

// The setting names a program that is not there, then one too old: each time a message says so.
async function theExtensionSaysWhatIsWrongWithTheProgram(page) {
    const settings = path.join(work, 'user-data', 'Machine', 'settings.json');
    const kept = fs.readFileSync(settings, 'utf8');
    const cases = [
        [path.join(work, 'bin', 'nowhere'), `找不到 kestrava 程序（${path.join(work, 'bin', 'nowhere')}）`],
        [path.join(work, 'bin', 'kestrava-0.9'), 'kestrava 0.9.0 太旧：需要 1.0.0 或更新的版本。'],
    ];
    for (const [program, message] of cases) {
        fs.writeFileSync(settings, JSON.stringify({ 'kestrava.path': program }));
        const toast = page.locator('.notifications-toasts .notification-toast', { hasText: message }).first();
        const seen = await toast.waitFor({ state: 'visible', timeout: Wait }).then(() => true, () => false);
        if (seen && program.endsWith('nowhere'))
            await page.screenshot({ path: path.join(artefacts, 'missing.png') });
        check(seen, `a message says: ${message}`,
            await page.locator('.notifications-toasts').innerText().catch(() => ''));
        if (seen)
            await toast.locator('.codicon-notifications-clear').click().catch(() => {});
    }
    fs.writeFileSync(settings, kept);
}

// Typing an instruction's operands shows its format line, as the server gives it.
async function signatureHelpShowsTheFormat(page) {
    await token(page, 'dec').click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('mov ', { delay: 50 });
    const hints = page.locator('.parameter-hints-widget');
    const seen = await hints.waitFor({ state: 'visible', timeout: 10000 }).then(() => true, () => false);
    await page.screenshot({ path: path.join(artefacts, 'signature.png') });
    const shown = seen ? await hints.innerText() : '';
    fs.writeFileSync(path.join(artefacts, 'signature.txt'), shown);
    check(seen && shown.includes('MOV OPD,OPS'), 'typing "mov " shows MOV\'s format as signature help', shown);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Z');
}

async function problemsShowTheDiagnostic(page) {
    await page.keyboard.press('Control+Shift+M');
    const marker = page.locator('.markers-panel .monaco-list-row', { hasText: 'MOV' }).first();
    const seen = await marker.waitFor({ state: 'visible', timeout: Wait }).then(() => true, () => false);
    await page.screenshot({ path: path.join(artefacts, 'problems.png') });
    const text = seen ? await page.locator('.markers-panel').innerText() : '';
    fs.writeFileSync(path.join(artefacts, 'problems.txt'), text);
    check(seen && /\bkestrava\b/.test(text) && /\[Ln 12, Col \d+\]/.test(text),
        'the Problems view shows the server\'s diagnostic for MOV DS,1234H, on its line', text);
}

main().then(
    () => {
        if (failures.length) {
            console.log(`${failures.length} failed; pictures and texts in ${artefacts}`);
            process.exit(1);
        }
        console.log(`all passed; pictures and texts in ${artefacts}`);
    },
    (failure) => {
        console.log(`FAIL!  ${failure.stack || failure}\npictures and texts in ${artefacts}`);
        process.exit(1);
    }
);
