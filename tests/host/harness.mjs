// Starts the real Host in a temporary home and speaks HTTP/1.1 to it over real sockets.
//
// The program under test comes from BRANTELO_HOST (a command line split on spaces), for example
// "build/linux/Brantelo" or "wine build/windows/Brantelo.exe"; relative paths are taken from the
// repository root.
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, existsSync, chmodSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import { basename, dirname, isAbsolute, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

function parseHostCommand() {
  const line = (process.env.BRANTELO_HOST || 'build/linux/Brantelo').trim();
  const parts = line.split(/ +/).filter(Boolean);
  // A Windows program named alone runs through wine.
  if (/\.exe$/i.test(parts[0])) parts.unshift('wine');
  const wineAt = parts.findIndex((p) => /^wine(64)?$/.test(basename(p)));
  const programAt = wineAt >= 0 ? wineAt + 1 : 0;
  const fix = (p) => (isAbsolute(p) || !p.includes('/') ? p : resolve(repoRoot, p));
  const abs = (p) => (isAbsolute(p) ? p : resolve(repoRoot, p));
  const command = parts.map((p, i) => (i === programAt ? abs(p) : fix(p)));
  const program = command[programAt];
  return {
    command,
    program,
    programAt,
    isWine: wineAt >= 0 || /\.exe$/i.test(program),
  };
}

const parsed = parseHostCommand();
// The command line that runs the program under test: [executable, ...arguments].
export const hostCommand = parsed.command;
export const hostProgram = parsed.program;
export const isWine = parsed.isWine;
export const winePrefix = resolve(repoRoot, process.env.WINEPREFIX || 'build/wineprefix');

// Generous waits: wine starts slowly, and a 2-core machine runs many test files at once.
export const slow = isWine ? 3 : 1;
const urlTimeoutMs = isWine ? 60_000 : 20_000;
const defaultRequestTimeoutMs = isWine ? 60_000 : 30_000;

// ---- paths as the Host reports them

// A local path as the Host sees it (identity on Linux; Z:\ under wine).
export function hostPath(p) {
  if (!isWine) return p;
  return 'Z:' + resolve(p).replace(/\//g, '\\');
}

// A path reported by the Host as a local path.
export function localPath(p) {
  if (!isWine) return p;
  const m = /^([A-Za-z]):[\\/]?(.*)$/.exec(p);
  if (!m) return p.replace(/\\/g, '/');
  const rest = m[2].replace(/\\/g, '/');
  const drive = m[1].toLowerCase();
  if (drive === 'z') return '/' + rest;
  if (drive === 'c') return join(winePrefix, 'drive_c', rest);
  try {
    return join(readlinkSync(join(winePrefix, 'dosdevices', drive + ':')), rest);
  } catch {
    return join(winePrefix, 'dosdevices', drive + ':', rest);
  }
}

// ---- wine set-up

const VOLATILE = 'HKCU\\Volatile Environment';
const SHELL_FOLDERS = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders';
const DOWNLOADS_ID = '{374DE290-123F-4565-9164-39C4925E467B}';
// The known Downloads folder of the test prefix follows this variable, so each run gets its own.
const DOWNLOADS_VAR = 'QVR_TEST_DOWNLOADS';

export function wineEnv(extra = {}) {
  return { ...process.env, WINEPREFIX: winePrefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=', ...extra };
}

let winePrepared = null;
let wineKeeper = null;
// Makes the shared prefix usable by many runs at once: a prefix exists, the registry no longer overrides
// the per-run LocalAppData and USERPROFILE, and the known Downloads folder comes from the environment.
//
// The overrides are values of the session's "Volatile Environment", which wine writes again whenever a
// new wineserver session starts, and which then win over the environment a program is started with: every
// Host of such a session would keep its preferences in the one folder of the prefix
// (C:\users\…\AppData\Local\Quorvane), shared by every test. So this process first joins the session
// with a keeper (an idle cmd that lives as long as this process) and only then removes the values: the
// session cannot end, and its registry cannot come back, while this process starts Hosts in it. The
// wineserver that is running may be a short-lived one left by an earlier run (then `wineserver -p` cannot
// make it stay); the keeper holds it either way. Resolves when done; each process does it once.
export function prepareWine() {
  if (!isWine) return Promise.resolve();
  winePrepared ??= (async () => {
    const env = wineEnv();
    const run = (args) => spawnSync(args[0], args.slice(1), { env, stdio: 'ignore', timeout: 180_000 });
    if (!existsSync(join(winePrefix, 'system.reg'))) {
      mkdirSync(dirname(winePrefix), { recursive: true });
      run(['wineboot', '--init']);
      run(['wineserver', '-w']);
    }
    await keepWineSession(env);
    for (const v of ['LOCALAPPDATA', 'USERPROFILE']) run(['wine', 'reg', 'delete', VOLATILE, '/v', v, '/f']);
    run(['wine', 'reg', 'add', SHELL_FOLDERS, '/v', DOWNLOADS_ID, '/t', 'REG_EXPAND_SZ', '/d', `%${DOWNLOADS_VAR}%`, '/f']);
  })();
  return winePrepared;
}

// Starts the keeper and resolves once it runs inside the session. It reads its commands from a pipe of
// this process, so it also ends when this process ends without cleaning up. Now and then a wine program
// started while many others start never comes up: a keeper that has not answered within its time is
// ended and another one started.
async function keepWineSession(env) {
  const ATTEMPTS = 4;
  for (let attempt = 1; ; attempt++) {
    try {
      wineKeeper = await startKeeper(env, 45_000);
      return;
    } catch (e) {
      if (attempt === ATTEMPTS) throw e;
    }
  }
}

function startKeeper(env, timeoutMs) {
  return new Promise((res, rej) => {
    const keeper = spawn('wine', ['cmd'], { env, stdio: ['pipe', 'pipe', 'ignore'] });
    let out = '';
    const timer = setTimeout(() => {
      keeper.kill('SIGKILL');
      rej(new Error('the wine session keeper did not start'));
    }, timeoutMs);
    keeper.on('error', (e) => {
      clearTimeout(timer);
      rej(e);
    });
    keeper.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('qvr-keeper-ready')) return;
      clearTimeout(timer);
      keeper.stdout.removeAllListeners('data');
      keeper.stdout.resume();
      keeper.stdout.unref?.();
      keeper.stdin.unref?.();
      keeper.unref();
      res(keeper);
    });
    keeper.stdin.write('echo qvr-keeper-ready\r\n');
  });
}

