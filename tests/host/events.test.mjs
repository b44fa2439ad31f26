// The event stream and the end of the run once the window is gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, launch, request, openEvents, sleep, slow, COMMON_HEADER_LINES } from './harness.mjs';

const PING = ': ping\n\n';
const running = (host) => host.proc.exitCode === null && host.proc.signalCode === null;

test('the stream: a head without length, then only pings, about one a second', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const stream = await openEvents(host, session);
  t.after(() => stream.close());
  const head = await stream.head;
  assert.equal(head.rawHead, ['HTTP/1.1 200 OK', 'Content-Type: text/event-stream', ...COMMON_HEADER_LINES].join('\r\n'));
  assert.equal(head.headers.filter(([n]) => n === 'content-length').length, 0);

  const headLength = head.rawHead.length + 4;
  const tStart = Date.now();
  await sleep(4_500);
  const seconds = (Date.now() - tStart) / 1000;
  const data = stream.received().subarray(headLength).toString('latin1');
  const pings = data.length / PING.length;
  assert.equal(data, PING.repeat(pings), 'nothing but pings');
  // The first ping goes out at once, then one a second: 5 or 6 in 4.5 s; slack for a busy machine.
  assert.ok(pings >= 3 && pings <= Math.ceil(seconds) + 2, `${pings} pings in ${seconds} s`);
});

test('the stream needs the session like any other request', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const res = await request(host, { path: '/events' });
  assert.equal(res.status, 403);
  assert.match(res.text, /^<!doctype html>/);
});

test('closing the window ends the run after more than 6 seconds, with exit code 0', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const stream = await openEvents(host, session);
  assert.equal((await stream.head).status, 200);
  await sleep(1_500);
  const closedAt = performance.now();
  stream.close();
  const exit = await host.exited;
  const ms = performance.now() - closedAt;
  assert.equal(exit.code, 0);
  assert.equal(exit.signal, null);
  // The close is noticed at the next ping (within about a second), then more than 6 s pass.
  assert.ok(ms > 6_000, `ended ${ms} ms after the close`);
  assert.ok(ms < 9_000 * (slow > 1 ? 1.5 : 1), `ended ${ms} ms after the close`);
});

test('reloads and a second window keep the run going; the last close ends it', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  let a = await openEvents(host, session);
  assert.equal((await a.head).status, 200);
  // Reloads: the old stream closes, a new one opens at once.
  for (let i = 0; i < 4; i++) {
    await sleep(1_500);
    a.close();
    a = await openEvents(host, session);
    assert.equal((await a.head).status, 200);
  }
  // A second page of the same run holds its own stream; closing it leaves the first one.
  const b = await openEvents(host, session);
  assert.equal((await b.head).status, 200);
  await sleep(1_000);
  b.close();
  await sleep(9_000);
  assert.ok(running(host), 'the run goes on while a stream is open');
  assert.equal((await request(host, { path: '/app.css', cookie: session.cookie })).status, 200);
  const closedAt = performance.now();
  a.close();
  const exit = await host.exited;
  assert.equal(exit.code, 0);
  assert.ok(performance.now() - closedAt > 6_000);
});

test('after the window has gone, new requests do not keep the run alive', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const stream = await openEvents(host, session);
  assert.equal((await stream.head).status, 200);
  const closedAt = performance.now();
  stream.close();
  // Ordinary requests during the grace time are served, but they are no window.
  while (performance.now() - closedAt < 4_000) {
    assert.equal((await request(host, { path: '/app.css', cookie: session.cookie })).status, 200);
    await sleep(500);
  }
  const exit = await host.exited;
  assert.equal(exit.code, 0);
  assert.ok(performance.now() - closedAt > 6_000);
  assert.ok(performance.now() - closedAt < 9_000 * (slow > 1 ? 1.5 : 1));
});
