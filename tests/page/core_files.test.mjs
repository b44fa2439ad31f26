// Several files: pool length, repeats between files and within one file, one swim per athlete and event.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { morning, wholeDay, longEventTwice, heatsAndFinal } from '../fixtures/protocols.mjs';

const { Core, swimKey } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));
const files = (parts) => plain(Core.parseFiles(parts));
const line = (place, name, time, rank = '') => `${place}.  ${name}  2010  Кроль  г. Омск  ${time}  ${rank}`;

test('poolOf', () => {
  const cases = [
    [['Первенство', 'г. Омск, бассейн 25 м'], 25],
    [['бассейн 50m'], 50],
    [['Бассейн50 М, электронный хронометраж'], 50],
    [['бассейн 25 метров'], 0],
    [['бассейн 25 mm'], 0],
    [['бассейн 33 м'], 0],
    [['бассейн 50 м', 'бассейн 25 м'], 50],
    [[null, 7, 'бассейн\u00a025\u00a0м'], 25],
    [[], 0],
    [undefined, 0],
  ];
  for (const [lines, want] of cases) assert.equal(Core.poolOf(lines), want, JSON.stringify(lines));
});

test('isHeat, swimKey and the phase order', () => {
  for (const [phase, heat] of [
    ['предварительный', true],
    ['переплыв', true],
    ['полуфинал', true],
    ['финал', false],
    ['', false],
    ['x', false],
  ]) {
    assert.equal(Core.isHeat({ phase }), heat, phase);
  }
  assert.equal(Core.isHeat(null), false);
  const row = { evNo: 7, event: 'Юноши, 50m Брасс', evKey: '', name: 'ИВАНОВ Иван', dob: '2010' };
  assert.equal(swimKey({ ...row, phase: 'финал' }), 'T|юноши 50m брасс|ИВАНОВ Иван|2010');
  assert.equal(swimKey({ ...row, phase: 'финал', evKey: 'k' }), 'T|k|ИВАНОВ Иван|2010');
  assert.equal(swimKey({ ...row, phase: '' }), 'N|7|ИВАНОВ Иван|2010');
  // The phase order as dedupeSwims uses it: with equal ranks the later stage wins, and of equal stages the
  // first row; a phase it does not know counts as a final.
  const order = { предварительный: 0, переплыв: 1, полуфинал: 2, финал: 3, x: 3 };
  for (const a of Object.keys(order)) {
    for (const b of Object.keys(order)) {
      const rows = [a, b].map((phase) => ({ ...row, phase, got: 'II' }));
      const want = order[b] > order[a] ? [false, true] : [true, false];
      assert.deepEqual(
        Core.dedupeSwims(rows).map((x) => x.best),
        want,
        `${a} then ${b}`,
      );
    }
  }
});

test('dedupeSwims keeps the best rank, then the latest stage, then the first row', () => {
  const r = (phase, got, evNo = 1, name = 'ИВАНОВ Иван') => ({
    evNo,
    event: 'Юноши, 50m Брасс',
    evKey: 'юноши 50m брасс',
    phase,
    name,
    dob: '2010',
    got,
  });
  const cases = [
    ['heat with I beats final without rank', [r('предварительный', 'I'), r('финал', null, 101)], [true, false]],
    ['same rank: the final', [r('предварительный', 'II'), r('финал', 'II', 101)], [false, true]],
    ['same rank: the swim-off beats the heat', [r('предварительный', 'II'), r('переплыв', 'II')], [false, true]],
    ['final listed first, same rank', [r('финал', 'II', 101), r('предварительный', 'II')], [true, false]],
    ['youth rank is above no rank', [r('финал', null, 101), r('предварительный', 'III юн.')], [false, true]],
    ['same rank and stage: the first', [r('финал', 'I'), r('финал', 'I')], [true, false]],
    ['an unknown stage counts as a final', [r('полуфинал', 'I'), r('x', 'I')], [false, true]],
    ['other athletes are other swims', [r('финал', 'I'), r('финал', 'I', 1, 'ПЕТРОВ Пётр')], [true, true]],
    ['without stage headings the number decides', [r('', 'I', 1), r('', 'I', 2)], [true, true]],
  ];
  for (const [what, rows, want] of cases) {
    const out = Core.dedupeSwims(rows);
    assert.equal(out, rows, 'the same list');
    assert.deepEqual(
      rows.map((x) => [x.best, x.counted]),
      want.map((b) => [b, b]),
      what,
    );
  }
  assert.deepEqual(plain(Core.dedupeSwims([null, 3, r('', 'I')])), [
    null,
    3,
    { ...plain(r('', 'I')), best: true, counted: true },
  ]);
  assert.equal(Core.dedupeSwims(undefined), undefined);
});

