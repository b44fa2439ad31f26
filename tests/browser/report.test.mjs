// The report tab in a real Chromium: every clause with the texts of its tab, following the tabs live;
// the clauses whose tab has no files; the copy as HTML and plain text, read back in the browser and
// turned into a Word document by LibreOffice; the printed A4 document read back with pdf.js; the web
// version with a clipboard that refuses.
/* global pdfjsLib */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  forAllTests,
  launchBrowser,
  openProgram,
  openWeb,
  startStatic,
  axeSerious,
  openMenu,
  waitFor,
  slow,
} from './helpers.mjs';
import { PDF, give, settled, b64 } from './results_fixtures.mjs';
import { rosterTabFixtures, bigList } from '../fixtures/roster/make.mjs';
import { tempDir, python } from '../page/xlsx_check.mjs';

const shared = forAllTests({ browser: launchBrowser });

const LISTS = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));
const list = (name) => ({ name, mimeType: 'text/html', buffer: Buffer.from(LISTS[name].bytes) });

const HEADINGS = [
  'п.4. Участники соревнований',
  'п.5. Возрастные группы',
  'п.7. Состав участвующих команд',
  'п.8. Уровень подготовки спортсменов',
  'п.10. Выполнение (подтверждение) спортивных разрядов',
  'п.11. Количество команд',
  'п.17. Дисквалификации',
  'Неявки на старт',
];
const NO_PROTOCOLS = 'нет загруженных протоколов';
const NO_LISTS = 'нет загруженных списков спортсменов';

async function openRu(t, options = {}) {
  const win = await openProgram(shared.browser, {
    contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } },
    ...options,
    t,
  });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 * slow });
  return win;
}

async function loadList(page, ...names) {
  await page.setInputFiles('#file2', names.map(list));
  await page.waitForFunction(() => !document.getElementById('result2').hidden, null, { timeout: 30_000 * slow });
}

async function loadBoth(page) {
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  await loadList(page, 'day1.htm');
}

// The report as shown: per clause its heading, its "nothing loaded" line, its lines and its tables.
function report(page) {
  return page.$$eval('#report .rclause', (sections) =>
    sections.map((s) => ({
      id: s.id,
      head: s.querySelector('.rhead').textContent,
      none: s.querySelector('.rnone')?.textContent ?? null,
      lines: [...s.querySelectorAll('.rline')].map((p) => p.textContent),
      tables: [...s.querySelectorAll('table')].map((tb) =>
        [...tb.rows].map((r) => [...r.cells].map((c) => c.textContent)),
      ),
    })),
  );
}
const clause = async (page, id) => (await report(page)).find((c) => c.id === `rc-${id}`);

// A table of the two tabs as its cells read: a heading's second line after a space, a coach field as
// the number it holds.
function tabTable(page, selector) {
  return page.$eval(selector, (table) =>
    [...table.rows].map((r) =>
      [...r.cells].map((c) => {
        const input = c.querySelector('input');
        if (input) return input.value;
        return [...c.childNodes]
          .map((n) => (n.nodeName === 'BR' ? ' ' : n.textContent))
          .join('')
          .trim();
      }),
    ),
  );
}
// The results tab's table by club with the small "new (conf.)" lines of its headings left out.
function clubTable(page) {
  return page.$eval('#clubtable', (table) =>
    [...table.rows].map((r) =>
      [...r.cells].map((c) => {
        const copy = c.cloneNode(true);
        copy.querySelector('.thsub')?.remove();
        return copy.textContent;
      }),
    ),
  );
}
const text = (page, selector) => page.$eval(selector, (el) => el.textContent);

// What each clause must show, read from the two tabs.
async function tabTexts(page) {
  return {
    p4: { lines: [await text(page, '#p4')], tables: [] },
    p5: { lines: [await text(page, '#p5')], tables: [] },
    p7: { lines: [], tables: [await tabTable(page, '#t7')] },
    p8: { lines: [], tables: [await tabTable(page, '#t8')] },
    p10: { lines: [await text(page, '#line')], tables: [await clubTable(page)] },
    p11: { lines: [await text(page, '#p11')], tables: [] },
    p17: { lines: [await text(page, '#dsqline')], tables: [] },
    dns: { lines: [await text(page, '#dnsline')], tables: [] },
  };
}

