// Text lines of a PDF: pdf.js text items grouped into the visual lines that the row parser reads.
// Uses: LIMITS, pdfjsLib (the global that boot.mjs publishes), looked up at call time
const PdfText = (() => {
  const MAX_PAGES = LIMITS.pdfPages;
  // Pages whose text is asked for ahead of the one being grouped: pdf.js parses them in its worker
  // while this thread groups the current page. One document, lines still taken page after page.
  const READ_AHEAD = 4;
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
  // (prepare) and the next document is read in it. Each document still has a worker of its own, ended
  // with it; the one waiting holds no document.
  let spare = null;

  function prepare() {
    const lib = globalThis.pdfjsLib;
    if (spare || !lib || typeof lib.PDFWorker !== 'function') return;
    try {
      const worker = new lib.PDFWorker();
      spare = worker;
      // A worker that cannot start is not used; pdfLines then lets pdf.js start its own.
      worker.promise.catch(() => {
        if (spare === worker) spare = null;
      });
    } catch (e) {
      spare = null;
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

  // PDF bytes → the document's lines, pages in order. options: progress(page reached, page count),
  // onPage(that page's lines, page, page count) called page after page while the next ones are still
  // read (what it throws ends the reading), ahead (pages in work at a time, 1 = strictly one after
  // another).
  async function pdfLines(bytes, options) {
    const o = options && typeof options === 'object' ? options : {};
    const progress = typeof o.progress === 'function' ? o.progress : null;
    const onPage = typeof o.onPage === 'function' ? o.onPage : null;
    const ahead = Math.max(1, Math.floor(Number(o.ahead)) || READ_AHEAD);
    const lib = globalThis.pdfjsLib;
    if (!lib || typeof lib.getDocument !== 'function') {
      const err = new Error('библиотека чтения PDF не загрузилась');
      err.en = 'the PDF reading library did not load';
      throw err;
    }
    const worker = takeWorker();
    const task = lib.getDocument(Object.assign(worker ? { data: bytes, worker } : { data: bytes }, DOCUMENT_OPTIONS));
    const pending = [];
    try {
      const doc = await task.promise;
      const count = doc.numPages;
      if (count > MAX_PAGES) throw pageCountError(count);
      const out = [];
      let asked = 0;
      for (let n = 1; n <= count; n++) {
        while (asked < count && asked < n - 1 + ahead) {
          asked += 1;
          const p = pageText(doc, asked);
          // A page still in work when reading stops must not report its failure as unhandled.
          p.catch(() => {});
          pending[asked] = p;
        }
        const content = await pending[n];
        pending[n] = null;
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
      try {
        await task.destroy();
      } catch (e) {
        // The worker is gone either way.
      }
      // A worker handed to pdf.js is not ended with its document.
      if (worker) worker.destroy();
      prepare();
    }
  }

  return { pdfLines, prepare, MAX_PAGES, READ_AHEAD, DOCUMENT_OPTIONS, linesOfItems, pageItems };
})();
