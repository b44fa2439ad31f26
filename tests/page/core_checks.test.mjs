// Where each record stands (file, page, event), and the results to look at again: printed ranks the
// time does not reach, fields that cannot be right, and the workbook's sheet "Проверка".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { DAY, MORNING, DOUBTFUL, PLAIN, HEADING } from '../fixtures/results_protocols.mjs';

const { Core, lineParser, checkResults, buildWorkbook, countResults, makeSheets } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));

// A protocol read a page at a time, as the page's reader hands it over.
function readPages(name, pages) {
  const parser = lineParser(name);
  pages.forEach((lines, i) => parser.add(lines, i + 1));
  return parser.end();
}

const PAGES = [
  [
    'Первенство города',
    'Бассейн 25 м',
    'Дистанция 1, Юноши, 50m Брасс',
    HEADING,
    '1.  ИВАНОВ Иван  2010  Кроль  г. Омск  40.00',
  ],
  [
    // An entry that begins at the foot of page 2 and ends on page 3 stands on page 2.
    '7  ПЕТРОВ Пётр  2011  Кроль  г. Омск  41.00',
    'Дистанция 2, Девушки, 100m Брасс',
    'DSQ  СИДОРОВА Анна  2011  Кроль  г. Омск',
    '2.  ОРЛОВА Вера  2010  I  Специализированная школа олимпийского',
  ],
  ['резерва  г. Омск  1:30.00  I  500', 'DNS  ЖУКОВА Ия  2011  Кроль'],
];

test('a reading pass given the file name says where every record stands', () => {
  const out = plain(readPages('Утро.pdf', PAGES));
  const where = (r) => [r.file, r.page, r.evNo, r.name];
  assert.deepEqual(out.rows.map(where), [
    ['Утро.pdf', 1, 1, 'ИВАНОВ Иван'],
    ['Утро.pdf', 2, 2, 'ОРЛОВА Вера'],
  ]);
  assert.deepEqual(out.dsq.map(where), [['Утро.pdf', 2, 2, 'СИДОРОВА Анна']]);
  assert.deepEqual(out.dns.map(where), [['Утро.pdf', 3, 2, 'ЖУКОВА Ия']]);
  assert.deepEqual(out.misses, ['7  ПЕТРОВ Пётр  2011  Кроль  г. Омск  41.00']);
  assert.deepEqual(out.missAt, [
    {
      text: '7  ПЕТРОВ Пётр  2011  Кроль  г. Омск  41.00',
      file: 'Утро.pdf',
      page: 2,
      evNo: 1,
      event: 'Юноши, 50m Брасс',
    },
  ]);
  assert.deepEqual(Object.keys(out.rows[0]).slice(-3), ['points', 'file', 'page']);
  assert.deepEqual(Object.keys(out.dsq[0]).slice(-3), ['phase', 'file', 'page']);

  // Apart from where they stand, the records are those of parseLines on the same lines.
  const lines = PAGES.flat();
  const bare = plain(Core.parseLines(lines));
  const strip = (list) =>
    list.map((r) => {
      const rest = { ...r };
      delete rest.file;
      delete rest.page;
      return rest;
    });
  assert.deepEqual(
    [strip(out.rows), strip(out.dsq), strip(out.dns), out.misses],
    [bare.rows, bare.dsq, bare.dns, bare.misses],
  );
  // Plain lines keep their records as they are: no file, no page, no located list.
  assert.deepEqual(Object.keys(bare), ['rows', 'misses', 'dsq', 'dns']);
  assert.equal('page' in bare.rows[0] || 'file' in bare.dsq[0], false);
  const unnamed = lineParser();
  PAGES.forEach((p, i) => unnamed.add(p, i + 1));
  assert.deepEqual(plain(unnamed.end()), bare);
  // Pages not given, or not page numbers: 0.
  const noPages = lineParser('Утро.pdf');
  noPages.add(lines);
  noPages.add([], -3);
  assert.deepEqual(
    plain(noPages.end()).rows.map((r) => r.page),
    [0, 0],
  );
});

