// Signed updates against the running Host: the start-up scan of the two update folders, `/version`,
// and installing through `/update`.
//
// The update files are signed with the test key of the build under test: BRANTELO_UPDATE_TEST_KEY, or
// update-test-key.pem beside the program (where the build puts it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  existsSync,
  mkdirSync,
  openSync,
  closeSync,
  ftruncateSync,
  readFileSync,
  renameSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { buildUpdate, layoutPayload, signPayload } from '../../tools/qvrupd.mjs';
import {
  JSON_TYPE,
  action,
  TEXT_PLAIN,
  checkFramed,
  header,
  hostPath,
  hostProgram,
  isWine,
  launch,
  request,
  startHost,
} from './harness.mjs';

const keyPath = process.env.BRANTELO_UPDATE_TEST_KEY || join(dirname(hostProgram), 'update-test-key.pem');
if (!existsSync(keyPath)) {
  throw new Error(
    `no test update key at ${keyPath}: set BRANTELO_UPDATE_TEST_KEY to the private key the build under test was made with`,
  );
}
const privateKey = readFileSync(keyPath);

const TOO_LARGE = 'файл слишком большой для обновления';
const NOT_AN_UPDATE = 'это не файл обновления программы';
const BAD_SIGNATURE = 'подпись не подтверждена: файл повреждён или выпущен не автором программы';
const DAMAGED = 'файл обновления повреждён';
const NEWER_PROGRAM = 'этому обновлению нужна более новая программа — скачайте новую «Brantelo.exe»';
const NOT_STORED =
  'Не удалось сохранить файл обновления. Положите его вручную в папку рядом с программой и запустите её снова.';
const BUILTIN_PATHS = ['/', '/app.css', '/app.js', '/boot.mjs', '/pdf.min.mjs', '/pdf.worker.min.mjs'];

// The Host's JSON string form: only the quote, the backslash and characters below U+0020 are escaped.
const jsonText = (t) =>
  '"' +
  t
    .replace(/["\\]/g, '\\$&')
    .replace(/[\u0000-\u001f]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')) +
  '"';

const storedName = (version) => `Обновление_qvr_${version}.qvrupd`;

function update(version, files = { 'app.css': `/* ${version} */` }, { note = `Новое в ${version}`, api = 2 } = {}) {
  return buildUpdate({
    privateKey,
    version,
    api,
    note,
    files: Object.entries(files).map(([name, data]) => ({ name, data: Buffer.from(data) })),
  });
}

// A correctly signed file that the maker's tool would refuse to build.
function oddUpdate(layout) {
  return signPayload(layoutPayload(layout), privateKey);
}

function place(folder, name, bytes) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), bytes);
}

// Starts a Host with its own program folder; `files` maps 'program/x.qvrupd' or 'updates/x.qvrupd'
// (the per-user folder) to bytes.
async function hostWith(files = {}, { args = ['--no-window'], before } = {}) {
  const host = await startHost({
    args,
    copyProgram: true,
    prepare: async (dirs) => {
      for (const [where, bytes] of Object.entries(files)) {
        const [folder, name] = where.split('/');
        place(folder === 'program' ? dirs.program : join(dirs.data, 'updates'), name, bytes);
      }
      if (before) await before(dirs);
    },
  });
  const session = await launch(host);
  return { host, session };
}

async function get({ host, session }, path) {
  return request(host, { path, cookie: session.cookie, fetchSite: 'same-origin' });
}

async function version(h) {
  const res = await get(h, '/version');
  checkFramed(assert, res, { status: 200, type: JSON_TYPE });
  return { text: res.text, json: JSON.parse(res.text) };
}

function install({ host, session }, body) {
  return action(host, session, '/update', body);
}

const sortedSkipped = (json) => [...json.skipped].sort((a, b) => (a.file < b.file ? -1 : a.file > b.file ? 1 : 0));

// The bytes of the built-in page files, from a Host that serves no update.
let builtinCache = null;
async function builtinFiles() {
  if (builtinCache) return builtinCache;
  const h = await hostWith({}, { args: ['--no-window', '--no-updates'] });
  try {
    builtinCache = {};
    for (const p of BUILTIN_PATHS) {
      const res = await get(h, p);
      assert.equal(res.status, 200, p);
      builtinCache[p] = { body: res.body, type: header(res, 'content-type') };
    }
    return builtinCache;
  } finally {
    await h.host.stop();
  }
}

