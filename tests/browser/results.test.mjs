// The results tab in a real Chromium served by the real Host: protocols in through the file input and
// drops, every card of the result, the option boxes and their stored setting, the notes, the failures,
// and the change of language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  forAllTests,
  launchBrowser,
  openProgram,
  startHost,
  hostPrefs,
  axeViolations,
  openMenu,
  waitFor,
} from './helpers.mjs';
import { PDF, give, settled, expected } from './results_fixtures.mjs';

// The stored `calc` once the page's settings request has reached the Host (it sends one at a time, so
// the newest may still wait for the one before it): waits up to the usual time for `want`.
async function storedCalc(page, want) {
  await waitFor(async () => (await hostPrefs(page)).calc === want);
  return (await hostPrefs(page)).calc;
}

const shared = forAllTests({ browser: launchBrowser });

const RU = { contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } } };

async function openRu(t, options = {}) {
  const win = await openProgram(shared.browser, { ...RU, ...options, t });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

const text = (page, sel) => page.$eval(sel, (el) => el.textContent.trim());
const visible = (page, sel) => page.$eval(sel, (el) => !el.hidden && el.getClientRects().length > 0);
const facts = (page) => page.$$eval('#facts .fact', (list) => list.map((f) => f.textContent.trim()));
const tiles = (page) =>
  page.$$eval('#ranks .tile', (list) =>
    list.map((x) => [
      x.querySelector('.tilekey').textContent,
      x.querySelector('.tilefig').textContent,
      x.classList.contains('hit'),
    ]),
  );

test('one protocol through the file input: every card of the result', async (t) => {
  const { page, problems } = await openRu(t);
  assert.equal(await visible(page, '#empty'), true);
  assert.equal(await visible(page, '#result'), false);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  const want = await expected(page, [PDF.day]);

  assert.equal(await text(page, '#line'), want.line);
  assert.equal(want.line, 'МСМК 0 (0), МС 0 (0), КМС 1 (1), I разряд 1 (0), II разряд 1 (1), III разряд 0 (0)');
  assert.equal(await visible(page, '#empty'), false);
  assert.deepEqual(await tiles(page), [
    ['МСМК', '0 (0)', false],
    ['МС', '0 (0)', false],
    ['КМС', '1 (1)', true],
    ['I', '1 (0)', true],
    ['II', '1 (1)', true],
    ['III', '0 (0)', false],
  ]);
  // Heats and a final: the heats and "counted" facts and the every-swim box.
  assert.deepEqual(await facts(page), [
    'Личных дистанций: 3',
    'Результатов: 14',
    'из них предварительных: 6',
    'учтено: 12',
    'Спортсменов: 10',
    'Команд: 3',
  ]);
  assert.equal(await visible(page, '#everyswim'), true);
  assert.equal(await visible(page, '#youthset'), false);
  assert.equal(await visible(page, '#miss'), false);

  assert.deepEqual(await page.$$eval('#dsqnums .num', (l) => l.map((n) => n.textContent)), [
    '2всего DSQ',
    '1в личных видах',
    '1в эстафетах',
  ]);
  assert.equal(await text(page, '#dsqline'), want.dsqLine);
  assert.equal(await visible(page, '#dsqlist'), true);
  assert.deepEqual(await page.$$eval('#dsqtable tr', (l) => l.map((r) => [...r.cells].map((c) => c.textContent))), [
    ['№', 'Дистанция', 'Вид', 'Спортсмен / команда', 'Клуб'],
    ['1', 'Юноши, 50m Вольный стиль', 'личный', 'СИДОРОВ Олег', 'СШОР г. Красноярск'],
    ['3', 'Смешанная эстафета 4x50m Вольный стиль', 'эстафета', 'Дельфин', 'г. Ачинск'],
  ]);
  assert.deepEqual(await page.$$eval('#dnsnums .numval', (l) => l.map((n) => n.textContent)), [
    '3',
    '2',
    '1',
    '2',
    '1',
  ]);
  assert.equal(await text(page, '#dnsline'), want.dnsLine);
  const dnsRows = await page.$$eval('#dnstable tr', (l) => l.map((r) => [...r.cells].map((c) => c.textContent)));
  assert.deepEqual(dnsRows[0], ['№', 'Дистанция', 'Заплыв', 'Отметка', 'Спортсмен / команда', 'Клуб']);
  assert.equal(dnsRows.length, 1 + 4);
  assert.ok(dnsRows.some((r) => r[3] === 'DNF'));
  assert.ok(
    dnsRows.some((r) => r[4] === 'Юность эстафета'),
    JSON.stringify(dnsRows),
  );
  assert.ok(
    dnsRows.some((r) => r[2] === 'финал'),
    'a record without a phase shows the final',
  );

  // The club table: muted dashes, green cells, the total row.
  const clubs = await page.$$eval('#clubtable tr', (l) =>
    l.map((r) => [...r.cells].map((c) => [c.textContent, c.className])),
  );
  assert.equal(
    clubs[0].map((c) => c[0]).join('|'),
    'Клуб|Город|МСМКвып. (подтв.)|МСвып. (подтв.)|КМСвып. (подтв.)|Iвып. (подтв.)|IIвып. (подтв.)|IIIвып. (подтв.)|Итоговып. (подтв.)',
  );
  assert.equal(clubs.length, 1 + want.clubs + 1);
  const total = clubs[clubs.length - 1];
  assert.deepEqual(
    total.map((c) => c[0]),
    ['Итого', '', '—', '—', '1 (1)', '1 (0)', '1 (1)', '—', '3 (2)'],
  );
  assert.equal(total[2][1], 'muted');
  assert.equal(total[4][1], 'good');
  assert.equal(await page.$eval('#clubtable tr.total', (r) => getComputedStyle(r.cells[0]).fontWeight), '700');

  // The reprinted long event: its note in the status line.
  assert.equal(
    await text(page, '#status'),
    'В протоколе одна и та же дистанция напечатана под двумя номерами (17 и 117) с одним и тем же списком. Она учтена один раз: убрано результатов — 2, DSQ — 0, неявок — 1.',
  );
  assert.deepEqual(problems, []);
});

test('a morning and a whole-day protocol dropped on the zone: the overlap note and the repeats fact', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'drop', [
    { name: 'morning.pdf', bytes: PDF.morning },
    { name: 'day.pdf', bytes: PDF.day },
  ]);
  await settled(page);
  const want = await expected(page, [PDF.morning, PDF.day]);
  assert.equal(await text(page, '#line'), want.line);
  assert.ok((await facts(page)).includes(`повторов из других файлов убрано: ${want.dups.rows}`));
  assert.ok(want.dups.rows > 0);
  assert.equal(
    await text(page, '#status'),
    `Загруженные файлы пересекаются: одни и те же заплывы есть в нескольких файлах (например, протокол утра и протокол всего дня). Повторы учтены один раз: убрано результатов — ${want.dups.rows}, DSQ — ${want.dups.dsq}, неявок — ${want.dups.dns}. ` +
      'В протоколе одна и та же дистанция напечатана под двумя номерами (17 и 117) с одним и тем же списком. Она учтена один раз: убрано результатов — 2, DSQ — 0, неявок — 1.',
  );
  assert.deepEqual(await page.$$eval('#chips .chip-name', (l) => l.map((n) => n.textContent)), [
    'morning.pdf',
    'day.pdf',
  ]);

  // Unticking the morning file counts the day alone, without reading anything again.
  await page.click('#chips .chip-file >> nth=0');
  await page.waitForFunction(() => !/повторов/.test(document.getElementById('facts').textContent));
  assert.equal(await text(page, '#line'), (await expected(page, [PDF.day])).line);

  // The same bytes again under another name: known by their digest, although the reader took them over.
  await give(page, 'input', [{ name: 'day-copy.pdf', bytes: PDF.day }]);
  await page.waitForFunction(() => /day-copy\.pdf/.test(document.getElementById('status').textContent));
  assert.equal(await text(page, '#status'), '«day-copy.pdf» — тот же файл, что и «day.pdf», он уже в списке.');
  assert.deepEqual(await page.$$eval('#chips .chip-name', (l) => l.map((n) => n.textContent)), [
    'morning.pdf',
    'day.pdf',
  ]);
  assert.deepEqual(problems, []);
});

