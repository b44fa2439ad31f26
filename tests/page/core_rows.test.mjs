// Protocol row parsing: rank vocabulary, the named patterns as JavaScript runs them, joining of wrapped
// lines, the reading pass and its records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { fuzzLines } from '../fixtures/line_fuzz.mjs';

const D = loadDomain();
const { Core, Base, Grammar: G } = D;
const plain = (x) => JSON.parse(JSON.stringify(x));
const parse = (lines) => plain(Core.parseLines(lines));
const HEAD = 'Дистанция 1, Юноши, 50m Брасс';
const rowsOf = (...lines) => parse([HEAD, ...lines]).rows;
const rowOf = (line) => rowsOf(line)[0];
const pick = (obj, keys) => Object.fromEntries(keys.map((k) => [k, obj[k]]));

test('rank vocabulary', () => {
  assert.deepEqual(plain(Core.RANKS), ['III', 'II', 'I', 'КМС', 'МС', 'МСМК']);
  assert.deepEqual(plain(Core.YOUTH_RANKS), ['III юн.', 'II юн.', 'I юн.']);
  assert.deepEqual(plain(Core.LVL), {
    'III юн.': 0,
    'II юн.': 1,
    'I юн.': 2,
    III: 3,
    II: 4,
    I: 5,
    КМС: 6,
    МС: 7,
    МСМК: 8,
  });
  assert.deepEqual(plain(Core.RANK_ORDER_DESC), ['МСМК', 'МС', 'КМС', 'I', 'II', 'III']);
  assert.deepEqual(plain(Core.rankOrder(true).slice(6)), ['I юн.', 'II юн.', 'III юн.']);
  assert.deepEqual(plain(Core.rankOrder(false)), ['МСМК', 'МС', 'КМС', 'I', 'II', 'III']);
  assert.deepEqual(plain(Core.rankOrder(true)), ['МСМК', 'МС', 'КМС', 'I', 'II', 'III', 'I юн.', 'II юн.', 'III юн.']);
  assert.deepEqual(plain(Core.RANK_NAME), {
    МСМК: 'МСМК',
    МС: 'МС',
    КМС: 'КМС',
    I: 'I разряд',
    II: 'II разряд',
    III: 'III разряд',
    'I юн.': 'I юн. разряд',
    'II юн.': 'II юн. разряд',
    'III юн.': 'III юн. разряд',
  });
  assert.deepEqual(plain(G.REC_DEFAULT), ['РР', 'РРЮ', 'РЕ', 'РЕЮ', 'РМ', 'РМЮ', 'WR', 'ER', 'NR']);
  assert.deepEqual(plain(G.RANK_WORDS), ['МСМК', 'МС', 'КМС', 'ЗМС', 'I', 'II', 'III']);
  const order = Core.rankOrder(false);
  order.pop();
  assert.equal(Core.rankOrder(false).length, 6, 'rankOrder hands out a copy');
  assert.ok(Object.isFrozen(Core.RANKS) && Object.isFrozen(Core.LVL));
});

test('white space is the Unicode White_Space set, not the JavaScript \\s set', () => {
  const ws = Base.rx('^\\s$');
  const nonWs = Base.rx('^\\S$');
  const inClass = Base.rx('^[\\s]$');
  const unicode = /^\p{White_Space}$/u;
  for (let c = 0; c < 0x10000; c++) {
    if (c >= 0xd800 && c <= 0xdfff) continue;
    const ch = String.fromCharCode(c);
    const want = unicode.test(ch);
    if (ws.test(ch) !== want || nonWs.test(ch) === want || inClass.test(ch) !== want) {
      assert.fail(`U+${c.toString(16)}: white space ${want}`);
    }
  }
  // The two characters where JavaScript's own \s differs.
  assert.equal(/\s/.test('\u0085'), false);
  assert.equal(/\s/.test('\ufeff'), true);
  const cases = [
    [
      '\u0085 separates columns',
      '1.\u0085ИВАНОВ Иван\u0085\u00852010\u3000\u3000Кроль  г. Омск  1:00.00',
      'ИВАНОВ Иван',
      'Кроль',
    ],
    [
      'no-break spaces separate columns',
      '1.\u00a0\u00a0ИВАНОВ\u00a0Иван\u00a0\u00a02010\u00a0\u00a0Кроль\u00a0\u00a0г.\u00a0Омск\u00a0\u00a01:00.00',
      'ИВАНОВ Иван',
      'Кроль',
    ],
    [
      'U+FEFF is a character of the name',
      '1.\ufeffИВАНОВ Иван  2010  Кроль  г. Омск  1:00.00',
      '\ufeffИВАНОВ Иван',
      'Кроль',
    ],
  ];
  for (const [what, line, name, club] of cases)
    assert.deepEqual(pick(rowOf(line), ['name', 'club']), { name, club }, what);
  assert.equal(Core.eventKey('Юноши,\u0085 50m\ufeffБрасс'), 'юноши 50m\ufeffбрасс');
  assert.equal(Base.trimWs('\u0085 x \ufeff'), 'x \ufeff');
});

