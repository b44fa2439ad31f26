// The results workbook in real spreadsheet programs: LibreOffice recalculates every formula and must
// find the values Brantelo cached; edits of "Все результаты" move the totals; openpyxl sees the layout.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { DAY, MORNING, PLAIN, HEADLESS, DOUBTFUL } from '../fixtures/results_protocols.mjs';
import { libreOffice, python, tempDir, writeBytes, cacheMismatches, colName } from './xlsx_check.mjs';

const { buildWorkbook, countResults, makeSheets, lineParser, XL, Core } = loadDomain();

const CASES = [
  { id: 'off', input: [DAY, MORNING], opts: {} },
  { id: 'youth', input: [DAY], opts: { youth: true } },
  { id: 'adult', input: [DAY], opts: { adultByTime: true } },
  { id: 'every', input: [DAY, MORNING], opts: { everySwim: true } },
  { id: 'all', input: [DAY, PLAIN], opts: { youth: true, adultByTime: true, everySwim: true, pool: 50 } },
  { id: 'headless', input: HEADLESS, opts: {} },
];

const dir = tempDir('brantelo-results-');
const built = CASES.map((c) => {
  const res = buildWorkbook(c.input, c.opts);
  const { sheets } = makeSheets(
    res.meta,
    res.rows,
    res.dsq,
    res.dns,
    Object.assign({}, c.opts, { dups: res.dups, reprint: res.reprint, youthInfo: res.youthInfo }),
  );
  return { ...c, res, sheets: JSON.parse(JSON.stringify(sheets)), file: writeBytes(dir, `${c.id}.xlsx`, res.bytes) };
});

// Every non-empty cell a spreadsheet program should show: values as written, formulas with their cached result.
function expectedCells(sheet) {
  const out = {};
  sheet.rows.forEach((row, r) => {
    (row || []).forEach((cell, c) => {
      if (cell === null || cell === undefined) return;
      const rec = typeof cell === 'object' ? cell : { v: cell };
      if (rec.f !== undefined || (rec.v !== undefined && rec.v !== '')) out[colName(c) + (r + 1)] = rec.v;
    });
  });
  return out;
}

// Edits of the first workbook (options off): a heat row of ПЕТРОВ loses its "Да", КУЗНЕЦОВ gets МС.
const off = built[0];
const allRows = off.sheets.find((s) => s.name === 'Все результаты').rows;
const rowOf = (name, phase) => allRows.findIndex((r) => r && r[3].v === name && r[12].v === phase) + 1;
const petrov = rowOf('ПЕТРОВ Петр', 'предварительный');
const kuznetsov = rowOf('КУЗНЕЦОВ Илья', 'предварительный');
const EDITS = [
  ['Все результаты', `N${petrov}`, 'Нет'],
  ['Все результаты', `J${kuznetsov}`, 'МС'],
];

// The disqualification line's wording for other counts: rows of "Дисквалификации" marked individual or
// not counted (its two entries are in rows 2 and 3).
const DSQ_COUNTS = [1, 11, 14, 21, 22, 101];
const dsqEdits = (n) =>
  n === 1
    ? [['Дисквалификации', 'C3', '—']]
    : Array.from({ length: n }, (_, i) => ['Дисквалификации', `C${i + 2}`, 'Личный']);

const [edited, ...rest] = libreOffice([
  { file: off.file, set: EDITS },
  ...DSQ_COUNTS.map((n) => ({ file: off.file, set: dsqEdits(n) })),
  ...built.map((b) => ({ file: b.file })),
]);
const dsqRuns = rest.slice(0, DSQ_COUNTS.length);
const recalculated = rest.slice(DSQ_COUNTS.length);

test('the package holds exactly the sheets makeSheets describes', () => {
  for (const b of built) assert.deepEqual(Buffer.from(XL.build(b.sheets)), Buffer.from(b.res.bytes), b.id);
});

