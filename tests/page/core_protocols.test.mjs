// Whole protocols: every row, status entry and unrecognised line, and the counts and report lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import * as P from '../fixtures/protocols.mjs';
import { DAY } from '../fixtures/results_protocols.mjs';
import { fuzzLines } from '../fixtures/line_fuzz.mjs';

const { Core, lineParser } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));
const parse = (lines) => plain(Core.parseLines(lines));

const ev = (evNo, event, evKey, phase = '') => ({ evNo, event, evKey, phase });
const R = (e, place, name, dob, curRaw, cur, curY, club, city, time, got, gotY, gotRaw, points) => ({
  ...e,
  place,
  name,
  dob,
  curRaw,
  cur,
  curY,
  club,
  city,
  time,
  got,
  gotY,
  gotRaw,
  points,
});
const S = (e, relay, code, name, dob, curRaw, club, city, raw) => ({
  evNo: e.evNo,
  event: e.event,
  evKey: e.evKey,
  relay,
  code,
  name,
  dob,
  curRaw,
  club,
  city,
  raw,
  phase: e.phase,
});
const KRS = ['СШОР', 'г. Красноярск'];
const ACH = ['Дельфин', 'г. Ачинск'];
const KAN = ['Кроль', 'г. Канск'];
const OMS = ['Юность', 'г. Омск'];

test('a direct final', () => {
  const e1 = ev(1, 'Девушки, 50m Вольный стиль', 'девушки 50m вольный стиль');
  const e2 = ev(2, 'Юноши, 100m Брасс', 'юноши 100m брасс');
  const out = parse(P.directFinal);
  assert.deepEqual(out.rows, [
    R(e1, 1, 'ИВАНОВА Анна', '2011', 'I', 'I', null, ...KRS, '29.87', 'I', null, 'I', 612),
    R(e1, 2, 'ПЕТРОВА Мария', '2012', 'II', 'II', null, ...ACH, '31.02', 'II', null, 'II', 545),
    R(e1, 3, 'СИДОРОВА, Ольга', '2011', '1ю', null, 'I юн.', ...KAN, '33.40', 'III', null, 'III', 437),
    R(e1, 4, 'КОЗЛОВА Дарья', '2012', 'б/р', null, null, ...OMS, '35.12', null, 'II юн.', '2ю', 375),
    R(e1, 5, 'ОРЛОВА Вера', '2011', 'II', 'II', null, ...KRS, '36.00', null, null, '', ''),
    R(e2, 1, 'ГРОМОВ Илья', '2010', 'КМС', 'КМС', null, ...KRS, '1:08.45', 'КМС', null, 'КМС', 640),
    R(e2, 2, 'ЛЕБЕДЕВ Артём', '2010', 'I', 'I', null, ...ACH, '1:12.90', 'I', null, 'I', 530),
  ]);
  assert.deepEqual(out.misses, ['12  ГРОМОВ Пётр  2011  II  Дельфин  г. Ачинск  1:13.00']);
  assert.deepEqual(out.dsq, [
    S(e2, false, 'DSQ', 'ВОЛКОВ Пётр', '2011', '', ...KAN, 'ВОЛКОВ Пётр  2011  Кроль  г. Канск  II'),
    S(e2, false, 'DSQ', 'ЗАЙЦЕВА Нина', '2012', 'III', ...KAN, 'ЗАЙЦЕВА Нина  2012  III  Кроль  г. Канск'),
  ]);
  assert.deepEqual(out.dns, [
    S(e1, false, 'DNS', 'ЗАЙЦЕВА Нина', '2012', 'III', ...KAN, 'ЗАЙЦЕВА Нина  2012  III  Кроль  г. Канск'),
  ]);

  const files = Core.parseFiles([P.directFinal]);
  assert.deepEqual(plain(files.pools), [25]);
  const rows = Core.dedupeSwims(files.rows);
  const stats = plain(Core.computeStats(rows, false));
  // The held "1ю" is no adult rank, so without youth ranks the III is a fulfilment.
  assert.equal(
    Core.line10Report(stats.total),
    'МСМК 0 (0), МС 0 (0), КМС 0 (1), I разряд 0 (2), II разряд 0 (1), III разряд 1 (0)',
  );
  assert.deepEqual(
    stats.clubs.map((c) => [c.club, c.city, Core.line10(c.stat)]),
    [
      ['Дельфин', 'г. Ачинск', 'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (1), II разряд 0 (1), III разряд 0 (0)'],
      ['Кроль', 'г. Канск', 'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (0), II разряд 0 (0), III разряд 1 (1)'],
      ['СШОР', 'г. Красноярск', 'МСМК 0 (0), МС 0 (0), КМС 0 (1), I разряд 0 (1), II разряд 0 (0), III разряд 0 (0)'],
      ['Юность', 'г. Омск', 'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (0), II разряд 0 (0), III разряд 0 (0)'],
    ],
  );
  assert.equal(
    Core.dsqLine(files.dsq),
    'Во время соревнований было 2 дисквалификации (в личных видах — 2, в эстафетах — 0).',
  );
  assert.equal(Core.dnsLine(files.dns), 'Неявок на старт — 1 (в личных видах — 1, в эстафетах — 0).');

  // With youth ranks: the printed 2ю counts; ОРЛОВА's 36.00 meets I юн., below the II she holds.
  const youthFiles = Core.parseFiles([P.directFinal]);
  const info = plain(Core.completeRanks(youthFiles.rows, { youth: true }, youthFiles.pools));
  assert.deepEqual(info, {
    printed: 1,
    byTime: 1,
    adult: 0,
    adultByTime: 0,
    unknown: 0,
    noPool: 0,
    pools: [25],
    pool: 0,
  });
  const youthStats = plain(Core.computeStats(Core.dedupeSwims(youthFiles.rows), true));
  assert.equal(
    Core.line10Report(youthStats.total),
    'МСМК 0 (0), МС 0 (0), КМС 0 (1), I разряд 0 (2), II разряд 0 (1), III разряд 1 (0), I юн. разряд 0 (0), II юн. разряд 1 (0), III юн. разряд 0 (0)',
  );
  assert.deepEqual(plain(youthFiles.rows.map((r) => [r.name, r.cur, r.got, r.byTime === true, Core.classify(r)])), [
    ['ИВАНОВА Анна', 'I', 'I', false, 'conf'],
    ['ПЕТРОВА Мария', 'II', 'II', false, 'conf'],
    ['СИДОРОВА, Ольга', 'I юн.', 'III', false, 'new'],
    ['КОЗЛОВА Дарья', null, 'II юн.', false, 'new'],
    ['ОРЛОВА Вера', 'II', 'I юн.', true, 'lower'],
    ['ГРОМОВ Илья', 'КМС', 'КМС', false, 'conf'],
    ['ЛЕБЕДЕВ Артём', 'I', 'I', false, 'conf'],
  ]);
});

