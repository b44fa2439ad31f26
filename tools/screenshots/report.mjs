// Screenshot views of the report tab: nothing loaded; a protocol and athlete lists loaded, with coach
// numbers and youth ranks; only a list loaded; and the printed pages of the full report.
/* global window, document */
import { linesPdf } from '../../tests/fixtures/pdf_writer.mjs';
import { DAY } from '../../tests/fixtures/results_protocols.mjs';
import { rosterTabFixtures } from '../../tests/fixtures/roster/make.mjs';

const LISTS = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));
const list = (name) => ({ name, mimeType: 'text/html', buffer: Buffer.from(LISTS[name].bytes) });
const pdf = (name, lines) => ({ name, mimeType: 'application/pdf', buffer: Buffer.from(linesPdf(lines)) });

async function loadBoth(page) {
  await page.waitForFunction(() => !!window.pdfjsLib);
  await page.setInputFiles('#file', [pdf('Протокол дня.pdf', DAY)]);
  await page.waitForFunction(() => !document.getElementById('result').hidden, null, { timeout: 30_000 });
  await page.check('#youth');
  await page.setInputFiles('#file2', [list('day1.htm'), list('day2.HTML'), list('juniors.html')]);
  await page.waitForFunction(() => !document.getElementById('result2').hidden);
  await page.click('#tab-roster');
  await page.locator('#t7 input.coach').nth(0).fill('3');
  await page.locator('#t7 input.coach').nth(2).fill('2');
  await page.click('#tab-report');
}

export default [
  {
    name: 'report-empty',
    async prepare(page) {
      await page.click('#tab-report');
    },
  },
  { name: 'report-full', prepare: loadBoth },
  { name: 'report-print', print: true, prepare: loadBoth },
  {
    name: 'report-listonly',
    mode: 'web',
    async prepare(page) {
      await page.setInputFiles('#file2', [list('day1.htm')]);
      await page.waitForFunction(() => !document.getElementById('result2').hidden);
      await page.click('#tab-report');
    },
  },
];
