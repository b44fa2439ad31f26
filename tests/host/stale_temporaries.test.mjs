// Temporary files that a killed write left behind (a save, an update, the preferences) are removed at
// start once older than ten minutes, from every folder the Host writes; nothing else is touched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, startHost, waitFor } from './harness.mjs';

test('at start the Host removes its own stale temporary files and nothing else', async (t) => {
  const elevenMinutesAgo = new Date(Date.now() - 11 * 60_000);
  const files = {
    program: ['Обновление_qvr_2.1.0.qvrupd.tmp-0123456789abcdef'],
    updates: ['Обновление_qvr_2.2.0.qvrupd.tmp-fedcba9876543210'],
    data: ['prefs.txt.tmp-00112233445566ff'],
    downloads: ['П10_Первенство.xlsx.tmp-a1b2c3d4e5f60718'],
  };
  // In every folder, besides the stale one: a young temporary file (perhaps still being written by
  // another run), and old files whose names only look alike.
  const kept = [
    'young.qvrupd.tmp-0123456789abcdef',
    'old.tmp-0123456789ABCDEF',
    'old.tmp-0123',
    'notes.txt.tmp-0123456789abcdef.txt',
  ];
  let folders;
  const host = await startHost({
    copyProgram: true,
    prepare: (dirs) => {
      folders = {
        program: dirs.program,
        updates: join(dirs.data, 'updates'),
        data: dirs.data,
        downloads: dirs.downloads,
      };
      for (const [where, names] of Object.entries(files)) {
        mkdirSync(folders[where], { recursive: true });
        for (const name of [...names, ...kept]) {
          const path = join(folders[where], name);
          writeFileSync(path, 'left by a killed write');
          if (!name.startsWith('young')) utimesSync(path, elevenMinutesAgo, elevenMinutesAgo);
        }
      }
    },
  });
  t.after(() => host.stop());
  await launch(host);
  // The removal runs beside the start of the window.
  const left = (where) =>
    readdirSync(folders[where])
      .filter((n) => n.includes('.tmp-'))
      .sort();
  const done = () => Object.keys(files).every((where) => left(where).length === kept.length);
  await waitFor(done);
  for (const where of Object.keys(files)) assert.deepEqual(left(where), [...kept].sort(), where);
});