// ---- starting and stopping the Host

const liveHosts = new Set();
const tempRoots = new Set();

process.on('exit', () => {
  for (const h of liveHosts) h.kill();
  for (const r of tempRoots) {
    try {
      rmSync(r, { recursive: true, force: true });
    } catch {}
  }
  try {
    wineKeeper?.kill('SIGKILL');
  } catch {}
});
for (const sig of ['SIGINT', 'SIGTERM']) {
  process.once(sig, () => process.exit(130));
}

// Each test's Hosts have folders of their own (home, data folder, Downloads), made when the Host starts
// and removed, its Hosts ended first, when the test ends, passed or failed. A Host started outside a test
// (in a file's before hook, shared by its tests) keeps its folders until the process ends. Only in a test
// run: the benchmarks and tools that start Hosts load this file too.
let testHosts = null;
const underTestRunner = !!process.env.NODE_TEST_CONTEXT || /\.test\.m?js$/.test(process.argv[1] || '');
if (underTestRunner) {
  const { beforeEach, afterEach } = await import('node:test');
  beforeEach(() => {
    testHosts = [];
  });
  afterEach(async () => {
    const hosts = testHosts || [];
    testHosts = null;
    for (const h of hosts) await h.stop();
    for (const h of hosts) removeFolders(h.dirs.root);
  });
}

function removeFolders(root) {
  rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  tempRoots.delete(root);
}

// Unix processes of the program under wine other than the one spawned (normally none: wine runs the
// program in the spawned process). Never the wineserver, which holds a copy of every socket.
function winePidsOf(program, except) {
  const name = basename(program);
  const pids = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid) || Number(pid) === except) continue;
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (basename(cmd[0].replace(/\\/g, '/')) === name) pids.push(Number(pid));
    } catch {}
  }
  return pids;
}

// A process started for this temporary root (it runs in it).
function isOurs(pid, root) {
  try {
    return readlinkSync(`/proc/${pid}/cwd`) === root;
  } catch {
    return false;
  }
}

