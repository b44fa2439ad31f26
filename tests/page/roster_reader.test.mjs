// The athlete-list reader and the line grouping of PDF text items against the readers as they stood
// before they were made linear (tests/page/reference/): hostile shapes and random input give the same
// results, errors included. The random cases are drawn from a seeded generator; a failure names the seed
// of its case, and READER_SEED=<seed> runs the cases from that seed on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { loadReference } from './reference/load.mjs';
import { HOSTILE_SHAPES, hostileList, bigList } from '../fixtures/roster/make.mjs';

const { Roster, PdfText } = loadDomain();
const reference = loadReference();

const SEED = Number(process.env.READER_SEED) || 20261220;
// Values of the page's realm as plain values of this one.
const plain = (x) => JSON.parse(JSON.stringify(x));

// mulberry32: a small generator whose sequence a seed fixes.
function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (list) => list[int(list.length)], chance: (p) => next() < p };
}

// What a reader gives: its result, or the kind and text of what it threw.
function outcome(read, input) {
  try {
    return { value: JSON.parse(JSON.stringify(read(input))) };
  } catch (e) {
    return { error: `${e.name}: ${e.message}` };
  }
}

const sameAsBefore = (input, label) =>
  assert.deepEqual(
    outcome((s) => Roster.parseHtml(s), input),
    outcome((s) => reference.Roster.parseHtml(s), input),
    label,
  );

const HEAD = '<table>\n<tr><th>Фамилия, Имя<th>Пол<th>Возраст<th>Клуб<th>Разряд\n';
const ROW = (name) => `<tr><td>${name}<td>М<td>12<td>Клуб<td>КМС\n`;

// ---- hostile shapes

test('every hostile shape, alone and inside a list, reads as before', () => {
  for (const shape of HOSTILE_SHAPES) {
    const alone = hostileList(shape, 6000);
    sameAsBefore(alone, shape.name);
    // Inside a list: athletes before it, in it and after it.
    sameAsBefore(HEAD + ROW('ПЕРВЫЙ, Пётр') + alone + ROW('ВТОРОЙ, Иван') + '</table>', `${shape.name} in a list`);
    sameAsBefore(HEAD + ROW('ПЕРВЫЙ, Пётр' + alone) + ROW('ВТОРОЙ, Иван'), `${shape.name} in a name`);
  }
});

test('unclosed tags: a "<" with no ">" after it is text, and tags that cannot close end the reading', () => {
  const names = (html) => plain(Roster.parseHtml(html).athletes.map((a) => a.name));
  const cases = [
    // No row opens after a "<tr" with no ">": the rows before it are read.
    ['"<tr " with no ">"', HEAD + ROW('ИВАНОВ, Иван') + '<tr '.repeat(2000), ['ИВАНОВ, Иван']],
    // A cell of "<" with no ">": the "<" stay in the text.
    ['a cell of "<"', HEAD + ROW('ИВАНОВ, Иван ' + '<'.repeat(50)), ['ИВАНОВ, Иван ' + '<'.repeat(50)]],
    ['"<br" with no ">"', HEAD + ROW('ИВАНОВ, Иван<br' + '<br'.repeat(30)), ['ИВАНОВ, Иван' + '<br'.repeat(31)]],
    // A closed tag before the open one is taken out; the open one and what follows stay.
    ['a closed tag, then an open one', HEAD + ROW('ИВАНОВ, <i>Иван</i> <b'), ['ИВАНОВ, Иван <b']],
    // A tag runs to the first ">" after its "<", however far.
    ['a long tag', HEAD + ROW('ИВАНОВ, Иван<b title="' + 'x'.repeat(3000) + '">'), ['ИВАНОВ, Иван']],
    ['"<" run to a ">"', HEAD + ROW('ИВАНОВ, ' + '<'.repeat(3000) + '>Иван'), ['ИВАНОВ, Иван']],
    // A cell tag with no ">" ends the row's cells: the name column is there, the rest of the row is not.
    ['"<td " with no ">"', HEAD + '<tr><td>ИВАНОВ, Иван<td ' + '<td '.repeat(100), ['ИВАНОВ, Иван']],
    ['white space before no comma', HEAD + ROW('Б' + '\u2003'.repeat(3000) + 'в,'), ['Б в,']],
    ['white space before a comma', HEAD + ROW('ИВАНОВ\u2003 \u2003, Иван ,x'), ['ИВАНОВ, Иван ,x']],
  ];
  for (const [label, html, want] of cases) {
    assert.deepEqual(names(html), want, label);
    sameAsBefore(html, label);
  }
});

