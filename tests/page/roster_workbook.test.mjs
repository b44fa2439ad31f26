// The roster report: report lines and the three-sheet workbook, checked as descriptions, by openpyxl
// and by LibreOffice recalculating every formula.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { rosterFixtures } from '../fixtures/roster/make.mjs';
import { python, libreOffice, tempDir, writeBytes, cacheMismatches } from './xlsx_check.mjs';

const { Roster, rosterLines, rosterSheets, buildRosterWorkbook } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));
const BOTH_YOUTH = ['y1213', 'y1415', 'a14'];
const TITLE = 'Список спортсменов: Первенство города «Весна»';

function read(name) {
  const f = rosterFixtures().find((x) => x.name === name);
  return Roster.parseHtml(Roster.decodeBytes(f.bytes));
}
const clubList = () => read('club_list_1251.htm').athletes;
const yearList = () => read('year_list_utf8_bom.htm').athletes;

function build(athletes, ids, trainers = {}, title = TITLE) {
  const out = rosterSheets(athletes, ids, trainers, title);
  return { sheets: plain(out.sheets), res: out.res, lines: plain(out.lines) };
}

const rowValues = (sheet, n) => (sheet.rows[n - 1] || []).map((c) => (c == null ? null : c.v));

// ---- report lines

test('rosterLines: the number of teams takes the Russian plural form', () => {
  const cases = [
    [1, 'команда'],
    [2, 'команды'],
    [3, 'команды'],
    [4, 'команды'],
    [5, 'команд'],
    [11, 'команд'],
    [12, 'команд'],
    [14, 'команд'],
    [21, 'команда'],
    [22, 'команды'],
    [25, 'команд'],
    [101, 'команда'],
    [111, 'команд'],
    [112, 'команд'],
    [122, 'команды'],
    [0, 'команд'],
  ];
  for (const [n, word] of cases) {
    const res = { clubs: Array.from({ length: n }, (_, i) => ({ club: 'К' + i })), total: n, men: 0, women: 0 };
    assert.equal(rosterLines(res, {}, ['a14']).p11, `В соревнованиях участвовали ${n} ${word}.`);
  }
});

test('rosterLines: participants, coaches total and age groups', () => {
  const res = { clubs: [{ club: 'А' }, { club: 'Б' }, { club: 'В' }], total: 40, men: 22, women: 17 };
  const cases = [
    [{}, 0],
    [{ А: 2, Б: 3 }, 5],
    [{ А: 2, 'Не в таблице': 50 }, 2],
    [{ А: '4', Б: NaN, В: null }, 0],
    [
      new Map([
        ['Б', 6],
        ['Чужой', 9],
      ]),
      6,
    ],
    [null, 0],
  ];
  for (const [trainers, T] of cases) {
    const lines = rosterLines(res, trainers, ['a14']);
    assert.equal(lines.T, T, JSON.stringify(trainers));
    assert.equal(
      lines.p4,
      `Всего участников соревнований: ${40 + T} человек. Спортсменов 40 человек, в том числе 22 мужчин, ` +
        `17 женщин. Представителей, тренеров ${T} человек.`,
    );
  }
  const p5 = [
    [['a14', 'y1213'], 'Юноши (12–13 лет); Девушки (12–13 лет); Мужчины (14 лет и старше); Женщины (14 лет и старше)'],
    [['j1618'], 'Юниоры (16–18 лет); Юниорки (16–18 лет)'],
    [['j1618', 'y1415'], 'Юноши (14–15 лет); Девушки (14–15 лет); Юниоры (16–18 лет); Юниорки (16–18 лет)'],
    [[], ''],
  ];
  for (const [ids, want] of p5) assert.equal(rosterLines(res, {}, ids).p5, want, ids.join());
});

// ---- sheet descriptions

