import test from 'node:test';
import assert from 'node:assert/strict';
import { loadDomain } from './load.mjs';
import { DAY, MORNING, PLAIN, HEADLESS } from '../fixtures/results_protocols.mjs';
import { readZip } from './xlsx_check.mjs';

const { buildWorkbook, countResults, makeSheets, extractMeta, Core } = loadDomain();
const plain = (x) => JSON.parse(JSON.stringify(x));

const NAMES = ['П.10 Итог', 'По клубам', 'Выполнившие', 'Дисквалификации', 'Неявки', 'Все результаты'];

function sheetOf(sheets, name) {
  const s = sheets.find((x) => x.name === name);
  assert.ok(s, `sheet ${name}`);
  return plain(s);
}

function at(sheet, address) {
  const m = /^([A-Z]+)(\d+)$/.exec(address);
  let c = 0;
  for (const ch of m[1]) c = c * 26 + ch.charCodeAt(0) - 64;
  const row = sheet.rows[Number(m[2]) - 1];
  const cell = row ? row[c - 1] : undefined;
  if (cell === undefined || cell === null) return undefined;
  return typeof cell === 'object' ? plain(cell) : { v: cell };
}

const sheetsFor = (input, opts) => makeSheetsFrom(buildWorkbook(input, opts), opts);
function makeSheetsFrom(res, opts) {
  return makeSheets(
    res.meta,
    res.rows,
    res.dsq,
    res.dns,
    Object.assign({}, opts, { dups: res.dups, reprint: res.reprint, youthInfo: res.youthInfo }),
  ).sheets;
}

// A result row as the parser makes it, for sheets built from hand-made rows.
function row(over) {
  return Object.assign(
    {
      evNo: 1,
      event: 'Юноши, 50m Вольный стиль',
      evKey: 'юноши 50m вольный стиль',
      phase: '',
      place: 1,
      name: 'ИВАНОВ Иван',
      dob: '2010',
      curRaw: '',
      cur: null,
      curY: null,
      club: 'СШОР',
      city: 'г. Омск',
      time: '25.00',
      got: null,
      gotY: null,
      gotRaw: '',
      points: '',
      pool: 25,
      best: true,
      counted: true,
    },
    over,
  );
}

test('header lines: title and subtitle', () => {
  assert.deepEqual(plain(extractMeta(DAY)), [
    'Министерство спорта Красноярского края',
    'Федерация плавания Красноярского края',
    'Первенство Красноярского края по плаванию',
    'г. Красноярск, 12.03.2026 - 14.03.2026',
  ]);
  assert.deepEqual(
    plain(extractMeta(['  A  ', 'A', '\u00a0', 'Страница 2', 'B\u0085\u0085C', 'Дистанция 1, x', 'после'])),
    ['A', 'B C'],
  );
  const cases = [
    [DAY, 'Первенство Красноярского края по плаванию', 'г. Красноярск, 12.03.2026 - 14.03.2026'],
    [PLAIN, 'Открытые старты СШОР', 'г. Омск'],
    [HEADLESS, 'Соревнования по плаванию', ''],
  ];
  for (const [lines, title, subtitle] of cases) {
    const sheets = sheetsFor(lines, {});
    assert.deepEqual(at(sheetOf(sheets, 'П.10 Итог'), 'A1'), { v: title, s: 4 });
    assert.deepEqual(at(sheetOf(sheets, 'П.10 Итог'), 'A2'), { v: subtitle, s: 6 });
    assert.equal(at(sheetOf(sheets, 'По клубам'), 'A2').v, subtitle ? `${title} · ${subtitle}` : title);
  }
});

