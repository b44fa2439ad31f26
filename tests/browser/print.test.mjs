// Printing: each tab printed to PDF by Chromium (page.pdf, print media) and read back with pdf.js; every
// club row, every column heading and the report lines are in the printed text, the controls are not,
// the results tab is portrait and the clause-7 table stands on landscape sheets, with its head on each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { forAllTests, launchBrowser, openProgram } from './helpers.mjs';
import { give, settled, b64 } from './results_fixtures.mjs';
import { printProtocol, printList, readPrinted } from './print_fixtures.mjs';

const shared = forAllTests({ browser: launchBrowser });

async function open(t, theme) {
  const win = await openProgram(shared.browser, {
    contextOptions: { locale: 'ru-RU', viewport: { width: 1280, height: 900 }, colorScheme: theme },
    t,
  });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

const squeeze = (s) => s.replace(/\s+/g, ' ').trim();
const texts = (page, sel) => page.$$eval(sel, (l) => l.map((n) => n.innerText.replace(/\s+/g, ' ').trim()));
// A club name in a printed text, not as the start of a longer one ("Волна-1" in "Волна-10").
const has = (text, club) => new RegExp(club.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '(?![0-9])').test(text);

// What never belongs on paper: buttons, the drop zones, chips, the menu and the footer.
const CONTROLS = [
  'Сохранить Excel',
  'Копировать',
  'Перетащите',
  'Убрать все',
  'Настройки',
  'Техподдержка',
  'Версия',
  'Установить обновление',
  'Светлая',
  'Показывать юношеские разряды',
];

test('the results tab prints whole on portrait sheets: report lines first, every club and heading', async (t) => {
  const { page } = await open(t, 'dark');
  await give(page, 'input', [{ name: 'края.pdf', bytes: printProtocol() }]);
  await settled(page);
  await page.check('#youth');
  const clubs = await page.$$eval('#clubtable tbody tr:not(.total) td:first-child', (l) => l.map((n) => n.textContent));
  assert.equal(clubs.length, 40);
  const headings = await page.$$eval('#clubtable thead th', (l) =>
    l.map((th) => th.firstChild.textContent.replace(/\s+/g, ' ').trim()),
  );
  assert.equal(headings.length, 12, 'club, city, nine ranks and the total');
  const lines = await texts(page, '#line, #dsqline, #dnsline');
  const dsqRows = await page.$$eval('#dsqtable tbody tr', (l) => l.length);
  assert.ok(dsqRows > 0);

  const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
  const printed = await readPrinted(page, b64(pdf));
  assert.ok(printed.length >= 2, `${printed.length} sheets`);
  for (const sheet of printed) assert.ok(sheet.height > sheet.width, 'portrait A4');
  assert.ok(Math.abs(printed[0].width - 595) < 2 && Math.abs(printed[0].height - 842) < 2, 'A4');

  const all = printed.map((p) => p.text).join(' ');
  for (const line of lines) assert.ok(squeeze(all).includes(line), `the report line "${line}"`);
  // The clause-10 line comes before every table.
  assert.ok(all.indexOf(lines[0]) < all.indexOf('Город'), 'the report line first');
  for (const club of clubs) assert.ok(has(all, club), `club "${club}"`);
  for (const heading of headings) assert.ok(all.includes(heading), `heading "${heading}"`);
  // The captions under the numbers agree with them too.
  assert.ok(all.includes('4 спортсмена не вышли на старт'));
  // The folded lists are printed unfolded.
  assert.ok(all.includes('Список дисквалификаций') && all.includes('Спортсмен / команда'));
  for (const word of CONTROLS) assert.ok(!all.includes(word), `"${word}" is not printed`);
  // Every sheet that carries rows of the club table carries its head (the first five clubs are also in
  // the lists of disqualifications and no-shows).
  const listed = await page.$$eval('#dsqtable tbody tr, #dnstable tbody tr', (l) =>
    l.map((r) => r.lastElementChild.textContent),
  );
  const onlyInTable = clubs.filter((c) => !listed.some((x) => has(x, c)));
  assert.ok(onlyInTable.length >= 30);
  for (const [i, sheet] of printed.entries()) {
    if (onlyInTable.some((c) => has(sheet.text, c)))
      assert.ok(sheet.text.includes('Город'), `sheet ${i + 1} has the head`);
  }
  // A row stays on one sheet: each club's name and its city are printed together.
  const cities = await page.$$eval('#clubtable tbody tr:not(.total)', (l) => l.map((r) => r.cells[1].textContent));
  clubs.forEach((club, i) => {
    const sheet = printed.find((p) => onlyInTable.includes(club) && has(p.text, club));
    if (!sheet) return;
    assert.ok(sheet.text.includes(cities[i]), `${club} and ${cities[i]} on one sheet`);
  });
  // No table reaches past its card at the width of a portrait sheet (210 mm less 2 × 10 mm margins):
  // on paper what passes it is cut off, frame and all.
  await page.emulateMedia({ media: 'print' });
  await page.setViewportSize({ width: Math.round((190 / 25.4) * 96), height: 900 });
  const past = await page.$$eval('#pane-pdf table', (list) =>
    list
      .filter((table) => table.offsetParent)
      .map((table) => ({
        id: table.id,
        over: table.getBoundingClientRect().right - table.closest('.card').getBoundingClientRect().right,
      })),
  );
  assert.ok(past.some((p) => p.id === 'clubtable'));
  for (const p of past) assert.ok(p.over <= 0, `${p.id} reaches ${p.over.toFixed(0)} px past its card`);
});

test('the roster tab prints the lines first, the clause-7 table on landscape sheets and clause 8', async (t) => {
  const { page } = await open(t, 'light');
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [{ name: 'список.htm', mimeType: 'text/html', buffer: Buffer.from(printList()) }]);
  await page.waitForSelector('#result2:not([hidden])');
  for (const id of ['y1213', 'y1415', 'j1618']) await page.check(`#groups2 input[value="${id}"]`);
  await page.locator('#t7 input.coach').nth(0).fill('3');
  await page.locator('#t7 input.coach').nth(39).fill('12');
  const clubs = await texts(page, '#t7 tbody td.club');
  assert.equal(clubs.length, 40);
  const head7 = await texts(page, '#t7 thead th');
  const head8 = await texts(page, '#t8 thead th');
  const rows8 = await texts(page, '#t8 tbody td:first-child');
  const lines = await texts(page, '#p4, #p5, #p11');

  const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
  const printed = await readPrinted(page, b64(pdf));
  const wide = printed.filter((p) => p.width > p.height);
  const tall = printed.filter((p) => p.height > p.width);
  assert.ok(wide.length >= 1 && tall.length >= 2, printed.map((p) => `${p.width}x${p.height}`).join(' '));
  assert.ok(printed[0].height > printed[0].width, 'the lines on a portrait sheet first');
  const all = printed.map((p) => p.text).join(' ');
  for (const line of lines) assert.ok(squeeze(all).includes(line), `the line "${line}"`);
  const wideText = wide.map((p) => p.text).join(' ');
  for (const club of clubs) assert.ok(has(wideText, club), `club "${club}" on a landscape sheet`);
  // The headings are printed on every landscape sheet (the head is repeated).
  for (const sheet of wide) {
    for (const heading of head7) {
      for (const word of heading.split(' ')) assert.ok(sheet.text.includes(word), `"${word}" of "${heading}"`);
    }
  }
  const tallText = tall.map((p) => p.text).join(' ');
  for (const heading of head8) assert.ok(tallText.includes(heading), `clause-8 heading "${heading}"`);
  for (const row of rows8) assert.ok(tallText.includes(row), `clause-8 row "${row}"`);
  // The coach numbers typed are printed as numbers in the table.
  assert.ok(/\b12\b/.test(wideText));
  for (const word of CONTROLS) assert.ok(!all.includes(word), `"${word}" is not printed`);
  assert.ok(!all.includes('Возрастные группы соревнований'), 'the group boxes are not printed');
});
