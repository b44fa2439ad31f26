// The connection limit, and peers that go away in the middle of a request or a response.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import {
  startHost,
  launch,
  request,
  connect,
  readAll,
  openEvents,
  composeRequest,
  checkFramed,
  sleep,
  slow,
} from './harness.mjs';

const LIMIT = 48;
const TOO_MANY = 'Слишком много соединений';

const running = (host) => host.proc.exitCode === null && host.proc.signalCode === null;

// Opens n event streams and waits for each head; returns the streams and their statuses.
async function openStreams(host, session, n) {
  const streams = [];
  for (let i = 0; i < n; i++) streams.push(await openEvents(host, session));
  const heads = await Promise.all(streams.map((s) => s.head));
  return { streams, statuses: heads.map((h) => h.status) };
}

// Sends a request until it is served (not 503), for at most timeoutMs; returns the last response.
async function untilServed(host, opts, timeoutMs = 15_000 * slow) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const res = await request(host, opts);
    if (res.status !== 503 || Date.now() > until) return res;
    await sleep(200);
  }
}

test('48 event streams fit; the 49th connection gets 503, and service resumes once one ends', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const { streams, statuses } = await openStreams(host, session, LIMIT);
  t.after(() => streams.forEach((s) => s.close()));
  assert.deepEqual(statuses, Array(LIMIT).fill(200));

  for (const opts of [{ path: '/app.css', cookie: session.cookie }, { raw: '' }, { path: '/nothing' }]) {
    const res = await request(host, opts);
    checkFramed(assert, res, { status: 503, text: TOO_MANY });
  }
  streams[0].close();
  const res = await untilServed(host, { path: '/app.css', cookie: session.cookie });
  assert.equal(res.status, 200);
  // Exactly one place became free. The request above saw its response end when the Host shut its side
  // down, a moment before that connection gave its place back (under wine a visible moment), so the
  // stream may have to ask again.
  let again;
  for (const until = Date.now() + 5_000 * slow; ; await sleep(100)) {
    again = await openEvents(host, session);
    if ((await again.head).status !== 503 || Date.now() > until) break;
    again.close();
  }
  t.after(() => again.close());
  assert.equal((await again.head).status, 200);
  assert.equal((await request(host, { path: '/app.css', cookie: session.cookie })).status, 503);
  assert.ok(running(host));
});

test('48 half-sent heads hold every place only for a while: a new connection takes the oldest one\'s place', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const start = `GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n`;
  const held = [];
  for (let i = 0; i < LIMIT; i++) {
    const socket = await connect(host);
    const entry = { socket, connectedAt: Date.now(), closedAt: null, bytes: 0 };
    socket.on('data', (d) => (entry.bytes += d.length));
    socket.on('close', () => (entry.closedAt = Date.now()));
    entry.result = readAll(socket, 120_000 * slow);
    entry.result.catch(() => {});
    socket.write(start);
    held.push(entry);
  }
  // A line every few seconds: within the time-out of each receive, but not a head that ever ends.
  const keep = setInterval(() => held.forEach((h) => h.socket.writable && h.socket.write('X-Keep: 1\r\n')), 3_000);
  t.after(() => {
    clearInterval(keep);
    held.forEach((h) => h.socket.destroy());
  });
  await sleep(1_500 * slow);

  // Every place is taken, by heads read for more than a second: the request takes the place of one.
  const res = await request(host, { path: '/app.css', cookie: session.cookie });
  assert.equal(res.status, 200, res.text);
  await sleep(500 * slow);
  const dropped = held.filter((h) => h.closedAt !== null);
  assert.equal(dropped.length, 1, 'exactly one slow head gave its place');
  assert.equal(dropped[0].bytes, 0, 'the one replaced gets no response');

  // The rest: a head completed in time is served; one that never ends gets 408 once ten seconds have
  // passed since its connection, although each of its receives came within the time-out.
  const rest = held.filter((h) => h.closedAt === null);
  rest[0].socket.write(`Cookie: ${session.cookie}\r\n\r\n`);
  assert.equal((await rest[0].result).status, 200);
  const last = await rest[rest.length - 1].result;
  checkFramed(assert, last, { status: 408, text: 'Неверный запрос' });
  const lasted = Date.now() - rest[rest.length - 1].connectedAt;
  assert.ok(lasted >= 9_000 && lasted < 10_000 + 5_000 * slow, `the head was cut after ${lasted} ms`);
  assert.ok(running(host));
});

