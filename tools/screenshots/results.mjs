// Screenshot views of the results tab: empty, a result with every card and the notes, the youth options
// with the pool list, the unfolded lists, the unrecognised lines and results to check again, and a
// reading failure.
/* global window, document */
import { linesPdf } from '../../tests/fixtures/pdf_writer.mjs';
import { DAY, MORNING, DOUBTFUL } from '../../tests/fixtures/results_protocols.mjs';
import { directFinal } from '../../tests/fixtures/protocols.mjs';
import { printProtocol } from '../../tests/browser/print_fixtures.mjs';

const pdf = (name, lines, layout) => ({
  name,
  mimeType: 'application/pdf',
  buffer: Buffer.from(linesPdf(lines, layout)),
});

async function load(page, files) {
  await page.waitForFunction(() => !!window.pdfjsLib);
  await page.setInputFiles('#file', files);
  await page.waitForFunction(
    () => !document.getElementById('result').hidden || document.querySelector('#status.err'),
    null,
    {
      timeout: 30_000,
    },
  );
}

export default [
  { name: 'results-empty' },
  {
    name: 'results-result',
    async prepare(page) {
      await load(page, [
        pdf('Протокол утра.pdf', MORNING),
        pdf('Протокол дня.pdf', DAY),
        pdf('directFinal.pdf', directFinal),
      ]);
    },
  },
  {
    name: 'results-youth',
    async prepare(page) {
      await load(page, [pdf('Протокол дня.pdf', DAY)]);
      await page.check('#youth');
      await page.check('#bytime');
      await page.click('#dsqlist summary');
      await page.click('#dnslist summary');
    },
  },
  {
    name: 'results-check',
    async prepare(page) {
      await load(page, [pdf('Утро.pdf', DOUBTFUL, { linesPerPage: 12 })]);
    },
  },
  {
    name: 'results-failure',
    async prepare(page) {
      await load(page, [pdf('скан.pdf', ['Страница 1'])]);
    },
  },
  {
    // A damaged file dropped after a result: the message names it and says why; a letter beside the
    // protocol is named as giving nothing.
    name: 'results-messages',
    async prepare(page) {
      await load(page, [pdf('Протокол дня.pdf', DAY), pdf('Письмо.pdf', ['Уважаемые коллеги!', 'Приглашаем вас.'])]);
      await page.setInputFiles('#file', {
        name: 'Протокол_повреждён.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.from('%PDF-1.4\nthis is not really a PDF file at all\n'),
      });
      await page.waitForSelector('#status.err:not([hidden])');
    },
  },
  {
    // 40 clubs with youth ranks, the box scrolled to its end: club and city stay at the left.
    name: 'results-wide',
    async prepare(page) {
      await load(page, [
        { name: 'Первенство края.pdf', mimeType: 'application/pdf', buffer: Buffer.from(printProtocol()) },
      ]);
      await page.check('#youth');
      await page.waitForSelector('#clubtable .stuck');
      await page.$eval('#clubs .tablebox', (box) => {
        box.scrollTo(box.scrollWidth, 0);
        box.scrollIntoView();
      });
    },
  },
];
