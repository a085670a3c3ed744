// sqlxdeps' HTML page in a real browser: Debian's chromium driven by playwright-core, pages opened from
// file://. Run by tests/browser/run.sh, which names the build directory:
//
//   node tests/browser/page_test.mjs BUILD_DIR
//
// The pages are BUILD_DIR/sqlxdeps's own: the example tree's, and a tree of hostile names built here; what
// they show is checked against sqlxdeps' other commands on the same tree. CHROMIUM names the browser
// (default: chromium on PATH). The pages, screenshots included, are written to BUILD_DIR/browser-test/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch } from './browser.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] ?? path.join(sourceDir, 'build/release'));
const outDir = path.join(buildDir, 'browser-test');
const sqlxdepsExe = path.join(buildDir, 'sqlxdeps');
const hostileRoot = path.join(outDir, "hostile <script>alert('title')<");

// sqlxdeps run from the source directory, so that files read as the README shows them (examples\...).
function sqlxdeps(...args) {
  return execFileSync(sqlxdepsExe, args, { cwd: sourceDir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}
const jsonl = (text) => text.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));

// A tree whose names, paths and lines try to run script. Names come from file names, so the file system
// has to take <, >, quotes and & in them (every POSIX one does).
function writeHostileTree(root) {
  fs.rmSync(root, { recursive: true, force: true });
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    fs.writeFileSync(path.join(root, file), text);
  };
  const img = '<img src=x onerror=alert(1)>';
  write('filelist.txt', 'Evil\n');
  write('Evil/filelist.txt', [`Tables\\dbo.${img}.Table.sql`, 'Procedures\\dbo.Run.StoredProcedure.sql',
                              'Views\\dbo.Quote"\'&amp;.View.sql', 'Functions\\dbo.<!--.UserDefinedFunction.sql', ''].join('\r\n'));
  write(`Evil/Tables/dbo.${img}.Table.sql`, `CREATE TABLE [${img}] (Id int);\nGO\nEXEC dbo.Run;\n`);
  write('Evil/Procedures/dbo.Run.StoredProcedure.sql',
        'CREATE PROCEDURE dbo.Run AS\n-- </script><script>alert(1)</script>\n' +
        `SELECT * FROM [${img}] -- </script><script>alert(1)</script>\n` +
        `EXEC('</script><script>alert(3)</script> SELECT 1 FROM [${img}]');\n`);
  write('Evil/Views/dbo.Quote"\'&amp;.View.sql',
        Buffer.concat([Buffer.from(`CREATE VIEW [Quote"'&amp;] AS SELECT 1 AS x\nFROM [<!--] -- ${img} \u2028 `),
                       Buffer.from([0xf0, 0x28, 0x8c, 0x28]), Buffer.from('\n')]));
  write('Evil/Functions/dbo.<!--.UserDefinedFunction.sql', 'CREATE FUNCTION [<!--]() RETURNS int AS BEGIN RETURN 1 END\n');
}

// How each page is made: by sqlxdeps itself, as a user makes it.
const pageCommands = {
  example: (out) => ['html', '-d', 'examples', '-o', out],
  hostile: (out) => ['html', '-d', hostileRoot, '-o', out],
};

function makePage(kind) {
  const out = path.join(outDir, kind + '.html');
  execFileSync(sqlxdepsExe, pageCommands[kind](out), { cwd: sourceDir, stdio: ['ignore', 'inherit', 'pipe'] });
  return out;
}

// The data as the page reads it: the JSON of the data element, parsed apart from the browser.
function pageData(file) {
  const html = fs.readFileSync(file, 'utf8');
  const match = html.match(/<script type="application\/json" id="data">([\s\S]*?)<\/script>/);
  return JSON.parse(match[1]);
}

const state = {};

before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  writeHostileTree(hostileRoot);
  state.example = makePage('example');
  state.hostile = makePage('hostile');
  state.browser = await launch();
  state.requests = [];
  state.errors = [];
  state.browser.context.on('request', (request) => state.requests.push(request.url()));
  state.browser.context.on('page', (page) => {
    page.on('pageerror', (error) => state.errors.push(String(error)));
    page.on('console', (message) => { if (message.type() === 'error') state.errors.push(message.text()); });
  });
});

after(async () => {
  await state.browser?.close();
});

async function open(file, fragment = '') {
  const page = await state.browser.context.newPage();
  await page.goto(pathToFileURL(file).href + fragment);
  await page.waitForSelector('html[data-ready="true"]');
  return page;
}