test('without update files the built-in page is in force and nothing is skipped', async () => {
  const h = await hostWith();
  try {
    const v = await version(h);
    assert.equal(v.text, '{"program":"2.0.0","page":"2.0.0","api":2,"update":null,"skipped":[],"support":false}');
  } finally {
    await h.host.stop();
  }
});

test('updates not newer than the program are ignored without a report', async () => {
  const h = await hostWith({
    'program/same.qvrupd': update('2.0.0'),
    'program/older.qvrupd': update('1.9.9'),
    'updates/old.qvrupd': update('0.0.1'),
  });
  try {
    const v = await version(h);
    assert.equal(v.text, '{"program":"2.0.0","page":"2.0.0","api":2,"update":null,"skipped":[],"support":false}');
    const css = await get(h, '/app.css');
    assert.notEqual(css.text, '/* 2.0.0 */');
    assert.deepEqual(css.body, (await builtinFiles())['/app.css'].body);
  } finally {
    await h.host.stop();
  }
});

test('the newest valid update of both folders is in force; with equal versions the program folder wins', async () => {
  const cases = [
    {
      what: 'newer in the per-user folder',
      files: {
        'program/a.qvrupd': update('2.1.0'),
        'updates/b.qvrupd': update('2.2.0', { 'app.css': 'b' }, { note: 'примечание "b"\n' }),
      },
      want: { version: '2.2.0', file: 'b.qvrupd', note: 'примечание "b"\n', css: 'b' },
    },
    {
      what: 'newer in the program folder',
      files: { 'program/a.qvrupd': update('2.10.0', { 'app.css': 'a' }), 'updates/b.qvrupd': update('2.9.9') },
      want: { version: '2.10.0', file: 'a.qvrupd', note: 'Новое в 2.10.0', css: 'a' },
    },
    {
      what: 'equal versions',
      files: {
        'program/p.qvrupd': update('2.1.0', { 'app.css': 'program' }, { note: 'p' }),
        'updates/u.qvrupd': update('2.1.0', { 'app.css': 'user' }, { note: 'u' }),
      },
      want: { version: '2.1.0', file: 'p.qvrupd', note: 'p', css: 'program' },
    },
    {
      what: 'an empty note',
      files: { 'updates/n.qvrupd': update('3.0.0', { 'app.css': 'n' }, { note: '' }) },
      want: { version: '3.0.0', file: 'n.qvrupd', note: '', css: 'n' },
    },
  ];
  for (const c of cases) {
    const h = await hostWith(c.files);
    try {
      const v = await version(h);
      const w = c.want;
      assert.equal(
        v.text,
        `{"program":"2.0.0","page":"${w.version}","api":2,"update":{"version":"${w.version}","file":"${w.file}","note":${jsonText(w.note)}},"skipped":[],"support":false}`,
        c.what,
      );
      assert.equal((await get(h, '/app.css')).text, w.css, c.what);
    } finally {
      await h.host.stop();
    }
  }
});

test('refused update files are listed with their reasons and the built-in page is served', async () => {
  const tampered = update('2.5.0');
  tampered[30] ^= 0x01;
  const files = {
    'program/tampered.qvrupd': tampered,
    'program/text.qvrupd': Buffer.from('not an update at all, but long enough to be more than seventy-two bytes'),
    'program/short.qvrupd': Buffer.from('QVRUPD\x01\x0a'),
    'program/api3.qvrupd': update('2.6.0', undefined, { api: 3 }),
    'program/name.qvrupd': oddUpdate({
      version: [2, 7, 0],
      api: 2,
      note: '',
      files: [{ name: 'Index.html', data: Buffer.from('x') }],
    }),
    'program/cut.qvrupd': update('2.8.0').subarray(0, -1),
    'program/twice.qvrupd': oddUpdate({
      version: [2, 9, 0],
      api: 2,
      note: '',
      files: [
        { name: 'app.js', data: Buffer.from('1') },
        { name: 'app.js', data: Buffer.from('2') },
      ],
    }),
    'updates/user.qvrupd': tampered,
  };
  const h = await hostWith(files);
  try {
    const v = await version(h);
    assert.equal(v.json.page, '2.0.0');
    assert.equal(v.json.update, null);
    // Files of the program folder come first; within a folder the listing's order stands.
    assert.deepEqual(v.json.skipped.at(-1), { file: 'user.qvrupd', reason: BAD_SIGNATURE });
    assert.deepEqual(sortedSkipped({ skipped: v.json.skipped.slice(0, -1) }), [
      { file: 'api3.qvrupd', reason: NEWER_PROGRAM },
      { file: 'cut.qvrupd', reason: BAD_SIGNATURE },
      { file: 'name.qvrupd', reason: 'в обновлении недопустимое имя файла «Index.html»' },
      { file: 'short.qvrupd', reason: NOT_AN_UPDATE },
      { file: 'tampered.qvrupd', reason: BAD_SIGNATURE },
      { file: 'text.qvrupd', reason: NOT_AN_UPDATE },
      { file: 'twice.qvrupd', reason: DAMAGED },
    ]);
    assert.deepEqual((await get(h, '/app.css')).body, (await builtinFiles())['/app.css'].body);
  } finally {
    await h.host.stop();
  }
});