test('the protocol of a morning inside the protocol of the whole day, in either order', () => {
  const day = files([wholeDay]);
  for (const parts of [
    [morning, wholeDay],
    [wholeDay, morning],
  ]) {
    const out = files(parts);
    assert.deepEqual(out.rows, day.rows, 'exactly the rows of the whole day, in its order');
    assert.deepEqual([out.dsq, out.dns, out.misses], [day.dsq, day.dns, day.misses]);
    assert.deepEqual(out.dups, { rows: 3, dsq: 0, dns: 1 });
    assert.deepEqual(out.reprint, { rows: 0, dsq: 0, dns: 0, events: [] });
    assert.deepEqual(out.pools, [25, 25]);
  }
  assert.equal(day.rows.length, 5);
  assert.deepEqual(day.misses, ['12  ЛЕБЕДЕВ Артём  2010  I  Дельфин  г. Ачинск  31.00']);
});

test('files with equal numbers of rows are taken in the given order', () => {
  const a = [
    'бассейн 25 м',
    'Дистанция 1, Юноши, 50m Брасс',
    line(1, 'ИВАНОВ Иван', '30.00'),
    line(2, 'ПЕТРОВ Пётр', '31.00'),
  ];
  const b = [
    'бассейн 50 м',
    'Дистанция 5, Юноши, 50m Брасс',
    line(1, 'ИВАНОВ Иван', '30.00'),
    line(2, 'ОРЛОВ Ян', '32.00'),
  ];
  for (const [parts, first] of [
    [[a, b], 1],
    [[b, a], 5],
  ]) {
    const out = files(parts);
    assert.equal(out.rows.filter((r) => r.name === 'ИВАНОВ Иван').length, 1);
    assert.equal(out.rows.find((r) => r.name === 'ИВАНОВ Иван').evNo, first, 'the copy of the first file stays');
    assert.deepEqual(out.dups, { rows: 1, dsq: 0, dns: 0 });
  }
  assert.deepEqual(
    files([b, a]).rows.map((r) => [r.evNo, r.name, r.pool]),
    [
      [5, 'ИВАНОВ Иван', 50],
      [5, 'ОРЛОВ Ян', 50],
      [1, 'ПЕТРОВ Пётр', 25],
    ],
  );
});

test('an event printed twice under two numbers in one file', () => {
  const out = files([longEventTwice]);
  assert.deepEqual(
    out.rows.map((r) => [r.evNo, r.name]),
    [
      [17, 'ГРОМОВ Илья'],
      [17, 'ЛЕБЕДЕВ Артём'],
    ],
  );
  assert.deepEqual(
    out.dsq.map((e) => [e.evNo, e.name]),
    [[17, 'ЖУКОВ Иван']],
  );
  assert.deepEqual(out.reprint, { rows: 2, dsq: 1, dns: 0, events: [[17, 117]] });
  assert.deepEqual(out.dups, { rows: 0, dsq: 0, dns: 0 });
  assert.deepEqual(out.pools, [25]);
  // A smaller file holding both printings as well: its first printing is a repeat of the fuller
  // file, its second a reprint; the pair is listed once.
  const fuller = [...longEventTwice, 'Дистанция 18, Мужчины, 50m Брасс', line(1, 'ОРЛОВ Ян', '30.00')];
  const both = files([longEventTwice, fuller]);
  assert.deepEqual(both.reprint, { rows: 4, dsq: 2, dns: 0, events: [[17, 117]] });
  assert.deepEqual(both.dups, { rows: 2, dsq: 1, dns: 0 });
  assert.deepEqual(
    both.rows.map((r) => [r.evNo, r.name]),
    [
      [17, 'ГРОМОВ Илья'],
      [17, 'ЛЕБЕДЕВ Артём'],
      [18, 'ОРЛОВ Ян'],
    ],
  );
});

test('identical lines in one block are kept unless an earlier block held them as often', () => {
  const twin = line(3, 'ИВАНОВ Иван', '30.00');
  const one = ['Дистанция 1, Юноши, 50m Брасс', twin, twin, 'Дистанция 101, Юноши, 50m Брасс', twin];
  const out = files([one]);
  assert.deepEqual(
    out.rows.map((r) => r.evNo),
    [1, 1],
  );
  assert.deepEqual(out.reprint, { rows: 1, dsq: 0, dns: 0, events: [[1, 101]] });
  // Three copies in the later block: the third is more than the first block held, and stays.
  const three = files([
    ['Дистанция 1, Юноши, 50m Брасс', twin, twin, 'Дистанция 2, Юноши, 50m Брасс', twin, twin, twin],
  ]);
  assert.deepEqual(
    three.rows.map((r) => r.evNo),
    [1, 1, 2],
  );
  assert.deepEqual(three.reprint, { rows: 2, dsq: 0, dns: 0, events: [[1, 2]] });
});

