// The roster tab in a real Chromium served by the real Host: athlete lists in, the clause-7 and clause-8
// tables, the coach fields, the report lines and the saved workbook out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { localPath } from '../host/harness.mjs';
import {
  forAllTests,
  launchBrowser,
  openProgram,
  openWeb,
  startStatic,
  axeViolations,
  dropFiles,
  savedName,
} from './helpers.mjs';
import { rosterTabFixtures, LONG_NAME, HOSTILE_NAME, HOSTILE_CLUB, HOSTILE_RANK } from '../fixtures/roster/make.mjs';
import { python, libreOffice, tempDir } from '../page/xlsx_check.mjs';

const FILES = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));
const file = (name, as = name) => ({ name: as, mimeType: 'text/html', buffer: Buffer.from(FILES[name].bytes) });

const shared = forAllTests({ browser: launchBrowser });

// The program's window on a fresh Host, on the roster tab.
async function openRoster(t, { width = 1100, lang = 'ru' } = {}) {
  const opened = await openProgram(shared.browser, {
    contextOptions: { viewport: { width, height: 900 }, locale: lang === 'en' ? 'en-US' : 'ru-RU' },
  });
  t.after(() => opened.close());
  await opened.page.click('#tab-roster');
  return opened;
}

async function load(page, ...files) {
  await page.setInputFiles('#file2', files);
  await page.waitForFunction(() => document.getElementById('status2').textContent !== 'Читаю список…');
}

