// Saving workbooks to the Downloads folder and opening them, against the running Host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  watch,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { action, hostPath, isWine, launch, localPath, request, startHost, waitFor, wineEnv } from './harness.mjs';

const TOO_MANY = 'Слишком много файлов с таким именем';
const NO_ACCESS = 'Нет доступа к папке «Загрузки»';
const CANNOT_CREATE = 'Не удалось создать файл в папке «Загрузки»';
const NOT_EXCEL = 'Это не файл Excel';
const NOT_SAVED = 'Этот файл программа не сохраняла';
const NOT_FOUND = 'Файл не найден: возможно, его переместили или удалили';
const UNKNOWN_MODE = 'Неизвестный режим';
const CANNOT_OPEN = 'Не удалось открыть';

// Enough of a zip to pass the workbook check: the signature, "[Content_Types].xml" within the first
// 256 bytes (at `markerAt`), "xl/workbook.xml" at the end, and a tag that tells bodies apart.
export function workbook({ size = 400, tag = '', markerAt = 30 } = {}) {
  const b = Buffer.alloc(size, 0x2e);
  b.write('PK\x03\x04', 0, 'latin1');
  b.write('[Content_Types].xml', markerAt, 'latin1');
  b.write(tag, 40 + 19, 'utf8');
  b.write('xl/workbook.xml', size - 15, 'latin1');
  return b;
}

