// The loaded-file list in a real Chromium: limits, merging and its notes, the load queue (failures undo
// the whole load), ticks and crosses while a load runs, focus after removals, stale recounts voided, the
// list note, and files dropped anywhere in the window.
//
// The list is driven through a test tab (filelist_probe.js) with a reader and a count of its own. The
// probe is appended inside the interface scope of a test build of app.js, served with the real page by
// the tests' static server; the served product has no test hook.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { appOrder } from '../../tools/page.mjs';
import {
  forAllTests,
  launchBrowser,
  startStatic,
  pageFiles,
  openWeb,
  dropFiles,
  repoRoot,
  waitFor,
} from './helpers.mjs';

function probeBuild() {
  const order = appOrder();
  const read = (n) => `// ---- ${n}\n` + readFileSync(join(repoRoot, 'page', 'app', n), 'utf8');
  const probe = readFileSync(join(repoRoot, 'tests', 'browser', 'filelist_probe.js'), 'utf8');
  return (
    '"use strict";\n' +
    order.domain.map(read).join('\n') +
    '(function () {\n' +
    order.interface.map(read).join('\n') +
    probe +
    '})();\n' +
    order.watchdog.map(read).join('\n')
  );
}

// The page files with the probe build in place of app.js.
function probeFiles() {
  const files = pageFiles();
  files['/app.js'] = ['text/javascript; charset=utf-8', Buffer.from(probeBuild(), 'utf8')];
  return files;
}

const shared = forAllTests({ browser: launchBrowser, server: () => startStatic({ files: probeFiles() }) });

async function probePage(t, { lang = 'ru' } = {}) {
  const o = await openWeb(shared.browser, shared.server.url, {
    init: (context) =>
      context.addInitScript((l) => localStorage.setItem('qvr-prefs', JSON.stringify({ lang: l })), lang),
  });
  t.after(() => o.context.close());
  await o.page.waitForFunction(() => !!window.__probe);
  return o;
}

const drop = (page, files) => dropFiles(page, '#pzone', files);
const idle = (page) => page.evaluate(() => window.__probe.idle());
const names = (page) => page.evaluate(() => window.__probe.names());
const statusLine = (page) =>
  page.evaluate(() => {
    const s = document.getElementById('pstatus');
    return s.hidden ? null : `${s.className}: ${s.textContent}`;
  });
const counts = (page) => page.evaluate(() => window.__probe.log.counts.slice());
const waitGate = (page, name) => page.waitForFunction((n) => window.__probe.waiting(n), name);
const openGate = (page, name) => page.evaluate((n) => window.__probe.open(n), name);
const setLog = (page, values) => page.evaluate((v) => Object.assign(window.__probe.log, v), values);
const MIB = 1048576;