test('one file as a list of lines gives the same result as a list holding it', () => {
  const one = buildWorkbook(DAY, { youth: true });
  const list = buildWorkbook([DAY], { youth: true });
  assert.deepEqual(Buffer.from(one.bytes), Buffer.from(list.bytes));
  assert.deepEqual(plain({ ...one, bytes: 0 }), plain({ ...list, bytes: 0 }));
  assert.deepEqual(
    readZip(one.bytes)
      .slice(5)
      .map((p) => p.name),
    NAMES.map((_, i) => `xl/worksheets/sheet${i + 1}.xml`),
  );
  const empty = buildWorkbook([], {});
  assert.equal(empty.rows.length, 0);
  assert.ok(empty.bytes.length > 0);
  assert.deepEqual(plain(empty.order), ['МСМК', 'МС', 'КМС', 'I', 'II', 'III']);
});

test('the result record', () => {
  const res = buildWorkbook([DAY, MORNING], { youth: true, pool: 25 });
  assert.equal(res.youth, true);
  assert.equal(res.adultByTime, false);
  assert.equal(res.hasYouth, true);
  assert.deepEqual(plain(res.order), ['МСМК', 'МС', 'КМС', 'I', 'II', 'III', 'I юн.', 'II юн.', 'III юн.']);
  assert.equal(res.meta[2], 'Первенство Красноярского края по плаванию');
  assert.equal(res.dups.rows, 6);
  assert.deepEqual(plain(res.reprint.events), [[17, 117]]);
  assert.equal(res.youthInfo.pool, 25);
  assert.ok(res.rows.every((r) => typeof r.best === 'boolean' && typeof r.counted === 'boolean'));
  assert.equal(buildWorkbook([PLAIN], {}).hasYouth, false);
});

// The tab counts again from one parse at every change of option and makes the workbook only to save it:
// each count must be the one buildWorkbook gives for the same lines and options, bytes included, however
// many counts came before it from the same parse.
test('counting from one parse, again and again, gives what buildWorkbook gives', () => {
  const OPTS = [
    { youth: true, pool: 25 },
    {},
    { youth: true, adultByTime: true, everySwim: true },
    { adultByTime: true, pool: 50 },
    { youth: true },
  ];
  for (const files of [[DAY, MORNING], [DAY], DAY, [PLAIN], [HEADLESS], []]) {
    const parsed = Core.parseFiles(Array.isArray(files[0]) ? files : files.length ? [files] : []);
    const before = plain(parsed.rows);
    for (const opts of OPTS) {
      const label = JSON.stringify(opts);
      const whole = buildWorkbook(files, opts);
      for (const res of [countResults(files, opts, parsed), countResults(files, opts)]) {
        assert.deepEqual(Object.keys(res), Object.keys(whole), label);
        assert.deepEqual(plain({ ...res, bytes: 0 }), plain({ ...whole, bytes: 0 }), label);
        assert.deepEqual(Buffer.from(res.bytes), Buffer.from(whole.bytes), label);
        assert.equal(res.bytes, res.bytes, 'the bytes are made once');
      }
    }
    assert.deepEqual(plain(parsed.rows), before, 'the parse itself is left as it was');
  }
});

test('"Все результаты": fourteen columns, or fifteen with the rank source', () => {
  const cases = [
    [{}, 14, 'N'],
    [{ youth: true }, 15, 'O'],
    [{ adultByTime: true }, 15, 'O'],
    [{ youth: true, adultByTime: true, everySwim: true }, 15, 'O'],
  ];
  for (const [opts, width, last] of cases) {
    const res = buildWorkbook(DAY, opts);
    const s = sheetOf(makeSheetsFrom(res, opts), 'Все результаты');
    assert.equal(s.rows[0].length, width, JSON.stringify(opts));
    assert.equal(s.cols.length, width);
    assert.equal(s.autoFilter, `A1:${last}${res.rows.length + 1}`);
    assert.equal(s.freeze, 'A2');
    assert.equal(s.landscape, true);
    assert.ok(s.rows.slice(1).every((r) => r.length === width));
  }
});