// The clause-7 table as text: one array per row; a coach field shows as {coach: value}.
function teams(page) {
  return page.$$eval('#t7 tr', (rows) =>
    rows.map((r) =>
      [...r.cells].map((c) => {
        const input = c.querySelector('input');
        return input ? { coach: input.value } : c.textContent;
      }),
    ),
  );
}
const level = (page) => page.$$eval('#t8 tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
const header = async (page) => (await teams(page))[0];
const rowOf = async (page, club) => (await teams(page)).find((r) => r[1] === club);
const boxes = (page) =>
  page.$$eval('#groups2 input[type="checkbox"]', (bs) => bs.filter((b) => b.checked).map((b) => b.value));
const text = (page, sel) => page.textContent(sel);
// A coach field by its accessible name.
const coach = (page, club, word = 'Тренеров') =>
  page.getByRole('spinbutton', { name: `${word}: ${club}`, exact: true });

// A whole-table heading in the order the report form has it, without the rank columns.
const HEAD = ['№', 'Город, спортивное учреждение'];
const TAIL = ['Спортсменоввсего', 'Тренеров', 'Итого'];

test('two lists of one meet give each athlete once; a club spelled differently counts twice', async (t) => {
  const { page, problems } = await openRoster(t);
  await load(page, file('day1.htm'));
  assert.equal(await text(page, '#facts2'), 'Спортсменов: 4Мужчин: 2Женщин: 2Команд: 2Возраст: 13–16 лет');
  // Day 2 comes in windows-1251 without any declaration, in a second load.
  await load(page, file('day2.HTML'));
  assert.equal(await text(page, '#facts2'), 'Спортсменов: 6Мужчин: 3Женщин: 3Команд: 3Возраст: 13–16 лет');
  const rows = await teams(page);
  assert.deepEqual(
    rows.map((r) => r.slice(0, 2)),
    [
      ['№', 'Город, спортивное учреждение'],
      ['1', 'Дельфин'],
      ['2', 'СШОР «Волна»'],
      ['3', 'СШОР Волна'],
      ['', 'Итого'],
    ],
  );
  // Every cell of both tables is laid out as a table cell (a style meant for other elements once made
  // the number cells flex boxes, out of line with their rows).
  assert.deepEqual(
    await page.$$eval('#t7 :is(th, td), #t8 :is(th, td)', (cells) => [
      ...new Set(cells.map((c) => getComputedStyle(c).display)),
    ]),
    ['table-cell'],
  );
  // Columns: Юниоры, Юниорки, Юноши 14–15, Девушки 14–15, Юноши 12–13, Девушки 12–13, total, coaches, grand, ranks МС КМС I II III.
  assert.deepEqual(rows[1], [
    '1',
    'Дельфин',
    '1',
    '0',
    '0',
    '1',
    '0',
    '0',
    '2',
    { coach: '' },
    '2',
    '1',
    '0',
    '0',
    '0',
    '1',
  ]);
  assert.deepEqual(rows[2], [
    '2',
    'СШОР «Волна»',
    '0',
    '0',
    '1',
    '1',
    '1',
    '0',
    '3',
    { coach: '' },
    '3',
    '0',
    '1',
    '1',
    '1',
    '0',
  ]);
  assert.deepEqual(rows[3], [
    '3',
    'СШОР Волна',
    '0',
    '0',
    '0',
    '1',
    '0',
    '0',
    '1',
    { coach: '' },
    '1',
    '0',
    '1',
    '0',
    '0',
    '0',
  ]);
  assert.deepEqual(rows[4], ['', 'Итого', '1', '0', '1', '3', '1', '0', '6', '0', '6', '1', '2', '1', '1', '1']);
  assert.equal(
    await text(page, '#p4'),
    'Всего участников соревнований: 6 человек. Спортсменов 6 человек, в том числе 3 мужчин, 3 женщин. Представителей, тренеров 0 человек.',
  );
  assert.equal(await text(page, '#p11'), 'В соревнованиях участвовали 3 команды.');
  // The same lists loaded together count the same.
  assert.equal(await page.locator('#warn2').isHidden(), true);
  assert.deepEqual(problems, []);
});

test('a list of juniors ticks only their group; once a box is changed, later loads leave the boxes alone', async (t) => {
  const { page, problems } = await openRoster(t);
  assert.deepEqual(await boxes(page), [], 'the boxes start unticked');
  await load(page, file('juniors.html'));
  assert.deepEqual(await boxes(page), ['j1618']);
  assert.deepEqual(await header(page), [...HEAD, 'Юниоры', 'Юниорки', ...TAIL, 'МС', 'КМС', 'I', 'б/р']);
  // The clause-8 table: only the juniors' columns counted, the others empty; the "б/р" row is used.
  assert.deepEqual(await level(page), [
    ['Разряд', 'Мужчины', 'Женщины', 'Юниоры', 'Юниорки', 'Юноши', 'Девушки', 'Всего'],
    ['ЗМС, МСМК', '', '', '0', '0', '', '', '0'],
    ['МС', '', '', '1', '0', '', '', '1'],
    ['КМС', '', '', '1', '0', '', '', '1'],
    ['I р.', '', '', '0', '1', '', '', '1'],
    ['II р.', '', '', '0', '0', '', '', '0'],
    ['III р.', '', '', '0', '0', '', '', '0'],
    ['Без разряда / юн.', '', '', '0', '1', '', '', '1'],
    ['Итого', '', '', '2', '2', '', '', '4'],
  ]);
  // Untouched, a later load proposes again, for all the athletes now listed.
  await load(page, file('day1.htm'));
  assert.deepEqual(await boxes(page), ['y1213', 'y1415', 'j1618']);
  // The user unticks a box: from now on the program ticks nothing by itself.
  await page.uncheck('#groups2 input[value="y1415"]');
  assert.deepEqual(await boxes(page), ['y1213', 'j1618']);
  await load(page, file('day2.HTML'));
  assert.deepEqual(await boxes(page), ['y1213', 'j1618']);
  assert.deepEqual(problems, []);
});

test('a box changed before the first load counts as touched: the load keeps the user’s choice', async (t) => {
  const { page, problems } = await openRoster(t);
  await page.check('#groups2 input[value="a14"]');
  assert.equal(await page.locator('#result2').isHidden(), true, 'nothing to draw yet');
  await load(page, file('juniors.html'));
  assert.deepEqual(await boxes(page), ['a14']);
  assert.deepEqual(await header(page), [...HEAD, 'Мужчины', 'Женщины', ...TAIL, 'МС', 'КМС', 'I', 'б/р']);
  assert.equal(await text(page, '#p5'), 'Мужчины (14 лет и старше); Женщины (14 лет и старше)');
  assert.deepEqual(problems, []);
});

test('with no group ticked the save button is off, both tables are empty and the warning shows', async (t) => {
  const { page, host, problems } = await openRoster(t);
  await load(page, file('day1.htm'));
  for (const id of await boxes(page)) await page.uncheck(`#groups2 input[value="${id}"]`);
  assert.equal(await page.isDisabled('#dl2'), true);
  assert.equal(await page.$$eval('#t7 tr, #t8 tr', (r) => r.length), 0);
  const warn = page.locator('#warn2');
  assert.equal(await warn.isVisible(), true);
  assert.equal(await warn.getAttribute('class'), 'status err');
  assert.equal(await warn.textContent(), 'Отметьте хотя бы одну возрастную группу — без неё таблицы не посчитать.');
  assert.equal(await page.locator('#outside').isHidden(), true);
  await page.click('#dl2', { force: true });
  await page.waitForTimeout(300);
  assert.deepEqual(readdirSync(host.dirs.downloads), [], 'nothing saved');
  // A group again: tables, lines and the button come back.
  await page.check('#groups2 input[value="a14"]');
  assert.equal(await page.isDisabled('#dl2'), false);
  assert.equal(await warn.isVisible(), true, 'the 13-year-old is outside the adults');
  assert.match(await warn.textContent(), /^1 спортсмен не попал ни в одну отмеченную группу\. Он есть/);
  assert.deepEqual(await header(page), [...HEAD, 'Мужчины', 'Женщины', 'Вне групп', ...TAIL, 'МС', 'КМС', 'I', 'III']);
  assert.equal(await text(page, '#p5'), 'Мужчины (14 лет и старше); Женщины (14 лет и старше)');
  assert.equal(await text(page, '#outside summary'), 'Вне групп: 1 спортсмен');
  assert.deepEqual(problems, []);
});

test('both youth groups carry their ages in the clause-7 columns; one alone keeps the plain names', async (t) => {
  const { page, problems } = await openRoster(t);
  await load(page, file('day1.htm'));
  assert.deepEqual(await header(page), [
    ...HEAD,
    'Юниоры',
    'Юниорки',
    'Юноши 14–15',
    'Девушки 14–15',
    'Юноши 12–13',
    'Девушки 12–13',
    ...TAIL,
    'МС',
    'КМС',
    'I',
    'III',
  ]);
  await page.uncheck('#groups2 input[value="y1213"]');
  // The 13-year-old is now outside every group: the outside column and the folded list appear.
  assert.deepEqual(await header(page), [
    ...HEAD,
    'Юниоры',
    'Юниорки',
    'Юноши',
    'Девушки',
    'Вне групп',
    ...TAIL,
    'МС',
    'КМС',
    'I',
    'III',
  ]);
  await page.uncheck('#groups2 input[value="j1618"]');
  await page.check('#groups2 input[value="y1213"]');
  await page.uncheck('#groups2 input[value="y1415"]');
  assert.deepEqual(await header(page), [...HEAD, 'Юноши', 'Девушки', 'Вне групп', ...TAIL, 'МС', 'КМС', 'I', 'III']);
  assert.deepEqual(problems, []);
});

test('coach numbers: negative stores 0, clearing lowers the totals, the focus stays and п.4 follows', async (t) => {
  const { page, problems } = await openRoster(t);
  await load(page, file('day1.htm'), file('day2.HTML'));
  const field = coach(page, 'Дельфин'); // 2 athletes
  await field.focus();
  await page.evaluate(() => {
    document.activeElement.__mark = 'kept';
  });
  const p4 = (total, coaches) =>
    `Всего участников соревнований: ${total} человек. Спортсменов 6 человек, в том числе 3 мужчин, 3 женщин. Представителей, тренеров ${coaches} человек.`;
  const sums = async () => {
    const rows = await teams(page);
    return { grand: rows[1][10], coaches: rows[4][9], total: rows[4][10], p4: await text(page, '#p4') };
  };

  await page.keyboard.type('12');
  assert.deepEqual(await sums(), { grand: '14', coaches: '12', total: '18', p4: p4(18, 12) });
  assert.equal(await page.evaluate(() => document.activeElement.__mark), 'kept', 'the same field keeps the focus');
  // A second club's number adds to the sums; a number above the field's 99 is taken as it is.
  const wave = coach(page, 'СШОР «Волна»');
  await wave.fill('150');
  assert.deepEqual(await sums(), { grand: '14', coaches: '162', total: '168', p4: p4(168, 162) });
  assert.equal((await teams(page))[2][10], '153');
  await wave.fill('');
  assert.deepEqual(
    await sums(),
    { grand: '14', coaches: '12', total: '18', p4: p4(18, 12) },
    'clearing lowers the totals',
  );
  // Negative: stored as 0, which a redraw shows in the field.
  await field.fill('-3');
  assert.deepEqual(await sums(), { grand: '2', coaches: '0', total: '6', p4: p4(6, 0) });
  await page.uncheck('#groups2 input[value="j1618"]');
  await page.check('#groups2 input[value="j1618"]');
  assert.deepEqual((await teams(page))[1][9], { coach: '0' });
  assert.deepEqual((await teams(page))[2][9], { coach: '' }, 'the cleared entry is gone');
  // The field: a number input, 0 to 99, numeric keyboard, named for its club, yellow warning colours.
  const look = await field.evaluate((el) => {
    const s = getComputedStyle(el);
    const probe = document.createElement('div');
    probe.style.color = 'var(--warn)';
    probe.style.background = 'var(--warn-bg)';
    document.body.append(probe);
    const want = getComputedStyle(probe);
    const out = {
      type: el.type,
      min: el.min,
      max: el.max,
      inputMode: el.inputMode,
      label: el.getAttribute('aria-label'),
      width: s.width,
      align: s.textAlign,
      weight: s.fontWeight,
      mono: /mono|Consolas/i.test(s.fontFamily),
      colour: s.color === want.color,
      background: s.backgroundColor === want.backgroundColor,
    };
    probe.remove();
    return out;
  });
  assert.deepEqual(look, {
    type: 'number',
    min: '0',
    max: '99',
    inputMode: 'numeric',
    label: 'Тренеров: Дельфин',
    width: '56px',
    align: 'center',
    weight: '600',
    mono: true,
    colour: true,
    background: true,
  });
  assert.deepEqual(problems, []);
});

test('coach numbers live until the list is empty and count only for the clubs on show', async (t) => {
  const { page, problems } = await openRoster(t);
  await load(page, file('day1.htm'));
  await coach(page, 'Дельфин').fill('2');
  await load(page, file('juniors.html'));
  const rows = await teams(page);
  assert.deepEqual(
    rows.map((r) => r[1]),
    ['Город, спортивное учреждение', 'Дельфин', 'Старт', 'СШОР «Волна»', 'Юность', 'Итого'],
  );
  assert.deepEqual(rows[1][9], { coach: '2' }, 'a second list keeps the numbers');
  await coach(page, 'Юность').fill('3');
  const coachSum = async () => (await teams(page)).at(-1)[9];
  assert.equal(await coachSum(), '5');
  assert.match(await text(page, '#p4'), /тренеров 5 человек\.$/);

  // The juniors' list unticked: Юность is not on show and its 3 no longer count.
  await page.click('#chips2 [role="checkbox"] >> text=juniors.html');
  await page.waitForFunction(() => document.querySelectorAll('#t7 tbody tr').length === 2);
  assert.equal(await coachSum(), '2');
  assert.match(await text(page, '#p4'), /^Всего участников соревнований: 6 человек\..*тренеров 2 человек\.$/);
  await page.click('#chips2 [role="checkbox"] >> text=juniors.html');
  await page.waitForFunction(() => document.querySelectorAll('#t7 tbody tr').length === 4);
  assert.deepEqual((await rowOf(page, 'Юность'))[9], { coach: '3' }, 'back unchanged');
  assert.equal(await coachSum(), '5');

  // Every file removed: the numbers go; the next load starts without them.
  await page.click('#chips2 >> text=Убрать все');
  await page.waitForFunction(() => !document.getElementById('empty2').hidden);
  await load(page, file('day1.htm'), file('juniors.html'));
  const fresh = await teams(page);
  assert.deepEqual(
    fresh.slice(1, -1).map((r) => r[9]),
    [{ coach: '' }, { coach: '' }, { coach: '' }, { coach: '' }],
  );
  assert.equal(await coachSum(), '0');
  assert.deepEqual(problems, []);
});

// The cells of a stored workbook as openpyxl reads them: the formula (when there is one) and the value
// cached with it, by sheet and cell reference.
function workbookCells(path) {
  return JSON.parse(
    python(
      `
import json, sys, openpyxl
path = sys.argv[1] if len(sys.argv) > 1 else sys.stdin.read().strip()
f = openpyxl.load_workbook(path, data_only=False)
v = openpyxl.load_workbook(path, data_only=True)
out = {}
for ws in f.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            cached = v[ws.title][c.coordinate].value
            if isinstance(cached, float) and cached.is_integer():
                cached = int(cached)
            formula = c.value if isinstance(c.value, str) and c.value.startswith('=') else None
            cells[c.coordinate] = {'f': formula, 'v': cached}
    out[ws.title] = cells
print(json.dumps(out, ensure_ascii=False))
`,
      path,
    ),
  );
}

test('saving: the workbook holds the coach numbers on show and recalculates to its stored values', async (t) => {
  const { page, host, problems } = await openRoster(t);
  // An emoji at the page's cut: it is cut by whole characters, never into half a surrogate pair.
  const base = 'Список ' + 'к'.repeat(112) + '😀' + 'к'.repeat(20);
  await load(page, file('day1.htm', base + '.HTML'), file('day2.HTML'), file('juniors.html'));
  await coach(page, 'Дельфин').fill('4');
  await coach(page, 'Юность').fill('7');
  // Юность's list unticked: its 7 is remembered but not on show, so not in the workbook.
  await page.click('#chips2 [role="checkbox"] >> text=juniors.html');
  await page.waitForFunction(() => document.querySelectorAll('#t7 tbody tr').length === 3);
  const sent = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === '/save') sent.push(url.searchParams.get('name'));
  });
  await page.click('#dl2');
  const box = page.locator('#savedbox2');
  await box.waitFor({ state: 'visible' });
  // The page names the workbook after the first ticked list, cut to 120 characters; the Host then keeps
  // at most 120 characters of the whole base name, and fewer where the file system's limit asks it.
  const name = 'П7_П8_' + Array.from(base).slice(0, 120).join('') + '.xlsx';
  assert.ok(name.includes('😀'));
  assert.deepEqual(sent, [name]);
  const path = localPath(await box.locator('.savedpath').textContent());
  assert.equal(path, join(host.dirs.downloads, savedName(name.slice(0, -'.xlsx'.length))));
  assert.equal(await box.getAttribute('data-path'), await box.locator('.savedpath').textContent());
  assert.ok(existsSync(path));

  const cells = workbookCells(path);
  assert.deepEqual(Object.keys(cells), ['П.7 Состав команд', 'П.8 Уровень подготовки', 'Спортсмены']);
  const teamsSheet = cells['П.7 Состав команд'];
  // Row 4 the headings; the clubs from row 5; "Тренеров" is the column after "Спортсменов всего".
  const heads = Object.entries(teamsSheet)
    .filter(([ref]) => /^[A-Z]+4$/.test(ref))
    .map(([, c]) => c.v);
  const coachCol = String.fromCharCode(65 + heads.indexOf('Тренеров'));
  const clubRows = { Дельфин: 5, 'СШОР «Волна»': 6, 'СШОР Волна': 7 };
  for (const [club, row] of Object.entries(clubRows)) assert.equal(teamsSheet[`B${row}`].v, club);
  assert.equal(teamsSheet[`${coachCol}5`].v, 4);
  assert.equal(teamsSheet[`${coachCol}6`], undefined, 'no number typed: an empty cell');
  assert.equal(teamsSheet[`${coachCol}8`].v, 4, 'the total row counts the clubs on show only');
  assert.equal(teamsSheet.B8.v, 'Итого');
  const p4 = Object.values(teamsSheet).find((c) => typeof c.v === 'string' && c.v.startsWith('Всего участников'));
  assert.equal(p4.v, await text(page, '#p4'));
  assert.match(p4.v, /тренеров 4 человек\.$/);
  assert.ok(
    cells['Спортсмены'].A1.v === '№' &&
      Object.keys(cells['Спортсмены']).some((r) => cells['Спортсмены'][r].v === 'КУЗНЕЦОВ, Пётр'),
    'the windows-1251 list decoded',
  );

  // LibreOffice recalculates every formula to the value stored with it.
  const [{ sheets }] = libreOffice([{ file: path }]);
  let formulas = 0;
  for (const [sheet, refs] of Object.entries(cells)) {
    for (const [ref, c] of Object.entries(refs)) {
      if (!c.f) continue;
      formulas++;
      assert.equal(sheets[sheet][ref], c.v === null ? undefined : c.v, `${sheet}!${ref} ${c.f}`);
    }
  }
  assert.ok(formulas > 40, `${formulas} formulas`);

  // A coach number typed after the save hides the box: the path on show would be of an older workbook.
  await coach(page, 'СШОР «Волна»').fill('1');
  assert.equal(await box.isHidden(), true);
  assert.deepEqual(problems, []);
});