const selectedKey = (page) => page.textContent('#selected-key');

// Waits until the fragment names key and the detail shows that object (the hashchange event comes later
// than the fragment's change).
async function selectionShown(page, key) {
  await page.waitForFunction((k) => location.hash === '#' + encodeURIComponent(k) &&
                             document.querySelector('#selected-key')?.textContent === k, key);
}

test('search, select, dependents and evidence as impact and refs give them, a node click, back and forward', async () => {
  const data = pageData(state.example);
  const page = await open(state.example);
  const key = 'Sales~Table~Customer';

  await page.fill('#search', 'CUSTOMER');
  const named = data.objects.filter((o) => o[2].toLowerCase().includes('customer')).map((o) => o[3]);
  await page.waitForFunction((n) => document.querySelector('#result-count').textContent.startsWith(n + ' objects'),
                             named.length);
  const listed = await page.$$eval('#list .row:not([hidden])', (rows) => rows.map((row) => row.dataset.key));
  assert.equal(listed[0], key);
  assert.deepEqual(listed.slice().sort(), named.slice().sort());
  await page.click(`#list .row[data-key="${key}"]`);
  await selectionShown(page, key);
  assert.equal(await selectedKey(page), key);
  assert.equal(await page.textContent('#selected-file'), 'examples\\Sales\\Tables\\dbo.Customer.Table.sql');

  // Dependents: distance 1 of impact; the impact count: all of impact's records.
  const impact = jsonl(sqlxdeps('impact', key, '-d', 'examples', '--format', 'jsonl'));
  const direct = impact.filter((record) => record.distance === 1).map((record) => record.key);
  assert.ok(direct.length >= 2);
  assert.deepEqual((await page.$$eval('.dependents li.relation', (items) => items.map((item) => item.dataset.key))).sort(),
                   direct.slice().sort());
  assert.match(await page.textContent('#impact'), new RegExp(`^${impact.length} objects depend`));

  // Evidence: each dependent's first references to it in refs, in every context, in file order.
  const refs = jsonl(sqlxdeps('refs', '-d', 'examples', '--format', 'jsonl'));
  const perEdge = data.limits.referencesPerEdge;
  for (const from of direct) {
    const shown = await page.$$eval(`.dependents li.relation[data-key="${from}"] li.reference`,
        (items) => items.map((item) => ({ where: item.querySelector('.where').textContent,
                                          marked: item.querySelector('mark').textContent })));
    const expected = refs.filter((r) => r.from === from && !r.self && r.to.includes(key)).slice(0, perEdge)
        .map((r) => ({ where: `line ${r.line}, column ${r.column} \u00b7 ${r.context}`, marked: r.text }));
    assert.ok(expected.length > 0);
    assert.deepEqual(shown, expected);
  }
  const dependencies = jsonl(sqlxdeps('needs', key, '-d', 'examples', '--format', 'jsonl', '--depth', '1'));
  assert.deepEqual((await page.$$eval('.dependencies li.relation', (items) => items.map((item) => item.dataset.key))).sort(),
                   dependencies.map((record) => record.key).sort());

  await page.screenshot({ path: path.join(outDir, 'example-selected.png'), fullPage: true });

  // What uses Customer stands to the right; clicking it moves the selection and the fragment.
  await page.click('.drawing svg .node[data-key="Sales~Table~Orders"]');
  await selectionShown(page, 'Sales~Table~Orders');
  assert.equal(await selectedKey(page), 'Sales~Table~Orders');
  assert.equal(await page.$eval('.drawing svg .node.center', (node) => node.dataset.key), 'Sales~Table~Orders');

  await page.goBack();
  await selectionShown(page, 'Sales~Table~Customer');
  assert.equal(await selectedKey(page), 'Sales~Table~Customer');
  await page.goForward();
  await selectionShown(page, 'Sales~Table~Orders');
  assert.equal(await selectedKey(page), 'Sales~Table~Orders');
  await page.close();
});