test('"Все результаты": rank texts, class, counted and rank source', () => {
  const find = (sheet, name, phase) => sheet.rows.find((r) => r[3].v === name && (!phase || r[12].v === phase));
  const off = sheetOf(sheetsFor(DAY, {}), 'Все результаты');
  const youth = sheetOf(sheetsFor(DAY, { youth: true }), 'Все результаты');
  const byTime = sheetOf(sheetsFor(DAY, { adultByTime: true }), 'Все результаты');
  const every = sheetOf(sheetsFor(DAY, { everySwim: true }), 'Все результаты');
  assert.deepEqual(
    off.rows[0].map((c) => c.v),
    [
      '№ дист.',
      'Дистанция',
      'Место',
      'Фамилия, Имя',
      'Дата рожд.',
      'Имеющийся разряд',
      'Клуб',
      'Город',
      'Время',
      'Выполненный разряд',
      'Очки',
      'Норматив',
      'Заплыв',
      'Учтён',
    ],
  );
  // a printed "2ю": youth rank with the option, the printed text and no class without it
  assert.deepEqual(
    [find(youth, 'СМИРНОВ Андрей')[5].v, find(youth, 'СМИРНОВ Андрей')[9].v, find(youth, 'СМИРНОВ Андрей')[11].v],
    ['II юн.', 'II юн.', 'Подтверждение'],
  );
  assert.deepEqual(
    [find(off, 'СМИРНОВ Андрей')[5].v, find(off, 'СМИРНОВ Андрей')[9].v, find(off, 'СМИРНОВ Андрей')[11].v],
    ['2ю', '2ю', ''],
  );
  // rank source: by time, printed, none
  assert.equal(find(youth, 'КУЗНЕЦОВ Илья')[14].v, 'по времени');
  assert.equal(find(youth, 'КУЗНЕЦОВ Илья')[9].v, 'I юн.');
  assert.equal(find(youth, 'ИВАНОВ Иван', 'финал')[14].v, 'протокол');
  assert.equal(find(youth, 'ЗАЙЦЕВА Ольга')[14].v, '');
  assert.deepEqual(
    [find(byTime, 'ЗАЙЦЕВА Ольга')[9].v, find(byTime, 'ЗАЙЦЕВА Ольга')[11].v, find(byTime, 'ЗАЙЦЕВА Ольга')[14].v],
    ['III', 'Выполнение', 'по времени'],
  );
  // classes and the counted column
  assert.equal(find(off, 'СИДОРОВ Олег')[11].v, 'Ниже имеющегося');
  assert.equal(find(off, 'ПЕТРОВ Петр', 'предварительный')[11].v, 'Выполнение');
  assert.deepEqual(
    [find(off, 'ИВАНОВ Иван', 'предварительный')[13].v, find(off, 'ИВАНОВ Иван', 'финал')[13].v],
    ['Нет', 'Да'],
  );
  assert.deepEqual(
    [find(off, 'ПЕТРОВ Петр', 'предварительный')[13].v, find(off, 'ПЕТРОВ Петр', 'финал')[13].v],
    ['Да', 'Нет'],
  );
  assert.ok(every.rows.slice(1).every((r) => r[13].v === 'Да'));
  // cells and styles of one row
  const r = find(off, 'ЛЕБЕДЕВА Мария');
  assert.deepEqual(
    r.map((c) => c.v),
    [
      2,
      'Девушки, 100m Брасс',
      2,
      'ЛЕБЕДЕВА Мария',
      '2010',
      'I',
      'Юность',
      'г. Омск',
      '1:14.50',
      'КМС',
      650,
      'Выполнение',
      'финал',
      'Да',
    ],
  );
  assert.deepEqual(
    r.map((c) => c.s),
    [5, 2, 5, 2, 5, 5, 2, 2, 5, 5, 5, 5, 5, 5],
  );
  const n = off.rows.indexOf(r) + 1;
  const arr = '{"III","II","I","КМС","МС","МСМК"}';
  const j = `IFERROR(MATCH(J${n},${arr},0),0)`;
  const f = `IFERROR(MATCH(F${n},${arr},0),0)`;
  assert.equal(r[11].f, `IF(${j}=0,"",IF(${j}>${f},"Выполнение",IF(${j}=${f},"Подтверждение","Ниже имеющегося")))`);
  assert.ok(
    find(youth, 'ЛЕБЕДЕВА Мария')[11].f.includes('{"III юн.","II юн.","I юн.","III","II","I","КМС","МС","МСМК"}'),
  );
});

