// Support messages against the running Host, with a stand-in for the maker's service on 127.0.0.1
// that this file starts itself and that records what it receives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import { join } from 'node:path';
import { header, hostPath, isWine, launch, request, startHost } from './harness.mjs';

const VARIABLE = 'BRANTELO_SUPPORT_URL';
const MiB = 1024 * 1024;

const TEXT = {
  tooLarge: 'Письмо или файл слишком большие. Приложить можно до 10 МБ.',
  kind: 'Выберите, о чём письмо.',
  email: 'Проверьте адрес e-mail для ответа.',
  tlen: 'Опишите проблему (не длиннее 4000 знаков).',
  utf8: 'Текст письма повреждён.',
  fileSize: 'Файл слишком большой. Приложить можно до 10 МБ.',
  fileType: 'Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.',
  notConfigured: 'В этой сборке программы не указан адрес сервера. Скачайте программу с сайта заново.',
  offline: 'Нет связи с сервером. Проверьте интернет и попробуйте ещё раз.',
  tooOften: (min) => `С одного компьютера можно отправить одно письмо в 5 минут. Подождите ещё ${min} мин.`,
  server: (s) => `Сервер ответил ошибкой ${s}. Попробуйте позже.`,
};

// ---- the stand-in service

// An HTTP(S) server on 127.0.0.1 that answers with `reply(req, body)` → { status, headers, body }.
async function startService(reply, { tls } = {}) {
  const received = [];
  const counts = { connections: 0, tlsErrors: 0 };
  const handler = (req, res) => {
    const chunks = [];
    req.on('data', (d) => chunks.push(d));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      received.push({ method: req.method, url: req.url, headers: req.headers, rawHeaders: req.rawHeaders, body });
      const r = reply(req, body) || { status: 200 };
      res.writeHead(r.status, r.headers || {});
      res.end(r.body ?? '');
    });
  };
  const server = tls ? https.createServer(tls, handler) : http.createServer(handler);
  server.on('connection', () => counts.connections++);
  server.on('tlsClientError', () => counts.tlsErrors++);
  await new Promise((res) => server.listen(0, '127.0.0.1', res));
  const port = server.address().port;
  return {
    port,
    url: `${tls ? 'https' : 'http'}://127.0.0.1:${port}`,
    received,
    counts,
    close: () =>
      new Promise((res) => {
        server.closeAllConnections?.();
        server.close(() => res());
      }),
  };
}

