// Assembles the Page's script from page/app/ in the order page/app/files.txt lists:
// the domain logic at the top level (its names are global), then the interface inside one function
// scope, then the link watchdog. Used by the asset generator and by the tests, so both see the same bytes.
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..');
const appDir = join(repoRoot, 'page', 'app');

export function appOrder() {
  const sections = { domain: [], interface: [], watchdog: [] };
  let current = null;
  for (const raw of readFileSync(join(appDir, 'files.txt'), 'utf8').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const m = /^\[(\w+)\]$/.exec(line);
    if (m) {
      if (!(m[1] in sections)) throw new Error(`files.txt: unknown section ${m[1]}`);
      current = m[1];
      continue;
    }
    if (!current) throw new Error(`files.txt: ${line} is outside a section`);
    sections[current].push(line);
  }
  return sections;
}

function concat(names) {
  return names.map((n) => `// ---- ${n}\n` + readFileSync(join(appDir, n), 'utf8').replace(/\s*$/, '\n')).join('');
}

// The domain part alone: what the domain tests load into a vm context.
export function domainJs() {
  return concat(appOrder().domain);
}

export function appJs() {
  const order = appOrder();
  let out = '"use strict";\n' + concat(order.domain);
  if (order.interface.length) out += '(function () {\n' + concat(order.interface) + '})();\n';
  out += concat(order.watchdog);
  return out;
}

export function appFiles() {
  const order = appOrder();
  return [...order.domain, ...order.interface, ...order.watchdog].map((n) => join(appDir, n));
}