test('input limits: files per load, size up to the limit exactly, sizes in whole MiB rounded half up', async (t) => {
  const { page, problems } = await probePage(t);
  const result = await page.evaluate(async (MIB) => {
    const { FileList } = window.__probe;
    // Large files are made in the page from one shared chunk; nothing that size is on disk.
    const chunk = new Uint8Array(MIB);
    const sized = (name, bytes) => {
      const parts = Array(Math.floor(bytes / MIB)).fill(chunk);
      parts.push(new Uint8Array(bytes % MIB));
      return new File(parts, name);
    };
    const out = {};
    out.pdfExact = FileList.checkFiles([sized('a.pdf', FileList.MAX_PDF_BYTES)], FileList.MAX_PDF_BYTES);
    out.pdfOver = FileList.checkFiles(
      [sized('ok.pdf', 10), sized('big.pdf', FileList.MAX_PDF_BYTES + 1), sized('big2.pdf', 300 * MIB)],
      FileList.MAX_PDF_BYTES,
    );
    out.htmlExact = FileList.checkFiles([sized('a.htm', FileList.MAX_HTML_BYTES)], FileList.MAX_HTML_BYTES);
    out.htmlOver = FileList.checkFiles([sized('список.html', FileList.MAX_HTML_BYTES + 1)], FileList.MAX_HTML_BYTES);
    out.halfUp = FileList.checkFiles([{ name: 'h.pdf', size: 100.5 * MIB }], FileList.MAX_PDF_BYTES);
    out.below = FileList.checkFiles([{ name: 'h.pdf', size: 30.49 * MIB }], 30 * MIB - 1);
    const many = Array.from({ length: 41 }, (_, i) => new File(['x'], `f${i}.pdf`));
    out.many = FileList.checkFiles(many, FileList.MAX_PDF_BYTES);
    out.forty = FileList.checkFiles(many.slice(1), FileList.MAX_PDF_BYTES);
    out.full = [FileList.listFull(0, 40), FileList.listFull(1, 40), FileList.listFull(40, 1), FileList.listFull(39, 1)];
    out.limits = [FileList.MAX_FILES, FileList.MAX_PDF_BYTES, FileList.MAX_HTML_BYTES];
    return out;
  }, MIB);
  assert.deepEqual(result.limits, [40, 100 * MIB, 30 * MIB]);
  assert.equal(result.pdfExact, '');
  assert.equal(result.htmlExact, '');
  assert.equal(result.pdfOver, 'Файл «big.pdf» слишком большой (100,1 МБ). Допустимо до 100 МБ.');
  assert.equal(result.htmlOver, 'Файл «список.html» слишком большой (30,1 МБ). Допустимо до 30 МБ.');
  assert.equal(result.halfUp, 'Файл «h.pdf» слишком большой (101 МБ). Допустимо до 100 МБ.');
  assert.equal(result.below, 'Файл «h.pdf» слишком большой (30,5 МБ). Допустимо до 30 МБ.');
  assert.equal(result.many, 'Слишком много файлов сразу: 41. Загружайте не больше 40.');
  assert.equal(result.forty, '');
  assert.deepEqual(result.full, [
    '',
    'В списке может быть не больше 40 файлов: сейчас 1, добавляется 40. Уберите лишние крестиком.',
    'В списке может быть не больше 40 файлов: сейчас 40, добавляется 1. Уберите лишние крестиком.',
    '',
  ]);

  // A refused batch changes nothing.
  await setLog(page, { max: 10 });
  await drop(page, [
    { name: 'small.pdf', text: 'tiny' },
    { name: 'large.pdf', size: 11 },
  ]);
  assert.equal(await statusLine(page), 'status err: Файл «large.pdf» слишком большой (0,1 МБ). Допустимо до 0 МБ.');
  await idle(page);
  assert.deepEqual(await names(page), []);
  assert.deepEqual(problems, []);
});

test('the list holds at most 40 files, counting every file of a load, also one already listed', async (t) => {
  const { page } = await probePage(t);
  await drop(page, [{ name: 'one.pdf', text: 'one' }]);
  await idle(page);
  const forty = Array.from({ length: 40 }, (_, i) => ({
    name: i ? `n${i}.pdf` : 'one.pdf',
    text: i ? `n${i}` : 'one',
  }));
  await drop(page, forty);
  await idle(page);
  assert.equal(
    await statusLine(page),
    'status err: В списке может быть не больше 40 файлов: сейчас 1, добавляется 40. Уберите лишние крестиком.',
  );
  assert.deepEqual(await names(page), ['+one.pdf']);

  await drop(page, forty.slice(1));
  await idle(page);
  assert.equal((await names(page)).length, 40);
  await drop(page, [{ name: 'one.pdf', text: 'one' }]);
  await idle(page);
  assert.equal(
    await statusLine(page),
    'status err: В списке может быть не больше 40 файлов: сейчас 40, добавляется 1. Уберите лишние крестиком.',
  );
  assert.equal((await names(page)).length, 40);
  assert.equal(await page.locator('#pchips .chip').count(), 40);
});

