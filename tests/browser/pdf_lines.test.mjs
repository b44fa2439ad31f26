// Lines of text from PDFs: the Page's reader in a real Chromium served by the real Host, on PDFs
/* global PdfText, pdfjsLib */
// written with exact coordinates so that the rule that groups text items into lines is what is tested.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser } from './helpers.mjs';
import { startHost } from '../host/harness.mjs';
import { makePdf, linesPdf, expectedLines } from '../fixtures/pdf_writer.mjs';
import { DAY } from '../fixtures/results_protocols.mjs';
import { makeProtocol } from '../../bench/make_protocol.mjs';
import { corpusPath } from '../fixtures/corpus.mjs';

let browser;
let host;
let page;
const problems = [];
before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  await page.goto(host.url, { waitUntil: 'load' });
  await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

// Reads a PDF in the Page: { lines, items (the raw text items of page 1), progress, error }.
async function read(bytes, options = {}) {
  return page.evaluate(
    async ({ data, options }) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const progress = [];
      const pages = [];
      const out = { progress, pages };
      if (options.raw) {
        const task = pdfjsLib.getDocument({ data: bytes.slice() });
        const doc = await task.promise;
        const content = await (await doc.getPage(1)).getTextContent();
        out.items = content.items.map((i) => ({
          str: i.str,
          x: i.transform[4],
          y: i.transform[5],
          d: i.transform[3],
          w: i.width,
        }));
        await task.destroy();
      }
      try {
        out.lines = await PdfText.pdfLines(bytes, {
          ahead: options.ahead,
          progress: (n, count) => progress.push([n, count]),
          onPage: (lines, n, count) => pages.push({ n, count, lines }),
        });
      } catch (e) {
        out.error = { message: e && e.message, en: e && e.en, name: e && e.name };
      }
      return out;
    },
    { data: b64(bytes), options },
  );
}

// Two-letter words at size 10 are 10 units wide; F1 and F2 alternate so that pdf.js keeps each its own item.
const at = (text, x, y = 700, more = {}) => ({ text, x, y, size: 10, ...more });
const CASES = [
  {
    name: 'a gap of exactly 1.5 joins with nothing',
    items: [at('AB', 100), at('CD', 111.5, 700, { font: 'F2' })],
    lines: ['ABCD'],
  },
  {
    name: 'a gap of 1.6 puts two spaces',
    items: [at('AB', 100), at('CD', 111.6, 700, { font: 'F2' })],
    lines: ['AB  CD'],
  },
  {
    name: 'starting 1.2 before the previous end puts two spaces',
    items: [at('AB', 100), at('CD', 108.8, 700, { font: 'F2' })],
    lines: ['AB  CD'],
  },
  {
    name: 'starting exactly 1 before the previous end joins',
    items: [at('AB', 100), at('CD', 109, 700, { font: 'F2' })],
    lines: ['ABCD'],
  },
  {
    name: 'a space-only item is dropped with its width: a wide gap left gives two spaces',
    items: [at('AB', 100), at(' ', 110, 700, { font: 'F2' }), at('CD', 112.5)],
    lines: ['AB  CD'],
  },
  {
    name: 'a space-only item is dropped with its width: a narrow gap left joins',
    items: [at('AB', 100), at(' ', 110, 700, { font: 'F2', size: 4 }), at('CD', 111)],
    lines: ['ABCD'],
  },
  {
    name: 'spaces inside an item stay as they are, and items are ordered by x',
    items: [at('EF G', 200, 700, { font: 'F2' }), at('A B', 100)],
    lines: ['A B  EF G'],
  },
  {
    // The lower item joins the row within its own tolerance (max(2, 0.35 × 6) = 2.1); the row keeps
    // y 700, so an item 4 below it (tolerance 3.5) opens a row of its own.
    name: 'a lower, smaller item joins the row, and the row does not drift',
    items: [at('A', 100), at('b', 105, 698, { size: 6, font: 'F2' }), at('D', 100, 696)],
    lines: ['Ab', 'D'],
  },
  {
    // The superscript (tolerance 2.1) opens the row at 702; the base text joins it; an item at 698
    // is 4 off the row's y and opens a row of its own although it is 2 off the base text.
    name: 'a superscript within its tolerance opens the row the base text joins',
    items: [
      at('x', 100),
      at('2', 105, 702, { size: 6, font: 'F2' }),
      at('y', 120, 699),
      at('z', 140, 698, { font: 'F2' }),
    ],
    lines: ['x2  y', 'z'],
  },
  {
    name: 'a small item 2.1 off the baseline stays out (its own tolerance is 2)',
    items: [at('A', 100), at('s', 105, 697.9, { size: 4, font: 'F2' })],
    lines: ['A', 's'],
  },
  {
    name: 'equal x keeps the order of the sort: equal y in the order given',
    items: [at('B', 100), at('A', 100, 700, { font: 'F2' })],
    lines: ['B  A'],
  },
  {
    name: 'equal x keeps the order of the sort: the higher item first',
    items: [at('Q', 100, 700), at('P', 100, 701, { font: 'F2' })],
    lines: ['P  Q'],
  },
  {
    // A text matrix without vertical scale: h counts as 8, so the tolerance is 2.8, not 2.
    name: 'a zero-height item is measured as 8 high',
    items: [at('AA', 100, 700, { size: 4 }), at('Z', 200, 697.5, { font: 'F2', matrix: [1, 0, 0, 0] })],
    lines: ['AA  Z'],
  },
  {
    name: 'rows top first, items of several sizes',
    items: [at('low', 100, 600), at('top', 100, 800, { size: 14 }), at('mid', 100, 700, { size: 8 })],
    lines: ['top', 'mid', 'low'],
  },
];

