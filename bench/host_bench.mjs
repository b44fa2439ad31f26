#!/usr/bin/env node
// Figures of the Host: start-up time, resident memory after start, and GET /app.js under wrk beside
// Debian's nginx serving the same bytes (1 and 4 workers, sendfile on) on loopback, keep-alive off on both
// sides, at 1, 8 and 32 connections. Runs are interleaved (every round runs every target at every
// connection count in turn), so a moment of load on the machine falls on all of them alike; medians and
// the spread over rounds are printed. Asserts nothing.
//
//   node bench/host_bench.mjs [program ...]     (default: BRANTELO_HOST, else build/linux/Brantelo)
//   env: BENCH_ROUNDS (default 3), BENCH_SECONDS (wrk duration per run, default 5),
//        BENCH_RUNS (start-ups, default 10), BENCH_CONNECTIONS (default "1,8,32")
//
// Several programs (e.g. an older and a newer build) are measured side by side in the same rounds.
// Each Host keeps an /events stream open for the whole run, as a window would, so it does not end itself.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import { join } from 'node:path';

const programs = process.argv.slice(2);
// One instance of the test harness per program: it reads BRANTELO_HOST when it is loaded.
async function harnessFor(program, i) {
  if (program) process.env.BRANTELO_HOST = program;
  return import(`../tests/host/harness.mjs?program=${i}`);
}
const harness = await harnessFor(programs[0], 0);

const rounds = Number(process.env.BENCH_ROUNDS || 3);
const seconds = Number(process.env.BENCH_SECONDS || 5);
const runs = Number(process.env.BENCH_RUNS || 10);
const connectionCounts = (process.env.BENCH_CONNECTIONS || '1,8,32').split(',').map(Number);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : 'n/a');

function rssKiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

// A Host started through a harness, with a session and an open event stream.
async function startBenchHost(h) {
  const host = await h.startHost();
  const session = await h.launch(host);
  const events = net.connect(host.port, '127.0.0.1');
  await new Promise((res, rej) => events.once('connect', res).once('error', rej));
  events.write(`GET /events HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${session.cookie}\r\n\r\n`);
  events.on('data', () => {});
  events.on('error', () => {});
  return { host, session, events };
}

// ---- start-up and memory (the first program only)
{
  const startMs = [];
  const rss = [];
  for (let i = 0; i < runs; i++) {
    const host = await harness.startHost();
    startMs.push(host.startMs);
    await new Promise((r) => setTimeout(r, 300));
    rss.push(rssKiB(host.proc.pid)); // under wine the spawned process is the program itself
    await host.stop();
  }
  console.log(
    `start-up, exec to launch URL: median ${fmt(median(startMs))} ms, min ${fmt(Math.min(...startMs))} ms, max ${fmt(Math.max(...startMs))} ms (${runs} runs)`,
  );
  console.log(`resident memory after start (VmRSS): median ${median(rss)} KiB, max ${Math.max(...rss)} KiB`);
}