async function assertMirrors(page) {
  const want = await tabTexts(page);
  const shown = await report(page);
  assert.deepEqual(
    shown.map((c) => c.id),
    Object.keys(want).map((k) => `rc-${k}`),
  );
  for (const c of shown) {
    const w = want[c.id.slice(3)];
    assert.equal(c.none, null, c.id);
    assert.deepEqual(c.lines, w.lines, c.id);
    assert.deepEqual(c.tables, w.tables, c.id);
  }
  return shown;
}

test('the report shows every clause with the texts of its tab and follows options, groups and coach numbers', async (t) => {
  const { page, problems } = await openRu(t);
  await loadBoth(page);
  await page.click('#tab-report');
  assert.equal(await page.getAttribute('#tab-report', 'aria-selected'), 'true');
  assert.equal(await page.isVisible('#pane-report'), true);

  const shown = await assertMirrors(page);
  assert.deepEqual(
    shown.map((c) => c.head),
    HEADINGS,
  );
  const p10 = await clause(page, 'p10');
  assert.equal(p10.lines[0], 'МСМК 0 (0), МС 0 (0), КМС 1 (1), I разряд 1 (0), II разряд 1 (1), III разряд 0 (0)');
  assert.deepEqual(p10.tables[0][0], ['Клуб', 'Город', 'МСМК', 'МС', 'КМС', 'I', 'II', 'III', 'Итого']);
  assert.equal(p10.tables[0].at(-1)[0], 'Итого');
  const p7 = await clause(page, 'p7');
  assert.ok(p7.tables[0][0].includes('Спортсменов всего'), p7.tables[0][0].join('|'));

  // An option of the results tab: youth ranks come into the line and the table at once.
  await page.click('#tab-pdf');
  await page.check('#youth');
  await page.waitForFunction(() => /юн\. разряд/.test(document.getElementById('line').textContent));
  await assertMirrors(page);
  assert.match((await clause(page, 'p10')).lines[0], /III юн\. разряд \d+ \(\d+\)$/);
  assert.ok((await clause(page, 'p10')).tables[0][0].includes('III юн.'));

  // A coach number typed in the roster tab: the clause-7 row, its totals and the clause-4 line.
  await page.click('#tab-roster');
  const fields = page.locator('#t7 input.coach');
  await fields.nth(0).fill('4');
  await fields.nth(1).fill('-3');
  // The second field shows "-3", which is stored, and reported, as 0.
  const rows = (await clause(page, 'p7')).tables[0];
  const coachAt = rows[0].indexOf('Тренеров');
  assert.equal(rows[1][coachAt], '4');
  assert.equal(rows[2][coachAt], '0', 'a negative number is stored, and reported, as 0');
  assert.equal(rows.at(-1)[coachAt], '4');
  assert.equal((await clause(page, 'p4')).lines[0], await text(page, '#p4'));
  assert.match((await clause(page, 'p4')).lines[0], /Представителей, тренеров 4 человек\.$/);
  await fields.nth(1).fill('');

  await assertMirrors(page);

  // No age group ticked: the roster clauses say so in one line; the protocol's clauses stay.
  for (const box of await page.$$('#groups2 input:checked')) await box.uncheck();
  for (const id of ['p4', 'p5', 'p7', 'p8', 'p11']) {
    const c = await clause(page, id);
    assert.equal(c.none, 'таблицы не посчитаны — см. вкладку «Список спортсменов»', id);
    assert.deepEqual([c.lines, c.tables], [[], []], id);
  }
  assert.equal((await clause(page, 'p17')).lines[0], await text(page, '#dsqline'));
  await page.check('#groups2 input[value="y1213"]');
  await assertMirrors(page);

  // English: the tab's own labels change, the report's texts stay Russian.
  await page.click('#tab-report');
  const before = await report(page);
  await openMenu(page);
  await page.click('[data-set-lang="en"]');
  assert.deepEqual(await report(page), before);
  assert.equal(await text(page, '#tab-report .tabtitle'), 'Report');
  assert.equal(await text(page, '#rcopyall'), 'Copy report');
  assert.equal(await text(page, '#rc-p7 .rcopy'), 'Copy');
  await page.click('[data-set-lang="ru"]');
  assert.equal(await text(page, '#rcopyall'), 'Копировать отчёт');
  assert.equal(await text(page, '#rc-p7 .rcopy'), 'Копировать');
  await page.keyboard.press('Escape');

  assert.deepEqual(await axeSerious(page, { include: '#pane-report' }), []);
  assert.deepEqual(problems, []);
});

