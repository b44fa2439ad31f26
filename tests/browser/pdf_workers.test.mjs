// Reading one PDF in several pdf.js workers at once: the lines, the pages handed on, the progress and the
// counted result are exactly those of reading one page at a time in one worker, for 1 to 4 workers; a
// failing page or worker ends the reading with its message; every worker ends with its document. The
// Page's reader in a real Chromium served by the real Host, on PDFs written by the fixtures.
/* global PdfText, pdfjsLib, lineParser, countResults, Core */
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, waitFor } from './helpers.mjs';
import { startHost } from '../host/harness.mjs';
import { makePdf, linesPdf } from '../fixtures/pdf_writer.mjs';
import * as protocols from '../fixtures/protocols.mjs';
import { DAY, MORNING, PLAIN } from '../fixtures/results_protocols.mjs';
import { makeProtocol } from '../../bench/make_protocol.mjs';

let browser;
let host;
let page;
const problems = [];
const workers = [];
before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('worker', (w) => {
    const seen = { closed: false };
    w.on('close', () => (seen.closed = true));
    workers.push(seen);
  });
  await page.goto(host.url, { waitUntil: 'load' });
  await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const b64 = (bytes) => Buffer.from(bytes).toString('base64');
const live = () => workers.filter((w) => !w.closed).length;

// Reads a PDF in the Page as the results tab does (the parser fed page by page), with the options
// given, and counts the result: { lines, pages, progress, result, error }. `fail`: { page } makes the
// text of that page fail in every worker, { open } makes the document fail to open in that worker
// (counted from 1 in the order the documents are opened), both with the message "injected".
async function read(bytes, options = {}, fail = null) {
  return page.evaluate(
    async ({ data, options, fail }) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const real = pdfjsLib;
      if (fail) {
        let opened = 0;
        const failing = () => Promise.reject(new Error('injected'));
        // With a worker failing to open, the others read no page before it has failed.
        let opens;
        const failed = fail.open ? new Promise((r) => (opens = r)) : Promise.resolve();
        // pdf.js itself reads, only the asked part fails.
        globalThis.pdfjsLib = Object.assign({}, real, {
          getDocument(params) {
            const task = real.getDocument(params);
            opened += 1;
            if (fail.open === opened) {
              const promise = task.promise.then(failing);
              promise.catch(() => setTimeout(opens, 0));
              return { promise, destroy: () => task.destroy() };
            }
            const promise = task.promise.then((doc) =>
              fail.page || fail.open
                ? new Proxy(doc, {
                    get(target, key) {
                      if (key !== 'getPage') return Reflect.get(target, key);
                      return (n) => failed.then(() => (n === fail.page ? failing() : target.getPage(n)));
                    },
                  })
                : doc,
            );
            return { promise, destroy: () => task.destroy() };
          },
        });
      }
      const progress = [];
      const pages = [];
      const out = { progress, pages };
      const parser = lineParser();
      try {
        out.lines = await PdfText.pdfLines(bytes, {
          ...options,
          progress: (n, count) => progress.push([n, count]),
          onPage: (lines, n, count) => {
            pages.push({ n, count, lines });
            parser.add(lines);
          },
        });
        const parsed = parser.end();
        const res = countResults([out.lines], { youth: true }, Core.parseFiles([out.lines], [parsed]));
        out.result = JSON.stringify({
          line: Core.line10Report(res.stats.total),
          rows: res.rows,
          misses: res.misses,
          dsq: res.dsq,
          dns: res.dns,
          clubs: res.stats.clubs,
        });
      } catch (e) {
        out.error = { message: e && e.message, en: e && e.en };
      } finally {
        globalThis.pdfjsLib = real;
      }
      return out;
    },
    { data: b64(bytes), options, fail },
  );
}

// Pages whose sizes differ wildly: empty pages, pages of one word, and pages of thousands of words.
function unevenPdf() {
  const pages = [];
  for (let p = 0; p < 60; p++) {
    const words = p % 11 === 3 ? 3000 : p % 5 === 0 ? 0 : p % 3 === 0 ? 400 : 1;
    const items = [];
    for (let i = 0; i < words; i++) {
      items.push({ text: `w${p}x${i}`, x: 20 + (i % 8) * 70, y: 820 - Math.floor(i / 8) * 0.2, size: 4 });
    }
    pages.push(items);
  }
  return makePdf(pages);
}

const ONE_AT_A_TIME = { workers: 1, ahead: 1 };

async function sameForEveryCount(name, bytes) {
  const one = await read(bytes, ONE_AT_A_TIME);
  assert.equal(one.error, undefined, name);
  assert.ok(one.lines.length > 0, name);
  for (const options of [{ workers: 1 }, { workers: 2 }, { workers: 3 }, { workers: 4 }, { workers: 4, ahead: 1 }]) {
    const many = await read(bytes, options);
    const what = `${name}: ${JSON.stringify(options)}`;
    assert.equal(many.error, undefined, what);
    assert.deepEqual(many.lines, one.lines, what);
    assert.deepEqual(many.pages, one.pages, what);
    assert.deepEqual(many.progress, one.progress, what);
    assert.equal(many.result, one.result, what);
  }
  return one;
}

