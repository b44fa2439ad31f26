// The results tab's lists of what to look at again, in a real Chromium served by the real Host: the
// unrecognised lines with the file, page and event of each, and the card "Проверьте по протоколу" with
// its count in the facts line, in both languages.
/* global PdfText, lineParser, Core, countResults */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { forAllTests, launchBrowser, openProgram, axeSerious, openMenu } from './helpers.mjs';
import { PDF, give, settled, b64 } from './results_fixtures.mjs';
import { linesPdf } from '../fixtures/pdf_writer.mjs';
import { HEADING } from '../fixtures/results_protocols.mjs';

const shared = forAllTests({ browser: launchBrowser });

async function openRu(t) {
  const win = await openProgram(shared.browser, {
    contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } },
    t,
  });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

const visible = (page, sel) => page.$eval(sel, (el) => !el.hidden && el.getClientRects().length > 0);
const cells = (page, sel) =>
  page.$$eval(`${sel} tr`, (list) => list.map((r) => [...r.cells].map((c) => c.textContent)));
const missLines = (page) =>
  page.$$eval('#miss .misslines li', (list) =>
    list.map((li) => [li.querySelector('.misstext').textContent, li.querySelector('.missat')?.textContent ?? null]),
  );

// What the report lists for these PDF bytes read page by page under this file name.
function listed(page, bytes, name) {
  return page.evaluate(
    async ({ data, name }) => {
      const parser = lineParser(name);
      const lines = await PdfText.pdfLines(
        Uint8Array.from(atob(data), (c) => c.charCodeAt(0)),
        { onPage: (l, n) => parser.add(l, n) },
      );
      const res = countResults([lines], {}, Core.parseFiles([lines], [parser.end()]));
      return { checks: res.checks, missAt: res.missAt };
    },
    { data: b64(bytes), name },
  );
}

const RANK_RU = 'время не достигает норматива разряда, напечатанного в протоколе';
const E4 = 'дистанция 4 — Юноши, 100m Брасс';
const E5 = 'дистанция 5 — Девушки, 50m Вольный стиль';

test('the check card and the unrecognised lines say where each line stands', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [{ name: 'Утро.pdf', bytes: PDF.doubtful }]);
  await settled(page);

  assert.equal(await visible(page, '#recheck'), true);
  assert.equal(await page.$eval('#recheck .cardlabel', (n) => n.textContent), 'Проверьте по протоколу');
  assert.match(
    await page.$eval('#recheck .cardnote', (n) => n.textContent),
    /нормативами 2026 года.*другого года или другой категории/,
  );
  assert.deepEqual(await cells(page, '#rechecktable'), [
    ['Спортсмен', 'Время', 'Разряд в протоколе', 'По времени', 'Что проверить', 'Где'],
    ['КОТОВ Денис', '1:07.00', 'КМС', 'I', RANK_RU, `Утро.pdf, стр. 1, ${E4}`],
    ['ЖУКОВ Павел', '1:30.00', '3ю', '', 'клуб начинается с разряда: «ЗМС  Кроль»', `Утро.pdf, стр. 1, ${E4}`],
    ['ГУСЕВ Олег', '1:40.00', '1ю', '', 'город похож на время: «25.10»', `Утро.pdf, стр. 1, ${E4}`],
    ['БЕЛОВ Ян', '2:30.00', '3ю', '—', RANK_RU, `Утро.pdf, стр. 1, ${E4}`],
    ['ОСИПОВА Дина', '29.00', 'I', 'II', RANK_RU, `Утро.pdf, стр. 2, ${E5}`],
    ['ЛАПИНА Вера', '32.00', '', '', 'клуб похож на время: «31.10»', `Утро.pdf, стр. 2, ${E5}`],
    ['12', 'DNS', '', '', 'в фамилии или имени есть цифра: «12»', `Утро.pdf, стр. 2, ${E5}`],
  ]);
  // The card lists exactly what the report lists; the count stands in the facts line.
  const want = await listed(page, PDF.doubtful, 'Утро.pdf');
  assert.equal(want.checks.length, 7);
  const facts = await page.$$eval('#facts .fact', (l) => l.map((f) => f.textContent));
  assert.equal(facts.at(-1), 'Проверить по протоколу: 7');

  assert.equal(await visible(page, '#miss'), true);
  assert.deepEqual(await missLines(page), [
    ['7  ЕГОРОВ Лев  2011  Юность  г. Омск  1:35.00', `Утро.pdf, стр. 1, ${E4}`],
    ['2.  Терехова Нина  2010  Олимп  г. Омск  34,11', `Утро.pdf, стр. 2, ${E5}`],
  ]);
  assert.deepEqual(
    want.missAt.map((m) => [m.file, m.page, m.evNo]),
    [
      ['Утро.pdf', 1, 4],
      ['Утро.pdf', 2, 5],
    ],
  );
  // The card comes right after the unrecognised lines.
  assert.equal(await page.$eval('#miss', (n) => n.nextElementSibling.id), 'recheck');

  // English: the card's texts and the places; the protocol's own texts stay as printed.
  await openMenu(page);
  await page.click('[data-set-lang="en"]');
  assert.equal(await page.$eval('#recheck .cardlabel', (n) => n.textContent), 'Check against the protocol');
  assert.match(
    await page.$eval('#recheck .cardnote', (n) => n.textContent),
    /2026 time standards.*another year or category/,
  );
  const en = await cells(page, '#rechecktable');
  assert.deepEqual(en[0], ['Athlete', 'Time', 'Rank printed', 'Time reaches', 'What to check', 'Where']);
  assert.deepEqual(en[1], [
    'КОТОВ Денис',
    '1:07.00',
    'КМС',
    'I',
    'the time does not reach the standard of the rank printed in the protocol',
    'Утро.pdf, p. 1, event 4 — Юноши, 100m Брасс',
  ]);
  assert.deepEqual(
    en.slice(2).map((r) => r[4]),
    [
      'the club begins with a rank: “ЗМС  Кроль”',
      'the city looks like a time: “25.10”',
      'the time does not reach the standard of the rank printed in the protocol',
      'the time does not reach the standard of the rank printed in the protocol',
      'the club looks like a time: “31.10”',
      'the name holds a digit: “12”',
    ],
  );
  assert.equal(
    (await page.$$eval('#facts .fact', (l) => l.map((f) => f.textContent))).at(-1),
    'To check against the protocol: 7',
  );
  assert.deepEqual((await missLines(page))[1], [
    '2.  Терехова Нина  2010  Олимп  г. Омск  34,11',
    'Утро.pdf, p. 2, event 5 — Девушки, 50m Вольный стиль',
  ]);
  assert.deepEqual(await axeSerious(page), []);
  assert.deepEqual(problems, []);
});

