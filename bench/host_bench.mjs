#!/usr/bin/env node
// Foundation figures of the Host: start-up time, resident memory after start, and requests per second
// for GET /app.js under wrk (32 connections) beside Debian's nginx serving the same bytes on loopback
// with keep-alive off. Prints figures; asserts nothing.
//   node bench/host_bench.mjs [program]        (default: BRANTELO_HOST, else build/linux/Brantelo)
//   env: BENCH_RUNS (start-ups, default 10), BENCH_SECONDS (wrk duration, default 10)
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import { join } from 'node:path';

if (process.argv[2]) process.env.BRANTELO_HOST = process.argv[2];
const { startHost, launch, request } = await import('../tests/host/harness.mjs');

const runs = Number(process.env.BENCH_RUNS || 10);
const seconds = Number(process.env.BENCH_SECONDS || 10);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x, d = 1) => x.toFixed(d);

function rssKiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

// ---- start-up and memory
const startMs = [];
const rss = [];
for (let i = 0; i < runs; i++) {
  const host = await startHost();
  startMs.push(host.startMs);
  await new Promise((r) => setTimeout(r, 300));
  const pid = host.proc.pid; // under wine the spawned process is the program itself
  rss.push(rssKiB(pid));
  await host.stop();
}
console.log(`start-up, exec to launch URL: median ${fmt(median(startMs))} ms, min ${fmt(Math.min(...startMs))} ms, max ${fmt(Math.max(...startMs))} ms (${runs} runs)`);
console.log(`resident memory after start (VmRSS): median ${median(rss)} KiB, max ${Math.max(...rss)} KiB`);

// ---- throughput
function freePort() {
  return new Promise((res) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

function wrk(url, headers) {
  const args = ['-t', String(Math.min(4, os.availableParallelism())), '-c', '32', '-d', `${seconds}s`, '--latency'];
  for (const h of headers) args.push('-H', h);
  args.push(url);
  const r = spawnSync('wrk', args, { encoding: 'utf8' });
  if (r.error) throw r.error;
  const out = r.stdout || '';
  const rps = Number((/Requests\/sec:\s+([\d.]+)/.exec(out) || [])[1]);
  const non2xx = Number((/Non-2xx or 3xx responses:\s+(\d+)/.exec(out) || [0, 0])[1]);
  const errors = (/Socket errors:.*$/m.exec(out) || [''])[0];
  const p50 = (/\s50%\s+(\S+)/.exec(out) || [])[1];
  return { rps, non2xx, errors, p50, out };
}

const host = await startHost();
const session = await launch(host);
const app = await request(host, { path: '/app.js', cookie: session.cookie });
if (app.status !== 200) throw new Error(`GET /app.js gave ${app.status}`);

const root = mkdtempSync(join(os.tmpdir(), 'brantelo-nginx-'));
chmodSync(root, 0o755);
const www = join(root, 'www');
mkdirSync(www, { recursive: true });
chmodSync(www, 0o755);
writeFileSync(join(www, 'app.js'), app.body);
chmodSync(join(www, 'app.js'), 0o644);
const nginxPort = await freePort();
writeFileSync(
  join(root, 'nginx.conf'),
  `worker_processes 1;
pid ${root}/nginx.pid;
error_log ${root}/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path ${root}/body; proxy_temp_path ${root}/proxy; fastcgi_temp_path ${root}/fastcgi;
  uwsgi_temp_path ${root}/uwsgi; scgi_temp_path ${root}/scgi;
  types { text/javascript js; }
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:${nginxPort};
    root ${www};
    location / { add_header Cache-Control no-store; }
  }
}
`,
);
const nginx = spawn('/usr/sbin/nginx', ['-p', root, '-c', join(root, 'nginx.conf'), '-g', 'daemon off;'], { stdio: 'ignore' });
const stopAll = () => {
  try {
    nginx.kill('SIGTERM');
  } catch {}
};
process.on('exit', () => {
  stopAll();
  rmSync(root, { recursive: true, force: true });
});
await new Promise((r) => setTimeout(r, 700));

// The client asks for the close too, so that wrk reconnects as soon as a response is complete instead of
// waiting to notice that the server closed.
const hostRun = wrk(`http://127.0.0.1:${host.port}/app.js`, [`Cookie: ${session.cookie}`, 'Connection: close']);
const nginxRun = wrk(`http://127.0.0.1:${nginxPort}/app.js`, ['Connection: close']);
await host.stop();
stopAll();

console.log(`GET /app.js (${app.body.length} bytes), wrk 32 connections, ${seconds} s, keep-alive off on both sides:`);
console.log(`  Host : ${fmt(hostRun.rps, 0)} requests/s, median latency ${hostRun.p50}, non-2xx ${hostRun.non2xx} ${hostRun.errors}`);
console.log(`  nginx: ${fmt(nginxRun.rps, 0)} requests/s, median latency ${nginxRun.p50}, non-2xx ${nginxRun.non2xx} ${nginxRun.errors}`);
console.log(`  ratio Host / nginx: ${fmt(hostRun.rps / nginxRun.rps, 2)}`);
process.exit(0);
