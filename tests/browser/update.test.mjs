// The version and update footer in a real Chromium served by the real Host: installing signed updates
// through the button and by dropping them, the messages after the reload, refusals, and the footer when
// /version fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { localPath } from '../host/harness.mjs';
import {
  axeViolations,
  dropFiles,
  forAllTests,
  launchBrowser,
  openMenu,
  openProgram,
  openWeb,
  postsTo,
  sleep,
  startStatic,
  statusShown,
} from './helpers.mjs';
import { realPageUpdate } from './update_files.mjs';
import { PDF } from './results_fixtures.mjs';

const MiB = 1024 * 1024;
const HINT_RU = 'Обновление — это небольшой файл «Обновление_qvr_….qvrupd».';
const NOTE = 'Что нового:\n— первая строка\n— вторая строка';

const pageUpdate = (version, { note = NOTE } = {}) => realPageUpdate(version, note);

const shared = forAllTests({ browser: launchBrowser });

// A Host with its own program folder (installed updates land there, never beside the build).
// bypassCSP lets the accessibility check put its script into the page.
async function appPage(t, { prepare, locale = 'ru-RU', init, bypassCSP = false } = {}) {
  const app = await openProgram(shared.browser, {
    hostOptions: { copyProgram: true, prepare },
    contextOptions: { locale, bypassCSP },
    init,
    t,
  });
  return { ...app, posts: postsTo(app.page, '/update') };
}

// The console line of a refused request is expected where a test makes the Host refuse.
const refusedLoads = (problems) => problems.filter((p) => !/Failed to load resource/.test(p));

const text = (page, sel) => page.locator(sel).innerText();
const visible = (page, sel) => page.locator(sel).isVisible();

async function waitStatus(page, pattern) {
  await statusShown(page, 'updstatus', pattern);
  return page.locator('#updstatus');
}

// Drops files given by name and bytes on an element.
async function dropBytes(page, selector, files) {
  const list = files.map((f) => ({ name: f.name, b64: Buffer.from(f.bytes).toString('base64') }));
  await page.evaluate(
    ([sel, items]) => {
      const dt = new DataTransfer();
      for (const it of items) dt.items.add(new File([Uint8Array.from(atob(it.b64), (c) => c.charCodeAt(0))], it.name));
      const target = document.querySelector(sel);
      if (!target) throw new Error(`nothing matches ${sel}`);
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }
    },
    [selector, list],
  );
}

async function switchLanguage(page, lang) {
  await openMenu(page);
  await page.click(`[data-set-lang="${lang}"]`);
  await page.keyboard.press('Escape');
}

test('without an update the footer shows the program version, the button and the hint', async (t) => {
  const { page, problems } = await appPage(t);
  await page.waitForSelector('#appfoot:not([hidden])');
  assert.equal(await text(page, '#vertext'), 'Версия 2.0.0');
  assert.equal(await text(page, '#updbtn'), 'Установить обновление…');
  assert.ok((await text(page, '#appfoot')).includes(HINT_RU));
  assert.equal(await visible(page, '#whatsnew'), false);
  assert.equal(await visible(page, '#updstatus'), false);
  assert.equal(await page.locator('#updfile').getAttribute('accept'), '.qvrupd');
  const look = await page.locator('#appfoot').evaluate((el) => {
    const s = getComputedStyle(el);
    return { border: `${s.borderTopWidth} ${s.borderTopStyle}`, size: s.fontSize, color: s.color };
  });
  const muted = await page.evaluate(() => {
    const probe = document.createElement('span');
    probe.style.color = 'var(--muted)';
    document.body.append(probe);
    const c = getComputedStyle(probe).color;
    probe.remove();
    return c;
  });
  assert.deepEqual(look, { border: '1px solid', size: '13px', color: muted });
  // The version text and the button share one row.
  const [a, b] = await Promise.all([page.locator('#vertext').boundingBox(), page.locator('#updbtn').boundingBox()]);
  assert.ok(Math.abs(a.y + a.height / 2 - (b.y + b.height / 2)) < 4, 'one row');

  await switchLanguage(page, 'en');
  assert.equal(await text(page, '#vertext'), 'Version 2.0.0');
  assert.equal(await text(page, '#updbtn'), 'Install update…');
  assert.ok((await text(page, '#appfoot')).includes('An update is a small file named “Обновление_qvr_….qvrupd”.'));
  assert.deepEqual(problems, []);
});