test('the title: the first "<td…><em…><b>…Список…</b>" whose parts close, however many tries fail first', () => {
  const title = (html) => Roster.parseHtml(html).title;
  const cases = [
    ['<td><em><b>Список</b>', 'Список'],
    ['<TD a="1">\n <EM class=x>\u2003<B>списоК участников</b>', 'списоК участников'],
    // Failed tries first: text with no "</b>", another tag inside the text, a "<td" whose ">" is far on.
    ['<td><em><b>Список ' + '<td><em><b>Список</i></b>' + '<td><em><b>Список 2</b>', 'Список 2'],
    ['<td '.repeat(500) + '><em><b>Список</b>', 'Список'],
    ['<td><em '.repeat(500) + '><b>Список</b>', 'Список'],
    // Tries that share a ">" fail alike; a later try with a ">" of its own still counts.
    ['<td '.repeat(50) + '> <i>' + '<td><em <td><em '.repeat(20) + '> <i><td><em><b>Список</b>', 'Список'],
    ['<td><em><b>Список &laquo;Весна&raquo; </b>', 'Список «Весна»'],
    ['<td><em><b>Протокол</b><td><em><b>Список</b>', 'Список'],
    ['<td><em><b>Список', ''],
    ['<td><em><b>' + 'Список '.repeat(500), ''],
  ];
  for (const [html, want] of cases) {
    assert.equal(title(html), want, html.slice(0, 60));
    sameAsBefore(html, html.slice(0, 60));
  }
});

// ---- random lists

const HEADER_WORDS = ['Фамилия, Имя', 'Имя', 'ФИО', 'Пол', 'Возраст', 'Дата рожд.', 'Год рожд.', 'г.р.', 'Клуб'];
const MORE_HEADER_WORDS = ['Команда', 'Разряд', 'Звание', 'Лицензия', 'name', 'sex', 'club', 'д. р.', ''];
const VALUES = [
  'ИВАНОВ, Иван',
  'ПЕТРОВА  ,  Анна',
  'Сидоров,Пётр',
  'Клуб «Волна»',
  'СШОР &laquo;Волна&raquo;',
  'М',
  'Ж',
  'жен',
  'муж.',
  '12',
  ' 13 ',
  '+14',
  '-1',
  '2011',
  '12.03.2012',
  '01.01.2009 ',
  'КМС',
  'I р.',
  '1ю',
  'б/р',
  'ЗМС',
  '',
  'x',
];
const NOISE = [
  '<',
  '>',
  '<tr',
  '<TR ',
  '<tr>',
  '<td',
  '<TD>',
  '<th ',
  '<t',
  '</tr',
  '</TR>',
  '</table',
  '</TABLE>',
  '<br',
  '<br>',
  '<BR />',
  '<br\u2003/>',
  '<b>',
  '</b>',
  '<em>',
  '<td><em><b>',
  'Список',
  'ᲃПИСОК',
  '&',
  '&#',
  '&#x',
  '&amp;',
  '&AMP;',
  '&#65;',
  '&#x41;',
  '&#x4g;',
  '&#1a;',
  '&#0;',
  '&#xFFFE;',
  '&#x110000;',
  '&#xD800;',
  '&nbsp;',
  '&unknown;',
  ';',
  '"',
  "'",
  '="">',
  '<!--',
  '-->',
  '<!-- <tr> -->',
  ' ',
  '\n',
  '\t',
  '\r',
  '\u00a0',
  '\u2003',
  '\u0085',
  ',',
  ' ,',
  '\u2003,',
  'д',
  'р',
  '1234',
];

