// The bytes XL.build writes, pinned: a few workbooks built from generated sheet descriptions (every kind of
// cell, odd values, every sheet option) must come out byte for byte as they did when the digests below
// were taken. A faster writer has to write the same file.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { loadDomain } from './load.mjs';

const { XL } = loadDomain();

function random(seed) {
  let x = seed >>> 0;
  return (n) => ((x = (Math.imul(x, 1103515245) + 12345) >>> 0), x % n);
}

const TEXTS = [
  'Фамилия, Имя',
  'СШОР «Дельфин»',
  'a&b',
  '<tag>',
  'кавычки "двойные"',
  "апостроф '",
  'таб\tи\nстрока\rвозврат',
  'упр\u0001\u0008\u000b\u000c\u001f\u0000символы',
  '😀 astral',
  '',
  ' ',
  '0',
  '1e5',
  '=A1',
  'x'.repeat(300),
  'ё'.repeat(40),
];
// Texts a writer can get wrong: characters XML 1.0 forbids, lone and split surrogates, cells past the
// length a spreadsheet cell holds (with a pair at the cut), every character that needs escaping.
const HOSTILE = [
  '\uffff\ufffe',
  'a\ud800b',
  '\udc00',
  'x\ud83d',
  '\ude00y',
  '&<>"&amp;',
  '\u0000\u0008\u001f',
  'я'.repeat(32766) + '😀',
  'q'.repeat(40000),
  '"'.repeat(5000),
  '&'.repeat(3000) + 'ё',
  '\t\n\r',
];
const FORMULAS = [
  'SUM(A1:A9)',
  'IF(A1="","Да","Нет")',
  'A1&" — "&B1',
  'COUNTIFS(\'Все результаты\'!$G:$G,"="&$A6)',
  'NOW()',
];
const NUMBERS = [0, -0, 1, -1.5, 3.14159, 1e21, 1e-7, 123456789012, Infinity, -Infinity, NaN, 2 ** 53];

function value(rnd, texts) {
  switch (rnd(4)) {
    case 0:
      return texts[rnd(texts.length)];
    case 1:
      return NUMBERS[rnd(NUMBERS.length)];
    case 2:
      return rnd(2) ? null : undefined;
    default:
      return [true, false, { x: 1 }, [1, 2]][rnd(4)];
  }
}

function cell(rnd, texts) {
  switch (rnd(7)) {
    case 0:
      return value(rnd, texts);
    case 1:
      return null;
    case 2:
      return undefined;
    case 3:
      return {
        f: FORMULAS[rnd(FORMULAS.length)] + (texts !== TEXTS && !rnd(3) ? texts[rnd(texts.length)] : ''),
        v: value(rnd, texts),
        s: rnd(11),
      };
    case 4:
      return { f: FORMULAS[rnd(FORMULAS.length)] };
    case 5:
      return { v: value(rnd, texts), s: [0, 1, 5, '5', 'x', null, 10][rnd(7)] };
    default:
      return { v: texts[rnd(texts.length)], s: rnd(11) };
  }
}

function sheets(seed, count, rowCount, width, hostile = false) {
  const rnd = random(seed);
  const texts = hostile ? [...TEXTS, ...HOSTILE] : TEXTS;
  const out = [];
  for (let k = 0; k < count; k++) {
    const rows = [];
    for (let r = 0; r < rowCount; r++) {
      if (rnd(9) === 0) {
        rows.push(rnd(2) ? null : undefined);
        continue;
      }
      const row = [];
      const n = rnd(width + 1);
      for (let c = 0; c < n; c++) row[c] = cell(rnd, texts);
      if (rnd(11) === 0) row[n + 3] = cell(rnd, texts);
      rows.push(rnd(13) === 0 ? 'not a row' : row);
    }
    const sheet = { name: ["Лист'1", 'Все результаты', 'A&B <c>', 'П.7 "Состав"'][k % 4] + (k >= 4 ? k : ''), rows };
    if (rnd(2))
      sheet.cols = Array.from({ length: width }, (_, i) =>
        i % 5 === 3 ? undefined : 5 + rnd(40) + (rnd(2) ? 0.5 : 0),
      );
    if (rnd(2)) sheet.freeze = ['A2', 'C6', '$B$3', 'bad', 'AA10'][rnd(5)];
    if (rnd(2)) sheet.heights = { 0: 28, 3: 18, 5: '30', 7: 0, x: 12 };
    if (rnd(2)) sheet.autoFilter = `A1:${XL.col(width - 1)}${rowCount}`;
    if (rnd(2)) sheet.merges = ['A1:D1', 'B2:C3'];
    if (rnd(2)) sheet.landscape = true;
    out.push(sheet);
  }
  return out;
}

// [seed, sheets, rows per sheet, widest row, hostile texts] → [length, sha-256] as written before the writer
// was made faster.
const PINNED = [
  [
    [1, 1, 30, 8],
    [11331, 'b1094108be03689b994e4de15071f4a2b4de4a8c7d1f3590fe963f0a6eb626e7'],
  ],
  [
    [2, 3, 200, 15],
    [186558, '0c369c422859ac3cdc2747ac2390f7a0ae8df3162dcc072c7c1fae284a54e03c'],
  ],
  [
    [3, 6, 60, 30],
    [222015, '9e361627e6c84642675e8863c084aa77648017d9bed16d4da05a3cf4e4e0bca2'],
  ],
  [
    [4, 2, 3000, 15],
    [1864905, '8d5ed0dd25ee1d2670bfcc3ead3b7f5c6c9511eaeb94a4ca5e5b365966606d79'],
  ],
  [
    [5, 2, 400, 12, true],
    [5332272, 'd56a472e08e4ca9b4660e05d39f7eff111b272966ef3dddcc0e4a948ffdf5062'],
  ],
  [
    [6, 5, 80, 20, true],
    [5021389, '49bda2efb489a9ecb7987c17216b0c9d1f1f64f47a3df02292636a339db27e56'],
  ],
];

test('XL.build writes the pinned bytes', () => {
  const got = PINNED.map(([args]) => {
    const bytes = Buffer.from(XL.build(sheets(...args)));
    return [args, [bytes.length, createHash('sha256').update(bytes).digest('hex')]];
  });
  assert.deepEqual(got, PINNED);
});
