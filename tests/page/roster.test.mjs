// Athlete lists: decoding, reading the loose tables, age groups and counts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { rosterFixtures, encode1251, CLUB_LIST_TEXT } from '../fixtures/roster/make.mjs';

const { Roster } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));
const fixture = (name) => rosterFixtures().find((f) => f.name === name).bytes;
const THIS_YEAR = new Date().getFullYear();
const utf8 = (s) => new Uint8Array(Buffer.from(s, 'utf8'));

// ---- decoding

test('decodeBytes reads each fixture as the text it was written from', () => {
  const source = (meta) => new TextDecoder().decode(fixture('club_list_utf8.htm')).replace('charset=utf-8', meta);
  const cases = [
    ['club_list_utf8.htm', source('charset=utf-8')],
    ['club_list_1251.htm', source('charset=windows-1251')],
    [
      'club_list_1251_undeclared.htm',
      source('').replace('<meta http-equiv="Content-Type" content="text/html; ">\n', ''),
    ],
  ];
  for (const [name, want] of cases) {
    const got = Roster.decodeBytes(fixture(name));
    assert.equal(got, want, name);
    assert.ok(!got.includes('\uFFFD'), name);
  }
  const bom = Roster.decodeBytes(fixture('year_list_utf8_bom.htm'));
  assert.ok(bom.startsWith('<!DOCTYPE'), 'the byte-order mark is dropped');
  assert.ok(bom.includes('ГРОМОВА, Ия'));
});

test('decodeBytes: charset labels, the replacement-character rule and odd input', () => {
  const cyr = 'Привет, мир! Съешь ещё этих мягких французских булок.';
  const koi8 = new Uint8Array([0xf0, 0xd2, 0xc9, 0xd7, 0xc5, 0xd4]); // "Привет" in KOI8-R
  const bad = (n) => new Uint8Array([...Buffer.from('<p>'), ...new Array(n).fill(0xff), ...Buffer.from(' ok')]);
  const cases = [
    ['declared CP1251 in quotes', encode1251(`<meta charset="CP1251">${cyr}`), `<meta charset="CP1251">${cyr}`],
    [
      'label with 1251 inside',
      encode1251(`<meta content="charset = 'x-cp1251'">${cyr}`),
      `<meta content="charset = 'x-cp1251'">${cyr}`,
    ],
    ['another declared charset', new Uint8Array([...Buffer.from('charset=KOI8-R '), ...koi8]), 'charset=KOI8-R Привет'],
    ['unsupported label falls back to UTF-8', utf8(`charset=x-nonsense ${cyr}`), `charset=x-nonsense ${cyr}`],
    ['windows-1251 declared as utf-8', encode1251(`<meta charset=utf-8>${cyr}`), `<meta charset=utf-8>${cyr}`],
    ['undeclared windows-1251', encode1251(cyr), cyr],
    ['20 replacement characters stay UTF-8', bad(20), '<p>' + '\uFFFD'.repeat(20) + ' ok'],
    ['21 replacement characters: windows-1251', bad(21), '<p>' + 'я'.repeat(21) + ' ok'],
    ['an ArrayBuffer', utf8('ёж').buffer, 'ёж'],
    ['not bytes at all', null, ''],
    ['a string', 'text', ''],
  ];
  for (const [label, bytes, want] of cases) assert.equal(Roster.decodeBytes(bytes), want, label);
});

test('the charset is looked for in the first 4096 bytes only', () => {
  const text = ' '.repeat(4090) + '<meta charset=windows-1251>' + 'Ёж';
  const late = utf8(text);
  assert.equal(Roster.decodeBytes(late), text);
  const early = encode1251(' '.repeat(4060) + '<meta charset=windows-1251>' + 'Ёж');
  assert.ok(Roster.decodeBytes(early).endsWith('Ёж'));
});

// ---- reading the lists

const HEAD = '<table><tr><th>Фамилия, Имя<th>Пол<th>Возраст<th>Клуб<th>Разряд\n';

function rec(name, sex, dob, year, age, club, rankRaw, rank) {
  return { name, sex, dob, year, age, club, rankRaw, rank };
}

