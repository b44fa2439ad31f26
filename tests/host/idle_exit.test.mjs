// Without any window the run ends by itself a little after 180 seconds. This file runs for three
// minutes; tests/host/run.sh starts it on its own before the other files, whatever its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, request, slow } from './harness.mjs';

test('no window: exactly one line on standard output, and exit code 0 a little after 180 seconds', { timeout: 300_000 * slow }, async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  assert.match(host.url, /^http:\/\/127\.0\.0\.1:[1-9]\d*\/\?k=[0-9a-f]{64}$/);
  assert.equal(host.stdout().replace(/\r\n/g, '\n'), host.url + '\n');
  // Requests that are no window (without a session, or refused) do not keep the run alive.
  assert.equal((await request(host, { path: '/events' })).status, 403);
  assert.equal((await request(host, { path: '/app.js' })).status, 403);
  const exit = await host.exited;
  assert.equal(exit.code, 0);
  assert.equal(exit.signal, null);
  assert.ok(exit.ms > 180_000, `ended ${exit.ms} ms after the launch URL`);
  assert.ok(exit.ms < 190_000 * (slow > 1 ? 1.1 : 1), `ended ${exit.ms} ms after the launch URL`);
  assert.equal(host.stdout().replace(/\r\n/g, '\n'), host.url + '\n');
});

test('the switch is recognised after other arguments and look-alikes', async () => {
  // "--no-window" after other arguments still keeps the window closed and prints the URL.
  const host = await startHost({ args: ['--NO-WINDOW', '--no-window=1', 'x', '--no-window'] });
  try {
    assert.match(host.url, /^http:\/\/127\.0\.0\.1:\d+\/\?k=[0-9a-f]{64}$/);
  } finally {
    await host.stop();
  }
});