test('other pattern conventions as JavaScript runs them', () => {
  const cases = [
    // \d is an ASCII digit: Arabic-Indic or full-width digits are no year and no time.
    ['Arabic-Indic year', '1.  ИВАНОВ Иван  ٢٠١٠  Кроль  г. Омск  1:00.00', null],
    ['full-width time', '1.  ИВАНОВ Иван  2010  Кроль  г. Омск  １:００.００', null],
    // "." is any character, line breaks included.
    [
      'line break inside the club',
      '1.  ИВАНОВ Иван  2010  Кроль\nСШ  г. Омск  1:00.00',
      { club: 'Кроль\nСШ', city: 'г. Омск' },
    ],
    [
      'U+2028 inside the club',
      '1.  ИВАНОВ Иван  2010  Кроль\u2028СШ  г. Омск  1:00.00',
      { club: 'Кроль\u2028СШ', city: 'г. Омск' },
    ],
    // Patterns are case-sensitive unless said otherwise: "Кмс" is no rank held.
    ['mixed-case rank', '1.  ИВАНОВ Иван  2010  Кмс  Кроль  г. Омск  1:00.00', { club: 'Кмс  Кроль', city: 'г. Омск' }],
    // "$" is the end of the text, not a position before a final line break.
    ['final line break', '1.  ИВАНОВ Иван  2010  Кроль  г. Омск  1:00.00\n', { club: 'Кроль', city: 'г. Омск' }],
  ];
  for (const [what, line, want] of cases) {
    const row = rowOf(line);
    assert.deepEqual(row ? pick(row, ['club', 'city']) : null, want, what);
  }
  // \b is a boundary between an ASCII word character and any other: "бDSQ" has one, "DSQ1" has none.
  const misses = parse([
    HEAD,
    'ИВАНОВ Иван  2010  КлубDSQ',
    'ИВАНОВ Иван  2010  DSQ1',
    'ИВАНОВ Иван  2010  DNF-2',
  ]).misses;
  assert.deepEqual(misses, ['ИВАНОВ Иван  2010  DSQ1']);
  // Case-insensitive patterns fold Cyrillic letters.
  assert.deepEqual(parse([HEAD, 'МЕДАЛИСТЫ', '1.  ИВАНОВ Иван  2010  Кроль  г. Омск  1:00.00']).rows, []);
  assert.equal(parse(['Дистанция 2, ЭСТАФЕТА 4x50m', 'DSQ  Кроль  Кроль  г. Омск']).dsq[0].relay, true);
  assert.equal(Core.poolOf(['БАССЕЙН 50 М']), 50);
  assert.equal(rowsOf('Результаты Финал (ПЕРЕПЛЫВ)', '1.  ИВАНОВ Иван  2010  Кроль  1:00.00')[0].phase, 'переплыв');
  assert.equal(
    parse(['Дистанция 3, Юноши, 50m Брасс, ФИНАЛ', '1.  ИВАНОВ Иван  2010  Кроль  1:00.00']).rows[0].event,
    'Юноши, 50m Брасс',
  );
  // Upper- and lower-casing use the full mappings.
  assert.equal(Core.eventKey('İ ǅ'), 'i\u0307 ǆ');
  assert.equal(D.normRank('мсмк'), 'МСМК');
});

// The patterns as they read (the club of a result line may be empty, so that a line without a club
// keeps its whole time); the ones parseLines runs are written so that no line makes them backtrack
// for long, and must find exactly the same matches.
const Y = '(?:[123]|I{1,3})\\s*\\(?(?:юнош\\.?|юн\\.?|ю\\.?)\\)?(?![а-яё])|(?:[123]|I{1,3})(?:ЮН|Ю)\\.?(?![А-Яа-яЁё])';
const REFERENCE = {
  row:
    '^\\s*(\\d+\\.)?\\s*(\\S[^\\d]*?)\\s*(\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)\\s*(' +
    Y +
    '|мсмк|МСМК|кмс|КМС|мс|МС|III|II|I|б/р|Б/Р|юн)?\\s+(.*?)\\s*((?:\\d+:)?\\d{1,2}\\.\\d\\d)(?:\\s+(' +
    Y +
    '|МСМК|КМС|МС|мсмк|кмс|мс|III|II|I))?(?:\\s+(\\d+))?(?:\\s+[QqRr*?]+)?\\s*$',
  name: "[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+(?:\\s[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+)*,?\\s+[A-ZА-ЯЁ][a-zа-яё]",
  status:
    '^(\\S[^\\d]*?)\\s*(\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)\\s*(' +
    Y +
    '|мсмк|МСМК|кмс|КМС|мс|МС|III|II|I|б/р|Б/Р|юн)?\\s+(.*)$',
  statusTail: '\\s{2,}(?:' + Y + '|мсмк|МСМК|кмс|КМС|мс|МС|III|II|I|б/р|Б/Р)\\s*$',
  reaction: '\\s*[+\\-]?\\d+[,.]\\d\\d\\s*$',
  time: '(?:\\d+:)?\\d{1,2}\\.\\d\\d',
  record: '((?:\\d+:)?\\d{1,2}\\.\\d\\d)\\s+(?:РРЮ|РЕЮ|РМЮ|РР|РЕ|РМ|WR|ER|NR|ЮР)(?=\\s|$|мсмк|МСМК|кмс|КМС|мс|МС|I)',
};