test('a PDF dropped anywhere in the window goes to the results tab', async (t) => {
  const { page } = await openRu(t);
  await page.click('#tab-roster');
  await give(page, 'window', [{ name: 'DAY.PDF', bytes: PDF.day, type: '' }]);
  await settled(page);
  assert.equal(await page.getAttribute('#tab-pdf', 'aria-selected'), 'true');
  assert.equal(await visible(page, '#result'), true);
});

test('every swim counts separately when asked; the count follows every option at once', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  const steps = [
    [() => page.check('#everyswim'), { everySwim: true }],
    [() => page.check('#bytime'), { everySwim: true, adultByTime: true }],
    [() => page.selectOption('#pool', '50'), { everySwim: true, adultByTime: true, pool: 50 }],
  ];
  const wants = [];
  for (const [, opts] of steps) wants.push((await expected(page, [PDF.day], opts)).line);
  assert.notEqual(wants[0], wants[1]);
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  for (const [i, [act]] of steps.entries()) {
    await act();
    assert.equal(await text(page, '#line'), wants[i], String(i));
    assert.ok((await facts(page)).includes('учтено: 14'));
  }
  // Neither every swim nor the pool is stored; no file is read again. (The reading of the expected lines
  // above may leave a spare PDF worker starting for the next reading: its script is no file of the user.)
  assert.equal(await storedCalc(page, 't'), 't');
  assert.deepEqual(
    requests.filter((p) => !['/prefs', '/prefs.js', '/pdf.worker.min.mjs'].includes(p)),
    [],
  );
  await page.uncheck('#bytime');
  assert.equal(await storedCalc(page, ''), '');
  assert.deepEqual(problems, []);
});

