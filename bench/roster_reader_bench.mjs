// The readers' time per MiB on hostile shapes against ordinary input: athlete lists of 1, 4 and 16 MiB
// (an ordinary list and every shape of HOSTILE_SHAPES, bytes decoded and read as the roster tab reads
// them), and the line grouping of PDF text items at 10k, 20k and 40k items (an ordinary page's spread,
// items over many baselines, and other spreads). Prints figures only.
//
//   node bench/roster_reader_bench.mjs [--reference] [--cap seconds] [--sizes 1,4,16] [--items 10000,20000,40000]
//                                      [--shapes text]   (only the list shapes whose names hold the text)
//
// --reference times the copies of the readers as they stood before they were made linear
// (tests/page/reference/); a case still running after --cap seconds (default 20) is stopped and shown as
// "> cap". Each case runs in a worker of its own, so that a stopped case ends there.
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { domainJs } from '../tools/page.mjs';
import { referenceJs } from '../tests/page/reference/load.mjs';
import { HOSTILE_SHAPES, hostileList, ordinaryList } from '../tests/fixtures/roster/make.mjs';

const MIB = 1048576;

// The readers are run in this realm, as the page runs them in its own: in a vm context every use of a
// global (Math, Set, RegExp) goes through the context's object and costs many times more.
function readers(reference) {
  const tail = reference
    ? 'return { Roster, linesOfItems: ReferenceLines.linesOfItems };'
    : 'return { Roster, linesOfItems: PdfText.linesOfItems };';
  return new Function('"use strict";\n' + (reference ? referenceJs() : domainJs()) + '\n' + tail)();
}

// Text items of a made-up page. `spread` says where they stand.
function pageItems(spread, n) {
  const items = [];
  for (let i = 0; i < n; i++) {
    let y;
    let x;
    if (spread === 'ordinary page') {
      // 70 lines of 8 items each, as a protocol page holds them, pages one above the other.
      const line = Math.floor(i / 8);
      y = 800 - (line % 70) * 11 - Math.floor(line / 70) * 1000;
      x = 40 + (i % 8) * 60;
    } else if (spread === 'every item on a baseline of its own') {
      y = -i * 3;
      x = (i * 37) % 500;
    } else if (spread === 'baselines 1 apart, chained within tolerance') {
      y = -i;
      x = (i * 37) % 500;
    } else {
      // scattered: baselines at random heights (a fixed sequence, so that runs compare)
      y = ((i * 2654435761) % 1000003) / 7;
      x = (i * 97) % 500;
    }
    items.push({ str: 'w' + (i % 100), x, y, w: 20, h: 1 });
  }
  return items;
}

function runCase(c) {
  const { Roster, linesOfItems } = readers(c.reference);
  if (c.kind === 'list') {
    const shape = HOSTILE_SHAPES.find((s) => s.name === c.shape);
    const html = shape ? hostileList(shape, c.bytes) : ordinaryList(c.bytes);
    const bytes = new Uint8Array(Buffer.from(html, 'utf8'));
    const t0 = performance.now();
    const out = Roster.parseHtml(Roster.decodeBytes(bytes));
    const ms = performance.now() - t0;
    return { ms, size: bytes.length, athletes: out.athletes.length };
  }
  const items = pageItems(c.spread, c.items);
  linesOfItems(pageItems(c.spread, Math.min(c.items, 2000)));
  const t0 = performance.now();
  const lines = linesOfItems(items);
  return { ms: performance.now() - t0, lines: lines.length };
}

if (!isMainThread) {
  parentPort.postMessage(runCase(workerData));
} else {
  const args = process.argv.slice(2);
  const opt = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : fallback;
  };
  const reference = args.includes('--reference');
  const capMs = Number(opt('--cap', '20')) * 1000;
  const sizes = opt('--sizes', '1,4,16').split(',').map(Number);
  const itemCounts = opt('--items', '10000,20000,40000').split(',').map(Number);

  const inWorker = (c) =>
    new Promise((resolve) => {
      const worker = new Worker(fileURLToPath(import.meta.url), {
        workerData: c,
        resourceLimits: { maxOldGenerationSizeMb: 4096 },
      });
      const timer = setTimeout(() => {
        worker.terminate();
        resolve(null);
      }, capMs);
      worker.once('message', (m) => {
        clearTimeout(timer);
        worker.terminate();
        resolve(m);
      });
      worker.once('error', (e) => {
        clearTimeout(timer);
        resolve({ error: e.message });
      });
    });

  const who = reference ? 'the readers as they were (tests/page/reference)' : 'the page readers';
  console.log(`Athlete lists, ${who}: decodeBytes + parseHtml, ms per MiB at ${sizes.join(', ')} MiB`);
  const only = opt('--shapes', '');
  const shapes = ['ordinary list', ...HOSTILE_SHAPES.map((s) => s.name).filter((n) => n.includes(only))];
  const width = Math.max(...shapes.map((s) => s.length)) + 2;
  let ordinary = null;
  for (const shape of shapes) {
    const cells = [];
    let worst = 0;
    for (const mib of sizes) {
      // Past a size that did not finish in time, the larger ones are not tried.
      const r =
        worst === Infinity ? null : await inWorker({ kind: 'list', shape, bytes: Math.round(mib * MIB), reference });
      if (!r) {
        cells.push(`> ${capMs / 1000} s`.padStart(12));
        worst = Infinity;
        continue;
      }
      if (r.error) {
        cells.push(('error: ' + r.error).slice(0, 40));
        continue;
      }
      const perMib = r.ms / (r.size / MIB);
      worst = Math.max(worst, perMib);
      cells.push(`${perMib.toFixed(1)} ms/MiB`.padStart(12));
    }
    if (shape === 'ordinary list') ordinary = worst;
    const ratio = ordinary && shape !== 'ordinary list' ? `  (worst ${(worst / ordinary).toFixed(2)}× ordinary)` : '';
    console.log(shape.padEnd(width) + cells.join('  ') + ratio);
  }

  console.log(`\nPdfText.linesOfItems, ${who}: ms for ${itemCounts.join(', ')} items (µs per item)`);
  const spreads = [
    'ordinary page',
    'every item on a baseline of its own',
    'baselines 1 apart, chained within tolerance',
    'scattered',
  ];
  const w2 = Math.max(...spreads.map((s) => s.length)) + 2;
  for (const spread of spreads) {
    const cells = [];
    for (const items of itemCounts) {
      const r = await inWorker({ kind: 'items', spread, items, reference });
      if (!r) cells.push(`> ${capMs / 1000} s`.padStart(20));
      else cells.push(`${r.ms.toFixed(1)} ms (${((r.ms * 1000) / items).toFixed(2)} µs)`.padStart(20));
    }
    console.log(spread.padEnd(w2) + cells.join('  '));
  }
}