test('markup, character references and very long names from a list show as text', async (t) => {
  const { page, problems } = await openRoster(t, { width: 560 });
  await load(page, file('hostile.htm'));
  await page.click('#outside summary');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('#result2 img, #result2 script, #result2 i, #result2 table b').count(), 0);
  assert.equal((await teams(page))[1][1], HOSTILE_CLUB);
  assert.equal(await page.locator('#t7 input.coach').getAttribute('aria-label'), 'Тренеров: ' + HOSTILE_CLUB);
  const outside = await page.$$eval('#outsidetable tr', (rows) =>
    rows.map((r) => [...r.cells].map((c) => c.textContent)),
  );
  assert.deepEqual(outside, [
    ['Фамилия, Имя', 'Пол', 'Возраст', 'Клуб', 'Разряд'],
    [LONG_NAME, 'Ж', '10', HOSTILE_CLUB, 'II'],
    ['МАЛЫШ, Тимур', 'М', '9', HOSTILE_CLUB, HOSTILE_RANK],
    ['БЕЗВОЗРАСТНЫЙ, Ян', 'М', '?', HOSTILE_CLUB, ''],
  ]);
  assert.equal(await text(page, '#outside summary'), 'Вне групп: 3 спортсмена');
  // The only athlete in a group is the one whose name is markup; the page does not widen for the long texts.
  assert.equal(await text(page, '#facts2'), 'Спортсменов: 4Мужчин: 3Женщин: 1Команд: 1Возраст: 9–15 лет');
  assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]), [560, 560]);
  assert.match(HOSTILE_NAME, /^<img/);
  assert.deepEqual(problems, []);
});

