// Saving the results workbook: to the temporary Downloads folder of the real Host, the saved-file box
// and its open buttons (reaching recording stand-ins for the desktop's opener), the failures, the names;
// and in the web version the browser download and the embedding environment's downloads capability.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { join } from 'node:path';
import { forAllTests, launchBrowser, openProgram, openWeb, startStatic, sleep, savedName } from './helpers.mjs';
import { PDF, give, settled, expected } from './results_fixtures.mjs';

const shared = forAllTests({ browser: launchBrowser });

const RU = { locale: 'ru-RU', viewport: { width: 1100, height: 900 } };

// Stand-ins for the desktop programs the Host starts to open a file or its folder: each call leaves its
// arguments in calls/.
function standIns() {
  const dir = mkdtempSync(join(os.tmpdir(), 'brantelo-openers-'));
  const bin = join(dir, 'bin');
  mkdirSync(join(dir, 'calls'), { recursive: true });
  mkdirSync(bin);
  for (const name of ['xdg-open', 'gdbus', 'dbus-send']) {
    writeFileSync(
      join(bin, name),
      `#!/bin/sh\nprintf '%s\\0' "${name}" "$@" > "${dir}/calls/$(date +%s%N).$$"\nexit 0\n`,
    );
    chmodSync(join(bin, name), 0o755);
  }
  return {
    env: { PATH: `${bin}:${process.env.PATH}` },
    calls: () =>
      readdirSync(join(dir, 'calls'))
        .sort()
        .map((f) =>
          readFileSync(join(dir, 'calls', f), 'utf8')
            .split('\0')
            .slice(0, -1),
        ),
  };
}

async function program(t, hostOptions = {}) {
  const win = await openProgram(shared.browser, { contextOptions: RU, hostOptions });
  t.after(() => win.close());
  await win.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return win;
}

async function loaded(page, name, bytes = PDF.day) {
  await give(page, 'input', [{ name, bytes }]);
  await settled(page);
}

const toastText = (page) => page.$eval('#toast', (n) => n.textContent);

test('the workbook lands in Downloads under its name, equal to the workbook of the result; the box and its buttons', async (t) => {
  const openers = standIns();
  const { page, host, problems } = await program(t, { env: openers.env });
  await loaded(page, 'day.pdf');
  const want = await expected(page, [PDF.day]);
  await page.click('#dl');
  await page.waitForSelector('#savedbox:not([hidden])');
  const path = join(host.dirs.downloads, 'П10_day.xlsx');
  assert.equal(await page.$eval('#savedbox .savedpath', (n) => n.textContent), path);
  assert.equal(await page.getAttribute('#savedbox', 'data-path'), path);
  assert.deepEqual(readFileSync(path), Buffer.from(want.bytes, 'base64'));
  assert.equal(await toastText(page), '');

  await page.click('#savedbox [data-open="file"]');
  await page.waitForFunction(() => true);
  const until = Date.now() + 5000;
  while (openers.calls().length < 1 && Date.now() < until) await sleep(50);
  assert.deepEqual(openers.calls(), [['xdg-open', path]]);
  await page.click('#savedbox [data-open="folder"]');
  while (openers.calls().length < 2 && Date.now() < until + 5000) await sleep(50);
  const folderCall = openers.calls()[1];
  assert.equal(folderCall[0], 'gdbus');
  assert.ok(
    folderCall.some((a) => a.includes(encodeURI(path).replace(/%20/g, '%20')) || a.includes(path)),
    JSON.stringify(folderCall),
  );
  assert.deepEqual(problems, []);
});

test('a second save hides the box while it runs and shows the new path', async (t) => {
  const { page, host } = await program(t);
  await loaded(page, 'day.pdf');
  await page.click('#dl');
  await page.waitForSelector('#savedbox:not([hidden])');
  let hiddenWhileSaving = null;
  let toastWhileSaving = null;
  await page.route('**/save?*', async (route) => {
    hiddenWhileSaving = await page.$eval('#savedbox', (n) => n.hidden);
    toastWhileSaving = await toastText(page);
    await route.continue();
  });
  await page.click('#dl');
  await page.waitForFunction(() =>
    /\(1\)\.xlsx$/.test(document.querySelector('#savedbox').getAttribute('data-path') || ''),
  );
  assert.equal(hiddenWhileSaving, true);
  assert.equal(toastWhileSaving, 'Сохраняю…');
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), false);
  assert.ok(existsSync(join(host.dirs.downloads, 'П10_day (1).xlsx')));

  // A new result hides the box.
  await page.check('#youth');
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), true);
});