test('merging: the same file again, a new version under the same name, and both within one load', async (t) => {
  const { page, problems } = await probePage(t);
  await drop(page, [
    { name: 'a.pdf', text: 'A1' },
    { name: 'b.pdf', text: 'B' },
  ]);
  await idle(page);
  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf']);
  assert.equal(await page.textContent('#presult'), 'a.pdf=A1|b.pdf=B');
  assert.equal(await statusLine(page), null);

  // The same bytes again (under any name): not added, ticked again, noted.
  await page.click('#pchips .chip:nth-child(1) .chip-file');
  await idle(page);
  assert.deepEqual(await names(page), ['-a.pdf', '+b.pdf']);
  await drop(page, [{ name: 'a-copy.pdf', text: 'A1' }]);
  await idle(page);
  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf']);
  assert.equal(await statusLine(page), 'status info: «a-copy.pdf» — тот же файл, что и «a.pdf», он уже в списке.');

  // The same name with other bytes: replaced in its place, ticked.
  await page.click('#pchips .chip:nth-child(1) .chip-file');
  await drop(page, [{ name: 'a.pdf', text: 'A2' }]);
  await idle(page);
  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf']);
  assert.equal(await page.textContent('#presult'), 'a.pdf=A2|b.pdf=B');
  assert.equal(await statusLine(page), 'status info: Файл «a.pdf» заменён новой версией с тем же именем.');

  // Within one load: two identical files give one item, two versions of one name give the later one.
  await drop(page, [
    { name: 'c.pdf', text: 'C' },
    { name: 'c2.pdf', text: 'C' },
    { name: 'd.pdf', text: 'D1' },
    { name: 'd.pdf', text: 'D2' },
    { name: 'b.pdf', text: 'B' },
  ]);
  await idle(page);
  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf', '+c.pdf', '+d.pdf']);
  assert.equal(await page.textContent('#presult'), 'a.pdf=A2|b.pdf=B|c.pdf=C|d.pdf=D2');
  assert.equal(
    await statusLine(page),
    'status info: Файлов, которые уже есть в списке и повторно не добавлены: 2. Файл «d.pdf» заменён новой версией с тем же именем.',
  );

  // The notes in English, and the plural of replacements.
  const notes = await page.evaluate(() => {
    const { FileList } = window.__probe;
    return [FileList.mergeNote([], []), FileList.mergeNote(['x'], ['y', 'z']), FileList.mergeFiles([], []).list.length];
  });
  assert.deepEqual(notes, [
    '',
    'Файл «x» уже есть в списке — второй раз он не добавлен. Файлов, заменённых новой версией с тем же именем: 2.',
    0,
  ]);
  await page.click('#setbtn');
  await page.click('[data-set-lang="en"]');
  const english = await page.evaluate(() => {
    const { FileList } = window.__probe;
    return [FileList.mergeNote(['x'], ['y']), FileList.mergeNote(['x', 'w'], ['y', 'z'])];
  });
  assert.deepEqual(english, [
    'The file “x” is already in the list — it was not added again. The file “y” was replaced with the new version of the same name.',
    'Files already in the list and not added again: 2. Files replaced with a new version of the same name: 2.',
  ]);
  assert.deepEqual(problems, []);
});

test('a merge note is shown only when the tab shows a result after the load', async (t) => {
  const { page } = await probePage(t);
  await drop(page, [{ name: 'a.pdf', text: 'A' }]);
  await idle(page);
  await page.click('#pchips .chip-file');
  await idle(page);
  // Nothing ticked: the count asks for a tick, and a copy of a.pdf ticks it again and shows the result.
  assert.equal(
    await statusLine(page),
    'status info: Отметьте галочкой хотя бы один файл — программа посчитает по отмеченным.',
  );
  assert.ok(await page.isVisible('#pempty'));
  assert.ok(await page.isHidden('#presult'));
  await drop(page, [{ name: 'a.pdf', text: 'A' }]);
  await idle(page);
  assert.ok(await page.isVisible('#presult'));
  assert.equal(await statusLine(page), 'status info: Файл «a.pdf» уже есть в списке — второй раз он не добавлен.');
});