test('the drawing puts what the object uses left and what uses it right, as many levels as chosen', async () => {
  const page = await open(state.example, '#Sales~Table~Orders');
  const x = (key) => page.$eval(`.drawing svg .node[data-key="${key}"]`,
      (node) => Number(node.getAttribute('transform').match(/translate\(([-\d.]+)/)[1]));
  const centre = await x('Sales~Table~Orders');
  assert.ok(await x('Sales~Table~Customer') < centre);
  assert.ok(await x('Sales~View~CustomerOrders') > centre);
  await page.selectOption('#depth', '1');
  assert.equal(await page.$$eval('.drawing svg .node[data-key="Sales~StoredProcedure~AddOrderLine"]', (n) => n.length), 0);
  await page.selectOption('#depth', '3');
  // AddOrderLine uses OrderLines, which uses Orders: two levels to the right.
  assert.ok(await x('Sales~StoredProcedure~AddOrderLine') > await x('Sales~Table~OrderLines'));
  await page.close();
});

test('a shared link opens its object, and an unknown key says so', async () => {
  const page = await open(state.example, '#Hr~Table~Employees');
  assert.equal(await selectedKey(page), 'Hr~Table~Employees');
  await page.goto(pathToFileURL(state.example).href + '#Hr~Table~Nothing');
  await page.waitForFunction(() => document.querySelector('#detail').textContent.includes('No object has the key Hr~Table~Nothing'));
  await page.close();
});

test('filters by database and type, and contexts that change what counts', async () => {
  const data = pageData(state.example);
  const page = await open(state.example, '#Hr~Table~Employees');
  const listed = () => page.$$eval('#list .row:not([hidden])', (rows) => rows.map((row) => row.dataset.key));
  await page.selectOption('#database', String(data.databases.indexOf('Hr')));
  assert.deepEqual(await listed(), data.objects.filter((o) => data.databases[o[0]] === 'Hr').map((o) => o[3]));
  await page.selectOption('#type', String(data.types.indexOf('Table')));
  assert.deepEqual(await listed(), ['Hr~Table~Departments', 'Hr~Table~Employees']);

  // Sales' Orders names Employees only in a comment: a dependent once comments count.
  const dependents = () => page.$$eval('.dependents li.relation', (items) => items.map((item) => item.dataset.key));
  assert.ok(!(await dependents()).includes('Sales~Table~Orders'));
  await page.check('#contexts input[data-context="comment"]');
  assert.ok((await dependents()).includes('Sales~Table~Orders'));
  const comment = jsonl(sqlxdeps('refs', '-d', 'examples', '--format', 'jsonl', '--context', 'comment'))
      .find((r) => r.from === 'Sales~Table~Orders' && r.to.includes('Hr~Table~Employees'));
  assert.equal(await page.textContent('.dependents li.relation[data-key="Sales~Table~Orders"] li.reference .where'),
               `line ${comment.line}, column ${comment.column} \u00b7 comment`);
  await page.uncheck('#contexts input[data-context="comment"]');
  assert.ok(!(await dependents()).includes('Sales~Table~Orders'));
  await page.close();
});

test('arrow keys move through the list and Enter selects', async () => {
  const page = await open(state.example);
  await page.fill('#search', 'order');
  await page.waitForFunction((all) => !document.querySelector('#result-count').textContent.startsWith(all + ' '),
                             pageData(state.example).objects.length);
  await page.press('#search', 'ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  const second = await page.$eval('#list .row.active', (row) => row.dataset.key);
  assert.equal(await page.$eval('#list .row:not([hidden])', (row) => row.dataset.position), '0');
  assert.equal(await page.$eval('#list .row.active', (row) => row.dataset.position), '1');
  await page.keyboard.press('Enter');
  await selectionShown(page, second);
  assert.equal(await selectedKey(page), second);
  await page.close();
});

test('the cycles and unused views list what the cycles and unused commands give', async () => {
  const page = await open(state.example);
  await page.click('#views button[data-view="unused"]');
  const unused = jsonl(sqlxdeps('unused', '-d', 'examples', '--format', 'jsonl'));
  assert.ok(unused.length > 0);
  for (const tier of new Set(unused.map((record) => record.tier))) {
    assert.deepEqual(await page.$$eval(`#unused-view .tier[data-tier="${tier}"] .link`, (links) => links.map((l) => l.dataset.key)),
                     unused.filter((record) => record.tier === tier).map((record) => record.key));
  }
  await page.click('#views button[data-view="cycles"]');
  const cycles = jsonl(sqlxdeps('cycles', '-d', 'examples', '--format', 'jsonl'));
  assert.ok(cycles.length > 0);
  assert.deepEqual(await page.$$eval('#cycles-view .cycle', (boxes) => boxes.map((box) => ({
    objects: Array.from(box.querySelectorAll('.members .link'), (link) => link.dataset.key),
    edges: Array.from(box.querySelectorAll('.cycle-edges li'), (item) => item.textContent.replace(' \u2192 ', ' -> ')),
  }))), cycles.map((cycle) => ({ objects: cycle.objects, edges: cycle.edges })));
  await page.click('#views button[data-view="unused"]');
  await page.click(`#unused-view .link[data-key="${unused[0].key}"]`);
  await page.waitForFunction(() => !document.querySelector('#detail').hidden);
  assert.equal(await selectedKey(page), unused[0].key);
  await page.close();
});

test('dark and light schemes, and a print layout without the list', async () => {
  const page = await open(state.example, '#Sales~Table~Orders');
  const brightness = () => page.$eval('body', (body) => {
    const [r, g, b] = getComputedStyle(body).backgroundColor.match(/\d+/g).map(Number);
    return (r + g + b) / 3;
  });
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.ok(await brightness() < 60);
  const text = await page.$eval('body', (body) => getComputedStyle(body).color.match(/\d+/g).map(Number));
  assert.ok(text.reduce((a, b) => a + b) / 3 > 180);
  await page.screenshot({ path: path.join(outDir, 'example-dark.png') });
  await page.emulateMedia({ colorScheme: 'light' });
  assert.ok(await brightness() > 200);
  await page.emulateMedia({ media: 'print' });
  assert.equal(await page.$eval('#list-pane', (pane) => getComputedStyle(pane).display), 'none');
  assert.equal(await page.isVisible('.drawing svg'), true);
  await page.close();
});

test('hostile names, paths and lines show as text and run nothing', async () => {
  const data = pageData(state.hostile);
  const img = '<img src=x onerror=alert(1)>';
  const page = await state.browser.context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.dismiss(); });
  await page.goto(pathToFileURL(state.hostile).href);
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(data.objects.map((o) => o[2]), [img, 'Run', 'Quote"\'&amp;', '<!--']);

  const keys = await page.$$eval('#list .row:not([hidden])', (rows) => rows.map((row) => row.dataset.key));
  assert.deepEqual(keys, data.objects.map((o) => o[3]));
  assert.equal(await page.textContent('#list .row[data-object="0"] .name'), img);
  for (let object = 0; object < data.objects.length; object++) {
    await page.click(`#list .row[data-object="${object}"]`);
    await page.waitForFunction((key) => document.querySelector('#selected-key')?.textContent === key, data.objects[object][3]);
  }
  await page.click('#list .row[data-object="0"]');
  await page.waitForFunction((key) => document.querySelector('#selected-key')?.textContent === key, data.objects[0][3]);
  assert.equal(await page.textContent('#selected-file'), `${hostileRoot.replaceAll('/', '\\')}\\Evil\\Tables\\dbo.${img}.Table.sql`);
  // Run's code and dynamic SQL name the table in brackets.
  assert.deepEqual(await page.$$eval('.dependents mark', (marks) => marks.map((mark) => mark.textContent)),
                   [`[${img}]`, `[${img}]`]);
  const lines = await page.$$eval('pre.line', (pres) => pres.map((pre) => pre.textContent));
  assert.ok(lines.some((line) => line.includes('-- </script><script>alert(1)</script>')), lines.join('\n'));
  assert.ok(lines.some((line) => line.includes("EXEC('</script><script>alert(3)</script>")), lines.join('\n'));
  // A line separator and bytes that are no UTF-8 on the view's line naming <!--.
  await page.click('#list .row[data-object="3"]');
  await page.waitForFunction((key) => document.querySelector('#selected-key')?.textContent === key, data.objects[3][3]);
  assert.deepEqual(await page.$$eval('.dependents pre.line', (pres) => pres.map((pre) => pre.textContent)),
                   [`FROM [<!--] -- ${img} \u2028 \ufffd(\ufffd(`]);
  await page.click('#views button[data-view="cycles"]');
  assert.match(await page.textContent('#cycles-view'), /<img src=x onerror=alert\(1\)>.*Evil~StoredProcedure~Run/s);
  await page.click('#views button[data-view="unused"]');
  await page.waitForTimeout(200);

  assert.deepEqual(dialogs, []);
  assert.equal(await page.$$eval('img, iframe, object, embed', (found) => found.length), 0);
  assert.equal(await page.$$eval('script', (scripts) => scripts.length), 2);
  assert.equal(await page.title(), 'sqlxdeps: ' + hostileRoot);
  await page.close();
});

test('no page made a network request or raised an error', () => {
  assert.ok(state.requests.length > 0);
  assert.deepEqual(state.requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:')), []);
  assert.deepEqual(state.errors, []);
});
