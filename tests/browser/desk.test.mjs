// The page at the desk, in a real Chromium served by the real Host (and the web version): files dropped
// on the other tab's zone, the settings menu and the focus, what a screen reader hears while a protocol
// is read, the names of controls, the coach fields, the update outcome without a footer, and axe-core
// without exceptions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { forAllTests, launchBrowser, openProgram, openWeb, startStatic, openMenu, axeViolations } from './helpers.mjs';
import { PDF, give, settled, b64 } from './results_fixtures.mjs';
import { rosterTabFixtures } from '../fixtures/roster/make.mjs';

const shared = forAllTests({ browser: launchBrowser, web: startStatic });
const RU = { contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } } };
const LISTS = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));

async function openRu(t, options = {}) {
  const win = await openProgram(shared.browser, { ...RU, ...options, t });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

const text = (page, sel) => page.$eval(sel, (el) => el.textContent.trim());
const chipNames = (page, sel) => page.$$eval(`${sel} .chip-name`, (l) => l.map((n) => n.textContent));
const selectedTab = (page) => page.$eval('[role="tab"][aria-selected="true"]', (b) => b.id);

// Drops files ({ name, bytes, type }) on the element `selector` names.
async function dropOn(page, selector, files) {
  await page.evaluate(
    ({ selector, files }) => {
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
      const target = document.querySelector(selector);
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }
    },
    { selector, files: files.map((f) => ({ name: f.name, data: b64(f.bytes) })) },
  );
}

// The accessible name Chromium computes for the element `selector` names.
async function accessibleName(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  await cdp.detach();
  return nodes[0]?.name?.value ?? '';
}

async function setLang(page, lang) {
  await openMenu(page);
  await page.click(`[data-set-lang="${lang}"]`);
  await page.keyboard.press('Escape');
}