test('heats and final under separate numbers', () => {
  const h = ev(1, 'Мужчины, 100m Вольный стиль', 'мужчины 100m вольный стиль', 'предварительный');
  const s = { ...h, phase: 'переплыв' };
  const f = { ...h, evNo: 101, phase: 'финал' };
  const out = parse(P.heatsAndFinal);
  assert.deepEqual(out.rows, [
    R(h, 1, 'ГРОМОВ Илья', '2008', 'КМС', 'КМС', null, ...KRS, '53.80', 'КМС', null, 'КМС', 700),
    R(h, 2, 'ЛЕБЕДЕВ Артём', '2009', 'I', 'I', null, ...ACH, '56.10', 'I', null, 'I', 610),
    R(h, 3, 'ЖУКОВ Иван', '2009', 'I', 'I', null, ...KAN, '57.00', 'III', null, 'III', 590),
    R(h, 3, 'ЖУКОВ Олег', '2009', 'I', 'I', null, ...KAN, '57.00', 'III', null, 'III', 590),
    R(s, 1, 'ЖУКОВ Олег', '2009', 'I', 'I', null, ...KAN, '56.95', 'III', null, 'III', 592),
    R(f, 1, 'ГРОМОВ Илья', '2008', 'КМС', 'КМС', null, ...KRS, '53.50', 'КМС', null, 'КМС', 712),
    R(f, 2, 'ЛЕБЕДЕВ Артём', '2009', 'I', 'I', null, ...ACH, '56.90', null, null, '', 620),
  ]);
  assert.deepEqual(out.misses, []);
  assert.deepEqual(out.dsq, []);
  assert.deepEqual(out.dns, [
    S(f, false, 'DNS', 'ЖУКОВ Олег', '2009', 'I', ...KAN, 'ЖУКОВ Олег  2009  I  Кроль  г. Канск'),
  ]);

  const files = Core.parseFiles([P.heatsAndFinal]);
  const rows = Core.dedupeSwims(files.rows);
  assert.deepEqual(plain(rows.map((r) => [r.best, r.counted, Core.isHeat(r)])), [
    [false, false, true],
    [true, true, true],
    [true, true, true],
    [false, false, true],
    [true, true, true],
    [true, true, false],
    [false, false, false],
  ]);
  const stats = plain(Core.computeStats(rows, false));
  // ГРОМОВ: КМС confirmed once (final); ЛЕБЕДЕВ: I confirmed (heat); III below the rank held is not counted.
  assert.equal(
    Core.line10Report(stats.total),
    'МСМК 0 (0), МС 0 (0), КМС 0 (1), I разряд 0 (1), II разряд 0 (0), III разряд 0 (0)',
  );
  for (const r of rows) r.counted = true;
  assert.equal(
    Core.line10(plain(Core.computeStats(rows, false)).total),
    'МСМК 0 (0), МС 0 (0), КМС 0 (2), I разряд 0 (1), II разряд 0 (0), III разряд 0 (0)',
  );
  assert.equal(Core.dnsLine(files.dns), 'Неявок на старт — 1 (в личных видах — 1, в эстафетах — 0).');
});

