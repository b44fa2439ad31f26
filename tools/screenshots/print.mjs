// Printed views: each tab printed as Ctrl+P prints it (A4; the clause-7 table on landscape sheets), with
// tables of 40 clubs, drawn sheet by sheet.
/* global window, document */
import { printProtocol, printList } from '../../tests/browser/print_fixtures.mjs';

export default [
  {
    name: 'print-results',
    print: true,
    async prepare(page) {
      await page.waitForFunction(() => !!window.pdfjsLib);
      await page.setInputFiles('#file', {
        name: 'Первенство края.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.from(printProtocol()),
      });
      await page.waitForFunction(() => !document.getElementById('result').hidden, null, { timeout: 30_000 });
      await page.check('#youth');
    },
  },
  {
    name: 'print-roster',
    print: true,
    async prepare(page) {
      await page.click('#tab-roster');
      await page.setInputFiles('#file2', {
        name: 'Список.htm',
        mimeType: 'text/html',
        buffer: Buffer.from(printList()),
      });
      await page.waitForSelector('#result2:not([hidden])');
      for (const id of ['y1213', 'y1415', 'j1618']) await page.check(`#groups2 input[value="${id}"]`);
      await page.locator('#t7 input.coach').nth(0).fill('3');
      await page.locator('#t7 input.coach').nth(5).fill('12');
      await page.locator('#t7 input.coach').nth(5).blur();
    },
  },
];
