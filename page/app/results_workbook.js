// The results workbook: the whole results report from the protocol lines, and the six sheets it is saved as.
// Uses: Base, Core, XL, rankLevel, checkResults, CHECK_TEXTS
// The summary sheets hold formulas over the list sheets, each with the value computed here as its cached
// result, so a judge can correct "Все результаты" by hand and the totals follow.
const { buildWorkbook, countResults, extractMeta, makeSheets } = (() => {
  const { rx, trimWs } = Base;

  const RESULT_SHEETS = {
    summary: 'П.10 Итог',
    clubs: 'По клубам',
    fulfilled: 'Выполнившие',
    dsq: 'Дисквалификации',
    dns: 'Неявки',
    all: 'Все результаты',
    check: 'Проверка',
  };

  // ---- header lines and workbook texts

  const META_END = rx('Дистанция\\s+\\d');
  const META_SKIP = rx('Splash|Ручной|секундомер|бассейн\\s+\\d|Страница', 'i');
  const WS_RUN2 = rx('\\s{2,}', 'g');

  // The heading of a protocol is a few lines at its top. A file without an event heading would otherwise
  // make every line of it a header line: only the first lines are read, and only so many are kept.
  const META_READ = 40;
  const META_KEEP = 12;

  function extractMeta(lines) {
    const out = [];
    if (!Array.isArray(lines)) return out;
    const limit = Math.min(lines.length, META_READ);
    for (let i = 0; i < limit && out.length < META_KEEP; i++) {
      const raw = lines[i];
      const line = typeof raw === 'string' ? raw : '';
      if (META_END.test(line)) break;
      const text = trimWs(line.replace(WS_RUN2, ' '));
      if (!text || META_SKIP.test(text)) continue;
      if (!out.includes(text)) out.push(text);
    }
    return out;
  }

  function workbookTitles(meta) {
    const list = Array.isArray(meta) ? meta.filter((m) => typeof m === 'string') : [];
    const title =
      list.find((m) => /ПЕРВЕНСТВО|ЧЕМПИОНАТ|КУБОК|СОРЕВНОВАН|ТУРНИР/i.test(m)) ||
      list[0] ||
      'Соревнования по плаванию';
    const subtitle = list.filter((m) => m !== title && !/МИНИСТЕРСТВО|ФЕДЕРАЦИЯ/i.test(m)).join(' · ');
    return { title, subtitle };
  }

  // The ranks as a formula array, lowest first, so that a rank's position orders ranks as their levels do.
  function rankArray(order) {
    return (
      '{' +
      order
        .slice()
        .reverse()
        .map((r) => `"${r}"`)
        .join(',') +
      '}'
    );
  }

  const sheetRef = (name) => "'" + name.replace(/'/g, "''") + "'";

  // ---- what a result row shows

  function heldRank(row, youth) {
    return youth && row.curY ? row.curY : row.curRaw || '';
  }

  function fulfilledRank(row, youth) {
    if (youth && row.gotY) return row.gotY;
    return row.gotRaw || row.got || '';
  }

  const CLASS_TEXT = { new: 'Выполнение', conf: 'Подтверждение', lower: 'Ниже имеющегося' };

  function classText(row) {
    return CLASS_TEXT[Core.classify(row)] || '';
  }

  function classFormula(n, arr) {
    const j = `IFERROR(MATCH(${ALL_COL.got}${n},${arr},0),0)`;
    const f = `IFERROR(MATCH(${ALL_COL.held}${n},${arr},0),0)`;
    return `IF(${j}=0,"",IF(${j}>${f},"Выполнение",IF(${j}=${f},"Подтверждение","Ниже имеющегося")))`;
  }

  const cell = (v, s) => ({ v: v === undefined || v === null ? '' : v, s });
  const headings = (texts) => texts.map((t) => cell(t, 1));
  const kindText = (entry) => (entry.relay ? 'Эстафета' : 'Личный');
  const phaseText = (phase) => phase || 'финал';

  // ---- list sheets

  // The columns of "Все результаты", left to right: what each shows of a row, and the letter that the
  // summaries' formulas and the filter take from its place here.
  const ALL_COLUMNS = [
    { key: 'evNo', title: '№ дист.', width: 7, cell: (r) => cell(r.evNo, 5) },
    { key: 'event', title: 'Дистанция', width: 34, cell: (r) => cell(r.event, 2) },
    { key: 'place', title: 'Место', width: 7, cell: (r) => cell(r.place, 5) },
    { key: 'name', title: 'Фамилия, Имя', width: 30, cell: (r) => cell(r.name, 2) },
    { key: 'dob', title: 'Дата рожд.', width: 12, cell: (r) => cell(r.dob, 5) },
    { key: 'held', title: 'Имеющийся разряд', width: 10, cell: (r, x) => cell(heldRank(r, x.youth), 5) },
    { key: 'club', title: 'Клуб', width: 24, cell: (r) => cell(r.club, 2) },
    { key: 'city', title: 'Город', width: 18, cell: (r) => cell(r.city, 2) },
    { key: 'time', title: 'Время', width: 10, cell: (r) => cell(r.time, 5) },
    { key: 'got', title: 'Выполненный разряд', width: 11, cell: (r, x) => cell(fulfilledRank(r, x.youth), 5) },
    { key: 'points', title: 'Очки', width: 8, cell: (r) => cell(r.points, 5) },
    {
      key: 'class',
      title: 'Норматив',
      width: 15,
      cell: (r, x) => ({ f: classFormula(x.n, x.arr), v: classText(r), s: 5 }),
    },
    { key: 'phase', title: 'Заплыв', width: 15, cell: (r) => cell(phaseText(r.phase), 5) },
    { key: 'counted', title: 'Учтён', width: 7, cell: (r) => cell(r.counted === false ? 'Нет' : 'Да', 5) },
    {
      key: 'source',
      title: 'Источник разряда',
      width: 14,
      cell: (r) => cell(r.byTime === true ? 'по времени' : r.gotRaw ? 'протокол' : '', 5),
    },
  ];
  const ALL_COL = Object.fromEntries(ALL_COLUMNS.map((c, i) => [c.key, XL.col(i)]));

  function allResultsSheet(rows, youth, withSource, arr) {
    // The source of a rank is shown only when some ranks were found by time.
    const columns = withSource ? ALL_COLUMNS : ALL_COLUMNS.filter((c) => c.key !== 'source');
    const out = [headings(columns.map((c) => c.title))];
    rows.forEach((r, i) => {
      const at = { n: i + 2, youth, arr };
      out.push(columns.map((c) => c.cell(r, at)));
    });
    return {
      name: RESULT_SHEETS.all,
      rows: out,
      cols: columns.map((c) => c.width),
      freeze: 'A2',
      landscape: true,
      autoFilter: `A1:${XL.col(columns.length - 1)}${rows.length + 1}`,
    };
  }

  // A list sheet of entries: the headings, then one line of cells per entry, filtered when it has any.
  function entrySheet(name, titles, cols, entries, line) {
    const sheet = { name, rows: [headings(titles), ...entries.map(line)], cols, freeze: 'A2', landscape: true };
    if (entries.length) sheet.autoFilter = `A1:${XL.col(titles.length - 1)}${entries.length + 1}`;
    return sheet;
  }

  function dsqSheet(dsq) {
    return entrySheet(
      RESULT_SHEETS.dsq,
      ['№ дист.', 'Дистанция', 'Вид', 'Спортсмен / команда', 'Дата рожд.', 'Имеющийся разряд', 'Клуб', 'Город'],
      [7, 36, 11, 32, 12, 10, 24, 18],
      dsq,
      (e) => [
        cell(e.evNo, 5),
        cell(e.event, 2),
        cell(kindText(e), 5),
        cell(e.name, 2),
        cell(e.dob, 5),
        cell(e.curRaw, 5),
        cell(e.club, 2),
        cell(e.city, 2),
      ],
    );
  }

  function dnsSheet(dns) {
    return entrySheet(
      RESULT_SHEETS.dns,
      [
        '№ дист.',
        'Дистанция',
        'Заплыв',
        'Вид',
        'Отметка',
        'Спортсмен / команда',
        'Дата рожд.',
        'Имеющийся разряд',
        'Клуб',
        'Город',
      ],
      [7, 36, 15, 11, 9, 32, 12, 10, 24, 18],
      dns,
      (e) => [
        cell(e.evNo, 5),
        cell(e.event, 2),
        cell(phaseText(e.phase), 5),
        cell(kindText(e), 5),
        cell(e.code, 5),
        cell(e.name, 2),
        cell(e.dob, 5),
        cell(e.curRaw, 5),
        cell(e.club, 2),
        cell(e.city, 2),
      ],
    );
  }

  // The results to look at again ("Проверка"), after the other sheets when there are any. Only points:
  // no formula reads it.
  const CHECK_NOTE =
    'Разряды сверены с нормативами 2026 года (' +
    Core.NORMS_SOURCE +
    ') по полу, длине бассейна и дистанции, где все три известны; протокол другого года или другой категории соревнований может им не соответствовать. Список только указывает, что проверить по протоколу: подсчёты на других листах от него не меняются.';

  function checkSheet(checks) {
    const titles = [
      '№ дист.',
      'Дистанция',
      'Фамилия, Имя',
      'Время',
      'Разряд в протоколе',
      'Разряд по времени',
      'Что проверить',
      'Файл',
      'Стр.',
    ];
    const sheet = entrySheet(RESULT_SHEETS.check, titles, [7, 34, 30, 10, 11, 11, 48, 24, 6], checks, (c) => [
      cell(c.evNo || '', 5),
      cell(c.event, 2),
      cell(c.name, 2),
      cell(c.time, 5),
      cell(c.printed, 5),
      cell(c.kind === 'rank' ? c.reaches || '—' : '', 5),
      cell(CHECK_TEXTS[c.kind].ru(c.value), 2),
      cell(c.file, 2),
      cell(c.page || '', 5),
    ]);
    const noteRow = checks.length + 3;
    sheet.rows[noteRow - 1] = [cell(CHECK_NOTE, 6)];
    sheet.merges = [`A${noteRow}:I${noteRow}`];
    sheet.heights = { [noteRow - 1]: 32 };
    return sheet;
  }

  // ---- summary sheets

  const ALL = sheetRef(RESULT_SHEETS.all);
  // A whole column of "Все результаты", by its key.
  const whole = (key) => `${ALL}!$${ALL_COL[key]}:$${ALL_COL[key]}`;

  // The clause-10 line as a formula; cells(k) names the fulfilment and confirmation cells of rank k.
  function lineFormula(order, cells) {
    return order
      .map((rank, k) => {
        const [a, b] = cells(k);
        return `"${Core.RANK_NAME[rank]} "&${a}&" ("&${b}&")"`;
      })
      .join('&", "&');
  }

  // The disqualification line as a formula over the DSQ counts of row q, worded as dsqLine words it.
  function dsqLineFormula(q) {
    const d = `D${q}`;
    const one = `AND(MOD(${d},10)=1,MOD(${d},100)<>11)`;
    const few = `AND(MOD(${d},10)>=2,MOD(${d},10)<=4,OR(MOD(${d},100)<10,MOD(${d},100)>=20))`;
    const verb = `IF(${one},"была","было")`;
    const word = `IF(${one},"дисквалификация",IF(${few},"дисквалификации","дисквалификаций"))`;
    return `"Во время соревнований "&${verb}&" "&${d}&" "&${word}&" (в личных видах — "&B${q}&", в эстафетах — "&C${q}&")."`;
  }

  const NOTE_HOW =
    'Как считается: «Выполнение» — выполненный разряд выше имеющегося; «Подтверждение» — результат ровно того же разряда, что уже есть. Результаты ниже имеющегося разряда не считаются (например, III у спортсмена со II). Число в скобках в строке п.10 — подтверждения.';
  const NOTE_YOUTH =
    'Учтены только личные дистанции (эстафеты исключены). Вместе со взрослыми разрядами (МСМК, МС, КМС, I, II, III) посчитаны юношеские: I, II и III юн. Юношеский разряд ниже любого взрослого: у спортсмена со взрослым разрядом он помечен «Ниже имеющегося» и не считается.';
  const NOTE_ADULT =
    'Учтены только личные дистанции (эстафеты исключены) и только взрослые разряды: МСМК, МС, КМС, I, II, III. Юношеские разряды не считаются.';
  const NOTE_DSQ =
    'DSQ считаются по всем дистанциям, включая эстафеты; список — на листе «Дисквалификации». Неявки (DNS) и сходы (DNF) в DSQ не входят; их список — на листе «Неявки». Считаются старты: один спортсмен, не вышедший на три дистанции, — три неявки.';

  const num = (x) => (typeof x === 'number' && isFinite(x) ? x : 0);

  function byTimeNote(o) {
    const y = o.youthInfo && typeof o.youthInfo === 'object' ? o.youthInfo : {};
    const yi = {
      printed: num(y.printed),
      byTime: num(y.byTime),
      adult: num(y.adult),
      adultByTime: num(y.adultByTime),
      unknown: num(y.unknown),
      noPool: num(y.noPool),
      pool: num(y.pool),
      pools: Array.isArray(y.pools) ? y.pools : [],
    };
    const stated = yi.pools.filter(Boolean);
    const poolText = yi.pool
      ? `бассейн ${yi.pool} м (выбран вручную)`
      : stated.length
        ? `бассейн ${stated.join(' и ')} м (по шапке протокола)`
        : 'длина бассейна в протоколе не указана';
    const from = `у результатов без разряда в протоколе; таблица нормативов: ${Core.NORMS_SOURCE}; ${poolText}`;
    const tail = ' На листе «Все результаты» это столбец «Источник разряда».';
    const missed = yi.noPool + yi.unknown;
    const fail = missed
      ? ` Не удалось определить по времени: ${missed} (не указана длина бассейна или дистанции нет в таблице).`
      : '';
    if (o.youth) {
      let text =
        `Юношеские разряды: проставленных в протоколе — ${yi.printed}; определено по времени — ${yi.byTime} (${from}).` +
        tail;
      if (o.adultByTime)
        text += ` Взрослых разрядов определено по времени — ${yi.adultByTime}: разряд из протокола главнее, по времени заполнены только пустые места.`;
      if (yi.adult)
        text += ` Ещё ${yi.adult} результатов без разряда в протоколе по таблице соответствуют взрослым разрядам — они не добавлены: взрослые разряды берутся только из протокола.`;
      return text + fail;
    }
    return (
      `Взрослые разряды по времени: определено ${yi.adultByTime} (${from}). Разряд из протокола главнее, по времени заполнены только пустые места.` +
      tail +
      fail
    );
  }

  const countOf = (rec) => (rec && typeof rec === 'object' ? num(rec.rows) + num(rec.dsq) + num(rec.dns) : 0);

  function summaryNotes(ctx) {
    const { rows, stats, opts: o, youth } = ctx;
    const notes = [NOTE_HOW, youth ? NOTE_YOUTH : NOTE_ADULT];
    const events = new Set(rows.map((r) => (r.evKey ? 'k' + r.evKey : 'n' + r.evNo))).size;
    const athletes = new Set(rows.map((r) => r.name + '|' + r.dob)).size;
    notes.push(
      `Исходные данные: ${events} личных дистанций, ${rows.length} результатов, ${athletes} спортсменов, ${stats.clubs.length} клубов. Числа пересчитываются по листу «Все результаты» — можно править его вручную.`,
    );
    if (youth || o.adultByTime) notes.push(byTimeNote(o));
    const prelims = rows.filter((r) => Core.isHeat(r)).length;
    const extra = rows.filter((r) => r.best === false).length;
    if (prelims || extra) {
      notes.push(
        o.everySwim
          ? `Каждый заплыв учтён отдельно: предварительный, переплыв, полуфинал и финал — разные результаты (предварительных заплывов: ${prelims}).`
          : `В протоколе есть предварительные заплывы (${prelims}). Учтён один результат на спортсмена в дистанции — с лучшим разрядом; остальные (${extra}) помечены «Нет» в столбце «Учтён» на листе «Все результаты».`,
      );
    }
    if (countOf(o.dups)) {
      const dp = o.dups;
      notes.push(
        `Загруженные файлы пересекаются: одни и те же заплывы есть в нескольких файлах. Повторы убраны и не учитываются: результатов — ${num(dp.rows)}, DSQ — ${num(dp.dsq)}, неявок — ${num(dp.dns)}.`,
      );
    }
    if (countOf(o.reprint)) {
      const rp = o.reprint;
      const pairs = (Array.isArray(rp.events) ? rp.events : [])
        .map((e) => (Array.isArray(e) ? e.join(' и ') : String(e)))
        .join('; ');
      notes.push(
        `В протоколе одна и та же дистанция напечатана под двумя номерами (${pairs}) с одним и тем же списком. Она учтена один раз; повторы убраны: результатов — ${num(rp.rows)}, DSQ — ${num(rp.dsq)}, неявок — ${num(rp.dns)}.`,
      );
    }
    notes.push(NOTE_DSQ);
    return notes;
  }

  function summarySheet(ctx) {
    const { order, stats, youth, dsq, dns } = ctx;
    const N = order.length;
    const off = N - 6;
    const rows = [];
    const heights = {};
    const merges = ['A1:D1', 'A2:D2'];
    const put = (n, line) => {
      rows[n - 1] = line;
    };
    put(1, [cell(ctx.title, 4)]);
    put(2, [cell(ctx.subtitle, 6)]);
    heights[1] = 28;
    put(4, headings(['Разряд', 'Выполнение', 'Подтверждение', 'Всего результатов']));
    const total = { new: 0, conf: 0 };
    order.forEach((rank, k) => {
      const n = 5 + k;
      const t = stats.total[rank] || { new: 0, conf: 0 };
      total.new += t.new;
      total.conf += t.conf;
      const count = (cls) => `COUNTIFS(${whole('got')},A${n},${whole('class')},"${cls}",${whole('counted')},"Да")`;
      put(n, [
        cell(rank, 2),
        { f: count('Выполнение'), v: t.new, s: 9 },
        { f: count('Подтверждение'), v: t.conf, s: 5 },
        { f: `B${n}+C${n}`, v: t.new + t.conf, s: 5 },
      ]);
    });
    const last = 4 + N;
    put(5 + N, [
      cell('Итого', 3),
      { f: `SUM(B5:B${last})`, v: total.new, s: 3 },
      { f: `SUM(C5:C${last})`, v: total.conf, s: 3 },
      { f: `SUM(D5:D${last})`, v: total.new + total.conf, s: 3 },
    ]);

    put(13 + off, [cell('Пункт 10 для отчёта ГСС:', 7)]);
    const l10 = 14 + off;
    put(l10, [{ f: lineFormula(order, (k) => [`B${5 + k}`, `C${5 + k}`]), v: Core.line10Report(stats.total), s: 8 }]);
    merges.push(`A${l10}:D${l10}`);
    heights[l10 - 1] = youth ? 46 : 32;

    const DSQ = sheetRef(RESULT_SHEETS.dsq);
    const DNS = sheetRef(RESULT_SHEETS.dns);
    put(16 + off, [cell('Дисквалификации (DSQ), в том числе в эстафетах:', 7)]);
    put(17 + off, headings(['', 'Личные виды', 'Эстафеты', 'Всего DSQ']));
    const q = 18 + off;
    const rel = dsq.filter((e) => e.relay).length;
    put(q, [
      cell('DSQ', 2),
      { f: `COUNTIF(${DSQ}!$C:$C,"Личный")`, v: dsq.length - rel, s: 5 },
      { f: `COUNTIF(${DSQ}!$C:$C,"Эстафета")`, v: rel, s: 5 },
      { f: `B${q}+C${q}`, v: dsq.length, s: 3 },
    ]);
    put(q + 1, [{ f: dsqLineFormula(q), v: Core.dsqLine(dsq), s: 8 }]);
    merges.push(`A${q + 1}:D${q + 1}`);
    heights[q] = 30;

    const ab = Core.absStats(dns);
    put(21 + off, [cell('Неявки на старт (DNS), в DSQ не входят:', 7)]);
    put(22 + off, headings(['', 'Личные виды', 'Эстафеты', 'Всего неявок']));
    const d = 23 + off;
    const dnsCount = (kind) => `COUNTIFS(${DNS}!$D:$D,"${kind}",${DNS}!$E:$E,"DNS")`;
    put(d, [
      cell('DNS', 2),
      { f: dnsCount('Личный'), v: ab.ind, s: 5 },
      { f: dnsCount('Эстафета'), v: ab.rel, s: 5 },
      { f: `B${d}+C${d}`, v: ab.dns, s: 3 },
    ]);
    put(d + 1, [
      cell(`Спортсменов, не вышедших на старт хотя бы раз: ${ab.athletes}. Сходов с дистанции (DNF): ${ab.dnf}.`, 6),
    ]);
    merges.push(`A${d + 1}:D${d + 1}`);

    summaryNotes(ctx).forEach((text, i) => {
      const n = 26 + off + i;
      put(n, [cell(text, 6)]);
      merges.push(`A${n}:D${n}`);
      heights[n - 1] = 38;
    });
    return { name: RESULT_SHEETS.summary, rows, cols: [26, 16, 18, 20], merges, heights };
  }

  function clubsSheet(ctx) {
    const { order, stats, youth } = ctx;
    const N = order.length;
    const tc = 2 + 2 * N;
    const C = XL.col;
    const rows = [];
    rows[0] = [cell('Выполнение (подтверждение) нормативов по клубам', 4)];
    rows[1] = [cell(ctx.subtitle ? ctx.title + ' · ' + ctx.subtitle : ctx.title, 6)];
    const head = [cell('Клуб', 1), cell('Город', 1)];
    const sub = [cell('', 1), cell('', 1)];
    const merges = [`A2:${C(tc)}2`, 'A4:A5', 'B4:B5'];
    order.forEach((rank, k) => {
      const c = 2 + 2 * k;
      head[c] = cell(rank, 1);
      head[c + 1] = cell('', 1);
      merges.push(`${C(c)}4:${C(c + 1)}4`);
    });
    head[tc] = cell('Итого', 1);
    head[tc + 1] = cell('', 1);
    head[tc + 2] = cell('Строка п.10', 1);
    merges.push(`${C(tc)}4:${C(tc + 1)}4`, `${C(tc + 2)}4:${C(tc + 2)}5`);
    for (let c = 2; c < tc + 2; c += 2) {
      sub[c] = cell('вып.', 1);
      sub[c + 1] = cell('подтв.', 1);
    }
    sub[tc + 2] = cell('', 1);
    rows[3] = head;
    rows[4] = sub;
    const pair = (n) => (k) => [C(2 + 2 * k) + n, C(3 + 2 * k) + n];
    // Clubs and cities are told apart exactly, as computeStats does. COUNTIFS does so for plain texts (an
    // empty one matches the blank cells, and "Да" keeps to the listed rows); a club or city that a
    // criterion would read otherwise (case, wildcards) is compared with EXACT over the listed rows.
    const plainClubs = XL.plainCriteria(stats.clubs.map((e) => e.club));
    const plainCities = XL.plainCriteria(stats.clubs.map((e) => e.city));
    const plain = (text, set) => text === '' || set.has(text);
    const list = (key) => `${ALL}!$${ALL_COL[key]}$2:$${ALL_COL[key]}$${ctx.rows.length + 1}`;
    const same = (c, own, n) => `EXACT(${list(c)},$${own}${n})`;
    const sums = (n, first) => order.map((_, k) => `${C(first + 2 * k)}${n}`).join('+');
    stats.clubs.forEach((entry, j) => {
      const n = 6 + j;
      const exact = !plain(entry.club, plainClubs) || !plain(entry.city, plainCities);
      const line = [cell(entry.club, 2), cell(entry.city, 2)];
      let fulfilled = 0;
      let confirmed = 0;
      order.forEach((rank, k) => {
        const t = entry.stat[rank] || { new: 0, conf: 0 };
        fulfilled += t.new;
        confirmed += t.conf;
        const count = exact
          ? (cls) =>
              `SUMPRODUCT(${same('club', 'A', n)}*${same('city', 'B', n)}*(${list('counted')}="Да")*(${list('got')}="${rank}")*(${list('class')}="${cls}"))`
          : (cls) =>
              `COUNTIFS(${whole('club')},"="&$A${n},${whole('city')},"="&$B${n},${whole('counted')},"Да",${whole('got')},"${rank}",${whole('class')},"${cls}")`;
        line[2 + 2 * k] = { f: count('Выполнение'), v: t.new, s: t.new ? 9 : 5 };
        line[3 + 2 * k] = { f: count('Подтверждение'), v: t.conf, s: 5 };
      });
      line[tc] = { f: sums(n, 2), v: fulfilled, s: 3 };
      line[tc + 1] = { f: sums(n, 3), v: confirmed, s: 3 };
      line[tc + 2] = { f: lineFormula(order, pair(n)), v: Core.line10Report(entry.stat), s: 2 };
      rows[n - 1] = line;
    });
    const t = 6 + stats.clubs.length;
    const totalLine = [cell('ИТОГО', 3), cell('', 3)];
    const columnTotal = (c) => {
      const k = Math.floor((c - 2) / 2);
      if (c >= tc) {
        return order.reduce((s, rank) => s + ((stats.total[rank] || {})[c === tc ? 'new' : 'conf'] || 0), 0);
      }
      return (stats.total[order[k]] || {})[c % 2 === 0 ? 'new' : 'conf'] || 0;
    };
    for (let c = 2; c <= tc + 1; c++) {
      // With no club rows a SUM down to the row above would take in the headings and the total itself.
      totalLine[c] = stats.clubs.length
        ? { f: `SUM(${C(c)}6:${C(c)}${t - 1})`, v: columnTotal(c), s: 3 }
        : { v: 0, s: 3 };
    }
    totalLine[tc + 2] = { f: lineFormula(order, pair(t)), v: Core.line10Report(stats.total), s: 3 };
    rows[t - 1] = totalLine;
    const cols = [26, 16, ...order.flatMap(() => [7, 7]), 8, 8, youth ? 96 : 70];
    return { name: RESULT_SHEETS.clubs, rows, cols, merges, freeze: 'C6', heights: { 3: 18, 4: 18 }, landscape: true };
  }

  function fulfilledSheet(ctx) {
    const { rows: list, youth } = ctx;
    const athletes = new Map();
    for (const r of list) {
      if (r.counted === false || Core.classify(r) !== 'new') continue;
      const key = r.name + '|' + r.dob;
      let a = athletes.get(key);
      if (!a) {
        a = { first: r, best: null, events: [], seq: athletes.size };
        athletes.set(key, a);
      }
      if (rankLevel(r.got) > rankLevel(a.best)) {
        a.best = r.got;
        a.events = [];
      }
      if (r.got === a.best) a.events.push(`${r.event} — ${r.time}`);
    }
    const ru = new Intl.Collator('ru').compare;
    const sorted = [...athletes.values()].sort(
      (a, b) =>
        rankLevel(b.best) - rankLevel(a.best) ||
        ru(String(a.first.club || ''), String(b.first.club || '')) ||
        ru(String(a.first.name || ''), String(b.first.name || '')) ||
        a.seq - b.seq,
    );
    const rows = [
      headings([
        'Фамилия, Имя',
        'Дата рожд.',
        'Клуб',
        'Город',
        'Имеющийся разряд',
        'Выполнил (высший)',
        'Дистанции, где выполнен высший разряд',
      ]),
    ];
    for (const a of sorted) {
      const r = a.first;
      rows.push([
        cell(r.name, 2),
        cell(r.dob, 5),
        cell(r.club, 2),
        cell(r.city, 2),
        cell(heldRank(r, youth), 5),
        cell(a.best, 9),
        cell(a.events.join('; '), 8),
      ]);
    }
    const noteRow = rows.length + 2;
    rows[noteRow - 1] = [
      cell(
        'Список составлен по результатам на момент конвертации (значения, не формулы). Один спортсмен — одна строка.',
        6,
      ),
    ];
    return {
      name: RESULT_SHEETS.fulfilled,
      rows,
      cols: [30, 12, 24, 18, 11, 12, 70],
      freeze: 'A2',
      landscape: true,
      merges: [`A${noteRow}:G${noteRow}`],
    };
  }

  // ---- assembly

  function makeSheets(meta, rows, dsq, dns, opts) {
    const o = opts && typeof opts === 'object' ? opts : {};
    const list = Array.isArray(rows) ? rows.filter((r) => r && typeof r === 'object') : [];
    const dsqList = Array.isArray(dsq) ? dsq.filter((e) => e && typeof e === 'object') : [];
    const dnsList = Array.isArray(dns) ? dns.filter((e) => e && typeof e === 'object') : [];
    const youth = !!o.youth;
    const order = Core.rankOrder(youth);
    const stats = Core.computeStats(list, youth);
    const { title, subtitle } = workbookTitles(meta);
    const arr = rankArray(order);
    const ctx = { rows: list, dsq: dsqList, dns: dnsList, stats, opts: o, youth, order, title, subtitle };
    const sheets = [
      summarySheet(ctx),
      clubsSheet(ctx),
      fulfilledSheet(ctx),
      dsqSheet(dsqList),
      dnsSheet(dnsList),
      allResultsSheet(list, youth, youth || !!o.adultByTime, arr),
    ];
    // The list of results to check, when the count gives it (it depends on the reading alone).
    const checks = Array.isArray(o.checks) ? o.checks : checkResults(list, dsqList, dnsList);
    if (checks.length) sheets.push(checkSheet(checks));
    return { sheets, stats };
  }

  // The results of the files' lines (one file's lines, or a list of files' lines) under the options, and
  // what their workbook is made from. `given`, when there is one, is Core.parseFiles of the same files: its
  // rows are copied, so that one parse serves any number of counts.
  function count(input, opts, given) {
    const o = opts && typeof opts === 'object' ? opts : {};
    const list = Array.isArray(input) ? input : [];
    const files = list.length === 0 || typeof list[0] !== 'string' ? list.filter(Array.isArray) : [list];
    const meta = extractMeta(files[0] || []);
    const reuse = !!given && typeof given === 'object' && Array.isArray(given.rows);
    const parsed = reuse ? given : Core.parseFiles(files);
    const rows = reuse ? parsed.rows.map((r) => ({ ...r })) : parsed.rows;
    const hasYouth = rows.some((r) => !!r.gotY);
    const youth = !!o.youth;
    const adultByTime = !!o.adultByTime;
    const pool = Number(o.pool) === 25 || Number(o.pool) === 50 ? Number(o.pool) : 0;
    // The results to check depend on the reading alone, not on the options: the parse keeps them for
    // the next count.
    const checks = (reuse && parsed.checks) || checkResults(parsed.rows, parsed.dsq, parsed.dns);
    if (reuse) parsed.checks = checks;
    const youthInfo = Core.completeRanks(rows, { youth, adultByTime, pool }, parsed.pools);
    Core.dedupeSwims(rows);
    if (o.everySwim) for (const r of rows) r.counted = true;
    const sheetOpts = Object.assign({}, o, {
      youth,
      adultByTime,
      pool,
      dups: parsed.dups,
      reprint: parsed.reprint,
      youthInfo,
      checks,
    });
    const located = Array.isArray(parsed.missAt) ? { missAt: parsed.missAt } : {};
    const result = (stats) => ({
      rows,
      misses: parsed.misses,
      ...located,
      stats,
      meta,
      dsq: parsed.dsq,
      dns: parsed.dns,
      dups: parsed.dups,
      reprint: parsed.reprint,
      youth,
      adultByTime,
      hasYouth,
      youthInfo,
      order: Core.rankOrder(youth),
      checks,
    });
    return { rows, youth, result, sheets: () => makeSheets(meta, rows, parsed.dsq, parsed.dns, sheetOpts) };
  }

  // The whole results report, as buildWorkbook gives it, with the workbook's `bytes` made when first read.
  // A change of option counts again from the parse of the same files (`parsed`, optional) without making
  // a workbook that may never be saved.
  function countResults(input, opts, parsed) {
    const c = count(input, opts, parsed);
    let bytes = null;
    const out = {};
    Object.defineProperty(out, 'bytes', {
      enumerable: true,
      get() {
        if (!bytes) bytes = XL.build(c.sheets().sheets);
        return bytes;
      },
    });
    return Object.assign(out, c.result(Core.computeStats(c.rows, c.youth)));
  }

  // The whole results report and its workbook's bytes.
  function buildWorkbook(input, opts) {
    const c = count(input, opts);
    const { sheets, stats } = c.sheets();
    return Object.assign({ bytes: XL.build(sheets) }, c.result(stats));
  }

  return { buildWorkbook, countResults, extractMeta, makeSheets };
})();
