// Classification against the rank held, the time standards and the completion of ranks from the time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadDomain } from './load.mjs';
import { repoRoot } from '../../tools/page.mjs';

const { Core } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));

// The four tables as published, kept in the repository as one CSV file: a header line (table, event, then
// the nine rank columns) and one line per table and event. See tests/fixtures/time_standards/README.md.
const STANDARDS_CSV = join(repoRoot, 'tests', 'fixtures', 'time_standards', 'standards_2026.csv');

function referenceTables() {
  const [head, ...lines] = readFileSync(STANDARDS_CSV, 'utf8').trimEnd().split('\n');
  const header = head.split(',');
  assert.deepEqual(header.slice(0, 2), ['table', 'event'], 'the header of the reference tables');
  const tables = {};
  for (const line of lines) {
    const [name, event, ...cells] = line.split(',');
    assert.equal(cells.length, header.length - 2, `${name} ${event}: one cell per column`);
    const table = (tables[name] ??= { columns: header.slice(2), rows: {} });
    assert.ok(!(event in table.rows), `${name} ${event} once`);
    table.rows[event] = cells.map((c) => {
      assert.match(c, /^\d+$/, `${name} ${event}: a whole number`);
      return Number(c);
    });
  }
  return tables;
}

test('the four tables of standards equal the reference tables cell by cell', () => {
  const tables = referenceTables();
  assert.deepEqual(Object.keys(tables).sort(), ['F25', 'F50', 'M25', 'M50']);
  assert.deepEqual(Object.keys(Core.NORMS).sort(), ['F25', 'F50', 'M25', 'M50']);
  for (const [name, table] of Object.entries(tables)) {
    assert.deepEqual(table.columns, plain(Core.NORM_ORDER), `${name} columns`);
    assert.deepEqual(Object.keys(Core.NORMS[name]), Object.keys(table.rows), `${name} events`);
    for (const [event, cells] of Object.entries(table.rows)) {
      assert.equal(cells.length, 9);
      cells.forEach((cell, i) =>
        assert.equal(Core.NORMS[name][event][i], cell, `${name} ${event} ${table.columns[i]}`),
      );
    }
  }
  assert.ok('100medley' in Core.NORMS.M25 && !('100medley' in Core.NORMS.M50), '100 m medley only in the 25 m tables');
  assert.ok(Object.isFrozen(Core.NORMS.F25['50free']));
  assert.match(Core.NORMS_SOURCE, /^https:\/\/\S+, нормативы 2026 года$/);
});

test('classify', () => {
  const cases = [
    [{ cur: 'I', got: 'КМС' }, 'new'],
    [{ cur: 'I', got: 'I' }, 'conf'],
    [{ cur: 'I', got: 'II' }, 'lower'],
    [{ cur: 'II', got: 'III' }, 'lower'],
    [{ cur: 'I юн.', got: 'III' }, 'new'],
    [{ cur: 'III', got: 'I юн.' }, 'lower'],
    [{ cur: null, got: 'III юн.' }, 'new'],
    [{ cur: 'МСМК', got: 'МСМК' }, 'conf'],
    [{ cur: 'I', got: null }, null],
    [{ cur: 'I' }, null],
    [{ cur: 'x', got: 'III' }, 'new'],
    [{ cur: 'I', got: 'constructor' }, null],
    [null, null],
  ];
  for (const [row, want] of cases) assert.equal(Core.classify(row), want, JSON.stringify(row));
});

test('eventSpec and timeCs', () => {
  const events = [
    ['Девочки, 50m Вольный стиль', { sex: 'F', key: '50free' }],
    ['Юниорки, 100m Комплексное плавание', { sex: 'F', key: '100medley' }],
    ['Юниоры, 200 м На спине', { sex: 'M', key: '200back' }],
    ['Мальчики, 50m Баттерфляй', { sex: 'M', key: '50fly' }],
    ['Women 0100m Breaststroke', { sex: 'F', key: '100breast' }],
    ['Men, 1500m Freestyle', { sex: 'M', key: '1500free' }],
    ['Юноши, 400m Комплекс', { sex: 'M', key: '400medley' }],
    ['ЖЕНЩИНЫ, 800M ВОЛЬНЫЙ СТИЛЬ', { sex: 'F', key: '800free' }],
    ['12-13 лет, 50m Брасс', null],
    ['Юноши, 50m', null],
    ['Юноши, 50 метров Брасс', null],
    ['Юноши, 5m Брасс', null],
    [undefined, null],
  ];
  for (const [event, want] of events) assert.deepEqual(plain(Core.eventSpec(event)), want, String(event));
  const times = [
    ['30.80', 3080],
    ['1:02.34', 6234],
    ['0:59.99', 5999],
    ['12:00.00', 72000],
    ['9.05', 905],
    ['100:00.00', 600000],
    ['1:2.34', 6234],
    ['1:02.3', 0],
    ['30.8', 0],
    ['30,80', 0],
    [' 30.80', 0],
    ['30.80\n', 0],
    ['', 0],
    [null, 0],
    ['123.45', 0],
  ];
  for (const [t, want] of times) assert.equal(Core.timeCs(t), want, String(t));
});

