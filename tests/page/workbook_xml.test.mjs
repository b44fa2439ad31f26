// Every workbook is a package spreadsheet programs open, whatever the input: characters XML 1.0 cannot
// hold never reach a part, no cell holds more than a spreadsheet cell can, the header lines of a file
// without an event heading stay few; and a property test feeds generated hostile protocol lines and
// athlete lists through the whole road (parseFiles, Roster.parseHtml, both workbook builders) and checks
// each package with a real XML parser, openpyxl and LibreOffice.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { fuzzLines } from '../fixtures/line_fuzz.mjs';
import { DAY } from '../fixtures/results_protocols.mjs';
import { readZip, python, libreOffice, tempDir, writeBytes } from './xlsx_check.mjs';

const { XL, Roster, Core, buildWorkbook, extractMeta, buildRosterWorkbook } = loadDomain();
const CELL_MAX = 32767;

// Each package part through expat (Python's XML parser, which refuses what XML 1.0 forbids), and the
// longest text of a cell (<t> or <v>) per worksheet. One Python run for all packages.
function checkParts(packages) {
  const input = packages.map((bytes) => readZip(bytes).map((p) => ({ name: p.name, text: p.text })));
  return JSON.parse(
    python(
      `
import sys, json, xml.parsers.expat
out = []
for parts in json.load(sys.stdin):
    bad, longest = [], 0
    for p in parts:
        texts, inside = [], [False]
        def start(name, attrs): inside[0] = name in ("t", "v"); texts.append("") if inside[0] else None
        def end(name): inside[0] = False
        def data(s):
            if inside[0]: texts[-1] += s
        parser = xml.parsers.expat.ParserCreate()
        parser.StartElementHandler, parser.EndElementHandler, parser.CharacterDataHandler = start, end, data
        try:
            parser.Parse(p["text"].encode("utf-8", "surrogatepass"), True)
        except Exception as e:
            bad.append(p["name"] + ": " + str(e))
        # Cell texts as a spreadsheet counts them: UTF-16 code units.
        for t in texts: longest = max(longest, len(t.encode("utf-16-le", "surrogatepass")) // 2)
    out.append({"bad": bad, "longest": longest})
print(json.dumps(out))
`,
      JSON.stringify(input),
    ),
  );
}

// The characters XML 1.0 forbids (tab, line feed and carriage return are allowed).
const FORBIDDEN = [
  ...Array.from({ length: 32 }, (_, c) => c).filter((c) => c !== 9 && c !== 10 && c !== 13),
  0xfffe,
  0xffff,
]
  .map((c) => String.fromCharCode(c))
  .join('');

test('characters XML 1.0 forbids never reach a part of the package', () => {
  const sheet = {
    name: `Лист${FORBIDDEN}`,
    rows: [
      [`a${FORBIDDEN}b`, { f: `A1&"${FORBIDDEN}"`, v: `x${FORBIDDEN}y` }, 'c\ud800d\udc00e', { v: '\uffff', s: 5 }],
      [{ f: 'A1', v: '\ufffe'.repeat(40000) }],
    ],
    autoFilter: 'A1:D2',
    merges: ['B2:C2'],
  };
  const bytes = XL.build([sheet, { name: 'B\uffff', rows: [['\uffff']] }]);
  assert.deepEqual(checkParts([bytes])[0].bad, []);
  const xml = readZip(bytes).find((p) => p.name === 'xl/worksheets/sheet1.xml').text;
  assert.ok(xml.includes('<t xml:space="preserve">ab</t>'));
  assert.ok(xml.includes('<f>A1&amp;&quot;&quot;</f><v>xy</v>'));
  // A lone surrogate is written as the replacement character by the UTF-8 encoder.
  assert.ok(xml.includes('c\ufffdd\ufffde'));
  const workbook = readZip(bytes).find((p) => p.name === 'xl/workbook.xml').text;
  assert.ok(workbook.includes('<sheet name="Лист" sheetId="1"') && workbook.includes('<sheet name="B" sheetId="2"'));
});

