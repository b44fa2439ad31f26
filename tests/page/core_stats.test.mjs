// Clause-10 counts per rank and club, and the three report lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';

const { Core, emptyStat } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));
const LINE0 = 'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (0), II разряд 0 (0), III разряд 0 (0)';
const row = (club, city, cur, got, extra = {}) => ({ club, city, cur, got, ...extra });

test('emptyStat', () => {
  const zero = { new: 0, conf: 0 };
  assert.deepEqual(Object.keys(emptyStat(false)), ['III', 'II', 'I', 'КМС', 'МС', 'МСМК']);
  assert.deepEqual(Object.keys(emptyStat(true)), ['III юн.', 'II юн.', 'I юн.', 'III', 'II', 'I', 'КМС', 'МС', 'МСМК']);
  assert.deepEqual(plain(emptyStat(true))['III юн.'], zero);
  const a = emptyStat(false);
  a.I.new = 5;
  assert.equal(emptyStat(false).I.new, 0, 'a fresh tally every time');
  assert.equal(Core.emptyStat, undefined, 'emptyStat is a global function, not a member of Core');
});

test('computeStats counts fulfilments and confirmations in total and per club', () => {
  const rows = [
    row('СШОР', 'г. Красноярск', 'I', 'КМС'),
    row('СШОР', 'г. Красноярск', 'I', 'I'),
    row('СШОР', 'г. Красноярск', 'I', 'II'), // lower: not counted
    row('Дельфин', 'г. Ачинск', null, 'III', { counted: false }), // not counted, club listed
    row('Дельфин', 'г. Омск', null, 'III юн.'), // youth rank without youth ranks: skipped
    row('Ёрш', '', null, null),
    row('Аквалайн', '', 'II', 'МС', { counted: true }),
    row('дельфин', '', null, 'I'),
  ];
  const out = plain(Core.computeStats(rows, false));
  const t = (pairs) => ({ ...plain(emptyStat(false)), ...pairs });
  assert.deepEqual(out.total, t({ КМС: { new: 1, conf: 0 }, I: { new: 1, conf: 1 }, МС: { new: 1, conf: 0 } }));
  assert.deepEqual(
    out.clubs.map((c) => [c.club, c.city]),
    [
      ['Аквалайн', ''],
      ['дельфин', ''],
      ['Дельфин', 'г. Ачинск'],
      ['Дельфин', 'г. Омск'],
      ['Ёрш', ''],
      ['СШОР', 'г. Красноярск'],
    ],
  );
  const club = (name, city) => out.clubs.find((c) => c.club === name && c.city === city).stat;
  assert.deepEqual(club('СШОР', 'г. Красноярск'), t({ КМС: { new: 1, conf: 0 }, I: { new: 0, conf: 1 } }));
  assert.deepEqual(club('Дельфин', 'г. Ачинск'), t({}));
  assert.deepEqual(Object.keys(out.clubs[0]), ['club', 'city', 'stat']);
  // With youth ranks the youth rank counts, and the tally has nine entries.
  const youth = plain(Core.computeStats(rows, true));
  assert.deepEqual(youth.total['III юн.'], { new: 1, conf: 0 });
  assert.equal(Object.keys(youth.clubs[0].stat).length, 9);
});

test('computeStats orders clubs in Russian alphabetical order, equal names in order of creation', () => {
  const rows = [
    row('Юность', 'г. Омск', null, null),
    row('Кроль', 'г. Канск', null, null),
    row('Кроль', 'г. Омск', null, 'I'),
    row('Ельник', '', null, null),
    row('Ёлка', '', null, null),
    row('Енисей', '', null, null),
    row('Zeta', '', null, null),
    row('Альфа', '', null, null),
  ];
  const out = plain(Core.computeStats(rows, false));
  assert.deepEqual(
    out.clubs.map((c) => c.club + (c.city ? ' ' + c.city : '')),
    ['Альфа', 'Ёлка', 'Ельник', 'Енисей', 'Кроль г. Омск', 'Кроль г. Канск', 'Юность г. Омск', 'Zeta'],
  );
  // A club named with its city in brackets is not the same entry as that club in that city.
  const pair = plain(
    Core.computeStats([row('Кроль (г. Омск)', '', null, 'I'), row('Кроль', 'г. Омск', null, 'I')], false),
  );
  assert.deepEqual(
    pair.clubs.map((c) => [c.club, c.city, c.stat.I.new]),
    [
      ['Кроль', 'г. Омск', 1],
      ['Кроль (г. Омск)', '', 1],
    ],
  );
  assert.deepEqual(plain(Core.computeStats([], true)).clubs, []);
  assert.deepEqual(plain(Core.computeStats(undefined, false)), { total: plain(emptyStat(false)), clubs: [] });
});