test('several files: the unrecognised lines keep where they stand through the removal of repeats', () => {
  const day = readPages('День.pdf', [DAY.slice(0, 20), DAY.slice(20)]);
  const morning = readPages('Утро.pdf', [[...MORNING, '7  ЛИСИН Ян  2011  Кроль  г. Омск  41.00']]);
  const out = plain(Core.parseFiles([MORNING, DAY], [morning, day]));
  assert.deepEqual(out.misses, ['7  ЛИСИН Ян  2011  Кроль  г. Омск  41.00']);
  assert.deepEqual(
    out.missAt.map((m) => [m.text, m.file, m.page, m.evNo]),
    [['7  ЛИСИН Ян  2011  Кроль  г. Омск  41.00', 'Утро.pdf', 1, 1]],
  );
  // The copies kept of repeated swims are those of the fuller file, with its name.
  assert.ok(out.rows.every((r) => r.file === 'День.pdf'));
  assert.deepEqual([...new Set(out.rows.map((r) => r.page))], [1, 2]);
  // Unrecognised lines read from plain lines stand nowhere; the list is only there when a pass said.
  const mixed = plain(
    Core.parseFiles([['Дистанция 1, Юноши, 50m Брасс', '7  А Б  2010  К  1:00.00'], DAY], [null, day]),
  );
  assert.deepEqual(mixed.missAt, [{ text: '7  А Б  2010  К  1:00.00', file: '', page: 0, evNo: 0, event: '' }]);
  assert.equal('missAt' in Core.parseFiles([DAY]), false);
  // The report passes them on, with the list of results to check.
  const res = countResults([MORNING, DAY], {}, Core.parseFiles([MORNING, DAY], [morning, day]));
  assert.deepEqual(plain(res.missAt), out.missAt);
  assert.equal('missAt' in buildWorkbook([DAY], {}), false);
});

const brief = (c) => [c.kind, c.name, c.time, c.printed, c.reaches, c.value, c.evNo];

test('the results to look at again in a protocol that holds them', () => {
  const res = buildWorkbook([DOUBTFUL], {});
  assert.deepEqual(plain(res.checks).map(brief), [
    ['rank', 'КОТОВ Денис', '1:07.00', 'КМС', 'I', '', 4],
    ['clubRank', 'ЖУКОВ Павел', '1:30.00', '3ю', '', 'ЗМС  Кроль', 4],
    ['cityTime', 'ГУСЕВ Олег', '1:40.00', '1ю', '', '25.10', 4],
    ['rank', 'БЕЛОВ Ян', '2:30.00', '3ю', '', '', 4],
    ['rank', 'ОСИПОВА Дина', '29.00', 'I', 'II', '', 5],
    ['clubTime', 'ЛАПИНА Вера', '32.00', '', '', '31.10', 5],
    ['nameDigit', '12', 'DNS', '', '', '12', 5],
  ]);
  assert.deepEqual(Object.keys(res.checks[0]), [
    'kind',
    'evNo',
    'event',
    'name',
    'time',
    'printed',
    'reaches',
    'value',
    'file',
    'page',
  ]);
  assert.equal(res.checks[0].event, 'Юноши, 100m Брасс');
  // The list only points: the counts are those of the printed ranks (КОТОВ's КМС and ОСИПОВА's I count).
  assert.equal(
    Core.line10Report(res.stats.total),
    'МСМК 0 (0), МС 1 (0), КМС 1 (0), I разряд 1 (1), II разряд 0 (0), III разряд 0 (0)',
  );
  const parsed = Core.parseFiles([DOUBTFUL]);
  const before = plain(parsed);
  checkResults(parsed.rows, parsed.dsq, parsed.dns);
  assert.deepEqual(plain(parsed), before, 'checking changes no record');
  // Every option gives the same list: ranks are checked as printed, by the pool the protocol states.
  for (const opts of [{ youth: true }, { adultByTime: true, pool: 50 }, { everySwim: true }]) {
    assert.deepEqual(plain(buildWorkbook([DOUBTFUL], opts).checks), plain(res.checks), JSON.stringify(opts));
  }
  // Clean protocols have nothing to check.
  assert.deepEqual(plain(buildWorkbook([DAY, MORNING, PLAIN], {}).checks), []);
});