test('a list dropped on the protocol zone goes to the roster tab, a protocol on the list zone to the results tab', async (t) => {
  const { page, problems } = await openRu(t);
  await dropOn(page, '#drop', [{ name: 'day1.htm', bytes: LISTS['day1.htm'].bytes }]);
  await page.waitForSelector('#result2:not([hidden])');
  assert.equal(await selectedTab(page), 'tab-roster');
  assert.deepEqual(await chipNames(page, '#chips2'), ['day1.htm']);
  assert.deepEqual(await chipNames(page, '#chips'), []);
  assert.equal(await page.$eval('#status', (n) => n.hidden), true, 'no "choose a PDF" message on the results tab');

  await dropOn(page, '#drop2', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  assert.equal(await selectedTab(page), 'tab-pdf');
  assert.deepEqual(await chipNames(page, '#chips'), ['day.pdf']);
  assert.deepEqual(await chipNames(page, '#chips2'), ['day1.htm']);
  assert.equal(await page.$eval('#drop2', (z) => z.classList.contains('over')), false);
  assert.deepEqual(problems, []);
});

test('the settings menu closes when the focus leaves it; a click inside keeps it', async (t) => {
  const { page } = await openRu(t);
  await openMenu(page);
  await page.click('#setmenu .menuhead');
  assert.equal(await page.isVisible('#setmenu'), true, 'a click on the heading keeps the menu');
  await page.focus('#supportbtn');
  await page.keyboard.press('Tab');
  assert.equal(await page.isHidden('#setmenu'), true);
  assert.equal(await page.getAttribute('#setbtn', 'aria-expanded'), 'false');

  await openMenu(page);
  await page.focus('[data-set-theme="light"]');
  await page.keyboard.press('Tab');
  assert.equal(await page.isVisible('#setmenu'), true, 'moving inside the menu keeps it');
  // The focus put on a control outside the menu in any other way closes it too.
  await page.focus('#tab-pdf');
  assert.equal(await page.isHidden('#setmenu'), true);
});

test('while a protocol is read the live region speaks its start and its end, never the page counter', async (t) => {
  const { page } = await openRu(t);
  const { makeProtocol } = await import('../../bench/make_protocol.mjs');
  const { linesPdf } = await import('../fixtures/pdf_writer.mjs');
  const big = linesPdf(makeProtocol(120, 30, 5));
  await page.evaluate(() => {
    // What a live region gives a screen reader: its text without the parts hidden from it.
    const spoken = (el) => {
      const copy = el.cloneNode(true);
      for (const n of copy.querySelectorAll('[aria-hidden="true"]')) n.remove();
      return copy.textContent;
    };
    window.__spoken = [];
    window.__shown = [];
    const lines = [...document.querySelectorAll('[role="status"], [aria-live]')].filter((n) => n.closest('#pane-pdf'));
    const observer = new MutationObserver(() => {
      for (const n of lines) {
        const said = n.hidden ? '' : spoken(n);
        if (said && window.__spoken.at(-1) !== said) window.__spoken.push(said);
      }
      window.__shown.push(document.getElementById('status').textContent);
    });
    for (const n of lines) observer.observe(n, { childList: true, characterData: true, subtree: true });
  });
  await give(page, 'input', [
    { name: 'a.pdf', bytes: big },
    { name: 'b.pdf', bytes: PDF.day },
  ]);
  await settled(page);
  await page.waitForFunction(() => document.getElementById('readdone').textContent !== '');
  const spoken = await page.evaluate(() => window.__spoken);
  const shown = await page.evaluate(() => window.__shown);
  assert.ok(
    shown.some((s) => /^Читаю протокол… файл 1 из 2, стр\. \d+ из \d+$/.test(s)),
    'the counter is on show',
  );
  // The start, each file, then only what the end has to say: no page number is ever spoken.
  assert.deepEqual(spoken.slice(0, 3), [
    'Читаю протокол…',
    'Читаю протокол… файл 1 из 2,',
    'Читаю протокол… файл 2 из 2,',
  ]);
  assert.equal(spoken.at(-1), 'Протокол прочитан.');
  assert.ok(
    spoken.every((s) => !/стр\./.test(s)),
    JSON.stringify(spoken),
  );
});

test('controls are told apart: the file inputs by their headings, the copy buttons by what they copy', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [
    { name: 'day1.htm', mimeType: 'text/html', buffer: Buffer.from(LISTS['day1.htm'].bytes) },
  ]);
  await page.waitForSelector('#result2:not([hidden])');
  // The names on each tab, read while the tab is shown (a hidden tab's controls have none).
  const names = async () => {
    const out = [];
    for (const [tab, input] of [
      ['#tab-pdf', '#file'],
      ['#tab-roster', '#file2'],
    ]) {
      await page.click(tab);
      out.push(await accessibleName(page, input));
      const pane = await page.$eval(tab, (b) => '#' + b.getAttribute('aria-controls'));
      for (const id of await page.$$eval(`${pane} [data-copy]`, (l) => l.map((b) => b.getAttribute('data-copy')))) {
        const name = await accessibleName(page, `[data-copy="${id}"]`);
        // Every name holds the button's visible text, so that speech input finds it.
        assert.ok(name.startsWith(await text(page, `[data-copy="${id}"]`)), name);
        out.push(name);
      }
    }
    return out;
  };
  assert.deepEqual(await names(), [
    'Перетащите PDF итогового протокола сюда или нажмите, чтобы выбрать',
    'Копировать строку п.10',
    'Копировать строку п.17',
    'Копировать строку неявок',
    'Перетащите HTML со списком спортсменов сюда или нажмите, чтобы выбрать',
    'Копировать строку п.4',
    'Копировать строку п.5',
    'Копировать строку п.11',
  ]);
  await setLang(page, 'en');
  assert.deepEqual(await names(), [
    'Drop the final results PDF here or click to choose',
    'Copy line of item 10',
    'Copy line of item 17',
    'Copy line of no-shows',
    'Drop the HTML athlete list here or click to choose',
    'Copy the item 4 line',
    'Copy the item 5 line',
    'Copy the item 11 line',
  ]);
});

test('a coach field left with a number the totals read otherwise shows what is counted', async (t) => {
  const { page } = await openRu(t);
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [
    { name: 'day1.htm', mimeType: 'text/html', buffer: Buffer.from(LISTS['day1.htm'].bytes) },
  ]);
  await page.waitForSelector('#result2:not([hidden])');
  const field = page.locator('#t7 input.coach').first();
  const coachSum = () => text(page, '#t7 .coachsum');
  for (const [typed, shown, sum] of [
    ['-3', '0', '0'],
    ['2.7', '2', '2'],
    ['+4', '4', '4'],
    ['', '', '0'],
  ]) {
    await field.fill(typed);
    assert.equal(await coachSum(), sum, `the total for ${typed}`);
    await page.keyboard.press('Tab');
    assert.equal(await field.inputValue(), shown, `${typed} is shown as ${shown}`);
    assert.equal(await coachSum(), sum);
  }
});