test('a failure in the second of three files leaves the list exactly as it was, and recounts it', async (t) => {
  const { page, problems } = await probePage(t);
  await drop(page, [{ name: 'a.pdf', text: 'A' }]);
  await idle(page);
  await page.click('#pchips .chip-file');
  await page.click('#pchips .chip-file');
  await idle(page);
  const before = await counts(page);
  await drop(page, [
    { name: 'b.pdf', text: 'B' },
    { name: 'c.pdf', text: 'FAIL' },
    { name: 'd.pdf', text: 'D' },
  ]);
  await idle(page);
  assert.deepEqual(await names(page), ['+a.pdf']);
  assert.equal(await page.locator('#pchips .chip').count(), 1);
  assert.equal(await statusLine(page), 'status err: Не удалось прочитать: broken c.pdf');
  assert.deepEqual(await page.evaluate(() => window.__probe.log.reads), ['a.pdf', 'b.pdf', 'c.pdf']);
  assert.deepEqual((await counts(page)).slice(before.length), ['a.pdf'], 'the old list is counted again');
  assert.equal(await page.textContent('#presult'), 'a.pdf=A');
  assert.equal(await page.isVisible('#presult'), true);
  assert.deepEqual(
    problems.filter((p) => !p.includes('broken c.pdf')),
    [],
    'the error is only logged',
  );

  // Into an empty list: the empty-state panel comes back.
  await page.click('#pchips .chip-x');
  await drop(page, [{ name: 'e.pdf', text: 'FAIL' }]);
  await idle(page);
  assert.deepEqual(await names(page), []);
  assert.ok(await page.isVisible('#pempty'));
  assert.equal(await statusLine(page), 'status err: Не удалось прочитать: broken e.pdf');
});

test('while a load reads: ticks can change and count afterwards, crosses and "Убрать все" do nothing', async (t) => {
  const { page } = await probePage(t);
  await drop(page, [
    { name: 'a.pdf', text: 'A' },
    { name: 'b.pdf', text: 'B' },
  ]);
  await idle(page);
  const before = (await counts(page)).length;
  await drop(page, [{ name: 'w.pdf', text: 'WAIT' }]);
  await waitGate(page, 'w.pdf');

  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf', '+w.pdf'], 'new files are listed at once');
  assert.equal(await statusLine(page), 'status info: Читаю…');
  assert.ok(await page.isHidden('#presult'));
  assert.ok(await page.isHidden('#pempty'));
  const disabled = await page.$$eval('#pchips .chip-x, #pchips .chip-all', (b) =>
    b.map((x) => x.getAttribute('aria-disabled')),
  );
  assert.deepEqual(disabled, ['true', 'true', 'true', 'true']);
  // Playwright would wait for these to be enabled; the user can still click them.
  await page.click('#pchips .chip:nth-child(2) .chip-x', { force: true });
  await page.click('#pchips .chip-all', { force: true });
  assert.deepEqual(await names(page), ['+a.pdf', '+b.pdf', '+w.pdf'], 'crosses are inert');

  await page.click('#pchips .chip:nth-child(1) .chip-file');
  assert.equal(await page.getAttribute('#pchips .chip:nth-child(1) .chip-file', 'aria-checked'), 'false');
  assert.equal((await counts(page)).length, before, 'no count while reading');

  await openGate(page, 'w.pdf');
  await idle(page);
  assert.deepEqual((await counts(page)).slice(before), ['b.pdf,w.pdf']);
  assert.equal(await page.textContent('#presult'), 'b.pdf=B|w.pdf=WAIT');
  const enabled = await page.$$eval('#pchips .chip-x', (b) => b.map((x) => x.getAttribute('aria-disabled')));
  assert.deepEqual(enabled, [null, null, null]);
});

test('the focus after a removal: the cross at the same place, else the last one, else the file input', async (t) => {
  const { page } = await probePage(t);
  await drop(
    page,
    ['a', 'b', 'c', 'd'].map((n) => ({ name: `${n}.pdf`, text: n })),
  );
  await idle(page);
  const focused = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      if (el.id) return `#${el.id}`;
      return el.getAttribute('aria-label');
    });
  await page.click('#pchips .chip:nth-child(2) .chip-x');
  assert.deepEqual(await names(page), ['+a.pdf', '+c.pdf', '+d.pdf']);
  assert.equal(await focused(), 'Убрать из списка файл c.pdf');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  assert.deepEqual(await names(page), ['+a.pdf', '+c.pdf'], 'the keyboard removes d.pdf');
  assert.equal(await focused(), 'Убрать из списка файл c.pdf', 'the last cross');
  await page.keyboard.press('Enter');
  assert.deepEqual(await names(page), ['+a.pdf']);
  assert.equal(await focused(), 'Убрать из списка файл a.pdf');
  assert.equal(await page.locator('#pchips .chip-all').count(), 0, '"Убрать все" only for several files');
  await page.keyboard.press('Enter');
  await idle(page);
  assert.deepEqual(await names(page), []);
  assert.equal(await focused(), '#pfile');
  assert.ok(await page.isVisible('#pempty'));
  assert.ok(await page.isHidden('#presult'));
  assert.equal(await statusLine(page), null);
  assert.ok(await page.isHidden('#pnote'));
  assert.equal(await page.evaluate(() => window.__probe.log.emptied), 1);

  await drop(page, [
    { name: 'x.pdf', text: 'x' },
    { name: 'y.pdf', text: 'y' },
  ]);
  await idle(page);
  await page.click('#pchips .chip-all');
  assert.deepEqual(await names(page), []);
  assert.equal(await focused(), '#pfile');
});