test('an 800 m printed twice under two numbers', () => {
  const e17 = ev(17, 'Мужчины, 800m Вольный стиль', 'мужчины 800m вольный стиль');
  const out = plain(Core.parseFiles([P.longEventTwice]));
  assert.deepEqual(out.rows, [
    { ...R(e17, 1, 'ГРОМОВ Илья', '2008', 'КМС', 'КМС', null, ...KRS, '8:31.20', 'КМС', null, 'КМС', 650), pool: 25 },
    { ...R(e17, 2, 'ЛЕБЕДЕВ Артём', '2009', 'I', 'I', null, ...ACH, '9:02.75', 'I', null, 'I', 540), pool: 25 },
  ]);
  assert.deepEqual(out.dsq, [
    S(e17, false, 'DSQ', 'ЖУКОВ Иван', '2009', 'I', ...KAN, 'ЖУКОВ Иван  2009  I  Кроль  г. Канск'),
  ]);
  assert.deepEqual([out.dns, out.misses], [[], []]);
  assert.deepEqual(out.reprint, { rows: 2, dsq: 1, dns: 0, events: [[17, 117]] });
  assert.deepEqual(out.dups, { rows: 0, dsq: 0, dns: 0 });
  assert.equal(
    Core.dsqLine(out.dsq),
    'Во время соревнований была 1 дисквалификация (в личных видах — 1, в эстафетах — 0).',
  );
});