test('without a version reply, the outcome of a dropped update is shown in the tab in view', async (t) => {
  const { page } = await openRu(t, { init: (context) => context.route('**/version', (r) => r.abort()) });
  assert.equal(await page.isHidden('#appfoot'), true);
  await page.click('#tab-roster');
  await dropOn(page, '.explain', [{ name: 'Обновление.qvrupd', bytes: Buffer.from('not an update') }]);
  await page.waitForSelector('#status2.err:not([hidden])');
  assert.match(await text(page, '#status2'), /^Обновление не принято|^Не удалось установить обновление/);
  assert.equal(await selectedTab(page), 'tab-roster');
  assert.equal(await page.$eval('#updstatus', (n) => n.hidden), true);
  // The outcome follows a change of language.
  await setLang(page, 'en');
  assert.match(await text(page, '#status2'), /^The update was not accepted\. |^The update could not be installed: /);
});

test('axe-core finds nothing of any impact: program and web version, both tabs, with results', async (t) => {
  const { page } = await openRu(t);
  assert.deepEqual(await axeViolations(page), []);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  assert.deepEqual(await axeViolations(page), []);
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [
    { name: 'day1.htm', mimeType: 'text/html', buffer: Buffer.from(LISTS['day1.htm'].bytes) },
  ]);
  await page.waitForSelector('#result2:not([hidden])');
  assert.deepEqual(await axeViolations(page), []);
  await openMenu(page);
  assert.deepEqual(await axeViolations(page), []);

  const web = await openWeb(shared.browser, shared.web.url, RU);
  t.after(() => web.context.close());
  assert.deepEqual(await axeViolations(web.page), []);
  await web.page.click('#tab-roster');
  assert.deepEqual(await axeViolations(web.page), []);
});

// Where a cell stands in its table box: its left and right edges against the box's visible area.
const placeIn = (page, selector) =>
  page.$eval(selector, (cell) => {
    const box = cell.closest('.tablebox').getBoundingClientRect();
    const r = cell.getBoundingClientRect();
    return { left: r.left - box.left, right: box.right - r.right, width: r.width };
  });

test('the club table of the results fits a 1280 px window; with youth ranks in a narrow one, club and city stay in view', async (t) => {
  const { printProtocol } = await import('./print_fixtures.mjs');
  const { page } = await openRu(t, { contextOptions: { locale: 'ru-RU', viewport: { width: 1280, height: 900 } } });
  await give(page, 'input', [{ name: 'края.pdf', bytes: printProtocol() }]);
  await settled(page);
  const fits = await page.$eval('#clubtable', (t) => t.scrollWidth <= t.parentElement.clientWidth);
  assert.equal(fits, true, 'no sideways scroll');
  assert.ok((await placeIn(page, '#clubtable thead th:last-child')).right >= 0, '"Итого" in view');

  await page.setViewportSize({ width: 560, height: 900 });
  await page.check('#youth');
  await page.waitForFunction(() => document.querySelector('#clubtable .stuck'));
  const box = '#clubs .tablebox';
  assert.ok(await page.$eval(box, (b) => b.scrollWidth > b.clientWidth), 'the table scrolls sideways');
  await page.$eval(box, (b) => b.scrollTo(b.scrollWidth, 0));
  await page.waitForTimeout(100);
  const club = await placeIn(page, '#clubtable tbody tr:nth-child(5) td:nth-child(1)');
  const city = await placeIn(page, '#clubtable tbody tr:nth-child(5) td:nth-child(2)');
  const head = await placeIn(page, '#clubtable thead th:nth-child(2)');
  assert.ok(Math.abs(club.left) < 1.5, `the club at the left edge (${club.left})`);
  // No gap between the two, where what scrolls beneath would show.
  assert.ok(Math.abs(city.left - club.left - club.width) < 0.1, `the city beside it (${city.left - club.width})`);
  assert.ok(Math.abs(head.left - city.left) < 0.1, 'and its heading above it');
  assert.ok((await placeIn(page, '#clubtable thead th:last-child')).right >= -1, 'the last column reached');
});