test('clauses whose tab has no files say so; the others show; the tab comes back after a reload', async (t) => {
  const { page, problems } = await openRu(t);
  await page.click('#tab-report');
  const empty = await report(page);
  assert.deepEqual(
    empty.map((c) => [c.head, c.none, c.lines.length, c.tables.length]),
    HEADINGS.map((h, i) => [h, [4, 6, 7].includes(i) ? NO_PROTOCOLS : NO_LISTS, 0, 0]),
  );

  await loadList(page, 'day1.htm');
  const listOnly = await report(page);
  for (const c of listOnly) {
    if (['rc-p10', 'rc-p17', 'rc-dns'].includes(c.id)) assert.equal(c.none, NO_PROTOCOLS, c.id);
    else assert.equal(c.none, null, c.id);
  }
  assert.equal((await clause(page, 'p11')).lines[0], await text(page, '#p11'));
  assert.deepEqual((await clause(page, 'p8')).tables, [await tabTable(page, '#t8')]);

  // The protocol alone after the list is taken out again.
  await page.click('#tab-roster');
  await page.click('#chips2 .chip-x');
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  for (const c of await report(page)) {
    if (['rc-p10', 'rc-p17', 'rc-dns'].includes(c.id)) assert.equal(c.none, null, c.id);
    else assert.equal(c.none, NO_LISTS, c.id);
  }

  // The stored tab, like the others; in English the "nothing loaded" lines follow the language.
  await page.click('#tab-report');
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelector('#tab-report[aria-selected="true"]'));
  assert.equal(await page.isVisible('#pane-report'), true);
  assert.equal(await page.isHidden('#pane-pdf'), true);
  await openMenu(page);
  await page.click('[data-set-lang="en"]');
  assert.deepEqual(
    (await report(page)).map((c) => c.none),
    HEADINGS.map((_, i) => ([4, 6, 7].includes(i) ? 'no protocols loaded' : 'no athlete lists loaded')),
  );
  assert.deepEqual(problems, []);
});

// ---- the copy

// The clipboard's two forms, read back in the page.
function readClipboard(page) {
  return page.evaluate(async () => {
    const items = await navigator.clipboard.read();
    const item = items[0];
    return {
      types: [...item.types],
      html: await (await item.getType('text/html')).text(),
      text: await (await item.getType('text/plain')).text(),
    };
  });
}

// The tables, bold texts and paragraphs of an HTML text, parsed in the page.
function parseHtml(page, html) {
  return page.evaluate((html) => {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    return {
      tables: [...doc.querySelectorAll('table')].map((tb) =>
        [...tb.rows].map((r) => [...r.cells].map((c) => c.textContent)),
      ),
      bold: [...doc.querySelectorAll('b')].map((b) => b.textContent),
      paragraphs: [...doc.querySelectorAll('body > p')].map((p) => p.textContent),
      styled: [...doc.querySelectorAll('[style], [color], [bgcolor], style, font, h1, h2, h3, h4, h5, h6')].map((e) =>
        e.outerHTML.slice(0, 80),
      ),
    };
  }, html);
}

// LibreOffice Writer turns the HTML into a Word document; its tables and paragraphs, read from
// word/document.xml (the text of every paragraph of a cell, joined with spaces).
function wordDocument(html) {
  const dir = tempDir('brantelo-report-');
  const file = join(dir, 'report.html');
  writeFileSync(file, html);
  const r = spawnSync(
    'soffice',
    [
      `-env:UserInstallation=file://${join(dir, 'profile')}`,
      '--headless',
      '--infilter=HTML (StarWriter)',
      '--convert-to',
      'docx:MS Word 2007 XML',
      '--outdir',
      dir,
      file,
    ],
    { encoding: 'utf8', timeout: 180_000 },
  );
  const docx = join(dir, 'report.docx');
  if (r.status !== 0 || !existsSync(docx)) throw new Error(`soffice failed (${r.status}): ${r.stderr}${r.stdout}`);
  const out = python(
    `
import json, sys, zipfile
import xml.etree.ElementTree as ET
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))
def para(p):
    return ''.join(t.text or '' for t in p.iter(W + 't'))
tables = []
for tbl in root.iter(W + 'tbl'):
    rows = []
    for tr in tbl.findall(W + 'tr'):
        rows.append([' '.join(para(p) for p in tc.findall(W + 'p')).strip() for tc in tr.findall(W + 'tc')])
    tables.append(rows)
body = root.find(W + 'body')
paragraphs = [para(p) for p in body.findall(W + 'p') if para(p)]
bold = [para(p) for p in body.findall(W + 'p') if p.find('.//' + W + 'b') is not None and para(p)]
colours = sorted({c.get(W + 'val') for c in root.iter(W + 'color')} | {s.get(W + 'fill') for s in root.iter(W + 'shd')})
print(json.dumps({'tables': tables, 'paragraphs': paragraphs, 'bold': bold, 'colours': [c for c in colours if c]}))
`.replace('sys.argv[1]', JSON.stringify(docx)),
  );
  return JSON.parse(out);
}