test('the youth box adds three tiles and columns, stores "y", and is still ticked after a restart', async (t) => {
  const first = await startHost();
  t.after(() => first.stop());
  const win = await openProgram(shared.browser, { host: first, ...RU });
  const { page } = win;
  await page.waitForFunction(() => !!window.pdfjsLib);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  await page.check('#youth');
  assert.deepEqual(
    (await tiles(page)).map((x) => x[0]),
    ['МСМК', 'МС', 'КМС', 'I', 'II', 'III', 'I юн.', 'II юн.', 'III юн.'],
  );
  assert.equal(await page.$$eval('#clubtable thead th', (l) => l.length), 2 + 9 + 1);
  assert.equal(await text(page, '#line'), (await expected(page, [PDF.day], { youth: true })).line);
  assert.equal(await visible(page, '#youthset'), true);
  assert.equal(await storedCalc(page, 'y'), 'y');
  await win.close();
  await first.stop();

  // The same data folder, a new run of the program.
  const second = await startHost({ env: { XDG_DATA_HOME: join(first.dirs.home, '.local', 'share') } });
  t.after(() => second.stop());
  const again = await openProgram(shared.browser, { host: second, ...RU });
  t.after(() => again.close());
  assert.equal(await again.page.isChecked('#youth'), true);
  assert.equal(await again.page.isChecked('#bytime'), false);
  assert.equal(await again.page.isChecked('#everyswim'), false);
});

test('ranks by time: the pool list and every sentence of its note', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [{ name: 'bytime.pdf', bytes: PDF.bytime }]);
  await settled(page);
  assert.equal(await visible(page, '#youthset'), false);
  const ALWAYS =
    'Разряд, проставленный в протоколе, главнее; по времени определяется только там, где в протоколе пусто. Таблица нормативов — russwimming.ru, 2026 год.';
  const steps = [
    [() => page.check('#youth'), { youth: true }],
    [() => page.selectOption('#pool', '25'), { youth: true, pool: 25 }],
    [() => page.check('#bytime'), { youth: true, adultByTime: true, pool: 25 }],
    [() => page.uncheck('#youth'), { adultByTime: true, pool: 25 }],
  ];
  const seen = new Set();
  for (const [act, opts] of steps) {
    await act();
    const { youthInfo: yi, line } = await expected(page, [PDF.bytime], opts);
    const want = [];
    if (opts.youth) want.push(`Юношеские разряды: из протокола — ${yi.printed}, определено по времени — ${yi.byTime}.`);
    if (opts.adultByTime) want.push(`Взрослых разрядов определено по времени — ${yi.adultByTime}.`);
    // The nouns agree with the counts (the fixture's counts are 2, 3 or 4, or 1).
    const few = (n) => n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20);
    const one = (n) => n % 10 === 1 && n % 100 !== 11;
    if (yi.noPool > 0)
      want.push(
        `В протоколе не указана длина бассейна — выберите её, и программа определит разряд по времени ещё у ${yi.noPool} ${one(yi.noPool) ? 'результата' : 'результатов'}.`,
      );
    if (yi.adult > 0)
      want.push(
        one(yi.adult)
          ? `Ещё ${yi.adult} результат без разряда в протоколе по таблице соответствует взрослому разряду — он не добавлен. Чтобы добавить, включите галочку «Определять взрослые разряды по времени».`
          : `Ещё ${yi.adult} ${few(yi.adult) ? 'результата' : 'результатов'} без разряда в протоколе по таблице соответствуют взрослым разрядам — они не добавлены. Чтобы добавить, включите галочку «Определять взрослые разряды по времени».`,
      );
    if (yi.unknown > 0) want.push(`Не удалось определить по времени: ${yi.unknown} (такой дистанции нет в таблице).`);
    want.push(ALWAYS);
    want.forEach((s) => seen.add(s.slice(0, 12)));
    assert.equal(await text(page, '#youthnone'), want.join(' '), JSON.stringify(opts));
    assert.equal(await text(page, '#line'), line);
    assert.equal(await page.$eval('#pool option', (o) => o.textContent), 'в протоколе не указан — выберите');
  }
  assert.equal(seen.size, 6, 'every sentence was shown');
  assert.deepEqual(problems, []);
});

