// Reading a request body, seen through the /save action (a workbook stored in Downloads).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startHost, launch, request, connect, readAll, composeRequest, checkFramed, localPath, sleep } from './harness.mjs';

let host;
let session;
before(async () => {
  host = await startHost();
  session = await launch(host);
});
after(() => host?.stop());

// Bytes that pass the workbook check of /save: the zip signature, the content-types name near the
// start, the workbook part's name somewhere, and more than 200 bytes.
function workbookBytes(n, seed = 1) {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; i++) b[i] = (i * 31 + seed * 7) & 0xff;
  Buffer.from([0x50, 0x4b, 0x03, 0x04]).copy(b, 0);
  Buffer.from('[Content_Types].xml').copy(b, 30);
  Buffer.from('xl/workbook.xml').copy(b, 120);
  return b;
}

const save = (extra) => ({ method: 'POST', path: '/save?name=body', cookie: session.cookie, origin: true, fetchSite: 'same-origin', ...extra });

async function savedBytes(res) {
  assert.equal(res.status, 200, res.text);
  const { path } = JSON.parse(res.text);
  return readFileSync(localPath(path));
}

test('refusals of the body reader', async () => {
  const body = workbookBytes(300);
  const cases = [
    ['Transfer-Encoding with a good length', { headers: { 'Transfer-Encoding': 'chunked', 'Content-Length': '300' }, body }, 400, 'Неверный запрос'],
    ['Transfer-Encoding identity', { headers: { 'Transfer-Encoding': 'identity' }, body }, 400, 'Неверный запрос'],
    ['Transfer-Encoding before a bad length', { headers: { 'Transfer-Encoding': 'x', 'Content-Length': '-1' } }, 400, 'Неверный запрос'],
    ['Transfer-Encoding empty', { headers: { 'Transfer-Encoding': '', 'Content-Length': '0' } }, 400, 'Неверный запрос'],
    ['no Content-Length', {}, 411, 'Не указан размер файла'],
    ['Content-Length -12', { headers: { 'Content-Length': '-12' } }, 411, 'Не указан размер файла'],
    ['Content-Length 12a', { headers: { 'Content-Length': '12a' } }, 411, 'Не указан размер файла'],
    ['Content-Length empty', { headers: { 'Content-Length': '' } }, 411, 'Не указан размер файла'],
    ['Content-Length +', { headers: { 'Content-Length': '+' } }, 411, 'Не указан размер файла'],
    ['Content-Length 1 2', { headers: { 'Content-Length': '1 2' } }, 411, 'Не указан размер файла'],
    ['Content-Length 0x10', { headers: { 'Content-Length': '0x10' } }, 411, 'Не указан размер файла'],
    ['Content-Length 2^64', { headers: { 'Content-Length': '18446744073709551616' } }, 411, 'Не указан размер файла'],
    ['two equal Content-Length headers', { headers: [['Content-Length', '12'], ['Content-Length', '12']], body: Buffer.alloc(12) }, 411, 'Не указан размер файла'],
    ['Content-Length 0', { headers: { 'Content-Length': '0' } }, 413, 'Файл слишком большой'],
    ['Content-Length 000', { headers: { 'Content-Length': '000' } }, 413, 'Файл слишком большой'],
    ['one byte above the limit', { headers: { 'Content-Length': '67108865' } }, 413, 'Файл слишком большой'],
    ['2^64 - 1', { headers: { 'Content-Length': '18446744073709551615' } }, 413, 'Файл слишком большой'],
  ];
  for (const [name, opts, status, text] of cases) {
    const res = await request(host, save(opts));
    assert.equal(res.status, status, `${name}: ${res.text}`);
    checkFramed(assert, res, { status, text });
  }
});

test('a body cut short gets 400 "Файл получен не полностью"', async () => {
  const socket = await connect(host);
  const result = readAll(socket);
  socket.write(composeRequest(host, save({ headers: { 'Content-Length': '100' } })));
  socket.write(Buffer.alloc(50, 0x41));
  await sleep(200);
  socket.end();
  const res = await result;
  checkFramed(assert, res, { status: 400, text: 'Файл получен не полностью' });
});

test('the declared length is read exactly: signs, leading zeros, bytes after it, a body in pieces', async () => {
  const body = workbookBytes(300);
  for (const length of ['300', '+300', '0300', '+00000000000000000000300']) {
    const res = await request(host, save({ headers: { 'Content-Length': length }, body }));
    assert.ok((await savedBytes(res)).equals(body), length);
  }
  // 450 bytes sent, 300 declared: the last 150 are never read.
  const longer = workbookBytes(450, 2);
  const res = await request(host, save({ headers: { 'Content-Length': '300' }, body: longer }));
  assert.ok((await savedBytes(res)).equals(longer.subarray(0, 300)));

  // The head and part of the body first, the rest later in small pieces.
  const big = workbookBytes(200_000, 3);
  const socket = await connect(host);
  const result = readAll(socket);
  const data = composeRequest(host, save({ body: big }));
  const headEnd = data.indexOf('\r\n\r\n') + 4;
  socket.write(data.subarray(0, headEnd + 1000));
  for (let at = headEnd + 1000; at < data.length; at += 50_000) {
    await sleep(150);
    socket.write(data.subarray(at, Math.min(at + 50_000, data.length)));
  }
  assert.ok((await savedBytes(await result)).equals(big));
});