test('DSQ and DNS sheets; no entries: headings only and no filter', () => {
  const sheets = sheetsFor(DAY, {});
  const dsq = sheetOf(sheets, 'Дисквалификации');
  assert.deepEqual(
    dsq.rows.map((r) => r.map((c) => c.v)),
    [
      ['№ дист.', 'Дистанция', 'Вид', 'Спортсмен / команда', 'Дата рожд.', 'Имеющийся разряд', 'Клуб', 'Город'],
      [1, 'Юноши, 50m Вольный стиль', 'Личный', 'СИДОРОВ Олег', '2010', 'I', 'СШОР', 'г. Красноярск'],
      [3, 'Смешанная эстафета 4x50m Вольный стиль', 'Эстафета', 'Дельфин', '', '', 'г. Ачинск', ''],
    ],
  );
  assert.equal(dsq.autoFilter, 'A1:H3');
  assert.deepEqual(dsq.cols, [7, 36, 11, 32, 12, 10, 24, 18]);
  const dns = sheetOf(sheets, 'Неявки');
  assert.deepEqual(
    dns.rows.slice(1).map((r) => [r[0].v, r[2].v, r[3].v, r[4].v, r[5].v]),
    [
      [1, 'предварительный', 'Личный', 'DNS', 'ВОЛКОВ Максим'],
      [2, 'финал', 'Личный', 'DNF', 'НОВИКОВА Вера'],
      [3, 'финал', 'Эстафета', 'DNS', 'Юность'],
      [17, 'финал', 'Личный', 'DNS', 'ЛЕБЕДЕВА Мария'],
    ],
  );
  assert.equal(dns.autoFilter, 'A1:J5');
  assert.equal(dns.rows[0].length, 10);
  for (const name of ['Дисквалификации', 'Неявки']) {
    const s = sheetOf(sheetsFor(PLAIN, {}), name);
    assert.equal(s.rows.length, 1);
    assert.equal(s.autoFilter, undefined);
    assert.equal(s.freeze, 'A2');
  }
});