test('parseHtml reads the two-page club list with every record and the title', () => {
  const Y = THIS_YEAR;
  const want = {
    title: 'Список спортсменов: Первенство города «Весна»',
    athletes: [
      rec('ИВАНОВ, Иван', 'М', '12.03.2012', 2012, 13, 'СШОР «Волна»', 'I р.', 'I'),
      rec('ПЕТРОВА, Анна', 'Ж', '01.02.2011', 2011, 14, 'СШОР «Волна»', 'КМС', 'КМС'),
      rec('СИДОРОВА, Мария', 'Ж', '15.06.2010', 2010, 15, 'СШОР «Волна»', '2', 'II'),
      rec('КУЗНЕЦОВ, Пётр', 'М', '30.09.2008', 2008, 17, 'СШОР «Волна»', 'МС', 'МС'),
      rec('ЁЛКИН, Фёдор', 'М', '05.05.2014', 2014, 11, 'СШОР «Волна»', '1ю', 'б/р'),
      rec('СМИРНОВ, Олег', 'М', '07.07.2000', 2000, 25, 'Дельфин & Ко', 'ЗМС', 'МСМК'),
      rec('ОРЛОВА, Вера', '', '08.08.2009', 2009, 16, 'Дельфин & Ко', 'III', 'III'),
      rec('ЗАЙЦЕВА, Ольга', 'Ж', '11.11.2007', 2007, Y - 2007, 'СШ №2', '', 'б/р'),
      rec('БЕЛОВ, Антон', 'М', '03.03.2012', 2012, 13, 'СШ №2', 'б/р', 'б/р'),
    ],
  };
  for (const name of ['club_list_utf8.htm', 'club_list_1251.htm', 'club_list_1251_undeclared.htm']) {
    assert.deepEqual(plain(Roster.parseHtml(Roster.decodeBytes(fixture(name)))), want, name);
  }
  assert.deepEqual(plain(Roster.parseHtml(CLUB_LIST_TEXT)), want);
});

test('parseHtml reads a list with the year of birth only', () => {
  const got = plain(Roster.parseHtml(Roster.decodeBytes(fixture('year_list_utf8_bom.htm'))));
  assert.deepEqual(got, {
    title: 'Список участников',
    athletes: [
      rec('ГРОМОВ, Илья', 'М', '', 2010, THIS_YEAR - 2010, 'Юность', '1', 'I'),
      rec('ГРОМОВА, Ия', 'Ж', '', 2013, THIS_YEAR - 2013, 'Юность', 'I юн.', 'б/р'),
      rec('ЛИСИН, Лев', 'Ж', '', null, null, 'Юность', 'КМС', 'КМС'),
    ],
  });
});

test('three athletes in one row: the i-th line of every cell is the i-th athlete', () => {
  const html = HEAD + '<tr><td>А, а<br>Б, б<br />В, в<td>М<BR>Ж<br/>М<td>10<br>11<td>К1<br>К2<br>К3<td>КМС<br><br>III';
  assert.deepEqual(plain(Roster.parseHtml(html).athletes), [
    rec('А, а', 'М', '', null, 10, 'К1', 'КМС', 'КМС'),
    rec('Б, б', 'Ж', '', null, 11, 'К2', '', 'б/р'),
    rec('В, в', 'М', '', null, null, 'К3', 'III', 'III'),
  ]);
});

