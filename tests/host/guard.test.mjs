// The request guard: launch key, Host and fetch-site headers, the session cookie, the action check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, launch, request, connect, readAll, composeRequest, header, checkFramed, TEXT_HTML, TEXT_PLAIN } from './harness.mjs';

const REFUSAL_PAGE =
  '<!doctype html><html lang="ru"><meta charset="utf-8"><title>Brantelo</title><p>Это окно не связано с запущенной программой. Закройте его и запустите «Brantelo.exe» заново.</p></html>';
const REJECTED = 'Запрос отклонён';

const isRefusalPage = (res) => res.status === 403 && res.text === REFUSAL_PAGE && header(res, 'content-type') === TEXT_HTML;
const isRejected = (res) => res.status === 403 && res.text === REJECTED && header(res, 'content-type') === TEXT_PLAIN;

test('launch: first use gives 303 and the cookie, later uses the refusal page; a wrong key leaves the key fresh', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  assert.match(host.url, /^http:\/\/127\.0\.0\.1:[1-9]\d*\/\?k=[0-9a-f]{64}$/);

  const wrongKeys = [
    'a'.repeat(64),
    host.key.slice(0, 63),
    host.key + '0',
    host.key.toUpperCase(),
    host.key.slice(0, 63) + (host.key[63] === '0' ? '1' : '0'),
    '',
  ];
  for (const k of wrongKeys) {
    const res = await request(host, { path: `/?k=${k}` });
    checkFramed(assert, res, { status: 403, type: TEXT_HTML, text: REFUSAL_PAGE });
  }

  const first = await request(host, { path: `/?k=${host.key}` });
  const cookieName = `qvrs_${host.port}`;
  const setCookie = header(first, 'set-cookie');
  assert.match(setCookie, new RegExp(`^${cookieName}=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Strict$`));
  checkFramed(assert, first, { status: 303, text: '', extra: ['Location: /', `Set-Cookie: ${setCookie}`] });

  for (const path of [`/?k=${host.key}`, `/?x=1&k=${host.key}`]) {
    const again = await request(host, { path });
    checkFramed(assert, again, { status: 403, type: TEXT_HTML, text: REFUSAL_PAGE });
  }

  // The cookie from the 303 opens the page; the session is not the launch key.
  const cookie = setCookie.split(';')[0];
  const token = cookie.split('=')[1];
  assert.notEqual(token, host.key);
  const page = await request(host, { path: '/', cookie });
  assert.equal(page.status, 200);
  assert.equal(header(page, 'content-type'), TEXT_HTML);
  // A used key with the cookie is still refused: the launch rule decides before the cookie.
  assert.ok(isRefusalPage(await request(host, { path: `/?k=${host.key}`, cookie })));
});

test('launch: the first k parameter decides, and a badly escaped k counts as absent', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  // A bad escape in k means no k: judged by the cookie, so without one it is the refusal page ...
  for (const path of ['/?k=%zz', '/?k=%4', `/?k=${host.key}%`, `/?k=%00${host.key}`]) {
    assert.ok(isRefusalPage(await request(host, { path })), path);
  }
  // ... and the key is still fresh; a later k of the same name is never looked at.
  const first = await request(host, { path: `/?a=b&k=${host.key}&k=zzz` });
  assert.equal(first.status, 303);
  const cookie = header(first, 'set-cookie').split(';')[0];
  // With the cookie, a badly escaped k is just a reload of the page.
  const reload = await request(host, { path: '/?k=%zz', cookie });
  assert.equal(reload.status, 200);
  assert.equal(header(reload, 'content-type'), TEXT_HTML);
});

test('launch: a percent-encoded key is decoded before the comparison', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const encoded = [...host.key].map((c) => '%' + c.charCodeAt(0).toString(16).toUpperCase()).join('');
  const res = await request(host, { path: `/?k=${encoded}` });
  assert.equal(res.status, 303);
});

test('Host header: missing, repeated or another spelling is refused before the key, which stays fresh', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const p = host.port;
  const cases = [
    { name: 'missing', headers: { host: null } },
    { name: 'repeated, equal', headers: [['Host', `127.0.0.1:${p}`], ['Host', `127.0.0.1:${p}`]] },
    { name: 'localhost', headers: { Host: `localhost:${p}` } },
    { name: 'no port', headers: { Host: '127.0.0.1' } },
    { name: 'leading zero port', headers: { Host: `127.0.0.1:0${p}` } },
    { name: 'other loopback', headers: { Host: `127.0.0.2:${p}` } },
    { name: 'ipv6', headers: { Host: `[::1]:${p}` } },
    { name: 'another port', headers: { Host: `127.0.0.1:${p === 65535 ? p - 1 : p + 1}` } },
    { name: 'trailing dot', headers: { Host: `127.0.0.1.:${p}` } },
    { name: 'empty', headers: { Host: '' } },
  ];
  for (const c of cases) {
    const res = await request(host, { path: `/?k=${host.key}`, headers: c.headers });
    checkFramed(assert, res, { status: 403, text: REJECTED });
  }
  // Upper-case header name and white space around the value are fine.
  const ok = await request(host, { path: `/?k=${host.key}`, headers: { HOST: `  127.0.0.1:${p}\t` } });
  assert.equal(ok.status, 303);
});