test('LibreOffice recalculates every formula to the cached value, on all six sheets', () => {
  built.forEach((b, i) => {
    const got = recalculated[i].sheets;
    assert.deepEqual(
      Object.keys(got),
      ['П.10 Итог', 'По клубам', 'Выполнившие', 'Дисквалификации', 'Неявки', 'Все результаты'],
      b.id,
    );
    const formulas = b.sheets.reduce((n, s) => n + s.rows.flat().filter((c) => c && c.f !== undefined).length, 0);
    assert.ok(formulas > 50, `${b.id}: ${formulas} formulas`);
    assert.deepEqual(cacheMismatches(b.sheets, got), [], b.id);
    for (const sheet of b.sheets) assert.deepEqual(got[sheet.name], expectedCells(sheet), `${b.id}: ${sheet.name}`);
  });
});

test('edits of "Все результаты" move the totals of "П.10 Итог" and "По клубам"', () => {
  const before = recalculated[0].sheets;
  const after = edited.sheets;
  assert.equal(after['Все результаты'][`L${kuznetsov}`], 'Выполнение');
  assert.equal(before['Все результаты'][`L${kuznetsov}`], '');
  const p10 = (s, a) => s['П.10 Итог'][a];
  // rows 6 (МС) and 9 (II), total row 11
  assert.deepEqual([p10(before, 'B6'), p10(after, 'B6')], [0, 1]);
  assert.deepEqual([p10(before, 'B9'), p10(after, 'B9')], [1, 0]);
  assert.deepEqual([p10(after, 'B11'), p10(after, 'D11')], [p10(before, 'B11'), p10(before, 'D11')]);
  assert.equal(p10(after, 'A14'), 'МСМК 0 (0), МС 1 (0), КМС 1 (1), I разряд 1 (0), II разряд 0 (1), III разряд 0 (0)');
  assert.equal(
    p10(before, 'A14'),
    'МСМК 0 (0), МС 0 (0), КМС 1 (1), I разряд 1 (0), II разряд 1 (1), III разряд 0 (0)',
  );
  const clubs = (s, a) => s['По клубам'][a];
  // Дельфин (row 6) loses its II, Юность (row 8) gains МС (column E); totals in O, line in Q, sum row 9
  assert.deepEqual([clubs(before, 'K6'), clubs(after, 'K6'), clubs(before, 'O6'), clubs(after, 'O6')], [1, 0, 1, 0]);
  assert.deepEqual(
    [clubs(before, 'E8'), clubs(after, 'E8'), clubs(after, 'O8'), clubs(before, 'O8') + 1],
    [0, 1, clubs(before, 'O8') + 1, clubs(after, 'O8')],
  );
  assert.equal(
    clubs(after, 'Q8'),
    'МСМК 0 (0), МС 1 (0), КМС 1 (0), I разряд 0 (0), II разряд 0 (0), III разряд 0 (0)',
  );
  assert.deepEqual([clubs(after, 'E9'), clubs(after, 'K9'), clubs(after, 'O9')], [1, 0, clubs(before, 'O9')]);
  assert.equal(clubs(after, 'Q9'), p10(after, 'A14'));
  // "Выполнившие" holds values, not formulas: unchanged
  assert.deepEqual(after['Выполнившие'], before['Выполнившие']);
});

test('the disqualification line formula words every count as dsqLine does', () => {
  DSQ_COUNTS.forEach((n, i) => {
    const entries = Array.from({ length: n }, () => ({ relay: false, code: 'DSQ' }));
    const p10 = dsqRuns[i].sheets['П.10 Итог'];
    assert.deepEqual([p10.B18, p10.C18, p10.D18], [n, 0, n]);
    assert.equal(p10.A19, Core.dsqLine(entries), `${n} disqualifications`);
  });
  assert.equal(
    dsqRuns[3].sheets['П.10 Итог'].A19,
    'Во время соревнований была 21 дисквалификация (в личных видах — 21, в эстафетах — 0).',
  );
});

