// Reading request heads and framing responses: the common headers, malformed heads, size and time limits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, launch, request, connect, readAll, checkFramed, slow, TEXT_HTML, TEXT_JS, TEXT_PLAIN, COMMON_HEADER_LINES } from './harness.mjs';

let host;
let session;
before(async () => {
  host = await startHost();
  session = await launch(host);
});
after(() => host?.stop());

const BAD = 'Неверный запрос';

test('the common headers, in order, on every kind of response', async (t) => {
  const fresh = await startHost();
  t.after(() => fresh.stop());
  const p = fresh.port;
  const c = await launch(fresh);
  const cases = [
    { name: '200 page file', opts: { path: '/app.js', cookie: c.cookie }, status: 200, type: TEXT_JS },
    { name: '200 document', opts: { path: '/', cookie: c.cookie }, status: 200, type: TEXT_HTML },
    { name: '403 refusal page', opts: { path: '/' }, status: 403, type: TEXT_HTML },
    { name: '403 plain', opts: { path: '/', headers: { Host: `localhost:${p}` } }, status: 403, type: TEXT_PLAIN },
    { name: '404', opts: { path: '/x', cookie: c.cookie }, status: 404, type: TEXT_PLAIN },
    { name: '405', opts: { method: 'HEAD', path: '/', cookie: c.cookie }, status: 405, type: TEXT_PLAIN, extra: ['Allow: GET'] },
    { name: '400', opts: { raw: 'GET / HTTP/2\r\n\r\n' }, status: 400, type: TEXT_PLAIN },
    { name: '431', opts: { raw: 'GET / HTTP/1.1\r\nX: ' + 'a'.repeat(17000) + '\r\n\r\n' }, status: 431, type: TEXT_PLAIN },
  ];
  for (const k of cases) {
    const res = await request(fresh, k.opts);
    checkFramed(assert, res, { status: k.status, type: k.type, extra: k.extra });
  }
  // The 303 of the launch was checked by launch(); check its head here as well.
  const head = c.response.rawHead.split('\r\n');
  assert.deepEqual(head.slice(0, 3), ['HTTP/1.1 303 See Other', `Content-Type: ${TEXT_PLAIN}`, 'Content-Length: 0']);
  assert.deepEqual(head.slice(3, 12), COMMON_HEADER_LINES);
  assert.deepEqual(head.slice(12, 13), ['Location: /']);
});

test('an HTTP/1.0 request is answered as HTTP/1.1', async () => {
  const res = await request(host, { raw: `GET /app.css HTTP/1.0\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${session.cookie}\r\n\r\n` });
  checkFramed(assert, res, { status: 200, type: 'text/css; charset=utf-8' });
  assert.equal(res.version, 'HTTP/1.1');
});