test('fetch-site: none and same-origin pass, other values are refused, a repeated header is a bad request', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  // Refused fetch-site values on the launch request leave the key fresh.
  for (const site of ['cross-site', 'same-site', 'None', 'same-origin ,none', '']) {
    const res = await request(host, { path: `/?k=${host.key}`, fetchSite: site });
    checkFramed(assert, res, { status: 403, text: REJECTED });
  }
  const twice = await request(host, { path: `/?k=${host.key}`, headers: [['Sec-Fetch-Site', 'none'], ['sec-fetch-site', 'none']] });
  checkFramed(assert, twice, { status: 400, text: 'Неверный запрос' });

  const first = await request(host, { path: `/?k=${host.key}`, fetchSite: 'none' });
  assert.equal(first.status, 303);
  const cookie = header(first, 'set-cookie').split(';')[0];
  for (const site of ['none', 'same-origin', undefined]) {
    const res = await request(host, { path: '/app.css', cookie, fetchSite: site });
    assert.equal(res.status, 200, `fetch-site ${site}`);
  }
  for (const site of ['cross-site', 'same-site']) {
    const res = await request(host, { path: '/app.css', cookie, fetchSite: site });
    checkFramed(assert, res, { status: 403, text: REJECTED });
  }
  const repeated = await request(host, { path: '/app.css', cookie, headers: [['Sec-Fetch-Site', 'same-origin'], ['Sec-Fetch-Site', 'same-origin']] });
  checkFramed(assert, repeated, { status: 400, text: 'Неверный запрос' });
});

test('session cookie: which Cookie headers pass and which get the refusal page', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const { cookieName: n, token } = await launch(host);
  assert.equal(n, `qvrs_${host.port}`);
  const flip = (c) => (c === 'a' ? 'b' : 'a');
  const otherPort = `qvrs_${host.port === 65535 ? 1 : host.port + 1}`;
  const cases = [
    { cookies: [`${n}=${token}`], pass: true },
    { cookies: [`a=1; ${n}=${token}; b=2`], pass: true },
    { cookies: ['a=1', `b=2; ${n}=${token}`], pass: true, name: 'second Cookie header' },
    { cookies: [`  ${n}=${token}  ;x`], pass: true, name: 'white space around the piece' },
    { cookies: [`${n}; ${n}=${token}`], pass: true, name: 'a piece without = is skipped' },
    { cookies: [`${n}=${token}; ${n}=wrong`], pass: true, name: 'the token first, a planted cookie after' },
    { cookies: [`${n}=0000; ${n}=${token}`], pass: true, name: 'a planted cookie first (path=/save sends it first)' },
    { cookies: [`${n}=wrong`, `${n}=${token}`], pass: true, name: 'a planted cookie in an earlier Cookie header' },
    { cookies: [`${n}=0000; ${n}=; ${n}=${token}0`], pass: false, name: 'only cookies of the name without the token' },
    { cookies: [`${n}=0000`, `${n}=${token.toUpperCase()}`], pass: false, name: 'none of two headers holds the token' },
    { cookies: [`${n} =${token}`], pass: false, name: 'space before =' },
    { cookies: [`${n}= ${token}`], pass: false, name: 'space after = is part of the value' },
    { cookies: [`${n}=${token.slice(0, 63)}`], pass: false, name: 'one character short' },
    { cookies: [`${n}=${token}0`], pass: false, name: 'one character extra' },
    { cookies: [`${n}=${token.slice(0, 10)}${flip(token[10])}${token.slice(11)}`], pass: false, name: 'one character changed' },
    { cookies: [`${n}=${token.toUpperCase()}`], pass: false, name: 'upper-case token' },
    { cookies: [`${otherPort}=${token}`], pass: false, name: 'cookie name of another port' },
    { cookies: [`QVRS_${host.port}=${token}`], pass: false, name: 'cookie name in capitals' },
    { cookies: [`x${n}=${token}`], pass: false, name: 'longer cookie name' },
    { cookies: [`${n}=${host.key}`], pass: false, name: 'the launch key is no token' },
    { cookies: [], pass: false, name: 'no cookie' },
    { cookies: [''], pass: false, name: 'empty cookie header' },
  ];
  for (const c of cases) {
    const res = await request(host, { path: '/app.css', headers: c.cookies.length ? { Cookie: c.cookies } : {} });
    if (c.pass) assert.equal(res.status, 200, c.name ?? c.cookies.join(' | '));
    else checkFramed(assert, res, { status: 403, type: TEXT_HTML, text: REFUSAL_PAGE });
  }
});