// ---- throughput and latency
function freePort() {
  return new Promise((res) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

// wrk's latency figures ("812.00us", "1.20ms", "2.01s") in milliseconds.
function ms(text) {
  const m = /^([\d.]+)(us|ms|s|m)$/.exec(text || '');
  if (!m) return NaN;
  const v = Number(m[1]);
  return { us: v / 1000, ms: v, s: v * 1000, m: v * 60_000 }[m[2]];
}

function wrk(url, connections, headers) {
  const threads = Math.min(connections, 4, os.availableParallelism());
  const args = ['-t', String(threads), '-c', String(connections), '-d', `${seconds}s`, '--latency'];
  for (const h of headers) args.push('-H', h);
  args.push(url);
  const r = spawnSync('wrk', args, { encoding: 'utf8' });
  if (r.error) throw r.error;
  const out = r.stdout || '';
  return {
    rps: Number((/Requests\/sec:\s+([\d.]+)/.exec(out) || [])[1]),
    p50: ms((/^\s+50%\s+(\S+)/m.exec(out) || [])[1]),
    p99: ms((/^\s+99%\s+(\S+)/m.exec(out) || [])[1]),
    bad: Number((/Non-2xx or 3xx responses:\s+(\d+)/.exec(out) || [0, 0])[1]),
    errors: (/Socket errors:.*$/m.exec(out) || [''])[0],
  };
}

const hosts = [];
for (const [i, program] of (programs.length ? programs : [undefined]).entries()) {
  const h = i === 0 ? harness : await harnessFor(program, i);
  const started = await startBenchHost(h);
  const app = await h.request(started.host, { path: '/app.js', cookie: started.session.cookie });
  if (app.status !== 200) throw new Error(`GET /app.js of ${h.hostProgram} gave ${app.status}`);
  hosts.push({ program: h.hostProgram, body: app.body, ...started });
}

// nginx serves each distinct app.js the Hosts serve (an older build may carry a smaller page), and every
// Host is compared with nginx serving the same bytes.
const bodies = [];
for (const h of hosts) {
  h.bodyIndex = bodies.findIndex((b) => b.equals(h.body));
  if (h.bodyIndex < 0) h.bodyIndex = bodies.push(h.body) - 1;
}
const fileName = (k) => (k === 0 ? 'app.js' : `app-${k + 1}.js`);
const sizeTag = (k) => (bodies.length > 1 ? ` ${Math.round(bodies[k].length / 1000)}k` : '');

const root = mkdtempSync(join(os.tmpdir(), 'brantelo-nginx-'));
chmodSync(root, 0o755);
const www = join(root, 'www');
mkdirSync(www, { recursive: true });
chmodSync(www, 0o755);
bodies.forEach((b, k) => {
  writeFileSync(join(www, fileName(k)), b);
  chmodSync(join(www, fileName(k)), 0o644);
});

const nginxes = [];
for (const workers of [1, 4]) {
  const dir = join(root, `nginx${workers}`);
  mkdirSync(dir);
  const port = await freePort();
  writeFileSync(
    join(dir, 'nginx.conf'),
    `worker_processes ${workers};
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path ${dir}/body; proxy_temp_path ${dir}/proxy; fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi; scgi_temp_path ${dir}/scgi;
  types { text/javascript js; }
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:${port};
    root ${www};
    location / { add_header Cache-Control no-store; }
  }
}
`,
  );
  const proc = spawn('/usr/sbin/nginx', ['-p', dir, '-c', join(dir, 'nginx.conf'), '-g', 'daemon off;'], {
    stdio: 'ignore',
  });
  nginxes.push({ workers, port, proc });
}

process.on('exit', () => {
  for (const p of nginxes.map((n) => n.proc)) {
    try {
      p?.kill('SIGKILL');
    } catch {}
  }
  rmSync(root, { recursive: true, force: true });
});
await new Promise((r) => setTimeout(r, 700));

// The client asks for the close too, so that wrk reconnects as soon as a response is complete instead of
// waiting to notice that the server closed.
const targets = [
  ...hosts.map((h, i) => ({
    label: hosts.length > 1 ? `Host ${i + 1}` : 'Host',
    url: `http://127.0.0.1:${h.host.port}/app.js`,
    headers: [`Cookie: ${h.session.cookie}`, 'Connection: close'],
    bodyIndex: h.bodyIndex,
  })),
  ...nginxes.flatMap((n) =>
    bodies.map((b, k) => ({
      label: `nginx ${n.workers}w${sizeTag(k)}`,
      url: `http://127.0.0.1:${n.port}/${fileName(k)}`,
      headers: ['Connection: close'],
      bodyIndex: k,
    })),
  ),
];
const results = new Map(); // `${label}@${c}` -> runs
for (let round = 0; round < rounds; round++) {
  for (const c of connectionCounts) {
    for (const t of targets) {
      const r = wrk(t.url, c, t.headers);
      const key = `${t.label}@${c}`;
      if (!results.has(key)) results.set(key, []);
      results.get(key).push(r);
    }
  }
}

if (hosts.length > 1)
  hosts.forEach((h, i) => console.log(`Host ${i + 1}: ${h.program} (app.js ${h.body.length} bytes)`));
const sizes = bodies.map((b) => b.length).join(' and ');
console.log(`GET /app.js (${sizes} bytes), keep-alive off, ${rounds} interleaved rounds of ${seconds} s each:`);
if (bodies.length > 1) console.log('  (the Hosts serve different bytes: each is compared with nginx serving its own)');
for (const c of connectionCounts) {
  console.log(`  ${c} connection${c > 1 ? 's' : ''}:`);
  for (const t of targets) {
    const rs = results.get(`${t.label}@${c}`);
    const base = median(results.get(`nginx 1w${sizeTag(t.bodyIndex)}@${c}`).map((r) => r.rps));
    const rps = rs.map((r) => r.rps);
    const mbps = (median(rps) * bodies[t.bodyIndex].length) / 1e6;
    const bad = rs.reduce((n, r) => n + r.bad, 0);
    const errors = rs
      .map((r) => r.errors)
      .filter(Boolean)
      .join('; ');
    console.log(
      `    ${t.label.padEnd(13)} ${fmt(median(rps), 0).padStart(7)} req/s (${fmt(Math.min(...rps), 0)}–${fmt(Math.max(...rps), 0)}), ` +
        `${fmt(mbps, 0).padStart(5)} MB/s, p50 ${fmt(median(rs.map((r) => r.p50)), 2)} ms, ` +
        `p99 ${fmt(median(rs.map((r) => r.p99)), 2)} ms, × nginx 1w ${fmt(median(rps) / base, 2)}` +
        `${bad ? `, non-2xx ${bad}` : ''}${errors ? `, ${errors}` : ''}`,
    );
  }
}
for (const h of hosts) {
  h.events.destroy();
  await h.host.stop();
}
process.exit(0);