test('after option changes the saved workbook is the one of the result on show', async (t) => {
  const { page, host } = await program(t);
  await loaded(page, 'day.pdf');
  await page.check('#youth');
  await page.check('#everyswim');
  await page.check('#bytime');
  await page.selectOption('#pool', '50');
  await page.uncheck('#youth');
  const want = await expected(page, [PDF.day], { everySwim: true, adultByTime: true, pool: 50 });
  assert.equal(await page.textContent('#line'), want.line);
  await page.click('#dl');
  await page.waitForSelector('#savedbox:not([hidden])');
  assert.deepEqual(readFileSync(join(host.dirs.downloads, 'П10_day.xlsx')), Buffer.from(want.bytes, 'base64'));
  const plain = await expected(page, [PDF.day]);
  assert.notDeepEqual(Buffer.from(plain.bytes, 'base64'), Buffer.from(want.bytes, 'base64'));
});

test('a save that ends after a new result was drawn does not show its path', async (t) => {
  const { page, host } = await program(t);
  await loaded(page, 'day.pdf');
  let release;
  const held = new Promise((r) => (release = r));
  await page.route('**/save?*', async (route) => {
    await held;
    await route.continue();
  });
  const saved = page.waitForResponse((r) => new URL(r.url()).pathname === '/save');
  await page.click('#dl');
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Сохраняю…');
  await page.check('#youth');
  release();
  await saved;
  await sleep(300);
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), true);
  assert.equal(await toastText(page), '');
  assert.ok(existsSync(join(host.dirs.downloads, 'П10_day.xlsx')), 'the file itself was saved');
});

test('the Host stopped: "Открыть файл" changes nothing, saving says the program does not answer', async (t) => {
  const { page, host } = await program(t);
  await loaded(page, 'day.pdf');
  await page.click('#dl');
  await page.waitForSelector('#savedbox:not([hidden])');
  await host.stop();
  const before = await page.$eval('#pane-pdf', (n) => n.innerHTML);
  await page.click('#savedbox [data-open="file"]');
  await sleep(500);
  assert.equal(await page.$eval('#pane-pdf', (n) => n.innerHTML), before);
  await page.click('#dl');
  await page.waitForFunction(() => /^Не удалось сохранить: ./.test(document.getElementById('toast').textContent));
  const noAnswer = 'Не удалось сохранить: программа не отвечает. Перезапустите её и сохраните снова.';
  assert.equal(await toastText(page), noAnswer);
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), true);
  // The failure stays past the 3 s of a confirmation, until the next action.
  await sleep(3500);
  assert.equal(await toastText(page), noAnswer);
  await page.click('#line');
  assert.equal(await toastText(page), '');
});

test('the Host refuses: its own text after the prefix, in Russian also in English', async (t) => {
  const { page } = await program(t);
  await loaded(page, 'day.pdf');
  await page.route('**/save?*', (route) =>
    route.fulfill({ status: 415, contentType: 'text/plain; charset=utf-8', body: 'Это не файл Excel' }),
  );
  await page.click('#setbtn');
  await page.click('[data-set-lang="en"]');
  await page.click('#dl');
  await page.waitForFunction(() => /^Could not save: /.test(document.getElementById('toast').textContent));
  assert.equal(await toastText(page), 'Could not save: Это не файл Excel');
  await page.unroute('**/save?*');
  await page.route('**/save?*', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: '{"path":""}' }),
  );
  await page.click('#dl');
  await page.waitForFunction(() => /path/.test(document.getElementById('toast').textContent));
  assert.equal(await toastText(page), 'Could not save: the program did not return the file path');
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), true);
});

test('workbook names: ".PDF", 130 characters, a colon and "??", Cyrillic with spaces', async (t) => {
  const { page, host } = await program(t);
  const long = 'Ж'.repeat(130);
  const cases = [
    ['DAY.PDF', 'П10_DAY.xlsx', 'П10_DAY.xlsx'],
    [`${long}.pdf`, `П10_${'Ж'.repeat(120)}.xlsx`, savedName(`П10_${'Ж'.repeat(120)}`)],
    ['a:b??c.pdf', 'П10_a_b_c.xlsx', 'П10_a_b_c.xlsx'],
    ['Протокол дня 1.pdf', 'П10_Протокол дня 1.xlsx', 'П10_Протокол дня 1.xlsx'],
  ];
  const sent = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/save') sent.push(r.url());
  });
  for (const [file, name, stored] of cases) {
    await page.evaluate(() => {
      document.getElementById('savedbox').removeAttribute('data-path');
    });
    // Each protocol replaces the one before: the list holds one file.
    await page.evaluate(() => document.querySelector('#chips .chip-x')?.click());
    await loaded(page, file);
    await page.click('#dl');
    await page.waitForFunction(() => document.getElementById('savedbox').hasAttribute('data-path'));
    const url = sent[sent.length - 1];
    assert.equal(new URL(url).searchParams.get('name'), name, file);
    assert.equal(url.split('?name=')[1], encodeURIComponent(name), 'percent-encoded as a URI component');
    assert.equal(await page.getAttribute('#savedbox', 'data-path'), join(host.dirs.downloads, stored));
    assert.ok(existsSync(join(host.dirs.downloads, stored)), stored);
  }
});