test('cell text: tags, character references and white space', () => {
  const cases = [
    ['<b>ОЛЕГОВ</b>, <i>Олег</i>', 'ОЛЕГОВ, Олег'],
    ['&#1040;&#X411;&#x0412;, Г', 'АБВ, Г'],
    ['Д &amp; Е, &quot;Ж&quot; &apos;З&apos;', 'Д & Е, "Ж" \'З\''],
    ['&LAQUO;К&raquo;, Л', '«К», Л'],
    ['&lt;b&gt;М&lt;/b&gt;, Н', '<b>М</b>, Н'],
    ['&amp;lt;О, П', '&lt;О, П'],
    ['Р &copy; &unknown;, С', 'Р &copy; &unknown;, С'],
    ['&#12ab; Т, У', '&#12ab; Т, У'],
    ['Ф\t\u00a0 &nbsp;Х  ,  Ц', 'Ф Х, Ц'],
    // White space is the Unicode set: U+0085 and U+2003 are spaces, the byte-order mark U+FEFF is not.
    ['Ч\u0085,\u2003Ш\u0085', 'Ч, Ш'],
    ['\ufeffЩ, Э', '\ufeffЩ, Э'],
  ];
  for (const [cell, name] of cases) {
    const got = Roster.parseHtml(HEAD + `<tr><td>${cell}<td>М<td>12<td>Клуб<td>`).athletes;
    assert.equal(got.length, 1, cell);
    assert.equal(got[0].name, name, cell);
  }
});

// Throwing is the intended behaviour here, the one exception to "never throw": a reference whose number
// is no Unicode character makes the reading of the file fail, and the caller reports it as unreadable.
test('an invalid numeric character reference makes parseHtml throw', () => {
  for (const ref of ['&#x110000;', '&#xD800;', '&#xdfff;', '&#1114112;', '&#99999999999999999999;']) {
    assert.throws(
      () => Roster.parseHtml(HEAD + `<tr><td>ИКС${ref}, Игрек<td>М<td>12<td>Клуб<td>`),
      /ссылка на символ/,
      ref,
    );
  }
  assert.equal(
    Roster.parseHtml(HEAD + '<tr><td>Я&#x10FFFF;, я<td>М<td>12<td>Клуб<td>').athletes[0].name,
    'Я\u{10FFFF}, я',
  );
});

test('a reference to a character no document text can hold reads as the replacement character', () => {
  const cases = [
    ['&#xFFFF;', '\ufffd'],
    ['&#xfffe;', '\ufffd'],
    ['&#65535;', '\ufffd'],
    ['&#0;', '\ufffd'],
    ['&#x1;', '\ufffd'],
    ['&#x1F;', '\ufffd'],
    ['&#11;', '\ufffd'],
    ['&#9;', ' '],
    ['&#xFFFD;', '\ufffd'],
    ['&#xFDD0;', '\ufdd0'],
    ['&#x7F;', '\x7f'],
  ];
  for (const [ref, want] of cases) {
    const got = Roster.parseHtml(HEAD + `<tr><td>ИКС${ref}Я, Игрек<td>М<td>12<td>Клуб${ref}Х<td>`).athletes[0];
    assert.deepEqual([got.name, got.club], [`ИКС${want}Я, Игрек`, `Клуб${want}Х`], ref);
  }
});

test('heading rows: repeated, replaced, and never athletes; rows before a heading are skipped', () => {
  const html =
    '<table><tr><td>ДО, Заголовка<td>М<td>12<td>Клуб\n' +
    '<tr><td>Имя<td>Пол<td>Клуб\n' +
    '<tr><td>ПЕРВЫЙ, Один<td>Ж<td>Клуб А\n' +
    '<tr><td>Клуб<td>Возраст<td>Фамилия, Имя<td>Пол\n' +
    '<tr><td>Клуб Б<td>14<td>ВТОРОЙ, Два<td>М\n' +
    '<tr><td>Клуб Б<td>14\n' +
    '<tr><td>Пол<td>Клуб\n' +
    '<tr><td>Клуб В<td>15<td>ТРЕТИЙ, Три<td>Ж\n' +
    '<tr><td>Клуб Г<td>16<td>Итого 3 спортсмена\n' +
    '</table><tr><td>Клуб Д<td>17<td>ПОСЛЕ, Таблицы<td>М';
  assert.deepEqual(plain(Roster.parseHtml(html).athletes), [
    rec('ПЕРВЫЙ, Один', 'Ж', '', null, null, 'Клуб А', '', 'б/р'),
    rec('ВТОРОЙ, Два', 'М', '', null, 14, 'Клуб Б', '', 'б/р'),
    rec('ТРЕТИЙ, Три', 'Ж', '', null, 15, 'Клуб В', '', 'б/р'),
    rec('ПОСЛЕ, Таблицы', 'М', '', null, 17, 'Клуб Д', '', 'б/р'),
  ]);
});

