// Club texts that spreadsheet criteria would read as patterns or fold by case: the per-club counts of
// "По клубам" and "П.7 Состав команд" are recalculated by LibreOffice and must equal the counts Brantelo
// cached, which take every club text exactly as written.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { libreOffice, tempDir, writeBytes, cacheMismatches } from './xlsx_check.mjs';

const { makeSheets, rosterSheets, XL } = loadDomain();

// Names that differ only in case, that hold the wildcard characters * ? ~, that start like a criterion
// operator, that look like numbers or logical values, and white space at either end.
const CLUBS = [
  'Дельфин',
  'ДЕЛЬФИН',
  'дельфин',
  'Клуб*',
  'Клуб1',
  'Клуб?',
  'КлубX',
  '~Клуб',
  'Клуб~*',
  'Клуб~1',
  '*',
  '?',
  '~',
  '=Дельфин',
  '<>',
  '>0',
  '<Клуб',
  '123',
  '0123',
  'TRUE',
  '',
  ' Клуб',
  'Клуб ',
  'Клуб "А"',
  "Клуб 'Б'",
  'a&b<c>',
  '#N/A',
  '1e3',
  '50%',
  'Ёлка',
  'ёлка',
  'Straße',
  'STRASSE',
];
const CITIES = ['', 'г. Омск', 'Г. ОМСК', 'г. Омск*'];

function resultRows() {
  const rows = [];
  let i = 0;
  for (const club of CLUBS) {
    for (const [city, got, cur] of [
      [CITIES[i % 4], 'КМС', 'I'],
      [CITIES[(i + 1) % 4], 'I', 'I'],
      [CITIES[i % 4], 'МС', ''],
    ]) {
      i++;
      rows.push({
        evNo: 1 + (i % 3),
        event: 'Юноши, 50m Вольный стиль',
        evKey: 'юноши 50m вольный стиль',
        phase: '',
        place: i,
        name: `ИВАНОВ${i} Иван`,
        dob: '2010',
        curRaw: cur,
        cur: cur || null,
        curY: null,
        club,
        city,
        time: '30.00',
        got,
        gotY: null,
        gotRaw: got,
        points: 500,
        best: true,
        counted: i % 7 !== 0,
      });
    }
  }
  // A plain club, with a plain city and with none: these keep their COUNTIFS.
  for (const city of ['', 'с. Ивановка', 'с. Ивановка']) {
    i++;
    rows.push({ ...rows[0], place: i, name: `СИДОРОВ${i} Пётр`, club: 'Волна', city });
  }
  return rows;
}

function athletes() {
  const out = [];
  let i = 0;
  for (const club of CLUBS) {
    for (const [sex, age, rank] of [
      ['М', 12, 'I'],
      ['Ж', 14, 'КМС'],
      ['М', 17, 'б/р'],
      ['Ж', 30, 'МС'],
      ['М', 9, 'III'],
    ]) {
      if ((i++ + club.length) % 5 === 0) continue; // not every club has every kind of athlete
      out.push({ name: `ПЕТРОВ${i}, Пётр`, sex, dob: '', year: 2026 - age, age, club, rankRaw: rank, rank });
    }
  }
  return out;
}

const dir = tempDir('brantelo-clubs-');
const results = makeSheets(['Первенство по плаванию'], resultRows(), [], [], {}).sheets;
const roster = rosterSheets(
  athletes(),
  ['y1213', 'y1415', 'j1618', 'a14'],
  { Дельфин: 2, ДЕЛЬФИН: 1, 'Клуб*': 3 },
  'Список',
).sheets;
const plain = (x) => JSON.parse(JSON.stringify(x));
const files = [writeBytes(dir, 'results.xlsx', XL.build(results)), writeBytes(dir, 'roster.xlsx', XL.build(roster))];
const [resultsBack, rosterBack] = libreOffice(files.map((file) => ({ file }))).map((r) => r.sheets);

test('every club text is counted exactly: recalculated "По клубам" equals the cached counts', () => {
  const clubs = results.find((s) => s.name === 'По клубам');
  assert.ok(clubs.rows.length > CLUBS.length * 2, 'a row per club and city');
  assert.deepEqual(cacheMismatches(plain(results), resultsBack), []);
});

test('every club text is counted exactly: recalculated "П.7 Состав команд" and its lines equal the cached values', () => {
  assert.deepEqual(cacheMismatches(plain(roster), rosterBack), []);
});

test('plain club texts keep their COUNTIFS; the others are compared exactly', () => {
  const plainOf = (texts) => JSON.parse(JSON.stringify([...XL.plainCriteria(texts)])).sort();
  assert.deepEqual(plainOf(['Дельфин', 'Юность', 'СШ №2', 'I', 'Клуб 1.5', 'Jan 5']), [
    'I',
    'Jan 5',
    'Дельфин',
    'Клуб 1.5',
    'СШ №2',
    'Юность',
  ]);
  const notPlain = [
    'Клуб*',
    'Клуб?',
    '~Клуб',
    '=Клуб',
    '<Клуб',
    '>Клуб',
    ' Клуб',
    'Клуб ',
    '123',
    '1e3',
    '',
    'TRUE',
    'ложь',
    '50%',
  ];
  assert.deepEqual(plainOf(notPlain), ['1e3']);
  assert.deepEqual(plainOf(['Дельфин', 'ДЕЛЬФИН', 'Юность', 'Straße', 'STRASSE', 'Ёлка', 'ёлка']), ['Юность']);

  const clubs = results.find((s) => s.name === 'По клубам');
  const formulaOf = (club, city) =>
    clubs.rows.find((r) => r && r[0].v === club && (city === undefined || r[1].v === city))[2].f;
  assert.match(formulaOf('Волна', ''), /^COUNTIFS\('Все результаты'!\$G:\$G,"="&\$A\d+,/);
  for (const club of ['Дельфин', 'Клуб*', '~Клуб', '123']) assert.match(formulaOf(club), /^SUMPRODUCT\(EXACT\(/, club);
  assert.match(formulaOf('Волна', 'с. Ивановка'), /^COUNTIFS/);
  const omsk = clubs.rows.filter((r) => r && r[1] && r[1].v === 'г. Омск');
  assert.ok(omsk.length > 3);
  for (const r of omsk) assert.match(r[2].f, /^SUMPRODUCT\(EXACT\(/, 'a city that differs from another only in case');
  const teams = roster.find((s) => s.name === 'П.7 Состав команд');
  const teamFormula = (club) => teams.rows.find((r) => r && r[1] && r[1].v === club)[2].f;
  assert.match(teamFormula('КлубX'), /^COUNTIFS\('Спортсмены'!\$F:\$F,"="&\$B\d+,/);
  for (const club of ['ДЕЛЬФИН', 'Клуб?', '', '50%']) assert.match(teamFormula(club), /^SUMPRODUCT\(EXACT\(/, club);
});