test('malformed request heads give 400', async () => {
  const h = () => `Host: 127.0.0.1:${host.port}\r\nCookie: ${session.cookie}\r\n`;
  const cases = [
    ['lower-case method', () => `get / HTTP/1.1\r\n${h()}\r\n`],
    ['mixed-case method', () => `Get / HTTP/1.1\r\n${h()}\r\n`],
    ['digit in method', () => `G3T / HTTP/1.1\r\n${h()}\r\n`],
    ['HTTP/2', () => `GET / HTTP/2\r\n${h()}\r\n`],
    ['HTTP/1.2', () => `GET / HTTP/1.2\r\n${h()}\r\n`],
    ['lower-case version', () => `GET / http/1.1\r\n${h()}\r\n`],
    ['four pieces (space in target)', () => `GET /a b HTTP/1.1\r\n${h()}\r\n`],
    ['four pieces (trailing space)', () => `GET / HTTP/1.1 \r\n${h()}\r\n`],
    ['empty piece (two spaces)', () => `GET  / HTTP/1.1\r\n${h()}\r\n`],
    ['empty method', () => ` / HTTP/1.1\r\n${h()}\r\n`],
    ['two pieces', () => `GET /\r\n${h()}\r\n`],
    ['one piece', () => `GET\r\n${h()}\r\n`],
    ['empty request line', () => `\r\n${h()}\r\n`],
    ['target not beginning with /', () => `GET app.js HTTP/1.1\r\n${h()}\r\n`],
    ['absolute target', () => `GET http://127.0.0.1:${host.port}/ HTTP/1.1\r\n${h()}\r\n`],
    ['tab in target', () => `GET /a\tb HTTP/1.1\r\n${h()}\r\n`],
    ['tab instead of space', () => `GET\t/ HTTP/1.1\r\n${h()}\r\n`],
    ['DEL in target', () => `GET /a\x7f HTTP/1.1\r\n${h()}\r\n`],
    ['control character in target', () => `GET /a\x01 HTTP/1.1\r\n${h()}\r\n`],
    ['header without colon', () => `GET / HTTP/1.1\r\n${h()}NoColon\r\n\r\n`],
    ['header with empty name', () => `GET / HTTP/1.1\r\n${h()}: value\r\n\r\n`],
    ['header name with a space', () => `GET / HTTP/1.1\r\n${h()}Bad Name: x\r\n\r\n`],
    ['header name ending in a space', () => `GET / HTTP/1.1\r\n${h()}X-A : x\r\n\r\n`],
    ['continuation line', () => `GET / HTTP/1.1\r\n${h()}X-A: x\r\n  more\r\n\r\n`],
    ['control character in header name', () => `GET / HTTP/1.1\r\n${h()}X\x01A: x\r\n\r\n`],
  ];
  for (const [name, raw] of cases) {
    const res = await request(host, { raw: raw() });
    assert.equal(res.status, 400, name);
    checkFramed(assert, res, { status: 400, text: BAD });
  }
  // Bytes that are not UTF-8, in a header value and in the target.
  for (const [name, bytes] of [
    ['bad UTF-8 in a header value', Buffer.concat([Buffer.from(`GET / HTTP/1.1\r\n${h()}X-A: `), Buffer.from([0xff, 0xfe]), Buffer.from('\r\n\r\n')])],
    ['bad UTF-8 in the target', Buffer.concat([Buffer.from('GET /'), Buffer.from([0xc3]), Buffer.from(` HTTP/1.1\r\n${h()}\r\n`)])],
    ['overlong UTF-8', Buffer.concat([Buffer.from('GET /'), Buffer.from([0xc0, 0xaf]), Buffer.from(` HTTP/1.1\r\n${h()}\r\n`)])],
    ['UTF-16 surrogate as UTF-8', Buffer.concat([Buffer.from('GET /'), Buffer.from([0xed, 0xa0, 0x80]), Buffer.from(` HTTP/1.1\r\n${h()}\r\n`)])],
  ]) {
    const res = await request(host, { raw: bytes });
    assert.equal(res.status, 400, name);
    assert.equal(res.text, BAD, name);
  }
});

test('well-formed heads that look odd are accepted', async () => {
  const hostLine = `Host: 127.0.0.1:${host.port}`;
  const cookieLine = `Cookie: ${session.cookie}`;
  const cases = [
    ['non-ASCII target', `GET /д?я=ю HTTP/1.1\r\n${hostLine}\r\n${cookieLine}\r\n\r\n`, 404],
    ['upper-case header names', `GET /app.css HTTP/1.1\r\nHOST: 127.0.0.1:${host.port}\r\nCOOKIE: ${session.cookie}\r\n\r\n`, 200],
    ['white space around values', `GET /app.css HTTP/1.1\r\nHost:\t 127.0.0.1:${host.port} \t\r\nCookie:   ${session.cookie}  \r\n\r\n`, 200],
    ['no space after the colon', `GET /app.css HTTP/1.1\r\nHost:127.0.0.1:${host.port}\r\nCookie:${session.cookie}\r\n\r\n`, 200],
    ['an empty header value', `GET /app.css HTTP/1.1\r\n${hostLine}\r\nX-Empty:\r\n${cookieLine}\r\n\r\n`, 200],
    ['a colon in the value', `GET /app.css HTTP/1.1\r\n${hostLine}\r\nX-A: a:b:c\r\n${cookieLine}\r\n\r\n`, 200],
    ['many header lines', `GET /app.css HTTP/1.1\r\n${hostLine}\r\n${'X-A: 1\r\n'.repeat(500)}${cookieLine}\r\n\r\n`, 200],
    ['an unknown method', `BREW /app.css HTTP/1.1\r\n${hostLine}\r\n${cookieLine}\r\n\r\n`, 405],
    ['body bytes after the head in the same piece', `GET /app.css HTTP/1.1\r\n${hostLine}\r\n${cookieLine}\r\n\r\nextra bytes`, 200],
    ['a pipelined second request is never read', `GET /app.css HTTP/1.1\r\n${hostLine}\r\n${cookieLine}\r\n\r\nGET /x HTTP/1.1\r\n\r\n`, 200],
  ];
  for (const [name, raw, status] of cases) {
    const res = await request(host, { raw });
    assert.equal(res.status, status, `${name}: ${res.text.slice(0, 100)}`);
  }
  const piped = await request(host, { raw: cases.at(-1)[1] });
  assert.equal((piped.body.toString('latin1').match(/HTTP\/1\.1 /g) || []).length, 0, 'one response only');
});

