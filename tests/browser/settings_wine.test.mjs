// The settings round trip of settings.test.mjs against the Windows program under wine, with Linux's
// Chromium as the browser.
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

const program = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'windows', 'Brantelo.exe');

if (existsSync(program)) {
  // Chosen before the harness is first loaded: it reads the program under test once.
  process.env.BRANTELO_HOST = program;
  await import('./settings.test.mjs');
} else {
  test(
    'settings round trip under wine',
    { skip: `no Windows program at ${program}: build it with the windows preset` },
    () => {},
  );
}
