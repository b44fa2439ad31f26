// Reading a large protocol in the results tab, in Chromium served by the real Host: from the file choice
// to the clause-10 line on screen, against pdf.js's own text extraction of the same pages, both one page
// at a time in one worker and with the same workers and pages in flight as the page reads, in rotating
// order in every round; the time from the last page read to the line on screen; how far the page's JS
// heap grows during the load; pdfLines with 1 to 4 workers, with the cores the browser kept busy
// meanwhile; and the rebuild after each option change with the result of ~8,000 rows on show. The
// machine may be shared: figures of one run are only comparable with each other.
//
//   node bench/pdf_bench.mjs [rounds] [events] [athletes per heat list]
//   taskset -c 0-3 node bench/pdf_bench.mjs      (the browser sees the cores it may use)
//   env BENCH_BEFORE=PROGRAM: another build of the Host (e.g. one of an older revision) whose page is
//   timed too, from the file choice to the line and on every option change, in the same rounds.
/* global window, document, requestAnimationFrame, MutationObserver, pdfjsLib, PdfText, buildWorkbook */
import { readFileSync, readdirSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, openProgram } from '../tests/browser/helpers.mjs';
import { linesPdf } from '../tests/fixtures/pdf_writer.mjs';
import { makeProtocol } from './make_protocol.mjs';

const [rounds = 3, events = 200, perList = 40] = process.argv.slice(2).map(Number);
const lines = makeProtocol(events, perList, 1);
const pdf = Buffer.from(linesPdf(lines, { linesPerPage: 70, leading: 11 }));
// The file is chosen from disk, as a user chooses it (Playwright takes no buffer above 50 MB, and a
// protocol of 3,000 pages is larger).
const folder = mkdtempSync(join(tmpdir(), 'pdf-bench-'));
const pdfPath = join(folder, 'big.pdf');
writeFileSync(pdfPath, pdf);
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));

const median = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (a) => `${Math.min(...a).toFixed(0)}–${Math.max(...a).toFixed(0)}`;
const mb = (n) => (n / 1048576).toFixed(1);

// The heap is collected before each load (gc, exposed to the bench only), and the pages left are not
// kept for going back, so that the peak is that of the load and not of what the contenders before it
// left in the same renderer.
const browser = await launchBrowser([
  '--enable-precise-memory-info',
  '--js-flags=--expose-gc',
  '--disable-features=BackForwardCache',
]);
const contextOptions = { locale: 'ru-RU', viewport: { width: 1100, height: 900 } };
const win = await openProgram(browser, { contextOptions });
const { page, host } = win;
const home = `http://127.0.0.1:${host.port}/`;
// The other build, through a harness of its own (the harness reads BRANTELO_HOST when it is loaded).
const BEFORE = process.env.BENCH_BEFORE || '';
let old = null;
if (BEFORE) {
  process.env.BRANTELO_HOST = BEFORE;
  const h = await import('../tests/host/harness.mjs?before');
  const oldHost = await h.startHost();
  old = await openProgram(browser, { host: oldHost, contextOptions });
  old.home = `http://127.0.0.1:${oldHost.port}/`;
  old.stopHost = () => oldHost.stop();
}

async function fresh(pg = page, url = home) {
  await pg.goto(url, { waitUntil: 'load' });
  await pg.waitForFunction(() => !!window.pdfjsLib && document.documentElement.hasAttribute('data-size'));
}

// The page's JS heap from now on, sampled every 10 ms into window.__peak, and its heap now in
// window.__base. The page is given a moment to finish starting (no one chooses a file sooner), and its
// garbage is collected first. (What the harness passed to the pages before, such as the file's bytes for
// the readings, stays in the renderer's heap after a collection: about 15 MB here; so the load is judged
// by how far the heap grows above __base.)
async function watchHeap(pg) {
  await pg.waitForTimeout(300);
  await pg.evaluate(async () => {
    for (let i = 0; i < 3; i++) {
      window.gc();
      await new Promise((r) => setTimeout(r, 20));
    }
    window.__peak = 0;
    window.__base = performance.memory.usedJSHeapSize;
    window.__sampler = setInterval(() => {
      window.__peak = Math.max(window.__peak, performance.memory.usedJSHeapSize);
    }, 10);
  });
}

// CPU seconds spent so far by the browser's processes (this program's descendants that are Chromium),
// their ended threads included (Linux /proc; NaN where there is none).
function browserCpu() {
  const procs = new Map();
  try {
    for (const pid of readdirSync('/proc')) {
      if (!/^\d+$/.test(pid)) continue;
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const chromium = readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chromium');
        procs.set(Number(pid), { parent: Number(fields[1]), chromium, ticks: Number(fields[11]) + Number(fields[12]) });
      } catch (e) {
        // The process has ended.
      }
    }
  } catch (e) {
    return NaN;
  }
  const ours = (pid) => {
    for (let p = pid; p > 1; p = procs.get(p) ? procs.get(p).parent : 0) if (p === process.pid) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, p] of procs) if (p.chromium && ours(pid)) ticks += p.ticks;
  return ticks / 100;
}

