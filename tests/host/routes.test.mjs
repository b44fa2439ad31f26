// The route table (405 and 404 answers) and the built-in page files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, launch, request, repoRoot, checkFramed, TEXT_HTML, TEXT_JS } from './harness.mjs';
import { appJs } from '../../tools/page.mjs';

let host;
let session;
before(async () => {
  host = await startHost();
  session = await launch(host);
});
after(() => host?.stop());

const NOT_ALLOWED = 'Метод не разрешён';
const NOT_FOUND = 'Не найдено';

test('405 and 404 over the route table', async () => {
  const cases = [
    // [method, path, allow or null for 404]
    ['GET', '/save', 'POST'],
    ['GET', '/open', 'POST'],
    ['GET', '/update', 'POST'],
    ['GET', '/prefs', 'POST'],
    ['PUT', '/support', 'POST'],
    ['DELETE', '/save', 'POST'],
    ['HEAD', '/prefs', 'POST'],
    ['POST', '/version', 'GET'],
    ['POST', '/events', 'GET'],
    ['POST', '/prefs.js', 'GET'],
    ['PUT', '/version', 'GET'],
    ['POST', '/', 'GET'],
    ['POST', '/app.js', 'GET'],
    ['POST', '/app.css', 'GET'],
    ['POST', '/boot.mjs', 'GET'],
    ['POST', '/pdf.min.mjs', 'GET'],
    ['POST', '/pdf.worker.min.mjs', 'GET'],
    ['HEAD', '/', 'GET'],
    ['HEAD', '/app.js', 'GET'],
    ['OPTIONS', '/app.css', 'GET'],
    ['OPTIONS', '/events', 'GET'],
    ['GET', '/nothing', null],
    ['POST', '/nothing', null],
    ['HEAD', '/nothing', null],
    ['OPTIONS', '/nothing', null],
    ['GET', '/APP.JS', null],
    ['GET', '/App.js', null],
    ['GET', '/index.html', null],
    ['GET', '/app.js/', null],
    ['GET', '/%61pp.js', null],
    ['GET', '//app.js', null],
    ['GET', '/save/', null],
    ['POST', '/save/', null],
    ['POST', '/Save', null],
    ['GET', '/events/', null],
    ['GET', '/pdf.sandbox.min.mjs', null],
    ['GET', '/prefs.txt', null],
    ['GET', '/д', null],
  ];
  for (const [method, path, allow] of cases) {
    // Origin and same-origin are sent so that a POST would pass the action check if it got there.
    const res = await request(host, { method, path, cookie: session.cookie, origin: true, fetchSite: 'same-origin' });
    if (allow) checkFramed(assert, res, { status: 405, text: NOT_ALLOWED, extra: [`Allow: ${allow}`] });
    else checkFramed(assert, res, { status: 404, text: NOT_FOUND });
  }
});

const pdfjs = join(repoRoot, 'node_modules', 'pdfjs-dist', 'build');
const page = join(repoRoot, 'page');
const assets = [
  ['/', TEXT_HTML, () => readFileSync(join(page, 'index.html'))],
  ['/app.css', 'text/css; charset=utf-8', () => readFileSync(join(page, 'app.css'))],
  ['/app.js', TEXT_JS, () => Buffer.from(appJs(), 'utf8')],
  ['/boot.mjs', TEXT_JS, () => readFileSync(join(page, 'boot.mjs'))],
  ['/pdf.min.mjs', TEXT_JS, () => readFileSync(join(pdfjs, 'pdf.min.mjs'))],
  ['/pdf.worker.min.mjs', TEXT_JS, () => readFileSync(join(pdfjs, 'pdf.worker.min.mjs'))],
];

test('the six page files: content type and exact bytes', async () => {
  for (const [path, type, bytes] of assets) {
    const res = await request(host, { path, cookie: session.cookie, fetchSite: 'same-origin' });
    checkFramed(assert, res, { status: 200, type });
    assert.ok(res.body.equals(bytes()), `${path}: ${res.body.length} bytes served, ${bytes().length} expected`);
  }
});

test('the query plays no part for page files', async () => {
  const expected = Buffer.from(appJs(), 'utf8');
  for (const path of ['/app.js?v=1', '/app.js?v=2&x', '/app.js?', '/app.js?k=' + host.key]) {
    const res = await request(host, { path, cookie: session.cookie });
    checkFramed(assert, res, { status: 200, type: TEXT_JS });
    assert.ok(res.body.equals(expected), path);
  }
  for (const path of ['/?', '/?x=1', '/?kk=1&K=2']) {
    const res = await request(host, { path, cookie: session.cookie });
    checkFramed(assert, res, { status: 200, type: TEXT_HTML });
    assert.ok(res.body.equals(readFileSync(join(page, 'index.html'))), path);
  }
  const upper = await request(host, { path: '/APP.JS?v=1', cookie: session.cookie });
  assert.equal(upper.status, 404);
});

test('a page file without the session cookie gets the refusal page', async () => {
  for (const [path] of assets) {
    const res = await request(host, { path });
    assert.equal(res.status, 403, path);
    assert.equal(res.headers.find(([n]) => n === 'content-type')[1], TEXT_HTML);
  }
});