// A head of exactly n bytes before the blank line, ending in a valid request for /app.css.
function headOfSize(n) {
  const start = `GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${session.cookie}\r\nX-Pad: `;
  const pad = n - Buffer.byteLength(start);
  assert.ok(pad > 0);
  return start + 'p'.repeat(pad);
}

test('the head may be 16,384 bytes; one byte more gives 431, whether or not the blank line arrives', async () => {
  const exact = headOfSize(16384);
  assert.equal(Buffer.byteLength(exact), 16384);
  const ok = await request(host, { raw: exact + '\r\n\r\n' });
  assert.equal(ok.status, 200);

  const over = headOfSize(16385);
  const res = await request(host, { raw: over + '\r\n\r\n' });
  checkFramed(assert, res, { status: 431, text: BAD });

  // The blank line within the limit, followed by body bytes in the same write: accepted.
  const withBody = await request(host, { raw: headOfSize(16000) + '\r\n\r\n' + 'b'.repeat(2000) });
  assert.equal(withBody.status, 200);

  // The blank line never comes: 431 once more than 16,384 bytes are in, without waiting for a time-out.
  const socket = await connect(host);
  const result = readAll(socket);
  const t0 = Date.now();
  socket.write(headOfSize(16385) + 'q'.repeat(3000));
  const never = await result;
  checkFramed(assert, never, { status: 431, text: BAD });
  assert.ok(Date.now() - t0 < 9000, 'answered before the receive time-out');

  // A client that ends its lines with a line feed alone: 431 once more than 16,384 bytes are in.
  const lf = `GET /app.css HTTP/1.1\nHost: 127.0.0.1:${host.port}\nX-Pad: ${'z'.repeat(17000)}\n\n`;
  const lfRes = await request(host, { raw: lf });
  checkFramed(assert, lfRes, { status: 431, text: BAD });
});

test('a head that stops coming gets 408 after 10 seconds without data', async () => {
  const heads = [
    ['line feeds only', `GET /app.css HTTP/1.1\nHost: 127.0.0.1:${host.port}\nCookie: ${session.cookie}\n\n`],
    ['stalled client', `GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n`],
    ['nothing at all', ''],
  ];
  await Promise.all(
    heads.map(async ([name, raw]) => {
      const socket = await connect(host);
      const result = readAll(socket, 60_000 * slow);
      const t0 = Date.now();
      if (raw) socket.write(raw);
      const res = await result;
      const ms = Date.now() - t0;
      checkFramed(assert, res, { status: 408, text: BAD });
      assert.ok(ms > 9_500, `${name}: 408 after ${ms} ms`);
      assert.ok(ms < 20_000 * slow, `${name}: 408 after ${ms} ms`);
    }),
  );
});

test('a head that is whole within ten seconds is served however slowly it comes', async () => {
  const socket = await connect(host);
  const result = readAll(socket, 60_000 * slow);
  const pieces = [`GET /app.css HTTP/1.1\r\n`, `Host: 127.0.0.1:${host.port}\r\n`, `Cookie: ${session.cookie}\r\n`, '\r\n'];
  for (const [i, piece] of pieces.entries()) {
    if (i) await new Promise((r) => setTimeout(r, 2_500));
    socket.write(piece);
  }
  const res = await result;
  assert.equal(res.status, 200);
});

test('a head still coming ten seconds after the connection began gets 408, however steadily it comes', async () => {
  const socket = await connect(host);
  const began = Date.now();
  const result = readAll(socket, 60_000 * slow);
  socket.write(`GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n`);
  const drip = setInterval(() => socket.writable && socket.write('X-Slow: 1\r\n'), 1_000);
  const res = await result.finally(() => clearInterval(drip));
  checkFramed(assert, res, { status: 408, text: BAD });
  const lasted = Date.now() - began;
  assert.ok(lasted >= 9_000 && lasted < 10_000 + 5_000 * slow, `cut after ${lasted} ms`);
});

test('a peer that closes before the blank line gets 400', async () => {
  const socket = await connect(host);
  const result = readAll(socket);
  socket.end(`GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n`);
  const res = await result;
  checkFramed(assert, res, { status: 400, text: BAD });
});