test('"П.10 Итог": row positions without and with youth ranks', () => {
  const cases = [
    { youth: false, ranks: 6, total: 11, label: 13, line: 14, dsq: 18, dns: 23, notes: 26, height: 32 },
    { youth: true, ranks: 9, total: 14, label: 16, line: 17, dsq: 21, dns: 26, notes: 29, height: 46 },
  ];
  for (const c of cases) {
    const s = sheetOf(sheetsFor(DAY, { youth: c.youth }), 'П.10 Итог');
    assert.deepEqual(s.cols, [26, 16, 18, 20]);
    assert.equal(s.freeze, undefined);
    assert.equal(s.landscape, undefined);
    assert.deepEqual(at(s, 'A4').v, 'Разряд');
    assert.equal(at(s, `A${4 + c.ranks}`).v, c.youth ? 'III юн.' : 'III');
    assert.equal(
      at(s, 'B5').f,
      "COUNTIFS('Все результаты'!$J:$J,A5,'Все результаты'!$L:$L,\"Выполнение\",'Все результаты'!$N:$N,\"Да\")",
    );
    assert.equal(at(s, 'B5').s, 9);
    assert.deepEqual(at(s, `A${c.total}`), { v: 'Итого', s: 3 });
    assert.equal(at(s, `D${c.total}`).f, `SUM(D5:D${c.total - 1})`);
    assert.deepEqual(at(s, `A${c.label}`), { v: 'Пункт 10 для отчёта ГСС:', s: 7 });
    assert.ok(at(s, `A${c.line}`).f.startsWith('"МСМК "&B5&" ("&C5&")"&", "&"МС "&B6&" ("&C6&")"'));
    assert.equal(s.heights[c.line - 1], c.height);
    assert.equal(at(s, `B${c.dsq}`).f, 'COUNTIF(\'Дисквалификации\'!$C:$C,"Личный")');
    assert.deepEqual([at(s, `B${c.dsq}`).v, at(s, `C${c.dsq}`).v, at(s, `D${c.dsq}`).v], [1, 1, 2]);
    assert.equal(
      at(s, `A${c.dsq + 1}`).v,
      'Во время соревнований было 2 дисквалификации (в личных видах — 1, в эстафетах — 1).',
    );
    assert.equal(at(s, `C${c.dns}`).f, 'COUNTIFS(\'Неявки\'!$D:$D,"Эстафета",\'Неявки\'!$E:$E,"DNS")');
    assert.deepEqual([at(s, `B${c.dns}`).v, at(s, `C${c.dns}`).v, at(s, `D${c.dns}`).v], [2, 1, 3]);
    assert.equal(
      at(s, `A${c.dns + 1}`).v,
      'Спортсменов, не вышедших на старт хотя бы раз: 2. Сходов с дистанции (DNF): 1.',
    );
    assert.ok(at(s, `A${c.notes}`).v.startsWith('Как считается:'));
    assert.ok(s.merges.includes(`A${c.line}:D${c.line}`) && s.merges.includes(`A${c.notes}:D${c.notes}`));
  }
});

test('"П.10 Итог": the notes close up and keep their order', () => {
  const notes = (sheets) => {
    const s = sheetOf(sheets, 'П.10 Итог');
    const first = s.rows.findIndex((r) => r && r[0] && String(r[0].v).startsWith('Как считается'));
    return s.rows.slice(first).map((r) => r[0].v);
  };
  const plainNotes = notes(sheetsFor(PLAIN, {}));
  assert.equal(plainNotes.length, 4, 'no heats, no overlaps, no reprints, no rank source');
  assert.ok(plainNotes[1].endsWith('Юношеские разряды не считаются.'));
  assert.equal(
    plainNotes[2],
    'Исходные данные: 1 личных дистанций, 2 результатов, 2 спортсменов, 1 клубов. Числа пересчитываются по листу «Все результаты» — можно править его вручную.',
  );
  assert.ok(plainNotes[3].startsWith('DSQ считаются по всем дистанциям'));
  const full = notes(sheetsFor([DAY, MORNING], { youth: true }));
  assert.equal(full.length, 8);
  assert.ok(full[1].startsWith('Учтены только личные дистанции (эстафеты исключены). Вместе со взрослыми'));
  assert.ok(
    full[3].startsWith(
      'Юношеские разряды: проставленных в протоколе — 1; определено по времени — 2 (у результатов без разряда в протоколе; таблица нормативов: ',
    ),
  );
  assert.ok(
    full[3].includes('; бассейн 25 м (по шапке протокола)). На листе «Все результаты» это столбец «Источник разряда».'),
  );
  assert.equal(
    full[4],
    'В протоколе есть предварительные заплывы (6). Учтён один результат на спортсмена в дистанции — с лучшим разрядом; остальные (2) помечены «Нет» в столбце «Учтён» на листе «Все результаты».',
  );
  assert.equal(
    full[5],
    'Загруженные файлы пересекаются: одни и те же заплывы есть в нескольких файлах. Повторы убраны и не учитываются: результатов — 6, DSQ — 0, неявок — 1.',
  );
  assert.equal(
    full[6],
    'В протоколе одна и та же дистанция напечатана под двумя номерами (17 и 117) с одним и тем же списком. Она учтена один раз; повторы убраны: результатов — 2, DSQ — 0, неявок — 1.',
  );
  const every = notes(sheetsFor(DAY, { everySwim: true }));
  assert.equal(
    every[3],
    'Каждый заплыв учтён отдельно: предварительный, переплыв, полуфинал и финал — разные результаты (предварительных заплывов: 6).',
  );
  assert.ok(every[5].startsWith('DSQ считаются'));
});