// Runs a timed evaluation and adds to its { ms } the cores the browser kept busy meanwhile.
async function busy(evaluation) {
  const before = browserCpu();
  const got = await evaluation;
  got.cores = ((browserCpu() - before) * 1000) / got.ms;
  return got;
}

async function withBytes() {
  await fresh();
  await page.evaluate(async (b64) => {
    window.__bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  }, pdf.toString('base64'));
}

// pdf.js alone, the document opened as pdfLines opens it: every page's text in `workers` workers, each
// with `ahead` pages in flight, the next page handed to whichever worker has room, nothing done with the
// text. With one worker and one page it is one page after another.
async function floor(workers, ahead) {
  await withBytes();
  return busy(
    page.evaluate(
      async ({ workers, ahead }) => {
        const t0 = performance.now();
        const tasks = [];
        const docs = await Promise.all(
          Array.from({ length: workers }, () => {
            const worker = new pdfjsLib.PDFWorker();
            const task = pdfjsLib.getDocument({ data: window.__bytes.slice(), worker, ...PdfText.DOCUMENT_OPTIONS });
            tasks.push({ task, worker });
            return task.promise;
          }),
        );
        const pages = docs[0].numPages;
        let next = 0;
        let items = 0;
        const lane = async (doc) => {
          while (next < pages) {
            const p = await doc.getPage(++next);
            const got = (await p.getTextContent()).items.length;
            items += got;
            p.cleanup();
          }
        };
        await Promise.all(docs.flatMap((doc) => Array.from({ length: ahead }, () => lane(doc))));
        const ms = performance.now() - t0;
        for (const { task, worker } of tasks) {
          await task.destroy();
          worker.destroy();
        }
        return { ms, pages, items };
      },
      { workers, ahead },
    ),
  );
}

// The results tab: the file input's change to the frame after the clause-10 line is shown, and the
// time from the status line's last page ("стр. M из M") to that frame.
async function app(pg = page, url = home) {
  await fresh(pg, url);
  await pg.evaluate(() => {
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
    new MutationObserver(() => {
      const m = /стр\. (\d+) из (\d+)/.exec(document.getElementById('status').textContent);
      if (m && m[1] === m[2] && !window.__t.last) window.__t.last = performance.now();
    }).observe(document.getElementById('status'), { childList: true, subtree: true, characterData: true });
  });
  await watchHeap(pg);
  await pg.setInputFiles('#file', pdfPath);
  await pg.waitForFunction(() => window.__t.frame, null, { timeout: 300_000 });
  return pg.evaluate(() => {
    clearInterval(window.__sampler);
    return {
      ms: window.__t.frame - window.__t.start,
      after: window.__t.frame - window.__t.last,
      peak: window.__peak - window.__base,
      line: document.getElementById('line').textContent,
      facts: document.getElementById('facts').textContent,
    };
  });
}

// The reading step alone, in a given number of workers (undefined: as the page chooses).
async function reading(workers, ahead) {
  await withBytes();
  return busy(
    page.evaluate(
      async ({ workers, ahead }) => {
        const t0 = performance.now();
        const out = await PdfText.pdfLines(window.__bytes.slice(), { workers, ahead });
        return { ms: performance.now() - t0, lines: out.length };
      },
      { workers, ahead },
    ),
  );
}

await fresh();
const setting = await page.evaluate(
  ({ size, pages }) => ({
    cores: navigator.hardwareConcurrency,
    workers: PdfText.workerCount(pages, size),
    ahead: PdfText.READ_AHEAD,
  }),
  { size: pdf.length, pages: Math.ceil(lines.length / 70) },
);

