// Screenshot views of the roster tab: a result with coach numbers, the outside list and the saved-file box;
// the no-group warning; a list with markup and very long names.
import { rosterTabFixtures } from '../../tests/fixtures/roster/make.mjs';

const FILES = Object.fromEntries(rosterTabFixtures().map((f) => [f.name, f]));
const file = (name) => ({ name, mimeType: 'text/html', buffer: Buffer.from(FILES[name].bytes) });

async function load(page, names) {
  await page.click('#tab-roster');
  await page.setInputFiles('#file2', names.map(file));
  await page.waitForSelector('#result2:not([hidden])');
}

export default [
  {
    name: 'roster-result',
    async prepare(page) {
      await load(page, ['day1.htm', 'day2.HTML', 'juniors.html']);
      await page.uncheck('#groups2 input[value="y1213"]');
      await page.locator('#t7 input.coach').nth(0).fill('3');
      await page.locator('#t7 input.coach').nth(2).fill('12');
      await page.click('#outside summary');
      await page.click('#dl2');
      await page.waitForSelector('#savedbox2:not([hidden])');
      // Typing scrolled the table to the coach fields; show it from its start.
      await page.$eval('#t7', (table) => table.parentElement.scrollTo(0, 0));
    },
  },
  {
    name: 'roster-nogroup',
    async prepare(page) {
      await load(page, ['day1.htm']);
      const ticked = await page.$$eval('#groups2 input:checked', (bs) => bs.map((b) => b.value));
      for (const id of ticked) await page.uncheck(`#groups2 input[value="${id}"]`);
    },
  },
  {
    name: 'roster-hostile',
    async prepare(page) {
      await load(page, ['hostile.htm']);
      await page.click('#outside summary');
    },
  },
  {
    // Three groups make clause 7 wider than its box: a coach field reached by the keyboard stands in
    // view with its number and club at the left.
    name: 'roster-coach',
    async prepare(page) {
      await load(page, ['day1.htm', 'day2.HTML', 'juniors.html']);
      await page.waitForSelector('#t7 .stuck');
      await page.locator('#t7 input.coach').nth(2).focus();
      await page.keyboard.type('4');
      await page.$eval('#t7', (table) => table.scrollIntoView({ block: 'center' }));
    },
  },
];