test('an update chosen with the button is installed; the reloaded page reports it once, in either language', async (t) => {
  const { host, page, problems } = await appPage(t);
  await page.waitForSelector('#appfoot:not([hidden])');
  await page.click('#tab-roster');
  const navigated = page.waitForEvent('framenavigated');
  await page.setInputFiles('#updfile', {
    name: 'Обновление_qvr_2.1.0.qvrupd',
    mimeType: '',
    buffer: pageUpdate('2.1.0'),
  });
  await navigated;
  await page.waitForLoadState('load');

  const stored = join(host.dirs.program, 'Обновление_qvr_2.1.0.qvrupd');
  const status = await waitStatus(page, /установлено/);
  const message = await status.innerText();
  assert.match(message, /^Обновление 2\.1\.0 установлено и уже работает\. Файл обновления сохранён: (.+)$/);
  assert.equal(localPath(/: (.+)$/.exec(message)[1]), stored);
  assert.ok(existsSync(stored));
  assert.equal(await status.getAttribute('class'), 'status info');
  assert.equal(
    await text(page, '#vertext'),
    'Версия 2.1.0: программа 2.0.0 с обновлением «Обновление_qvr_2.1.0.qvrupd»',
  );
  assert.equal(
    await page.locator('#tab-roster').getAttribute('aria-selected'),
    'true',
    'the same tab after the reload',
  );
  // The folded notes keep their line breaks.
  assert.equal(await visible(page, '#whatsnew'), true);
  await page.click('#whatsnew summary');
  assert.equal(await text(page, '#updnote'), NOTE);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('qvr-updated')), null, 'the record is read once');

  // A change of language writes the message again.
  await switchLanguage(page, 'en');
  assert.match(
    await status.innerText(),
    /^Update 2\.1\.0 is installed and already working\. The update file is saved at: .+$/,
  );
  assert.equal(
    await text(page, '#vertext'),
    'Version 2.1.0: program 2.0.0 with the update “Обновление_qvr_2.1.0.qvrupd”',
  );
  await switchLanguage(page, 'ru');
  assert.match(await status.innerText(), /^Обновление 2\.1\.0 установлено/);

  // A further reload shows no message.
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('#appfoot:not([hidden])');
  await sleep(300);
  assert.equal(await visible(page, '#updstatus'), false);
  assert.match(await text(page, '#vertext'), /^Версия 2\.1\.0/);
  assert.deepEqual(problems, []);
});

test('an update dropped on the results zone with two protocols is installed and the protocols are not read', async (t) => {
  const { page, problems, posts } = await appPage(t);
  if (!(await page.locator('#pane-pdf .dropzone').count())) {
    t.skip('the results tab has no drop zone in this build');
    return;
  }
  await page.waitForSelector('#appfoot:not([hidden])');
  // The installation is held back a moment, to see that the protocols stay unread meanwhile.
  await page.route('**/update', async (r) => {
    await sleep(1500);
    await r.continue();
  });
  const navigated = page.waitForEvent('framenavigated');
  await dropBytes(page, '#pane-pdf .dropzone', [
    { name: 'day1.pdf', bytes: PDF.day },
    { name: 'ОБНОВЛЕНИЕ.QVRUPD', bytes: pageUpdate('2.2.0', { note: '' }) },
    { name: 'day2.pdf', bytes: PDF.morning },
  ]);
  await waitStatus(page, /^Проверяю обновление…$/);
  await sleep(700);
  assert.equal(await page.locator('#pane-pdf .chip').count(), 0, 'no protocol was taken');
  assert.equal(await visible(page, '#status'), false, 'the results tab says nothing');
  await navigated;
  await page.waitForLoadState('load');
  assert.equal(posts.length, 1);
  await waitStatus(page, /^Обновление 2\.2\.0 установлено и уже работает/);
  assert.equal(await page.locator('#tab-pdf').getAttribute('aria-selected'), 'true');
  // No note: the folded notes stay hidden.
  assert.equal(await visible(page, '#whatsnew'), false);
  assert.deepEqual(problems, []);
});