test('teams sheet: layout, club rows, totals, lines and the warning row', () => {
  const { sheets, lines } = build(clubList(), BOTH_YOUTH, { 'СШ №2': 3, 'Чужой клуб': 7 });
  assert.deepEqual(
    sheets.map((s) => s.name),
    ['П.7 Состав команд', 'П.8 Уровень подготовки', 'Спортсмены'],
  );
  const t = sheets[0];
  const heads = [
    '№',
    'Город, спортивное учреждение',
    'Мужчины',
    'Женщины',
    'Юноши 14–15',
    'Девушки 14–15',
    'Юноши 12–13',
    'Девушки 12–13',
    'Вне групп',
    'Спортсменов всего',
    'Тренеров',
    'Итого',
    'МСМК',
    'МС',
    'КМС',
    'I',
    'II',
    'III',
    'б/р',
    'Всего',
  ];
  assert.deepEqual(
    t.rows[3],
    heads.map((v) => ({ v, s: 1 })),
  );
  assert.deepEqual(t.cols, [5, 34, 10, 10, 10, 10, 10, 10, 9, 12, 10, 9, 7, 7, 7, 7, 7, 7, 7, 8]);
  assert.deepEqual(t.merges, ['A2:T2', 'B9:T9', 'B12:T12', 'B13:T13', 'B14:T14', 'B16:T16']);
  assert.deepEqual(t.heights, { 1: 26, 3: 30, 11: 30, 12: 30, 13: 30, 15: 30 });
  assert.equal(t.landscape, true);
  assert.equal(t.freeze, undefined);
  assert.deepEqual(t.rows[0], [{ v: 'Состав участвующих команд (п.7)', s: 4 }]);
  assert.deepEqual(t.rows[1], [
    {
      v:
        TITLE +
        ' · Возрастные группы: Юноши и девушки 12–13 лет; Юноши и девушки 14–15 лет; ' +
        'Мужчины и женщины 14 лет и старше',
      s: 6,
    },
  ]);

  const crit = '\'Спортсмены\'!$F:$F,"="&$B6';
  const count = (col, text) => `COUNTIFS(${crit},'Спортсмены'!$${col}:$${col},"${text}")`;
  assert.deepEqual(t.rows[5], [
    { v: 2, s: 5 },
    { v: 'СШ №2', s: 2 },
    { f: count('I', 'Мужчины'), v: 0, s: 5 },
    { f: count('I', 'Женщины'), v: 1, s: 5 },
    { f: count('I', 'Юноши 14–15'), v: 0, s: 5 },
    { f: count('I', 'Девушки 14–15'), v: 0, s: 5 },
    { f: count('I', 'Юноши 12–13'), v: 1, s: 5 },
    { f: count('I', 'Девушки 12–13'), v: 0, s: 5 },
    { f: count('I', 'вне групп'), v: 0, s: 5 },
    { f: `COUNTIFS(${crit})`, v: 2, s: 3 },
    { v: 3, s: 10 },
    { f: 'J6+K6', v: 5, s: 3 },
    ...['МСМК', 'МС', 'КМС', 'I', 'II', 'III'].map((k) => ({ f: count('H', k), v: 0, s: 5 })),
    { f: count('H', 'б/р'), v: 2, s: 5 },
    { f: 'SUM(M6:S6)', v: 2, s: 3 },
  ]);
  assert.deepEqual(rowValues(t, 5), [1, 'Дельфин & Ко', 1, 0, 0, 0, 0, 0, 1, 2, '', 2, 1, 0, 0, 0, 0, 1, 0, 2]);
  assert.deepEqual(rowValues(t, 7), [3, 'СШОР «Волна»', 1, 0, 0, 2, 1, 0, 1, 5, '', 5, 0, 1, 1, 1, 1, 0, 1, 5]);
  assert.deepEqual(rowValues(t, 8), ['', 'Итого', 2, 1, 0, 2, 2, 0, 2, 9, 3, 12, 1, 1, 1, 1, 1, 1, 3, 9]);
  assert.deepEqual(
    t.rows[7].slice(2).map((c) => [c.f, c.s]),
    heads.slice(2).map((_, k) => {
      const L = String.fromCharCode(67 + k);
      return [`SUM(${L}5:${L}7)`, 3];
    }),
  );
  assert.deepEqual(t.rows[7].slice(0, 2), [
    { v: '', s: 3 },
    { v: 'Итого', s: 3 },
  ]);
  assert.deepEqual(t.rows[8], [
    { v: '', s: 0 },
    { v: 'Жёлтые ячейки «Тренеров» заполняются вручную, «Итого» пересчитается само.', s: 6 },
  ]);
  assert.deepEqual(t.rows[10], [{ v: 'Строки для отчёта', s: 7 }]);
  const sex = (s) => `COUNTIF('Спортсмены'!$C:$C,"${s}")`;
  assert.deepEqual(t.rows[11], [
    { v: 'п.4', s: 7 },
    {
      f:
        `"Всего участников соревнований: "&(J8+K8)&" человек. Спортсменов "&J8&" человек, в том числе "&${sex('М')}&" мужчин, "&` +
        `${sex('Ж')}&" женщин. Представителей, тренеров "&K8&" человек."`,
      v: 'Всего участников соревнований: 12 человек. Спортсменов 9 человек, в том числе 5 мужчин, 3 женщин. Представителей, тренеров 3 человек.',
      s: 8,
    },
  ]);
  assert.equal(lines.p4, t.rows[11][1].v);
  assert.deepEqual(t.rows[12], [
    { v: 'п.5', s: 7 },
    { v: lines.p5, s: 8 },
  ]);
  const C = 'COUNTA(B5:B7)';
  assert.deepEqual(t.rows[13], [
    { v: 'п.11', s: 7 },
    {
      f:
        `"В соревнованиях участвовали "&${C}&" "&IF(AND(MOD(${C},10)=1,MOD(${C},100)<>11),"команда",IF(AND(MOD(${C},10)>=2,` +
        `MOD(${C},10)<=4,OR(MOD(${C},100)<10,MOD(${C},100)>=20)),"команды","команд"))&"."`,
      v: 'В соревнованиях участвовали 3 команды.',
      s: 8,
    },
  ]);
  assert.deepEqual(t.rows[15], [
    { v: '', s: 0 },
    {
      v:
        'Внимание: 2 спортсменов не попали ни в одну выбранную группу (столбец «Вне групп»). ' +
        'В п.8 они не учтены. Список — на листе «Спортсмены», фильтр «вне групп».',
      s: 6,
    },
  ]);
  assert.equal(t.rows.length, 16);
});

