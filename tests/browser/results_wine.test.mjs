// The main flow of the results tab against the Windows program under wine, with Linux's Chromium as the
// browser: drop a protocol, read the clause-10 line, save; the workbook lands in the wine user's Downloads.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

const program = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'windows', 'Brantelo.exe');

if (!existsSync(program)) {
  test(
    'results tab under wine',
    { skip: `no Windows program at ${program}: build it with the windows preset` },
    () => {},
  );
} else {
  // Chosen before the harness is first loaded: it reads the program under test once.
  process.env.BRANTELO_HOST = program;
  const { launchBrowser, openProgram, slow } = await import('./helpers.mjs');
  const { localPath } = await import('../host/harness.mjs');
  const { PDF, give, settled, expected } = await import('./results_fixtures.mjs');

  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test('under wine: a dropped protocol gives the clause-10 line, and the workbook lands in Downloads', async (t) => {
    const win = await openProgram(browser, { contextOptions: { locale: 'ru-RU' } });
    t.after(() => win.close());
    const { page, host, problems } = win;
    await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 * slow });
    await give(page, 'drop', [{ name: 'Протокол дня.pdf', bytes: PDF.day }]);
    await settled(page);
    const want = await expected(page, [PDF.day]);
    assert.equal(await page.textContent('#line'), want.line);
    await page.click('#dl');
    await page.waitForSelector('#savedbox:not([hidden])', { timeout: 30_000 * slow });
    const shown = await page.getAttribute('#savedbox', 'data-path');
    assert.match(shown, /^[A-Za-z]:\\.*\\П10_Протокол дня\.xlsx$/);
    const local = localPath(shown);
    assert.equal(local, join(host.dirs.downloads, 'П10_Протокол дня.xlsx'));
    assert.deepEqual(readdirSync(host.dirs.downloads), ['П10_Протокол дня.xlsx']);
    assert.deepEqual(readFileSync(local), Buffer.from(want.bytes, 'base64'));
    assert.equal(await page.$eval('#savedbox .savedpath', (n) => n.textContent), shown);
    assert.deepEqual(problems, []);
  });
}