test('"Копировать отчёт": HTML with real tables and plain text with tabs; LibreOffice makes Word tables of it', async (t) => {
  const { page, context, problems } = await openRu(t);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await loadBoth(page);
  await page.click('#tab-roster');
  await page.locator('#t7 input.coach').nth(1).fill('2');
  await page.click('#tab-report');
  const shown = await report(page);
  await page.click('#rcopyall');
  await waitFor(() => text(page, '#toast3'));
  assert.equal(await text(page, '#toast3'), 'Скопировано');

  const clip = await readClipboard(page);
  assert.deepEqual(clip.types.sort(), ['text/html', 'text/plain']);
  const html = await parseHtml(page, clip.html);
  const tables = shown.flatMap((c) => c.tables);
  assert.equal(tables.length, 3);
  assert.deepEqual(html.tables, tables);
  for (const h of HEADINGS) assert.ok(html.bold.includes(h), h);
  assert.deepEqual(html.styled, [], 'no styles, colours or heading elements');
  assert.doesNotMatch(clip.html, /color|background/i);
  for (const c of shown) for (const line of c.lines) assert.ok(html.paragraphs.includes(line), line);

  // Plain text: each clause under its heading, table rows with tab-separated cells.
  const want =
    shown
      .map((c) => [c.head, ...c.lines, ...c.tables.flatMap((tb) => tb.map((r) => r.join('\t')))].join('\n'))
      .join('\n\n') + '\n';
  assert.equal(clip.text.replace(/\r\n/g, '\n'), want);

  // Pasted into a word processor: every clause's table a Word table with its rows, columns and texts.
  const doc = wordDocument(clip.html);
  assert.deepEqual(doc.tables, tables);
  for (const h of HEADINGS) assert.ok(doc.bold.includes(h), `bold heading ${h}`);
  for (const c of shown) for (const line of c.lines) assert.ok(doc.paragraphs.includes(line), line);
  assert.deepEqual(
    doc.colours.filter((c) => !/^(auto|000000|ffffff)$/i.test(c)),
    [],
    'no colours but black and white',
  );

  // One clause's own button: that clause alone.
  await page.click('#rc-p8 .rcopy');
  await waitFor(() => text(page, '#rt-p8'));
  assert.equal(await text(page, '#rt-p8'), 'Скопировано');
  const one = await readClipboard(page);
  const p8 = shown.find((c) => c.id === 'rc-p8');
  assert.equal(one.text.replace(/\r\n/g, '\n'), [p8.head, ...p8.tables[0].map((r) => r.join('\t'))].join('\n') + '\n');
  assert.deepEqual((await parseHtml(page, one.html)).tables, p8.tables);
  assert.deepEqual(problems, []);
});