test('the working patterns find the same matches as the patterns as written', () => {
  const ref = Object.fromEntries(Object.entries(REFERENCE).map(([k, src]) => [k, Base.rx(src)]));
  const record = G.recordRe([...G.REC_DEFAULT, 'ЮР']);
  const tricky = [
    'ИВАНОВ Иван  2010  I  1:02.34',
    'ИВАНОВ Иван  2010  1:02.34',
    'ИВАНОВ Иван  2010  5.55',
    'ИВАНОВ Иван  2010  I  5.55',
    'ИВАНОВ Иван  2010   11:02.34  I',
    'ИВАНОВ Иван  2010  1  1:02.34',
    'ИВАНОВ Иван  2010 1 1:02.34',
    '1. Ю  2010  Кроль  1:02.34',
    '  12.   ИВАНОВ   Иван   2010   Кроль   1:02.34   I   512   Q  ',
    'ИВАНОВ Иван2010Кроль1:02.34',
    'ИВАНОВ Иван  2010  12:34.56',
    'ИВАНОВ Иван  2010  Клуб12:34.56',
    'ИВАНОВ Иван  2010  К112:34.56',
    'ИВАНОВ  2010  I  I  1:00.00  I  1  Q',
  ];
  // Runs of hyphens and apostrophes around capitals and small letters: the name pattern's look-behinds
  // must not scan a run again from every start inside it.
  const runs = [];
  for (const n of [1, 2, 7, 300]) {
    for (const mark of ['-', "'", "-'"]) {
      const run = mark.repeat(n);
      runs.push(
        run + 'я',
        run + 'Я',
        'Я' + run + 'я',
        'Я' + run + 'Я',
        'ИВАНОВ' + run + ' Иван',
        run + 'ИВАНОВ Иван',
        'И ' + run + 'ВАНОВ Иван',
        (run + 'Я').repeat(4) + ' Иван',
        'ИВАНОВ ' + run + ' Иван',
        "O'" + run + 'NEIL John',
        'АБ-' + run + 'ВГ, Дд',
      );
    }
  }
  const lines = [...tricky, ...runs, ...fuzzLines(40000, 11)];
  let rows = 0;
  const same = (what, line, a, b) => {
    if (JSON.stringify(a) !== JSON.stringify(b)) assert.fail(`${what} differs on ${JSON.stringify(line)}`);
  };
  const found = (m) => (m ? [m.index, ...m] : null);
  const FIELDS = ['place', 'name', 'dob', 'held', 'club', 'time', 'got', 'points'];
  const fields = (m) => (m ? Object.fromEntries(FIELDS.map((k, i) => [k, m[i + 1]])) : null);
  for (const line of lines) {
    const a = ref.row.exec(line);
    if (a) rows++;
    same('row grammar', line, fields(a), G.rowMatch(line));
    same('name', line, found(ref.name.exec(line)), found(G.NAME_RE.exec(line)));
    same('status', line, found(ref.status.exec(line)), found(G.DSQ_IND_RE.exec(line)));
    same('status tail', line, found(ref.statusTail.exec(line)), found(G.DSQ_TAIL_RE.exec(line)));
    same('reaction', line, found(ref.reaction.exec(line)), found(G.REACTION_RE.exec(line)));
    same('time', line, found(ref.time.exec(line)), found(G.TIME_ANY_RE.exec(line)));
    same('record', line, found(ref.record.exec(line)), found(record.exec(line)));
    same('comma', line, found(Base.rx('\\s+,').exec(line)), found(G.NAME_COMMA_RE.exec(line)));
    same('commas', line, found(Base.rx('[,\\s]+$').exec(line)), found(G.TRAILING_COMMAS_RE.exec(line)));
  }
  assert.ok(rows > 2000, `enough lines of the row shape (${rows})`);
});

test('YOUTH: the printed youth ranks, and a word after the numeral stays a word', () => {
  const youth = Base.rx('^(?:' + Y + ')$');
  assert.equal(G.YOUTH, Y);
  for (const t of ['1 юн.', 'I юн', 'Iю', '2ю', 'III(ю)', '1 юнош.', 'IЮ', '3ЮН.', 'II (юн)'])
    assert.ok(youth.test(t), t);
  for (const t of ['4ю', 'IV ю', 'Iюность', '1 юноша', '2Юность', 'юн'])
    assert.ok(!Base.rx('^(?:' + Y + ')').test(t), t);
  assert.deepEqual(pick(rowOf('1.  ИВАНОВ Иван  2010  I  Юность  г. Омск  1:00.00'), ['curRaw', 'club']), {
    curRaw: 'I',
    club: 'Юность',
  });
  assert.deepEqual(pick(rowOf('1.  ИВАНОВ Иван  2010  I юн.  Юность  г. Омск  1:00.00'), ['curRaw', 'curY', 'club']), {
    curRaw: 'I юн.',
    curY: 'I юн.',
    club: 'Юность',
  });
});

test('BIRTH_RE, NAME_RE, SKIP_RE and PHASE_RE', () => {
  const birth = [
    ['22.03.2010', true],
    ['2010', true],
    [' 1999 ', true],
    ['1899', false],
    ['2100', false],
    ['12010', false],
    ['2010.', false],
    ['.2010', false],
    [':2010', false],
    ['2010:', false],
    ['20100', false],
    ['x2010x', true],
  ];
  for (const [t, want] of birth) assert.equal(G.BIRTH_RE.test(t), want, t);
  const name = [
    ['ИВАНОВ Иван', true],
    ['ИВАНОВ, Иван', true],
    ['ИВАНОВ  Иван', true],
    ['ПЕТРОВА-ВОДКИНА Анна', true],
    ["O'NEIL John", true],
    ['ВАН ДЕР БЕРГ Ян', true],
    ['3.  ЁЛКИН Ёжик', true],
    ['И Иван', false],
    ['Иванов Иван', false],
    ['ИВАНОВ ИВАН', false],
    ['ИВАНОВ , Иван', false],
    ['ИВАНОВ И', false],
  ];
  for (const [t, want] of name) assert.equal(G.NAME_RE.test(t), want, t);
  const skip = [
    ['Дистанция 5, Юноши', true],
    ['Место  Фамилия, Имя', true],
    ['Splash Meet Manager', true],
    ['Очки: FINA 2024', true],
    ['Страница 3', true],
    ['15.03.2025 - 10:00', true],
    ['15.03.2025-10:00', true],
    ['РРЮ  29.62  ГИЛЯЗОВА Алсу', true],
    ['  WR 1:02.34 x', true],
    ['50m:  30.12', true],
    ['  100 m:', true],
    ['Результаты Предварительные заплывы', true],
    ['РезультатыФинал', true],
    ['Результаты Полуфинал', true],
    ['1.  ИВАНОВ Иван  2010  Кроль  1:00.00', false],
    ['РРЮ  29.62', false],
    ['x  РРЮ  29.62  y', false],
    ['50m  30.12', false],
    ['Результаты', false],
  ];
  for (const [t, want] of skip) assert.equal(G.SKIP_RE.test(t), want, t);
  const phase = [
    ['Результаты Предварительные заплывы', 'предварительный'],
    ['15.03.2025 - 10:00  Результаты Предварительные (2 заплыва)', 'предварительный'],
    ['Результаты Предварительные (переплыв)', 'переплыв'],
    ['Результаты Финал, перезаплыв', 'переплыв'],
    ['Результаты Полуфинал', 'полуфинал'],
    ['Результаты Финал A', 'финал'],
    ['Результаты Финалы', 'финал'],
  ];
  for (const [heading, want] of phase)
    assert.equal(rowsOf(heading, '1.  ИВАНОВ Иван  2010  Кроль  1:00.00')[0].phase, want, heading);
});