test('note on ranks from the time, adult ranks alone', () => {
  const yi = { printed: 0, byTime: 0, adult: 0, adultByTime: 3, unknown: 0, noPool: 0, pools: [0], pool: 25 };
  const s = sheetOf(makeSheets([], [row({})], [], [], { adultByTime: true, youthInfo: yi }).sheets, 'П.10 Итог');
  assert.equal(
    at(s, 'A29').v,
    `Взрослые разряды по времени: определено 3 (у результатов без разряда в протоколе; таблица нормативов: ${Core.NORMS_SOURCE}; бассейн 25 м (выбран вручную)). Разряд из протокола главнее, по времени заполнены только пустые места. На листе «Все результаты» это столбец «Источник разряда».`,
  );
  const failing = sheetOf(
    makeSheets([], [row({})], [], [], {
      youth: true,
      adultByTime: true,
      youthInfo: { ...yi, pool: 0, pools: [0, 25, 50], printed: 4, byTime: 5, adult: 0, noPool: 1, unknown: 2 },
    }).sheets,
    'П.10 Итог',
  );
  assert.equal(
    at(failing, 'A32').v,
    `Юношеские разряды: проставленных в протоколе — 4; определено по времени — 5 (у результатов без разряда в протоколе; таблица нормативов: ${Core.NORMS_SOURCE}; бассейн 25 и 50 м (по шапке протокола)). На листе «Все результаты» это столбец «Источник разряда». Взрослых разрядов определено по времени — 3: разряд из протокола главнее, по времени заполнены только пустые места. Не удалось определить по времени: 3 (не указана длина бассейна или дистанции нет в таблице).`,
  );
  const adultLeft = sheetOf(
    makeSheets([], [], [], [], { youth: true, youthInfo: { ...yi, pools: [0], pool: 0, adult: 2 } }).sheets,
    'П.10 Итог',
  );
  assert.ok(
    at(adultLeft, 'A32').v.includes(
      'длина бассейна в протоколе не указана). На листе «Все результаты» это столбец «Источник разряда». Ещё 2 результатов без разряда в протоколе по таблице соответствуют взрослым разрядам — они не добавлены: взрослые разряды берутся только из протокола.',
    ),
  );
  const none = sheetOf(makeSheets([], [], undefined, undefined, undefined).sheets, 'П.10 Итог');
  assert.ok(at(none, 'A29').v.startsWith('DSQ считаются'));
});

