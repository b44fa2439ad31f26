// The Windows program under wine: the version footer, and one update installed through the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The program under test is chosen when the shared helpers are first loaded.
const program = join(fileURLToPath(new URL('../..', import.meta.url)), 'build', 'windows', 'Brantelo.exe');
const built = existsSync(program);
if (built) process.env.BRANTELO_HOST = program;
const { launchBrowser, openMenu, openProgram, slow } = await import('./helpers.mjs');
const { localPath } = await import('../host/harness.mjs');
const { realPageUpdate } = await import('./update_files.mjs');

test(
  'under wine the footer shows the version and an update chosen with the button is installed',
  { skip: !built && 'no Windows build' },
  async (t) => {
    const browser = await launchBrowser();
    t.after(() => browser.close());
    const app = await openProgram(browser, { hostOptions: { copyProgram: true }, contextOptions: { locale: 'ru-RU' } });
    t.after(() => app.close());
    const { page, host } = app;
    await page.waitForSelector('#appfoot:not([hidden])', { timeout: 30_000 * slow });
    assert.equal(await page.locator('#vertext').innerText(), 'Версия 2.0.0');

    const navigated = page.waitForEvent('framenavigated', { timeout: 60_000 * slow });
    await page.setInputFiles('#updfile', {
      name: 'Обновление_qvr_2.1.0.qvrupd',
      mimeType: '',
      buffer: realPageUpdate('2.1.0', 'Под Windows'),
    });
    await navigated;
    await page.waitForLoadState('load');
    await page.waitForSelector('#updstatus:not([hidden])', { timeout: 30_000 * slow });
    const message = await page.locator('#updstatus').innerText();
    const m = /^Обновление 2\.1\.0 установлено и уже работает\. Файл обновления сохранён: (.+)$/.exec(message);
    assert.ok(m, message);
    assert.match(m[1], /^[A-Z]:\\.*\\Обновление_qvr_2\.1\.0\.qvrupd$/, 'a Windows path');
    assert.equal(localPath(m[1]), join(host.dirs.program, 'Обновление_qvr_2.1.0.qvrupd'));
    assert.ok(existsSync(join(host.dirs.program, 'Обновление_qvr_2.1.0.qvrupd')));
    assert.equal(
      await page.locator('#vertext').innerText(),
      'Версия 2.1.0: программа 2.0.0 с обновлением «Обновление_qvr_2.1.0.qvrupd»',
    );
    await page.click('#whatsnew summary');
    assert.equal(await page.locator('#updnote').innerText(), 'Под Windows');

    await openMenu(page);
    await page.click('[data-set-lang="en"]');
    assert.match(await page.locator('#updstatus').innerText(), /^Update 2\.1\.0 is installed and already working\./);
    assert.deepEqual(app.problems, []);
  },
);