test('splitClubCity', () => {
  const cases = [
    ['СШОР г. Красноярск  г. Красноярск', 'СШОР', 'г. Красноярск'],
    ['Крольг. Красноярск', 'Кроль', 'г. Красноярск'],
    ['СШ ЗАТО г. Северск', 'СШ', 'ЗАТО г. Северск'],
    ['Клуб  г. Омск  Клуб2  с. Ивановка', 'Клуб г. Омск Клуб2', 'с. Ивановка'],
    ['ДЮСШ', 'ДЮСШ', ''],
    ['  ДЮСШ  ', 'ДЮСШ', ''],
    ['СШОР "Дельфин"г. Омск', 'СШОР "Дельфин"', 'г. Омск'],
    ['«Волна»п. Шушенское', '«Волна»', 'п. Шушенское'],
    ['Клуб (ДЮСШ)пгт.Емельяново', 'Клуб (ДЮСШ)', 'пгт.Емельяново'],
    ['Кроль  рп. Кедровый', 'Кроль', 'рп. Кедровый'],
    ['Кроль  пос.Тура  ', 'Кроль', 'пос.Тура'],
    ['Кроль  ст. Зеленчукская', 'Кроль', 'ст. Зеленчукская'],
    ['Кроль д. Ивановка', 'Кроль', 'д. Ивановка'],
    ['г. Омск', 'г. Омск', ''],
    ['КРОЛЬг. Омск', 'КРОЛЬг. Омск', ''],
    ['Кроль г. омск', 'Кроль г. омск', ''],
    ['Кроль  м. Омск', 'Кроль  м. Омск', ''],
    ['Кроль г. Omsk', 'Кроль', 'г. Omsk'],
    ['Кроль  с. Ивановка  с. Ивановка  с. Ивановка', 'Кроль', 'с. Ивановка'],
    ['', '', ''],
  ];
  for (const [text, club, city] of cases) assert.deepEqual(plain(D.splitClubCity(text)), { club, city }, text);
});

test('normRank, normYouth and eventKey', () => {
  const ranks = [
    ['I', 'I'],
    ['iii', 'III'],
    ['кмс', 'КМС'],
    ['мс', 'МС'],
    ['Мсмк', 'МСМК'],
    ['б/р', null],
    ['юн', null],
    ['1ю', null],
    ['I юн.', null],
    ['', null],
    [' I', null],
    ['ЗМС', null],
    [null, null],
    [undefined, null],
  ];
  for (const [t, want] of ranks) assert.equal(D.normRank(t), want, String(t));
  const youth = [
    ['1ю', 'I юн.'],
    ['2ю', 'II юн.'],
    ['3 юн.', 'III юн.'],
    ['I юн', 'I юн.'],
    ['II(ю)', 'II юн.'],
    ['III юнош.', 'III юн.'],
    ['IЮ', 'I юн.'],
    ['  2 Ю', 'II юн.'],
    ['юн', null],
    ['1', null],
    ['I', null],
    ['', null],
    ['4ю', null],
    [42, null],
  ];
  for (const [t, want] of youth) assert.equal(Core.normYouth(t), want, String(t));
  const keys = [
    ['Юниорки, 50m Брасс', 'юниорки 50m брасс'],
    ['  Девушки;  100m: Вольный.стиль  ', 'девушки 100m вольный стиль'],
    ['', ''],
    [undefined, ''],
  ];
  for (const [t, want] of keys) assert.equal(Core.eventKey(t), want, String(t));
});

test('record codes: the mark after a time, longest code first', () => {
  const re = G.recordRe([...G.REC_DEFAULT, 'ЮР', 'I', 'МС', 'WRX']);
  const cases = [
    ['26.29  РРЮмсмк  883', '26.29  мсмк  883'],
    ['26.29  РРЮ  883', '26.29    883'],
    ['1:02.34 WRX', '1:02.34  '],
    ['26.29  РРЮI  883', '26.29  I  883'],
    ['26.29  РРЮx  883', '26.29  РРЮx  883'],
    ['26.29  ЮРМС', '26.29  МС'],
    ['26.29  ЮР', '26.29  '],
    ['26.29РР', '26.29РР'],
    ['26.29  МС  883', '26.29  МС  883'],
  ];
  for (const [line, want] of cases)
    assert.equal(
      line.replace(re, (_, t) => t + '  '),
      want,
      line,
    );
  assert.ok(!G.recordRe([]).test('26.29  РР'));
});