test('the line rule on items at exact coordinates', async () => {
  for (const c of CASES) {
    const got = await read(makePdf([c.items]), { raw: true });
    assert.equal(got.error, undefined, c.name);
    assert.deepEqual(got.lines, c.lines, c.name);
    // The PDF really gives the items the case is about: every word its own item where it was written.
    const words = got.items.filter((i) => i.str.trim() !== '');
    assert.equal(
      words.length,
      c.items.filter((i) => i.text.trim() !== '').length,
      `${c.name}: ${JSON.stringify(got.items)}`,
    );
  }
  assert.deepEqual(problems, []);
});

test('the measurements of the cases are what the PDF says', async () => {
  const got = await read(makePdf([CASES[0].items]), { raw: true });
  assert.deepEqual(
    got.items.filter((i) => i.str.trim() !== '').map(({ str, x, y, w }) => ({ str, x, y, w })),
    [
      { str: 'AB', x: 100, y: 700, w: 10 },
      { str: 'CD', x: 111.5, y: 700, w: 10 },
    ],
  );
  const zero = await read(makePdf([CASES.find((c) => /zero-height/.test(c.name)).items]), { raw: true });
  assert.equal(zero.items.find((i) => i.str === 'Z').d, 0);
});

test('a protocol laid out in columns reads back line for line, pages in order', async () => {
  const lines = [...DAY, ...makeProtocol(6, 12, 3)];
  const got = await read(linesPdf(lines, { linesPerPage: 40 }));
  assert.equal(got.error, undefined);
  assert.deepEqual(got.lines, expectedLines(lines));
  const pages = Math.ceil(lines.length / 40);
  assert.deepEqual(
    got.progress,
    Array.from({ length: pages }, (_, i) => [i + 1, pages]),
  );
});

