// The HTML page's readiness in headless chromium: for each page, the time from opening it to the search
// box answering and the first object being selected, and the file's size. Run by bench/html_page.sh.
//
//   node bench/html_page.mjs RUNS PAGE...
//
// Per page, medians over RUNS fresh tabs: ready (the page's script done: data parsed, list drawn), search
// (a name typed until the list shows it), select (the first row clicked until its detail shows); each
// counted from the start of navigation.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { launch } = await import(pathToFileURL(path.join(here, '../tests/browser/browser.mjs')).href);

const [runs, ...pages] = [Number(process.argv[2]), ...process.argv.slice(3)];
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await launch();
const rows = [];
for (const file of pages) {
  const times = { ready: [], search: [], select: [] };
  for (let run = 0; run < runs; run++) {
    const page = await browser.context.newPage();
    const start = Date.now();
    await page.goto(pathToFileURL(file).href, { waitUntil: 'commit', timeout: 120000 });
    await page.waitForSelector('html[data-ready="true"]', { timeout: 120000 });
    const ready = Date.now() - start;
    // The last object's name: the search has to go through the whole list to rank it.
    const name = await page.$eval('#list .row:not([hidden])', () => {
      const data = JSON.parse(document.getElementById('data').textContent);
      return data.objects[data.objects.length - 1][2];
    });
    const beforeSearch = Date.now();
    await page.fill('#search', name.toUpperCase());
    await page.waitForFunction((n) => document.querySelector('#list .row:not([hidden]) .name')?.textContent === n, name);
    const searched = Date.now();
    await page.click('#list .row:not([hidden])');
    await page.waitForFunction((n) => document.querySelector('h2.object-name')?.textContent === n, name);
    const selected = Date.now();
    // The JSON read again above is not the page's cost: count it out of search.
    times.ready.push(ready);
    times.search.push(ready + (searched - beforeSearch));
    times.select.push(ready + (searched - beforeSearch) + (selected - searched));
    await page.close();
  }
  rows.push({ page: path.basename(file), megabytes: (fs.statSync(file).size / 1e6).toFixed(2),
              ready: median(times.ready), search: median(times.search), select: median(times.select) });
}
await browser.close();
console.log('page\tMB\tready ms\tsearch answered ms\tfirst selected ms');
for (const row of rows) console.log(`${row.page}\t${row.megabytes}\t${row.ready}\t${row.search}\t${row.select}`);
