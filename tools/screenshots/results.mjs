// Screenshot views of the results tab: empty, a result with every card and the notes, the youth options
// with the pool list, the unfolded lists, the unrecognised lines and results to check again, and a
// reading failure.
/* global window, document */
import { linesPdf } from '../../tests/fixtures/pdf_writer.mjs';
import { DAY, MORNING, DOUBTFUL } from '../../tests/fixtures/results_protocols.mjs';
import { directFinal } from '../../tests/fixtures/protocols.mjs';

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
];