test('47 slow clients that connect again at once never keep the window from being served', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const SLOW = LIMIT - 1;
  let stopped = false;
  let reconnects = 0;
  const sockets = new Set();
  // One byte of a head every 5 seconds; as soon as the Host drops the connection, a new one.
  const slowClient = async () => {
    while (!stopped) {
      let socket;
      try {
        socket = await connect(host);
      } catch {
        await sleep(10);
        continue;
      }
      sockets.add(socket);
      const head = `GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n`;
      let at = 0;
      const drip = setInterval(() => socket.writable && at < head.length && socket.write(head[at++]), 5_000);
      socket.write(head[at++]);
      await readAll(socket, 120_000 * slow).catch(() => {});
      clearInterval(drip);
      sockets.delete(socket);
      ++reconnects;
    }
  };
  const clients = Array.from({ length: SLOW }, () => slowClient());
  t.after(async () => {
    stopped = true;
    sockets.forEach((s) => s.destroy());
    await Promise.all(clients);
  });
  await sleep(2_000 * slow);

  // The window: its event stream and, again and again for longer than the head deadline, what a reload
  // asks for at once.
  const events = await openEvents(host, session);
  t.after(() => events.close());
  assert.equal((await events.head).status, 200);
  const paths = ['/', '/app.css', '/app.js', '/prefs.js', '/version', '/boot.mjs'];
  const statuses = [];
  for (const until = Date.now() + 12_000 * slow; Date.now() < until; await sleep(300)) {
    const replies = await Promise.all(paths.map((path) => request(host, { path, cookie: session.cookie })));
    for (const [i, r] of replies.entries()) statuses.push(`${paths[i]} ${r.status}`);
  }
  const failed = statuses.filter((s) => !s.endsWith(' 200'));
  assert.deepEqual(failed, [], `${failed.length} of ${statuses.length} requests of the window failed`);
  assert.ok(reconnects >= SLOW, `the slow clients were dropped and came again (${reconnects} times)`);
  assert.ok(running(host));
});

// The threads of the running program (under wine the spawned process is the program itself).
const threadIds = (host) => new Set(readdirSync(`/proc/${host.proc.pid}/task`));

test('connections are served on threads started once and used again, never more than 48', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  const initial = threadIds(host).size;
  // 20 connections held at once (event streams), then ended; the threads that served them stay.
  const first = await openStreams(host, session, 20);
  assert.deepEqual(first.statuses, Array(20).fill(200));
  first.streams.forEach((s) => s.close());
  await sleep(2_500 * slow); // each stream notices its end at its next ping
  const before = threadIds(host);

  const second = await openStreams(host, session, 20);
  t.after(() => second.streams.forEach((s) => s.close()));
  assert.deepEqual(second.statuses, Array(20).fill(200));
  const during = threadIds(host);
  const started = [...during].filter((id) => !before.has(id));
  assert.ok(started.length <= 2, `${started.length} threads started for connections that waiting threads could serve`);

  // At the limit, the threads of the connections number no more than the limit.
  const rest = await openStreams(host, session, LIMIT - 20);
  t.after(() => rest.streams.forEach((s) => s.close()));
  assert.equal((await request(host, { path: '/app.css', cookie: session.cookie })).status, 503);
  assert.ok(threadIds(host).size <= initial + LIMIT, `${threadIds(host).size} threads, ${initial} at the start`);
  assert.ok(running(host));
});

test('peers that close early never end the process and never keep a counted place', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const session = await launch(host);
  // One stream stays open throughout, so that closing the others never ends the run.
  const keeper = await openEvents(host, session);
  t.after(() => keeper.close());
  assert.equal((await keeper.head).status, 200);

  const big = composeRequest(host, { path: '/pdf.worker.min.mjs', cookie: session.cookie });
  const ways = [
    // Reads the first piece of a large response, then resets the connection.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      await new Promise((r) => {
        s.once('data', r);
        s.once('close', r);
        s.write(big);
      });
      s.resetAndDestroy();
    },
    // Reads the first piece, then closes in the normal way without reading the rest.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      await new Promise((r) => {
        s.once('data', r);
        s.once('close', r);
        s.write(big);
      });
      s.destroy();
    },
    // Sends the request and closes at once.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      s.end(big);
      s.destroy();
    },
    // Connects and goes away.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      s.destroy();
    },
    // Half a head, then a reset.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      s.write('GET /app.js HTTP/1.1\r\nHo');
      await sleep(20);
      s.resetAndDestroy();
    },
    // A body action refused while its body is still coming, then a reset.
    async () => {
      const s = await connect(host);
      s.on('error', () => {});
      s.write(
        composeRequest(host, {
          method: 'POST',
          path: '/save',
          cookie: session.cookie,
          headers: { 'Content-Length': '5000000' },
        }),
      );
      s.write(Buffer.alloc(100_000));
      await sleep(20);
      s.resetAndDestroy();
    },
    // An event stream that goes away after its head.
    async () => {
      const e = await openEvents(host, session);
      await e.head;
      e.socket.resetAndDestroy();
    },
  ];
  for (let round = 0; round < 6; round++) {
    const batch = [];
    for (let i = 0; i < 40; i++) batch.push(ways[(round * 40 + i) % ways.length]().catch(() => {}));
    await Promise.all(batch);
  }
  await sleep(3_000);
  assert.ok(running(host), `the Host ended: ${JSON.stringify(host.proc.signalCode ?? host.proc.exitCode)}`);

  // All places come back: the keeper and 47 more streams fit, and then the next connection is refused.
  const until = Date.now() + 30_000 * slow;
  let opened;
  for (;;) {
    opened = await openStreams(host, session, LIMIT - 1);
    if (opened.statuses.every((s) => s === 200) || Date.now() > until) break;
    opened.streams.forEach((s) => s.close());
    // A closed stream is noticed at its next ping.
    await sleep(3_000);
  }
  t.after(() => opened.streams.forEach((s) => s.close()));
  assert.deepEqual(opened.statuses, Array(LIMIT - 1).fill(200));
  const refused = await request(host, { path: '/app.css', cookie: session.cookie });
  assert.equal(refused.status, 503);
  assert.ok(running(host));
});