const contenders = [
  { label: 'pdf.js getTextContent, one page at a time, one worker', run: () => floor(1, 1) },
  {
    label: `pdf.js getTextContent, ${setting.workers} worker(s) × ${setting.ahead} pages in flight`,
    run: () => floor(setting.workers, setting.ahead),
  },
  { label: 'file choice → clause-10 line on screen', run: () => app() },
  ...(old
    ? [{ label: 'the same, the other build (BENCH_BEFORE)', run: () => app(old.page, old.home), before: true }]
    : []),
  ...[1, 2, 3, 4].map((w) => ({ label: `pdfLines, ${w} worker(s)`, run: () => reading(w) })),
  { label: 'pdfLines, 1 worker, one page at a time', run: () => reading(1, 1) },
];
const times = contenders.map(() => []);
const cores = contenders.map(() => []);
const afters = [];
const aftersBefore = [];
let sample = {};
let peak = 0;
let peakBefore = 0;
for (let r = 0; r < rounds; r++) {
  for (let k = 0; k < contenders.length; k++) {
    const i = (k + r) % contenders.length;
    const got = await contenders[i].run();
    times[i].push(got.ms);
    if (got.cores !== undefined) cores[i].push(got.cores);
    if (got.after !== undefined && contenders[i].before) {
      aftersBefore.push(got.after);
      peakBefore = Math.max(peakBefore, got.peak);
    }
    if (got.after !== undefined && !contenders[i].before) {
      afters.push(got.after);
      peak = Math.max(peak, got.peak);
    }
    if (!contenders[i].before) sample = { ...sample, ...got };
  }
}
const base = times[0];
const appTimes = times[2];
console.log(`protocol: ${lines.length} lines, ${sample.pages} pages, ${sample.items} text items, ${mb(pdf.length)} MB`);
console.log(`facts: ${sample.facts}`);
console.log(
  `navigator.hardwareConcurrency ${setting.cores}: the page reads this file in ${setting.workers} worker(s), ${setting.ahead} pages ahead in each`,
);
console.log(
  `${rounds} rounds, contenders in rotating order: median (min–max), × one page at a time (median of ratios)`,
);
contenders.forEach((c, i) => {
  const ratios = times[i].map((t, k) => t / base[k]);
  const load = cores[i].length && !cores[i].some(Number.isNaN) ? `, ${median(cores[i]).toFixed(1)} cores busy` : '';
  console.log(
    `  ${c.label.padEnd(64)} ${median(times[i]).toFixed(0).padStart(6)} ms (${spread(times[i])})  ${median(ratios).toFixed(2)}×${load}`,
  );
});
const inFlight = appTimes.map((t, k) => t / times[1][k]);
console.log(
  `file choice → line: ${median(appTimes.map((t, k) => t / base[k])).toFixed(2)}× one page at a time (target ≤ 0.5 on 4 cores, ≤ 0.75 on 2), ` +
    `${median(inFlight).toFixed(2)}× the same pages in flight`,
);
console.log(
  `last page read → line on screen: median ${median(afters).toFixed(0)} ms (${spread(afters)}) (target < 50 ms)`,
);
console.log(`peak JS heap of the page during the load, above its heap before: ${mb(peak)} MB`);
if (old) {
  const k = contenders.findIndex((c) => c.before);
  const afterOld = times[2].map((t, r) => t / times[k][r]);
  console.log(`file choice → line, this build / the other build (${BEFORE}): median ${median(afterOld).toFixed(2)}×`);
  console.log(
    `last page read → line on screen, the other build: median ${median(aftersBefore).toFixed(0)} ms (${spread(aftersBefore)}); ` +
      `its peak JS heap above its heap before ${mb(peakBefore)} MB`,
  );
}

// The rebuild after each option change, with the result on show: the four options in turn, six times
// each, on this build and (alternating in blocks of four changes) on the other one.
async function shown(pg, url) {
  await pg.goto(url, { waitUntil: 'load' });
  await pg.waitForFunction(() => !!window.pdfjsLib && document.documentElement.hasAttribute('data-size'));
  await pg.setInputFiles('#file', pdfPath);
  await pg.waitForFunction(() => !document.getElementById('result').hidden, null, { timeout: 300_000 });
}
const changes = (pg) =>
  pg.evaluate(async () => {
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
    for (let i = 0; i < act.length; i++) {
      await frame();
      const t0 = performance.now();
      act[i]();
      const sync = performance.now() - t0;
      await frame();
      out.push({ kind: i, sync, frame: performance.now() - t0 });
    }
    return out;
  });
const KINDS = ['youth', 'adult ranks by time', 'every swim', 'pool'];
const rebuilds = [{ label: 'this build', pg: page, url: home, out: [] }];
if (old) rebuilds.push({ label: 'the other build', pg: old.page, url: old.home, out: [] });
for (const r of rebuilds) await shown(r.pg, r.url);
for (let block = 0; block < 6; block++) for (const r of rebuilds) r.out.push(...(await changes(r.pg)));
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
console.log(`rebuild after an option change at ${rows} rows (target < 100 ms), 6 changes each, in turn:`);
for (const r of rebuilds) {
  KINDS.forEach((kind, k) => {
    const of = r.out.filter((x) => x.kind === k);
    console.log(
      `  ${r.label.padEnd(15)} ${kind.padEnd(20)} handler median ${median(of.map((x) => x.sync)).toFixed(0)} ms ` +
        `(${spread(of.map((x) => x.sync))}), to the next frame median ${median(of.map((x) => x.frame)).toFixed(0)} ms ` +
        `(${spread(of.map((x) => x.frame))})`,
    );
  });
}
console.log(
  `for comparison, buildWorkbook with the workbook's bytes (a whole count): median ${median(before).toFixed(0)} ms (${spread(before)})`,
);

await win.close();
if (old) {
  await old.close();
  await old.stopHost();
}
await browser.close();