test('wrapped lines are joined only under the five conditions', () => {
  const athlete = 'ИВАНОВ Иван  2010  I  Специализированная школа';
  const cases = [
    ['joined', [athlete, 'резерва  г. Омск  1:02.34'], [athlete + '  резерва  г. Омск  1:02.34']],
    [
      'continuation trimmed, first line kept as it is',
      ['  ' + athlete + ' ', '  резерва  '],
      ['  ' + athlete + '   резерва'],
    ],
    [
      'two continuations',
      [athlete, 'олимпийского', 'резерва  1:00.00', 'ещё'],
      [athlete + '  олимпийского  резерва  1:00.00', 'ещё'],
    ],
    ['blank line', [athlete, '   ', 'резерва'], [athlete, '   ', 'резерва']],
    ['empty previous line', ['', 'резерва'], ['', 'резерва']],
    ['continuation with a name', [athlete, 'ПЕТРОВ Пётр'], [athlete, 'ПЕТРОВ Пётр']],
    ['continuation skipped', [athlete, '50m:  30.12'], [athlete, '50m:  30.12']],
    ['previous line without a name', ['Иванов Иван  2010  Клуб', 'резерва'], ['Иванов Иван  2010  Клуб', 'резерва']],
    ['previous line without a birth date', ['ИВАНОВ Иван  Клуб', 'резерва'], ['ИВАНОВ Иван  Клуб', 'резерва']],
    [
      'previous line skipped',
      ['Дистанция 1  ИВАНОВ Иван  2010', 'резерва'],
      ['Дистанция 1  ИВАНОВ Иван  2010', 'резерва'],
    ],
    ['previous line has a time', [athlete + '  1:00.00', 'резерва'], [athlete + '  1:00.00', 'резерва']],
    [
      'a time before the birth date only',
      ['1:00.00  ИВАНОВ Иван  2010', 'резерва'],
      ['1:00.00  ИВАНОВ Иван  2010  резерва'],
    ],
    ['previous line is a status line', ['DSQ  ' + athlete, 'резерва'], ['DSQ  ' + athlete, 'резерва']],
    [
      'a skipped phrase across the join',
      ['ИВАНОВ Иван  2010  Место', 'Фамилия', 'x'],
      ['ИВАНОВ Иван  2010  Место  Фамилия', 'x'],
    ],
    [
      'a date and time across the join',
      ['ИВАНОВ Иван  01.02.2011 -', '10:00', 'x'],
      ['ИВАНОВ Иван  01.02.2011 -  10:00', 'x'],
    ],
    [
      'a stage heading across the join',
      ['ИВАНОВ Иван  2010  Результаты', 'Финал', 'x'],
      ['ИВАНОВ Иван  2010  Результаты  Финал', 'x'],
    ],
    ['non-text lines count as empty', [athlete, 42, 'резерва'], [athlete, '', 'резерва']],
  ];
  for (const [what, lines, want] of cases) assert.deepEqual(plain(G.joinWrapped(lines)), want, what);
});

// The joining rule as it reads: every condition tested on the joined line so far.
function referenceJoin(lines) {
  const out = [];
  for (const item of lines) {
    const line = typeof item === 'string' ? item : '';
    const p = out.length ? out[out.length - 1] : undefined;
    const birth = p ? G.BIRTH_RE.exec(p) : null;
    const joins =
      p &&
      line.trim() !== '' &&
      !G.NAME_RE.test(line) &&
      !G.SKIP_RE.test(line) &&
      G.NAME_RE.test(p) &&
      birth &&
      !G.SKIP_RE.test(p) &&
      !Base.rx('(?:\\d+:)?\\d{1,2}\\.\\d\\d').test(p.slice(birth.index + birth[0].length)) &&
      !Base.rx('^\\s*(DSQ|DNS|DNF|DQ)').test(p);
    if (joins) out[out.length - 1] = p + '  ' + Base.trimWs(line);
    else out.push(line);
  }
  return out;
}

test('joining lines one at a time gives what testing the whole joined line gives', () => {
  const pieces = [
    'ИВАНОВ Иван  2010  I  Школа',
    'олимпийского',
    'резерва  г. Омск',
    '1:00.00',
    'Место',
    'Фамилия',
    'Результаты',
    'Финал',
    '01.02.2011',
    '-',
    '10:00',
    '01.02.2011 -',
    'DSQ  ИВАНОВ Иван  2010',
    '',
    '  ',
    'ПЕТРОВ Пётр',
    'Страница 2',
    'x  Место',
    'Фамилия  y',
    'Результаты  ',
    '  Предварительные',
    '2010',
    'РРЮ  29.62',
    'DNS',
    '12.5',
  ];
  let x = 7;
  const rnd = (n) => ((x = (x * 1103515245 + 12345) >>> 0), x % n);
  for (let round = 0; round < 3000; round++) {
    const lines = [];
    for (let i = 0; i < 8; i++) lines.push(pieces[rnd(pieces.length)]);
    assert.deepEqual(plain(G.joinWrapped(lines)), referenceJoin(lines), JSON.stringify(lines));
  }
});

