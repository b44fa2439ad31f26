// Time of saving workbooks through the running Host: one 10 MB workbook at a time, then 48 at once.
//
//   BRANTELO_HOST=build/linux/Brantelo node bench/save_bench.mjs [rounds]
//   BRANTELO_HOST="wine build/windows/Brantelo.exe" node bench/save_bench.mjs
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { action, hostCommand, launch, startHost } from '../tests/host/harness.mjs';

const MB = 1024 * 1024;
const rounds = Number(process.argv[2] || 10);

function workbook(size, tag) {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i += 4096) b.writeUInt32LE((i * 2654435761) >>> 0, i);
  b.write('PK\x03\x04', 0, 'latin1');
  b.write('[Content_Types].xml', 30, 'latin1');
  b.write(tag, 60, 'utf8');
  b.write('xl/workbook.xml', size - 15, 'latin1');
  return b;
}

function save(host, session, name, body) {
  return action(host, session, `/save?name=${encodeURIComponent(name)}`, body, { timeoutMs: 300_000 });
}

const stats = (ms) => {
  const s = [...ms].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `min ${s[0].toFixed(1)} ms, median ${at(0.5).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms`;
};

const host = await startHost();
const session = await launch(host);
console.log(`program: ${hostCommand.join(' ')}`);

// One at a time.
const big = workbook(10 * MB, 'one');
const single = [];
for (let i = 0; i < rounds; ++i) {
  const t = performance.now();
  const res = await save(host, session, 'bench', big);
  single.push(performance.now() - t);
  if (res.status !== 200) throw new Error(`save answered ${res.status} ${res.text}`);
}
console.log(`one /save of a 10 MB workbook (${rounds} rounds): ${stats(single)}; ${(10 / (Math.min(...single) / 1000)).toFixed(0)} MB/s at best`);
for (const f of readdirSync(host.dirs.downloads)) rmSync(join(host.dirs.downloads, f));

// 48 at once, the most connections the server serves together, all wishing for the same name.
for (const size of [1 * MB, 10 * MB]) {
  const bodies = Array.from({ length: 48 }, (_, i) => workbook(size, `many ${i}`));
  const times = [];
  const t0 = performance.now();
  const replies = await Promise.all(
    bodies.map(async (b) => {
      const t = performance.now();
      const res = await save(host, session, 'bench many', b);
      times.push(performance.now() - t);
      return res;
    }),
  );
  const wall = performance.now() - t0;
  const ok = replies.filter((r) => r.status === 200).length;
  const busy = replies.filter((r) => r.status === 503).length;
  console.log(
    `48 concurrent saves of ${size / MB} MB: ${ok} saved, ${busy} refused as busy, all done in ${wall.toFixed(0)} ms ` +
      `(${((48 * size) / MB / (wall / 1000)).toFixed(0)} MB/s); per save ${stats(times)}`,
  );
  for (const f of readdirSync(host.dirs.downloads)) rmSync(join(host.dirs.downloads, f));
}

await host.stop();