test('no cell holds more than 32,767 characters; a longer text is cut, never inside a surrogate pair', () => {
  const long = 'Я'.repeat(100000);
  const astral = 'x'.repeat(CELL_MAX - 2) + '😀😀😀';
  const exact = 'z'.repeat(CELL_MAX);
  const sheet = {
    name: 'S',
    rows: [[long, { f: 'A1', v: long }, astral, exact, 'w'.repeat(CELL_MAX) + FORBIDDEN]],
  };
  const xml = readZip(XL.build([sheet])).find((p) => p.name === 'xl/worksheets/sheet1.xml').text;
  const texts = [...xml.matchAll(/<(?:t xml:space="preserve"|v)>([^<]*)</g)].map((m) => m[1]);
  assert.deepEqual(
    texts.map((t) => t.length),
    [CELL_MAX, CELL_MAX, CELL_MAX - 1, CELL_MAX, CELL_MAX],
  );
  assert.equal(texts[0], 'Я'.repeat(CELL_MAX - 1) + '…');
  assert.equal(texts[1], texts[0]);
  assert.equal(texts[2], 'x'.repeat(CELL_MAX - 2) + '…', 'the pair that would be split is left out whole');
  assert.equal(texts[3], exact, 'exactly the limit stays as it is');
  assert.equal(texts[4], 'w'.repeat(CELL_MAX), 'forbidden characters are dropped before the text is measured');
});

test('header lines: a file without an event heading gives a few header lines, and every cell fits', () => {
  const foreign = Array.from(
    { length: 5000 },
    (_, i) => `Строка ${i} чужого документа, ПЕРВЕНСТВО ${'x'.repeat(1 + (i % 50))}`,
  );
  const meta = extractMeta(foreign);
  assert.ok(meta.length >= 1 && meta.length <= 12, `${meta.length} header lines`);
  assert.deepEqual([...meta], foreign.slice(0, meta.length), 'the first lines, in order');
  // A real heading is read as before.
  assert.equal(extractMeta(DAY).length, 4);
  const huge = [Array.from({ length: 30 }, (_, i) => `${i} ${'Ж'.repeat(5000)}`).join('  '), ...foreign];
  for (const input of [
    [foreign, DAY],
    [huge, DAY],
  ]) {
    const res = buildWorkbook(input, {});
    assert.ok(res.rows.length > 0);
    const [{ bad, longest }] = checkParts([res.bytes]);
    assert.deepEqual(bad, []);
    assert.ok(longest <= CELL_MAX, `longest cell ${longest}`);
  }
});

// ---- the property test

function random(seed) {
  let x = seed >>> 0 || 1;
  return (n) => {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    return x % n;
  };
}

const HOSTILE = [
  FORBIDDEN,
  '\ufffe',
  '\uffff',
  '\ud800',
  '\udfff',
  '😀',
  '&',
  '<',
  '>',
  '"',
  "'",
  '&amp;',
  '<b>',
  ']]>',
  '<?xml',
  '=',
  '*',
  '?',
  '~',
  '$A$1',
  "'!",
  'Дистанция 1, Юноши, 50m Вольный стиль',
  'DSQ',
  'DNS',
  'Результаты Финал',
  'бассейн 50 м',
  'ДЕЛЬФИН',
  'Дельфин',
  'Клуб*',
  'Клуб1',
  'x'.repeat(3000),
  '\u2028',
  '\u0085',
  '\t',
  '\r\n',
  '',
];

function hostileLines(rnd, count) {
  const base = fuzzLines(count, 1 + rnd(1 << 20));
  return base.map((line) => {
    let out = line;
    for (let k = rnd(3); k > 0; k--) {
      const at = rnd(out.length + 1);
      out = out.slice(0, at) + HOSTILE[rnd(HOSTILE.length)] + out.slice(at);
    }
    return out;
  });
}

function protocol(rnd) {
  const lines = rnd(3) ? ['ПЕРВЕНСТВО ' + HOSTILE[rnd(HOSTILE.length)], 'бассейн 25 м'] : [];
  for (let e = 1 + rnd(4); e > 0; e--) {
    lines.push(
      `Дистанция ${1 + rnd(30)}, ${['Юноши', 'Девушки', 'Мужчины'][rnd(3)]}, ${[50, 100, 200][rnd(3)]}m Вольный стиль`,
    );
    if (rnd(2)) lines.push(['Результаты Финал', 'Результаты Предварительные'][rnd(2)]);
    lines.push(...hostileLines(rnd, 5 + rnd(40)));
  }
  if (rnd(5) === 0) lines.unshift(...hostileLines(rnd, 60));
  return lines;
}

