// Time of the update-file check on a 16 MiB update (the largest allowed): the check alone, through the
// build's update_check_bench, and a whole installation through `/update` of the running Host.
//
//   cmake --preset linux -DBRANTELO_BENCHMARKS=ON && cmake --build --preset linux
//   BRANTELO_HOST=build/linux/Brantelo node bench/update_bench.mjs [rounds]
//   BRANTELO_HOST="wine build/windows/Brantelo.exe" node bench/update_bench.mjs
//
// The file is signed with the build's test key: BRANTELO_UPDATE_TEST_KEY, or update-test-key.pem beside
// the program.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { dirname, join } from 'node:path';
import { buildUpdate, MAX_FILE_SIZE } from '../tools/qvrupd.mjs';
import { hostPath, hostProgram, isWine, launch, action, startHost, wineEnv } from '../tests/host/harness.mjs';

const rounds = Number(process.argv[2] || 10);
const keyPath = process.env.BRANTELO_UPDATE_TEST_KEY || join(dirname(hostProgram), 'update-test-key.pem');
if (!existsSync(keyPath)) throw new Error(`no test update key at ${keyPath} (set BRANTELO_UPDATE_TEST_KEY)`);
const privateKey = readFileSync(keyPath);

// One entry that fills the file to exactly 16,777,216 bytes.
function largest(version) {
  const fixed = 20 + 1 + 'app.js'.length + 4 + 64;
  const data = Buffer.alloc(MAX_FILE_SIZE - fixed);
  for (let i = 0; i + 4 <= data.length; i += 4) data.writeUInt32LE((i * 2654435761) >>> 0, i);
  return buildUpdate({ privateKey, version, api: 2, note: '', files: [{ name: 'app.js', data }] });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const tmp = mkdtempSync(join(os.tmpdir(), 'brantelo-update-bench-'));
process.on('exit', () => rmSync(tmp, { recursive: true, force: true }));

// The check alone, inside the build's own benchmark program.
const file = join(tmp, 'largest.qvrupd');
writeFileSync(file, largest('2.1.0'));
const exe = join(dirname(hostProgram), isWine ? 'update_check_bench.exe' : 'update_check_bench');
if (!existsSync(exe)) throw new Error(`${exe} is missing: configure with -DBRANTELO_BENCHMARKS=ON and build update_check_bench`);
const run = isWine
  ? spawnSync('wine', [exe, hostPath(file), String(rounds)], { env: wineEnv(), encoding: 'utf8' })
  : spawnSync(exe, [file, String(rounds)], { encoding: 'utf8' });
process.stdout.write(run.stdout);
if (run.status !== 0) {
  process.stderr.write(run.stderr);
  process.exit(1);
}

// A whole installation: body transfer, check, storing beside the program, swap.
const host = await startHost({ copyProgram: true });
try {
  const session = await launch(host);
  const ms = [];
  for (let i = 0; i < rounds; i++) {
    const body = largest(`2.2.${i}`);
    const start = performance.now();
    const res = await action(host, session, '/update', body);
    ms.push(performance.now() - start);
    if (res.status !== 200) throw new Error(`/update answered ${res.status} ${res.text}`);
  }
  console.log(`/update of 16 MiB: median ${median(ms).toFixed(1)} ms, best ${Math.min(...ms).toFixed(1)} ms over ${rounds} installations`);
} finally {
  await host.stop();
}
