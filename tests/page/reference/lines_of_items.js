// The line grouping of PDF text items as it stood before it was made n log n: the reference the
// property tests compare the page's PdfText.linesOfItems with. Kept as it was; not part of the page.
const ReferenceLines = (() => {
  // Rows of items by baseline; each row keeps the y of the item that opened it.
  function linesOfItems(items) {
    const sorted = items.slice().sort((a, b) => b.y - a.y || a.x - b.x);
    const rows = [];
    for (const it of sorted) {
      const tol = Math.max(2, 0.35 * it.h);
      let row = null;
      for (const r of rows) {
        if (Math.abs(r.y - it.y) <= tol) {
          row = r;
          break;
        }
      }
      if (row) row.items.push(it);
      else rows.push({ y: it.y, items: [it] });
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

  return { linesOfItems };
})();