test('a morning file contained in the whole-day file', () => {
  const out = plain(Core.parseFiles([P.morning, P.wholeDay]));
  const e1 = ev(1, 'Девушки, 50m На спине', 'девушки 50m на спине');
  const e2 = ev(2, 'Юноши, 50m На спине', 'юноши 50m на спине');
  const e3 = ev(3, 'Девушки, 100m Баттерфляй', 'девушки 100m баттерфляй');
  const e4 = ev(4, 'Юноши, 100m Баттерфляй', 'юноши 100m баттерфляй');
  const pool = (r) => ({ ...r, pool: 25 });
  assert.deepEqual(
    out.rows,
    [
      R(e1, 1, 'ИВАНОВА Анна', '2011', 'I', 'I', null, ...KRS, '33.10', 'I', null, 'I', 560),
      R(e1, 2, 'ПЕТРОВА Мария', '2012', 'II', 'II', null, ...ACH, '35.40', 'II', null, 'II', 470),
      R(e2, 1, 'ГРОМОВ Илья', '2010', 'I', 'I', null, ...KRS, '30.20', 'I', null, 'I', 590),
      R(e3, 1, 'ИВАНОВА Анна', '2011', 'I', 'I', null, ...KRS, '1:12.00', 'II', null, 'II', 520),
      R(e4, 1, 'ГРОМОВ Илья', '2010', 'I', 'I', null, ...KRS, '1:03.50', 'I', null, 'I', 600),
    ].map(pool),
  );
  assert.deepEqual(out.dsq, [
    S(e3, false, 'DSQ', 'ПЕТРОВА Мария', '2012', 'II', ...ACH, 'ПЕТРОВА Мария  2012  II  Дельфин  г. Ачинск'),
  ]);
  assert.deepEqual(out.dns, [
    S(e1, false, 'DNS', 'КОЗЛОВА Дарья', '2012', '', ...OMS, 'КОЗЛОВА Дарья  2012  Юность  г. Омск'),
  ]);
  assert.deepEqual(out.misses, ['12  ЛЕБЕДЕВ Артём  2010  I  Дельфин  г. Ачинск  31.00']);
  assert.deepEqual(
    [out.dups, out.reprint, out.pools],
    [{ rows: 3, dsq: 0, dns: 1 }, { rows: 0, dsq: 0, dns: 0, events: [] }, [25, 25]],
  );
  const stats = plain(Core.computeStats(Core.dedupeSwims(Core.parseFiles([P.morning, P.wholeDay]).rows), false));
  assert.equal(
    Core.line10Report(stats.total),
    'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (3), II разряд 0 (1), III разряд 0 (0)',
  );
});

test('relays with DSQ, DNS and DNF', () => {
  const e5 = ev(5, 'Девушки, 50m Брасс', 'девушки 50m брасс');
  const e6 = ev(6, 'Девушки, Эстафета 4х50m Вольный стиль', 'девушки эстафета 4х50m вольный стиль');
  const e7 = ev(7, 'Юноши, 4 x 100m Комплексная эстафета', 'юноши 4 x 100m комплексная эстафета');
  const e8 = ev(8, 'Юноши, 200m Комплексное плавание', 'юноши 200m комплексное плавание');
  const out = parse(P.relays);
  assert.deepEqual(out.rows, [
    R(e5, 1, 'ИВАНОВА Анна', '2011', 'I', 'I', null, ...KRS, '36.20', 'I', null, 'I', 540),
    R(e8, 1, 'ГРОМОВ Илья', '2010', 'I', 'I', null, ...KRS, '2:20.00', 'I', null, 'I', 580),
  ]);
  assert.deepEqual(out.misses, []);
  assert.deepEqual(out.dsq, [
    S(e5, false, 'DSQ', 'ПЕТРОВА Мария', '2012', 'II', ...ACH, 'ПЕТРОВА Мария  2012  II  Дельфин  г. Ачинск'),
    S(e6, true, 'DSQ', 'Дельфин', '', '', ...ACH, 'Дельфин  Дельфин  г. Ачинск'),
  ]);
  assert.deepEqual(out.dns, [
    S(e6, true, 'DNS', 'Кроль', '', '', ...KAN, 'Кроль  Кроль  г. Канск'),
    S(e7, true, 'DNS', 'Юность', '', '', ...OMS, 'Юность  Юность  г. Омск'),
    S(e7, true, 'DNF', 'СШОР', '', '', ...KRS, 'СШОР  СШОР г. Красноярск'),
    S(e8, false, 'DNF', 'ЛЕБЕДЕВ Артём', '2010', 'I', ...ACH, 'ЛЕБЕДЕВ Артём  2010  I  Дельфин  г. Ачинск'),
    S(e8, false, 'DNS', 'ЖУКОВ Иван', '2009', '', ...KAN, 'ЖУКОВ Иван  2009  Кроль  г. Канск  I'),
  ]);
  assert.equal(
    Core.dsqLine(out.dsq),
    'Во время соревнований было 2 дисквалификации (в личных видах — 1, в эстафетах — 1).',
  );
  assert.deepEqual(plain(Core.absStats(out.dns)), { dns: 3, ind: 1, rel: 2, athletes: 1, dnf: 2 });
  assert.equal(
    Core.dnsLine(out.dns),
    'Неявок на старт — 3 (в личных видах — 1, в эстафетах — 2). Сходов с дистанции — 2.',
  );
});