test('header keys: patterns, first free key per cell, and the data fields they feed', () => {
  const html =
    '<table><tr><td>ФИО<td>Sex<td>Д.р.<td>Г.р.<td>Team<td>Лицензия<td>Разряд<td>Age\n' +
    '<tr><td>ЛЕТОВ, Лёва<td>female<td>без даты<td>1999 г. / 2000<td> Клуб \t Ы <td>КМС<td>МС<td> +21 год\n' +
    '<tr><td>ЛЕТОВ, Лёва<td>w<td>без даты<td>1998<td>Клуб Ы<td>МС<td>МС<td>-3\n' +
    '<tr><td>ЗИМИН, Зиновий<td>x<td>1.1.2001 <td>1990<td>Клуб Ы<td><td><td>возраст?\n';
  assert.deepEqual(plain(Roster.parseHtml(html).athletes), [
    rec('ЛЕТОВ, Лёва', 'Ж', 'без даты', 1999, 21, 'Клуб Ы', 'КМС', 'КМС'),
    rec('ЗИМИН, Зиновий', '', '1.1.2001', 2001, THIS_YEAR - 2001, 'Клуб Ы', '', 'б/р'),
  ]);
});

test('parseHtml on text that is no athlete list', () => {
  for (const input of ['', '<p>Протокол</p>', HEAD + '<tr><td>Без запятой<td>М<td>12<td>Клуб', null, 42]) {
    assert.deepEqual(plain(Roster.parseHtml(input)), { athletes: [], title: '' }, String(input));
  }
});

test('normSex and normRank', () => {
  const sexes = [
    ['М', 'М'],
    [' m ', 'М'],
    ['муж.', 'М'],
    ['Male', 'М'],
    ['ж', 'Ж'],
    ['F', 'Ж'],
    ['w', 'Ж'],
    ['Жен', 'Ж'],
    ['', ''],
    ['?', ''],
    ['X', ''],
    [null, ''],
  ];
  for (const [input, want] of sexes) assert.equal(Roster.normSex(input), want, String(input));
  const ranks = [
    ['I р.', 'I'],
    ['1', 'I'],
    ['КМС', 'КМС'],
    ['ЗМС', 'МСМК'],
    ['1ю', 'б/р'],
    ['б/р', 'б/р'],
    ['', 'б/р'],
    ['мсмк', 'МСМК'],
    ['ЗМС, МСМК', 'МСМК'],
    [' м с ', 'МС'],
    ['2', 'II'],
    ['3 р', 'III'],
    ['ii р.', 'II'],
    ['III', 'III'],
    ['III юн.', 'б/р'],
    ['Р', 'б/р'],
    ['кмср', 'КМС'],
    [undefined, 'б/р'],
  ];
  for (const [input, want] of ranks) assert.equal(Roster.normRank(input), want, String(input));
});

// ---- groups and counts

test('the fixed tables', () => {
  assert.deepEqual(plain(Roster.GROUPS.map((g) => [g.id, g.title, g.m, g.f, g.min, g.max, g.p8m, g.p8f, g.ages])), [
    ['y1213', 'Юноши и девушки 12–13 лет', 'Юноши', 'Девушки', 12, 13, 'Юноши', 'Девушки', '12–13'],
    ['y1415', 'Юноши и девушки 14–15 лет', 'Юноши', 'Девушки', 14, 15, 'Юноши', 'Девушки', '14–15'],
    ['j1618', 'Юниоры и юниорки 16–18 лет', 'Юниоры', 'Юниорки', 16, 18, 'Юниоры', 'Юниорки', '16–18'],
    ['a14', 'Мужчины и женщины 14 лет и старше', 'Мужчины', 'Женщины', 14, 200, 'Мужчины', 'Женщины', '14+'],
  ]);
  assert.deepEqual(plain(Roster.P8_COLS), ['Мужчины', 'Женщины', 'Юниоры', 'Юниорки', 'Юноши', 'Девушки']);
  assert.deepEqual(plain(Roster.RANK_ROWS), [
    { key: 'МСМК', row: 'ЗМС, МСМК', col: 'МСМК' },
    { key: 'МС', row: 'МС', col: 'МС' },
    { key: 'КМС', row: 'КМС', col: 'КМС' },
    { key: 'I', row: 'I р.', col: 'I' },
    { key: 'II', row: 'II р.', col: 'II' },
    { key: 'III', row: 'III р.', col: 'III' },
    { key: 'б/р', row: 'Без разряда / юн.', col: 'б/р' },
  ]);
});

