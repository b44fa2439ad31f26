// The page's limits against the program's: where both check the same thing, the values agree, so that
// the page never lets through what the program refuses, nor refuses what the program takes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { loadDomain } from './load.mjs';
import { repoRoot } from '../../tools/page.mjs';

const { LIMITS } = loadDomain();

// Every C++ source of the program, by path.
const sources = (() => {
  const out = new Map();
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(h|cpp)$/.test(entry.name)) out.set(path, readFileSync(path, 'utf8'));
    }
  };
  walk(join(repoRoot, 'src'));
  return out;
})();

// The value of a numeric constant of the program, wherever it is defined.
function hostConstant(name) {
  const found = [];
  const re = new RegExp(`\\bconstexpr\\s+[\\w:]+\\s+${name}\\s*=\\s*([\\d']+)\\s*;`);
  for (const text of sources.values()) {
    const m = re.exec(text);
    if (m) found.push(Number(m[1].replace(/'/g, '')));
  }
  assert.equal(found.length, 1, `${name} is defined once in src/`);
  return found[0];
}

test('the limits the page and the program share are the same', () => {
  const pairs = [
    ['attachmentBytes', 'kMaxSupportFileBytes'],
    ['updateBytes', 'kMaxUpdateBytes'],
    ['baseNameChars', 'kMaxBaseNameCodePoints'],
    ['supportIntervalSeconds', 'kSupportIntervalSeconds'],
  ];
  for (const [page, host] of pairs) assert.equal(LIMITS[page], hostConstant(host), `${page} and ${host}`);
});

test('the attachment types: the page, its file chooser and the program take the same ones', () => {
  const lists = [];
  for (const text of sources.values()) {
    for (const m of text.matchAll(/\{\s*("[a-z]+"(?:\s*,\s*"[a-z]+")*)\s*\}/g)) {
      const words = [...m[1].matchAll(/"([a-z]+)"/g)].map((w) => w[1]);
      if (words.includes('pdf') && words.includes('xlsx')) lists.push(words);
    }
  }
  assert.equal(lists.length, 1, 'one list of attachment types in src/');
  assert.deepEqual([...LIMITS.attachmentTypes], lists[0]);
  const html = readFileSync(join(repoRoot, 'page', 'index.html'), 'utf8');
  const accept = /id="sup-file" accept="([^"]*)"/.exec(html);
  assert.ok(accept, 'the attachment chooser says what it accepts');
  assert.deepEqual(
    accept[1].split(','),
    [...LIMITS.attachmentTypes].map((e) => '.' + e),
  );
});