test('stale recounts are voided: of the requests made while a count runs only the last one runs', async (t) => {
  const { page, problems } = await probePage(t);
  await drop(page, [
    { name: 'a.pdf', text: 'A' },
    { name: 'b.pdf', text: 'B' },
  ]);
  await idle(page);
  const tick = (n) => page.click(`#pchips .chip:nth-child(${n}) .chip-file`);
  const start = (await counts(page)).length;

  await setLog(page, { holdCount: true });
  await tick(2);
  await waitGate(page, 'count');
  await tick(2);
  await tick(1);
  await tick(1);
  await setLog(page, { holdCount: false });
  await openGate(page, 'count');
  await idle(page);
  assert.deepEqual((await counts(page)).slice(start), ['a.pdf', 'a.pdf,b.pdf']);

  // A load voids the request still waiting; its own recount follows.
  await setLog(page, { holdCount: true });
  await tick(2);
  await waitGate(page, 'count');
  await tick(2);
  await drop(page, [{ name: 'x.pdf', text: 'X' }]);
  await waitFor(() => page.evaluate(() => !window.__probe.state.busy && window.__probe.state.items.length === 3));
  await setLog(page, { holdCount: false });
  await openGate(page, 'count');
  await idle(page);
  assert.deepEqual((await counts(page)).slice(start + 2), ['a.pdf', 'a.pdf,b.pdf,x.pdf']);

  // An emptying removal voids it too.
  await setLog(page, { holdCount: true });
  await tick(1);
  await waitGate(page, 'count');
  await tick(1);
  await page.click('#pchips .chip-all');
  await setLog(page, { holdCount: false });
  await openGate(page, 'count');
  await idle(page);
  assert.deepEqual((await counts(page)).slice(start + 4), ['b.pdf,x.pdf']);
  assert.deepEqual(await names(page), []);

  // A count that throws is logged and the chain goes on.
  const after = await page.evaluate(async () => {
    const { FileList, state } = window.__probe;
    const seen = [];
    FileList.serial(state, () => {
      throw new Error('count failed on purpose');
    });
    await FileList.serial(state, () => seen.push('next'));
    return seen;
  });
  assert.deepEqual(after, ['next']);
  assert.deepEqual(
    problems.filter((p) => !p.includes('count failed on purpose')),
    [],
  );
});