test('the clause-7 group columns: oldest first, and the youth groups named by their ages only when both are ticked', () => {
  const cases = [
    [['y1213'], ['Юноши', 'Девушки']],
    [
      ['a14', 'y1213'],
      ['Мужчины', 'Женщины', 'Юноши', 'Девушки'],
    ],
    [
      ['y1213', 'y1415', 'j1618'],
      ['Юниоры', 'Юниорки', 'Юноши 14–15', 'Девушки 14–15', 'Юноши 12–13', 'Девушки 12–13'],
    ],
    [[], []],
    ['y1213', []],
    [null, []],
  ];
  for (const [ids, want] of cases) assert.deepEqual(plain(Roster.groupColumns(ids)), want, JSON.stringify(ids));
  // Each athlete's column is one of them.
  const athletes = [12, 14, 17].flatMap((age) => ['М', 'Ж'].map((sex) => ({ age, sex, club: 'К', rank: 'I' })));
  const ids = ['y1213', 'y1415', 'j1618'];
  Roster.compute(athletes, ids);
  assert.deepEqual(athletes.map((a) => a.groupCol).sort(), plain(Roster.groupColumns(ids)).sort());
});

test('suggestGroups', () => {
  const ages = (...xs) => xs.map((age) => ({ age }));
  const cases = [
    [ages(12, 15, 17), ['y1213', 'y1415', 'j1618']],
    [ages(10, 25), ['y1213', 'a14']],
    [[], ['y1213']],
    [ages(null, null), ['y1213']],
    [ages(16, 18, 17), ['j1618']],
    [ages(14, 19, 13), ['y1213', 'a14']],
    [ages(30), ['a14']],
    [ages(15, null), ['y1415']],
    [null, ['y1213']],
  ];
  for (const [list, want] of cases) assert.deepEqual(plain(Roster.suggestGroups(list)), want, JSON.stringify(list));
});

const ath = (name, sex, age, club, rank) => ({ name, sex, dob: '', year: null, age, club, rankRaw: rank, rank });

function team() {
  return [
    ath('А, 14', 'М', 14, 'Юность', 'I'),
    ath('Б, 16', 'М', 16, 'Юность', 'КМС'),
    ath('В, 12', 'Ж', 12, 'Аврора', 'б/р'),
    ath('Г, 13', 'М', 13, 'Аврора', 'III'),
    ath('Д, 15', 'Ж', 15, 'Юность', 'II'),
    ath('Е, 11', 'Ж', 11, 'Ёлочка', 'б/р'),
    ath('Ж, 14', '', 14, 'Ёлочка', 'I'),
    ath('З, ?', 'М', null, 'Юность', 'МС'),
    ath('И, 30', 'Ж', 30, 'Ёлочка', 'МСМК'),
  ];
}