test('an update file above 16 MiB is refused as too large from its size alone', async () => {
  // Both are sparse files of zeros. Reading the second (64 GiB) whole is beyond this machine, so a
  // "too large" answer for it shows that the size was looked at before any reading.
  const sparse = (path, size) => {
    const fd = openSync(path, 'w');
    try {
      ftruncateSync(fd, size);
    } finally {
      closeSync(fd);
    }
  };
  const h = await hostWith(
    { 'program/fine.qvrupd': update('2.1.0') },
    {
      before: (dirs) => {
        sparse(join(dirs.program, 'big.qvrupd'), 17_000_000);
        sparse(join(dirs.program, 'huge.qvrupd'), 64 * 2 ** 30);
        mkdirSync(join(dirs.data, 'updates'), { recursive: true });
        sparse(join(dirs.data, 'updates', 'limit.qvrupd'), 16_777_217);
      },
    },
  );
  try {
    const v = await version(h);
    assert.equal(v.json.page, '2.1.0');
    assert.deepEqual(v.json.skipped.at(-1), { file: 'limit.qvrupd', reason: TOO_LARGE });
    assert.deepEqual(sortedSkipped({ skipped: v.json.skipped.slice(0, -1) }), [
      { file: 'big.qvrupd', reason: TOO_LARGE },
      { file: 'huge.qvrupd', reason: TOO_LARGE },
    ]);
  } finally {
    await h.host.stop();
  }
});

test('at most 64 update files are examined, counted over both folders in order', async () => {
  const junk = Buffer.from('junk '.repeat(20));
  for (const [count, page] of [
    [63, '2.1.0'],
    [64, '2.0.0'],
  ]) {
    const files = { 'updates/valid.qvrupd': update('2.1.0') };
    for (let i = 0; i < count; i++) files[`program/junk${i}.qvrupd`] = junk;
    // Files of other extensions do not count.
    for (let i = 0; i < 5; i++) files[`program/other${i}.txt`] = junk;
    const h = await hostWith(files);
    try {
      const v = await version(h);
      assert.equal(v.json.page, page, `${count} files beside the program`);
      assert.equal(v.json.skipped.length, count);
      assert.ok(v.json.skipped.every((s) => /^junk\d+\.qvrupd$/.test(s.file) && s.reason === NOT_AN_UPDATE));
    } finally {
      await h.host.stop();
    }
  }
});

test('update files are found by their extension in any letter case, and only regular files', async () => {
  const h = await hostWith(
    {
      'program/UPDATE.QVRUPD': update('2.1.0', { 'app.css': 'capitals' }),
      'program/x.qvrupd.bak': update('2.9.0'),
      'program/x.qvrup': update('2.9.1'),
      'program/.qvrupd': update('2.9.2'),
      'program/x.qvrupdx': update('2.9.3'),
      'updates/Mixed.QvRuPd': update('2.0.5'),
    },
    { before: (dirs) => mkdirSync(join(dirs.program, 'folder.qvrupd')) },
  );
  try {
    const v = await version(h);
    assert.equal(v.json.page, '2.1.0');
    assert.deepEqual(v.json.update, { version: '2.1.0', file: 'UPDATE.QVRUPD', note: 'Новое в 2.1.0' });
    assert.deepEqual(v.json.skipped, []);
    assert.equal((await get(h, '/app.css')).text, 'capitals');
  } finally {
    await h.host.stop();
  }
});

