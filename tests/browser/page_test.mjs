// sqlxdeps' HTML page in a real browser: Debian's chromium driven by playwright-core, pages opened from
// file://. Run by tests/browser/run.sh, which names the build directory:
//
//   node tests/browser/page_test.mjs BUILD_DIR
//
// CHROMIUM names the browser (default: chromium on PATH). The pages, screenshots included, are written to
// BUILD_DIR/browser-test/.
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
const fixture = path.join(buildDir, 'html_fixture_page');
const examples = path.join(sourceDir, 'examples');

// How each page is made. Once sqlxdeps writes pages, the example becomes
//   example: (out) => [path.join(buildDir, 'sqlxdeps'), 'html', '-d', examples, '-o', out],
const pageCommands = {
  example: (out) => [fixture, 'example', examples, out],
  hostile: (out) => [fixture, 'hostile', out],
};

function makePage(kind) {
  const out = path.join(outDir, kind + '.html');
  const [program, ...args] = pageCommands[kind](out);
  execFileSync(program, args, { stdio: 'inherit' });
  return out;
}

// The data as the page reads it: the JSON of the data element, parsed apart from the browser.
function pageData(file) {
  const html = fs.readFileSync(file, 'utf8');
  const match = html.match(/<script type="application\/json" id="data">([\s\S]*?)<\/script>/);
  return JSON.parse(match[1]);
}

// What the page must show, worked out from the data: edges of code and dynamic SQL, the default contexts.
function graphOf(data) {
  const edges = [];
  for (let i = 0; i < data.edges.length; i += 6) {
    edges.push({ index: i / 6, from: data.edges[i], to: data.edges[i + 1], counts: data.edges.slice(i + 2, i + 6) });
  }
  const counted = edges.filter((e) => e.counts[0] + e.counts[1] > 0);
  const keyOf = (o) => data.objects[o][3];
  const indexOf = (key) => data.objects.findIndex((o) => o[3] === key);
  const impact = (object) => {
    const seen = new Set([object]);
    const queue = [object];
    while (queue.length > 0) {
      const at = queue.shift();
      for (const e of counted) if (e.to === at && !seen.has(e.from)) { seen.add(e.from); queue.push(e.from); }
    }
    return seen.size - 1;
  };
  return { edges: counted, keyOf, indexOf, impact };
}

const state = {};

before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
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

test('search, select, dependents and evidence as in the data, a node click, back and forward', async () => {
  const data = pageData(state.example);
  const graph = graphOf(data);
  const page = await open(state.example);

  await page.fill('#search', 'CUSTOMER');
  await page.waitForFunction(() => document.querySelector('#result-count').textContent.startsWith('2 objects'));
  assert.deepEqual(await page.$$eval('#list .row:not([hidden])', (rows) => rows.map((row) => row.dataset.key)),
                   ['Sales~Table~Customer', 'Sales~View~CustomerOrders']);
  await page.click('#list .row[data-key="Sales~Table~Customer"]');
  await selectionShown(page, 'Sales~Table~Customer');
  assert.equal(await selectedKey(page), 'Sales~Table~Customer');
  assert.equal(await page.textContent('#selected-file'), 'examples\\Sales\\Tables\\dbo.Customer.Table.sql');

  const customer = graph.indexOf('Sales~Table~Customer');
  const dependents = graph.edges.filter((e) => e.to === customer);
  assert.deepEqual((await page.$$eval('.dependents li.relation', (items) => items.map((item) => item.dataset.key))).sort(),
                   dependents.map((e) => graph.keyOf(e.from)).sort());
  assert.ok(dependents.length >= 2);
  for (const e of dependents) {
    const shown = await page.$$eval(`.dependents li.relation[data-key="${graph.keyOf(e.from)}"] li.reference`,
        (items) => items.map((item) => ({ line: Number(item.dataset.line), text: item.querySelector('pre').textContent,
                                          marked: item.querySelector('mark').textContent })));
    const kept = data.evidence[e.index];
    const expected = [];
    for (let i = 0; i < kept.length; i += 6) {
      expected.push({ line: kept[i], text: kept[i + 3], marked: Array.from(kept[i + 3]).slice(kept[i + 4], kept[i + 4] + kept[i + 5]).join('') });
    }
    assert.deepEqual(shown, expected);
    for (const reference of shown) assert.equal(reference.marked.toLowerCase(), 'customer');
  }
  const dependencies = graph.edges.filter((e) => e.from === customer).map((e) => graph.keyOf(e.to));
  assert.deepEqual(await page.$$eval('.dependencies li.relation', (items) => items.map((item) => item.dataset.key)),
                   dependencies);
  assert.match(await page.textContent('#impact'), new RegExp(`^${graph.impact(customer)} objects depend`));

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
  assert.equal(await page.textContent('.dependents li.relation[data-key="Sales~Table~Orders"] li.reference .where'),
               'line 11, column 45 \u00b7 comment');
  await page.uncheck('#contexts input[data-context="comment"]');
  assert.ok(!(await dependents()).includes('Sales~Table~Orders'));
  await page.close();
});