test('a printed rank is checked only where sex, pool length and event are all known', () => {
  const row = (over) =>
    Object.assign(
      { evNo: 1, event: 'Юноши, 50m Вольный стиль', name: 'ИВАНОВ Иван', club: 'Кроль', city: 'г. Омск' },
      { time: '25.00', gotRaw: 'I', pool: 25 },
      over,
    );
  // M25 50 m freestyle: I 24.45, II 26.85, III юн. 55.05; M50 100 m butterfly has no III юн. standard.
  const cases = [
    ['I, slower than its standard', {}, ['I', 'II']],
    ['exactly the standard', { time: '24.45' }, null],
    ['faster', { time: '23.00' }, null],
    ['printed in small letters', { gotRaw: 'кмс', time: '24.00' }, ['кмс', 'I']],
    ['a youth rank', { gotRaw: '3ю', time: '56.00' }, ['3ю', '']],
    ['a youth rank reached', { gotRaw: 'II юн.', time: '45.00' }, null],
    ['no pool length', { pool: 0 }, null],
    ['a 50 m pool', { pool: 50, time: '25.30' }, ['I', 'II']],
    ['no sex in the event', { event: '12-13 лет, 50m Вольный стиль' }, null],
    ['an event the standards do not hold', { event: 'Юноши, 25m Вольный стиль' }, null],
    ['no standard for the rank', { event: 'Юноши, 100m Баттерфляй', pool: 50, gotRaw: '3ю', time: '3:00.00' }, null],
    ['a time that cannot be read', { time: '25,00' }, null],
    ['no printed rank', { gotRaw: '' }, null],
    ['a rank word that is no rank', { gotRaw: 'б/р' }, null],
    ['women', { event: 'Девушки, 50m Вольный стиль', time: '28.00' }, ['I', 'II']],
  ];
  for (const [what, over, want] of cases) {
    const got = plain(checkResults([row(over)])).filter((c) => c.kind === 'rank');
    assert.deepEqual(got.length ? [got[0].printed, got[0].reaches] : null, want, what);
  }
});

test('fields that cannot be right', () => {
  const cases = [
    [{ name: 'ИВАНОВ 2 Иван' }, [['nameDigit', 'ИВАНОВ 2 Иван']]],
    [{ name: 'Кроль 2', relay: true }, []],
    [{ club: 'МС  Кроль' }, [['clubRank', 'МС  Кроль']]],
    [{ club: 'ЗМС' }, [['clubRank', 'ЗМС']]],
    [{ club: 'кмс Кроль' }, [['clubRank', 'кмс Кроль']]],
    [{ club: 'II  Кроль' }, [['clubRank', 'II  Кроль']]],
    [{ club: 'МСДЮСШОР' }, []],
    [{ club: 'Имени Попова' }, []],
    [{ club: 'КМСК' }, []],
    [{ club: '1:02.30' }, [['clubTime', '1:02.30']]],
    [{ city: '40,04' }, [['cityTime', '40,04']]],
    [{ city: 'г. Омск 40.04' }, []],
    [{ club: 'СШ-2' }, []],
    [
      { name: '7 ИВАНОВ', club: 'КМС', city: '30.00' },
      [
        ['nameDigit', '7 ИВАНОВ'],
        ['clubRank', 'КМС'],
        ['cityTime', '30.00'],
      ],
    ],
  ];
  for (const [over, want] of cases) {
    const e = Object.assign(
      { evNo: 3, event: 'Юноши, 50m Брасс', code: 'DSQ', name: 'ИВАНОВ Иван', club: 'Кроль', city: 'г. Омск' },
      over,
    );
    const got = plain(checkResults([], [e], [])).map((c) => [c.kind, c.value]);
    assert.deepEqual(got, want, JSON.stringify(over));
    const asRow = plain(checkResults([Object.assign({ time: '30.00', gotRaw: '' }, e)])).map((c) => [c.kind, c.value]);
    assert.deepEqual(asRow, want, 'as a row: ' + JSON.stringify(over));
  }
  // Where each stands comes with it; odd input gives nothing.
  const at = plain(checkResults([], [], [{ name: '1', code: 'DNS', file: 'Утро.pdf', page: 37, evNo: 12 }]));
  assert.deepEqual([at[0].file, at[0].page, at[0].evNo, at[0].time], ['Утро.pdf', 37, 12, 'DNS']);
  assert.deepEqual(plain(checkResults(null, 7, [null, 'x'])), []);
});

