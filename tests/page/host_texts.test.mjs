// The program's messages that the page shows have English for the English interface: every text of the
// program's tables (read from its source) and every shape of the texts that take a value.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadDomain } from './load.mjs';
import { repoRoot } from '../../tools/page.mjs';

const { HostTexts } = loadDomain();
const CYRILLIC = /[А-Яа-яЁё]/;

// The text constants of a messages header: name → text (pieces written side by side are joined).
function hostTexts(file) {
  const source = readFileSync(join(repoRoot, 'src', file), 'utf8');
  const out = new Map();
  for (const m of source.matchAll(/constexpr std::string_view (k\w+) =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/g))
    out.set(m[1], [...m[2].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((p) => p[1]).join(''));
  return out;
}

test('every message the program sends the page has English', () => {
  const texts = new Map([...hostTexts('actions/messages.h'), ...hostTexts('server/messages.h')]);
  // Not messages of a refusal: a file name, the pieces of a text with a value, the refusal page (a page
  // of its own), and the support texts (the page shows its own for their codes).
  const apart = (name) =>
    ['kDefaultBaseName', 'kBadUpdateFileNameOpening', 'kBadUpdateFileNameClosing', 'kRefusalPage'].includes(name) ||
    name.startsWith('kSupport');
  const shown = [...texts].filter(([name]) => !apart(name));
  assert.ok(shown.length >= 20, `${shown.length} texts read`);
  for (const [name, text] of shown) {
    const en = HostTexts.english(text);
    assert.doesNotMatch(en, CYRILLIC, `${name}: ${text} → ${en}`);
  }
});

test('texts with a value keep the value; unknown texts are shown as written', () => {
  const cases = [
    [
      'Обновление не принято: подпись не подтверждена: файл повреждён или выпущен не автором программы.',
      "The update was not accepted: the signature is not confirmed: the file is damaged or was not issued by the program's author.",
    ],
    [
      'Обновление не принято: в обновлении недопустимое имя файла «стиль.css».',
      'The update was not accepted: the update holds a file name that is not allowed: «стиль.css».',
    ],
    [
      'Обновление 2.1.0 не нужно: уже работает версия 2.1.0.',
      'Update 2.1.0 is not needed: version 2.1.0 is already running.',
    ],
    ['Обновление не принято: причина новой версии.', 'The update was not accepted: причина новой версии.'],
    ['Совсем новый текст', 'Совсем новый текст'],
  ];
  for (const [ru, en] of cases) assert.equal(HostTexts.english(ru), en);
});