test('files that are no athlete lists get their messages; the file list stays', async (t) => {
  const { page, problems } = await openRoster(t);
  await page.setInputFiles('#file2', [
    { name: 'protocol.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4') },
  ]);
  assert.equal(
    await text(page, '#status2'),
    'Выберите HTML-файл со списком спортсменов (.htm или .html). Итоговый протокол (PDF) загружается в первой вкладке.',
  );
  assert.equal(await page.getAttribute('#status2', 'class'), 'status err');
  await load(page, file('not_a_list.htm'));
  assert.equal(
    await text(page, '#status2'),
    'В файле не нашлось спортсменов. Нужен отчёт Splash «Список спортсменов» в формате HTML со столбцами «Имя», «Пол», «Возраст», «Клуб» и разрядом. ' +
      'В файле «not_a_list.htm» не найдено ни одного спортсмена.',
  );
  assert.equal(await page.locator('#empty2').isVisible(), true);
  assert.equal(await page.locator('#result2').isHidden(), true);
  assert.equal(await page.locator('#chips2 [role="checkbox"]').count(), 1);

  // A list that cannot be read undoes its load: the list before it is counted again.
  await load(page, file('day1.htm'));
  assert.equal(await page.locator('#result2').isVisible(), true);
  await load(page, file('bad_reference.htm'));
  assert.equal(
    await text(page, '#status2'),
    'Не удалось прочитать файл «bad_reference.htm»: Недопустимая ссылка на символ: &#x110000;',
  );
  assert.equal(await page.getAttribute('#status2', 'class'), 'status err');
  assert.deepEqual(await page.$$eval('#chips2 .chip-name', (n) => n.map((x) => x.textContent)), [
    'not_a_list.htm',
    'day1.htm',
  ]);
  assert.equal(await page.locator('#result2').isVisible(), true);
  assert.equal((await teams(page)).length, 4);

  // A list over 30 MB is refused before anything is read.
  await dropFiles(page, '#drop2', [{ name: 'big.htm', size: 30 * 1024 * 1024 + 1 }]);
  assert.equal(await text(page, '#status2'), 'Файл «big.htm» слишком большой (30,1 МБ). Допустимо до 30 МБ.');
  assert.equal(await page.locator('#chips2 [role="checkbox"]').count(), 2);
  // The reader's error is logged to the console, as the file list does with every failed read.
  assert.ok(problems.some((p) => /Недопустимая ссылка на символ/.test(p)));
  assert.deepEqual(
    problems.filter((p) => !/Недопустимая ссылка на символ/.test(p)),
    [],
  );
});

