// The Page in a real Chromium served by the real Host: the launch, the session, and the link banner.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './helpers.mjs';
import { startHost, sleep } from '../host/harness.mjs';

const RU = 'Программа «Brantelo» закрылась. Закройте это окно и запустите её снова.';
const EN = 'The program has closed. Close this window and start it again.';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

// Records console errors, page errors and CSP violations, and every time a banner appears.
async function watchedPage(context) {
  await context.addInitScript(() => {
    window.__violations = [];
    window.__bannerSeen = 0;
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
    new MutationObserver(() => {
      if (document.getElementById('lost')) window.__bannerSeen += 1;
    }).observe(document, { childList: true, subtree: true });
  });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  return { page, problems, requests };
}

test('the launch URL opens the Page with the session cookie, without errors or CSP violations', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const context = await browser.newContext();
  t.after(() => context.close());
  const { page, problems, requests } = await watchedPage(context);
  const response = await page.goto(host.url, { waitUntil: 'load' });
  assert.equal(response.status(), 200);
  assert.equal(page.url(), `http://127.0.0.1:${host.port}/`);
  assert.equal(await page.title(), 'Brantelo');

  const cookies = await context.cookies();
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].name, `qvrs_${host.port}`);
  assert.match(cookies[0].value, /^[0-9a-f]{64}$/);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, 'Strict');
  assert.equal(cookies[0].path, '/');
  assert.equal(cookies[0].expires, -1, 'a session cookie');

  // pdf.js is loaded by the module, and the Page holds its stream to the Host.
  await page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  await sleep(1_500);
  for (const p of ['/', '/app.css', '/app.js', '/boot.mjs', '/pdf.min.mjs', '/events'])
    assert.ok(requests.includes(p), `${p} requested: ${requests.join(' ')}`);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  assert.deepEqual(problems, []);
  assert.equal(await page.locator('#lost').count(), 0);

  // The launch URL is spent: opening it again shows the refusal page, not the Page.
  const second = await context.newPage();
  const again = await second.goto(host.url);
  assert.equal(again.status(), 403);
  assert.match(await second.textContent('body'), /Это окно не связано с запущенной программой/);
  await second.close();
});

for (const lang of ['ru', 'en']) {
  test(`stopping the Host shows the banner after the third failed attempt (${lang})`, async (t) => {
    const host = await startHost();
    t.after(() => host.stop());
    const context = await browser.newContext();
    t.after(() => context.close());
    const { page } = await watchedPage(context);
    await page.goto(host.url, { waitUntil: 'load' });
    await sleep(1_500);
    await page.evaluate((l) => {
      document.documentElement.lang = l;
    }, lang);

    const stoppedAt = Date.now();
    await host.stop();
    // Failures at once, after 2 s and after 4 s: no banner before the third one.
    await sleep(2_500);
    assert.equal(await page.locator('#lost').count(), 0, 'no banner after two failures');
    await page.waitForSelector('#lost', { timeout: 20_000 });
    const ms = Date.now() - stoppedAt;
    assert.ok(ms > 3_000, `banner ${ms} ms after the stop`);
    const banner = page.locator('#lost');
    assert.equal(await banner.getAttribute('class'), 'status err');
    assert.equal((await banner.textContent()).trim(), lang === 'en' ? EN : RU);
    const style = await banner.evaluate((el) => {
      const s = getComputedStyle(el);
      return { position: s.position, left: s.left, right: s.right, bottom: s.bottom, zIndex: s.zIndex };
    });
    assert.deepEqual(style, { position: 'fixed', left: '16px', right: '16px', bottom: '16px', zIndex: '9' });

    // The text stays when the language changes, and the banner stays while the Host is gone.
    await page.evaluate(
      (l) => {
        document.documentElement.lang = l;
      },
      lang === 'en' ? 'ru' : 'en',
    );
    await sleep(4_500);
    assert.equal(await page.locator('#lost').count(), 1, 'exactly one banner');
    assert.equal((await banner.textContent()).trim(), lang === 'en' ? EN : RU);
  });
}

test('reloading the Page never shows the banner and keeps the run going', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const context = await browser.newContext();
  t.after(() => context.close());
  const { page, problems } = await watchedPage(context);
  await page.goto(host.url, { waitUntil: 'load' });
  let seen = 0;
  for (let i = 0; i < 5; i++) {
    await sleep(1_000);
    seen += await page.evaluate(() => window.__bannerSeen);
    await page.reload({ waitUntil: 'load' });
  }
  await sleep(8_000);
  seen += await page.evaluate(() => window.__bannerSeen);
  assert.equal(seen, 0);
  assert.equal(await page.locator('#lost').count(), 0);
  assert.equal(host.proc.exitCode, null, 'the Host still runs after the reloads');
  assert.deepEqual(problems, []);

  // Closing the window ends the run after the grace time.
  const closedAt = Date.now();
  await page.close();
  const exit = await host.exited;
  assert.equal(exit.code, 0);
  assert.ok(Date.now() - closedAt > 6_000);
});