// Starts the Host. Returns { port, key, url, proc, dirs, exited, stop(), stdout() }.
// prepare(dirs), when given, runs before the program starts (e.g. to place files beside the copy).
export async function startHost({ args = ['--no-window'], env = {}, copyProgram = false, prepare } = {}) {
  await prepareWine();
  const root = mkdtempSync(join(os.tmpdir(), 'brantelo-host-'));
  tempRoots.add(root);
  const home = join(root, 'home');
  const downloads = join(home, 'Downloads');
  const program = copyProgram ? join(root, 'program') : dirname(hostProgram);
  const data = isWine ? join(home, 'AppData', 'Local', 'Quorvane') : join(home, '.local', 'share', 'Quorvane');
  mkdirSync(downloads, { recursive: true });
  mkdirSync(dirname(data), { recursive: true });

  const command = [...hostCommand];
  if (copyProgram) {
    mkdirSync(program, { recursive: true });
    const copy = join(program, basename(hostProgram));
    copyFileSync(hostProgram, copy);
    chmodSync(copy, 0o755);
    command[parsed.programAt] = copy;
  }

  let childEnv;
  if (isWine) {
    childEnv = wineEnv({
      LocalAppData: hostPath(dirname(data)),
      USERPROFILE: hostPath(home),
      [DOWNLOADS_VAR]: hostPath(downloads),
      ...env,
    });
    // Unix names that would shadow the Windows ones in the program's environment.
    delete childEnv.LOCALAPPDATA;
  } else {
    childEnv = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, '.local', 'share'),
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_DOWNLOAD_DIR: downloads,
      ...env,
    };
  }
  for (const [k, v] of Object.entries(childEnv)) if (v === undefined || v === null) delete childEnv[k];

  if (prepare) await prepare({ root, home, data, downloads, program });

  const proc = spawn(command[0], [...command.slice(1), ...args], {
    cwd: root,
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  let urlAt = null;
  proc.stderr.on('data', (d) => {
    err += d;
  });

  let exitInfo = null;
  const startedAt = performance.now();
  const exited = new Promise((res) => {
    proc.on('exit', (code, signal) => {
      exitInfo = { code, signal, ms: performance.now() - (urlAt ?? startedAt) };
      res(exitInfo);
    });
  });

  const host = {
    proc,
    dirs: { root, home, data, downloads, program },
    exited,
    stdout: () => out,
    stderr: () => err,
    startMs: null,
    kill() {
      if (exitInfo) return;
      // Under wine the spawned process is the program itself; a child the loader may have left with
      // the same program name (seen with some wine versions) goes too.
      const others = isWine ? winePidsOf(command[parsed.programAt], proc.pid).filter((p) => isOurs(p, root)) : [];
      try {
        proc.kill('SIGKILL');
      } catch {}
      for (const pid of others) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {}
      }
    },
    // Ends the Host (if it still runs) and waits for its exit. Removes nothing: the folders go when the
    // test that started the Host ends (see above), so a Host started after it may use its data folder.
    async stop() {
      host.kill();
      liveHosts.delete(host);
      await Promise.race([exited, new Promise((r) => setTimeout(r, 10_000))]);
      return exitInfo;
    },
  };
  liveHosts.add(host);
  testHosts?.push(host);

  await new Promise((res, rej) => {
    const timer = setTimeout(() => {
      host.kill();
      rej(new Error(`no launch URL within ${urlTimeoutMs} ms; stdout=${JSON.stringify(out)} stderr=${JSON.stringify(err)}`));
    }, urlTimeoutMs);
    const onData = (d) => {
      out += d;
      const m = /^(http:\/\/127\.0\.0\.1:(\d+)\/\?k=([0-9a-f]{64}))\r?\n/.exec(out);
      if (m) {
        urlAt = performance.now();
        host.startMs = urlAt - startedAt;
        host.url = m[1];
        host.port = Number(m[2]);
        host.key = m[3];
        clearTimeout(timer);
        res();
      }
    };
    proc.stdout.on('data', onData);
    proc.on('error', (e) => {
      clearTimeout(timer);
      rej(e);
    });
    proc.on('exit', (code, signal) => {
      clearTimeout(timer);
      if (!host.port) rej(new Error(`exited (${code ?? signal}) before the launch URL; stdout=${JSON.stringify(out)} stderr=${JSON.stringify(err)}`));
    });
  });
  return host;
}

// ---- HTTP over raw sockets