test('refusals: the Host message as it comes (with the English prefix), and a file over 16 MiB in the page', async (t) => {
  const { page, posts } = await appPage(t);
  await page.waitForSelector('#appfoot:not([hidden])');
  const tampered = Buffer.from(pageUpdate('2.3.0'));
  tampered[40] ^= 1;
  await page.setInputFiles('#updfile', { name: 'x.qvrupd', mimeType: '', buffer: tampered });
  const bad = 'Обновление не принято: подпись не подтверждена: файл повреждён или выпущен не автором программы.';
  let status = await waitStatus(page, /^Обновление не принято: подпись/);
  assert.equal(await status.innerText(), bad);
  assert.equal(await status.getAttribute('class'), 'status err');

  await switchLanguage(page, 'en');
  assert.equal(
    await page.innerText('#updstatus'),
    'The update was not accepted. ' + bad,
    'a change of language redraws the line; the Host reason stays Russian',
  );
  await page.setInputFiles('#updfile', { name: 'x.qvrupd', mimeType: '', buffer: tampered });
  status = await waitStatus(page, /^The update was not accepted\. /);
  assert.equal(await status.innerText(), 'The update was not accepted. ' + bad);

  // Over 16 MiB: refused without a request; exactly 16 MiB is sent (and the Host refuses what it is).
  const before = posts.length;
  await dropFiles(page, 'main', [{ name: 'big.qvrupd', size: 16 * MiB + 1 }]);
  status = await waitStatus(page, /too large/);
  assert.equal(await status.innerText(), 'The update was not accepted: the file is too large.');
  await sleep(300);
  assert.equal(posts.length, before, 'nothing was sent');
  await switchLanguage(page, 'ru');
  await dropFiles(page, 'main', [{ name: 'big.qvrupd', size: 16 * MiB + 1 }]);
  status = await waitStatus(page, /слишком большой/);
  assert.equal(await status.innerText(), 'Обновление не принято: файл слишком большой.');

  await dropFiles(page, 'main', [{ name: 'edge.qvrupd', size: 16 * MiB }]);
  status = await waitStatus(page, /^Обновление не принято: это не файл/);
  assert.equal(await status.getAttribute('class'), 'status err');
  assert.equal(posts.length, before + 1);
  assert.equal(posts.at(-1).postDataBuffer().length, 16 * MiB);
  // The footer was scrolled into view.
  assert.ok(await page.locator('#appfoot').evaluate((el) => el.getBoundingClientRect().bottom <= innerHeight + 1));
});

test('an installed version that is not newer: the Host text of 409', async (t) => {
  const { page } = await appPage(t, {
    prepare: async (dirs) => {
      const { writeFileSync } = await import('node:fs');
      writeFileSync(join(dirs.program, 'in-force.qvrupd'), pageUpdate('2.4.0'));
    },
  });
  await page.waitForSelector('#appfoot:not([hidden])');
  assert.equal(await text(page, '#vertext'), 'Версия 2.4.0: программа 2.0.0 с обновлением «in-force.qvrupd»');
  // While the Host checks the file the line says so (the request is held back a moment to see it).
  await page.route('**/update', async (r) => {
    await sleep(700);
    await r.continue();
  });
  await page.setInputFiles('#updfile', { name: 'old.qvrupd', mimeType: '', buffer: pageUpdate('2.3.0') });
  const checking = await waitStatus(page, /^Проверяю обновление…$/);
  assert.equal(await checking.getAttribute('class'), 'status info');
  const status = await waitStatus(page, /не нужно/);
  assert.equal(await status.innerText(), 'Обновление 2.3.0 не нужно: уже работает версия 2.4.0.');
});

test('a refused update file beside the program is reported at every start', async (t) => {
  const broken = Buffer.from(pageUpdate('2.5.0'));
  broken[broken.length - 1] ^= 0xff;
  const { page } = await appPage(t, {
    prepare: async (dirs) => {
      const { writeFileSync } = await import('node:fs');
      writeFileSync(join(dirs.program, 'Обновление_qvr_2.5.0.qvrupd'), broken);
      writeFileSync(join(dirs.program, 'junk.QVRUPD'), 'not an update');
    },
  });
  const expectOne = (name) =>
    `«${name}» — ` +
    (name === 'junk.QVRUPD'
      ? 'это не файл обновления программы'
      : 'подпись не подтверждена: файл повреждён или выпущен не автором программы');
  for (let i = 0; i < 2; i++) {
    const status = await waitStatus(page, /^Рядом с программой лежит файл обновления, который не принят: /);
    const message = await status.innerText();
    const rest = message.slice('Рядом с программой лежит файл обновления, который не принят: '.length);
    assert.ok(rest.endsWith('.'), message);
    const entries = rest.slice(0, -1).split('; ').sort();
    assert.deepEqual(entries, [expectOne('junk.QVRUPD'), expectOne('Обновление_qvr_2.5.0.qvrupd')].sort());
    assert.equal(await status.getAttribute('class'), 'status err');
    assert.equal(await text(page, '#vertext'), 'Версия 2.0.0');
    await page.reload({ waitUntil: 'load' });
  }
  await switchLanguage(page, 'en');
  const status = await waitStatus(page, /^There is an update file next to the program that was not accepted: «/);
  assert.ok((await status.innerText()).endsWith('.'));
});