test('"По клубам": columns up to Q, or up to W with youth ranks', () => {
  const cases = [
    { youth: false, lastPair: 'M', total: 'O', conf: 'P', line: 'Q', width: 70 },
    { youth: true, lastPair: 'S', total: 'U', conf: 'V', line: 'W', width: 96 },
  ];
  for (const c of cases) {
    const s = sheetOf(sheetsFor(DAY, { youth: c.youth }), 'По клубам');
    const N = c.youth ? 9 : 6;
    assert.equal(s.cols.length, 2 + 2 * N + 3);
    assert.equal(s.cols.at(-1), c.width);
    assert.deepEqual([s.freeze, s.landscape, s.heights[3], s.heights[4]], ['C6', true, 18, 18]);
    assert.equal(at(s, `${c.lastPair}4`).v, c.youth ? 'III юн.' : 'III');
    assert.deepEqual(
      [at(s, `${c.total}4`).v, at(s, `${c.total}5`).v, at(s, `${c.conf}5`).v, at(s, `${c.line}4`).v],
      ['Итого', 'вып.', 'подтв.', 'Строка п.10'],
    );
    const pairs = [];
    for (let k = 0; k < N; k++) pairs.push(`${String.fromCharCode(67 + 2 * k)}4:${String.fromCharCode(68 + 2 * k)}4`);
    assert.deepEqual(s.merges, [
      `A2:${c.total}2`,
      'A4:A5',
      'B4:B5',
      ...pairs,
      `${c.total}4:${c.conf}4`,
      `${c.line}4:${c.line}5`,
    ]);
    assert.deepEqual(
      s.rows.slice(5).map((r) => r[0].v),
      ['Дельфин', 'СШОР', 'Юность', 'ИТОГО'],
    );
    assert.equal(
      at(s, 'C6').f,
      'COUNTIFS(\'Все результаты\'!$G:$G,"="&$A6,\'Все результаты\'!$H:$H,"="&$B6,\'Все результаты\'!$N:$N,"Да",\'Все результаты\'!$J:$J,"МСМК",\'Все результаты\'!$L:$L,"Выполнение")',
    );
    assert.equal(
      at(s, `${c.total}6`).f,
      Array.from({ length: N }, (_, k) => String.fromCharCode(67 + 2 * k) + '6').join('+'),
    );
    assert.equal(at(s, `${c.line}7`).v, Core.line10Report(buildWorkbook(DAY, { youth: c.youth }).stats.clubs[1].stat));
    assert.equal(at(s, `${c.line}9`).s, 3);
    assert.equal(at(s, 'D9').f, 'SUM(D6:D8)');
  }
  const s = sheetOf(sheetsFor(DAY, {}), 'По клубам');
  // Дельфин: II fulfilled once (green), КМС confirmed once; zero cells stay plain
  assert.deepEqual([at(s, 'K6').v, at(s, 'K6').s, at(s, 'H6').v, at(s, 'H6').s, at(s, 'G6').s], [1, 9, 1, 5, 5]);
  assert.deepEqual([at(s, 'O9').v, at(s, 'P9').v], [3, 2]);
});

test('"По клубам" without any club: plain zero totals instead of a circular sum', () => {
  const s = sheetOf(makeSheets([], [], [], [], {}).sheets, 'По клубам');
  assert.deepEqual(at(s, 'A6'), { v: 'ИТОГО', s: 3 });
  assert.deepEqual(at(s, 'C6'), { v: 0, s: 3 });
  assert.equal(at(s, 'Q6').v, 'МСМК 0 (0), МС 0 (0), КМС 0 (0), I разряд 0 (0), II разряд 0 (0), III разряд 0 (0)');
});

