// Reading a large protocol in the results tab, in Chromium served by the real Host: from the file choice
// to the clause-10 line on screen, against pdf.js's own text extraction of the same pages one page at a
// time, interleaved in the same run; the page's peak JS heap; reading with and without pages read ahead;
// and the rebuild after an option change with the result of ~8,000 rows on show.
//
//   node bench/pdf_bench.mjs [rounds] [events] [athletes per heat list]
/* global window, document, requestAnimationFrame, MutationObserver, pdfjsLib, PdfText, buildWorkbook */
import { launchBrowser, openProgram } from '../tests/browser/helpers.mjs';
import { linesPdf } from '../tests/fixtures/pdf_writer.mjs';
import { makeProtocol } from './make_protocol.mjs';

const [rounds = 3, events = 200, perList = 40] = process.argv.slice(2).map(Number);
const lines = makeProtocol(events, perList, 1);
const pdf = Buffer.from(linesPdf(lines, { linesPerPage: 70, leading: 11 }));

const median = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (a) => `${Math.min(...a).toFixed(0)}–${Math.max(...a).toFixed(0)}`;
const mb = (n) => (n / 1048576).toFixed(1);

const browser = await launchBrowser(['--enable-precise-memory-info']);
const win = await openProgram(browser, { contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } } });
const { page, host } = win;
const home = `http://127.0.0.1:${host.port}/`;

async function fresh() {
  await page.goto(home, { waitUntil: 'load' });
  await page.waitForFunction(() => !!window.pdfjsLib && document.documentElement.hasAttribute('data-size'));
  await page.evaluate(() => {
    window.__peak = 0;
    window.__sampler = setInterval(() => {
      window.__peak = Math.max(window.__peak, performance.memory.usedJSHeapSize);
    }, 10);
  });
}

// pdf.js alone: the document opened as pdfLines opens it, every page's text one after another.
async function floor() {
  await fresh();
  await page.evaluate(async (b64) => {
    window.__bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  }, pdf.toString('base64'));
  return page.evaluate(async () => {
    const t0 = performance.now();
    const task = pdfjsLib.getDocument({ data: window.__bytes.slice(), ...PdfText.DOCUMENT_OPTIONS });
    const doc = await task.promise;
    let items = 0;
    for (let n = 1; n <= doc.numPages; n++) {
      const p = await doc.getPage(n);
      items += (await p.getTextContent()).items.length;
      p.cleanup();
    }
    const pages = doc.numPages;
    await task.destroy();
    return { ms: performance.now() - t0, pages, items };
  });
}

// The results tab: the file input's change to the frame after the clause-10 line is shown.
async function app() {
  await fresh();
  await page.evaluate(() => {
    window.__t = {};
    document
      .getElementById('file')
      .addEventListener('change', () => (window.__t.start = performance.now()), { capture: true });
    new MutationObserver(() => {
      if (!document.getElementById('result').hidden && !window.__t.shown) {
        window.__t.shown = performance.now();
        requestAnimationFrame(() => setTimeout(() => (window.__t.frame = performance.now()), 0));
      }
    }).observe(document.getElementById('result'), { attributes: true });
  });
  await page.setInputFiles('#file', [{ name: 'big.pdf', mimeType: 'application/pdf', buffer: pdf }]);
  await page.waitForFunction(() => window.__t.frame, null, { timeout: 300_000 });
  return page.evaluate(() => {
    clearInterval(window.__sampler);
    return {
      ms: window.__t.frame - window.__t.start,
      peak: window.__peak,
      line: document.getElementById('line').textContent,
      facts: document.getElementById('facts').textContent,
    };
  });
}

// The reading step alone, with and without pages read ahead.
async function reading(ahead) {
  await fresh();
  await page.evaluate(async (b64) => {
    window.__bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  }, pdf.toString('base64'));
  return page.evaluate(async (ahead) => {
    const t0 = performance.now();
    const out = await PdfText.pdfLines(window.__bytes.slice(), { ahead });
    return { ms: performance.now() - t0, lines: out.length };
  }, ahead);
}

const floors = [];
const apps = [];
const one = [];
const ahead = [];
let sample = null;
let peak = 0;
for (let r = 0; r < rounds; r++) {
  const f = await floor();
  floors.push(f.ms);
  const a = await app();
  apps.push(a.ms);
  peak = Math.max(peak, a.peak);
  sample = { ...f, ...a };
  one.push((await reading(1)).ms);
  ahead.push((await reading(undefined)).ms);
}
const ratios = apps.map((a, i) => a / floors[i]);
console.log(`protocol: ${lines.length} lines, ${sample.pages} pages, ${sample.items} text items, ${mb(pdf.length)} MB`);
console.log(`facts: ${sample.facts}`);
console.log(`pdf.js getTextContent, one page at a time: median ${median(floors).toFixed(0)} ms (${spread(floors)})`);
console.log(`file choice → clause-10 line on screen:    median ${median(apps).toFixed(0)} ms (${spread(apps)})`);
console.log(
  `ratio (target ≤ 1.0, issue 12: ≤ 1.2): median ${median(ratios).toFixed(2)} (${ratios.map((x) => x.toFixed(2)).join(', ')})`,
);
console.log(`peak JS heap of the page during the load: ${mb(peak)} MB`);
console.log(
  `pdfLines one page at a time: median ${median(one).toFixed(0)} ms (${spread(one)}); read ahead: median ${median(ahead).toFixed(0)} ms (${spread(ahead)})`,
);

// The rebuild after an option change, with this result on show (the page of the last app run).
await page.goto(home, { waitUntil: 'load' });
await page.waitForFunction(() => !!window.pdfjsLib && document.documentElement.hasAttribute('data-size'));
await page.setInputFiles('#file', [{ name: 'big.pdf', mimeType: 'application/pdf', buffer: pdf }]);
await page.waitForFunction(() => !document.getElementById('result').hidden, null, { timeout: 300_000 });
const rebuild = await page.evaluate(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const out = [];
  const act = [
    () => document.getElementById('youth').click(),
    () => document.getElementById('bytime').click(),
    () => document.getElementById('everyswim').click(),
    () => {
      const pool = document.getElementById('pool');
      pool.value = pool.value === '25' ? '50' : '25';
      pool.dispatchEvent(new Event('change'));
    },
  ];
  for (let i = 0; i < 12; i++) {
    await frame();
    const t0 = performance.now();
    act[i % act.length]();
    const sync = performance.now() - t0;
    await frame();
    out.push({ sync, frame: performance.now() - t0 });
  }
  return out;
});
const rows = await page.evaluate(() => document.getElementById('facts').textContent.match(/Результатов: (\d+)/)[1]);
const before = await page.evaluate(async (b64) => {
  const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const parts = [await PdfText.pdfLines(bytes)];
  const ms = [];
  for (const o of [{ youth: true }, { youth: true, adultByTime: true }, {}]) {
    const t0 = performance.now();
    buildWorkbook(parts, o);
    ms.push(performance.now() - t0);
  }
  return ms;
}, pdf.toString('base64'));
console.log(
  `rebuild after an option change at ${rows} rows (target < 100 ms): median ${median(rebuild.map((r) => r.sync)).toFixed(0)} ms ` +
    `(${spread(rebuild.map((r) => r.sync))}), to the next frame median ${median(rebuild.map((r) => r.frame)).toFixed(0)} ms ` +
    `(${spread(rebuild.map((r) => r.frame))})`,
);
console.log(
  `for comparison, buildWorkbook with the workbook's bytes (a whole count): median ${median(before).toFixed(0)} ms (${spread(before)})`,
);

await win.close();
await browser.close();