test('compute: group columns for the combinations of ticked groups', () => {
  const cases = [
    [
      ['y1213', 'y1415', 'a14'],
      ['Юноши 14–15', 'Мужчины', 'Девушки 12–13', 'Юноши 12–13', 'Девушки 14–15', '', '', '', 'Женщины'],
    ],
    [['y1415'], ['Юноши', '', '', '', 'Девушки', '', '', '', '']],
    [['y1213'], ['', '', 'Девушки', 'Юноши', '', '', '', '', '']],
    [
      ['a14', 'y1415'],
      ['Юноши', 'Мужчины', '', '', 'Девушки', '', '', '', 'Женщины'],
    ],
    [
      ['j1618', 'y1213', 'y1415'],
      ['Юноши 14–15', 'Юниоры', 'Девушки 12–13', 'Юноши 12–13', 'Девушки 14–15', '', '', '', ''],
    ],
    [['a14'], ['Мужчины', 'Мужчины', '', '', 'Женщины', '', '', '', 'Женщины']],
    [[], ['', '', '', '', '', '', '', '', '']],
  ];
  const list = team();
  for (const [ids, cols] of cases) {
    const res = Roster.compute(list, ids);
    assert.deepEqual(
      list.map((a) => a.groupCol),
      cols,
      ids.join(),
    );
    const p8 = cols.map((c) => c.replace(/ .*/, ''));
    assert.deepEqual(
      list.map((a) => a.p8),
      p8,
      ids.join(),
    );
    assert.deepEqual(
      plain(res.outside.map((a) => a.name)),
      list.filter((a, i) => !cols[i]).map((a) => a.name),
      ids.join(),
    );
  }
});

test('compute: every member of the counts', () => {
  const list = team();
  const res = Roster.compute(list, ['a14', 'y1213', 'y1415']);
  const zero = () => ({ Мужчины: 0, Женщины: 0, Юниоры: 0, Юниорки: 0, Юноши: 0, Девушки: 0 });
  const p8 = { МСМК: zero(), МС: zero(), КМС: zero(), I: zero(), II: zero(), III: zero(), 'б/р': zero() };
  p8.I.Юноши = 1;
  p8.КМС.Мужчины = 1;
  p8['б/р'].Девушки = 1;
  p8.III.Юноши = 1;
  p8.II.Девушки = 1;
  p8.МСМК.Женщины = 1;
  assert.deepEqual(plain({ ...res, usedP8: [...res.usedP8] }), {
    clubs: [
      {
        club: 'Аврора',
        byCol: { 'Девушки 12–13': 1, 'Юноши 12–13': 1 },
        byRank: { 'б/р': 1, III: 1 },
        total: 2,
        outside: 0,
      },
      { club: 'Ёлочка', byCol: { Женщины: 1 }, byRank: { 'б/р': 1, I: 1, МСМК: 1 }, total: 3, outside: 2 },
      {
        club: 'Юность',
        byCol: { 'Юноши 14–15': 1, Мужчины: 1, 'Девушки 14–15': 1 },
        byRank: { I: 1, КМС: 1, II: 1, МС: 1 },
        total: 4,
        outside: 1,
      },
    ],
    presentRanks: plain(Roster.RANK_ROWS),
    p8,
    usedP8: ['Юноши', 'Девушки', 'Мужчины', 'Женщины'],
    outside: plain([list[5], list[6], list[7]]),
    men: 4,
    women: 4,
    total: 9,
  });
  assert.equal(res.outside[0], list[5], "outside holds the caller's records");
  assert.equal(res.usedP8.has('Юниоры'), false);
});

test('compute: present ranks, Russian club order, and odd input', () => {
  const list = [
    ath('А, а', 'М', 12, 'яхта', 'II'),
    ath('Б, б', 'Ж', 12, 'Ёж', 'КМС'),
    ath('В, в', 'Ж', 12, 'ель', 'II'),
    ath('Г, г', 'М', 12, 'Ель', 'II'),
    ath('Д, д', 'М', 12, 'Жук', 'II'),
  ];
  const res = Roster.compute(list, ['y1213']);
  assert.deepEqual(plain(res.presentRanks.map((r) => r.key)), ['КМС', 'II']);
  assert.deepEqual(plain(res.clubs.map((c) => c.club)), ['Ёж', 'ель', 'Ель', 'Жук', 'яхта']);
  const empty = Roster.compute(null, null);
  assert.deepEqual(plain({ ...empty, p8: undefined, usedP8: [...empty.usedP8] }), {
    clubs: [],
    presentRanks: [],
    usedP8: [],
    outside: [],
    men: 0,
    women: 0,
    total: 0,
  });
  assert.equal(Roster.compute([null, 3, ath('А, а', 'М', 12, 'К', 'I')], new Set(['y1213'])).total, 1);
});