test('teams sheet: group columns follow the ticked groups, oldest first', () => {
  const cases = [
    [
      ['y1213', 'y1415'],
      ['Юноши 14–15', 'Девушки 14–15', 'Юноши 12–13', 'Девушки 12–13'],
    ],
    [['y1415'], ['Юноши', 'Девушки']],
    [
      ['y1213', 'j1618', 'a14', 'y1415'],
      ['Мужчины', 'Женщины', 'Юниоры', 'Юниорки', 'Юноши 14–15', 'Девушки 14–15', 'Юноши 12–13', 'Девушки 12–13'],
    ],
    [
      ['y1213', 'a14'],
      ['Мужчины', 'Женщины', 'Юноши', 'Девушки'],
    ],
  ];
  const list = clubList();
  for (const [ids, cols] of cases) {
    const { sheets } = build(list, ids);
    const heads = sheets[0].rows[3].map((c) => c.v);
    assert.deepEqual(heads.slice(2, 2 + cols.length), cols, ids.join());
    assert.equal(heads[2 + cols.length], 'Вне групп', ids.join());
    for (const a of list) assert.ok(a.groupCol === '' || cols.includes(a.groupCol), `${ids.join()}: ${a.groupCol}`);
  }
});

test('teams sheet: no athlete outside the groups, nobody without a rank', () => {
  const list = clubList().filter((a) => a.rank !== 'б/р' && a.sex && a.age >= 12);
  const { sheets, res } = build(list, ['y1213', 'y1415', 'a14'], {}, '');
  assert.equal(res.outside.length, 0);
  const t = sheets[0];
  const heads = t.rows[3].map((c) => c.v);
  assert.deepEqual(heads, [
    '№',
    'Город, спортивное учреждение',
    'Мужчины',
    'Женщины',
    'Юноши 14–15',
    'Девушки 14–15',
    'Юноши 12–13',
    'Девушки 12–13',
    'Спортсменов всего',
    'Тренеров',
    'Итого',
    'МСМК',
    'МС',
    'КМС',
    'I',
    'II',
    'Всего',
  ]);
  assert.equal(
    t.rows[1][0].v,
    'Возрастные группы: Юноши и девушки 12–13 лет; Юноши и девушки 14–15 лет; Мужчины и женщины 14 лет и старше',
  );
  const tr = 5 + res.clubs.length;
  assert.equal(t.rows.length, tr + 6, 'the report lines are the last rows: no warning row');
  assert.ok(!JSON.stringify(t).includes('Внимание'));
  assert.ok(!JSON.stringify(t).includes('вне групп'));
  const level = sheets[1];
  assert.deepEqual(
    level.rows.slice(4, 10).map((r) => r[0].v),
    ['ЗМС, МСМК', 'МС', 'КМС', 'I р.', 'II р.', 'III р.'],
  );
  assert.deepEqual(rowValues(level, 11), ['Итого', 2, 0, '', '', 1, 2, 5]);
  assert.deepEqual(level.merges, ['A2:H2', 'A13:H13']);
});

