// Signed update files for the browser tests, made with the test key of the build under test
// (BRANTELO_UPDATE_TEST_KEY, or update-test-key.pem beside the program, where the build puts it).
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { hostProgram } from '../host/harness.mjs';
import { buildUpdate } from '../../tools/qvrupd.mjs';
import { appJs, repoRoot } from '../../tools/page.mjs';

let key = null;
function privateKey() {
  if (key) return key;
  const path = process.env.BRANTELO_UPDATE_TEST_KEY || join(dirname(hostProgram), 'update-test-key.pem');
  if (!existsSync(path)) throw new Error(`no test update key at ${path}: set BRANTELO_UPDATE_TEST_KEY`);
  key = readFileSync(path);
  return key;
}

// An update that carries the real page files, so that the page after the reload is still the real page.
export function realPageUpdate(version, note = '') {
  const files = [
    { name: 'index.html', data: readFileSync(join(repoRoot, 'page', 'index.html')) },
    { name: 'app.css', data: readFileSync(join(repoRoot, 'page', 'app.css')) },
    { name: 'app.js', data: Buffer.from(appJs()) },
  ];
  return buildUpdate({ privateKey: privateKey(), version, note, files });
}
