// How fast the XLSX writer is: a workbook whose "Все результаты" has 20 000 rows, written by XL.build,
// by exceljs and by SheetJS (xlsx) from the same cells; and XL.build's bytes per second against copying
// the same bytes and computing their CRC-32 alone. Prints figures; asserts nothing.
import { performance } from 'node:perf_hooks';
import ExcelJS from 'exceljs';
import XLSX from 'xlsx';
import { loadDomain } from '../tests/page/load.mjs';

const { XL } = loadDomain();
const ROWS = 20000;
const ARR = '{"III","II","I","КМС","МС","МСМК"}';
const RANKS = ['', 'III', 'II', 'I', 'КМС', 'МС'];
const CLUBS = ['СШОР', 'Дельфин', 'Юность', 'ДЮСШ № 2', 'Олимп'];
const CITIES = ['г. Красноярск', 'г. Ачинск', 'г. Омск', 'ЗАТО г. Железногорск', ''];

function classFormula(n) {
  const j = `IFERROR(MATCH(J${n},${ARR},0),0)`;
  const f = `IFERROR(MATCH(F${n},${ARR},0),0)`;
  return `IF(${j}=0,"",IF(${j}>${f},"Выполнение",IF(${j}=${f},"Подтверждение","Ниже имеющегося")))`;
}

// The cells as plain values: [value or {f, v}] per row; styles are added per writer.
function cells() {
  const out = [['№ дист.', 'Дистанция', 'Место', 'Фамилия, Имя', 'Дата рожд.', 'Имеющийся разряд', 'Клуб', 'Город', 'Время', 'Выполненный разряд', 'Очки', 'Норматив', 'Заплыв', 'Учтён', 'Источник разряда']];
  for (let i = 0; i < ROWS; i++) {
    const held = RANKS[i % 6];
    const got = RANKS[(i * 7) % 6];
    out.push([
      1 + (i % 40), `Юноши, ${50 * (1 + (i % 4))}m Вольный стиль`, 1 + (i % 10), `ФАМИЛИЯ${i} Имя${i % 97}`, `${10 + (i % 18)}.0${1 + (i % 9)}.20${10 + (i % 6)}`,
      held, CLUBS[i % 5], CITIES[i % 5], `${1 + (i % 3)}:${10 + (i % 50)}.${10 + (i % 90)}`, got, 300 + (i % 500),
      { f: classFormula(i + 2), v: got ? 'Выполнение' : '' }, i % 3 ? 'финал' : 'предварительный', i % 4 ? 'Да' : 'Нет', got ? 'протокол' : '',
    ]);
  }
  return out;
}

function xlSheets(data) {
  const rows = data.map((row, r) => row.map((v) => (v !== null && typeof v === 'object' ? { f: v.f, v: v.v, s: 5 } : { v, s: r ? 5 : 1 })));
  return [{ name: 'Все результаты', rows, cols: [7, 34, 7, 30, 12, 10, 24, 18, 10, 11, 8, 15, 15, 7, 14], freeze: 'A2', autoFilter: `A1:O${ROWS + 1}`, landscape: true }];
}

async function withExcelJs(data) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Все результаты', { views: [{ state: 'frozen', ySplit: 1 }] });
  ws.columns = [7, 34, 7, 30, 12, 10, 24, 18, 10, 11, 8, 15, 15, 7, 14].map((width) => ({ width }));
  for (const row of data) ws.addRow(row.map((v) => (v !== null && typeof v === 'object' ? { formula: v.f, result: v.v } : v)));
  ws.autoFilter = `A1:O${ROWS + 1}`;
  return wb.xlsx.writeBuffer();
}

function withSheetJs(data) {
  const aoa = data.map((row) => row.map((v) => (v !== null && typeof v === 'object' ? { t: 's', v: v.v, f: v.f } : v)));
  const ws = XLSX.utils.aoa_to_sheet(aoa);
  ws['!cols'] = [7, 34, 7, 30, 12, 10, 24, 18, 10, 11, 8, 15, 15, 7, 14].map((wch) => ({ wch }));
  ws['!autofilter'] = { ref: `A1:O${ROWS + 1}` };
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, 'Все результаты');
  return XLSX.write(wb, { type: 'buffer', bookType: 'xlsx' });
}

function copyWithCrc(bytes) {
  const out = new Uint8Array(bytes.length);
  out.set(bytes);
  return XL.crc32(out);
}

async function timeIt(label, fn, runs) {
  await fn(); // warm-up
  const times = [];
  let size = 0;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const out = await fn();
    times.push(performance.now() - t0);
    size = typeof out === 'number' ? size : out.length || out.byteLength;
  }
  times.sort((a, b) => a - b);
  return { label, ms: times[Math.floor(times.length / 2)], size };
}

const data = cells();
const runs = Number(process.env.RUNS) || 5;
const xl = await timeIt('XL.build', () => XL.build(xlSheets(data)), runs);
const bytes = XL.build(xlSheets(data));
const excel = await timeIt('exceljs', () => withExcelJs(data), runs);
const sheet = await timeIt('SheetJS (xlsx)', () => withSheetJs(data), runs);
const crc = await timeIt('copy + CRC-32', () => { copyWithCrc(bytes); return bytes; }, runs);

const mb = (n) => (n / 1e6).toFixed(2);
console.log(`"Все результаты" with ${ROWS} rows × 15 columns, median of ${runs} runs`);
for (const r of [xl, excel, sheet]) {
  console.log(`${r.label.padEnd(16)} ${r.ms.toFixed(1).padStart(8)} ms  ${mb(r.size).padStart(7)} MB  ${(r.ms / xl.ms).toFixed(2)}× the time of XL.build`);
}
const rate = (ms) => bytes.length / (ms / 1000);
console.log(`XL.build         ${mb(rate(xl.ms))} MB/s of package bytes (sheet description → bytes)`);
console.log(`copy + CRC-32    ${mb(rate(crc.ms))} MB/s over the same ${mb(bytes.length)} MB; XL.build runs at ${(100 * crc.ms / xl.ms).toFixed(1)} % of that rate`);