test('nothing to check: the card is hidden and the facts line has no count', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  assert.equal(await visible(page, '#recheck'), false);
  const facts = await page.$$eval('#facts .fact', (l) => l.map((f) => f.textContent));
  assert.ok(
    facts.every((f) => !/проверить/.test(f)),
    facts.join('; '),
  );
  // Adding the doubtful protocol shows the card; ticking it off hides it again.
  await give(page, 'input', [{ name: 'Утро.pdf', bytes: PDF.doubtful }]);
  await settled(page);
  await page.waitForFunction(() => !document.getElementById('recheck').hidden);
  assert.equal((await cells(page, '#rechecktable')).length, 8);
  await page.click('#chips .chip:nth-child(2) .chip-file');
  await page.waitForFunction(() => document.getElementById('recheck').hidden);
});

test('a long check list is folded with its count, written when unfolded or printed, and stays as the user left it', async (t) => {
  const { page } = await openRu(t);
  const letters = 'АБВГДЕЖЗИК';
  const rows = Array.from(
    { length: 60 },
    (_, i) =>
      `${i + 1}.  КОТОВ${letters[i % 10]}${letters[Math.floor(i / 10)]} Денис  2009  I  Олимп  г. Омск  1:07.00  КМС  620`,
  );
  const bytes = linesPdf(['Первенство города', 'Бассейн 25 м', 'Дистанция 4, Юноши, 100m Брасс', HEADING, ...rows]);
  await give(page, 'input', [{ name: 'long.pdf', bytes }]);
  await settled(page);

  assert.equal(await visible(page, '#recheck'), true);
  assert.equal(await page.$eval('#rechecklist', (d) => d.open), false);
  assert.equal(await page.$eval('#rechecksum', (s) => s.textContent), 'Список для проверки (60)');
  assert.equal((await cells(page, '#rechecktable')).length, 0, 'nothing is written while folded');

  await page.click('#rechecksum');
  await page.waitForFunction(() => document.querySelectorAll('#rechecktable tr').length === 61);
  // An option change redraws the list and keeps it unfolded.
  await page.check('#youth');
  await page.waitForFunction(() => document.getElementById('rechecklist').open);
  assert.equal((await cells(page, '#rechecktable')).length, 61);

  // Another protocol folds the list again; printing writes it whole.
  await page.evaluate(() => document.querySelector('#chips .chip-x')?.click());
  const fewer = linesPdf([
    'Первенство города',
    'Бассейн 25 м',
    'Дистанция 4, Юноши, 100m Брасс',
    HEADING,
    ...rows.slice(1),
  ]);
  await give(page, 'input', [{ name: 'fewer.pdf', bytes: fewer }]);
  await page.waitForFunction(() => document.getElementById('rechecksum').textContent === 'Список для проверки (59)');
  assert.equal(await page.$eval('#rechecklist', (d) => d.open), false);
  assert.equal((await cells(page, '#rechecktable')).length, 0);
  await page.pdf();
  assert.equal((await cells(page, '#rechecktable')).length, 60);
});