test('record lines, a records section and a medallists summary', () => {
  const e3 = ev(3, 'Женщины, 50m Вольный стиль', 'женщины 50m вольный стиль');
  const out = parse(P.recordsAndSummary);
  assert.deepEqual(out.rows, [
    R(e3, 1, 'ЮРЬЕВА Анна', '2008', 'КМС', 'КМС', null, 'Кроль', 'г. Омск', '25.90', null, null, '', 850),
    R(e3, 2, 'СОКОЛОВА Ирина', '2007', 'МС', 'МС', null, ...KRS, '25.05', 'МСМК', null, 'мсмк', 905),
    R(e3, 3, 'ЕГОРОВА Дина', '2009', 'I', 'I', null, ...OMS, '27.40', 'КМС', null, 'КМС', 760),
  ]);
  assert.deepEqual([out.misses, out.dsq, out.dns], [[], [], []]);
  const stats = plain(Core.computeStats(out.rows, false));
  assert.equal(
    Core.line10Report(stats.total),
    'МСМК 1 (0), МС 0 (0), КМС 1 (0), I разряд 0 (0), II разряд 0 (0), III разряд 0 (0)',
  );
  // Times for the standards: women, 50 m pool.
  assert.deepEqual(
    out.rows.map((r) => Core.rankByTime(r.event, r.time, 50)),
    ['МС', 'МС', 'I'],
  );
});

test('wrapped club names', () => {
  const e9 = ev(9, 'Юноши, 200m На спине', 'юноши 200m на спине');
  const out = parse(P.wrappedClubs);
  assert.deepEqual(out.rows, [
    R(
      e9,
      1,
      'ИВАНОВ Иван',
      '2010',
      'I',
      'I',
      null,
      'Специализированная школа олимпийского  резерва',
      'г. Омск',
      '2:20.34',
      'I',
      null,
      'I',
      512,
    ),
    R(
      e9,
      2,
      'ПЕТРОВ Пётр',
      '2010',
      'II',
      'II',
      null,
      'Спортивная школа  олимпийского резерва  по водным видам спорта',
      'г. Омск',
      '2:25.00',
      'II',
      null,
      'II',
      430,
    ),
    R(e9, 4, 'КОЗЛОВ Лев', '2011', 'III', 'III', null, ...KAN, '2:40.00', 'III', null, 'III', 300),
    R(e9, 5, 'ОРЛОВ Ян', '2011', '', null, null, ...ACH, '2:45.00', null, null, '', ''),
  ]);
  assert.deepEqual(out.misses, ['3.  СИДОРОВ Глеб  2011  III  Спортивный клуб']);
  assert.deepEqual(out.dsq, [S(e9, false, 'DSQ', 'ЗАЙЦЕВ Юрий', '2010', '', 'Школа', '', 'ЗАЙЦЕВ Юрий  2010  Школа')]);
  assert.deepEqual(out.dns, []);
});

test('all the protocols at once', () => {
  const all = [
    P.directFinal,
    P.heatsAndFinal,
    P.longEventTwice,
    P.morning,
    P.wholeDay,
    P.relays,
    P.recordsAndSummary,
    P.wrappedClubs,
  ];
  const out = plain(Core.parseFiles(all));
  assert.deepEqual(out.pools, [25, 50, 25, 25, 25, 50, 50, 25]);
  assert.deepEqual(out.dups, { rows: 3, dsq: 0, dns: 1 });
  assert.deepEqual(out.reprint, { rows: 2, dsq: 1, dns: 0, events: [[17, 117]] });
  assert.equal(out.rows.length, 7 + 7 + 2 + 5 + 2 + 3 + 4);
  assert.equal(out.misses.length, 3);
  const again = plain(Core.parseFiles(all));
  assert.deepEqual(again, out, 'nothing carries over between calls');
});