test('result lines of the protocol', () => {
  const cases = [
    [
      '1.  ИВАНОВ Иван  22.03.2010  II  СШОР г. Красноярск  1:02.34  I  512',
      {
        place: 1,
        name: 'ИВАНОВ Иван',
        dob: '22.03.2010',
        curRaw: 'II',
        cur: 'II',
        curY: null,
        club: 'СШОР',
        city: 'г. Красноярск',
        time: '1:02.34',
        got: 'I',
        gotY: null,
        gotRaw: 'I',
        points: 512,
      },
    ],
    [
      'ПЕТРОВА Мария  2011  1ю  Дельфин  г. Ачинск  35.67  2ю  210  Q',
      {
        place: '',
        name: 'ПЕТРОВА Мария',
        dob: '2011',
        curRaw: '1ю',
        cur: null,
        curY: 'I юн.',
        club: 'Дельфин',
        city: 'г. Ачинск',
        time: '35.67',
        got: null,
        gotY: 'II юн.',
        gotRaw: '2ю',
        points: 210,
      },
    ],
    [
      '3.  СИДОРОВ Петр  2009  КМС  Юность г. Омск  +0,69  59.87  РРЮмсмк  883',
      {
        place: 3,
        name: 'СИДОРОВ Петр',
        dob: '2009',
        curRaw: 'КМС',
        cur: 'КМС',
        curY: null,
        club: 'Юность',
        city: 'г. Омск',
        time: '59.87',
        got: 'МСМК',
        gotY: null,
        gotRaw: 'мсмк',
        points: 883,
      },
    ],
    [
      '4.  КУЗНЕЦОВ Олег  2010  I  Юность  г. Омск  1:00.12',
      {
        place: 4,
        name: 'КУЗНЕЦОВ Олег',
        dob: '2010',
        curRaw: 'I',
        cur: 'I',
        curY: null,
        club: 'Юность',
        city: 'г. Омск',
        time: '1:00.12',
        got: null,
        gotY: null,
        gotRaw: '',
        points: '',
      },
    ],
    [
      '7.  ИВАНОВ Иван  2010  МСДЮСШОР  г. Омск  1:02.34',
      {
        place: 7,
        name: 'ИВАНОВ Иван',
        dob: '2010',
        curRaw: '',
        cur: null,
        curY: null,
        club: 'МСДЮСШОР',
        city: 'г. Омск',
        time: '1:02.34',
        got: null,
        gotY: null,
        gotRaw: '',
        points: '',
      },
    ],
    [
      '012.  ЁЛКИНА  ,  Анна  Мария  2010  б/р  Кроль  -0.12  1:02.34  III юн.  0  q*?',
      {
        place: 12,
        name: 'ЁЛКИНА, Анна Мария',
        dob: '2010',
        curRaw: 'б/р',
        cur: null,
        curY: null,
        club: 'Кроль',
        city: '',
        time: '1:02.34',
        got: null,
        gotY: 'III юн.',
        gotRaw: 'III юн.',
        points: 0,
      },
    ],
    // A line without a club keeps its whole time.
    [
      'ИВАНОВ Иван  2010  I  1:02.34  I  500',
      {
        place: '',
        name: 'ИВАНОВ Иван',
        dob: '2010',
        curRaw: 'I',
        cur: 'I',
        curY: null,
        club: '',
        city: '',
        time: '1:02.34',
        got: 'I',
        gotY: null,
        gotRaw: 'I',
        points: 500,
      },
    ],
    [
      'ИВАНОВ Иван  2010  59.87',
      {
        place: '',
        name: 'ИВАНОВ Иван',
        dob: '2010',
        curRaw: '',
        cur: null,
        curY: null,
        club: '',
        city: '',
        time: '59.87',
        got: null,
        gotY: null,
        gotRaw: '',
        points: '',
      },
    ],
    // The time is the leftmost time after which only a rank, points and a mark follow.
    [
      '5.  ИВАНОВ Иван  2010  Кроль  1:01.00  г. Омск  1:02.34  КМС',
      {
        place: 5,
        name: 'ИВАНОВ Иван',
        dob: '2010',
        curRaw: '',
        cur: null,
        curY: null,
        club: 'Кроль  1:01.00',
        city: 'г. Омск',
        time: '1:02.34',
        got: 'КМС',
        gotY: null,
        gotRaw: 'КМС',
        points: '',
      },
    ],
  ];
  for (const [line, want] of cases) {
    const row = rowOf(line);
    assert.deepEqual(pick(row, Object.keys(want)), want, line);
  }
  assert.deepEqual(Object.keys(rowOf(cases[0][0])), [
    'evNo',
    'event',
    'evKey',
    'phase',
    'place',
    'name',
    'dob',
    'curRaw',
    'cur',
    'curY',
    'club',
    'city',
    'time',
    'got',
    'gotY',
    'gotRaw',
    'points',
  ]);
  // A place without its full stop: with two digits the line is no result row but an unrecognised line.
  const twelve = parse([HEAD, '12  ИВАНОВ Иван  2010  МСДЮСШОР  г. Омск  1:02.34']);
  assert.deepEqual([twelve.rows, twelve.misses], [[], ['12  ИВАНОВ Иван  2010  МСДЮСШОР  г. Омск  1:02.34']]);
  // With one digit the grammar would read the digit as the start of the name; a name never begins with
  // a digit, so the line is an unrecognised line too.
  const seven = parse([HEAD, '7  ИВАНОВ Иван  2010  Кроль  1:02.34']);
  assert.deepEqual([seven.rows, seven.misses], [[], ['7  ИВАНОВ Иван  2010  Кроль  1:02.34']]);
});

test('record codes learned from the protocol', () => {
  const lines = [
    HEAD,
    'РРЮ  29.62  ГИЛЯЗОВА Алсу  2008  Казань',
    '5.  ЮРЬЕВА Анна  2010  Кроль  г. Омск  29.62  ЮР  850',
    'ЮР  29.62  ГИЛЯЗОВА Алсу  2008  Казань',
    '5.  ЮРЬЕВА Анна  2010  Кроль  г. Омск  29.62  ЮР  850',
    'МС  29.62  ГИЛЯЗОВА Алсу  2008  Казань',
    '6.  ЮРЬЕВА Анна  2010  Кроль  г. Омск  29.62  МС  850',
  ];
  const rows = parse(lines).rows.map((r) => pick(r, ['club', 'time', 'gotRaw', 'points']));
  // Before ЮР is learned the first line is no result line (ЮР is neither a rank nor points); after it,
  // the mark is removed. МС is a rank, never a record code.
  assert.deepEqual(rows, [
    { club: 'Кроль', time: '29.62', gotRaw: '', points: 850 },
    { club: 'Кроль', time: '29.62', gotRaw: 'МС', points: 850 },
  ]);
  assert.equal(parse(lines).misses.length, 1, 'before ЮР is learned the line is not a result line');
  // Codes learned in one call are not known in the next one.
  assert.deepEqual(parse([lines[0], lines[2]]).rows, []);
});

test('the reading pass: stages, events, summary sections', () => {
  const line = (n) => `${n}.  ИВАНОВ Иван  2010  Кроль  г. Омск  1:0${n}.00`;
  const lines = [
    line(1), // before the first heading: event 0
    'Дистанция 3, Юноши, 50m Брасс  12-13 лет',
    line(2),
    'Результаты Финал',
    line(3),
    'Дистанция 3, Юноши, 50m Брасс, Финал  14 лет',
    line(4),
    'Дистанция 4 Девушки, , 100m Вольный стиль, Предварительные заплывы ,  ',
    line(5),
    '15.03.2025 - 10:00  Результаты',
    line(6),
    'Призёры',
    line(7),
    'Дистанция  5  Мальчики',
    line(8),
    '  командный зачёт',
    line(9),
    'Сводный протокол: Дистанция 6, Девочки',
    line(1),
  ];
  const rows = parse(lines).rows.map((r) => [r.evNo, r.event, r.evKey, r.phase, r.place]);
  assert.deepEqual(rows, [
    [0, '', '', '', 1],
    [3, 'Юноши, 50m Брасс', 'юноши 50m брасс', '', 2],
    [3, 'Юноши, 50m Брасс', 'юноши 50m брасс', 'финал', 3],
    [3, 'Юноши, 50m Брасс', 'юноши 50m брасс', 'финал', 4],
    [4, 'Девушки, , 100m Вольный стиль', 'девушки 100m вольный стиль', 'финал', 5],
    [4, 'Девушки, , 100m Вольный стиль', 'девушки 100m вольный стиль', '', 6],
    [5, 'Мальчики', 'мальчики', '', 8],
  ]);
  const heads = [
    'Медалисты',
    '  медалисты',
    'Призёры',
    'Призеры',
    'Лучший результат',
    'Лучшие результаты',
    'Рекорды',
    'Медаль  Дистанция',
    'Командный зачёт',
    'КОМАНДНОЕ зачисление',
    'Сводная таблица',
  ];
  for (const head of heads) assert.deepEqual(parse([HEAD, head, line(1)]).rows, [], head);
  for (const head of ['Медаль', 'Итоги: Медалисты', 'Командир'])
    assert.equal(parse([HEAD, head, line(1)]).rows.length, 1, head);
});