// A self-signed certificate for 127.0.0.1, made now with the openssl command.
function selfSignedCertificate() {
  const dir = mkdtempSync(join(os.tmpdir(), 'brantelo-cert-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  const key = join(dir, 'key.pem');
  const cert = join(dir, 'cert.pem');
  const made = spawnSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.equal(made.status, 0, `openssl failed: ${made.stderr}`);
  return { key: readFileSync(key), cert: readFileSync(cert) };
}

// ---- the Host

// A data folder that outlives one run of the Host, so that a restarted Host finds prefs.txt again.
function dataRoot() {
  const dir = mkdtempSync(join(os.tmpdir(), 'brantelo-support-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return { root: dir, file: join(dir, 'Quorvane', 'prefs.txt') };
}

async function startOn(data, address) {
  const env = isWine ? { LocalAppData: hostPath(data.root) } : { XDG_DATA_HOME: data.root };
  env[VARIABLE] = address;
  const host = await startHost({ env });
  const session = await launch(host);
  return { host, session, data };
}

async function getWait({ host, session }) {
  const res = await request(host, { path: '/support', cookie: session.cookie, fetchSite: 'same-origin' });
  assert.equal(res.status, 200);
  assert.equal(header(res, 'content-type'), 'application/json; charset=utf-8');
  const m = /^\{"wait":(\d+)\}$/.exec(res.text);
  assert.ok(m, res.text);
  return Number(m[1]);
}

// POST /support. `text` and `file` are strings or Buffers; query values are percent-encoded here.
async function post({ host, session }, { kind = 'file', email = 'user@example.org', lang = 'ru', text = 'Не читается', file, name, tlen, query, headers, body } = {}) {
  const textBuf = Buffer.from(text);
  const fileBuf = file === undefined ? Buffer.alloc(0) : Buffer.from(file);
  let q = query;
  if (q === undefined) {
    const parts = [];
    const add = (k, v) => v !== undefined && v !== null && parts.push(`${k}=${encodeURIComponent(v)}`);
    add('kind', kind);
    add('email', email);
    add('lang', lang);
    add('tlen', tlen === undefined ? String(textBuf.length) : tlen);
    add('name', name);
    q = parts.join('&');
  }
  const res = await request(host, {
    method: 'POST',
    path: `/support?${q}`,
    cookie: session.cookie,
    origin: true,
    fetchSite: 'same-origin',
    headers,
    body: body !== undefined ? body : Buffer.concat([textBuf, fileBuf]),
  });
  assert.equal(header(res, 'content-type'), 'application/json; charset=utf-8', res.text);
  return { status: res.status, json: JSON.parse(res.text), text: res.text };
}

function refusal(code, message, wait) {
  return wait === undefined ? { error: code, message } : { error: code, message, wait };
}

// ---- what the service must receive

function formValue(value) {
  let out = '';
  for (const b of Buffer.from(value)) {
    const c = String.fromCharCode(b);
    out += /[A-Za-z0-9\-._~]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

function expectedForm({ kind, email, lang, ver = '2.0.0 / 2.0.0', text, name = '', file }) {
  const fields = [
    ['kind', formValue(kind)],
    ['email', formValue(email)],
    ['lang', formValue(lang)],
    ['ver', formValue(ver)],
    ['text', formValue(text)],
    ['name', formValue(name)],
    ['file', file ? Buffer.from(file).toString('base64url') : ''],
  ];
  return fields.map(([k, v]) => `${k}=${v}`).join('&');
}

function assertRequestForm(got, expected, basePath = '') {
  assert.equal(got.method, 'POST');
  assert.equal(got.url, `${basePath}/api/v1/support`);
  assert.equal(got.headers['content-type'], 'application/x-www-form-urlencoded');
  assert.equal(got.headers['accept'], 'text/plain');
  assert.equal(got.headers['user-agent'], 'Quorvane');
  assert.equal(got.headers['content-length'], String(got.body.length));
  assert.equal(got.headers['transfer-encoding'], undefined);
  assert.equal(got.headers['expect'], undefined);
  assert.equal(got.headers['referer'], undefined);
  assert.equal(got.body.toString('latin1'), expected);
}

// ---- the data folder

// Every file under the folder with its bytes, to show that a refusal wrote nothing.
function snapshot(dir) {
  const out = {};
  const walk = (d) => {
    if (!existsSync(d)) return;
    for (const name of readdirSync(d).sort()) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else out[p] = readFileSync(p, 'latin1');
    }
  };
  walk(dir);
  return out;
}

function supportLast(data) {
  const m = /^theme=.*\nsize=.*\nlang=.*\ncalc=.*\nsupport_last=(\d+)\n$/.exec(readFileSync(data.file, 'utf8'));
  assert.ok(m, 'prefs.txt has the five lines');
  return Number(m[1]);
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

// ---- tests

test('a message is forwarded as the exact form, without and with an attachment', async () => {
  // The service refuses with 400, which leaves the local limit alone, so one Host sends several.
  const service = await startService(() => ({ status: 400, body: 'error=seen\nmessage=Получено\n' }));
  const data = dataRoot();
  const ctx = await startOn(data, `${service.url}/base/`);
  try {
    assert.equal(await getWait(ctx), 0);

    const plain = await post(ctx, { kind: 'other', email: '  User.Name@Example.ORG ', lang: 'en', text: 'Line one\nвторая & = + %' });
    assert.equal(plain.status, 400);
    assert.deepEqual(plain.json, refusal('seen', 'Получено'));
    assertRequestForm(
      service.received[0],
      expectedForm({ kind: 'other', email: 'user.name@example.org', lang: 'en', text: 'Line one\nвторая & = + %' }),
      '/base',
    );
    assert.match(service.received[0].body.toString(), /&ver=2\.0\.0%20%2F%202\.0\.0&/);

    const attached = await post(ctx, { kind: 'file', email: 'A@B.RU', text: 'Протокол', file: 'abc', name: 'C:\\docs\\Протокол.PDF' });
    assert.equal(attached.status, 400);
    assertRequestForm(
      service.received[1],
      expectedForm({ kind: 'file', email: 'a@b.ru', lang: 'ru', text: 'Протокол', name: 'Протокол.PDF', file: 'abc' }),
      '/base',
    );
    assert.match(service.received[1].body.toString(), /&name=%D0%9F%D1%80%D0%BE%D1%82%D0%BE%D0%BA%D0%BE%D0%BB\.PDF&file=YWJj$/);

    // One byte goes as two characters; a missing lang goes empty.
    await post(ctx, { lang: null, text: 't', file: Buffer.from([0xff]), name: 'x.txt' });
    assertRequestForm(service.received[2], expectedForm({ kind: 'file', email: 'user@example.org', lang: '', text: 't', name: 'x.txt', file: Buffer.from([0xff]) }), '/base');
    assert.match(service.received[2].body.toString(), /&file=_w$/);

    // tlen equal to the body length: no attachment, the (unacceptable) name is ignored.
    await post(ctx, { text: 'только текст', name: 'report' });
    assertRequestForm(service.received[3], expectedForm({ kind: 'file', email: 'user@example.org', lang: 'ru', text: 'только текст' }), '/base');

    // 4000 Cyrillic letters (8000 bytes) are accepted.
    const long = 'ж'.repeat(4000);
    const longReply = await post(ctx, { text: long });
    assert.equal(longReply.json.error, 'seen');
    assertRequestForm(service.received[4], expectedForm({ kind: 'file', email: 'user@example.org', lang: 'ru', text: long }), '/base');

    assert.equal(service.received.length, 5);
    assert.equal(existsSync(data.file), false, 'a refusal of the service other than 429 saves nothing');
  } finally {
    await ctx.host.stop();
    await service.close();
  }
});

test('after an accepted message the limit holds for five minutes, across a restart', async () => {
  const service = await startService(() => ({ status: 200, body: 'ignored=yes\n' }));
  const data = dataRoot();
  let ctx = await startOn(data, service.url);
  try {
    const before = nowSeconds();
    const sent = await post(ctx, { text: 'Привет' });
    const after = nowSeconds();
    assert.equal(sent.status, 200);
    assert.equal(sent.text, '{"ok":true,"wait":300}');
    assert.equal(service.received.length, 1);
    const last = supportLast(data);
    assert.ok(last >= before && last <= after, `support_last ${last} in [${before}, ${after}]`);

    const wait = await getWait(ctx);
    assert.ok(wait > 290 && wait <= 300, `wait ${wait}`);
    const again = await post(ctx, { text: 'Ещё раз' });
    assert.equal(again.status, 429);
    assert.equal(again.json.error, 'too_often');
    assert.equal(again.json.message, TEXT.tooOften(5));
    assert.ok(again.json.wait > 290 && again.json.wait <= 300, `wait ${again.json.wait}`);
    assert.deepEqual(Object.keys(again.json), ['error', 'message', 'wait']);
    assert.equal(service.received.length, 1, 'a refused message never reaches the service');
    assert.equal(supportLast(data), last, 'the refusal changes nothing');

    await ctx.host.stop();
    ctx = await startOn(data, service.url);
    const restarted = await getWait(ctx);
    assert.ok(restarted > 280 && restarted <= 300, `wait after restart ${restarted}`);
    const third = await post(ctx, { text: 'После перезапуска' });
    assert.equal(third.status, 429);
    assert.equal(third.json.message, TEXT.tooOften(5));
    assert.equal(service.received.length, 1);
  } finally {
    await ctx.host.stop();
    await service.close();
  }
});

test("the service's 429 with a wait is passed on and moves the local limit", async () => {
  const service = await startService(() => ({
    status: 429,
    headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    body: 'junk line\r\nerror=too_often\r\nmessage=Слишком часто\tс этого адреса\r\nwait=120\r\nwait=5\r\n',
  }));
  const data = dataRoot();
  let ctx = await startOn(data, service.url);
  try {
    const before = nowSeconds();
    const res = await post(ctx, {});
    const after = nowSeconds();
    assert.equal(res.status, 429);
    assert.equal(res.text, '{"error":"too_often","message":"Слишком частос этого адреса","wait":120}');
    const last = supportLast(data);
    assert.ok(last >= before - 180 && last <= after - 180, `support_last ${last} is 180 s before now`);
    const wait = await getWait(ctx);
    assert.ok(wait > 100 && wait <= 120, `wait ${wait}`);

    await ctx.host.stop();
    ctx = await startOn(data, service.url);
    const restarted = await getWait(ctx);
    assert.ok(restarted > 100 && restarted <= 120, `wait after restart ${restarted}`);
    const refused = await post(ctx, {});
    assert.equal(refused.status, 429);
    assert.equal(refused.json.message, TEXT.tooOften(2));
    assert.equal(service.received.length, 1);
  } finally {
    await ctx.host.stop();
    await service.close();
  }
});

test('refusals of the service: status, code, message and wait as the Host reports them', async () => {
  let next;
  const service = await startService(() => next);
  const cases = [
    [{ status: 500 }, 502, refusal('server', TEXT.server(500))],
    [{ status: 503, body: 'error=Maintenance\nmessage=\nwait=999\n' }, 502, refusal('server', TEXT.server(503), 300)],
    [{ status: 404, body: `error=${'x'.repeat(41)}\nmessage=${'я'.repeat(301)}\n` }, 404, refusal('server', 'я'.repeat(300))],
    [{ status: 403, body: 'error=\nmessage=\u0001\u0002\n' }, 403, refusal('', TEXT.server(403))],
    [{ status: 302, headers: { Location: '/elsewhere' }, body: 'error=moved\n' }, 502, refusal('moved', TEXT.server(302))],
    [{ status: 429, body: 'error=slow_down\nmessage=Позже\n' }, 429, refusal('slow_down', 'Позже')],
    [{ status: 201, body: 'error=created\n' }, 502, refusal('created', TEXT.server(201))],
  ];
  const data = dataRoot();
  const ctx = await startOn(data, service.url);
  try {
    for (const [reply, status, json] of cases) {
      next = reply;
      const res = await post(ctx, {});
      assert.equal(res.status, status, JSON.stringify(reply));
      assert.deepEqual(res.json, json, JSON.stringify(reply));
      assert.equal(await getWait(ctx), 0, 'the local limit is unchanged');
    }
    assert.deepEqual(
      service.received.map((r) => r.url),
      cases.map(() => '/api/v1/support'),
      'one request per message; the 302 is not followed',
    );
    assert.equal(existsSync(data.file), false);
  } finally {
    await ctx.host.stop();
    await service.close();
  }
});

test('a reply of 65,536 bytes is read whole; one byte more is a failed request', async () => {
  // The code sits at the very end, so the Host only sees it when it read everything.
  const reply = (size) => {
    const tail = '\nerror=whole_reply\n';
    return Buffer.concat([Buffer.alloc(size - tail.length, 'x'), Buffer.from(tail)]);
  };
  let size;
  const service = await startService(() => ({ status: 400, body: reply(size) }));
  const ctx = await startOn(dataRoot(), service.url);
  try {
    for (const [bytes, status, json] of [
      [65536, 400, refusal('whole_reply', TEXT.server(400))],
      [65537, 503, refusal('offline', TEXT.offline)],
      [65536, 400, refusal('whole_reply', TEXT.server(400))],
    ]) {
      size = bytes;
      const res = await post(ctx, {});
      assert.equal(res.status, status, String(bytes));
      assert.deepEqual(res.json, json, String(bytes));
    }
    assert.equal(service.received.length, 3);
  } finally {
    await ctx.host.stop();
    await service.close();
  }
});

test('no service: down, not configured, or with a certificate that is not trusted', async () => {
  const down = await startService(() => ({ status: 200 }));
  const downUrl = down.url;
  await down.close();

  const tlsService = await startService(() => ({ status: 200 }), { tls: selfSignedCertificate() });

  const data = dataRoot();
  const cases = [
    [downUrl, 503, refusal('offline', TEXT.offline)],
    [tlsService.url, 503, refusal('offline', TEXT.offline)],
    // A setting that does not parse gives no address; the built-in default is not tried.
    ['http://support.example.org', 503, refusal('not_configured', TEXT.notConfigured)],
    [`https://user@127.0.0.1:${tlsService.port}`, 503, refusal('not_configured', TEXT.notConfigured)],
    [`HTTP://127.0.0.1:${tlsService.port}`, 503, refusal('not_configured', TEXT.notConfigured)],
  ];
  try {
    for (const [address, status, json] of cases) {
      const ctx = await startOn(data, address);
      try {
        // The version reply tells the page at once whether an address is set (a valid one, reachable or not).
        const version = await request(ctx.host, { path: '/version', cookie: ctx.session.cookie, fetchSite: 'same-origin' });
        assert.equal(JSON.parse(version.text).support, json.error !== 'not_configured', address);
        const res = await post(ctx, { file: 'abc', name: 'a.pdf' });
        assert.equal(res.status, status, address);
        assert.deepEqual(res.json, json, address);
        assert.equal(await getWait(ctx), 0);
      } finally {
        await ctx.host.stop();
      }
    }
    assert.ok(tlsService.counts.connections >= 1, 'the Host did connect to the TLS service');
    assert.equal(tlsService.received.length, 0, 'no request went over the untrusted connection');
    assert.equal(existsSync(data.file), false);
  } finally {
    await tlsService.close();
  }
});

test('every refusal before the network sends nothing and changes nothing on disk', async () => {
  const service = await startService(() => ({ status: 200 }));
  const data = dataRoot();
  const ctx = await startOn(data, service.url);
  const disk = () => snapshot(data.root);
  const start = disk();
  const bad = Buffer.from([0xd0, 0x28]);
  const cases = [
    ['no kind', { kind: null }, 400, refusal('bad_input', TEXT.kind)],
    ['kind not allowed', { kind: 'File' }, 400, refusal('bad_input', TEXT.kind)],
    ['no email', { email: null }, 400, refusal('bad_email', TEXT.email)],
    ['email without dot in the domain', { email: 'a@example' }, 400, refusal('bad_email', TEXT.email)],
    ['email ending in a dot', { email: 'a@example.org.' }, 400, refusal('bad_email', TEXT.email)],
    ['Cyrillic email', { email: 'иван@почта.рф' }, 400, refusal('bad_email', TEXT.email)],
    ['no tlen', { tlen: null }, 400, refusal('bad_input', TEXT.tlen)],
    ['tlen 0', { tlen: '0' }, 400, refusal('bad_input', TEXT.tlen)],
    ['tlen not a number', { tlen: '5x' }, 400, refusal('bad_input', TEXT.tlen)],
    ['tlen above the body', { text: 'abc', tlen: '4' }, 400, refusal('bad_input', TEXT.tlen)],
    ['text above 16,384 bytes', { text: 'a'.repeat(16385) }, 400, refusal('bad_input', TEXT.tlen)],
    ['text not UTF-8', { text: bad }, 400, refusal('bad_input', TEXT.utf8)],
    ['name without extension', { file: 'abc', name: 'report' }, 400, refusal('bad_file', TEXT.fileType)],
    ['name of only an extension', { file: 'abc', name: '.pdf' }, 400, refusal('bad_file', TEXT.fileType)],
    ['attachment without a name', { file: 'abc' }, 400, refusal('bad_file', TEXT.fileType)],
    ['type not allowed', { file: 'abc', name: 'setup.exe' }, 400, refusal('bad_file', TEXT.fileType)],
    ['attachment above 10 MiB', { text: 'x', file: Buffer.alloc(10 * MiB + 1), name: 'big.pdf' }, 413, refusal('too_large', TEXT.fileSize)],
    ['body above the limit', { headers: { 'Content-Length': '10502145' }, body: null }, 413, refusal('too_large', TEXT.tooLarge)],
    ['empty body', { text: '', tlen: '0' }, 413, refusal('too_large', TEXT.tooLarge)],
    ['no Content-Length', { body: null }, 411, refusal('too_large', TEXT.tooLarge)],
  ];
  try {
    for (const [what, opts, status, json] of cases) {
      const res = await post(ctx, opts);
      assert.equal(res.status, status, what);
      assert.deepEqual(res.json, json, what);
      assert.deepEqual(disk(), start, `${what}: nothing on disk changed`);
    }
    // The text limit is 16,384 bytes, not 4000 characters: the largest text passes these checks.
    const largest = await post(ctx, { text: 'a'.repeat(16384) });
    assert.equal(largest.status, 200);
    assert.equal(service.received.length, 1, 'only the acceptable message reached the service');
    assert.equal(service.received[0].body.toString().includes(`&text=${'a'.repeat(16384)}&`), true);
  } finally {
    await ctx.host.stop();
    await service.close();
  }
  // Until the accepted message nothing was written; afterwards only prefs.txt.
  assert.deepEqual(Object.keys(start), []);
  assert.deepEqual(Object.keys(disk()), [data.file]);
});