test('an athlete list dropped anywhere in the window opens the roster tab and loads there', async (t) => {
  const opened = await openProgram(shared.browser, { contextOptions: { locale: 'ru-RU' } });
  t.after(() => opened.close());
  const { page, problems } = opened;
  const html = Buffer.from(FILES['day1.htm'].bytes).toString('utf8');
  await dropFiles(page, '#pane-pdf', [{ name: 'day1.htm', text: html }]);
  await page.waitForSelector('#result2:not([hidden])');
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  assert.equal(await text(page, '#facts2'), 'Спортсменов: 4Мужчин: 2Женщин: 2Команд: 2Возраст: 13–16 лет');
  assert.deepEqual(problems, []);
});

async function setLang(page, lang) {
  await page.click('#setbtn');
  await page.click(`[data-set-lang="${lang}"]`);
  await page.keyboard.press('Escape');
}

test('a change of language redraws the result in the new language; the form’s headings stay Russian', async (t) => {
  const { page, problems } = await openRoster(t);
  await load(page, file('day1.htm'));
  await page.uncheck('#groups2 input[value="y1213"]');
  await coach(page, 'Дельфин').fill('2');
  await load(page, file('day1.htm'));
  const note = 'Файл «day1.htm» уже есть в списке — второй раз он не добавлен.';
  assert.equal(await text(page, '#status2'), note);
  const ruHead = await header(page);
  const ruLevel = await level(page);

  await setLang(page, 'en');
  assert.equal(await text(page, '#groups2 legend'), 'Age groups of the meet');
  assert.equal(await page.innerHTML('#groups2 label:nth-child(1) span'), '<b>Boys and girls</b> 12–13');
  assert.equal(await text(page, '#facts2'), 'Athletes: 4Men: 2Women: 2Teams: 2Age: 13–16');
  assert.match(
    await text(page, '#warn2'),
    /^1 athlete did not fall into any ticked group\. The athlete is in the teams table in the “Вне групп” column/,
  );
  assert.equal(await text(page, '#outside summary'), 'Outside the groups: 1 athlete');
  assert.deepEqual(await page.$$eval('#outsidetable th', (c) => c.map((x) => x.textContent)), [
    'Name',
    'Sex',
    'Age',
    'Club',
    'Rank',
  ]);
  assert.deepEqual(await header(page), ruHead);
  assert.deepEqual(await level(page), ruLevel);
  assert.equal(await coach(page, 'Дельфин', 'Coaches').count(), 1);
  assert.equal(await coach(page, 'Дельфин', 'Coaches').inputValue(), '2');
  assert.equal(await text(page, '#dl2'), 'Save Excel');
  assert.equal(
    await text(page, '#p4'),
    'Всего участников соревнований: 6 человек. Спортсменов 4 человек, в том числе 2 мужчин, 2 женщин. Представителей, тренеров 2 человек.',
  );
  assert.equal(
    await text(page, '#status2'),
    'The file “day1.htm” is already in the list — it was not added again.',
    'the status line follows the language',
  );

  await setLang(page, 'ru');
  assert.equal(await text(page, '#groups2 legend'), 'Возрастные группы соревнований');
  assert.equal(await page.innerHTML('#groups2 label:nth-child(1) span'), '<b>Юноши и девушки</b> 12–13 лет');
  assert.equal(await text(page, '#facts2'), 'Спортсменов: 4Мужчин: 2Женщин: 2Команд: 2Возраст: 13–16 лет');
  assert.equal(await text(page, '#status2'), note, 'and back');
  assert.equal(await coach(page, 'Дельфин').count(), 1);
  assert.deepEqual(problems, []);
});