// Parses what the server sent: { status, reason, version, headers: [[name, value]], body, text, rawHead }.
export function parseResponse(buf) {
  const end = buf.indexOf('\r\n\r\n');
  const head = end >= 0 ? buf.subarray(0, end).toString('utf8') : buf.toString('utf8');
  const body = end >= 0 ? buf.subarray(end + 4) : Buffer.alloc(0);
  const lines = head.split('\r\n');
  const m = /^(HTTP\/\d\.\d) (\d{3}) (.*)$/.exec(lines[0] || '');
  const headers = [];
  for (const line of lines.slice(1)) {
    const i = line.indexOf(':');
    if (i < 0) continue;
    headers.push([line.slice(0, i).toLowerCase(), line.slice(i + 1).trim()]);
  }
  return {
    complete: end >= 0,
    version: m ? m[1] : null,
    status: m ? Number(m[2]) : 0,
    reason: m ? m[3] : null,
    headers,
    body,
    text: body.toString('utf8'),
    rawHead: head,
  };
}

// The first value of a response header (lower-case name), or undefined.
export function header(res, name) {
  const h = res.headers.find(([n]) => n === name);
  return h ? h[1] : undefined;
}

export function composeRequest(host, { method = 'GET', path = '/', headers = {}, body, cookie, origin = false, fetchSite } = {}) {
  const lines = [`${method} ${path} HTTP/1.1`];
  const list = Array.isArray(headers) ? headers : Object.entries(headers);
  const has = (n) => list.some(([k]) => k.toLowerCase() === n);
  if (!has('host')) lines.push(`Host: 127.0.0.1:${host.port}`);
  for (const [k, v] of list) {
    if (v === null || v === undefined) continue;
    for (const one of Array.isArray(v) ? v : [v]) lines.push(`${k}: ${one}`);
  }
  if (cookie) lines.push(`Cookie: ${cookie}`);
  if (origin) lines.push(`Origin: http://127.0.0.1:${host.port}`);
  if (fetchSite !== undefined && fetchSite !== null) lines.push(`Sec-Fetch-Site: ${fetchSite}`);
  const bodyBuf = body === undefined || body === null ? null : Buffer.isBuffer(body) ? body : Buffer.from(body);
  if (bodyBuf && !has('content-length') && !has('transfer-encoding')) lines.push(`Content-Length: ${bodyBuf.length}`);
  const head = Buffer.from(lines.join('\r\n') + '\r\n\r\n', 'utf8');
  return bodyBuf ? Buffer.concat([head, bodyBuf]) : head;
}

// Opens a raw connection to the Host; resolves once connected.
export function connect(host) {
  return new Promise((res, rej) => {
    const s = net.connect({ host: '127.0.0.1', port: host.port });
    s.once('connect', () => {
      s.removeListener('error', rej);
      res(s);
    });
    s.once('error', rej);
  });
}

// Reads from a socket until the server closes it (or timeoutMs passes: then rejects).
export function readAll(socket, timeoutMs = defaultRequestTimeoutMs) {
  return new Promise((res, rej) => {
    const chunks = [];
    let done = false;
    const finish = (error) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      const buf = Buffer.concat(chunks);
      if (error && !buf.length) rej(error);
      else res(Object.assign(parseResponse(buf), { error: error || null }));
    };
    const timer = setTimeout(() => {
      socket.destroy();
      if (!done) {
        done = true;
        rej(new Error(`no end of response within ${timeoutMs} ms; got ${JSON.stringify(Buffer.concat(chunks).toString('utf8').slice(0, 300))}`));
      }
    }, timeoutMs);
    socket.on('data', (d) => chunks.push(d));
    socket.on('end', () => {
      socket.end();
      finish(null);
    });
    socket.on('close', () => finish(null));
    socket.on('error', (e) => finish(e));
  });
}

// One request on its own connection; reads until the server closes.
export async function request(host, opts = {}) {
  const { raw, timeoutMs = defaultRequestTimeoutMs } = opts;
  const data = raw !== undefined ? (Buffer.isBuffer(raw) ? raw : Buffer.from(raw, 'utf8')) : composeRequest(host, opts);
  const socket = await connect(host);
  const result = readAll(socket, timeoutMs);
  socket.write(data, () => {});
  return result;
}