test('clause 7 with three groups: a focused coach field is in view with its number and club beside it', async (t) => {
  const { page } = await openRu(t, { contextOptions: { locale: 'ru-RU', viewport: { width: 1280, height: 900 } } });
  await page.click('#tab-roster');
  await page.setInputFiles(
    '#file2',
    ['day1.htm', 'day2.HTML', 'juniors.html'].map((n) => ({
      name: n,
      mimeType: 'text/html',
      buffer: Buffer.from(LISTS[n].bytes),
    })),
  );
  await page.waitForSelector('#result2:not([hidden])');
  assert.deepEqual(await page.$$eval('#groups2 input:checked', (l) => l.map((b) => b.value)), [
    'y1213',
    'y1415',
    'j1618',
  ]);
  assert.ok(await page.$eval('#t7', (t) => t.scrollWidth > t.parentElement.clientWidth), 'wider than its box');
  await page.waitForFunction(() => document.querySelector('#t7 .stuck'));
  const rows = await page.$$eval('#t7 tbody tr', (l) => l.length);
  // Into the first field by the keyboard, then from field to field.
  await page.focus('#t7h');
  await page.$eval('#t7', (t) => t.parentElement.scrollTo(0, 0));
  await page.locator('#t7 input.coach').first().focus();
  for (let row = 1; row <= rows; row++) {
    await page.waitForTimeout(50);
    const field = await placeIn(page, `#t7 tbody tr:nth-child(${row}) input.coach`);
    const number = await placeIn(page, `#t7 tbody tr:nth-child(${row}) td:nth-child(1)`);
    const club = await placeIn(page, `#t7 tbody tr:nth-child(${row}) td:nth-child(2)`);
    assert.ok(field.right >= 0, `row ${row}: the field is not cut off at the right`);
    assert.ok(field.left >= club.left + club.width - 1, `row ${row}: the field is clear of the club column`);
    assert.ok(
      Math.abs(number.left) < 1.5 && Math.abs(club.left - number.left - number.width) < 1.5,
      `row ${row}: number and club in view`,
    );
    await page.keyboard.press('Tab');
  }
  // A figure typed while the box is scrolled redraws the table: the columns are measured again where
  // they stand, not where their sticking has moved them.
  await page.locator('#t7 input.coach').last().fill('4');
  await page.waitForTimeout(100);
  const number = await placeIn(page, '#t7 thead th:nth-child(1)');
  const club = await placeIn(page, '#t7 thead th:nth-child(2)');
  assert.ok(Math.abs(number.left) < 1.5, `the number's heading at the left edge (${number.left})`);
  const gap = club.left - number.left - number.width;
  assert.ok(Math.abs(gap) < 0.1, `the club's heading beside it (${gap})`);
});

test('in a narrow window a club of a very long name does not stick: the other columns can be scrolled into view', async (t) => {
  const { page } = await openRu(t, { contextOptions: { locale: 'ru-RU', viewport: { width: 560, height: 900 } } });
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', {
    name: 'hostile.htm',
    mimeType: 'text/html',
    buffer: Buffer.from(LISTS['hostile.htm'].bytes),
  });
  await page.waitForSelector('#result2:not([hidden])');
  await page.waitForTimeout(200);
  const club = await placeIn(page, '#t7 thead th:nth-child(2)');
  const box = await page.$eval('#t7', (table) => table.parentElement.clientWidth);
  assert.ok(club.width > 0.75 * box, `the club column takes most of the box (${club.width} of ${box} px)`);
  assert.equal(await page.$$eval('#t7 .stuck', (l) => l.length), 0, 'nothing sticks');
  await page.$eval('#t7', (table) => table.parentElement.scrollTo(table.scrollWidth, 0));
  await page.waitForTimeout(100);
  const last = await placeIn(page, '#t7 thead th:last-child');
  assert.ok(last.left >= 0 && last.right >= -1, 'the last column in view');

  // In a wide window the same columns stick again.
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForFunction(() => document.querySelector('#t7 .stuck'));
});

