// Shared pieces of the results-tab browser tests: protocol PDFs made from known lines, handing files to
// the page through its file input or a drop, and what the workbook builder gives for the same lines.
/* global PdfText, buildWorkbook, Core */
import { linesPdf, makePdf } from '../fixtures/pdf_writer.mjs';
import { DAY, MORNING, PLAIN, HEADING, DOUBTFUL } from '../fixtures/results_protocols.mjs';

// No pool length stated (PLAIN and more); results without a printed rank, one event the time standards
// do not know.
export const BYTIME = [
  ...PLAIN,
  '3.  ВОЛКОВ Глеб  2012  Олимп  г. Омск  45.00  200',
  'Дистанция 6, Мальчики, 25m Вольный стиль',
  HEADING,
  '1.  ПЕТРОВ Иван  2012  Олимп  г. Омск  15.00  300',
  'Дистанция 7, Мальчики, 100m Вольный стиль',
  HEADING,
  '1.  СИДОРОВ Пётр  2011  Олимп  г. Омск  1:02.00  500',
  '2.  ЖУКОВ Олег  2011  Олимп  г. Омск  1:30.00  200',
];

// Results, but no result has an achieved rank.
export const NO_RANKS = [
  'Открытые старты СШОР',
  'Бассейн 25 м',
  'Дистанция 5, Мальчики, 50m Баттерфляй',
  HEADING,
  '1.  ГРОМОВ Егор  2012  Олимп  г. Омск  30.80  410',
  '2.  ЛЕСНОЙ Артём  2012  I  Олимп  г. Омск  48.00  180',
  'DSQ  ВОЛКОВ Глеб  2012  Олимп  г. Омск',
];

// A protocol with markup-like text: it must reach the page as text.
export const HOSTILE = [
  'Первенство <b>края</b>',
  'Бассейн 25 м',
  'Дистанция 1, Юноши, 50m Вольный стиль',
  HEADING,
  '1.  ИВАНОВ <img src=x onerror=alert(1)>  2010  II  СШОР & "Co"  г. Красноярск  25.10  II  512',
  '2.  ПЕТРОВ Петр  2011  III  <i>Дельфин</i>  г. Ачинск  26.80  II  480',
  'DSQ  СИДОРОВ Олег  2010  I  <script>x</script>  г. Омск',
  '3.  <u>строка</u> 12',
];

export const PDF = {
  day: linesPdf(DAY),
  morning: linesPdf(MORNING),
  plain: linesPdf(PLAIN),
  bytime: linesPdf(BYTIME),
  noRanks: linesPdf(NO_RANKS),
  hostile: linesPdf(HOSTILE),
  // Results to look at again, on two pages (the second begins inside event 5).
  doubtful: linesPdf(DOUBTFUL, { linesPerPage: 12 }),
  // Fewer than 5 lines of text: what a scan gives.
  scan: linesPdf(['Страница 1', 'Протокол']),
  // Text, but not a results protocol.
  letter: linesPdf([
    'Уважаемые коллеги!',
    'Приглашаем вас на семинар судей.',
    'Начало в 10:00.',
    'Зал 2, второй этаж.',
    'Регистрация на месте.',
    'Оргкомитет',
  ]),
  pages3001: makePdf(Array.from({ length: 3001 }, (_, i) => [{ text: `стр ${i + 1}`, x: 100, y: 700 }])),
  broken: Uint8Array.from(Buffer.from('%PDF-1.4\nthis is not really a PDF file at all\n')),
};

export const b64 = (bytes) => Buffer.from(bytes).toString('base64');

// Hands files ({ name, bytes }) to the page: 'input' (the file input), 'drop' (the tab's drop zone) or
// 'window' (a drop outside the zones).
export async function give(page, how, files) {
  if (how === 'input') {
    await page.setInputFiles(
      '#file',
      files.map((f) => ({ name: f.name, mimeType: f.type ?? 'application/pdf', buffer: Buffer.from(f.bytes) })),
    );
    return;
  }
  await page.evaluate(
    ({ how, files }) => {
      const dt = new DataTransfer();
      for (const f of files) {
        const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
        dt.items.add(new File([bytes], f.name, { type: f.type }));
      }
      const target = how === 'drop' ? document.getElementById('drop') : document.querySelector('.explain');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }
    },
    { how, files: files.map((f) => ({ name: f.name, type: f.type ?? 'application/pdf', data: b64(f.bytes) })) },
  );
}

// Waits until no load is reading and the tab shows a result or an error.
export async function settled(page) {
  await page.waitForFunction(
    () => {
      const status = document.getElementById('status');
      const reading = !status.hidden && /^(Читаю|Reading)/.test(status.textContent);
      const chipsBusy = !!document.querySelector('#chips [aria-disabled="true"]');
      const shown = !document.getElementById('result').hidden || (!status.hidden && status.classList.contains('err'));
      return !reading && !chipsBusy && shown;
    },
    null,
    { timeout: 60_000 },
  );
}

// What the workbook builder gives for these PDFs read by the page's reader, and these options.
export async function expected(page, pdfs, opts = {}) {
  return page.evaluate(
    async ({ datas, opts }) => {
      const parts = [];
      for (const d of datas) parts.push(await PdfText.pdfLines(Uint8Array.from(atob(d), (c) => c.charCodeAt(0))));
      const res = buildWorkbook(parts, opts);
      let bin = '';
      const bytes = res.bytes;
      for (let i = 0; i < bytes.length; i += 0x8000)
        bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return {
        line: Core.line10Report(res.stats.total),
        dsqLine: Core.dsqLine(res.dsq),
        dnsLine: Core.dnsLine(res.dns),
        order: res.order,
        rows: res.rows.length,
        clubs: res.stats.clubs.length,
        youthInfo: res.youthInfo,
        dups: res.dups,
        reprint: res.reprint,
        misses: res.misses,
        bytes: btoa(bin),
      };
    },
    { datas: pdfs.map(b64), opts },
  );
}