test('teams sheet: the coaches cells', () => {
  const list = clubList();
  const plainRun = build(list, BOTH_YOUTH, {});
  const withTwo = build(list, BOTH_YOUTH, { 'Дельфин & Ко': 2 });
  const outsider = build(list, BOTH_YOUTH, { 'Нет такого клуба': 4, constructor: 5 });
  const club = (b) => b.sheets[0].rows[4];
  assert.deepEqual(club(plainRun)[10], { v: '', s: 10 });
  assert.deepEqual(club(plainRun)[11], { f: 'J5+K5', v: 2, s: 3 });
  assert.deepEqual(club(withTwo)[10], { v: 2, s: 10 });
  assert.deepEqual(club(withTwo)[11], { f: 'J5+K5', v: 4, s: 3 });
  assert.deepEqual(rowValues(withTwo.sheets[0], 8).slice(9, 12), [9, 2, 11]);
  assert.equal(withTwo.lines.T, 2);
  assert.deepEqual(outsider.sheets, plainRun.sheets, 'an entry for a club not in the counts changes nothing');
  assert.deepEqual(outsider.lines, plainRun.lines);
});

test('clause-8 sheet: rank rows, used columns and totals', () => {
  const { sheets } = build(clubList(), BOTH_YOUTH);
  const s = sheets[1];
  assert.equal(s.name, 'П.8 Уровень подготовки');
  assert.deepEqual(s.cols, [20, 11, 11, 11, 11, 11, 11, 10]);
  assert.deepEqual(s.merges, ['A2:H2', 'A14:H14']);
  assert.deepEqual(s.heights, { 1: 26 });
  assert.equal(s.landscape, true);
  assert.deepEqual(s.rows[0], [{ v: 'Уровень подготовки спортсменов (п.8)', s: 4 }]);
  assert.deepEqual(s.rows[1], [
    {
      v: 'Возрастные группы: Юноши и девушки 12–13 лет; Юноши и девушки 14–15 лет; Мужчины и женщины 14 лет и старше',
      s: 6,
    },
  ]);
  assert.deepEqual(
    s.rows[3],
    ['Разряд', 'Мужчины', 'Женщины', 'Юниоры', 'Юниорки', 'Юноши', 'Девушки', 'Всего'].map((v) => ({ v, s: 1 })),
  );
  const want = [
    ['ЗМС, МСМК', 1, 0, '', '', 0, 0, 1],
    ['МС', 1, 0, '', '', 0, 0, 1],
    ['КМС', 0, 0, '', '', 0, 1, 1],
    ['I р.', 0, 0, '', '', 1, 0, 1],
    ['II р.', 0, 0, '', '', 0, 1, 1],
    ['III р.', 0, 0, '', '', 0, 0, 0],
    ['Без разряда / юн.', 0, 1, '', '', 1, 0, 2],
    ['Итого', 2, 1, '', '', 2, 2, 7],
  ];
  want.forEach((values, i) => assert.deepEqual(rowValues(s, 5 + i), values, values[0]));
  assert.deepEqual(s.rows[4][1], {
    f: 'COUNTIFS(\'Спортсмены\'!$H:$H,"МСМК",\'Спортсмены\'!$J:$J,"Мужчины")',
    v: 1,
    s: 5,
  });
  assert.deepEqual(s.rows[10][5], {
    f: 'COUNTIFS(\'Спортсмены\'!$H:$H,"б/р",\'Спортсмены\'!$J:$J,"Юноши")',
    v: 1,
    s: 5,
  });
  assert.deepEqual(s.rows[4][3], { v: '', s: 5 });
  assert.deepEqual(
    s.rows[4].map((c) => c.s),
    [2, 5, 5, 5, 5, 5, 5, 3],
  );
  assert.deepEqual(s.rows[6][7], { f: 'SUM(B7:G7)', v: 1, s: 3 });
  assert.deepEqual(s.rows[11], [
    { v: 'Итого', s: 3 },
    { f: 'SUM(B5:B11)', v: 2, s: 3 },
    { f: 'SUM(C5:C11)', v: 1, s: 3 },
    { v: '', s: 3 },
    { v: '', s: 3 },
    { f: 'SUM(F5:F11)', v: 2, s: 3 },
    { f: 'SUM(G5:G11)', v: 2, s: 3 },
    { f: 'SUM(H5:H11)', v: 7, s: 3 },
  ]);
  assert.deepEqual(s.rows[13], [{ v: 'Столбцы невыбранных групп оставлены пустыми, как в форме отчёта.', s: 6 }]);
});