function tag(r, name) {
  const open = r.pick(['<', '<', '<', '<']) + (r.chance(0.2) ? name.toUpperCase() : name);
  const attrs = r.chance(0.3) ? r.pick([' class="a"', ' width="60%"', " title='>'", ' x']) : '';
  return open + attrs + (r.chance(0.97) ? '>' : '');
}

function randomList(r) {
  let out = '';
  const noise = () => (r.chance(0.08) ? r.pick(NOISE) : '');
  if (r.chance(0.5)) {
    out +=
      tag(r, 'td') +
      r.pick(['', ' ', '\n']) +
      tag(r, 'em') +
      r.pick(['', '\u2003']) +
      r.pick(['<b>', '<B>', '<b >']) +
      r.pick(['Список спортсменов', 'Протокол', 'СПИСОК &laquo;А&raquo;', 'Список <i>x</i>']) +
      noise() +
      r.pick(['</b>', '</B>', '']);
  }
  out += r.pick(['<table>\n', '<TABLE border=1>', '']);
  const rows = 1 + r.int(12);
  const width = 3 + r.int(5);
  for (let i = 0; i < rows; i++) {
    out += tag(r, 'tr') + noise();
    const header = r.chance(0.25);
    for (let c = 0; c < width; c++) {
      out += tag(r, r.pick(['td', 'td', 'th'])) + noise();
      if (header) {
        out += r.pick(r.chance(0.7) ? HEADER_WORDS : MORE_HEADER_WORDS);
      } else {
        const lines = 1 + r.int(3);
        for (let l = 0; l < lines; l++) {
          if (l) out += r.pick(['<br>', '<BR/>', '<br />', '<br']);
          out += r.pick(VALUES) + noise();
        }
      }
      if (r.chance(0.2)) out += r.pick(['</td>', '</th>', '']);
    }
    out += r.pick(['\n', '</tr>\n', '']);
    if (r.chance(0.1)) out += r.pick(['</table>', '<table>']);
  }
  // Noise anywhere at all.
  const chars = [...out];
  for (let n = r.int(4); n > 0; n--) chars.splice(r.int(chars.length + 1), 0, r.pick(NOISE));
  return chars.join('');
}

// Cells longer than 64 Ki characters are read in stretches: the same texts come out.
test('very long cells: hostile runs inside them read as the rules say', () => {
  const N = 100_000;
  const name = (html) => plain(Roster.parseHtml(html).athletes.map((a) => a.name));
  const cases = [
    ['a run of "<"', 'ИВАНОВ, Иван ' + '<'.repeat(N), ['ИВАНОВ, Иван ' + '<'.repeat(N)]],
    ['a run of "<br"', 'ИВАНОВ, Иван' + '<br'.repeat(N), ['ИВАНОВ, Иван' + '<br'.repeat(N)]],
    ['"<t" with no more', 'ИВАНОВ, Иван' + '<t'.repeat(N), ['ИВАНОВ, Иван' + '<t'.repeat(N)]],
    ['a run of "<" to a ">"', 'ИВАНОВ, ' + '<'.repeat(N) + '>Иван', ['ИВАНОВ, Иван']],
    ['a long tag', 'ИВАНОВ, Иван<b title="' + 'x'.repeat(N) + '">', ['ИВАНОВ, Иван']],
    // A tag runs over line-break tags inside it to the first ">" of its own; an open one keeps them.
    ['line breaks inside a tag', 'ИВАНОВ, <i a="' + '<br>'.repeat(N) + '">Иван', ['ИВАНОВ, Иван']],
    ['an open tag after line breaks', 'А, б' + '<br>'.repeat(N) + 'В, г <i' + '<br>'.repeat(3), ['А, б', 'В, г <i']],
    ['spaces across stretches', 'ИВАНОВ,' + ' \t\u00a0'.repeat(N) + 'Иван', ['ИВАНОВ, Иван']],
    ['references across stretches', '&#1040;, '.repeat(N) + 'б', ['А, ' + 'А, '.repeat(N - 1) + 'б']],
  ];
  for (const [label, cell, want] of cases) assert.deepEqual(name(HEAD + ROW(cell)), want, label);
  // A run of spaces across stretches is one space also where nothing squeezes it later (the rank as listed).
  const rank = Roster.parseHtml(HEAD + `<tr><td>А, б<td>М<td>12<td>Клуб<td>I${' \t\u00a0'.repeat(N)}р.`);
  assert.deepEqual(plain(rank.athletes.map((a) => [a.rankRaw, a.rank])), [['I р.', 'I']]);
  // A heading cell whose text comes after very many empty lines is still a heading.
  const late = Roster.parseHtml(
    '<table><tr><th>Имя<th>Пол<th>' + '<br>'.repeat(N) + 'Клуб\n<tr><td>А, б<td>М<td>Волна',
  ).athletes;
  assert.deepEqual(plain(late.map((a) => [a.name, a.club])), [['А, б', 'Волна']]);
});

