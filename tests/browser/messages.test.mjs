// The messages a secretary meets at the desk, in a real Chromium served by the real Host: a failed load
// names its file and says why in the interface's language, a file that gives nothing is named, the same
// bytes under another name name both files, and messages on show follow a change of language.
/* global PdfText */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { forAllTests, launchBrowser, openProgram, openMenu } from './helpers.mjs';
import { PDF, give, settled } from './results_fixtures.mjs';
import { rosterTabFixtures } from '../fixtures/roster/make.mjs';

const shared = forAllTests({ browser: launchBrowser });
const RU = { contextOptions: { locale: 'ru-RU', viewport: { width: 1100, height: 900 } } };

async function openRu(t) {
  const win = await openProgram(shared.browser, { ...RU, t });
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

const text = (page, sel) => page.$eval(sel, (el) => el.textContent.trim());
const chipNames = (page, sel) => page.$$eval(`${sel} .chip-name`, (l) => l.map((n) => n.textContent));

async function setLang(page, lang) {
  await openMenu(page);
  await page.click(`[data-set-lang="${lang}"]`);
  await page.keyboard.press('Escape');
}

// A text PDF whose trailer asks for a password that the reader does not have.
function passwordPdf() {
  const plain = Buffer.from(PDF.day).toString('latin1');
  const hex = (n) => '<' + 'ab'.repeat(n) + '>';
  const encrypt = `/Encrypt << /Filter /Standard /V 1 /R 2 /O ${hex(32)} /U ${hex(32)} /P -4 >> /ID [${hex(16)} ${hex(16)}]`;
  return Buffer.from(plain.replace(/trailer\n<< /, `trailer\n<< ${encrypt} `), 'latin1');
}

const FAILURES = [
  ['broken.pdf', PDF.broken, 'файл повреждён', 'the file is damaged'],
  ['пустой.pdf', new Uint8Array(0), 'файл пустой', 'the file is empty'],
  [
    'письмо.pdf',
    Buffer.from('Dear colleagues, this is a letter saved with the wrong name.\n'),
    'это не PDF-файл',
    'this is not a PDF file',
  ],
  ['закрыт.pdf', passwordPdf(), 'файл защищён паролем', 'the file is protected by a password'],
];

test('a failed load names the file and the reason in the language in use, with one full stop', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'day.pdf', bytes: PDF.day }]);
  await settled(page);
  for (const [name, bytes, ru] of FAILURES) {
    await give(page, 'input', [{ name, bytes }]);
    await page.waitForFunction((name) => document.getElementById('status').textContent.includes(`«${name}»`), name, {
      timeout: 30_000,
    });
    const said = await text(page, '#status');
    const escaped = name.replace('.', '\\.');
    assert.match(
      said,
      new RegExp(
        `^Не удалось прочитать «${escaped}»: ${ru} \\([A-Za-z][^()]*[^.]\\)\\. Попробуйте выгрузить протокол заново\\.$`,
      ),
    );
    assert.doesNotMatch(said, /\.\./);
    // The load is undone; the file before it is counted again.
    assert.deepEqual(await chipNames(page, '#chips'), ['day.pdf']);
    assert.equal(await page.$eval('#result', (n) => n.hidden), false);
  }
  // The message on show follows a change of language, and back.
  await setLang(page, 'en');
  const [name, , , en] = FAILURES.at(-1);
  assert.match(
    await text(page, '#status'),
    new RegExp(
      `^Could not read “${name.replace('.', '\\.')}”: ${en} \\(.+[^.]\\)\\. Try exporting the protocol again\\.$`,
    ),
  );
  await setLang(page, 'ru');
  assert.match(await text(page, '#status'), /^Не удалось прочитать «закрыт\.pdf»: файл защищён паролем/);
});

test('the page-count failure keeps its own words, naming the file', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [{ name: 'толстый.pdf', bytes: PDF.pages3001 }]);
  await page.waitForFunction(() => document.querySelector('#status.err'), null, { timeout: 60_000 });
  await setLang(page, 'en');
  assert.equal(
    await text(page, '#status'),
    'Could not read “толстый.pdf”: the file has 3001 pages, which does not look like a protocol (up to 3000 allowed). Try exporting the protocol again.',
  );
});