test('lines parsed in pieces as they are read give what parsing them at once gives', () => {
  const protocols = [...Object.values(P).filter(Array.isArray), DAY, fuzzLines(3000, 5)];
  let x = 11;
  const rnd = (n) => ((x = (x * 1103515245 + 12345) >>> 0), x % n);
  for (const lines of protocols) {
    const whole = parse(lines);
    // One line at a time, then pieces of 0–6 lines: a wrapped entry often runs across two pieces.
    for (const size of [() => 1, () => rnd(7)]) {
      const parser = lineParser();
      for (let at = 0; at < lines.length;) {
        const n = size();
        parser.add(lines.slice(at, at + n));
        at += n;
      }
      assert.deepEqual(plain(parser.end()), whole);
      assert.deepEqual(plain(parser.end()), whole, 'a second end changes nothing');
      assert.throws(() => parser.add(['1.  ИВАНОВ Иван  2010  Кроль  г. Омск  1:00.00']), /after the end/);
    }
  }
  assert.deepEqual(plain(lineParser().end()), parse([]));
});

test('lines read page by page under a file name: the same records, each with its file and page', () => {
  const protocols = [...Object.values(P).filter(Array.isArray), DAY, fuzzLines(3000, 7)];
  let x = 5;
  const rnd = (n) => ((x = (x * 1103515245 + 12345) >>> 0), x % n);
  const bare = (r) => {
    const copy = { ...r };
    delete copy.file;
    delete copy.page;
    return copy;
  };
  for (const lines of protocols) {
    const whole = parse(lines);
    const parser = lineParser('Протокол.pdf');
    let pages = 0;
    for (let at = 0; at < lines.length;) {
      const n = 1 + rnd(9);
      parser.add(lines.slice(at, at + n), ++pages);
      at += n;
    }
    const out = plain(parser.end());
    assert.deepEqual(
      [out.rows.map(bare), out.misses, out.dsq.map(bare), out.dns.map(bare)],
      [whole.rows, whole.misses, whole.dsq, whole.dns],
    );
    assert.deepEqual(
      out.missAt.map((m) => m.text),
      out.misses,
    );
    for (const kind of ['rows', 'dsq', 'dns', 'missAt']) {
      const seen = out[kind].map((r) => r.page);
      assert.ok(
        out[kind].every((r) => r.file === 'Протокол.pdf' && r.page >= 1 && r.page <= pages),
        kind,
      );
      assert.deepEqual(
        seen,
        seen.slice().sort((a, b) => a - b),
        `${kind}: pages in reading order`,
      );
    }
  }
});

// Lines gathered from the public material of real protocols: a masters protocol with surnames not in
// capitals and decimal commas, places without their full stop, a status line ending with a time.
test('a protocol of lines the row grammar cannot read: every one of them is listed', () => {
  const lines = [
    'Открытый чемпионат по плаванию среди ветеранов',
    'Бассейн 25 м',
    'Дистанция 3, Женщины, 50m Вольный стиль',
    '1 Иванова Ольга 1979 - "Дельфин" Екатеринбург 31,02',
    '2 Терехова Нина 1982 - "РеСтарт" Первоуральск 34,11',
    '3.  КУЗНЕЦОВА Анна  1985  I  Кроль  г. Омск  35.40  II  400',
    '4  СОКОЛОВА Вера  1984  Кроль  г. Омск  36.10',
    'DSQ  ВОЛКОВА Пётр  1981  II  Кроль  г. Канск  40.04',
    'Возрастная группа 40-44  1980-1984',
  ];
  const out = parse(lines);
  assert.deepEqual(
    out.rows.map((r) => [r.place, r.name, r.club, r.city, r.time, r.gotRaw]),
    [[3, 'КУЗНЕЦОВА Анна', 'Кроль', 'г. Омск', '35.40', 'II']],
  );
  assert.deepEqual(out.misses, [
    '1 Иванова Ольга 1979 - "Дельфин" Екатеринбург 31,02',
    '2 Терехова Нина 1982 - "РеСтарт" Первоуральск 34,11',
    '4  СОКОЛОВА Вера  1984  Кроль  г. Омск  36.10',
  ]);
  assert.deepEqual(
    out.dsq.map((e) => [e.name, e.club, e.city]),
    [['ВОЛКОВА Пётр', 'Кроль', 'г. Канск']],
  );
});