test('reading ahead gives the same lines as reading one page at a time', async () => {
  const protocol = linesPdf(makeProtocol(40, 30, 7));
  const book = readFileSync(corpusPath('RESULTS_BOOK.pdf'));
  for (const bytes of [protocol, book]) {
    const one = await read(bytes, { ahead: 1 });
    assert.equal(one.error, undefined);
    assert.ok(one.lines.length > 1000, `${one.lines.length} lines`);
    for (const ahead of [undefined, 2, 16]) {
      const many = await read(bytes, { ahead });
      assert.deepEqual(many.lines, one.lines, `ahead ${ahead}`);
      assert.deepEqual(many.progress, one.progress);
      // Each page's lines are handed on in order while the reading goes on.
      assert.deepEqual(
        many.pages.map((p) => [p.n, p.count]),
        many.progress,
      );
      assert.deepEqual(
        many.pages.flatMap((p) => p.lines),
        many.lines,
      );
    }
  }
  assert.deepEqual(problems, []);
});

test('3000 pages are read; 3001 are refused with the page-count message', async () => {
  const pages = (n) => Array.from({ length: n }, (_, i) => [at(`page ${i + 1}`, 100, 700)]);
  const ok = await read(makePdf(pages(3000)));
  assert.equal(ok.error, undefined);
  assert.equal(ok.lines.length, 3000);
  assert.equal(ok.lines[2999], 'page 3000');
  const big = await read(makePdf(pages(3001)));
  assert.equal(big.lines, undefined);
  assert.equal(big.error.message, 'в файле 3001 страниц, это не похоже на протокол (допустимо до 3000)');
  assert.equal(big.error.en, 'the file has 3001 pages, which does not look like a protocol (up to 3000 allowed)');
  assert.deepEqual(big.progress, []);
});

test('a damaged PDF fails with the library message, and the next one reads', async () => {
  const good = makePdf([[at('after', 100)]]);
  const broken = [
    Uint8Array.from(Buffer.from('this is no PDF at all, only text')),
    good.slice(0, 40),
    new Uint8Array(0),
  ];
  for (const bytes of broken) {
    const got = await read(bytes);
    assert.equal(got.lines, undefined);
    assert.equal(typeof got.error.message, 'string');
    assert.ok(got.error.message.length > 0);
  }
  // A wrong cross-reference table: pdf.js goes past what it can and finds the objects itself.
  const text = Buffer.from(good)
    .toString('latin1')
    .replace(/startxref\n\d+/, 'startxref\n17')
    .replace(/ 00000 n /g, '9 00000 n ');
  const repaired = await read(Uint8Array.from(Buffer.from(text, 'latin1')));
  assert.deepEqual(repaired, { progress: [[1, 1]], pages: [{ n: 1, count: 1, lines: ['after'] }], lines: ['after'] });
  assert.deepEqual((await read(good)).lines, ['after']);
  assert.deepEqual(problems, []);
});

test('a foreign, real results book is read without failing', async () => {
  for (const name of ['s2-results.pdf', 'Omega_OT_400IM_Prelims_2021.pdf']) {
    const got = await read(readFileSync(corpusPath(name)));
    assert.equal(got.error, undefined, name);
    assert.ok(got.lines.length > 20, name);
  }
});

test('every document is read in a worker of its own, started before it is needed and ended with it', async () => {
  const started = [];
  const onWorker = (w) => {
    const seen = { closed: false };
    w.on('close', () => (seen.closed = true));
    started.push(seen);
  };
  // The page anew, so that every worker it starts is seen.
  page.on('worker', onWorker);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => !!window.pdfjsLib);
  const live = () => started.filter((w) => !w.closed).length;
  // One worker waits for the first file (the page before the reload may have left one, now ended).
  await waitFor(
    () => live() === 1,
    () => `${live()} live workers`,
  );
  const before = started.length;
  const good = makePdf([[at('text', 100)]]);
  for (const bytes of [good, Buffer.from('no PDF'), good]) await read(bytes);
  // Three documents read: three workers ended, one more waiting for the next file.
  await waitFor(
    () => started.length === before + 3 && live() === 1,
    () => `${started.length - before} workers more, ${live()} live`,
  );
  assert.deepEqual((await read(good)).lines, ['text']);
  page.off('worker', onWorker);
  assert.deepEqual(problems, []);
});

async function waitFor(check, what) {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 25));
  assert.ok(check(), what());
}