test('the pool list names the lengths in the protocols', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  await page.check('#bytime');
  assert.equal(await page.$eval('#pool option', (o) => o.textContent), 'как в протоколе (25 м)');
  assert.deepEqual(await page.$$eval('#pool option', (l) => l.map((o) => [o.value, o.textContent])), [
    ['0', 'как в протоколе (25 м)'],
    ['25', '25 м'],
    ['50', '50 м'],
  ]);
});

test('failures: no PDF, a scan, a letter, 3001 pages, a damaged file; the list is kept', async (t) => {
  const { page, problems } = await openRu(t);
  const statusIs = async (want) => {
    await page.waitForFunction((w) => document.getElementById('status').textContent === w, want, { timeout: 30_000 });
    assert.equal(await page.getAttribute('#status', 'class'), 'status err');
  };
  await give(page, 'input', [{ name: 'list.html', bytes: Buffer.from('<html></html>'), type: 'text/html' }]);
  await statusIs('Выберите файл PDF с итоговым протоколом. Список спортсменов (HTML) загружается во второй вкладке.');

  await give(page, 'input', [{ name: 'scan.pdf', bytes: PDF.scan }]);
  await statusIs(
    'В этом PDF нет текста — похоже, это скан. Нужен протокол, выгруженный из Splash Meet Manager. ' +
      'В файле «scan.pdf» не найдено ни одной строки протокола.',
  );
  assert.equal(await visible(page, '#empty'), true);

  await give(page, 'input', [{ name: 'letter.pdf', bytes: PDF.letter }]);
  await statusIs(
    'Не нашёл ни одного результата. Проверьте, что это итоговый протокол Splash Meet Manager с колонками «Время» и «Разряд». ' +
      'В файле «letter.pdf» не найдено ни одной строки протокола.',
  );

  await give(page, 'input', [{ name: 'big.pdf', bytes: PDF.pages3001 }]);
  await statusIs(
    'Не удалось прочитать «big.pdf»: в файле 3001 страниц, это не похоже на протокол (допустимо до 3000). Попробуйте выгрузить протокол заново.',
  );
  assert.deepEqual(await page.$$eval('#chips .chip-name', (l) => l.map((n) => n.textContent)), [
    'scan.pdf',
    'letter.pdf',
  ]);

  await give(page, 'input', [{ name: 'broken.pdf', bytes: PDF.broken }]);
  await page.waitForFunction(() =>
    /^Не удалось прочитать «broken\.pdf»: файл повреждён \(.+[^.]\)\. Попробуйте выгрузить протокол заново\.$/.test(
      document.getElementById('status').textContent,
    ),
  );
  assert.deepEqual(await page.$$eval('#chips .chip-name', (l) => l.map((n) => n.textContent)), [
    'scan.pdf',
    'letter.pdf',
  ]);
  assert.equal(await visible(page, '#readbar'), false);
  // Only the reader's own failures were logged.
  assert.ok(
    problems.every((p) => /console:/.test(p)),
    problems.join('\n'),
  );
});

test('no achieved rank anywhere: the error, and the result stays on show', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'noranks.pdf', bytes: PDF.noRanks }]);
  await settled(page);
  assert.equal(await visible(page, '#result'), true);
  assert.equal(await page.getAttribute('#status', 'class'), 'status err');
  assert.match(
    await text(page, '#status'),
    /^В этом протоколе ни у одного результата не проставлен выполненный разряд/,
  );
});

test('text from a protocol is shown as text, never as markup', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [{ name: '<i>x</i>.pdf', bytes: PDF.hostile }]);
  await settled(page);
  assert.equal(await page.$$eval('#result img, #result script, #result i, #result u, #chips i', (l) => l.length), 0);
  const all = await page.$eval('#result', (el) => el.textContent);
  assert.match(all, /<script>x<\/script>/);
  assert.match(all, /<i>Дельфин<\/i>|СШОР & "Co"/);
  assert.equal(await page.$eval('#chips .chip-name', (n) => n.textContent), '<i>x</i>.pdf');
  assert.deepEqual(problems, []);
});