test('status lines', () => {
  const lines = [
    'DSQ  ИВАНОВ Иван  2010  I  Кроль  г. Омск',
    HEAD,
    'DSQ  ИВАНОВ Иван  2010  I  Кроль  г. Омск',
    ' DQ  ПЕТРОВ  ,  Пётр  22.03.2011  Кроль  г. Омск  2ю ',
    'DNS  СИДОРОВ Глеб  Кроль  г. Омск',
    'DNF  ОРЛОВ Ян  2011  Дельфин',
    'Результаты Полуфинал',
    'DNS  ЖУКОВ Лев  2009  КМС',
    'DSQ',
    'Дистанция 2, Эстафета 4x50m Вольный стиль',
    'DSQ  Кроль 1  2010  Кроль  г. Омск',
  ];
  const out = parse(lines);
  const brief = (e) => [e.evNo, e.relay, e.code, e.name, e.dob, e.curRaw, e.club, e.city, e.raw, e.phase];
  assert.deepEqual(out.dsq.map(brief), [
    [1, false, 'DSQ', 'ИВАНОВ Иван', '2010', 'I', 'Кроль', 'г. Омск', 'ИВАНОВ Иван  2010  I  Кроль  г. Омск', ''],
    [
      1,
      false,
      'DSQ',
      'ПЕТРОВ, Пётр',
      '22.03.2011',
      '',
      'Кроль',
      'г. Омск',
      'ПЕТРОВ  ,  Пётр  22.03.2011  Кроль  г. Омск  2ю',
      '',
    ],
    [2, true, 'DSQ', 'Кроль 1', '', '', '2010  Кроль', 'г. Омск', 'Кроль 1  2010  Кроль  г. Омск', 'полуфинал'],
  ]);
  assert.deepEqual(out.dns.map(brief), [
    [1, false, 'DNS', 'СИДОРОВ Глеб', '', '', 'Кроль', 'г. Омск', 'СИДОРОВ Глеб  Кроль  г. Омск', ''],
    [1, false, 'DNF', 'ОРЛОВ Ян', '2011', '', 'Дельфин', '', 'ОРЛОВ Ян  2011  Дельфин', ''],
    [1, false, 'DNS', 'ЖУКОВ Лев', '2009', '', 'КМС', '', 'ЖУКОВ Лев  2009  КМС', 'полуфинал'],
  ]);
  assert.deepEqual(Object.keys(out.dsq[0]), [
    'evNo',
    'event',
    'evKey',
    'relay',
    'code',
    'name',
    'dob',
    'curRaw',
    'club',
    'city',
    'raw',
    'phase',
  ]);
  assert.deepEqual(pick(out.dsq[0], ['event', 'evKey']), { event: 'Юноши, 50m Брасс', evKey: 'юноши 50m брасс' });
  assert.deepEqual(out.rows, []);
  assert.deepEqual(out.misses, [], 'status lines and lines before a heading are no unrecognised lines');
});

test('odd input never throws', () => {
  const empty = { rows: [], misses: [], dsq: [], dns: [] };
  for (const input of [undefined, null, 42, 'line', {}, []]) assert.deepEqual(parse(input), empty, String(input));
  const odd = [
    HEAD,
    null,
    7,
    {},
    ['x'],
    '',
    '\ud800',
    '1.  ИВАНОВ\udc00 Иван  2010  Кроль\ud83d  г. Омск  1:00.00',
    '9'.repeat(100000),
    '.'.repeat(100000),
    ':'.repeat(100000),
    'Я'.repeat(100000),
    ','.repeat(100000),
    ' '.repeat(100000),
    'ИВАНОВ Иван  2010' + ' '.repeat(100000) + 'Клуб',
  ];
  const out = parse(odd);
  assert.deepEqual(
    out.rows.map((r) => r.name),
    ['ИВАНОВ\udc00 Иван'],
  );
  assert.equal(out.rows[0].time, '1:00.00');
  assert.deepEqual(parse(odd), out, 'the same input gives the same output');
});