test('arrow keys move through the list and Enter selects', async () => {
  const page = await open(state.example);
  await page.fill('#search', 'order');
  await page.waitForFunction(() => !document.querySelector('#result-count').textContent.startsWith('13'));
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

test('the cycles and unused views list what the data holds', async () => {
  const data = pageData(state.example);
  const page = await open(state.example);
  await page.click('#views button[data-view="unused"]');
  const unused = [];
  for (let i = 0; i < data.unused.length; i += 2) unused.push(data.objects[data.unused[i]][3]);
  assert.ok(unused.length > 0);
  assert.deepEqual(await page.$$eval('#unused-view .tier[data-tier="unreferenced"] .link', (links) => links.map((l) => l.dataset.key)),
                   unused);
  await page.click('#views button[data-view="cycles"]');
  assert.match(await page.textContent('#cycles-view'), /No cycles\./);
  await page.click('#views button[data-view="unused"]');
  await page.click(`#unused-view .link[data-key="${unused[0]}"]`);
  await page.waitForFunction(() => !document.querySelector('#detail').hidden);
  assert.equal(await selectedKey(page), unused[0]);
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
  const page = await state.browser.context.newPage();
  const dialogs = [];
  page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.dismiss(); });
  await page.goto(pathToFileURL(state.hostile).href);
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(data.objects[0][2], '<img src=x onerror=alert(1)>');

  const keys = await page.$$eval('#list .row:not([hidden])', (rows) => rows.map((row) => row.dataset.key));
  assert.deepEqual(keys, data.objects.map((o) => o[3]));
  assert.equal(await page.textContent(`#list .row[data-object="0"] .name`), '<img src=x onerror=alert(1)>');
  for (let object = 0; object < data.objects.length; object++) {
    await page.click(`#list .row[data-object="${object}"]`);
    await page.waitForFunction((key) => document.querySelector('#selected-key')?.textContent === key, data.objects[object][3]);
  }
  await page.click('#list .row[data-object="0"]');
  await page.waitForFunction(() => document.querySelector('#selected-key')?.textContent.startsWith('Evil~Table~<img'));
  assert.deepEqual(await page.$$eval('.dependents mark', (marks) => marks.map((mark) => mark.textContent)),
                   [data.objects[0][2], data.objects[0][2]]);
  const lines = await page.$$eval('pre.line', (pres) => pres.map((pre) => pre.textContent));
  assert.ok(lines.some((line) => line.includes('-- </script><script>alert(1)</script>')), lines.join('\n'));
  await page.click('#views button[data-view="cycles"]');
  assert.match(await page.textContent('#cycles-view'), /<img src=x onerror=alert\(1\)>.*Run<\/script>/s);
  await page.click('#views button[data-view="unused"]');
  await page.waitForTimeout(200);

  assert.deepEqual(dialogs, []);
  assert.equal(await page.$$eval('img, iframe, object, embed', (found) => found.length), 0);
  assert.equal(await page.$$eval('script', (scripts) => scripts.length), 2);
  assert.equal(await page.title(), "sqlxdeps: </title><script>alert('title')</script>");
  await page.close();
});

test('no page made a network request or raised an error', () => {
  assert.ok(state.requests.length > 0);
  assert.deepEqual(state.requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:')), []);
  assert.deepEqual(state.errors, []);
});