test('clause-8 sheet with only men and women ticked', () => {
  const s = build(clubList(), ['a14']).sheets[1];
  for (let n = 5; n <= 12; n++) {
    const row = s.rows[n - 1];
    assert.ok(row[1].f && row[2].f, `row ${n}: men and women are formulas`);
    for (let c = 3; c <= 6; c++) assert.deepEqual(row[c], { v: '', s: row[0].s === 3 ? 3 : 5 }, `row ${n} column ${c}`);
    assert.ok(row[7].f);
  }
  assert.deepEqual(rowValues(s, 12), ['Итого', 2, 3, '', '', '', '', 5]);
});

test('list sheet: every athlete sorted by club and name', () => {
  const list = clubList();
  const { sheets } = build(list, ['y1415']);
  const s = sheets[2];
  assert.equal(s.name, 'Спортсмены');
  assert.deepEqual(s.cols, [5, 30, 6, 12, 8, 30, 10, 10, 18, 12]);
  assert.equal(s.freeze, 'A2');
  assert.equal(s.autoFilter, 'A1:J10');
  assert.equal(s.landscape, undefined);
  assert.deepEqual(
    s.rows[0],
    [
      '№',
      'Фамилия, Имя',
      'Пол',
      'Дата рожд.',
      'Возраст',
      'Клуб',
      'Разряд (заявка)',
      'Разряд',
      'Группа',
      'Столбец п.8',
    ].map((v) => ({ v, s: 1 })),
  );
  const age = list.find((a) => a.name === 'ЗАЙЦЕВА, Ольга').age;
  const want = [
    [1, 'ОРЛОВА, Вера', '', '08.08.2009', 16, 'Дельфин & Ко', 'III', 'III', 'вне групп', ''],
    [2, 'СМИРНОВ, Олег', 'М', '07.07.2000', 25, 'Дельфин & Ко', 'ЗМС', 'МСМК', 'вне групп', ''],
    [3, 'БЕЛОВ, Антон', 'М', '03.03.2012', 13, 'СШ №2', 'б/р', 'б/р', 'вне групп', ''],
    [4, 'ЗАЙЦЕВА, Ольга', 'Ж', '11.11.2007', age, 'СШ №2', '', 'б/р', 'вне групп', ''],
    [5, 'ЁЛКИН, Фёдор', 'М', '05.05.2014', 11, 'СШОР «Волна»', '1ю', 'б/р', 'вне групп', ''],
    [6, 'ИВАНОВ, Иван', 'М', '12.03.2012', 13, 'СШОР «Волна»', 'I р.', 'I', 'вне групп', ''],
    [7, 'КУЗНЕЦОВ, Пётр', 'М', '30.09.2008', 17, 'СШОР «Волна»', 'МС', 'МС', 'вне групп', ''],
    [8, 'ПЕТРОВА, Анна', 'Ж', '01.02.2011', 14, 'СШОР «Волна»', 'КМС', 'КМС', 'Девушки', 'Девушки'],
    [9, 'СИДОРОВА, Мария', 'Ж', '15.06.2010', 15, 'СШОР «Волна»', '2', 'II', 'Девушки', 'Девушки'],
  ];
  want.forEach((values, i) => assert.deepEqual(rowValues(s, 2 + i), values));
  assert.deepEqual(
    s.rows[1].map((c) => c.s),
    [5, 2, 5, 5, 5, 2, 5, 5, 2, 5],
  );
  const noAge = build([{ ...list[0], age: null }], ['a14']).sheets[2];
  assert.deepEqual(noAge.rows[1][4], { v: '', s: 5 });
});