test('--no-updates serves the built-in page although update files are present', async () => {
  const bad = update('2.2.0');
  bad[20] ^= 1;
  const h = await hostWith(
    { 'program/good.qvrupd': update('2.1.0', { 'app.css': 'updated' }), 'program/bad.qvrupd': bad },
    { args: ['--no-window', '--no-updates'] },
  );
  try {
    const v = await version(h);
    assert.equal(v.text, '{"program":"2.0.0","page":"2.0.0","api":2,"update":null,"skipped":[],"support":false}');
    assert.notEqual((await get(h, '/app.css')).text, 'updated');
  } finally {
    await h.host.stop();
  }
});

test('an update lays its files over the built-in ones: replaced in place, new ones appended', async () => {
  const builtin = await builtinFiles();
  const h = await hostWith({
    'program/u.qvrupd': update('2.1.0', { 'app.css': 'body{color:red}', 'logo.png': '\x89PNG', 'data.json': '{}' }),
  });
  try {
    const css = await get(h, '/app.css');
    checkFramed(assert, css, { status: 200, type: 'text/css; charset=utf-8', text: 'body{color:red}' });
    for (const p of BUILTIN_PATHS.filter((p) => p !== '/app.css')) {
      const res = await get(h, p);
      assert.equal(res.status, 200, p);
      assert.equal(header(res, 'content-type'), builtin[p].type, p);
      assert.ok(res.body.equals(builtin[p].body), `${p} is the built-in file`);
    }
    const logo = await get(h, '/logo.png');
    checkFramed(assert, logo, { status: 200, type: 'image/png' });
    assert.ok(logo.body.equals(Buffer.from('\x89PNG')));
    checkFramed(assert, await get(h, '/data.json'), { status: 200, type: JSON_TYPE, text: '{}' });
    assert.equal((await get(h, '/index.html')).status, 404);
    assert.equal((await get(h, '/logo.PNG')).status, 404);

    // A later update replaces the earlier one entirely: its index.html becomes "/", and the earlier
    // update's files are gone.
    const res = await install(h, update('2.2.0', { 'index.html': '<!doctype html><title>2.2</title>' }));
    assert.equal(res.status, 200, res.text);
    checkFramed(assert, await get(h, '/'), {
      status: 200,
      type: 'text/html; charset=utf-8',
      text: '<!doctype html><title>2.2</title>',
    });
    assert.ok((await get(h, '/app.css')).body.equals(builtin['/app.css'].body));
    assert.equal((await get(h, '/logo.png')).status, 404);
    assert.equal((await get(h, '/index.html')).status, 404);
  } finally {
    await h.host.stop();
  }
});

test('/update installs a newer update at once, stores it beside the program, and refuses the same one again', async () => {
  const h = await hostWith({ 'program/junk.qvrupd': Buffer.from('x'.repeat(100)) });
  try {
    const body = update('2.1.0', { 'app.css': 'installed' }, { note: 'Исправлено: "кавычки"\tи табуляция' });
    const first = await install(h, body);
    const stored = join(h.host.dirs.program, storedName('2.1.0'));
    checkFramed(assert, first, {
      status: 200,
      type: JSON_TYPE,
      text: `{"version":"2.1.0","note":"Исправлено: \\"кавычки\\"\\u0009и табуляция","path":${jsonText(hostPath(stored))}}`,
    });
    assert.ok(readFileSync(stored).equals(body), 'the stored file holds the bytes sent');
    assert.equal((await get(h, '/app.css')).text, 'installed');
    const v = await version(h);
    assert.deepEqual(v.json.update, {
      version: '2.1.0',
      file: storedName('2.1.0'),
      note: 'Исправлено: "кавычки"\tи табуляция',
    });
    assert.deepEqual(v.json.skipped, [{ file: 'junk.qvrupd', reason: NOT_AN_UPDATE }], 'the refused list stays');

    const again = await install(h, body);
    checkFramed(assert, again, { status: 409, text: 'Обновление 2.1.0 не нужно: уже работает версия 2.1.0.' });
    const older = await install(h, update('2.0.9'));
    checkFramed(assert, older, { status: 409, text: 'Обновление 2.0.9 не нужно: уже работает версия 2.1.0.' });
    assert.equal((await get(h, '/app.css')).text, 'installed');
    assert.equal(existsSync(join(h.host.dirs.program, storedName('2.0.9'))), false);
  } finally {
    await h.host.stop();
  }
});