test('every protocol fixture reads the same in 1, 2, 3 and 4 workers as one page at a time', async () => {
  const fixtures = { ...protocols, DAY, MORNING, PLAIN, large: makeProtocol(30, 20, 5) };
  for (const [name, lines] of Object.entries(fixtures)) {
    if (!Array.isArray(lines)) continue;
    // Few lines a page, so that every worker has pages to read.
    const one = await sameForEveryCount(name, linesPdf(lines, { linesPerPage: 2 }));
    assert.ok(one.pages.length >= 3, `${name}: ${one.pages.length} pages`);
    assert.ok(JSON.parse(one.result).rows.length > 0, name);
  }
  assert.deepEqual(problems, []);
});

test('3000 pages and pages of wildly different sizes read the same in 1 to 4 workers', async () => {
  const pages = Array.from({ length: 3000 }, (_, i) => [{ text: `page ${i + 1}`, x: 100, y: 700, size: 10 }]);
  const long = await sameForEveryCount('3000 pages', makePdf(pages));
  assert.equal(long.lines.length, 3000);
  assert.equal(long.lines[2999], 'page 3000');
  const uneven = await sameForEveryCount('uneven pages', unevenPdf());
  assert.equal(uneven.pages.length, 60);
  assert.deepEqual(uneven.pages[5].lines, []);
  assert.ok(uneven.pages[3].lines.length > 30, `${uneven.pages[3].lines.length} lines on page 4`);
  assert.deepEqual(uneven.pages[1].lines, ['w1x0']);
  assert.deepEqual(problems, []);
});

test('the workers chosen: one for a small file, else one for every two cores up to two, fewer for a big file', async () => {
  const chosen = await page.evaluate(() => {
    const MiB = 1024 * 1024;
    const cores = navigator.hardwareConcurrency;
    const at = (n) => {
      Object.defineProperty(navigator, 'hardwareConcurrency', { value: n, configurable: true });
      return {
        small: PdfText.workerCount(3, MiB),
        under: PdfText.workerCount(39, MiB),
        middle: PdfText.workerCount(100, MiB),
        large: PdfText.workerCount(500, MiB),
        sizable: PdfText.workerCount(500, 60 * MiB),
        big: PdfText.workerCount(500, 100 * MiB),
      };
    };
    const out = [1, 2, 3, 8, 16].map(at);
    Object.defineProperty(navigator, 'hardwareConcurrency', { value: cores, configurable: true });
    return out;
  });
  assert.deepEqual(
    chosen.map((c) => c.small),
    [1, 1, 1, 1, 1],
  );
  assert.deepEqual(
    chosen.map((c) => c.under),
    [1, 1, 1, 1, 1],
  );
  assert.deepEqual(
    chosen.map((c) => c.middle),
    [1, 1, 1, 2, 2],
  );
  assert.deepEqual(
    chosen.map((c) => c.large),
    [1, 1, 1, 2, 2],
  );
  assert.deepEqual(
    chosen.map((c) => c.sizable),
    [1, 1, 1, 2, 2],
  );
  assert.deepEqual(
    chosen.map((c) => c.big),
    [1, 1, 1, 1, 1],
  );
});

test('a failing page ends the reading with its message after the pages before it, in any number of workers', async () => {
  const bytes = linesPdf(makeProtocol(10, 20, 3), { linesPerPage: 20 });
  const one = await read(bytes, ONE_AT_A_TIME, { page: 7 });
  assert.deepEqual(one.error, { message: 'injected', en: undefined });
  assert.deepEqual(
    one.pages.map((p) => p.n),
    [1, 2, 3, 4, 5, 6],
  );
  for (const count of [1, 2, 3, 4]) {
    const many = await read(bytes, { workers: count }, { page: 7 });
    assert.deepEqual(many.error, one.error, `${count} workers`);
    assert.deepEqual(many.pages, one.pages, `${count} workers`);
    assert.deepEqual(many.progress, one.progress, `${count} workers`);
  }
  // A worker that cannot open the document ends the reading with its message too.
  for (const open of [2, 4]) {
    const broken = await read(bytes, { workers: 4 }, { open });
    assert.deepEqual(broken.error, { message: 'injected', en: undefined }, `worker ${open}`);
  }
  // The next file reads as ever.
  const after = await read(bytes, { workers: 3 });
  assert.equal(after.error, undefined);
  assert.deepEqual(problems, []);
});

test('every worker ends with its document; one waits for the next file', async () => {
  const bytes = linesPdf(makeProtocol(10, 20, 3), { linesPerPage: 20 });
  const cases = [
    [{ workers: 4 }, null],
    [{ workers: 3 }, { page: 5 }],
    [{ workers: 4 }, { open: 3 }],
    [{}, null],
    [{ workers: 2 }, null],
  ];
  for (const [options, fail] of cases) {
    // The worker waiting for this file is started and seen.
    assert.ok(await waitFor(() => live() === 1), `${live()} live before ${JSON.stringify(options)}`);
    const startedBefore = workers.length;
    const got = await read(bytes, options, fail);
    // The extra workers started for this document, and the one that waited, are all ended; a new one
    // waits.
    const chosen = await page.evaluate(({ pages, size }) => PdfText.workerCount(pages, size), {
      pages: got.progress[0] ? got.progress[0][1] : 0,
      size: bytes.length,
    });
    const extra = (options.workers || chosen) - 1;
    assert.ok(
      await waitFor(() => live() === 1 && workers.length === startedBefore + extra + 1),
      `${JSON.stringify(options)}: ${workers.length - startedBefore} started, ${live()} live`,
    );
  }
  assert.deepEqual(problems, []);
});