test('the layout: groups in columns of at least 220 px; at 560 px the copy buttons go under the lines', async (t) => {
  for (const [width, under] of [
    [1100, false],
    [560, true],
  ]) {
    const { page } = await openRoster(t, { width });
    await load(page, file('day1.htm'));
    const columns = await page.$eval('#groups2 .group-grid', (g) =>
      getComputedStyle(g).gridTemplateColumns.split(' ').map(parseFloat),
    );
    assert.ok(
      columns.every((w) => w >= 220),
      `${width}: ${columns}`,
    );
    const rows = await page.$$eval('#result2 .line-row', (rs) =>
      rs.map((r) => {
        const line = r.querySelector('.line').getBoundingClientRect();
        const button = r.querySelector('button').getBoundingClientRect();
        return { label: r.firstElementChild.getBoundingClientRect().width, under: button.top >= line.bottom - 1 };
      }),
    );
    assert.deepEqual(
      rows.map((r) => r.under),
      [under, under, under],
      `${width}`,
    );
    assert.deepEqual(
      rows.map((r) => r.label),
      [44, 44, 44],
    );
    const [tableWidth, boxWidth] = await page.$eval('#t8', (el) => [
      el.getBoundingClientRect().width,
      el.parentElement.clientWidth,
    ]);
    assert.ok(tableWidth >= boxWidth, `${width}: clause-8 table ${tableWidth} in ${boxWidth}`);
  }
});