test('the web version: the report follows the tabs; a clipboard that refuses leaves the report selected', async (t) => {
  // A site that forbids clipboard writes: the browser itself refuses.
  const strict = await startStatic({ headers: { 'Permissions-Policy': 'clipboard-write=()' } });
  t.after(() => strict.close());
  const { context, page, problems } = await openWeb(shared.browser, strict.url, {
    contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } },
  });
  t.after(() => context.close());
  await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 * slow });
  await loadBoth(page);
  await page.click('#tab-report');
  await assertMirrors(page);

  await page.click('#rcopyall');
  await waitFor(() => text(page, '#toast3'));
  assert.equal(await text(page, '#toast3'), 'Выделено — нажмите Ctrl+C');
  const selected = await page.evaluate(() => {
    const range = window.getSelection().getRangeAt(0);
    return { whole: range.commonAncestorContainer.id, text: window.getSelection().toString() };
  });
  assert.equal(selected.whole, 'report');
  for (const h of HEADINGS) assert.ok(selected.text.includes(h), h);

  await page.click('#rc-p11 .rcopy');
  await waitFor(() => text(page, '#rt-p11'));
  assert.equal(await text(page, '#rt-p11'), 'Выделено — нажмите Ctrl+C');
  assert.equal(await page.evaluate(() => window.getSelection().getRangeAt(0).commonAncestorContainer.id), 'rc-p11');
  assert.ok((await page.evaluate(() => window.getSelection().toString())).includes(await text(page, '#p11')));
  // The browser reports the refusal itself; nothing else went wrong.
  assert.deepEqual(
    problems.filter((p) => !/Permissions policy violation: The Clipboard API/.test(p)),
    [],
  );
});

// ---- the print

// The printed PDF read back with pdf.js in the page: per page its size and its text items.
function readPdf(page, bytes) {
  return page.evaluate(async (data) => {
    const task = pdfjsLib.getDocument({ data: Uint8Array.from(atob(data), (c) => c.charCodeAt(0)) });
    const doc = await task.promise;
    const pages = [];
    for (let i = 1; i <= doc.numPages; i++) {
      const p = await doc.getPage(i);
      const [, , w, h] = p.view;
      const content = await p.getTextContent();
      pages.push({ w: Math.round(w), h: Math.round(h), text: content.items.map((x) => x.str).join(' ') });
    }
    await task.destroy();
    return pages;
  }, b64(bytes));
}

const squeeze = (s) => s.replace(/\s+/g, '');

test('the report prints as an A4 document, clause 7 on landscape sheets: every clause and table, no buttons, table heads on every page', async (t) => {
  const { page, problems } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  // Eighty clubs: the clause-7 table runs over several pages.
  await page.setInputFiles('#file2', [
    { name: 'big.htm', mimeType: 'text/html', buffer: Buffer.from(bigList(2000), 'utf8') },
  ]);
  await page.waitForFunction(() => !document.getElementById('result2').hidden, null, { timeout: 60_000 * slow });
  await page.click('#tab-report');
  const shown = await report(page);
  await page.emulateMedia({ media: 'print' });
  const pages = await readPdf(page, await page.pdf({ preferCSSPageSize: true }));
  await page.emulateMedia({ media: 'screen' });

  assert.ok(pages.length >= 3, `pages: ${pages.length}`);
  const all = squeeze(pages.map((p) => p.text).join(''));
  for (const c of shown) {
    assert.ok(all.includes(squeeze(c.head)), c.head);
    for (const line of c.lines) assert.ok(all.includes(squeeze(line)), line);
    // Every row of every table, its cells in order.
    for (const tb of c.tables) for (const r of tb) assert.ok(all.includes(squeeze(r.join(''))), r.join(' | '));
  }
  for (const gone of ['Копировать', 'Печать', 'Brantelo', 'Итоговый протокол']) {
    assert.ok(!all.includes(squeeze(gone)), `${gone} is not printed`);
  }
  // The clause-7 table's head stands again on every page its rows run onto.
  const t7 = shown.find((c) => c.id === 'rc-p7').tables[0];
  const firstClub = t7[1][1];
  const lastClub = t7.at(-2)[1];
  const from = pages.findIndex((p) => p.text.includes(firstClub));
  const to = pages.findIndex((p) => p.text.includes(lastClub));
  assert.ok(to > from, `the table runs from page ${from + 1} to ${to + 1}`);
  for (let i = from; i <= to; i++) assert.ok(squeeze(pages[i].text).includes('Спортсменов'), `head on page ${i + 1}`);
  // Clause 7 has landscape sheets of its own; the rest of the report is portrait.
  pages.forEach((p, i) =>
    assert.deepEqual(
      [p.w, p.h],
      i >= from && i <= to ? [842, 595] : [595, 842],
      `page ${i + 1}: ${i >= from && i <= to ? 'A4 landscape' : 'A4 portrait'}`,
    ),
  );
  assert.deepEqual(problems, []);
});