test('when /version fails the footer stays hidden, and a dropped update still reaches the Host', async (t) => {
  const { page, posts, problems } = await appPage(t, {
    init: (context) => context.route('**/version', (r) => r.fulfill({ status: 500, body: 'down' })),
  });
  await page.waitForFunction(() => !!document.getElementById('appfoot'));
  await sleep(500);
  assert.equal(await visible(page, '#appfoot'), false);
  const navigated = page.waitForEvent('framenavigated');
  await dropBytes(page, 'main', [{ name: 'u.qvrupd', bytes: pageUpdate('2.6.0') }]);
  await navigated;
  await page.waitForLoadState('load');
  assert.equal(posts.length, 1);
  await sleep(500);
  assert.equal(await visible(page, '#appfoot'), false, 'still hidden after the reload');
  // The record waits for a page start that can read the version.
  await page.context().unroute('**/version');
  await page.reload({ waitUntil: 'load' });
  const status = await waitStatus(page, /установлено/);
  assert.match(await status.innerText(), /^Обновление 2\.6\.0 установлено и уже работает/);
  assert.match(await text(page, '#vertext'), /^Версия 2\.6\.0/);
  assert.deepEqual(refusedLoads(problems), []);
});

test('the footer passes the accessibility check with notes and a status line', async (t) => {
  const { page } = await appPage(t, {
    bypassCSP: true,
    prepare: async (dirs) => {
      const { writeFileSync } = await import('node:fs');
      writeFileSync(join(dirs.program, 'in-force.qvrupd'), pageUpdate('2.4.0'));
      writeFileSync(join(dirs.program, 'junk.qvrupd'), 'not an update');
    },
  });
  await waitStatus(page, /^Рядом с программой/);
  await page.click('#whatsnew summary');
  assert.deepEqual(await axeViolations(page, { include: '#appfoot' }), []);
});

// The web version: the same page served at "localhost" by a plain static server.
async function webPage(t, locale = 'ru-RU') {
  const web = await startStatic();
  t.after(() => web.close());
  const { context, page, problems } = await openWeb(shared.browser, web.url, { contextOptions: { locale } });
  t.after(() => context.close());
  return { web, page, problems };
}

test('the web version: no footer, no help section, and the Host is never asked', async (t) => {
  const { web, page, problems } = await webPage(t);
  await openMenu(page);
  await sleep(300);
  assert.equal(await visible(page, '#appfoot'), false);
  assert.equal(await visible(page, '#helpsec'), false);
  assert.equal(await visible(page, '#supportbtn'), false);
  await dropFiles(page, 'main', [{ name: 'Обновление_qvr_2.1.0.QVRUPD', size: 100 }]);
  await sleep(300);
  assert.equal(await visible(page, '#appfoot'), false);
  assert.deepEqual(
    web.requests.filter((r) => /version|update|support/.test(r)),
    [],
  );
  assert.deepEqual(problems, []);
});

test('the web version: a dropped update file is explained in the results tab', async (t) => {
  for (const [locale, message] of [
    ['ru-RU', 'Файлы обновления нужны только программе для Windows. Веб-версия обновляется сама.'],
    ['en-US', 'Update files are only for the Windows program. The web version updates itself.'],
  ]) {
    const { page, web } = await webPage(t, locale);
    if (!(await page.locator('#status').count())) {
      t.skip('the results tab has no status line in this build');
      return;
    }
    await page.click('#tab-roster');
    await dropFiles(page, 'main', [
      { name: 'day.pdf', text: '%PDF-1.4' },
      { name: 'update.Qvrupd', size: 100 },
    ]);
    await page.waitForSelector('#status:not([hidden])');
    assert.equal(await text(page, '#status'), message);
    assert.equal(await page.locator('#status').getAttribute('class'), 'status info');
    assert.equal(await page.locator('#tab-pdf').getAttribute('aria-selected'), 'true');
    assert.deepEqual(
      web.requests.filter((r) => /update/.test(r)),
      [],
    );
  }
});