test('pairs of reprinted events are listed once each, in order', () => {
  const block = (n, who) => [`Дистанция ${n}, Юноши, ${who}`, line(1, 'ИВАНОВ Иван', '30.00')];
  const out = files([
    [
      ...block(30, '50m Брасс'),
      ...block(4, '50m Спина'),
      ...block(130, '50m Брасс'),
      ...block(104, '50m Спина'),
      ...block(230, '50m Брасс'),
    ],
  ]);
  assert.deepEqual(out.reprint.events, [
    [4, 104],
    [30, 130],
    [30, 230],
  ]);
  assert.equal(out.reprint.rows, 3);
});

test('events of one name under two numbers without stage headings are separate swims', () => {
  const parts = [
    [
      'Дистанция 1, Юноши, 50m Брасс',
      line(1, 'ИВАНОВ Иван', '30.00', 'I'),
      'Дистанция 2, Юноши, 50m Брасс',
      line(1, 'ИВАНОВ Иван', '30.50', 'I'),
    ],
  ];
  const rows = Core.dedupeSwims(Core.parseFiles(parts).rows);
  assert.deepEqual(plain(rows.map((r) => r.best)), [true, true]);
  // With stage headings, heats and final of one athlete are one swim; the final wins at an equal rank.
  const hf = Core.dedupeSwims(Core.parseFiles([heatsAndFinal]).rows);
  assert.deepEqual(plain(hf.map((r) => [r.evNo, r.name, r.phase, r.best])), [
    [1, 'ГРОМОВ Илья', 'предварительный', false],
    [1, 'ЛЕБЕДЕВ Артём', 'предварительный', true],
    [1, 'ЖУКОВ Иван', 'предварительный', true],
    [1, 'ЖУКОВ Олег', 'предварительный', false],
    [1, 'ЖУКОВ Олег', 'переплыв', true],
    [101, 'ГРОМОВ Илья', 'финал', true],
    [101, 'ЛЕБЕДЕВ Артём', 'финал', false],
  ]);
});

test('parseFiles of nothing and of odd input', () => {
  const empty = {
    rows: [],
    dsq: [],
    dns: [],
    misses: [],
    dups: { rows: 0, dsq: 0, dns: 0 },
    reprint: { rows: 0, dsq: 0, dns: 0, events: [] },
    pools: [],
  };
  assert.deepEqual(files([]), empty);
  assert.deepEqual(files(undefined), empty);
  assert.deepEqual(Object.keys(files([])), ['rows', 'dsq', 'dns', 'misses', 'dups', 'reprint', 'pools']);
  assert.deepEqual(files([null, 'x', [42]]), { ...empty, pools: [0, 0, 0] });
  // Unrecognised lines: repeats dropped silently, spacing does not matter.
  const m = files([['ИВАНОВ Иван  2010  Кроль'], ['ИВАНОВ  Иван 2010 Кроль', 'ПЕТРОВ Пётр 2011']]);
  assert.deepEqual(m.misses, ['ИВАНОВ Иван  2010  Кроль', 'ПЕТРОВ Пётр 2011']);
  assert.deepEqual(m.dups, { rows: 0, dsq: 0, dns: 0 });
});

test('the reading passes made while files were read stand in for reading them again', () => {
  const parts = [wholeDay, morning, longEventTwice];
  const want = files(parts);
  const ready = [Core.parseLines(wholeDay), undefined, Core.parseLines(longEventTwice)];
  assert.deepEqual(plain(Core.parseFiles(parts, ready)), want);
  assert.deepEqual(plain(Core.parseFiles(parts, ready)), want, 'a reading pass serves more than one count');
  // Only real reading passes are taken; anything else means the lines are read.
  assert.deepEqual(plain(Core.parseFiles(parts, [null, 7, { rows: 'x' }])), want);
  // A reading pass in use is what is counted: the lines are not read again.
  const stale = Core.parseLines(heatsAndFinal);
  const swims = (rows) => plain(rows).map((r) => `${r.evNo} ${r.name} ${r.time}`);
  assert.deepEqual(swims(Core.parseFiles([wholeDay], [stale]).rows), swims(files([heatsAndFinal]).rows));
});