// ---- the web version

async function web(t, init) {
  const server = await startStatic();
  t.after(() => server.close());
  const w = await openWeb(shared.browser, server.url, { contextOptions: { ...RU, acceptDownloads: true }, init });
  t.after(() => w.context.close());
  await w.page.waitForFunction(() => !!window.pdfjsLib, null, { timeout: 30_000 });
  return w;
}

test('web version: the workbook is offered as a download under its name, its object URL released later', async (t) => {
  const { page, problems } = await web(t, (context) =>
    context.addInitScript(() => {
      window.__urls = [];
      const create = URL.createObjectURL.bind(URL);
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (b) => {
        const u = create(b);
        window.__urls.push({ u, at: performance.now() });
        return u;
      };
      URL.revokeObjectURL = (u) => {
        const e = window.__urls.find((x) => x.u === u);
        if (e) e.revokedAfter = performance.now() - e.at;
        revoke(u);
      };
    }),
  );
  await loaded(page, 'day.pdf');
  const want = await expected(page, [PDF.day]);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dl')]);
  assert.equal(download.suggestedFilename(), 'П10_day.xlsx');
  assert.deepEqual(readFileSync(await download.path()), Buffer.from(want.bytes, 'base64'));
  assert.equal(await page.$eval('#savedbox', (n) => n.hidden), true);
  assert.equal(await toastText(page), '');
  await page.waitForFunction(() => window.__urls.length === 1 && window.__urls[0].revokedAfter !== undefined, null, {
    timeout: 8000,
  });
  const after = await page.evaluate(() => window.__urls[0].revokedAfter);
  assert.ok(after >= 3900 && after < 6000, `released ${after} ms later`);
  assert.equal(await page.$$eval('a[download]', (l) => l.length), 0, 'the link is gone');
  assert.deepEqual(problems, []);
});

test('web version: the downloads capability, with "declined", "rate_limited" and other failures', async (t) => {
  const { page } = await web(t, (context) =>
    context.addInitScript(() => {
      window.__saves = [];
      window.__mode = 'ok';
      window.capabilities = {
        async get(name) {
          if (name !== 'downloads') throw new Error('unknown');
          return {
            async save(fileName, file) {
              window.__saves.push([fileName, file.size, file.type, window.__mode]);
              if (window.__mode !== 'ok') throw Object.assign(new Error('no'), { code: window.__mode });
            },
          };
        },
      };
    }),
  );
  await loaded(page, 'day.pdf');
  let downloads = 0;
  page.on('download', () => downloads++);
  const want = await expected(page, [PDF.day]);
  const size = Buffer.from(want.bytes, 'base64').length;
  for (const [mode, toast] of [
    ['ok', 'Файл сохранён'],
    ['declined', ''],
    ['rate_limited', 'Окно сохранения уже открыто'],
    ['quota', 'Скачивание здесь недоступно'],
  ]) {
    await page.evaluate(() => {
      document.getElementById('toast').textContent = '';
    });
    await page.evaluate((m) => {
      window.__mode = m;
    }, mode);
    await page.click('#dl');
    await page.waitForFunction((m) => window.__saves.some((s) => s[3] === m), mode);
    await sleep(100);
    assert.equal(await toastText(page), toast, mode);
  }
  assert.deepEqual(
    await page.evaluate(() => window.__saves.map((s) => s.slice(0, 3))),
    Array(4).fill(['П10_day.xlsx', size, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet']),
  );
  assert.equal(downloads, 0);
});

test('web version: a capability interface that fails counts as none', async (t) => {
  const { page } = await web(t, (context) =>
    context.addInitScript(() => {
      window.capabilities = {
        get: async () => {
          throw new Error('not offered');
        },
      };
    }),
  );
  await loaded(page, 'day.pdf');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dl')]);
  assert.equal(download.suggestedFilename(), 'П10_day.xlsx');
});