test('buildRosterWorkbook returns the bytes, the counts and the lines', () => {
  const list = clubList();
  const out = buildRosterWorkbook(list, BOTH_YOUTH, { 'СШ №2': 1 }, TITLE);
  const bytes = Buffer.from(out.bytes);
  assert.equal(bytes.readUInt32LE(0), 0x04034b50);
  assert.equal(out.res.total, 9);
  assert.equal(out.lines.T, 1);
  assert.equal(list[0].groupCol, 'Юноши 12–13', "the athletes' groups are re-assigned");
  assert.deepEqual(plain(out.lines), plain(rosterLines(out.res, { 'СШ №2': 1 }, BOTH_YOUTH)));
});

// ---- a real spreadsheet program

const cases = {};
let recalculated;
let layout;

before(() => {
  const dir = tempDir('brantelo-roster-');
  const club = clubList();
  const moved = club.map((a) => ({ ...a }));
  moved.find((a) => a.name === 'ПЕТРОВА, Анна').club = 'Дельфин & Ко';
  const noClub = club.map((a) => ({ ...a }));
  noClub.find((a) => a.name === 'БЕЛОВ, Антон').club = '';
  const reranked = club.map((a) => ({ ...a }));
  reranked.find((a) => a.name === 'БЕЛОВ, Антон').rank = 'II';
  const defs = {
    bothYouth: [club, BOTH_YOUTH, { 'СШ №2': 3, 'Чужой клуб': 7 }, TITLE],
    oneYouth: [club, ['y1415'], {}, TITLE],
    adults: [club, ['a14'], { 'Дельфин & Ко': 2 }, ''],
    inside: [
      club.filter((a) => a.rank !== 'б/р' && a.sex && a.age >= 12),
      ['y1213', 'y1415', 'j1618', 'a14'],
      { 'СШОР «Волна»': 1 },
      TITLE,
    ],
    yearList: [yearList(), ['y1213', 'y1415', 'j1618', 'a14'], {}, 'Список участников'],
    moved: [moved, BOTH_YOUTH, { 'СШ №2': 3 }, TITLE],
    reranked: [reranked, BOTH_YOUTH, { 'СШ №2': 3 }, TITLE],
    // An athlete whose list gives no club: the club row counts that athlete alone, not every blank cell.
    noClub: [noClub, BOTH_YOUTH, {}, TITLE],
  };
  for (const [name, args] of Object.entries(defs)) {
    const out = buildRosterWorkbook(...args);
    cases[name] = { sheets: plain(rosterSheets(...args).sheets), file: writeBytes(dir, name + '.xlsx', out.bytes) };
  }
  // Edits in the list sheet of the first workbook: a club and a rank changed by hand.
  const listRow = (name) => 2 + cases.bothYouth.sheets[2].rows.slice(1).findIndex((r) => r[1].v === name);
  const jobs = Object.values(cases).map((c) => ({ file: c.file }));
  jobs.push({ file: cases.bothYouth.file, set: [['Спортсмены', 'F' + listRow('ПЕТРОВА, Анна'), 'Дельфин & Ко']] });
  jobs.push({ file: cases.bothYouth.file, set: [['Спортсмены', 'H' + listRow('БЕЛОВ, Антон'), 'II']] });
  recalculated = libreOffice(jobs).map((r) => r.sheets);
  layout = JSON.parse(
    python(
      `
import sys, json, openpyxl
out = {}
for path in json.loads(sys.stdin.read()):
    wb = openpyxl.load_workbook(path)
    book = {}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                cells[c.coordinate] = [c.font.b, c.font.i, c.font.sz, c.font.color.rgb if c.font.color else None,
                    c.fill.fgColor.rgb if c.fill.fill_type else None, c.border.left.style]
        book[ws.title] = {"merges": sorted(str(m) for m in ws.merged_cells.ranges),
            "widths": [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(ws.max_column)],
            "heights": {str(k - 1): v.height for k, v in ws.row_dimensions.items() if v.height},
            "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref, "orientation": ws.page_setup.orientation, "cells": cells}
    out[path] = book
print(json.dumps(out))
`,
      JSON.stringify(Object.values(cases).map((c) => c.file)),
    ),
  );
});

