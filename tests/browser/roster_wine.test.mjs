// The roster tab against the Windows program under wine, with Linux's Chromium as the browser: a list
// loaded, a coach number typed, the workbook saved into the wine user's Downloads folder.
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

const program = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'windows', 'Brantelo.exe');

if (existsSync(program)) {
  // Chosen before the harness is first loaded: it reads the program under test once.
  process.env.BRANTELO_HOST = program;
  const { launchBrowser, openProgram, isWine, slow } = await import('./helpers.mjs');
  const { localPath, hostPath } = await import('../host/harness.mjs');
  const { rosterTabFixtures } = await import('../fixtures/roster/make.mjs');
  const { python } = await import('../page/xlsx_check.mjs');
  const day2 = rosterTabFixtures().find((f) => f.name === 'day2.HTML');

  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(() => browser?.close());

  test('under wine: a windows-1251 list loaded, a coach number typed, the workbook saved to Downloads', async (t) => {
    assert.equal(isWine, true);
    const opened = await openProgram(browser, { contextOptions: { locale: 'ru-RU' } });
    t.after(() => opened.close());
    const { host, page, problems } = opened;
    await page.click('#tab-roster');
    await page.setInputFiles('#file2', [{ name: 'day2.HTML', mimeType: 'text/html', buffer: Buffer.from(day2.bytes) }]);
    const field = page.getByRole('spinbutton', { name: 'Тренеров: Дельфин', exact: true });
    await field.waitFor({ timeout: 20_000 * slow });
    await field.fill('5');
    assert.equal(
      await page.textContent('#p4'),
      'Всего участников соревнований: 9 человек. Спортсменов 4 человек, в том числе 3 мужчин, 1 женщин. Представителей, тренеров 5 человек.',
    );
    await page.click('#dl2');
    const box = page.locator('#savedbox2');
    await box.waitFor({ state: 'visible', timeout: 30_000 * slow });
    const shown = await box.locator('.savedpath').textContent();
    assert.equal(shown, hostPath(join(host.dirs.downloads, 'П7_П8_day2.xlsx')));
    const path = localPath(shown);
    assert.ok(existsSync(path), path);
    // The coach number is in the stored workbook, next to its club.
    const row = JSON.parse(
      python(
        `
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.stdin.read().strip())['П.7 Состав команд']
heads = [c.value for c in ws[4]]
for r in ws.iter_rows(min_row=5):
    if r[1].value == 'Дельфин':
        print(json.dumps(r[heads.index('Тренеров')].value))
`,
        path,
      ),
    );
    assert.equal(row, 5);
    assert.deepEqual(problems, []);
  });
} else {
  test(
    'roster tab under wine',
    { skip: `no Windows program at ${program}: build it with the windows preset` },
    () => {},
  );
}