test('line10Report and line10', () => {
  const stat = emptyStat(false);
  Object.assign(stat, {
    МС: { new: 1, conf: 0 },
    КМС: { new: 3, conf: 2 },
    I: { new: 10, conf: 4 },
    II: { new: 7, conf: 1 },
    III: { new: 2, conf: 0 },
  });
  assert.equal(
    Core.line10Report(stat),
    'МСМК 0 (0), МС 1 (0), КМС 3 (2), I разряд 10 (4), II разряд 7 (1), III разряд 2 (0)',
  );
  assert.equal(
    Core.line10(stat),
    'МСМК 0 (0), МС 1 (1), КМС 3 (5), I разряд 10 (14), II разряд 7 (8), III разряд 2 (2)',
  );
  assert.equal(Core.line10Report(emptyStat(false)), LINE0);
  const youth = emptyStat(true);
  youth['II юн.'] = { new: 4, conf: 1 };
  assert.equal(Core.line10Report(youth), LINE0 + ', I юн. разряд 0 (0), II юн. разряд 4 (1), III юн. разряд 0 (0)');
  assert.equal(Core.line10(youth), LINE0 + ', I юн. разряд 0 (0), II юн. разряд 4 (5), III юн. разряд 0 (0)');
  assert.equal(Core.line10Report({}), LINE0);
  assert.equal(Core.line10Report(null), LINE0);
});

test('dsqLine with the plural rule', () => {
  const cases = [
    [0, 'было 0 дисквалификаций'],
    [1, 'была 1 дисквалификация'],
    [2, 'было 2 дисквалификации'],
    [3, 'было 3 дисквалификации'],
    [4, 'было 4 дисквалификации'],
    [5, 'было 5 дисквалификаций'],
    [11, 'было 11 дисквалификаций'],
    [12, 'было 12 дисквалификаций'],
    [14, 'было 14 дисквалификаций'],
    [21, 'была 21 дисквалификация'],
    [22, 'было 22 дисквалификации'],
    [25, 'было 25 дисквалификаций'],
    [101, 'была 101 дисквалификация'],
    [111, 'было 111 дисквалификаций'],
    [112, 'было 112 дисквалификаций'],
    [122, 'было 122 дисквалификации'],
  ];
  for (const [n, words] of cases) {
    const list = Array.from({ length: n }, (_, i) => ({ relay: i % 3 === 0 }));
    const rel = list.filter((e) => e.relay).length;
    assert.equal(
      Core.dsqLine(list),
      `Во время соревнований ${words} (в личных видах — ${n - rel}, в эстафетах — ${rel}).`,
      String(n),
    );
  }
  assert.equal(
    Core.dsqLine(undefined),
    'Во время соревнований было 0 дисквалификаций (в личных видах — 0, в эстафетах — 0).',
  );
});

test('absStats and dnsLine', () => {
  const e = (code, relay, name, dob) => ({ code, relay, name, dob });
  const dns = [
    e('DNS', false, 'ИВАНОВ Иван', '2010'),
    e('DNS', false, 'ИВАНОВ Иван', '2010'),
    e('DNS', false, 'ИВАНОВ Иван', '2010'),
    e('DNS', false, 'ИВАНОВ Иван', '2011'),
    e('DNS', true, 'Кроль', ''),
    e('DNF', false, 'ПЕТРОВ Пётр', '2010'),
    e('DNF', true, 'Кроль', ''),
  ];
  assert.deepEqual(plain(Core.absStats(dns)), { dns: 5, ind: 4, rel: 1, athletes: 2, dnf: 2 });
  assert.deepEqual(plain(Core.absStats(dns.slice(0, 3))), { dns: 3, ind: 3, rel: 0, athletes: 1, dnf: 0 });
  assert.equal(Core.dnsLine(dns), 'Неявок на старт — 5 (в личных видах — 4, в эстафетах — 1). Сходов с дистанции — 2.');
  assert.equal(Core.dnsLine(dns.slice(0, 3)), 'Неявок на старт — 3 (в личных видах — 3, в эстафетах — 0).');
  assert.equal(
    Core.dnsLine([e('DNF', false, 'A', ''), e('DNF', false, 'B', '')]),
    'Неявок на старт — 0 (в личных видах — 0, в эстафетах — 0). Сходов с дистанции — 2.',
  );
  assert.deepEqual(plain(Core.absStats(null)), { dns: 0, ind: 0, rel: 0, athletes: 0, dnf: 0 });
});

test('Core has exactly the published members', () => {
  assert.deepEqual(Object.keys(Core).sort(), [
    'LVL',
    'NORMS',
    'NORMS_SOURCE',
    'NORM_ORDER',
    'RANKS',
    'RANK_NAME',
    'RANK_ORDER_DESC',
    'YOUTH_RANKS',
    'absStats',
    'classify',
    'completeRanks',
    'computeStats',
    'dedupeSwims',
    'dnsLine',
    'dsqLine',
    'eventKey',
    'eventSpec',
    'isHeat',
    'line10',
    'line10Report',
    'normYouth',
    'parseFiles',
    'parseLines',
    'poolOf',
    'rankByTime',
    'rankOrder',
    'timeCs',
  ]);
  assert.ok(Object.isFrozen(Core));
});