test('action check: Origin must be exact, and fetch-site if present must be same-origin', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const { cookie } = await launch(host);
  const origin = `http://127.0.0.1:${host.port}`;
  const refused = [
    { name: 'no Origin', headers: {} },
    { name: 'Origin with fetch-site none', headers: { Origin: origin, 'Sec-Fetch-Site': 'none' } },
    { name: 'no Origin, same-origin', headers: { 'Sec-Fetch-Site': 'same-origin' } },
    { name: 'Origin localhost', headers: { Origin: `http://localhost:${host.port}` } },
    { name: 'Origin with slash', headers: { Origin: origin + '/' } },
    { name: 'Origin https', headers: { Origin: `https://127.0.0.1:${host.port}` } },
    { name: 'Origin null', headers: { Origin: 'null' } },
    { name: 'Origin twice', headers: [['Origin', origin], ['Origin', origin]] },
  ];
  for (const path of ['/save', '/open', '/update', '/prefs', '/support']) {
    for (const c of refused) {
      const res = await request(host, { method: 'POST', path, cookie, headers: c.headers });
      checkFramed(assert, res, { status: 403, text: REJECTED });
    }
  }
  // The guard's rules come first: a cross-site action without a cookie gets the plain refusal.
  const crossSite = await request(host, { method: 'POST', path: '/save', origin: true, fetchSite: 'cross-site' });
  assert.ok(isRejected(crossSite));
  const noCookie = await request(host, { method: 'POST', path: '/save', origin: true, fetchSite: 'same-origin' });
  assert.ok(isRefusalPage(noCookie));
  // With the right Origin, with or without same-origin, the request reaches the handler.
  for (const fetchSite of [undefined, 'same-origin']) {
    const res = await request(host, { method: 'POST', path: '/save', cookie, origin: true, fetchSite });
    assert.notEqual(res.status, 403, `fetch-site ${fetchSite}: ${res.text}`);
    assert.ok(res.status > 0);
  }
});

test('a refusal while the browser still sends a body reaches the browser', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const { cookie } = await launch(host);
  const body = Buffer.alloc(1_000_000, 0x41);
  for (const opts of [
    { method: 'POST', path: '/save', cookie, body },
    { method: 'POST', path: '/update', cookie, body, fetchSite: 'cross-site', origin: true },
    { method: 'POST', path: '/save', body, origin: true },
  ]) {
    const socket = await connect(host);
    const result = readAll(socket);
    const data = composeRequest(host, opts);
    // The head first, then the body a little later, as a browser uploading a file does.
    const headEnd = data.indexOf('\r\n\r\n') + 4;
    socket.write(data.subarray(0, headEnd));
    await new Promise((r) => setTimeout(r, 100));
    socket.write(data.subarray(headEnd), () => {});
    const res = await result;
    assert.equal(res.status, 403, JSON.stringify(opts.fetchSite));
  }
});

test('two runs: different ports, cookie names and secrets; one run refuses the other one\'s key and cookie', async (t) => {
  const [a, b] = await Promise.all([startHost(), startHost()]);
  t.after(() => Promise.all([a.stop(), b.stop()]));
  assert.notEqual(a.port, b.port);
  assert.notEqual(a.key, b.key);
  const sa = await launch(a);
  // The key of run a means nothing to run b, and b's key stays fresh.
  assert.ok(isRefusalPage(await request(b, { path: `/?k=${a.key}` })));
  const sb = await launch(b);
  assert.notEqual(sa.cookieName, sb.cookieName);
  assert.notEqual(sa.token, sb.token);
  assert.notEqual(sa.token, a.key);
  // A window left over from run a does not work with run b ...
  assert.ok(isRefusalPage(await request(b, { path: '/', cookie: sa.cookie })));
  // ... not even with the right token under a's cookie name.
  assert.ok(isRefusalPage(await request(b, { path: '/', cookie: `${sa.cookieName}=${sb.token}` })));
  // Both sessions work at once, each in its own run.
  assert.equal((await request(a, { path: '/', cookie: `${sb.cookie}; ${sa.cookie}` })).status, 200);
  assert.equal((await request(b, { path: '/', cookie: `${sa.cookie}; ${sb.cookie}` })).status, 200);
});

test('of simultaneous correct launch requests exactly one gets the cookie', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const results = await Promise.all(Array.from({ length: 12 }, () => request(host, { path: `/?k=${host.key}` })));
  const statuses = results.map((r) => r.status).sort();
  assert.deepEqual(statuses, [303, ...Array(11).fill(403)]);
  assert.equal(results.filter(isRefusalPage).length, 11);
});