test('rankByTime', () => {
  const cases = [
    ['Мальчики, 50m Баттерфляй', '30.80', 50, 'II'],
    ['Мальчики, 50m Баттерфляй', '30.79', 50, 'II'],
    ['Мальчики, 50m Баттерфляй', '30.81', 50, 'III'],
    ['Мальчики, 50m Баттерфляй', '21.00', 50, 'МСМК'],
    ['Юноши, 100m Баттерфляй', '2:00.00', 50, null],
    ['Юноши, 100m Баттерфляй', '1:50.60', 50, 'II юн.'],
    ['Юноши, 100m Баттерфляй', '2:00.00', 25, 'III юн.'],
    ['Юниорки, 100m Комплексное плавание', '1:05.00', 50, undefined],
    ['Юниорки, 100m Комплексное плавание', '1:05.00', 25, 'КМС'],
    ['12-13 лет, 50m Брасс', '30.00', 25, undefined],
    ['Девушки, 50m Брасс', 'DSQ', 25, undefined],
    ['Девушки, 50m Брасс', '30.00', 0, undefined],
    ['Девушки, 50m Брасс', '30.00', '25', undefined],
    ['Девушки, 50m Брасс', '9:00.00', 25, null],
  ];
  for (const [event, time, pool, want] of cases)
    assert.equal(Core.rankByTime(event, time, pool), want, `${event} ${time} ${pool}`);
});

const row = (over) => ({
  event: 'Мальчики, 50m Баттерфляй',
  time: '30.80',
  pool: 50,
  cur: null,
  curY: null,
  got: null,
  gotY: null,
  ...over,
});

test('completing ranks from the time', () => {
  const cases = [
    // [what, options, row fields, wanted row fields, wanted counters]
    ['both options off: nothing changes', {}, {}, { got: null }, {}],
    ['printed adult rank stays', { youth: true, adultByTime: true }, { got: 'III', time: '21.00' }, { got: 'III' }, {}],
    [
      'printed youth rank, youth on',
      { youth: true },
      { gotY: 'II юн.' },
      { got: 'II юн.', gotY: 'II юн.' },
      { printed: 1 },
    ],
    ['printed youth rank, youth off', { adultByTime: true }, { gotY: 'II юн.', time: '21.00' }, { got: null }, {}],
    ['adult by time', { adultByTime: true }, {}, { got: 'II', byTime: true }, { adultByTime: 1 }],
    ['adult rank but the option off', { youth: true }, {}, { got: null }, { adult: 1 }],
    [
      'youth by time',
      { youth: true },
      { time: '45.00' },
      { got: 'II юн.', gotY: 'II юн.', byTime: true },
      { byTime: 1 },
    ],
    ['youth rank, youth off: nothing counted', { adultByTime: true }, { time: '45.00' }, { got: null }, {}],
    ['slower than every standard', { youth: true, adultByTime: true }, { time: '2:00.00' }, { got: null }, {}],
    ['event not in the tables', { youth: true }, { event: 'Мальчики, 100m Комплекс' }, { got: null }, { unknown: 1 }],
    ['time not readable', { youth: true }, { time: '30,80' }, { got: null }, { unknown: 1 }],
    ['no pool length', { youth: true }, { pool: 0 }, { got: null }, { noPool: 1 }],
    [
      'chosen pool wins over the file',
      { adultByTime: true, pool: 25 },
      { time: '30.05', pool: 50 },
      { got: 'II', byTime: true },
      { adultByTime: 1 },
    ],
    [
      'youth held counts as held',
      { youth: true },
      { curY: 'I юн.', time: '55.00' },
      { cur: 'I юн.', got: 'III юн.', byTime: true },
      { byTime: 1 },
    ],
    [
      'adult held stays',
      { youth: true },
      { cur: 'I', curY: 'I юн.', gotY: 'I юн.' },
      { cur: 'I', got: 'I юн.' },
      { printed: 1 },
    ],
    [
      'youth held not taken when youth off',
      { adultByTime: true },
      { curY: 'I юн.' },
      { cur: null, got: 'II', byTime: true },
      { adultByTime: 1 },
    ],
  ];
  const zero = { printed: 0, byTime: 0, adult: 0, adultByTime: 0, unknown: 0, noPool: 0 };
  for (const [what, opts, fields, want, counters] of cases) {
    const r = row(fields);
    const info = plain(Core.completeRanks([r], opts, [50]));
    const picked = Object.fromEntries([...Object.keys(want), 'byTime'].map((k) => [k, r[k]]));
    assert.deepEqual(picked, { byTime: undefined, ...want }, what);
    assert.deepEqual(info, { ...zero, ...counters, pools: [50], pool: Number(opts.pool) || 0 }, what);
  }
});

test('the counters of the completion step', () => {
  const rows = [row({ pool: 0 }), row({ pool: 0, gotY: '1ю' }), row({ pool: 0, got: 'I' })];
  const off = plain(Core.completeRanks(rows, { youth: true }, [25, 0, 50, 25]));
  assert.deepEqual(off, {
    printed: 1,
    byTime: 0,
    adult: 0,
    adultByTime: 0,
    unknown: 0,
    noPool: 1,
    pools: [0, 25, 50],
    pool: 0,
  });
  assert.deepEqual(Object.keys(off), [
    'printed',
    'byTime',
    'adult',
    'adultByTime',
    'unknown',
    'noPool',
    'pools',
    'pool',
  ]);
  // Choosing 25 m works the same rows out.
  const again = [row({ pool: 0 })];
  assert.equal(plain(Core.completeRanks(again, { youth: true, adultByTime: true, pool: 25 }, [0])).adultByTime, 1);
  assert.equal(again[0].got, 'III');
  assert.deepEqual(plain(Core.completeRanks(undefined, undefined, undefined)), {
    printed: 0,
    byTime: 0,
    adult: 0,
    adultByTime: 0,
    unknown: 0,
    noPool: 0,
    pools: [],
    pool: 0,
  });
  assert.deepEqual(plain(Core.completeRanks([null, 7], { youth: true, pool: 33 }, [])).pool, 0);
});