test('/update refuses what the check refuses, with its message, and changes nothing', async () => {
  const tampered = update('2.3.0');
  tampered[tampered.length - 70] ^= 1;
  const cases = [
    [tampered, BAD_SIGNATURE],
    [Buffer.from('PK\x03\x04 a workbook, not an update file, long enough to be past seventy-two bytes'), NOT_AN_UPDATE],
    [update('2.3.0', undefined, { api: 3 }), NEWER_PROGRAM],
    [
      oddUpdate({ version: [2, 3, 0], api: 2, note: '', files: [{ name: 'run.exe', data: Buffer.from('MZ') }] }),
      'в обновлении недопустимое имя файла «run.exe»',
    ],
    [
      oddUpdate({
        version: [2, 3, 0],
        api: 2,
        note: Buffer.from([0xc3, 0x28]),
        files: [{ name: 'a.js', data: Buffer.from('1') }],
      }),
      DAMAGED,
    ],
  ];
  const h = await hostWith();
  try {
    for (const [body, reason] of cases) {
      const res = await install(h, body);
      checkFramed(assert, res, { status: 422, type: TEXT_PLAIN, text: `Обновление не принято: ${reason}.` });
    }
    const v = await version(h);
    assert.equal(v.text, '{"program":"2.0.0","page":"2.0.0","api":2,"update":null,"skipped":[],"support":false}');
    assert.equal(existsSync(join(h.host.dirs.program, storedName('2.3.0'))), false);
  } finally {
    await h.host.stop();
  }
});

test('/update stores in the per-user folder when the program folder takes no file, and asks for help when neither does', async () => {
  // The stored file's name is taken by a folder beside the program, so writing there fails (also for root).
  const h = await hostWith(
    {},
    {
      before: (dirs) => {
        mkdirSync(join(dirs.program, storedName('2.1.0')));
        mkdirSync(join(dirs.program, storedName('2.2.0')));
        mkdirSync(join(dirs.data, 'updates', storedName('2.2.0')), { recursive: true });
      },
    },
  );
  try {
    // The per-user folder does not exist yet for 2.1.0: it is created.
    const body = update('2.1.0', { 'app.css': 'fallback' });
    const res = await install(h, body);
    const stored = join(h.host.dirs.data, 'updates', storedName('2.1.0'));
    checkFramed(assert, res, { status: 200, type: JSON_TYPE });
    assert.equal(JSON.parse(res.text).path, hostPath(stored));
    assert.ok(readFileSync(stored).equals(body));
    assert.equal((await get(h, '/app.css')).text, 'fallback');

    const none = await install(h, update('2.2.0', { 'app.css': 'nowhere' }));
    checkFramed(assert, none, { status: 500, text: NOT_STORED });
    const v = await version(h);
    assert.equal(v.json.page, '2.1.0');
    assert.equal((await get(h, '/app.css')).text, 'fallback');
  } finally {
    await h.host.stop();
  }
});

test('an existing file of the generated name is replaced', async () => {
  const h = await hostWith(
    {},
    {
      before: (dirs) =>
        writeFileSync(
          join(dirs.program, storedName('2.4.0')),
          'an older copy that is longer than the new one'.repeat(20),
        ),
    },
  );
  try {
    const body = update('2.4.0');
    const res = await install(h, body);
    assert.equal(res.status, 200, res.text);
    assert.ok(readFileSync(join(h.host.dirs.program, storedName('2.4.0'))).equals(body));
  } finally {
    await h.host.stop();
  }
});