// A temporary folder of this test file, removed when it ends.
function tempFolder() {
  const dir = mkdtempSync(join(os.tmpdir(), 'brantelo-save-open-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The Host ends with the test, also when an assertion failed half-way.
async function startWithSession(t, options) {
  const host = await startHost(options);
  t.after(() => host.stop());
  const session = await launch(host);
  return { host, session };
}

export function save({ host, session }, name, body, { retryBusy = false } = {}) {
  const path =
    name === undefined ? '/save' : `/save?name=${typeof name === 'string' ? encodeURIComponent(name) : name.raw}`;
  const once = () => action(host, session, path, body);
  if (!retryBusy) return once();
  // The server serves 48 connections at a time and refuses the rest with 503: such a save is sent again.
  return (async () => {
    for (let tries = 0; ; ++tries) {
      const res = await once();
      if (res.status !== 503 || tries > 100) return Object.assign(res, { tries });
    }
  })();
}

function open({ host, session }, mode, path) {
  const q = [];
  if (mode !== undefined) q.push(`mode=${encodeURIComponent(mode)}`);
  if (path !== undefined) q.push(`path=${encodeURIComponent(path)}`);
  return request(host, {
    method: 'POST',
    path: `/open?${q.join('&')}`,
    cookie: session.cookie,
    origin: true,
    fetchSite: 'same-origin',
  });
}

function savedPath(res) {
  assert.equal(res.status, 200, res.text);
  assert.match(res.headers.find(([n]) => n === 'content-type')[1], /^application\/json; charset=utf-8$/);
  const reply = JSON.parse(res.text);
  assert.deepEqual(Object.keys(reply), ['path']);
  return reply.path;
}

const inDownloads = (ctx, file) => hostPath(join(ctx.host.dirs.downloads, file));

test('a save answers the full path of a new file that holds exactly the body', async (t) => {
  const ctx = await startWithSession(t);
  const body = workbook({ size: 5000, tag: 'первый' });
  const res = await save(ctx, 'Итоги п.10 — финал', body);
  const path = savedPath(res);
  assert.equal(path, inDownloads(ctx, 'Итоги п.10 — финал.xlsx'));
  assert.equal(res.text, `{"path":${JSON.stringify(path)}}`);
  assert.deepEqual(readFileSync(localPath(path)), body);

  const again = savedPath(await save(ctx, 'Итоги п.10 — финал', workbook({ tag: 'второй' })));
  assert.equal(again, inDownloads(ctx, 'Итоги п.10 — финал (1).xlsx'));
  assert.deepEqual(readFileSync(localPath(path)), body, 'the first file is not touched');
  assert.deepEqual(readFileSync(localPath(again)), workbook({ tag: 'второй' }));
  await ctx.host.stop();
});

test('wished-for names become safe file names', async (t) => {
  const ctx = await startWithSession(t);
  const cases = [
    [undefined, 'П10.xlsx'],
    ['', 'П10 (1).xlsx'],
    ['.xlsx', 'П10 (2).xlsx'],
    [{ raw: '%zz' }, 'П10 (3).xlsx'], // a bad escape counts as no name
    ['отчёт.XLSX', 'отчёт.xlsx'],
    ['a/b:c*d', 'a_b_c_d.xlsx'],
    ['  .. итог ..  ', 'итог.xlsx'],
    ['con', '_con.xlsx'],
    ['Com3', '_Com3.xlsx'],
    ['lpt1.start', '_lpt1.start.xlsx'],
    ['COM10', 'COM10.xlsx'],
    ['CONSOLE', 'CONSOLE.xlsx'],
    ['z\u200Bw\u202Ej\uFEFF', 'zwj.xlsx'],
    ['q'.repeat(150), 'q'.repeat(120) + '.xlsx'],
    ['r'.repeat(119) + '.tail', 'r'.repeat(119) + '.xlsx'],
  ];
  for (const [name, file] of cases) {
    const path = savedPath(await save(ctx, name, workbook({ tag: String(file) })));
    assert.equal(path, inDownloads(ctx, file), `name ${JSON.stringify(name)}`);
  }
  assert.equal(readdirSync(ctx.host.dirs.downloads).length, cases.length);
  await ctx.host.stop();
});

test('superscript digits one to three make device names too', async (t) => {
  const ctx = await startWithSession(t);
  for (const [name, file] of [
    ['COM\u00B9', '_COM\u00B9.xlsx'],
    ['lpt\u00B3.log', '_lpt\u00B3.log.xlsx'],
    ['COM\u2074', 'COM\u2074.xlsx'],
  ]) {
    const path = savedPath(await save(ctx, name, workbook({ tag: file })));
    assert.equal(path, inDownloads(ctx, file), `name ${JSON.stringify(name)}`);
  }
  await ctx.host.stop();
});

test('a long name is shortened by whole characters until the system can hold the file', async (t) => {
  // A deep Downloads folder (beyond Windows' path limit with the full name) and 120 characters of four
  // bytes each (480 bytes, beyond Linux's 255-byte name limit).
  let downloads = join(tempFolder(), 'Downloads');
  while (hostPath(downloads).length < 150) downloads = join(downloads, 'папка_для_файлов');
  mkdirSync(downloads, { recursive: true });
  const env = isWine ? { QVR_TEST_DOWNLOADS: hostPath(downloads) } : { XDG_DOWNLOAD_DIR: downloads };
  const ctx = await startWithSession(t, { env });
  const swimmer = '\u{1F3CA}';
  const wished = swimmer.repeat(120);
  const first = savedPath(await save(ctx, wished, workbook({ tag: 'a' })));
  const second = savedPath(await save(ctx, wished, workbook({ tag: 'b' })));
  for (const [path, suffix, tag] of [
    [first, '.xlsx', 'a'],
    [second, ' (1).xlsx', 'b'],
  ]) {
    const name = path.slice(hostPath(downloads).length + 1);
    assert.ok(name.endsWith(suffix), name);
    const base = name.slice(0, -suffix.length);
    assert.ok(base.length > 0 && wished.startsWith(base), `a prefix of whole characters: ${base}`);
    assert.ok(Buffer.byteLength(name) <= 255, `${Buffer.byteLength(name)} bytes`);
    if (isWine) assert.ok(path.length < 260, `${path.length} UTF-16 units`);
    assert.deepEqual(readFileSync(localPath(path)), workbook({ tag }));
  }
  assert.notEqual(first, second);
  await ctx.host.stop();
});

test('a cookie of the same name planted by another page of 127.0.0.1 does not break saving', async (t) => {
  const ctx = await startWithSession(t);
  // Such a cookie, set with path=/save, is the one the browser sends first.
  const planted = `${ctx.session.cookieName}=0000; ${ctx.session.cookie}`;
  const res = await action(ctx.host, ctx.session, '/save?name=planted', workbook({ tag: 'planted' }), { cookie: planted });
  assert.equal(res.status, 200, res.text);
  assert.deepEqual(readFileSync(localPath(savedPath(res))), workbook({ tag: 'planted' }));
  const onlyPlanted = await action(ctx.host, ctx.session, '/save?name=x', workbook(), { cookie: `${ctx.session.cookieName}=0000` });
  assert.equal(onlyPlanted.status, 403);
  await ctx.host.stop();
});

test('on Windows a saved path is at most 218 characters, the longest that Excel opens', async (t) => {
  // A deep Downloads folder of Cyrillic names, about 190 characters; the name of a report would take
  // the full path beyond 218 (but not beyond Windows' path limit).
  let downloads = join(tempFolder(), 'Загрузки');
  while (hostPath(downloads).length < 180) downloads = join(downloads, 'Соревнования');
  mkdirSync(downloads, { recursive: true });
  const env = isWine ? { QVR_TEST_DOWNLOADS: hostPath(downloads) } : { XDG_DOWNLOAD_DIR: downloads };
  const ctx = await startWithSession(t, { env });
  const wished = 'П10_Первенство города по плаванию среди юношей';
  const folderLength = hostPath(downloads).length + 1;
  assert.ok(folderLength + wished.length + 5 > 218 && folderLength + wished.length + 9 < 260);
  for (const [suffix, tag] of [
    ['.xlsx', 'a'],
    [' (1).xlsx', 'b'],
  ]) {
    const path = savedPath(await save(ctx, wished, workbook({ tag })));
    const name = path.slice(folderLength);
    assert.ok(name.endsWith(suffix), name);
    const base = name.slice(0, -suffix.length);
    if (isWine) {
      assert.ok(path.length <= 218, `${path.length} characters`);
      assert.equal(base, wished.slice(0, 218 - folderLength - suffix.length), 'shortened by whole characters, no more than needed');
    } else {
      assert.equal(base, wished, 'Linux has no such limit');
    }
    assert.deepEqual(readFileSync(localPath(path)), workbook({ tag }));
  }
  await ctx.host.stop();
});

test('a Host killed in the middle of a large save leaves no torn file under a workbook name', async (t) => {
  const downloads = join(tempFolder(), 'Downloads');
  mkdirSync(downloads, { recursive: true });
  const env = isWine ? { QVR_TEST_DOWNLOADS: hostPath(downloads) } : { XDG_DOWNLOAD_DIR: downloads };
  const body = workbook({ size: 60 * 1024 * 1024, tag: 'большой' });
  const name = 'П10_Первенство';
  const temporary = /\.tmp-[0-9a-f]{16}$/;
  let sawFile = false;
  for (let round = 0; round < 3; ++round) {
    const ctx = await startWithSession(t, { env });
    // Killed the moment the first file appears in Downloads, while the body is being written.
    const watcher = watch(downloads, () => {
      sawFile = true;
      ctx.host.kill();
    });
    await save(ctx, name, body).catch(() => {});
    watcher.close();
    await ctx.host.stop();
    for (const n of readdirSync(downloads)) {
      if (temporary.test(n)) continue;
      assert.ok(readFileSync(join(downloads, n)).equals(body), `${n} under a workbook name is whole`);
    }
  }
  assert.ok(sawFile, 'the Host was killed while it wrote');
  // The next save of the report takes the first name that no whole file holds (the clean one unless a
  // round finished its save before the kill).
  const ctx = await startWithSession(t, { env });
  const before = readdirSync(downloads);
  let free = 0;
  while (before.includes(free ? `${name} (${free}).xlsx` : `${name}.xlsx`)) ++free;
  const small = workbook({ tag: 'после' });
  const path = savedPath(await save(ctx, name, small));
  assert.equal(path, hostPath(join(downloads, free ? `${name} (${free}).xlsx` : `${name}.xlsx`)));
  assert.deepEqual(readFileSync(localPath(path)), small);
  await ctx.host.stop();
});

test('bodies that are not workbooks are refused and write nothing', async (t) => {
  const ctx = await startWithSession(t);
  const noWorkbookPart = workbook();
  noWorkbookPart.write('xl/workbook.xmL', 400 - 15, 'latin1');
  const noSignature = workbook();
  noSignature[3] = 0x05;
  const cases = [
    ['200 bytes', workbook({ size: 200 })],
    ['marker at 238', workbook({ markerAt: 238 })],
    ['no xl/workbook.xml', noWorkbookPart],
    ['no zip signature', noSignature],
  ];
  for (const [what, body] of cases) {
    const res = await save(ctx, 'x', body);
    assert.equal(res.status, 415, what);
    assert.equal(res.text, NOT_EXCEL, what);
  }
  assert.deepEqual(readdirSync(ctx.host.dirs.downloads), []);
  // The boundaries themselves pass.
  assert.equal((await save(ctx, 'x', workbook({ size: 201 }))).status, 200);
  assert.equal((await save(ctx, 'y', workbook({ markerAt: 237 }))).status, 200);
  await ctx.host.stop();
});

test('50 saves of one name at the same moment give 50 distinct complete files', async (t) => {
  const ctx = await startWithSession(t);
  const bodies = Array.from({ length: 50 }, (_, i) => workbook({ size: 20_000 + i, tag: `save ${i}` }));
  const replies = await Promise.all(bodies.map((b) => save(ctx, 'Одно имя', b, { retryBusy: true })));
  const paths = replies.map(savedPath);
  assert.equal(new Set(paths).size, 50);
  const expected = ['Одно имя.xlsx', ...Array.from({ length: 49 }, (_, i) => `Одно имя (${i + 1}).xlsx`)];
  assert.deepEqual(readdirSync(ctx.host.dirs.downloads).sort(), expected.sort());
  paths.forEach((p, i) => assert.deepEqual(readFileSync(localPath(p)), bodies[i], p));
  await ctx.host.stop();
});

test('when all 1,000 names are taken the save is refused and writes nothing', async (t) => {
  const ctx = await startWithSession(t);
  const dl = ctx.host.dirs.downloads;
  writeFileSync(join(dl, 'полно.xlsx'), '');
  for (let n = 1; n <= 998; ++n) writeFileSync(join(dl, `полно (${n}).xlsx`), '');

  const last = savedPath(await save(ctx, 'полно', workbook({ tag: 'last free' })));
  assert.equal(last, inDownloads(ctx, 'полно (999).xlsx'));

  const res = await save(ctx, 'полно', workbook({ tag: 'one too many' }));
  assert.equal(res.status, 500);
  assert.equal(res.text, TOO_MANY);
  const names = readdirSync(dl);
  assert.equal(names.length, 1000);
  for (const n of names) {
    const size = readFileSync(join(dl, n)).length;
    assert.equal(size, n === 'полно (999).xlsx' ? 400 : 0, n);
  }
  await ctx.host.stop();
});

// Running as root, permissions stop nothing, so each case uses a failure that holds for every user.
test('a Downloads folder that cannot be made gives 500 and leaves nothing behind', async (t) => {
  const blocker = join(tempFolder(), 'not-a-folder');
  writeFileSync(blocker, 'a regular file where a folder should be');
  for (const downloads of [blocker, join(blocker, 'Downloads')]) {
    // Under Windows a known folder that cannot be used falls back to the profile's Downloads: block both.
    const env = isWine
      ? { QVR_TEST_DOWNLOADS: hostPath(downloads), USERPROFILE: hostPath(blocker) }
      : { XDG_DOWNLOAD_DIR: downloads };
    const ctx = await startWithSession(t, { env });
    const res = await save(ctx, 'x', workbook());
    assert.equal(res.status, 500, downloads);
    assert.equal(res.text, NO_ACCESS, downloads);
    assert.equal(readFileSync(blocker, 'utf8'), 'a regular file where a folder should be');
    assert.deepEqual(readdirSync(ctx.host.dirs.downloads), [], 'nothing went anywhere else');
    // The save left no entry either: nothing can be opened.
    const opened = await open(ctx, 'file', hostPath(join(downloads, 'x.xlsx')));
    assert.equal(opened.status, 403);
    await ctx.host.stop();
  }
});

test('a folder where no file can be created gives 500 and leaves nothing behind', async (t) => {
  // /sys refuses new files to every user, root included.
  const env = isWine ? { QVR_TEST_DOWNLOADS: 'Z:\\sys' } : { XDG_DOWNLOAD_DIR: '/sys' };
  const ctx = await startWithSession(t, { env });
  const res = await save(ctx, 'x', workbook());
  assert.equal(res.status, 500);
  assert.equal(res.text, CANNOT_CREATE);
  assert.equal(existsSync('/sys/x.xlsx'), false);
  assert.deepEqual(readdirSync(ctx.host.dirs.downloads), [], 'nothing went anywhere else');
  await ctx.host.stop();
});

test('open refuses paths this run did not save, deleted files and unknown modes, in that order', async (t) => {
  const earlier = await startWithSession(t);
  const fromEarlierRun = savedPath(await save(earlier, 'раньше', workbook()));
  await earlier.host.stop();

  const ctx = await startWithSession(t);
  const kept = savedPath(await save(ctx, 'остаётся', workbook()));
  const deleted = savedPath(await save(ctx, 'удалён', workbook()));
  const replaced = savedPath(await save(ctx, 'заменён папкой', workbook()));
  rmSync(localPath(deleted));
  rmSync(localPath(replaced));
  mkdirSync(localPath(replaced));
  const typed = join(ctx.host.dirs.downloads, 'набран вручную.xlsx');
  writeFileSync(typed, workbook());

  const cases = [
    ['file', fromEarlierRun, 403, NOT_SAVED],
    ['file', hostPath(typed), 403, NOT_SAVED],
    ['file', kept.toUpperCase(), 403, NOT_SAVED],
    ['file', kept + ' ', 403, NOT_SAVED],
    ['file', undefined, 403, NOT_SAVED],
    ['Folder', hostPath(typed), 403, NOT_SAVED],
    ['file', deleted, 404, NOT_FOUND],
    ['folder', replaced, 404, NOT_FOUND],
    ['Folder', deleted, 404, NOT_FOUND],
    ['Folder', kept, 400, UNKNOWN_MODE],
    ['FILE', kept, 400, UNKNOWN_MODE],
    ['', kept, 400, UNKNOWN_MODE],
    [undefined, kept, 400, UNKNOWN_MODE],
  ];
  for (const [mode, path, status, text] of cases) {
    const res = await open(ctx, mode, path);
    assert.equal(res.status, status, `${mode} ${path}`);
    assert.equal(res.text, text, `${mode} ${path}`);
  }
  await ctx.host.stop();
});

// ---- the desktop's opener (Linux): recording stand-ins on PATH

// Stand-ins for the desktop programs: each call leaves its argument vector, NUL-separated, in calls/.
function makeStandIns(dir, exitCodes = {}) {
  const bin = join(dir, 'stand-in-bin');
  mkdirSync(join(dir, 'calls'), { recursive: true });
  mkdirSync(bin, { recursive: true });
  for (const name of ['xdg-open', 'gdbus', 'dbus-send']) {
    const script = `#!/bin/sh\nprintf '%s\\0' "${name}" "$@" > "${join(dir, 'calls')}/$(date +%s%N).$$"\nexit ${exitCodes[name] ?? 0}\n`;
    writeFileSync(join(bin, name), script);
    chmodSync(join(bin, name), 0o755);
  }
  return {
    env: { PATH: `${bin}:${process.env.PATH}` },
    calls() {
      const folder = join(dir, 'calls');
      return readdirSync(folder)
        .sort()
        .map((f) => readFileSync(join(folder, f), 'utf8').split('\0').slice(0, -1));
    },
  };
}

async function startWithStandIns(t, exitCodes, downloadsName) {
  const dir = tempFolder();
  const standIns = makeStandIns(dir, exitCodes);
  const downloads = join(dir, downloadsName);
  const ctx = await startWithSession(t, { env: { ...standIns.env, XDG_DOWNLOAD_DIR: downloads } });
  return { ...ctx, standIns, downloads, dir };
}

function assertNothingRan(ctx) {
  for (const folder of [ctx.dir, ctx.downloads, ctx.host.dirs.root])
    assert.equal(existsSync(join(folder, 'pwned')), false, 'no command ran');
}

// Quotes, ";", "$(…)", back-quotes, "&" and spaces, in the folder and in the name alike.
const HOSTILE_FOLDER = `dl "q" ; $(touch pwned) \`touch pwned\` 'x'`;
const HOSTILE_NAME = `it's ; $(touch pwned) \`touch pwned\` & echo $HOME`;
// Windows names cannot hold double quotes; everything else a command interpreter would read is here.
const HOSTILE_WINDOWS_NAME = `it's ; $(touch pwned) & echo %PATH% ^ x`;
const fileUri = (p) =>
  'file://' +
  p
    .split('/')
    .map((s) => encodeURIComponent(s).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase()))
    .join('/');

test(
  'opening a saved file hands its path, as one argument, to xdg-open',
  { skip: isWine && 'the desktop opener of Linux' },
  async (t) => {
    const ctx = await startWithStandIns(t, {}, HOSTILE_FOLDER);
    const path = savedPath(await save(ctx, HOSTILE_NAME, workbook()));
    assert.equal(path, join(ctx.downloads, HOSTILE_NAME + '.xlsx'));

    const res = await open(ctx, 'file', path);
    assert.equal(res.status, 200);
    assert.equal(res.text, 'ok');
    assert.deepEqual(ctx.standIns.calls(), [['xdg-open', path]]);
    assertNothingRan(ctx);
    await ctx.host.stop();
  },
);

test('an opener that fails gives 500', { skip: isWine && 'the desktop opener of Linux' }, async (t) => {
  const ctx = await startWithStandIns(t, { 'xdg-open': 3 }, 'Downloads');
  const path = savedPath(await save(ctx, 'x', workbook()));
  const res = await open(ctx, 'file', path);
  assert.equal(res.status, 500);
  assert.equal(res.text, CANNOT_OPEN);
  assert.deepEqual(ctx.standIns.calls(), [['xdg-open', path]]);
  await ctx.host.stop();
});

test(
  'showing a saved file asks the file manager over D-Bus to select it',
  { skip: isWine && 'the desktop of Linux' },
  async (t) => {
    const ctx = await startWithStandIns(t, {}, HOSTILE_FOLDER);
    const path = savedPath(await save(ctx, HOSTILE_NAME, workbook()));
    const res = await open(ctx, 'folder', path);
    assert.equal(res.status, 200);
    assert.equal(res.text, 'ok');
    const uri = fileUri(path);
    assert.deepEqual(ctx.standIns.calls(), [
      [
        'gdbus',
        'call',
        '--session',
        '--timeout',
        '5',
        '--dest',
        'org.freedesktop.FileManager1',
        '--object-path',
        '/org/freedesktop/FileManager1',
        '--method',
        'org.freedesktop.FileManager1.ShowItems',
        `['${uri}']`,
        "''",
      ],
    ]);
    assert.equal(decodeURIComponent(new URL(uri).pathname), path);
    assertNothingRan(ctx);
    await ctx.host.stop();
  },
);

test(
  'without a file manager on D-Bus the folder goes to xdg-open',
  { skip: isWine && 'the desktop of Linux' },
  async (t) => {
    const ctx = await startWithStandIns(t, { gdbus: 1, 'dbus-send': 1 }, HOSTILE_FOLDER);
    const path = savedPath(await save(ctx, HOSTILE_NAME, workbook()));
    const res = await open(ctx, 'folder', path);
    assert.equal(res.status, 200);
    const calls = ctx.standIns.calls();
    assert.deepEqual(
      calls.map((c) => c[0]),
      ['gdbus', 'dbus-send', 'xdg-open'],
    );
    assert.deepEqual(calls[1].slice(1), [
      '--session',
      '--print-reply',
      '--reply-timeout=5000',
      '--dest=org.freedesktop.FileManager1',
      '/org/freedesktop/FileManager1',
      'org.freedesktop.FileManager1.ShowItems',
      `array:string:${fileUri(path)}`,
      'string:',
    ]);
    assert.deepEqual(calls[2], ['xdg-open', ctx.downloads]);
    assertNothingRan(ctx);

    // When xdg-open fails too, the folder cannot be shown.
    await ctx.host.stop();
    const none = await startWithStandIns(t, { gdbus: 1, 'dbus-send': 1, 'xdg-open': 1 }, 'Downloads');
    const p2 = savedPath(await save(none, 'x', workbook()));
    const res2 = await open(none, 'folder', p2);
    assert.equal(res2.status, 500);
    assert.equal(res2.text, CANNOT_OPEN);
    await none.host.stop();
  },
);

// ---- the Windows shell (under wine): the started program's own argument vector, read from /proc

// Wine's processes carry their parsed Windows arguments as their Unix argument vector.
function processesWithArgument(arg) {
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      while (argv.length && argv[argv.length - 1] === '') argv.pop(); // wine pads the vector with NULs
      if (argv.includes(arg)) found.push({ pid: Number(pid), argv });
    } catch {}
  }
  return found;
}