test('very long cells read as before', () => {
  const N = 100_000;
  // Shapes the readers as they were read in time proportional to their length.
  const linear = HOSTILE_SHAPES.filter((s) => /"<\/tr"|"<\/table"|title|"&|quote|many lines/.test(s.name));
  assert.ok(linear.length >= 8);
  for (const shape of linear) {
    const long = shape.unit.repeat(Math.ceil(N / shape.unit.length));
    sameAsBefore(HEAD + ROW('ПЕРВЫЙ, Пётр' + long) + ROW('ВТОРОЙ, Иван'), `${shape.name} in a long name`);
    sameAsBefore(HEAD + '<tr><td>Б, в<td>М<td>12<td>' + long + '<td>КМС\n', `${shape.name} in a long club`);
  }
  // Random long cells of every kind of token, closed at the end, in names, clubs and headings.
  for (let i = 0; i < 12; i++) {
    const seed = SEED + 300000 + i;
    const r = random(seed);
    let cell = '';
    while (cell.length < 70_000 + r.int(80_000)) cell += r.pick(r.chance(0.5) ? NOISE : VALUES);
    cell += '>';
    const html =
      HEAD +
      r.pick([
        ROW('А, б' + cell),
        `<tr><td>А, б<br>В, г<td>М<br>Ж<td>12<td>${cell}<td>КМС\n`,
        `<tr><th>Имя<th>${cell}\n`,
      ]) +
      ROW('ВТОРОЙ, Иван');
    sameAsBefore(html, `READER_SEED=${seed}`);
  }
});

test('random lists read as before (seeded)', () => {
  let withAthletes = 0;
  let withTitle = 0;
  for (let i = 0; i < 2000; i++) {
    const seed = SEED + i;
    const html = randomList(random(seed));
    const got = outcome((s) => Roster.parseHtml(s), html);
    assert.deepEqual(
      got,
      outcome((s) => reference.Roster.parseHtml(s), html),
      `READER_SEED=${seed}`,
    );
    if (got.value && got.value.athletes.length) withAthletes++;
    if (got.value && got.value.title) withTitle++;
  }
  // The generator makes lists with athletes and titles often enough for the comparison to mean something.
  assert.ok(withAthletes > 150, `${withAthletes} lists with athletes`);
  assert.ok(withTitle > 100, `${withTitle} lists with a title`);
});

// ---- decoding

test('decoding piece by piece gives the text of decoding at once, with characters cut at the pieces', () => {
  const MIB = 1 << 20;
  for (let i = 0; i < 8; i++) {
    const seed = SEED + 100000 + i;
    const r = random(seed);
    const label = r.pick(['', '<meta charset=utf-8>', '<meta charset="windows-1251">', 'charset=koi8-r ']);
    const fill = Buffer.from(label + 'Ёж, ' + 'ab'.repeat(10), 'utf8');
    // A megabyte of text ending in bytes of every kind just where one piece ends and the next begins.
    const bytes = new Uint8Array(MIB + 64);
    for (let at = 0; at < bytes.length; at += fill.length) bytes.set(fill.subarray(0, bytes.length - at), at);
    const tail = Buffer.from(r.pick(['ёжик', '€', '😀', 'ab']), 'utf8');
    for (let at = MIB - 8; at < MIB + 8; at++) bytes[at] = r.chance(0.3) ? r.int(256) : tail[at % tail.length];
    if (r.chance(0.5)) for (let n = 0; n < 30; n++) bytes[r.int(bytes.length)] = 0xff; // replacement characters
    assert.equal(Roster.decodeBytes(bytes), reference.Roster.decodeBytes(bytes), `READER_SEED=${seed}`);
  }
});

// ---- reading in slices

test('readList pauses within a large list and gives what decodeBytes and parseHtml give', () => {
  const bytes = new Uint8Array(Buffer.from(bigList(6000), 'utf8'));
  const steps = Roster.readList(bytes);
  let pauses = 0;
  let step = steps.next();
  for (; !step.done; step = steps.next()) pauses++;
  assert.deepEqual(plain(step.value), plain(Roster.parseHtml(Roster.decodeBytes(bytes))));
  assert.equal(step.value.athletes.length, 6000);
  assert.ok(pauses > 5, `${pauses} pauses`);
  // A bad character reference fails the reading as parseHtml fails.
  const bad = Roster.readList(new Uint8Array(Buffer.from(HEAD + ROW('А, б &#xD800;'), 'utf8')));
  assert.throws(() => {
    while (!bad.next().done);
  }, /Недопустимая ссылка на символ: &#xD800;/);
});

// ---- text items into lines

function randomItems(r) {
  const n = r.int(60);
  const ys = [0, -0, 1, 2, 2.5, 3, 0.1 + 0.2, 0.3, 700, 700.7, 1e308, -1e308, Infinity, -Infinity, NaN];
  const items = [];
  for (let i = 0; i < n; i++) {
    const y = r.chance(0.3) ? r.pick(ys) : Math.round(r.next() * 80) / r.pick([1, 2, 7]);
    const x = r.chance(0.05) ? r.pick([NaN, Infinity, -Infinity]) : Math.round(r.next() * 100);
    items.push({
      str: 's' + i,
      x,
      y,
      w: r.chance(0.05) ? NaN : r.int(30),
      h: r.pick([1, 3.3, 5, 5.7, 8, 12, 20, Infinity]),
    });
  }
  return items;
}

test('random text items give the lines they gave before (seeded)', () => {
  for (let i = 0; i < 3000; i++) {
    const seed = SEED + 200000 + i;
    const items = randomItems(random(seed));
    assert.deepEqual(plain(PdfText.linesOfItems(items)), plain(reference.linesOfItems(items)), `READER_SEED=${seed}`);
  }
});

test('items over many baselines, chained within tolerance or spread apart, give the lines they gave before', () => {
  const shapes = {
    'a baseline each': (i) => ({ y: -i * 3, h: 1 }),
    'chained 1 apart': (i) => ({ y: -i, h: 1 }),
    'tall items, wide tolerance': (i) => ({ y: (i * 7919) % 1000, h: 40 }),
    'two columns of lines': (i) => ({ y: -Math.floor(i / 2) * 11 - (i % 2) * 0.5, h: 8 }),
  };
  for (const [label, at] of Object.entries(shapes)) {
    const items = Array.from({ length: 3000 }, (_, i) => ({ str: 'w' + i, x: (i * 37) % 500, w: 10, ...at(i) }));
    assert.deepEqual(plain(PdfText.linesOfItems(items)), plain(reference.linesOfItems(items)), label);
  }
});
