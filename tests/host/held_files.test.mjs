// Files that another program holds for a moment, as real-time virus scanners, the search indexer and
// sync tools do with every new file: the Host's replacing of prefs.txt and its storing of an update wait
// for them instead of failing. Windows's own (files opened without delete sharing), so run under wine
// with a holder program of the tests' own, built with the Windows tests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { buildUpdate } from '../../tools/qvrupd.mjs';
import { action, hostPath, hostProgram, isWine, launch, request, startHost, wineEnv } from './harness.mjs';

const WINDOWS_ONLY = !isWine && "files held without delete sharing are Windows's own";
const holderProgram = join(dirname(hostProgram), 'tests', 'unit', 'file_holder.exe');
const HOLD_MS = 1_500;
const temporary = /\.tmp-[0-9a-f]{16}$/;

// Starts the holder on the folders; resolves once it watches. stop() ends it (once, however often it is
// called) and gives the names held. Its stop file lives in a folder of its own, which outlasts the Host's.
async function startHolder(t, folders) {
  assert.ok(existsSync(holderProgram), `the holder program is built with the Windows tests: ${holderProgram}`);
  const own = mkdtempSync(join(tmpdir(), 'brantelo-holder-'));
  const stopFile = join(own, 'holder.stop');
  const proc = spawn('wine', [holderProgram, String(HOLD_MS), hostPath(stopFile), ...folders.map(hostPath)], {
    env: wineEnv(),
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  const exited = new Promise((r) => proc.on('exit', r));
  await new Promise((res, rej) => {
    proc.stdout.on('data', (d) => {
      out += d;
      if (/^ready\r?\n/.test(out)) res();
    });
    proc.on('exit', (code) => rej(new Error(`the holder ended (${code}) before it was ready: ${out}`)));
  });
  let stopped = null;
  const stop = () =>
    (stopped ??= (async () => {
      writeFileSync(stopFile, '');
      await exited;
      rmSync(own, { recursive: true, force: true });
      return out
        .split(/\r?\n/)
        .filter((l) => l.startsWith('held '))
        .map((l) => l.slice(5));
    })());
  t.after(stop);
  return { stop };
}

test('prefs.txt is replaced although each new file is held for a moment', { skip: WINDOWS_ONLY }, async (t) => {
  const host = await startHost({ prepare: (dirs) => mkdirSync(dirs.data, { recursive: true }) });
  t.after(() => host.stop());
  const session = await launch(host);
  const holder = await startHolder(t, [host.dirs.data]);
  const file = join(host.dirs.data, 'prefs.txt');
  const sizes = ['s', 'm', 'l', 'xl'];
  for (let i = 0; i < 10; ++i) {
    const size = sizes[i % sizes.length];
    const res = await request(host, {
      method: 'POST',
      path: `/prefs?size=${size}&theme=${i % 2 ? 'dark' : 'light'}`,
      cookie: session.cookie,
      origin: true,
      fetchSite: 'same-origin',
    });
    assert.equal(res.status, 200);
    const text = readFileSync(file, 'utf8');
    assert.match(
      text,
      new RegExp(`^theme=${i % 2 ? 'dark' : 'light'}\nsize=${size}\n`),
      `save ${i + 1} reached prefs.txt`,
    );
  }
  const held = await holder.stop();
  assert.ok(held.length >= 1, 'the holder held some of the new files');
  assert.ok(
    held.every((n) => /^prefs\.txt\.tmp-[0-9a-f]{16}$/.test(n)),
    held.join(', '),
  );
  assert.deepEqual(
    readdirSync(host.dirs.data).filter((n) => temporary.test(n)),
    [],
    'no temporary file left',
  );
});

test(
  'an update is stored beside the program although its new file is held for a moment',
  { skip: WINDOWS_ONLY },
  async (t) => {
    const keyPath = process.env.BRANTELO_UPDATE_TEST_KEY || join(dirname(hostProgram), 'update-test-key.pem');
    const body = buildUpdate({
      privateKey: readFileSync(keyPath),
      version: '2.1.0',
      api: 2,
      note: 'held',
      files: [{ name: 'app.css', data: Buffer.from('/* 2.1.0 */') }],
    });
    const host = await startHost({
      copyProgram: true,
      prepare: (dirs) => mkdirSync(join(dirs.data, 'updates'), { recursive: true }),
    });
    t.after(() => host.stop());
    const session = await launch(host);
    const updates = join(host.dirs.data, 'updates');
    const holder = await startHolder(t, [host.dirs.program, updates]);
    const res = await action(host, session, '/update', body);
    assert.equal(res.status, 200, res.text);
    const stored = join(host.dirs.program, 'Обновление_qvr_2.1.0.qvrupd');
    assert.equal(JSON.parse(res.text).path, hostPath(stored));
    assert.deepEqual(readFileSync(stored), body);
    const held = await holder.stop();
    assert.deepEqual(
      held.map((n) => n.replace(temporary, '')),
      ['Обновление_qvr_2.1.0.qvrupd'],
    );
    for (const folder of [host.dirs.program, updates])
      assert.deepEqual(
        readdirSync(folder).filter((n) => temporary.test(n)),
        [],
        `no temporary file left in ${folder}`,
      );
  },
);
