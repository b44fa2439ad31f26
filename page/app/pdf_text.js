// Text lines of a PDF: pdf.js text items grouped into the visual lines that the row parser reads.
// Uses: LIMITS, pdfjsLib (the global that boot.mjs publishes), looked up at call time
const PdfText = (() => {
  const MAX_PAGES = LIMITS.pdfPages;
  // Pages whose text is asked for in each worker ahead of the one being grouped: pdf.js parses them
  // while this thread groups the current page. Lines are still taken page after page.
  const READ_AHEAD = 4;
  // A large document is read by several workers at once, each holding the whole document and taking
  // the next page not yet asked for whenever one of its pages is done: one worker for every two cores
  // (the page's own thread groups and parses the lines, and the browser has threads of its own), and no
  // more than CHOSEN_WORKERS, for more were never faster: a 255-page protocol was read in 0.59× of one
  // worker's time by two workers on 4 cores and in 0.75× by three, and on 8 cores in 0.58×, 0.62× and
  // 0.63× by two, three and four. A caller may ask for up to MAX_WORKERS.
  const MAX_WORKERS = 4;
  const CHOSEN_WORKERS = 2;
  // Below this many pages one worker is as fast: starting another and opening the document in it
  // costs about what its share of the pages would save (measured on 4 cores: 1 worker is faster up to
  // ~36 pages, 2 from ~40).
  const SEVERAL_FROM_PAGES = 40;
  // Every worker holds a copy of the file's bytes: together they stay within this (a file of the
  // largest size the page takes, 100 MiB, is read by one).
  const BYTES_IN_WORKERS = 128 * 1024 * 1024;
  // Pages read but not yet grouped, at most, per worker: a slow page holds the others back.
  const DONE_AHEAD = 8;
  // How a document is opened: no code evaluated, no forms, the whole file at once from memory, and a
  // damaged part of a file read past rather than stopping the reading.
  const DOCUMENT_OPTIONS = Object.freeze({
    isEvalSupported: false,
    enableXfa: false,
    disableAutoFetch: true,
    disableStream: true,
    disableRange: true,
    stopAtErrors: false,
  });

  // pdf.js takes about a tenth of a second to start a worker, so one is started before it is needed
  // (prepare) and the next document is read in it (the further workers of a large document are
  // started when its page count is known). Every worker reads one document and is ended with it; the
  // one waiting holds no document.
  let spare = null;

  function prepare() {
    if (spare) return;
    const worker = newWorker();
    if (!worker) return;
    spare = worker;
    // A worker that cannot start is not used; pdfLines then lets pdf.js start its own.
    worker.promise.catch(() => {
      if (spare === worker) spare = null;
    });
  }

  // A worker started now for a document about to be opened, or null to let pdf.js start its own.
  function newWorker() {
    const lib = globalThis.pdfjsLib;
    try {
      return lib && typeof lib.PDFWorker === 'function' ? new lib.PDFWorker() : null;
    } catch (e) {
      return null;
    }
  }

  function takeWorker() {
    const worker = spare;
    spare = null;
    return worker && !worker.destroyed ? worker : null;
  }

  // The text items of one page that take part in the lines: x, y (baseline, growing upward), w, h.
  function pageItems(content) {
    const items = [];
    const list = content && Array.isArray(content.items) ? content.items : [];
    for (const it of list) {
      if (!it || typeof it.str !== 'string' || it.str.trim() === '') continue;
      const tr = Array.isArray(it.transform) ? it.transform : [];
      items.push({ str: it.str, x: +tr[4], y: +tr[5], w: +it.width, h: Math.abs(+tr[3]) || 8 });
    }
    return items;
  }

  // The first of the rows (in the order they were opened) whose y is within `tol` of an item's y, found
  // without walking the rows: the rows' y are items' y, so every y the items have is a key, sorted, and a
  // tree over the keys keeps the earliest row opened at each. The keys within tol of y stand together in
  // key order, so two binary searches with the very test `Math.abs(row y - y) <= tol` find them, and the
  // tree gives the earliest row among them.
  function rowFinder(items) {
    const values = [];
    for (const it of items) if (!Number.isNaN(it.y)) values.push(it.y);
    const sorted = Float64Array.from(values).sort();
    const keys = [];
    for (const v of sorted) if (!keys.length || keys[keys.length - 1] !== v) keys.push(v);
    let size = 1;
    while (size < keys.length) size *= 2;
    const tree = new Float64Array(2 * size).fill(Infinity);
    // The index of the first key not below v.
    const lowerBound = (v) => {
      let lo = 0;
      let hi = keys.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (keys[mid] < v) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    };
    // The first index in [lo, hi) where near() holds, near() being false before it and true after it.
    const firstNear = (lo, hi, near) => {
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (near(keys[mid])) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    };
    // The first index in [lo, hi) where near() no longer holds, near() being true before it.
    const firstFar = (lo, hi, near) => {
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (near(keys[mid])) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    };
    const earliest = (from, to) => {
      let best = Infinity;
      for (let a = from + size, b = to + size; a < b; a >>= 1, b >>= 1) {
        if (a & 1) best = Math.min(best, tree[a++]);
        if (b & 1) best = Math.min(best, tree[--b]);
      }
      return best;
    };
    return {
      // The number of the first row near y, or -1.
      find(y, tol) {
        if (Number.isNaN(y) || !keys.length) return -1;
        const near = (k) => Math.abs(k - y) <= tol;
        let from;
        let to;
        if (Number.isFinite(y)) {
          const at = lowerBound(y); // keys[at] === y: every item's y is a key
          from = firstNear(0, at, near);
          to = firstFar(at, keys.length, near);
        } else if (tol === Infinity) {
          // An endless y is near every finite key (and the other endless one), never near itself.
          from = y > 0 ? 0 : firstFar(0, keys.length, (k) => k === y);
          to = y > 0 ? lowerBound(y) : keys.length;
        } else {
          return -1;
        }
        const row = earliest(from, to);
        return row === Infinity ? -1 : row;
      },
      // Row number `row` opened at y.
      open(y, row) {
        if (Number.isNaN(y)) return;
        let i = lowerBound(y) + size;
        tree[i] = Math.min(tree[i], row);
        for (i >>= 1; i >= 1; i >>= 1) tree[i] = Math.min(tree[2 * i], tree[2 * i + 1]);
      },
    };
  }

  // Rows of items by baseline; each row keeps the y of the item that opened it. Items are taken from the
  // top down and join the first row opened within their tolerance of it.
  function linesOfItems(items) {
    const sorted = items.slice().sort((a, b) => b.y - a.y || a.x - b.x);
    const rows = [];
    const finder = rowFinder(sorted);
    for (const it of sorted) {
      const tol = Math.max(2, 0.35 * it.h);
      const found = finder.find(it.y, tol);
      if (found >= 0) {
        rows[found].items.push(it);
      } else {
        finder.open(it.y, rows.length);
        rows.push({ y: it.y, items: [it] });
      }
    }
    rows.sort((a, b) => b.y - a.y);
    const lines = [];
    for (const r of rows) {
      const cells = r.items.sort((a, b) => a.x - b.x);
      let line = cells[0].str;
      for (let i = 1; i < cells.length; i++) {
        const prev = cells[i - 1];
        const gap = cells[i].x - (prev.x + prev.w);
        if (gap > 1.5 || gap < -1) line += '  ';
        line += cells[i].str;
      }
      lines.push(line);
    }
    return lines;
  }

  function pageCountError(numPages) {
    const err = new Error(`в файле ${numPages} страниц, это не похоже на протокол (допустимо до ${MAX_PAGES})`);
    err.en = `the file has ${numPages} pages, which does not look like a protocol (up to ${MAX_PAGES} allowed)`;
    return err;
  }

  // The text of one page; the page's resources are released as soon as its text is taken.
  async function pageText(doc, number) {
    const page = await doc.getPage(number);
    try {
      return await page.getTextContent();
    } finally {
      page.cleanup();
    }
  }

  // The most workers the machine and the file's size allow.
  function workerLimit(size) {
    const cores = Math.floor(Number(globalThis.navigator && globalThis.navigator.hardwareConcurrency)) || 1;
    const byCores = Math.max(1, Math.floor(cores / 2));
    const byMemory = Math.max(1, Math.floor(BYTES_IN_WORKERS / Math.max(1, size)));
    return Math.min(CHOSEN_WORKERS, byCores, byMemory);
  }

  // How many workers read a document of this many pages and bytes.
  function workerCount(pages, size) {
    return pages < SEVERAL_FROM_PAGES ? 1 : workerLimit(size);
  }

  // A promise with its settling functions at hand.
  function deferred() {
    const d = {};
    d.promise = new Promise((resolve, reject) => {
      d.resolve = resolve;
      d.reject = reject;
    });
    // A page still in work when reading stops must not report its failure as unhandled.
    d.promise.catch(() => {});
    return d;
  }

  // PDF bytes → the document's lines, pages in order. options: progress(page reached, page count),
  // onPage(that page's lines, page, page count) called page after page while the next ones are still
  // read (what it throws ends the reading), ahead (pages in work at a time in each worker, 1 = one at
  // a time), workers (how many workers read the document; by default chosen from the cores, the
  // size and the page count).
  async function pdfLines(bytes, options) {
    const o = options && typeof options === 'object' ? options : {};
    const progress = typeof o.progress === 'function' ? o.progress : null;
    const onPage = typeof o.onPage === 'function' ? o.onPage : null;
    const ahead = Math.max(1, Math.floor(Number(o.ahead)) || READ_AHEAD);
    const fixed = Math.min(MAX_WORKERS, Math.max(0, Math.floor(Number(o.workers)) || 0));
    const lib = globalThis.pdfjsLib;
    if (!lib || typeof lib.getDocument !== 'function') {
      const err = new Error('библиотека чтения PDF не загрузилась');
      err.en = 'the PDF reading library did not load';
      throw err;
    }
    const size = bytes && typeof bytes.byteLength === 'number' ? bytes.byteLength : 0;
    const most = fixed || workerLimit(size);
    // pdf.js takes the bytes it is given away from this thread: the first worker reads a copy while
    // several may still read, and the others take theirs from the bytes kept.
    let kept = most > 1 ? bytes : null;
    const readers = [];
    const open = (data, worker) => {
      const task = lib.getDocument(Object.assign(worker ? { data, worker } : { data }, DOCUMENT_OPTIONS));
      const reader = { task, worker, doc: null, busy: 0 };
      readers.push(reader);
      return reader;
    };
    const first = open(most > 1 ? bytes.slice(0) : bytes, takeWorker());
    const slots = [];
    const slot = (n) => slots[n] || (slots[n] = deferred());
    // Set when a worker fails to open the document: the reading ends at the next page it waits for.
    const broken = deferred();
    let stopped = false;
    let count = 0;
    let asked = 0;
    let taken = 0;
    // Hands out the next pages, in order, to the workers with room, the least busy first.
    const pump = () => {
      while (!stopped && asked < count && asked < taken + DONE_AHEAD * readers.length) {
        let best = null;
        for (const r of readers) if (r.doc && r.busy < ahead && (!best || r.busy < best.busy)) best = r;
        if (!best) return;
        const n = ++asked;
        const reader = best;
        reader.busy += 1;
        pageText(reader.doc, n).then(
          (content) => {
            reader.busy -= 1;
            slot(n).resolve(content);
            pump();
          },
          (err) => {
            // No page after a failed one is asked for: the reading ends when it comes to that page.
            stopped = true;
            slot(n).reject(err);
          },
        );
      }
    };
    try {
      first.doc = await first.task.promise;
      count = first.doc.numPages;
      if (count > MAX_PAGES) throw pageCountError(count);
      const many = fixed ? Math.min(fixed, count) : workerCount(count, size);
      for (let k = 1; k < many; k++) {
        const data = k === many - 1 ? kept : kept.slice(0);
        const reader = open(data, newWorker());
        reader.task.promise.then(
          (doc) => {
            reader.doc = doc;
            pump();
          },
          (err) => {
            if (!stopped) broken.reject(err);
            stopped = true;
          },
        );
      }
      kept = null;
      pump();
      const out = [];
      for (let n = 1; n <= count; n++) {
        const content = await Promise.race([slot(n).promise, broken.promise]);
        slots[n] = null;
        taken = n;
        pump();
        const lines = linesOfItems(pageItems(content));
        for (const line of lines) out.push(line);
        if (onPage) onPage(lines, n, count);
        if (progress) {
          try {
            progress(n, count);
          } catch (e) {
            // Progress is only shown; reading goes on.
          }
        }
      }
      return out;
    } finally {
      stopped = true;
      // The documents and their workers are ended while the lines are already being counted.
      for (const r of readers) {
        r.task
          .destroy()
          .catch(() => {
            // The worker is gone either way.
          })
          .then(() => {
            // A worker handed to pdf.js is not ended with its document.
            if (r.worker) r.worker.destroy();
          });
      }
      // The worker for the next file is started once the lines of this one are counted and shown.
      globalThis.setTimeout(prepare, 0);
    }
  }

  return {
    pdfLines,
    prepare,
    workerCount,
    MAX_PAGES,
    READ_AHEAD,
    MAX_WORKERS,
    DONE_AHEAD,
    DOCUMENT_OPTIONS,
    linesOfItems,
    pageItems,
  };
})();