test('chips: a checkbox with tooltips, the cross named for its file, clicks never open the file chooser', async (t) => {
  const { page } = await probePage(t);
  let choosers = 0;
  page.on('filechooser', () => (choosers += 1));
  await page.setInputFiles('#pfile', { name: 'p.pdf', mimeType: 'application/pdf', buffer: Buffer.from('P') });
  await idle(page);
  assert.equal(await page.evaluate(() => document.getElementById('pfile').value), '', 'the input is cleared');
  const chip = page.locator('#pchips .chip').first();
  const file = chip.locator('.chip-file');
  assert.equal(await file.getAttribute('role'), 'checkbox');
  assert.equal(await file.getAttribute('aria-checked'), 'true');
  assert.equal(await file.getAttribute('title'), 'Файл учитывается в расчёте. Нажмите, чтобы исключить его.');
  assert.equal(await chip.locator('.chip-tick').getAttribute('aria-hidden'), 'true');
  assert.equal(await file.textContent(), 'p.pdf');
  const cross = chip.locator('.chip-x');
  assert.equal(await cross.textContent(), '×');
  assert.equal(await cross.getAttribute('title'), 'Убрать файл из списка');
  assert.equal(await cross.getAttribute('aria-label'), 'Убрать из списка файл p.pdf');
  await file.click();
  assert.equal(await file.getAttribute('aria-checked'), 'false');
  assert.equal(await file.getAttribute('title'), 'Файл не учитывается в расчёте. Нажмите, чтобы включить его.');
  assert.equal(
    await page.evaluate(() => getComputedStyle(document.querySelector('.chip-name')).textDecorationLine),
    'line-through',
  );
  await file.click();
  assert.equal(choosers, 0, 'chip clicks stay in the chip');

  // The same file chosen again is reported again.
  await page.setInputFiles('#pfile', { name: 'p.pdf', mimeType: 'application/pdf', buffer: Buffer.from('P') });
  await idle(page);
  assert.equal(await statusLine(page), 'status info: Файл «p.pdf» уже есть в списке — второй раз он не добавлен.');
  await page.click('#pzone .drophead');
  await waitFor(() => choosers === 1, 5_000);
  assert.equal(choosers, 1, 'the zone opens the file chooser');

  // The zone shows a drag over it.
  const over = await page.evaluate(() => {
    const zone = document.getElementById('pzone');
    zone.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true }));
    const during = zone.classList.contains('over');
    zone.dispatchEvent(new DragEvent('dragleave', { bubbles: true, cancelable: true }));
    return [during, zone.classList.contains('over')];
  });
  assert.deepEqual(over, [true, false]);
});

test('the list note and the chips follow the language, with the two English variants', async (t) => {
  const { page } = await probePage(t, { lang: 'en' });
  assert.ok(await page.isHidden('#pnote'));
  await drop(page, [{ name: 'a.pdf', text: 'A' }]);
  await idle(page);
  assert.equal(
    await page.textContent('#pnote'),
    'The tick on the file means it is included in the calculation; the cross removes the file from the list.',
  );
  await drop(page, [{ name: 'b.pdf', text: 'B' }]);
  await idle(page);
  assert.equal(
    await page.textContent('#pnote'),
    'A tick on a file means it is included in the calculation; the cross removes the file from the list.',
  );
  assert.equal(await page.getAttribute('.chip-x', 'aria-label'), 'Remove from the list the file a.pdf');
  assert.equal(await page.textContent('.chip-all'), 'Remove all');
  assert.equal(await page.getAttribute('.chip-all', 'title'), 'Remove all files from the list');
  await page.click('#setbtn');
  await page.click('[data-set-lang="ru"]');
  assert.equal(
    await page.textContent('#pnote'),
    'Галочка у файла — учитывать его в расчёте, крестик — убрать файл из списка.',
  );
  assert.equal(await page.getAttribute('.chip-x', 'aria-label'), 'Убрать из списка файл a.pdf');
  assert.equal(await page.textContent('.chip-all'), 'Убрать все');
  assert.equal(
    await page.getAttribute('.chip-file', 'title'),
    'Файл учитывается в расчёте. Нажмите, чтобы исключить его.',
  );
});