test('a program without a support address: the form says so as soon as it opens, and cannot send', async (t) => {
  const { page } = await openRu(t, { hostOptions: { env: { BRANTELO_SUPPORT_URL: '' } } });
  await page.waitForSelector('#appfoot:not([hidden])');
  const posts = [];
  page.on('request', (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/support' && posts.push(r));
  await openMenu(page);
  await page.click('#supportbtn');
  await page.waitForSelector('#supdlg[open]');
  assert.equal(
    await text(page, '#sup-status'),
    'В этой сборке программы не указан адрес сервера. Скачайте программу с сайта заново.',
  );
  assert.equal(await page.getAttribute('#sup-status', 'class'), 'status err');
  assert.equal(await page.isDisabled('#sup-send'), true);
  await page.fill('#sup-email', 'ivanov@example.org');
  await page.fill('#sup-text', 'Не читается протокол второго дня');
  assert.equal(await page.isDisabled('#sup-send'), true);
  await page.click('#sup-close');
  await setLang(page, 'en');
  await openMenu(page);
  await page.click('#supportbtn');
  assert.equal(
    await text(page, '#sup-status'),
    'This build of the program has no server address. Download the program from the website again.',
  );
  assert.equal(await page.isDisabled('#sup-send'), true);
  assert.deepEqual(posts, []);
});

test('installing an update with work on the page asks first, in the page’s own dialog', async (t) => {
  const { page } = await openRu(t);
  await page.waitForSelector('#appfoot:not([hidden])');
  const updates = [];
  page.on('request', (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/update' && updates.push(r));
  const choose = () =>
    page.setInputFiles('#updfile', { name: 'Обновление.qvrupd', mimeType: '', buffer: Buffer.from('not an update') });

  // Nothing loaded: no question, the file goes to the program at once.
  await choose();
  await page.waitForSelector('#updstatus.err:not([hidden])');
  assert.equal(updates.length, 1);
  assert.equal(await page.isVisible('#updask'), false);

  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  // One file: the question speaks of it alone.
  await choose();
  await page.waitForSelector('#updask[open]');
  assert.equal(
    await text(page, '#updask-text'),
    'После установки страница перезагрузится: загруженный файл уйдёт из списка. Его нужно будет загрузить заново.',
  );
  await page.click('#updask-no');
  await page.waitForFunction(() => !document.getElementById('updask').open);
  assert.equal(updates.length, 1, 'cancelled: nothing sent');
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', [
    { name: 'day1.htm', mimeType: 'text/html', buffer: Buffer.from(LISTS['day1.htm'].bytes) },
  ]);
  await page.waitForSelector('#result2:not([hidden])');
  await page.locator('#t7 input.coach').first().fill('2');

  await choose();
  await page.waitForSelector('#updask[open]');
  assert.equal(await text(page, '#updask-title'), 'Установить обновление?');
  assert.equal(
    await text(page, '#updask-text'),
    'После установки страница перезагрузится: загруженные файлы (2) уйдут из списков, вписанные числа тренеров сотрутся. Их нужно будет загрузить и вписать заново.',
  );
  assert.deepEqual(await page.$$eval('#updask button', (l) => l.map((b) => b.textContent)), ['Установить', 'Отмена']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'updask-no', 'the safe answer has the focus');
  assert.deepEqual(await axeViolations(page), []);
  await page.click('#updask-no');
  await page.waitForTimeout(300);
  assert.equal(updates.length, 1, 'cancelled: nothing sent');
  assert.deepEqual(await chipNames(page, '#chips2'), ['day1.htm']);
  assert.equal(await page.locator('#t7 input.coach').first().inputValue(), '2');

  // Escape is a cancel too; in English the question is English.
  await setLang(page, 'en');
  await choose();
  await page.waitForSelector('#updask[open]');
  assert.equal(
    await text(page, '#updask-text'),
    'Installing reloads the page: the loaded files (2) will leave the lists, and the coach numbers typed in will be cleared. They will have to be loaded and typed in again.',
  );
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assert.equal(updates.length, 1);

  await choose();
  await page.waitForSelector('#updask[open]');
  await page.click('#updask-yes');
  await page.waitForFunction(() => !document.getElementById('updask').open);
  await page.waitForFunction(() =>
    /^The update was not accepted/.test(document.getElementById('updstatus').textContent),
  );
  assert.equal(updates.length, 2, 'confirmed: sent');
});

test('the web version: a list on the protocol zone goes to its tab, a failed load names its file', async (t) => {
  const web = await openWeb(shared.browser, shared.web.url, RU);
  t.after(() => web.context.close());
  const { page, problems } = web;
  await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  await dropOn(page, '#drop', [{ name: 'day1.htm', bytes: LISTS['day1.htm'].bytes }]);
  await page.waitForSelector('#result2:not([hidden])');
  assert.equal(await selectedTab(page), 'tab-roster');
  await dropOn(page, '#drop2', [{ name: 'пустой.pdf', bytes: new Uint8Array(0) }]);
  await page.waitForSelector('#status.err:not([hidden])');
  assert.equal(await selectedTab(page), 'tab-pdf');
  assert.equal(
    await text(page, '#status'),
    'Не удалось прочитать «пустой.pdf»: файл пустой (The PDF file is empty, i.e. its size is zero bytes). Попробуйте выгрузить протокол заново.',
  );
  assert.deepEqual(
    problems.filter((p) => !/empty|InvalidPDFException/.test(p)),
    [],
  );
});