test('simultaneous installations are applied one after the other', async () => {
  const h = await hostWith();
  try {
    // The same version twice at once: exactly one is installed, the other is compared with it.
    const same = update('2.1.0');
    const results = await Promise.all([install(h, same), install(h, same)]);
    assert.deepEqual(results.map((r) => r.status).sort(), [200, 409]);
    assert.equal(results.find((r) => r.status === 409).text, 'Обновление 2.1.0 не нужно: уже работает версия 2.1.0.');

    // Two versions at once: the newer one ends in force, whatever the order.
    const [a, b] = await Promise.all([
      install(h, update('2.3.0', { 'app.css': 'a' })),
      install(h, update('2.4.0', { 'app.css': 'b' })),
    ]);
    assert.equal(b.status, 200, b.text);
    if (a.status === 409) assert.equal(a.text, 'Обновление 2.3.0 не нужно: уже работает версия 2.4.0.');
    else assert.equal(a.status, 200, a.text);
    assert.equal((await version(h)).json.page, '2.4.0');
    assert.equal((await get(h, '/app.css')).text, 'b');
  } finally {
    await h.host.stop();
  }
});

test('a page file requested during an installation is one whole version of that file', async () => {
  const builtin = await builtinFiles();
  const h = await hostWith();
  try {
    const big = Buffer.alloc(6 * 2 ** 20, 'new app.js ');
    const installing = install(h, update('2.1.0', { 'app.js': big }));
    let done = false;
    installing.then(() => {
      done = true;
    });
    let sawOld = 0;
    let sawNew = 0;
    for (let round = 0; round < 200 && (!done || sawNew < 2); ++round) {
      const got = await Promise.all([get(h, '/app.js'), get(h, '/app.js')]);
      for (const res of got) {
        assert.equal(res.status, 200);
        if (res.body.equals(builtin['/app.js'].body)) sawOld++;
        else if (res.body.equals(big)) sawNew++;
        else assert.fail(`a mixed or cut /app.js of ${res.body.length} bytes`);
      }
    }
    assert.equal((await installing).status, 200);
    assert.ok(sawNew >= 1, 'the new file is served after the installation');
    assert.ok(sawOld + sawNew >= 2);
  } finally {
    await h.host.stop();
  }
});

test(
  'an update file whose name is not UTF-8 is opened by its own name and shown with replacements',
  { skip: isWine && 'names of bytes that are not UTF-8 exist on Linux' },
  async () => {
    const h = await hostWith(
      {},
      {
        before: (dirs) => {
          const folder = join(dirs.data, 'updates');
          mkdirSync(folder, { recursive: true });
          writeFileSync(
            Buffer.concat([Buffer.from(folder + '/a'), Buffer.from([0xff, 0xfe]), Buffer.from('b.qvrupd')]),
            update('2.3.0', { 'app.css': 'odd name' }),
          );
        },
      },
    );
    try {
      const v = await version(h);
      assert.equal(v.json.page, '2.3.0', v.text);
      assert.equal(v.json.update.file, 'a\uFFFD\uFFFDb.qvrupd');
      assert.deepEqual(v.json.skipped, []);
      assert.equal((await get(h, '/app.css')).text, 'odd name');
    } finally {
      await h.host.stop();
    }
  },
);

test(
  'the /update reply is JSON also when the stored path is not UTF-8',
  { skip: isWine && 'paths of bytes that are not UTF-8 exist on Linux' },
  async () => {
    // The program runs from a folder whose name is not UTF-8 (through a link, so it can be started).
    let odd;
    const h = await hostWith(
      {},
      {
        before: (dirs) => {
          odd = Buffer.concat([Buffer.from(dirs.root + '/prog'), Buffer.from([0xc3, 0x28]), Buffer.from('ram')]);
          mkdirSync(odd);
          const exe = join(dirs.program, basename(hostProgram));
          const moved = Buffer.concat([odd, Buffer.from('/' + basename(hostProgram))]);
          renameSync(exe, moved);
          symlinkSync(moved, exe);
        },
      },
    );
    try {
      const body = update('2.5.0');
      const res = await install(h, body);
      checkFramed(assert, res, { status: 200, type: JSON_TYPE });
      // The bytes on the wire are UTF-8 (a lenient decoder would hide raw bytes).
      const reply = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(res.body));
      assert.equal(reply.path, `${h.host.dirs.root}/prog\uFFFD(ram/${storedName('2.5.0')}`);
      assert.ok(readFileSync(Buffer.concat([odd, Buffer.from('/' + storedName('2.5.0'))])).equals(body));
    } finally {
      await h.host.stop();
    }
  },
);