// Waits for the program that the Host started with `arg`, and ends it: headless, it would stay.
async function startedProgram(arg) {
  const found = await waitFor(() => processesWithArgument(arg).length && processesWithArgument(arg));
  assert.ok(found && found.length === 1, `one program started with ${arg}`);
  for (const { pid } of found) process.kill(pid, 'SIGKILL');
  return found[0].argv;
}

function wineReg(...args) {
  const r = spawnSync('wine', ['reg', ...args], { env: wineEnv(), stdio: 'ignore', timeout: 60_000 });
  assert.equal(r.status, 0, `wine reg ${args.join(' ')}`);
}

test(
  'Explorer is started with the file selected, the path intact',
  { skip: !isWine && 'the Windows program' },
  async (t) => {
    const ctx = await startWithSession(t);
    const path = savedPath(await save(ctx, HOSTILE_WINDOWS_NAME, workbook()));
    assert.equal(path, inDownloads(ctx, HOSTILE_WINDOWS_NAME + '.xlsx'));
    const res = await open(ctx, 'folder', path);
    assert.equal(res.status, 200);
    assert.equal(res.text, 'ok');
    const argv = await startedProgram(`/select,${path}`);
    assert.match(argv[0], /^C:\\windows\\explorer\.exe$/i);
    assert.equal(argv.length, 2, JSON.stringify(argv));
    assert.equal(existsSync(join(ctx.host.dirs.root, 'pwned')), false, 'no command ran');
    await ctx.host.stop();
  },
);