test('LibreOffice recalculates every formula to its cached value', () => {
  const names = Object.keys(cases);
  names.forEach((name, i) => {
    assert.deepEqual(cacheMismatches(cases[name].sheets, recalculated[i]), [], name);
    const formulas = cases[name].sheets.flatMap((s) => s.rows.flat().filter((c) => c && c.f)).length;
    assert.ok(formulas > 50, `${name}: ${formulas} formulas checked`);
  });
  assert.equal(recalculated[0]['П.7 Состав команд'].K6, 3, 'coaches entered by hand');
  assert.equal(
    recalculated[2]['П.7 Состав команд'].B12,
    'Всего участников соревнований: 11 человек. Спортсменов 9 человек, ' +
      'в том числе 5 мужчин, 3 женщин. Представителей, тренеров 2 человек.',
  );
});

test('changing a club or a rank in the list moves the clause-7 and clause-8 counts', () => {
  const n = Object.keys(cases).length;
  const byClub = recalculated[n];
  const byRank = recalculated[n + 1];
  const before = cacheMismatches(cases.bothYouth.sheets, byClub);
  assert.deepEqual(
    before.map((m) => m.at).sort(),
    ['F5', 'F7', 'J5', 'J7', 'L5', 'L7', 'O5', 'O7', 'T5', 'T7'].sort(),
    'the moved athlete leaves one club row and joins another',
  );
  for (const [label, got, want] of [
    ['club', byClub, cases.moved],
    ['rank', byRank, cases.reranked],
  ]) {
    for (const sheet of ['П.7 Состав команд', 'П.8 Уровень подготовки']) {
      assert.deepEqual(
        cacheMismatches(
          want.sheets.filter((s) => s.name === sheet),
          got,
        ),
        [],
        `${label}: ${sheet}`,
      );
    }
  }
  assert.equal(byRank['П.8 Уровень подготовки'].F11, 0, 'one boy fewer without a rank');
  assert.equal(byRank['П.8 Уровень подготовки'].F9, 1, 'one more boy with rank II');
  assert.equal(byRank['П.7 Состав команд'].Q6, 1);
  assert.equal(byRank['П.7 Состав команд'].S6, 1);
});

test('openpyxl reads the merges, widths, heights and styles of the roster workbook', () => {
  for (const [name, c] of Object.entries(cases)) {
    const book = layout[c.file];
    for (const sheet of c.sheets) {
      const got = book[sheet.name];
      assert.deepEqual(got.merges, [...(sheet.merges || [])].sort(), `${name} ${sheet.name} merges`);
      assert.deepEqual(got.widths.slice(0, sheet.cols.length), sheet.cols, `${name} ${sheet.name} widths`);
      assert.deepEqual(
        got.heights,
        Object.fromEntries(Object.entries(sheet.heights || {}).map(([k, v]) => [k, v])),
        `${name} ${sheet.name} heights`,
      );
      assert.equal(got.freeze, sheet.freeze || null);
      assert.equal(got.filter, sheet.autoFilter || null);
      assert.equal(got.orientation, sheet.landscape ? 'landscape' : null);
    }
  }
  const cells = layout[cases.bothYouth.file]['П.7 Состав команд'].cells;
  const STYLE = {
    1: [true, false, 10, null, 'FFDCE6F1', 'thin'],
    3: [true, false, 10, null, 'FFF2F2F2', 'thin'],
    4: [true, false, 13, null, null, null],
    5: [false, false, 10, null, null, 'thin'],
    6: [false, true, 9, 'FF595959', null, null],
    7: [true, false, 10, null, null, null],
    8: [false, false, 10, null, null, 'thin'],
    10: [false, false, 10, 'FF0000FF', 'FFFFF2CC', 'thin'],
  };
  const want = { A1: 4, A2: 6, C4: 1, C5: 5, J5: 3, K5: 10, K6: 10, B9: 6, A11: 7, B12: 8, B16: 6 };
  for (const [ref, s] of Object.entries(want)) assert.deepEqual(cells[ref], STYLE[s], ref);
});