test('a protocol file that gives nothing is named beside a result; it stays ticked in the list', async (t) => {
  const { page } = await openRu(t);
  await give(page, 'input', [
    { name: 'day.pdf', bytes: PDF.day },
    { name: 'письмо.pdf', bytes: PDF.letter },
  ]);
  await settled(page);
  assert.equal(await page.$eval('#result', (n) => n.hidden), false);
  assert.equal(await text(page, '#status'), 'В файле «письмо.pdf» не найдено ни одной строки протокола.');
  assert.deepEqual(await chipNames(page, '#chips'), ['day.pdf', 'письмо.pdf']);
  assert.deepEqual(await page.$$eval('#chips .chip-file', (l) => l.map((b) => b.getAttribute('aria-checked'))), [
    'true',
    'true',
  ]);
  await setLang(page, 'en');
  assert.equal(await text(page, '#status'), 'No protocol line was found in the file “письмо.pdf”.');

  // The same bytes under another name: both names, in the language in use.
  await give(page, 'input', [{ name: 'копия.pdf', bytes: PDF.day }]);
  await page.waitForFunction(() => /копия/.test(document.getElementById('status').textContent));
  assert.equal(await text(page, '#status'), '“копия.pdf” is the same file as “day.pdf”, which is already in the list.');
});

const LISTS = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));

test('athlete lists that give nothing (UTF-16, all zeros) are named, each of them', async (t) => {
  const { page } = await openRu(t);
  await page.click('#tab-roster');
  const utf16 = Buffer.from('\ufeff' + Buffer.from(LISTS['day1.htm'].bytes).toString('utf8'), 'utf16le');
  await page.setInputFiles('#file2', [
    { name: 'day1.htm', mimeType: 'text/html', buffer: Buffer.from(LISTS['day1.htm'].bytes) },
    { name: 'юникод.htm', mimeType: 'text/html', buffer: utf16 },
    { name: 'нули.htm', mimeType: 'text/html', buffer: Buffer.alloc(4096) },
  ]);
  await page.waitForSelector('#result2:not([hidden])');
  await page.waitForFunction(() => /нули/.test(document.getElementById('status2').textContent));
  assert.equal(
    await text(page, '#status2'),
    'В файле «юникод.htm» не найдено ни одного спортсмена. В файле «нули.htm» не найдено ни одного спортсмена.',
  );
  assert.deepEqual(await chipNames(page, '#chips2'), ['day1.htm', 'юникод.htm', 'нули.htm']);
});

test('a failure of the reader in its own English words gets a reason in the interface language before them', async (t) => {
  const { page } = await openRu(t);
  await page.evaluate(() => {
    // An error as the PDF library throws it for something it does not name.
    PdfText.pdfLines = async () => {
      throw new Error('Unexpected server response (500) while retrieving PDF.');
    };
  });
  await give(page, 'input', [{ name: 'странный.pdf', bytes: PDF.day }]);
  await page.waitForFunction(() => document.querySelector('#status.err'), null, { timeout: 30_000 });
  assert.equal(
    await text(page, '#status'),
    'Не удалось прочитать «странный.pdf»: файл не удалось разобрать (Unexpected server response (500) while retrieving PDF). Попробуйте выгрузить протокол заново.',
  );
  await setLang(page, 'en');
  assert.equal(
    await text(page, '#status'),
    'Could not read “странный.pdf”: the file could not be read (Unexpected server response (500) while retrieving PDF). Try exporting the protocol again.',
  );
});

test('refusals before a load follow a change of language too', async (t) => {
  const { page } = await openRu(t);
  await page.setInputFiles('#file', [{ name: 'список.htm', mimeType: 'text/html', buffer: Buffer.from('<p>x</p>') }]);
  assert.equal(
    await text(page, '#status'),
    'Выберите файл PDF с итоговым протоколом. Список спортсменов (HTML) загружается во второй вкладке.',
  );
  await setLang(page, 'en');
  assert.equal(
    await text(page, '#status'),
    'Choose a PDF file with the final results. The athlete list (HTML) is loaded in the second tab.',
  );
  // A file over the limit, in the roster tab, and back to Russian.
  await page.click('#tab-roster');
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(30 * 1048576 + 1)], 'big.htm'));
    document
      .getElementById('drop2')
      .dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
  });
  assert.equal(await text(page, '#status2'), 'The file “big.htm” is too large (30.1 MB). Up to 30 MB is allowed.');
  await setLang(page, 'ru');
  assert.equal(await text(page, '#status2'), 'Файл «big.htm» слишком большой (30,1 МБ). Допустимо до 30 МБ.');
});