test(
  'the shell opens a saved file with the program registered for workbooks',
  { skip: !isWine && 'the Windows program' },
  async (t) => {
    // The test prefix knows no program for ".xlsx" until this test names one; without it the shell refuses.
    const ctx = await startWithSession(t);
    // Wine's shell expands %…% in the file it is given, so this name carries none.
    const name = HOSTILE_WINDOWS_NAME.replace(/%/g, '');
    const path = savedPath(await save(ctx, name, workbook()));
    assert.equal(path, inDownloads(ctx, name + '.xlsx'));
    spawnSync('wine', ['reg', 'delete', 'HKCR\\.xlsx', '/f'], { env: wineEnv(), stdio: 'ignore', timeout: 60_000 });
    const refused = await open(ctx, 'file', path);
    assert.equal(refused.status, 500);
    assert.equal(refused.text, CANNOT_OPEN);

    wineReg('add', 'HKCR\\.xlsx', '/ve', '/d', 'Brantelo.TestWorkbook', '/f');
    wineReg(
      'add',
      'HKCR\\Brantelo.TestWorkbook\\shell\\open\\command',
      '/ve',
      '/d',
      '"C:\\windows\\system32\\notepad.exe" "%1"',
      '/f',
    );
    const res = await open(ctx, 'file', path);
    assert.equal(res.status, 200, res.text);
    assert.equal(res.text, 'ok');
    const argv = await startedProgram(path);
    assert.match(argv[0], /notepad\.exe$/i);
    assert.deepEqual(argv.slice(1), [path]);
    assert.equal(existsSync(join(ctx.host.dirs.root, 'pwned')), false, 'no command ran');
    wineReg('delete', 'HKCR\\.xlsx', '/f');
    await ctx.host.stop();
  },
);