test('an update file dropped with two protocols: neither protocol is read', async (t) => {
  const { page } = await openRu(t);
  const files = [
    { name: 'day.pdf', bytes: PDF.day },
    { name: 'page.qvrupd', bytes: Buffer.from('not a real update'), type: '' },
    { name: 'morning.pdf', bytes: PDF.morning },
  ];
  for (const how of ['input', 'drop', 'window']) {
    await give(page, how, files);
    await page.waitForTimeout(400);
    assert.equal(await page.$$eval('#chips .chip', (l) => l.length), 0, how);
    assert.equal(await visible(page, '#result'), false, how);
    assert.doesNotMatch((await page.textContent('#status')) || '', /Читаю/, how);
  }
});

test('the change of language redraws the result and its notes; the report lines stay Russian', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [
    { name: 'morning.pdf', bytes: PDF.morning },
    { name: 'day.pdf', bytes: PDF.day },
  ]);
  await settled(page);
  const line = await text(page, '#line');
  const rounds = () => page.$$eval('#dnstable tbody tr', (l) => l.map((r) => r.cells[2].textContent));
  assert.deepEqual(await rounds(), ['предварительный', 'финал', 'финал', 'финал']);
  await openMenu(page);
  await page.click('[data-set-lang="en"]');
  assert.equal(await text(page, '#line'), line);
  // The rounds the stage headings name are the interface's words; the report lines stay as they were.
  assert.deepEqual(await rounds(), ['heats', 'final', 'final', 'final']);
  assert.equal((await facts(page))[0], 'Individual events: 3');
  assert.match(
    await text(page, '#status'),
    /^The loaded files overlap: .* The protocol prints the same event under two numbers \(17 and 117\)/,
  );
  assert.equal(await page.$eval('#ranks .tilecap', (n) => n.textContent), 'new (conf.)');
  assert.equal(await text(page, '#dl'), 'Save Excel');
  assert.equal(await page.$eval('#dsqtable th', (n) => n.textContent), 'No.');
  assert.equal(
    await text(page, '#filesnote'),
    'A tick on a file means it is included in the calculation; the cross removes the file from the list.',
  );
  assert.match(await text(page, '#dsqline'), /^Во время соревнований/);
  await openMenu(page);
  await page.click('[data-set-lang="ru"]');
  assert.equal((await facts(page))[0], 'Личных дистанций: 3');
  assert.deepEqual(problems, []);
});

test('the reading status shows the file and the page reached, and a progress bar', async (t) => {
  const { page } = await openRu(t);
  const { makeProtocol } = await import('../../bench/make_protocol.mjs');
  const { linesPdf } = await import('../fixtures/pdf_writer.mjs');
  const big = linesPdf(makeProtocol(120, 30, 5));
  const seen = [];
  await page.exposeFunction('__seen', (s, bar) => seen.push([s, bar]));
  await page.evaluate(() => {
    new MutationObserver(() => {
      const s = document.getElementById('status');
      const bar = document.getElementById('readbar');
      window.__seen(s.textContent, bar.hidden ? null : bar.firstElementChild.style.width);
    }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
  });
  await give(page, 'input', [
    { name: 'a.pdf', bytes: big },
    { name: 'b.pdf', bytes: PDF.day },
  ]);
  await settled(page);
  await page.waitForTimeout(200);
  const progress = seen.filter(([s]) => /стр\./.test(s));
  assert.ok(progress.length >= 2, JSON.stringify(seen));
  for (const [s, bar] of progress) {
    assert.match(s, /^Читаю протокол… файл [12] из 2, стр\. \d+ из \d+$/);
    assert.notEqual(bar, null);
  }
  assert.ok(progress.some(([s]) => /^Читаю протокол… файл 1 из 2, стр\. \d+ из \d+$/.test(s)));
  assert.ok(progress.some(([s]) => s === 'Читаю протокол… файл 2 из 2, стр. 1 из 1'));
  assert.equal(await visible(page, '#readbar'), false);
});

test('accessibility of the tab with a result on show', async (t) => {
  const { page } = await openRu(t);
  assert.deepEqual(await axeViolations(page), []);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  await page.check('#youth');
  await page.click('#dsqlist summary');
  assert.deepEqual(await axeViolations(page), []);
});
