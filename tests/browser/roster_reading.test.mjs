// Reading a long athlete list in a real Chromium served by the real Host: the window keeps answering while
// a 30 MiB list is read, and the reading status line is on show meanwhile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, rmSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { forAllTests, launchBrowser, openProgram, slow } from './helpers.mjs';
import { bigList } from '../fixtures/roster/make.mjs';

const shared = forAllTests({ browser: launchBrowser });

test('while a 30 MiB list is read the window answers and the reading status line shows', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'brantelo-list-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const path = join(dir, 'big_list.htm');
  // An ordinary list of 10 000 athletes written out again and again, up to the tab's limit of 30 MiB: every
  // row is read as in any list, and the result on show stays small.
  const one = bigList(10_000);
  const html = one.repeat(Math.floor((30 * 1048576) / Buffer.byteLength(one)));
  writeFileSync(path, html);

  const { page, problems } = await openProgram(shared.browser, {
    t,
    contextOptions: { viewport: { width: 1100, height: 900 }, locale: 'ru-RU' },
  });
  await page.click('#tab-roster');
  // A probe: a timer that notes each time it runs while the status line says the list is being read.
  await page.evaluate(() => {
    window.__ticks = [];
    setInterval(() => {
      const status = document.getElementById('status2');
      if (!status.hidden && status.textContent === 'Читаю список…') window.__ticks.push(performance.now());
    }, 20);
  });
  await page.setInputFiles('#file2', path);

  // While the list is read, the page answers questions put to it and its timers keep running.
  await page.waitForFunction(() => window.__ticks.length >= 5, null, { timeout: 60_000 * slow });
  const during = await page.evaluate(() => ({
    status: document.getElementById('status2').textContent,
    shown: !document.getElementById('status2').hidden,
    kind: document.getElementById('status2').className,
  }));
  assert.deepEqual(during, { status: 'Читаю список…', shown: true, kind: 'status info' });

  await page.waitForFunction(() => !document.getElementById('result2').hidden, null, { timeout: 120_000 * slow });
  const ticks = await page.evaluate(() => window.__ticks);
  assert.ok(ticks.length >= 5, `the probe ran ${ticks.length} times while the list was read`);
  let longest = 0;
  for (let i = 1; i < ticks.length; i++) longest = Math.max(longest, ticks[i] - ticks[i - 1]);
  t.diagnostic(
    `reading took ${(ticks.at(-1) - ticks[0]).toFixed(0)} ms; the longest wait of the probe ${longest.toFixed(0)} ms`,
  );

  // The whole list was read.
  const facts = await page.textContent('#facts2');
  const athletes = Number(/Спортсменов: (\d+)/.exec(facts)[1]);
  assert.equal(athletes, 10_000);
  assert.equal(await page.isHidden('#status2'), true);
  assert.deepEqual(problems, []);
});