const CELLS = ['ИВАНОВ, Иван', 'Петрова Анна, ', 'М', 'Ж', 'F', '12', '2010', '01.02.2011', 'КМС', 'I', 'б/р', 'ЗМС'];
const REFS = ['&#xFFFF;', '&#xFFFE;', '&#0;', '&#1;', '&#x1F600;', '&amp;', '&lt;', '&nbsp;', '&#12ab;', '&bogus;'];

function athleteList(rnd) {
  const heads = ['Фамилия, имя', 'Пол', 'Возраст', 'Клуб', 'Разряд', 'Г.р.', 'Дата рожд.'];
  let html = rnd(2) ? '<meta charset="utf-8">' : '';
  html +=
    '<table><tr>' +
    heads
      .slice(0, 4 + rnd(4))
      .map((h) => `<td>${h}`)
      .join('');
  for (let r = 5 + rnd(60); r > 0; r--) {
    html += rnd(3) ? '<tr>' : '</tr><tr class=x>';
    for (let c = 0; c < 7; c++) {
      let text = CELLS[rnd(CELLS.length)];
      for (let k = rnd(3); k > 0; k--) {
        const piece = rnd(2) ? HOSTILE[rnd(HOSTILE.length)] : REFS[rnd(REFS.length)];
        const at = rnd(text.length + 1);
        text = text.slice(0, at) + piece + text.slice(at);
      }
      if (rnd(6) === 0) text += '<br>' + CELLS[rnd(CELLS.length)];
      html += (rnd(4) ? '<td>' : '<td class="a">') + text + (rnd(2) ? '</td>' : '');
    }
  }
  return html + (rnd(2) ? '</table>' : '');
}

const RUNS = 40;

test('property: hostile protocols and athlete lists always give packages that are well-formed and open', () => {
  const rnd = random(20260601);
  const packages = [];
  const groups = ['y1213', 'y1415', 'j1618', 'a14'];
  for (let run = 0; run < RUNS; run++) {
    const files = Array.from({ length: 1 + rnd(3) }, () => protocol(rnd));
    const parsed = Core.parseFiles(files);
    assert.ok(Array.isArray(parsed.rows) && Array.isArray(parsed.misses));
    const opts = { youth: !!rnd(2), adultByTime: !!rnd(2), everySwim: !rnd(3), pool: [0, 25, 50][rnd(3)] };
    packages.push(buildWorkbook(files, opts).bytes);

    let list;
    try {
      list = Roster.parseHtml(athleteList(rnd));
    } catch (e) {
      // The one error parseHtml reports: a numeric reference that is no character (none is generated).
      assert.fail(`parseHtml threw ${e}`);
    }
    if (list.athletes.length) {
      const ids = groups.filter(() => rnd(2));
      const picked = ids.length ? ids : ['a14'];
      Roster.compute(list.athletes, picked);
      packages.push(buildRosterWorkbook(list.athletes, picked, { [list.athletes[0].club]: 2 }, list.title).bytes);
    }
  }
  assert.ok(packages.length > RUNS, `${packages.length} packages`);
  const checked = checkParts(packages);
  checked.forEach(({ bad, longest }, i) => {
    assert.deepEqual(bad, [], `package ${i}`);
    assert.ok(longest <= CELL_MAX, `package ${i}: longest cell ${longest}`);
  });

  // Opened by openpyxl (all) and by LibreOffice (a few), which read every sheet.
  const dir = tempDir('brantelo-prop-');
  const paths = packages.map((bytes, i) => writeBytes(dir, `p${i}.xlsx`, bytes));
  const opened = JSON.parse(
    python(
      `
import sys, json, openpyxl
print(json.dumps([len(openpyxl.load_workbook(p).worksheets) for p in json.load(sys.stdin)]))
`,
      JSON.stringify(paths),
    ),
  );
  // Results workbooks have six sheets, and a seventh ("Проверка") when some result is to be looked at
  // again; roster workbooks have three.
  assert.ok(
    opened.every((n) => n === 6 || n === 7 || n === 3),
    JSON.stringify(opened),
  );
  const some = [0, 1, 2, 3, packages.length - 1].map((i) => paths[i]);
  const back = libreOffice(some.map((file) => ({ file })));
  for (const b of back) assert.ok(Object.keys(b.sheets).length >= 3, b.file);
});