test('accessibility: no serious findings with a result, the outside list and the saved-file box on show', async (t) => {
  for (const theme of ['light', 'dark']) {
    for (const lang of ['ru', 'en']) {
      const opened = await openProgram(shared.browser, {
        contextOptions: {
          colorScheme: theme,
          locale: lang === 'en' ? 'en-US' : 'ru-RU',
          viewport: { width: 1100, height: 900 },
        },
      });
      t.after(() => opened.close());
      const { page, problems } = opened;
      await page.click('#tab-roster');
      await setLang(page, lang);
      await load(page, file('day1.htm'), file('hostile.htm'));
      await page.click('#outside summary');
      await page.locator('#t7 input.coach').first().fill('3');
      await page.click('#dl2');
      await page.locator('#savedbox2').waitFor({ state: 'visible' });
      assert.deepEqual(await axeViolations(page, { include: '#pane-roster' }), [], `${theme} ${lang}`);
      // The no-group warning as well.
      for (const id of await boxes(page)) await page.uncheck(`#groups2 input[value="${id}"]`);
      assert.deepEqual(await axeViolations(page, { include: '#pane-roster' }), [], `${theme} ${lang}, no group`);
      assert.deepEqual(problems, []);
    }
  }
});

test('an update file chosen with a list goes to the update hand-over; the list stays unread', async (t) => {
  const web = await startStatic();
  t.after(() => web.close());
  const { context, page, problems } = await openWeb(shared.browser, web.url, { contextOptions: { locale: 'ru-RU' } });
  t.after(() => context.close());
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [
    file('day1.htm'),
    { name: 'Brantelo-2.1.qvrupd', mimeType: 'application/octet-stream', buffer: Buffer.from('update') },
  ]);
  await page.waitForFunction(() => document.getElementById('tab-pdf').getAttribute('aria-selected') === 'true');
  assert.equal(
    await text(page, '#status'),
    'Файлы обновления нужны только программе для Windows. Веб-версия обновляется сама.',
  );
  assert.equal(await page.locator('#chips2 [role="checkbox"]').count(), 0);
  assert.equal(await page.locator('#empty2').isVisible(), false, 'the roster tab is not on show');
  assert.equal(await page.locator('#result2').isHidden(), true);
  assert.deepEqual(problems, []);
});