test('files dropped anywhere: an update file first, else PDF to the results tab, HTML to the roster tab', async (t) => {
  const { page } = await probePage(t);
  const handed = () => page.evaluate(() => window.__probe.handed.splice(0));
  const selected = () => page.getAttribute('#tab-pdf', 'aria-selected');

  await page.click('#tab-roster');
  await dropFiles(page, '#pane-roster', [{ name: 'protocol.PDF', text: '%PDF' }]);
  assert.equal(await selected(), 'true', 'the results tab is shown');
  assert.ok(await page.isVisible('#pane-pdf'));
  assert.deepEqual(await handed(), ['pdf protocol.PDF']);

  await page.click('#tab-roster');
  await dropFiles(page, '#pane-roster', [
    { name: 'a.pdf', text: '%PDF' },
    { name: 'Обновление_qvr_2.1.0.QVRUPD', text: 'update' },
  ]);
  assert.deepEqual(await handed(), ['update Обновление_qvr_2.1.0.QVRUPD'], 'only the update hand-over');
  assert.equal(await selected(), 'false', 'the tab stays');

  await page.click('#tab-pdf');
  await dropFiles(page, '.head', [
    { name: 'notes.txt', text: 'n' },
    { name: 'list.HTM', text: '<html>' },
  ]);
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  assert.deepEqual(await handed(), ['html notes.txt,list.HTM']);

  await dropFiles(page, '.head', [{ name: 'notes.txt', text: 'n' }]);
  assert.deepEqual(await handed(), []);
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');

  // A drop on a drop zone is the zone's own.
  await page.click('#tab-pdf');
  await drop(page, [{ name: 'z.pdf', text: 'Z' }]);
  await idle(page);
  assert.deepEqual(await handed(), []);
  assert.deepEqual(await names(page), ['+z.pdf']);

  // The browser never opens a dropped file in place of the page.
  const prevented = await page.evaluate(() => {
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true });
    const dropped = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
    document.body.dispatchEvent(over);
    document.body.dispatchEvent(dropped);
    return [over.defaultPrevented, dropped.defaultPrevented];
  });
  assert.deepEqual(prevented, [true, true]);
});

test('the shell services: esc, status lines, and the redrawing after a change of language', async (t) => {
  const { page, problems } = await probePage(t);
  const result = await page.evaluate(async () => {
    const { Shell } = window.__probe;
    const out = {};
    out.esc = [Shell.esc(`<a href="x">'Tom' & "Jerry"</a>`), Shell.esc(null), Shell.esc(undefined), Shell.esc(12)];
    const line = document.createElement('div');
    line.id = 'someline';
    document.body.append(line);
    Shell.status(line, '<b>текст</b>');
    out.info = [line.className, line.textContent, line.hidden, line.children.length];
    Shell.status('someline', 'ошибка', 'err');
    out.err = [line.className, line.textContent, line.hidden];
    Shell.status(line, '');
    out.empty = [line.textContent, line.hidden];

    // Lines of the footer and the support dialog are cleared on a change of language, before the
    // registered drawing functions run, in their order; a tab's status line is left to its tab.
    // The page's own lines where it has them; made here where it has not.
    for (const id of ['sup-status', 'updstatus', 'tabline']) {
      let el = document.getElementById(id);
      if (!el) {
        el = document.createElement('div');
        el.id = id;
        document.body.append(el);
      }
      Shell.status(el, 'старый текст');
    }
    window.__order = [];
    Shell.onRerender(() => {
      const hidden = (id) => document.getElementById(id).hidden;
      window.__order.push(`first ${hidden('sup-status')} ${hidden('updstatus')}`);
    });
    Shell.onRerender(() => {
      throw new Error('a broken drawing function');
    });
    Shell.onRerender(() => window.__order.push(`last ${Shell.lang()} ${Shell.t('рус', 'eng')}`));
    return out;
  });
  assert.deepEqual(result.esc, [
    '&lt;a href=&quot;x&quot;&gt;&#39;Tom&#39; &amp; &quot;Jerry&quot;&lt;/a&gt;',
    '',
    '',
    '12',
  ]);
  assert.deepEqual(result.info, ['status info', '<b>текст</b>', false, 0]);
  assert.deepEqual(result.err, ['status err', 'ошибка', false]);
  assert.deepEqual(result.empty, ['', true]);

  await page.click('#setbtn');
  await page.click('[data-set-theme="dark"]');
  assert.equal(await page.getAttribute('#sup-status', 'hidden'), null, 'a theme change clears nothing');
  await page.click('[data-set-lang="en"]');
  const after = await page.evaluate(() => ({
    sup: document.getElementById('sup-status').hidden,
    upd: document.getElementById('updstatus').hidden,
    tab: document.getElementById('tabline').textContent,
  }));
  assert.deepEqual(after, { sup: true, upd: true, tab: 'старый текст' });
  assert.deepEqual(await page.evaluate(() => window.__order), ['first true true', 'last en eng']);
  assert.deepEqual(
    problems.filter((p) => !p.includes('a broken drawing function')),
    [],
  );
});