test('openpyxl sees the merges, freezes, widths, heights and filters of every sheet', () => {
  const out = JSON.parse(
    python(
      `
import sys, json, openpyxl
res = []
for path in json.load(sys.stdin):
    wb = openpyxl.load_workbook(path)
    book = {}
    for ws in wb.worksheets:
        book[ws.title] = {"merges": sorted(str(m) for m in ws.merged_cells.ranges), "freeze": ws.freeze_panes,
          "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
          "heights": {str(k - 1): v.height for k, v in ws.row_dimensions.items() if v.customHeight},
          "filter": ws.auto_filter.ref, "landscape": ws.page_setup.orientation == "landscape"}
    res.append(book)
print(json.dumps(res))
`,
      JSON.stringify(built.map((b) => b.file)),
    ),
  );
  built.forEach((b, i) => {
    for (const s of b.sheets) {
      const want = {
        merges: [...(s.merges || [])].sort(),
        freeze: s.freeze || null,
        widths: Object.fromEntries((s.cols || []).map((w, k) => [colName(k), w])),
        heights: Object.fromEntries(Object.entries(s.heights || {}).map(([k, h]) => [k, h])),
        filter: s.autoFilter || null,
        landscape: !!s.landscape,
      };
      assert.deepEqual(out[i][s.name], want, `${b.id}: ${s.name}`);
    }
  });
  assert.match(out[0]['Все результаты'].filter, /^A1:N\d+$/);
  assert.equal(out[1]['По клубам'].merges.includes('W4:W5'), true);
});

// openpyxl's view of each sheet's layout, and the layout the sheet descriptions ask for.
const LAYOUT_PY = `
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.stdin.read().strip())
book = {}
for ws in wb.worksheets:
    book[ws.title] = {"merges": sorted(str(m) for m in ws.merged_cells.ranges), "freeze": ws.freeze_panes,
      "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
      "heights": {str(k - 1): v.height for k, v in ws.row_dimensions.items() if v.customHeight},
      "filter": ws.auto_filter.ref, "landscape": ws.page_setup.orientation == "landscape"}
print(json.dumps(book))
`;

test('"Проверка": LibreOffice and openpyxl read the sheet of results to look at again', () => {
  const parser = lineParser('Утро.pdf');
  parser.add(DOUBTFUL.slice(0, 12), 1);
  parser.add(DOUBTFUL.slice(12), 2);
  const res = countResults([DOUBTFUL], { youth: true }, Core.parseFiles([DOUBTFUL], [parser.end()]));
  const { sheets } = makeSheets(
    res.meta,
    res.rows,
    res.dsq,
    res.dns,
    Object.assign({ youth: true }, { dups: res.dups, reprint: res.reprint, youthInfo: res.youthInfo }),
  );
  const file = writeBytes(dir, 'check.xlsx', res.bytes);
  const [got] = libreOffice([{ file }]);
  assert.deepEqual(Object.keys(got.sheets), [
    'П.10 Итог',
    'По клубам',
    'Выполнившие',
    'Дисквалификации',
    'Неявки',
    'Все результаты',
    'Проверка',
  ]);
  const described = JSON.parse(JSON.stringify(sheets));
  assert.deepEqual(cacheMismatches(described, got.sheets), []);
  for (const sheet of described) assert.deepEqual(got.sheets[sheet.name], expectedCells(sheet), sheet.name);
  const check = got.sheets['Проверка'];
  assert.deepEqual(
    [check.A2, check.C2, check.D2, check.E2, check.F2, check.H2, check.I2],
    [4, 'КОТОВ Денис', '1:07.00', 'КМС', 'I', 'Утро.pdf', 1],
  );
  assert.equal(check.C8, '12');
  assert.equal(check.I8, 2);

  const layout = JSON.parse(python(LAYOUT_PY, file));
  const s = described[6];
  assert.deepEqual(layout['Проверка'], {
    merges: [...s.merges].sort(),
    freeze: 'A2',
    widths: Object.fromEntries(s.cols.map((w, k) => [colName(k), w])),
    heights: Object.fromEntries(Object.entries(s.heights)),
    filter: 'A1:I8',
    landscape: true,
  });
});