// A POST action as the Page sends it: the session cookie, the right Origin, a same-origin fetch site and,
// with a body, the content type the Page uses. `opts` may add or override anything request() takes.
export function action(host, session, path, body, opts = {}) {
  const headers = body !== undefined ? { 'Content-Type': 'application/octet-stream' } : {};
  return request(host, {
    method: 'POST', path, cookie: session.cookie, origin: true, fetchSite: 'same-origin', body, ...opts,
    headers: { ...headers, ...(opts.headers || {}) },
  });
}

// The launch request: GET /?k=key. Returns { cookieName, token, cookie, response }.
export async function launch(host) {
  const res = await request(host, { path: `/?k=${host.key}` });
  if (res.status !== 303) throw new Error(`launch answered ${res.status} ${res.text}`);
  const set = header(res, 'set-cookie') || '';
  const m = /^(qvrs_\d+)=([0-9a-f]{64});/.exec(set);
  if (!m) throw new Error(`launch gave no session cookie: ${set}`);
  return { cookieName: m[1], token: m[2], cookie: `${m[1]}=${m[2]}`, response: res };
}

// Opens GET /events and keeps it open. Returns { socket, received(), head (promise of the parsed head), close() }.
export async function openEvents(host, session, extra = {}) {
  const socket = await connect(host);
  const chunks = [];
  let resolveHead;
  const head = new Promise((r) => {
    resolveHead = r;
  });
  socket.on('data', (d) => {
    chunks.push(d);
    const buf = Buffer.concat(chunks);
    if (buf.indexOf('\r\n\r\n') >= 0 || buf.length > 20000) resolveHead(parseResponse(buf));
  });
  const closed = new Promise((r) => socket.on('close', r));
  socket.on('end', () => resolveHead(parseResponse(Buffer.concat(chunks))));
  socket.on('error', () => {});
  socket.write(composeRequest(host, { path: '/events', cookie: session.cookie, fetchSite: 'same-origin', ...extra }));
  return {
    socket,
    head,
    closed,
    received: () => Buffer.concat(chunks),
    close() {
      socket.destroy();
    },
  };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls fn until it returns a truthy value or the time is up.
export async function waitFor(fn, timeoutMs = 10_000 * slow, stepMs = 50) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) return v;
    await sleep(stepMs);
  }
}

// ---- what every response carries

// The nine header lines every response of the Host carries, in this order.
export const COMMON_HEADER_LINES = [
  'X-Content-Type-Options: nosniff',
  'Cache-Control: no-store',
  'Referrer-Policy: no-referrer',
  'X-Frame-Options: DENY',
  'Cross-Origin-Opener-Policy: same-origin',
  'Cross-Origin-Resource-Policy: same-origin',
  'Permissions-Policy: camera=(), microphone=(), geolocation=(), usb=(), serial=()',
  "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; worker-src 'self'; font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
  'Connection: close',
];

export const REASONS = {
  200: 'OK', 303: 'See Other', 400: 'Bad Request', 403: 'Forbidden', 404: 'Not Found', 405: 'Method Not Allowed',
  408: 'Request Timeout', 409: 'Conflict', 411: 'Length Required', 413: 'Content Too Large',
  415: 'Unsupported Media Type', 422: 'Unprocessable Content', 429: 'Too Many Requests',
  431: 'Request Header Fields Too Large', 500: 'Internal Server Error', 502: 'Bad Gateway', 503: 'Service Unavailable',
};

export const TEXT_PLAIN = 'text/plain; charset=utf-8';
export const TEXT_HTML = 'text/html; charset=utf-8';
export const TEXT_JS = 'text/javascript; charset=utf-8';
export const JSON_TYPE = 'application/json; charset=utf-8';

// The exact head lines of a framed response: status line, Content-Type, Content-Length, the nine
// common lines, then the extra lines.
export function expectedHead(status, type, length, extra = []) {
  return [`HTTP/1.1 ${status} ${REASONS[status] ?? 'Error'}`, `Content-Type: ${type}`, `Content-Length: ${length}`, ...COMMON_HEADER_LINES, ...extra].join('\r\n');
}

// A helper for the common assertion: status, type, exact head, and (when given) the body text.
export function checkFramed(assert, res, { status, type = TEXT_PLAIN, text, extra = [] }) {
  assert.equal(res.status, status, `status (body ${JSON.stringify(res.text.slice(0, 200))})`);
  if (text !== undefined) assert.equal(res.text, text);
  assert.equal(res.rawHead, expectedHead(status, type, res.body.length, extra));
}