test('"Выполнившие": one line per athlete, best rank, ordered by rank, club and name', () => {
  const ev = (n, event) => ({ evNo: n, event, evKey: event.toLowerCase() });
  const rows = [
    row({
      name: 'БОРИСОВ Борис',
      club: 'Юность',
      curRaw: 'III',
      cur: 'III',
      got: 'II',
      gotRaw: 'II',
      time: '30.00',
      ...ev(1, 'A'),
    }),
    row({
      name: 'БОРИСОВ Борис',
      club: 'Юность',
      curRaw: 'III',
      cur: 'III',
      got: 'I',
      gotRaw: 'I',
      time: '1:05.00',
      ...ev(2, 'B'),
    }),
    row({
      name: 'БОРИСОВ Борис',
      club: 'Юность',
      curRaw: 'III',
      cur: 'III',
      got: 'II',
      gotRaw: 'II',
      time: '2:30.00',
      ...ev(3, 'C'),
    }),
    row({
      name: 'БОРИСОВ Борис',
      club: 'Юность',
      curRaw: 'III',
      cur: 'III',
      got: 'I',
      gotRaw: 'I',
      time: '5:00.00',
      ...ev(4, 'D'),
    }),
    row({ name: 'АНТОНОВ Антон', club: 'Юность', got: 'I', gotRaw: 'I', time: '31.00', ...ev(1, 'A') }),
    row({ name: 'ЯКОВЛЕВ Яков', club: 'Аква', got: 'I', gotRaw: 'I', time: '32.00', ...ev(1, 'A') }),
    row({ name: 'ВАСИЛЬЕВ Вася', club: 'Аква', got: 'МС', gotRaw: 'МС', time: '33.00', counted: false, ...ev(1, 'A') }),
    row({ name: 'ГРИГОРЬЕВ Гриша', club: 'Аква', curRaw: 'КМС', cur: 'КМС', got: 'КМС', gotRaw: 'КМС', ...ev(1, 'A') }),
    row({ name: 'ДМИТРИЕВ Дима', club: 'Аква', got: 'III', gotRaw: 'III', time: '40.00', ...ev(1, 'A') }),
    row({ name: 'ЁЛКИН Ёж', club: 'Аква', dob: '2011', got: 'III', gotRaw: 'III', time: '41.00', ...ev(1, 'A') }),
    row({ name: 'ЁЛКИН Ёж', club: 'Аква', dob: '2012', got: 'III', gotRaw: 'III', time: '42.00', ...ev(1, 'A') }),
  ];
  const s = sheetOf(makeSheets([], rows, [], [], {}).sheets, 'Выполнившие');
  assert.deepEqual(
    s.rows[0].map((c) => c.v),
    [
      'Фамилия, Имя',
      'Дата рожд.',
      'Клуб',
      'Город',
      'Имеющийся разряд',
      'Выполнил (высший)',
      'Дистанции, где выполнен высший разряд',
    ],
  );
  assert.deepEqual(
    s.rows.slice(1, -2).map((r) => [r[0].v, r[1].v, r[2].v, r[4].v, r[5].v, r[6].v]),
    [
      ['ЯКОВЛЕВ Яков', '2010', 'Аква', '', 'I', 'A — 32.00'],
      ['АНТОНОВ Антон', '2010', 'Юность', '', 'I', 'A — 31.00'],
      ['БОРИСОВ Борис', '2010', 'Юность', 'III', 'I', 'B — 1:05.00; D — 5:00.00'],
      ['ДМИТРИЕВ Дима', '2010', 'Аква', '', 'III', 'A — 40.00'],
      ['ЁЛКИН Ёж', '2011', 'Аква', '', 'III', 'A — 41.00'],
      ['ЁЛКИН Ёж', '2012', 'Аква', '', 'III', 'A — 42.00'],
    ],
  );
  assert.deepEqual(
    s.rows[1].map((c) => c.s),
    [2, 5, 2, 2, 5, 9, 8],
  );
  assert.equal(s.rows.at(-2) ?? null, null, 'an empty row before the note');
  const n = s.rows.length;
  assert.deepEqual(s.rows.at(-1)[0], {
    v: 'Список составлен по результатам на момент конвертации (значения, не формулы). Один спортсмен — одна строка.',
    s: 6,
  });
  assert.deepEqual(s.merges, [`A${n}:G${n}`]);
  assert.deepEqual([s.freeze, s.landscape, s.cols], ['A2', true, [30, 12, 24, 18, 11, 12, 70]]);
});

test('the summary values agree with the statistics', () => {
  for (const opts of [{}, { youth: true }, { adultByTime: true, pool: 25 }, { everySwim: true }]) {
    const res = buildWorkbook([DAY, MORNING], opts);
    const s = sheetOf(makeSheetsFrom(res, opts), 'П.10 Итог');
    res.order.forEach((rank, k) => {
      assert.deepEqual(
        [at(s, `A${5 + k}`).v, at(s, `B${5 + k}`).v, at(s, `C${5 + k}`).v],
        [rank, res.stats.total[rank].new, res.stats.total[rank].conf],
      );
    });
    assert.equal(at(s, `A${14 + res.order.length - 6}`).v, Core.line10Report(res.stats.total));
  }
});
