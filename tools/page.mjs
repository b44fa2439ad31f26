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

// The section of each file of files.txt ("domain", "interface" or "watchdog"), in the joined order.
export function appSections() {
  const order = appOrder();
  const out = [];
  for (const section of ['domain', 'interface', 'watchdog'])
    for (const name of order[section]) out.push({ name, section });
  return out;
}

const IDENT = /^[A-Za-z_$][\w$]*$/;

// What a file says of itself: the names on its "Uses:" line (second line; prose pieces and parenthesised
// remarks left out) and the top-level names its one declaration offers.
export function fileHeader(text) {
  const lines = text.split('\n');
  const usesLine = /^\/\/ Uses: (.*)$/.exec(lines[1] || '');
  const uses = usesLine
    ? usesLine[1]
        .replace(/\([^)]*\)/g, '')
        .split(',')
        .map((piece) => piece.trim())
        .filter((piece) => IDENT.test(piece) && piece !== 'nothing')
    : null;
  let i = 0;
  while (i < lines.length && (lines[i].startsWith('//') || lines[i].trim() === '')) i++;
  const decl = /^const\s*(\{[^}]*\}|[A-Za-z_$][\w$]*)\s*=/.exec(lines.slice(i).join('\n'));
  let offers = [];
  if (decl) {
    offers = decl[1].startsWith('{')
      ? decl[1]
          .slice(1, -1)
          .split(',')
          .map((n) => n.trim())
          .filter(Boolean)
      : [decl[1]];
  }
  return { uses, offers, describes: /^\/\/ \S/.test(lines[0] || '') };
}

// Every page/app file with its section, what it offers, and what it may take: the names offered by the
// files before it (domain files see the domain files before them; interface files also see the interface
// files before them, in their shared function scope; the watchdog sees the domain).
export function appLayout() {
  const files = appSections().map(({ name, section }) => {
    const header = fileHeader(readFileSync(join(appDir, name), 'utf8'));
    return { name, section, path: join(appDir, name), ...header };
  });
  const domain = [];
  const iface = [];
  for (const f of files) {
    f.visible =
      f.section === 'domain' ? domain.slice() : f.section === 'interface' ? [...domain, ...iface] : domain.slice();
    if (f.section === 'domain') domain.push(...f.offers);
    else if (f.section === 'interface') iface.push(...f.offers);
  }
  return files;
}
