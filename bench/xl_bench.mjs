// How fast the XLSX writer is, like for like: a workbook whose "Все результаты" has 20 000 rows, written from
// the same cells by XL.build, by exceljs and by SheetJS (xlsx), every package stored (no compression);
// beside them the same worksheet XML built the plainest way (one string, then its UTF-8), and floors no
// writer can beat: a copy of the package bytes and Node's native CRC-32 over them. Runs are interleaved (each
// round runs every contender once, in a rotating order); each line gives the median and the spread.
// exceljs always writes its strings as shared strings (xl/sharedStrings.xml; without them it writes
// formula-result strings, never inline ones), XL.build writes inline strings: the same cells, another
// encoding. Then the whole results workbook with youth ranks (six sheets, from a protocol of about
// 8,000 results) as buildWorkbook makes it, in Node and in Chromium (the page's domain part in a blank
// page), interleaved too. Prints figures; asserts nothing.
//
//   node bench/xl_bench.mjs [--rounds N] [--rows N] [--against REVISION] [--events N]
//
// --against adds XL.build as it was at a git revision (e.g. HEAD~3), in the same interleaved rounds.
/* global window */
import { performance } from 'node:perf_hooks';
import { execFileSync } from 'node:child_process';
import vm from 'node:vm';
import zlib from 'node:zlib';
import ExcelJS from 'exceljs';
import XLSX from 'xlsx';
import { loadDomain } from '../tests/page/load.mjs';
import { readZip } from '../tests/page/xlsx_check.mjs';
import { domainJs, repoRoot } from '../tools/page.mjs';
import { launchBrowser } from '../tests/browser/helpers.mjs';
import { makeProtocol } from './make_protocol.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const ROWS = Number(option('--rows', 20000));
const ROUNDS = Number(option('--rounds', process.env.RUNS || 7));
const AGAINST = option('--against', null);
const EVENTS = Number(option('--events', 200));

const { XL, makeSheets } = loadDomain();

// The domain part of the page as it was at a revision, for its XL.
function xlAt(revision) {
  const show = (path) => execFileSync('git', ['show', `${revision}:${path}`], { cwd: repoRoot, encoding: 'utf8' });
  const names = [];
  let inDomain = false;
  for (const raw of show('page/app/files.txt').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    if (line.startsWith('[')) inDomain = line === '[domain]';
    else if (inDomain) names.push(line);
  }
  const ctx = vm.createContext({ TextDecoder, TextEncoder, Intl, Uint8Array, ArrayBuffer, DataView });
  vm.runInContext(names.map((n) => show(`page/app/${n}`)).join('\n'), ctx);
  return vm.runInContext('XL', ctx);
}

// A formula of the shape the list's "Норматив" column holds, one a row (a workload, not the product's own).
const ARR = '{"III","II","I","КМС","МС","МСМК"}';
const RANKS = ['', 'III', 'II', 'I', 'КМС', 'МС'];
const CLUBS = ['СШОР', 'Дельфин', 'Юность', 'ДЮСШ № 2', 'Олимп'];
const CITIES = ['г. Красноярск', 'г. Ачинск', 'г. Омск', 'ЗАТО г. Железногорск', ''];
// The heading row and the column widths of the workbook's own "Все результаты", with the rank source column.
const LIST = makeSheets([], [], [], [], { youth: true }).sheets.find((x) => x.name === 'Все результаты');
const HEADINGS = LIST.rows[0].map((c) => c.v);
const WIDTHS = LIST.cols;
const FILTER = `A1:O${ROWS + 1}`;

function classFormula(n) {
  const j = `IFERROR(MATCH(J${n},${ARR},0),0)`;
  const f = `IFERROR(MATCH(F${n},${ARR},0),0)`;
  return `IF(${j}=0,"",IF(${j}>${f},"Выполнение",IF(${j}=${f},"Подтверждение","Ниже имеющегося")))`;
}

// The cells as plain values: a value or {f, v} per cell; the heading row takes style 1, the rest style 5.
function cells() {
  const out = [HEADINGS];
  for (let i = 0; i < ROWS; i++) {
    const held = RANKS[i % 6];
    const got = RANKS[(i * 7) % 6];
    out.push([
      1 + (i % 40),
      `Юноши, ${50 * (1 + (i % 4))}m Вольный стиль`,
      1 + (i % 10),
      `ФАМИЛИЯ${i} Имя${i % 97}`,
      `${10 + (i % 18)}.0${1 + (i % 9)}.20${10 + (i % 6)}`,
      held,
      CLUBS[i % 5],
      CITIES[i % 5],
      `${1 + (i % 3)}:${10 + (i % 50)}.${10 + (i % 90)}`,
      got,
      300 + (i % 500),
      { f: classFormula(i + 2), v: got ? 'Выполнение' : '' },
      i % 3 ? 'финал' : 'предварительный',
      i % 4 ? 'Да' : 'Нет',
      got ? 'протокол' : '',
    ]);
  }
  return out;
}