test('"Проверка": the last sheet, when there is something to check', () => {
  const parsed = Core.parseFiles([DOUBTFUL], [readPages('Утро.pdf', [DOUBTFUL.slice(0, 12), DOUBTFUL.slice(12)])]);
  const res = countResults([DOUBTFUL], {}, parsed);
  const { sheets } = makeSheets(res.meta, res.rows, res.dsq, res.dns, {});
  assert.deepEqual(plain(sheets.map((s) => s.name)), [
    'П.10 Итог',
    'По клубам',
    'Выполнившие',
    'Дисквалификации',
    'Неявки',
    'Все результаты',
    'Проверка',
  ]);
  const sheet = plain(sheets[6]);
  const values = sheet.rows.map((r) => (r ? r.map((c) => c.v) : null));
  assert.deepEqual(values.slice(0, 8), [
    [
      '№ дист.',
      'Дистанция',
      'Фамилия, Имя',
      'Время',
      'Разряд в протоколе',
      'Разряд по времени',
      'Что проверить',
      'Файл',
      'Стр.',
    ],
    [
      4,
      'Юноши, 100m Брасс',
      'КОТОВ Денис',
      '1:07.00',
      'КМС',
      'I',
      'время не достигает норматива разряда, напечатанного в протоколе',
      'Утро.pdf',
      1,
    ],
    [
      4,
      'Юноши, 100m Брасс',
      'ЖУКОВ Павел',
      '1:30.00',
      '3ю',
      '',
      'клуб начинается с разряда: «ЗМС  Кроль»',
      'Утро.pdf',
      1,
    ],
    [4, 'Юноши, 100m Брасс', 'ГУСЕВ Олег', '1:40.00', '1ю', '', 'город похож на время: «25.10»', 'Утро.pdf', 1],
    [
      4,
      'Юноши, 100m Брасс',
      'БЕЛОВ Ян',
      '2:30.00',
      '3ю',
      '—',
      'время не достигает норматива разряда, напечатанного в протоколе',
      'Утро.pdf',
      1,
    ],
    [
      5,
      'Девушки, 50m Вольный стиль',
      'ОСИПОВА Дина',
      '29.00',
      'I',
      'II',
      'время не достигает норматива разряда, напечатанного в протоколе',
      'Утро.pdf',
      2,
    ],
    [5, 'Девушки, 50m Вольный стиль', 'ЛАПИНА Вера', '32.00', '', '', 'клуб похож на время: «31.10»', 'Утро.pdf', 2],
    [5, 'Девушки, 50m Вольный стиль', '12', 'DNS', '', '', 'в фамилии или имени есть цифра: «12»', 'Утро.pdf', 2],
  ]);
  assert.equal(values[8], null);
  assert.match(values[9][0], /^Разряды сверены с нормативами 2026 года \(.+\).*другого года или другой категории/);
  assert.equal(sheet.autoFilter, 'A1:I8');
  assert.deepEqual([sheet.freeze, sheet.landscape, sheet.merges], ['A2', true, ['A10:I10']]);
  // Read from plain lines the file and page are not known: the cells stay empty.
  const bare = makeSheets(res.meta, Core.parseFiles([DOUBTFUL]).rows, [], [], {}).sheets[6];
  assert.deepEqual([bare.rows[1][7].v, bare.rows[1][8].v], ['', '']);
  // Nothing to check: the six sheets alone.
  assert.equal(buildWorkbook([DAY], {}).checks.length, 0);
  const day = buildWorkbook([DAY], {});
  assert.equal(makeSheets(day.meta, day.rows, day.dsq, day.dns, {}).sheets.length, 6);
});
