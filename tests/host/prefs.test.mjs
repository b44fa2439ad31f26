// The preferences store against the running Host: /prefs.js, /prefs and prefs.txt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { header, hostPath, isWine, launch, request, startHost } from './harness.mjs';

const SCRIPT_TAIL =
  ";(function(p){var d=document.documentElement;if(p.theme)d.setAttribute('data-theme',p.theme);" +
  "d.setAttribute('data-size',p.size);if(p.lang)d.lang=p.lang;})(window.QVR_PREFS);\n";
const json = (theme, size, lang, calc) => `{"theme":"${theme}","size":"${size}","lang":"${lang}","calc":"${calc}"}`;
const script = (...v) => `window.QVR_PREFS=${json(...v)}${SCRIPT_TAIL}`;
const fileText = (theme, size, lang, calc, last = 0) =>
  `theme=${theme}\nsize=${size}\nlang=${lang}\ncalc=${calc}\nsupport_last=${last}\n`;

// A data folder of this test file that outlives one run of the Host; removed when the file ends.
function dataRoot() {
  const dir = mkdtempSync(join(os.tmpdir(), 'brantelo-prefs-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return { root: dir, folder: join(dir, 'Quorvane'), file: join(dir, 'Quorvane', 'prefs.txt') };
}

// The Host ends with the test, also when an assertion failed half-way.
async function startOn(t, data) {
  // The Host finds its data folder "Quorvane" under this folder.
  const env = isWine ? { LocalAppData: hostPath(data.root) } : { XDG_DATA_HOME: data.root };
  const host = await startHost({ env });
  t.after(() => host.stop());
  const session = await launch(host);
  return { host, session };
}

async function prefsJs({ host, session }) {
  const res = await request(host, { path: '/prefs.js', cookie: session.cookie, fetchSite: 'same-origin' });
  assert.equal(res.status, 200);
  assert.equal(header(res, 'content-type'), 'text/javascript; charset=utf-8');
  return res.text;
}

async function postPrefs({ host, session }, query) {
  const res = await request(host, {
    method: 'POST',
    path: `/prefs${query}`,
    cookie: session.cookie,
    origin: true,
    fetchSite: 'same-origin',
  });
  assert.equal(res.status, 200, query);
  assert.equal(header(res, 'content-type'), 'application/json; charset=utf-8');
  return res.text;
}

test('without prefs.txt the defaults are served and nothing is written', async (t) => {
  const data = dataRoot();
  const ctx = await startOn(t, data);
  assert.equal(await prefsJs(ctx), script('', 'm', '', ''));
  assert.equal(await prefsJs(ctx), 'window.QVR_PREFS={"theme":"","size":"m","lang":"","calc":""}' + SCRIPT_TAIL);
  assert.equal(existsSync(data.file), false);
  await ctx.host.stop();
});

test('a prefs.txt that is no regular file (a FIFO) is not read: the Host starts with the defaults', { skip: isWine && 'a FIFO is made with mkfifo on Linux' }, async (t) => {
  const data = dataRoot();
  mkdirSync(data.folder, { recursive: true });
  const made = spawnSync('mkfifo', [data.file]);
  assert.equal(made.status, 0, String(made.stderr));
  const ctx = await startOn(t, data);
  assert.equal(await prefsJs(ctx), script('', 'm', '', ''));
  // The next save replaces the name with a regular file.
  assert.equal(await postPrefs(ctx, '?size=l'), json('', 'l', '', ''));
  assert.ok(statSync(data.file).isFile());
  assert.equal(readFileSync(data.file, 'utf8'), fileText('', 'l', '', ''));
  await ctx.host.stop();
});

test('a POST stores only allowed values and writes the five lines', async (t) => {
  const data = dataRoot();
  const ctx = await startOn(t, data);
  // Each step starts from the state the one before it left.
  const steps = [
    ['?theme=blue&size=xl', ['', 'xl', '', '']],
    ['?theme=dark&size=l&lang=en&calc=yt', ['dark', 'l', 'en', 'yt']],
    ['', ['dark', 'l', 'en', 'yt']],
    ['?theme=Dark&size=XL&lang=de&calc=ty', ['dark', 'l', 'en', 'yt']],
    ['?size=', ['dark', 'l', 'en', 'yt']],
    ['?theme=&lang=&calc=', ['', 'l', '', '']],
    ['?theme=light&theme=dark', ['light', 'l', '', '']],
    ['?theme=%ZZ&lang=r%75&calc=y%74&size=%73', ['light', 's', 'ru', 'yt']],
    ['?theme=%20dark&size=m+&lang=ru%00', ['light', 's', 'ru', 'yt']],
    ['?support_last=99&calc=t', ['light', 's', 'ru', 't']],
  ];
  for (const [query, values] of steps) {
    assert.equal(await postPrefs(ctx, query), json(...values), query);
    assert.equal(readFileSync(data.file, 'utf8'), fileText(...values), query);
    assert.equal(await prefsJs(ctx), script(...values), query);
  }

  // A POST without parameters writes the file again, unchanged.
  rmSync(data.file);
  assert.equal(await postPrefs(ctx, ''), json('light', 's', 'ru', 't'));
  assert.equal(readFileSync(data.file, 'utf8'), fileText('light', 's', 'ru', 't'));
  await ctx.host.stop();
});

test('the values survive a restart, and the file is read leniently', async (t) => {
  const data = dataRoot();
  const first = await startOn(t, data);
  await postPrefs(first, '?theme=dark&size=xl&lang=en&calc=y');
  await first.host.stop();

  const second = await startOn(t, data);
  assert.equal(await prefsJs(second), script('dark', 'xl', 'en', 'y'));
  await second.host.stop();

  // Written by hand: CR LF lines, spaces around the sign, a value not allowed, a later line winning,
  // a "+" before the time, a line without "=", an unknown key.
  writeFileSync(
    data.file,
    'size=XL\r\nlang = en\r\ntheme=light\r\ntheme=dark\r\nno sign\r\nzoom=2\r\nsupport_last=+1700000000',
  );
  const third = await startOn(t, data);
  assert.equal(await prefsJs(third), script('dark', 'm', 'en', ''));
  await postPrefs(third, '');
  assert.equal(readFileSync(data.file, 'utf8'), fileText('dark', 'm', 'en', '', 1700000000));
  await third.host.stop();

  writeFileSync(data.file, 'theme=dark\nsupport_last=abc\n');
  const fourth = await startOn(t, data);
  await postPrefs(fourth, '');
  assert.equal(readFileSync(data.file, 'utf8'), fileText('dark', 'm', '', '', 0));
  await fourth.host.stop();

  writeFileSync(data.file, Buffer.concat([Buffer.from('theme=dark\nsize=l\n'), Buffer.from([0xff, 0x0a])]));
  const fifth = await startOn(t, data);
  assert.equal(await prefsJs(fifth), script('', 'm', '', ''), 'a file that is not UTF-8 gives the defaults');
  await fifth.host.stop();
});

// Running as root, permissions stop nothing, so the file is made impossible to write for every user:
// a folder stands where prefs.txt should be, or a regular file where the folder should be.
test('when prefs.txt cannot be written the new values are still in force', async (t) => {
  const asFolder = dataRoot();
  mkdirSync(asFolder.file, { recursive: true });
  const blocked = dataRoot();
  writeFileSync(blocked.folder, 'not a folder');

  for (const [what, data] of [
    ['prefs.txt is a folder', asFolder],
    ['Quorvane is a file', blocked],
  ]) {
    const ctx = await startOn(t, data);
    assert.equal(await postPrefs(ctx, '?theme=dark&size=s&lang=ru&calc=t'), json('dark', 's', 'ru', 't'), what);
    assert.equal(await prefsJs(ctx), script('dark', 's', 'ru', 't'), what);
    assert.equal(await postPrefs(ctx, '?size=l'), json('dark', 'l', 'ru', 't'), what);
    await ctx.host.stop();
  }
  assert.ok(statSync(asFolder.file).isDirectory());
  assert.equal(readFileSync(blocked.folder, 'utf8'), 'not a folder');
});

test('while posts rewrite the preferences, prefs.txt is only ever seen whole', async (t) => {
  const data = dataRoot();
  const ctx = await startOn(t, data);
  await postPrefs(ctx, '?theme=light');
  const whole = /^theme=(|light|dark)\nsize=(s|m|l|xl)\nlang=(|ru|en)\ncalc=(|y|t|yt)\nsupport_last=\d+\n$/;
  const values = [
    ['light', 's', 'ru', 'y'],
    ['dark', 'xl', 'en', 'yt'],
    ['', 'm', '', ''],
  ];
  let done = false;
  let reads = 0;
  const torn = [];
  const reader = (async () => {
    while (!done) {
      try {
        const text = readFileSync(data.file, 'utf8');
        reads++;
        if (!whole.test(text)) torn.push(text);
      } catch (e) {
        torn.push(`read failed: ${e.code}`);
      }
      await new Promise((r) => setImmediate(r));
    }
  })();
  // 300 posts, 32 at a time (the Host serves 48 connections at once).
  let next = 0;
  const worker = async () => {
    while (next < 300) {
      const [theme, size, lang, calc] = values[next++ % values.length];
      const q = `?theme=${theme}&size=${size}&lang=${lang}&calc=${calc}`;
      const res = await request(ctx.host, {
        method: 'POST',
        path: `/prefs${q}`,
        cookie: ctx.session.cookie,
        origin: true,
        fetchSite: 'same-origin',
      });
      assert.equal(res.status, 200, q);
    }
  };
  await Promise.all(Array.from({ length: 32 }, worker));
  done = true;
  await reader;
  assert.deepEqual(torn.slice(0, 3), [], `${torn.length} of ${reads} reads saw an incomplete file`);
  assert.ok(reads >= 50, `only ${reads} reads`);
  assert.equal(readdirSync(data.folder).sort().join(), 'prefs.txt', 'no temporary file is left behind');
  await ctx.host.stop();
});