function xlSheets(data) {
  const rows = data.map((row, r) =>
    row.map((v) => (v !== null && typeof v === 'object' ? { f: v.f, v: v.v, s: 5 } : { v, s: r ? 5 : 1 })),
  );
  return [{ name: 'Все результаты', rows, cols: WIDTHS, freeze: 'A2', autoFilter: FILTER, landscape: true }];
}

// exceljs writes the same two styles XL writes (style 1: bold on a fill, thin borders, centred, wrapped;
// style 5: thin borders, centred), stored.
const thin = { style: 'thin', color: { argb: 'FFBFBFBF' } };
const border = { top: thin, left: thin, bottom: thin, right: thin };
const HEAD_STYLE = {
  font: { name: 'Arial', size: 10, bold: true },
  fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFDCE6F1' } },
  border,
  alignment: { horizontal: 'center', vertical: 'middle', wrapText: true },
};
const CELL_STYLE = {
  font: { name: 'Arial', size: 10 },
  border,
  alignment: { horizontal: 'center', vertical: 'middle' },
};

async function withExcelJs(data) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Все результаты', { views: [{ state: 'frozen', ySplit: 1 }] });
  ws.columns = WIDTHS.map((width) => ({ width }));
  ws.pageSetup = { paperSize: 9, orientation: 'landscape', fitToPage: true, fitToWidth: 1, fitToHeight: 0 };
  data.forEach((row, r) => {
    const added = ws.addRow(row.map((v) => (v !== null && typeof v === 'object' ? { formula: v.f, result: v.v } : v)));
    added.eachCell((cell) => (cell.style = r ? CELL_STYLE : HEAD_STYLE));
  });
  ws.autoFilter = FILTER;
  return wb.xlsx.writeBuffer({ zip: { compression: 'STORE' } });
}

// SheetJS's community edition writes no cell styles: it is timed without them (and so does less).
function withSheetJs(data) {
  const aoa = data.map((row) => row.map((v) => (v !== null && typeof v === 'object' ? { t: 's', v: v.v, f: v.f } : v)));
  const ws = XLSX.utils.aoa_to_sheet(aoa);
  ws['!cols'] = WIDTHS.map((wch) => ({ wch }));
  ws['!autofilter'] = { ref: FILTER };
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, 'Все результаты');
  return XLSX.write(wb, { type: 'buffer', bookType: 'xlsx', compression: false });
}

// The worksheet XML that XL.build writes, built the plainest way: one string, then its UTF-8.
const escText = (t) =>
  String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
function sheetText(data) {
  const letters = WIDTHS.map((_, c) => XL.col(c));
  let x = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  x += '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ';
  x += 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">';
  x += '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>';
  x +=
    '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>';
  x += '</sheetView></sheetViews><cols>';
  WIDTHS.forEach((w, k) => (x += `<col min="${k + 1}" max="${k + 1}" width="${w}" customWidth="1"/>`));
  x += '</cols><sheetData>';
  data.forEach((row, r) => {
    x += `<row r="${r + 1}">`;
    const s = r ? 5 : 1;
    row.forEach((v, c) => {
      const at = letters[c] + (r + 1);
      if (v !== null && typeof v === 'object') {
        x += `<c r="${at}" s="5" t="str"><f>${escText(v.f)}</f><v>${escText(v.v)}</v></c>`;
      } else if (typeof v === 'number') x += `<c r="${at}" s="${s}"><v>${v}</v></c>`;
      else if (v === '') x += `<c r="${at}" s="${s}"/>`;
      else x += `<c r="${at}" s="${s}" t="inlineStr"><is><t xml:space="preserve">${escText(v)}</t></is></c>`;
    });
    x += '</row>';
  });
  x += `</sheetData><autoFilter ref="${FILTER}"/>`;
  x += '<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>';
  x += '<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/></worksheet>';
  return x;
}

const data = cells();
const bytes = XL.build(xlSheets(data));
const sheetPart = readZip(bytes).find((p) => p.name === 'xl/worksheets/sheet1.xml').text;
if (sheetText(data) !== sheetPart) console.log('note: the plain worksheet text differs from what XL.build writes');
const encoder = new TextEncoder();

const contenders = [
  { label: 'XL.build', run: () => XL.build(xlSheets(data)) },
  ...(AGAINST
    ? [
        {
          label: `XL.build at ${AGAINST}`,
          run: (
            (old) => () =>
              old.build(xlSheets(data))
          )(xlAt(AGAINST)),
        },
      ]
    : []),
  { label: 'exceljs, styled', run: () => withExcelJs(data) },
  { label: 'SheetJS, no styles', run: () => withSheetJs(data) },
  { label: 'plain: sheet XML string', run: () => sheetText(data) },
  { label: 'plain: string + UTF-8', run: () => encoder.encode(sheetText(data)) },
  { label: 'floor: copy of bytes', run: () => new Uint8Array(bytes) },
  { label: 'floor: zlib crc32', run: () => zlib.crc32(bytes) },
];

