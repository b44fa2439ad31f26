// Screenshot views of the version and update footer.
/* global window */
import { linesPdf } from '../../tests/fixtures/pdf_writer.mjs';
import { DAY } from '../../tests/fixtures/results_protocols.mjs';
const NOTE = 'Что нового:\n— п.10: разряды по новым нормативам\n— быстрее читаются большие протоколы';

export default [
  {
    // An update in force with its notes unfolded, and a refused file beside the program. The Host of the
    // screenshots serves no update, so its /version reply is replaced for this view.
    name: 'footer-update',
    async prepare(page) {
      await page.route('**/version', (r) =>
        r.fulfill({
          status: 200,
          contentType: 'application/json; charset=utf-8',
          body: JSON.stringify({
            program: '2.0.0',
            page: '2.1.0',
            api: 2,
            update: { version: '2.1.0', file: 'Обновление_qvr_2.1.0.qvrupd', note: NOTE },
            skipped: [
              {
                file: 'Обновление_qvr_2.2.0.qvrupd',
                reason: 'подпись не подтверждена: файл повреждён или выпущен не автором программы',
              },
            ],
          }),
        }),
      );
      await page.reload({ waitUntil: 'load' });
      await page.waitForSelector('#appfoot:not([hidden])');
      await page.click('#whatsnew summary');
    },
  },
  {
    // A file that the Host refuses, chosen with the button.
    name: 'footer-refused',
    async prepare(page) {
      await page.waitForSelector('#appfoot:not([hidden])');
      await page.setInputFiles('#updfile', {
        name: 'Обновление.qvrupd',
        mimeType: '',
        buffer: Buffer.from('not an update'),
      });
      await page.waitForSelector('#updstatus.err:not([hidden])');
    },
  },
  {
    // An update chosen while a protocol is loaded: the page asks before the reload resets it.
    name: 'footer-ask',
    async prepare(page) {
      await page.waitForSelector('#appfoot:not([hidden])');
      await page.waitForFunction(() => !!window.pdfjsLib);
      await page.setInputFiles('#file', {
        name: 'Протокол дня.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.from(linesPdf(DAY)),
      });
      await page.waitForSelector('#result:not([hidden])');
      await page.setInputFiles('#updfile', {
        name: 'Обновление.qvrupd',
        mimeType: '',
        buffer: Buffer.from('not an update'),
      });
      await page.waitForSelector('#updask[open]');
    },
  },
];