test('lines that look like results are never dropped without a trace', () => {
  // [line, what it gives: a row's fields, 'miss', or 'dropped']
  const cases = [
    // A place without its full stop, whatever the number of digits: no name begins with a digit.
    ['7  ИВАНОВ Иван  2010  I  Юность  г. Омск  1:00.12', 'miss'],
    ['7 ИВАНОВ Иван 2010 I Юность г. Омск 1:00.12', 'miss'],
    ['123  ИВАНОВ Иван  2010  Юность  г. Омск  1:00.12', 'miss'],
    ['7.  ИВАНОВ Иван  2010  I  Юность  г. Омск  1:00.12', { place: 7, name: 'ИВАНОВ Иван', time: '1:00.12' }],
    ['  ИВАНОВ Иван  2010  Юность  г. Омск  1:00.12', { place: '', name: 'ИВАНОВ Иван', club: 'Юность' }],
    // A surname not in capitals or a decimal comma: the row grammar stays as it is, the judge sees the line.
    ['2.  Терехов Борис  2019  I  СК «Легенда»  г. Домодедово  36,50', 'miss'],
    ['2 Терехова Нина 1982 - "РеСтарт" Первоуральск 34,11', 'miss'],
    ['Терехова Нина  01.02.1982  РеСтарт  1:02,11  I', 'miss'],
    ['Терехова Нина  1982  РеСтарт  1:02.11', { name: 'Терехова Нина', club: 'РеСтарт', time: '1:02.11' }],
    [
      '2.  Терехов Борис  2019  I  СК «Легенда»  г. Домодедово  36.50',
      { place: 2, name: 'Терехов Борис', club: 'СК «Легенда»', city: 'г. Домодедово', time: '36.50' },
    ],
    // Lines that are no results stay dropped: no birth year, no time after it, a year inside a date.
    ['Терехова Нина  1982  РеСтарт', 'dropped'],
    ['Терехова Нина  36,50  1982  РеСтарт', 'dropped'],
    ['Открытие бассейна 2019  12.03.2026', 'dropped'],
    ['Итого за 2019 год: 123.5', 'dropped'],
    ['Норматив 2024  3650', 'dropped'],
    ['50m:  30.12  100m:  1:02.00  2010', 'dropped'],
    ['12.03.2026 - 10:00  2019  36,50', 'dropped'],
  ];
  for (const [line, want] of cases) {
    const out = parse([HEAD, line]);
    if (want === 'miss') assert.deepEqual([out.rows, out.misses], [[], [line.trim()]], line);
    else if (want === 'dropped') assert.deepEqual([out.rows, out.misses], [[], []], line);
    else {
      assert.equal(out.rows.length, 1, line);
      assert.deepEqual(pick(out.rows[0], Object.keys(want)), want, line);
      assert.deepEqual(out.misses, [], line);
    }
  }
  // Only within an individual event: before the first heading and in relays such lines are no results.
  const outside = ['2 Терехова Нина 1982 - "РеСтарт" Первоуральск 34,11'];
  assert.deepEqual(parse(outside).misses, []);
  assert.deepEqual(parse(['Дистанция 2, Эстафета 4x50m Вольный стиль', ...outside]).misses, []);
  // A status line is a status entry, not an unrecognised line.
  const status = parse([HEAD, 'DNS  Терехова Нина  1982  РеСтарт  34,11']);
  assert.deepEqual([status.misses, status.dns.length], [[], 1]);
});

test('a time at the end of a status line is no club and no city', () => {
  const brief = (e) => [e.name, e.dob, e.curRaw, e.club, e.city, e.raw];
  const cases = [
    [
      'DSQ  ВОЛКОВ Пётр  2011  II  Кроль  г. Канск  40.04',
      ['ВОЛКОВ Пётр', '2011', 'II', 'Кроль', 'г. Канск', 'ВОЛКОВ Пётр  2011  II  Кроль  г. Канск  40.04'],
    ],
    [
      'DSQ  ВОЛКОВ Пётр  2011  Кроль  г. Канск  II  1:40.04 ',
      ['ВОЛКОВ Пётр', '2011', '', 'Кроль', 'г. Канск', 'ВОЛКОВ Пётр  2011  Кроль  г. Канск  II  1:40.04'],
    ],
    [
      'DSQ  ВОЛКОВ Пётр  2011  Кроль  г. Канск  40.04  II',
      ['ВОЛКОВ Пётр', '2011', '', 'Кроль', 'г. Канск', 'ВОЛКОВ Пётр  2011  Кроль  г. Канск  40.04  II'],
    ],
    [
      'DNS  ВОЛКОВ Пётр  2011  Кроль  40.04',
      ['ВОЛКОВ Пётр', '2011', '', 'Кроль', '', 'ВОЛКОВ Пётр  2011  Кроль  40.04'],
    ],
    ['DNF  ВОЛКОВ Пётр  2011  40.04', ['ВОЛКОВ Пётр', '2011', '', '', '', 'ВОЛКОВ Пётр  2011  40.04']],
    [
      'DSQ  ВОЛКОВ Пётр  Кроль  г. Канск  40.04',
      ['ВОЛКОВ Пётр', '', '', 'Кроль', 'г. Канск', 'ВОЛКОВ Пётр  Кроль  г. Канск  40.04'],
    ],
    // Lines that stay as they are: no time at the end, or a number that is no time.
    [
      'DSQ  ВОЛКОВ Пётр  2011  Кроль  г. Канск',
      ['ВОЛКОВ Пётр', '2011', '', 'Кроль', 'г. Канск', 'ВОЛКОВ Пётр  2011  Кроль  г. Канск'],
    ],
    [
      'DSQ  ВОЛКОВ Пётр  2011  Кроль  г. Канск  2',
      ['ВОЛКОВ Пётр', '2011', '', 'Кроль г. Канск', '2', 'ВОЛКОВ Пётр  2011  Кроль  г. Канск  2'],
    ],
    ['DSQ  ВОЛКОВ Пётр  2011  СШ-40.04', ['ВОЛКОВ Пётр', '2011', '', 'СШ-40.04', '', 'ВОЛКОВ Пётр  2011  СШ-40.04']],
  ];
  for (const [line, want] of cases) {
    const out = parse([HEAD, line]);
    const entry = [...out.dsq, ...out.dns];
    assert.equal(entry.length, 1, line);
    assert.deepEqual(brief(entry[0]), want, line);
  }
  const relay = parse(['Дистанция 2, Эстафета 4x50m Вольный стиль', 'DSQ  Кроль 1  г. Канск  2:10.00']).dsq[0];
  // (A settlement at the very start of the text stays the club, as splitClubCity reads it.)
  assert.deepEqual(
    [relay.name, relay.club, relay.city, relay.raw],
    ['Кроль 1', 'г. Канск', '', 'Кроль 1  г. Канск  2:10.00'],
  );
});