const times = contenders.map(() => []);
const sizes = contenders.map(() => 0);
for (const c of contenders) await c.run(); // warm-up
for (let round = 0; round < ROUNDS; round++) {
  for (let k = 0; k < contenders.length; k++) {
    const i = (k + round) % contenders.length;
    const t0 = performance.now();
    const out = await contenders[i].run();
    times[i].push(performance.now() - t0);
    sizes[i] = typeof out === 'number' ? 0 : out.length || out.byteLength || 0;
  }
}

const stat = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
};
const stats = times.map(stat);
const xl = stats[0].median;
const mb = (n) => (n / 1e6).toFixed(2);
console.log(
  `"Все результаты" with ${ROWS} rows × 15 columns, all stored; ${ROUNDS} interleaved rounds: median (min–max)`,
);
contenders.forEach((c, i) => {
  const s = stats[i];
  const size = sizes[i] ? `${mb(sizes[i]).padStart(7)} MB` : '          ';
  console.log(
    `${c.label.padEnd(24)} ${s.median.toFixed(1).padStart(8)} ms (${s.min.toFixed(1)}–${s.max.toFixed(1)})  ${size}  ` +
      `${(s.median / xl).toFixed(2)}× XL.build`,
  );
});
const by = (label) => stats[contenders.findIndex((c) => c.label === label)].median;
console.log(
  `SheetJS / XL.build: ${(by('SheetJS, no styles') / xl).toFixed(2)}×; exceljs / XL.build: ${(by('exceljs, styled') / xl).toFixed(2)}×`,
);
console.log(
  `XL.build / the same sheet XML as one string and its UTF-8: ${(xl / by('plain: string + UTF-8')).toFixed(2)}×`,
);
console.log(
  `XL.build: ${mb(bytes.length / (xl / 1000))} MB/s of package; native CRC-32: ${mb(bytes.length / (by('floor: zlib crc32') / 1000))} MB/s`,
);
if (AGAINST) console.log(`XL.build at ${AGAINST} / now: ${(by(`XL.build at ${AGAINST}`) / xl).toFixed(2)}×`);
const shared = sizes[contenders.findIndex((c) => c.label === 'exceljs, styled')];
{
  const excel = readZip(new Uint8Array(await withExcelJs(data))).map((part) => part.name);
  console.log(
    `exceljs writes shared strings: ${excel.includes('xl/sharedStrings.xml') ? 'yes' : 'no'} (xl/sharedStrings.xml, ${mb(shared)} MB package); ` +
      `XL.build writes inline strings: ${sheetPart.includes('t="inlineStr"') ? 'yes' : 'no'}`,
  );
}

// ---- the whole results workbook with youth ranks, as the page makes it: in Node and in Chromium
{
  const { buildWorkbook } = loadDomain();
  const parts = [makeProtocol(EVENTS, 40, 1)];
  const opts = { youth: true };
  const browser = await launchBrowser();
  const page = await browser.newPage();
  await page.setContent('<!doctype html><title>xl</title>');
  await page.addScriptTag({ content: domainJs() + '\nwindow.__build = buildWorkbook;' });
  await page.evaluate((parts) => (window.__parts = parts), parts);
  const inNode = () => {
    const t0 = performance.now();
    const res = buildWorkbook(parts, opts);
    return { ms: performance.now() - t0, rows: res.rows.length, bytes: res.bytes.length };
  };
  const inChromium = () =>
    page.evaluate((opts) => {
      const t0 = performance.now();
      const res = window.__build(window.__parts, opts);
      return { ms: performance.now() - t0, rows: res.rows.length, bytes: res.bytes.length };
    }, opts);
  const runs = [
    { label: 'buildWorkbook in Node', run: inNode },
    { label: 'buildWorkbook in Chromium', run: inChromium },
  ];
  const ms = runs.map(() => []);
  let got = null;
  for (const r of runs) await r.run(); // warm-up
  for (let round = 0; round < ROUNDS; round++) {
    for (let k = 0; k < runs.length; k++) {
      const i = (k + round) % runs.length;
      got = await runs[i].run();
      ms[i].push(got.ms);
    }
  }
  console.log(
    `whole results workbook, youth ranks, ${got.rows} results, ${mb(got.bytes)} MB; ${ROUNDS} interleaved rounds: median (min–max)`,
  );
  runs.forEach((r, i) => {
    const st = stat(ms[i]);
    console.log(
      `${r.label.padEnd(26)} ${st.median.toFixed(1).padStart(8)} ms (${st.min.toFixed(1)}–${st.max.toFixed(1)})`,
    );
  });
  await browser.close();
}
