// Fixtures of the print tests and the printed-page screenshots: a protocol of 40 clubs and an athlete
// list of 40 clubs (wide and long tables), and reading a printed PDF back with the page's pdf.js.
/* global pdfjsLib */
import { linesPdf } from '../fixtures/pdf_writer.mjs';
import { HEADING } from '../fixtures/results_protocols.mjs';
import { bigList } from '../fixtures/roster/make.mjs';

const SURNAMES = ['ИВАНОВ', 'ПЕТРОВ', 'СИДОРОВ', 'КУЗНЕЦОВ', 'ГРОМОВ', 'ЛЕБЕДЕВ', 'ЖУКОВ', 'ОРЛОВ'];
const NAMES = ['Иван', 'Пётр', 'Глеб', 'Лев', 'Ян', 'Илья', 'Артём', 'Олег'];
const CITIES = ['Омск', 'Томск', 'Канск', 'Ачинск', 'Норильск'];
// Held ranks and achieved ranks, adult and youth, so that every rank column of the club table fills.
const HELD = ['III', 'II', 'I', 'б/р', '2ю', '3ю', 'КМС', '1ю'];
const GOT = ['II', 'I', 'КМС', 'III', '1ю', '2ю', 'МС', '3ю'];

// Every third club has a long name, as sports schools do.
export const PRINT_CLUBS = Array.from({ length: 40 }, (_, i) =>
  i % 3 ? `Волна-${i + 1}` : `Волна-${i + 1} спортивная школа олимпийского резерва`,
);

// Four events, an athlete of each of the 40 clubs in each, a DSQ and a DNS per event.
export function printProtocolLines() {
  const lines = [
    'Министерство спорта Красноярского края',
    'Первенство Красноярского края по плаванию',
    'г. Красноярск,  12.03.2026 - 14.03.2026',
    'Бассейн 25 м',
  ];
  const events = ['50m Вольный стиль', '100m Брасс', '50m На спине', '100m Баттерфляй'];
  events.forEach((event, e) => {
    lines.push(`Дистанция ${e + 1}, Юноши, ${event}`, '12.03.2026 - 10:00  Результаты Финал', HEADING);
    PRINT_CLUBS.forEach((club, i) => {
      const k = i + e;
      const who = `${SURNAMES[k % 8]} ${NAMES[i % 8]}`;
      const time = `${30 + e}.${String(10 + i).padStart(2, '0')}`;
      lines.push(
        `${i + 1}.  ${who}  ${2008 + (i % 5)}  ${HELD[k % 8]}  ${club}  г. ${CITIES[i % 5]}  ${time}  ${GOT[k % 8]}  ${400 - i}`,
      );
    });
    lines.push(`DSQ  ЗАЙЦЕВ ${NAMES[e]}  2011  III  ${PRINT_CLUBS[e]}  г. Омск`);
    lines.push(`DNS  ЕГОРОВ ${NAMES[e]}  2012  II  ${PRINT_CLUBS[e + 1]}  г. Томск`);
    if (e % 2) lines.push('Splash Meet Manager, 11.80000  Registered to Федерация плавания', `Страница ${e}`);
  });
  return lines;
}

export const printProtocol = () => linesPdf(printProtocolLines());

// 1000 athletes in 40 clubs.
export const printList = () => bigList(1000);

// The sheets of a printed PDF (base64), read in the page with its pdf.js: [{ width, height, text }] in
// points, the text items of each sheet joined by spaces.
export function readPrinted(page, data) {
  return page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const task = pdfjsLib.getDocument({ data: bytes });
    const doc = await task.promise;
    const sheets = [];
    for (let n = 1; n <= doc.numPages; n++) {
      const sheet = await doc.getPage(n);
      const { width, height } = sheet.getViewport({ scale: 1 });
      const content = await sheet.getTextContent();
      const text = content.items
        .map((it) => it.str)
        .join(' ')
        .replace(/\s+/g, ' ');
      sheets.push({ width: Math.round(width), height: Math.round(height), text });
    }
    await task.destroy();
    return sheets;
  }, data);
}