test('the web version offers the workbook as a download, with the coach numbers on show', async (t) => {
  const web = await startStatic();
  t.after(() => web.close());
  const { context, page, problems } = await openWeb(shared.browser, web.url, {
    contextOptions: { acceptDownloads: true, locale: 'ru-RU' },
  });
  t.after(() => context.close());
  await page.click('#tab-roster');
  await load(page, file('day1.htm'));
  await coach(page, 'Дельфин').fill('6');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dl2')]);
  assert.equal(download.suggestedFilename(), 'П7_П8_day1.xlsx');
  const path = join(tempDir('brantelo-roster-'), download.suggestedFilename());
  await download.saveAs(path);
  const cells = workbookCells(path)['П.7 Состав команд'];
  const row = Object.keys(cells)
    .find((ref) => cells[ref].v === 'Дельфин')
    .slice(1);
  assert.ok(
    Object.entries(cells).some(([ref, c]) => ref.endsWith(row) && c.v === 6 && !c.f),
    'the coach cell of Дельфин holds 6',
  );
  assert.equal(await page.locator('#savedbox2').isHidden(), true);
  assert.deepEqual(problems, []);
});

test('the copy buttons of the report lines copy the line and speak through the roster toast', async (t) => {
  const { page, context, problems } = await openRoster(t);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await load(page, file('day1.htm'));
  await coach(page, 'Дельфин').fill('2');
  for (const id of ['p4', 'p5', 'p11']) {
    await page.click(`#result2 button[data-copy="${id}"]`);
    await page.waitForFunction(() => document.getElementById('toast2').textContent === 'Скопировано');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await text(page, `#${id}`));
    await page.evaluate(() => navigator.clipboard.writeText(''));
  }
  assert.match(await text(page, '#p4'), /тренеров 2 человек\.$/);
  assert.deepEqual(problems, []);
});
