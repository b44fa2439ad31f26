// The roster report: the lines of clauses 4, 5 and 11 and the workbook of clauses 7 and 8.
// Uses: Base, Roster, XL
// Every count in the workbook is a formula over the list sheet with the computed value cached, so
// corrections made in the list carry through to the tables.
const { rosterLines, rosterSheets, buildRosterWorkbook } = (() => {
  const { hasOwn, asText: text } = Base;

  const LIST = 'Спортсмены';
  const TEAMS = 'П.7 Состав команд';
  const LEVEL = 'П.8 Уровень подготовки';
  const Q = "'" + LIST + "'!";
  const collator = new Intl.Collator('ru');

  const quoted = (s) => '"' + s.replace(/"/g, '""') + '"';

  const { tickedGroups } = Roster;

  // A coaches' entry counts only when it is a number; the map may be a Map or a plain record.
  function coachesOf(trainers, club) {
    let v;
    if (trainers && typeof trainers.get === 'function' && typeof trainers.has === 'function') v = trainers.get(club);
    else if (hasOwn(trainers, club)) v = trainers[club];
    return typeof v === 'number' && Number.isFinite(v) ? v : null;
  }

  function teamsWord(n) {
    if (n % 10 === 1 && n % 100 !== 11) return 'команда';
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return 'команды';
    return 'команд';
  }

  function clubsOf(res) {
    return res && Array.isArray(res.clubs) ? res.clubs : [];
  }

  function rosterLines(res, trainers, selIds) {
    const clubs = clubsOf(res);
    const num = (k) => (res && typeof res[k] === 'number' ? res[k] : 0);
    const T = clubs.reduce((sum, c) => sum + (coachesOf(trainers, c.club) || 0), 0);
    const p4 =
      `Всего участников соревнований: ${num('total') + T} человек. Спортсменов ${num('total')} человек, ` +
      `в том числе ${num('men')} мужчин, ${num('women')} женщин. Представителей, тренеров ${T} человек.`;
    const p5 = tickedGroups(selIds)
      .flatMap((g) => {
        const ages = g.ages === '14+' ? '14 лет и старше' : g.ages + ' лет';
        return [`${g.m} (${ages})`, `${g.f} (${ages})`];
      })
      .join('; ');
    const n = clubs.length;
    const p11 = `В соревнованиях участвовали ${n} ${teamsWord(n)}.`;
    return { p4, p5, p11, T };
  }

  function groupsLine(selIds) {
    return (
      'Возрастные группы: ' +
      tickedGroups(selIds)
        .map((g) => g.title)
        .join('; ')
    );
  }

  // ---- "Спортсмены"

  function listSheet(athletes) {
    const sorted = athletes
      .slice()
      .sort((a, b) => collator.compare(text(a.club), text(b.club)) || collator.compare(text(a.name), text(b.name)));
    const heads = [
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
    ];
    const rows = [heads.map((v) => ({ v, s: 1 }))];
    sorted.forEach((a, i) => {
      rows.push([
        { v: i + 1, s: 5 },
        { v: text(a.name), s: 2 },
        { v: text(a.sex), s: 5 },
        { v: text(a.dob), s: 5 },
        { v: typeof a.age === 'number' && Number.isFinite(a.age) ? a.age : '', s: 5 },
        { v: text(a.club), s: 2 },
        { v: text(a.rankRaw), s: 5 },
        { v: text(a.rank), s: 5 },
        { v: text(a.groupCol) || 'вне групп', s: 2 },
        { v: text(a.p8), s: 5 },
      ]);
    });
    return {
      name: LIST,
      rows,
      cols: [5, 30, 6, 12, 8, 30, 10, 10, 18, 12],
      freeze: 'A2',
      autoFilter: 'A1:J' + rows.length,
    };
  }

  // ---- "П.7 Состав команд"

  function teamsSheet(res, selIds, trainers, title, lines) {
    const groupCols = Roster.groupColumns(selIds);
    const hasOutside = res.outside.length > 0;
    const ranks = res.presentRanks;

    // Columns, left to right: kind tells how a club row fills it.
    const columns = [
      { head: '№', width: 5 },
      { head: 'Город, спортивное учреждение', width: 34 },
    ];
    for (const name of groupCols) columns.push({ head: name, width: 10, kind: 'group', name });
    if (hasOutside) columns.push({ head: 'Вне групп', width: 9, kind: 'outside' });
    columns.push({ head: 'Спортсменов всего', width: 12, kind: 'total' });
    columns.push({ head: 'Тренеров', width: 10, kind: 'coaches' });
    columns.push({ head: 'Итого', width: 9, kind: 'grand' });
    for (const r of ranks) columns.push({ head: r.col, width: 7, kind: 'rank', key: r.key });
    columns.push({ head: 'Всего', width: 8, kind: 'all' });

    const last = columns.length - 1;
    const L = (c) => XL.col(c);
    const at = (kind) => columns.findIndex((c) => c.kind === kind);
    const cTotal = at('total');
    const cCoaches = at('coaches');
    const rankFirst = ranks.length ? at('rank') : -1;
    const rankLast = rankFirst + ranks.length - 1;

    const rows = [];
    const heights = { 1: 26, 3: 30 };
    const merges = [];
    rows[0] = [{ v: 'Состав участвующих команд (п.7)', s: 4 }];
    const t = text(title);
    rows[1] = [{ v: (t ? t + ' · ' : '') + groupsLine(selIds), s: 6 }];
    merges.push('A2:' + L(last) + '2');
    rows[3] = columns.map((c) => ({ v: c.head, s: 1 }));

    const clubs = res.clubs;
    const first = 5;
    // Clubs are told apart exactly, as Roster.compute does. COUNTIFS does so for plain club texts; a club
    // that a criterion would read otherwise (case, wildcards), and a blank one (whose criterion would
    // match every blank cell of the column), is compared with EXACT over the listed athletes.
    const plainClubs = XL.plainCriteria(clubs.map((c) => c.club));
    const list = (c) => `${Q}$${c}$2:$${c}$${res.total + 1}`;
    clubs.forEach((club, j) => {
      const n = first + j;
      const count = plainClubs.has(club.club)
        ? (...also) => `COUNTIFS(${[`${Q}$F:$F,"="&$B${n}`, ...also.map((a) => a.countifs)].join(',')})`
        : (...also) => `SUMPRODUCT(${[`EXACT(${list('F')},$B${n})`, ...also.map((a) => a.exact), '1'].join('*')})`;
      const where = (c, text) => ({ countifs: `${Q}$${c}:$${c},${text}`, exact: `(${list(c)}=${text})` });
      const coaches = coachesOf(trainers, club.club);
      const row = [
        { v: j + 1, s: 5 },
        { v: club.club, s: 2 },
      ];
      for (let c = 2; c <= last; c++) {
        const col = columns[c];
        switch (col.kind) {
          case 'group':
            row[c] = { f: count(where('I', quoted(col.name))), v: club.byCol[col.name] || 0, s: 5 };
            break;
          case 'outside':
            row[c] = { f: count(where('I', '"вне групп"')), v: club.outside, s: 5 };
            break;
          case 'total':
            row[c] = { f: count(), v: club.total, s: 3 };
            break;
          case 'coaches':
            row[c] = coaches === null ? { v: '', s: 10 } : { v: coaches, s: 10 };
            break;
          case 'grand':
            row[c] = { f: `${L(cTotal)}${n}+${L(cCoaches)}${n}`, v: club.total + (coaches || 0), s: 3 };
            break;
          case 'rank':
            row[c] = { f: count(where('H', quoted(col.key))), v: club.byRank[col.key] || 0, s: 5 };
            break;
          default: // "Всего"
            row[c] =
              rankFirst < 0
                ? { v: club.total, s: 3 }
                : { f: `SUM(${L(rankFirst)}${n}:${L(rankLast)}${n})`, v: club.total, s: 3 };
        }
      }
      rows[n - 1] = row;
    });

    const tr = first + clubs.length; // total row, sheet row number
    const lastClub = tr - 1;
    const totalRow = [
      { v: '', s: 3 },
      { v: 'Итого', s: 3 },
    ];
    for (let c = 2; c <= last; c++) {
      let sum = 0;
      for (let r = first; r <= lastClub; r++) {
        const v = rows[r - 1][c].v;
        if (typeof v === 'number') sum += v;
      }
      totalRow[c] = { f: `SUM(${L(c)}${first}:${L(c)}${lastClub})`, v: sum, s: 3 };
    }
    rows[tr - 1] = totalRow;

    rows[tr] = [
      { v: '', s: 0 },
      { v: 'Жёлтые ячейки «Тренеров» заполняются вручную, «Итого» пересчитается само.', s: 6 },
    ];
    merges.push(`B${tr + 1}:${L(last)}${tr + 1}`);
    rows[tr + 2] = [{ v: 'Строки для отчёта', s: 7 }];

    const lineEnd = L(Math.max(last, 7));
    const E = L(cTotal) + tr;
    const T = L(cCoaches) + tr;
    const sex = (s) => `COUNTIF(${Q}$C:$C,"${s}")`;
    const p4 =
      `"Всего участников соревнований: "&(${E}+${T})&" человек. Спортсменов "&${E}&" человек, в том числе "&` +
      `${sex('М')}&" мужчин, "&${sex('Ж')}&" женщин. Представителей, тренеров "&${T}&" человек."`;
    // The running numbers count the clubs when a club without a name leaves its B cell blank.
    const C = clubs.some((c) => !c.club) ? `COUNTA(A${first}:A${lastClub})` : `COUNTA(B${first}:B${lastClub})`;
    const p11 =
      `"В соревнованиях участвовали "&${C}&" "&IF(AND(MOD(${C},10)=1,MOD(${C},100)<>11),"команда",` +
      `IF(AND(MOD(${C},10)>=2,MOD(${C},10)<=4,OR(MOD(${C},100)<10,MOD(${C},100)>=20)),"команды","команд"))&"."`;
    const lineCells = [
      ['п.4', { f: p4, v: lines.p4, s: 8 }],
      ['п.5', { v: lines.p5, s: 8 }],
      ['п.11', { f: p11, v: lines.p11, s: 8 }],
    ];
    lineCells.forEach(([label, cell], k) => {
      const r = tr + 4 + k; // sheet row number
      rows[r - 1] = [{ v: label, s: 7 }, cell];
      merges.push(`B${r}:${lineEnd}${r}`);
      heights[r - 1] = 30;
    });

    if (hasOutside) {
      const r = tr + 8;
      rows[r - 1] = [
        { v: '', s: 0 },
        {
          v:
            `Внимание: ${res.outside.length} спортсменов не попали ни в одну выбранную группу (столбец «Вне групп»). ` +
            'В п.8 они не учтены. Список — на листе «Спортсмены», фильтр «вне групп».',
          s: 6,
        },
      ];
      merges.push(`B${r}:${lineEnd}${r}`);
      heights[r - 1] = 30;
    }

    return { name: TEAMS, rows, cols: columns.map((c) => c.width), merges, heights, landscape: true };
  }

  // ---- "П.8 Уровень подготовки"

  function levelSheet(res, selIds) {
    const P8 = Roster.P8_COLS;
    const hasNoRank = res.presentRanks.some((r) => r.key === 'б/р');
    const rankRows = Roster.RANK_ROWS.filter((r) => r.key !== 'б/р' || hasNoRank);
    const used = (col) => res.usedP8.has(col);
    const rows = [];
    rows[0] = [{ v: 'Уровень подготовки спортсменов (п.8)', s: 4 }];
    rows[1] = [{ v: groupsLine(selIds), s: 6 }];
    rows[3] = [{ v: 'Разряд', s: 1 }, ...P8.map((v) => ({ v, s: 1 })), { v: 'Всего', s: 1 }];
    const first = 5;
    rankRows.forEach((rr, i) => {
      const n = first + i;
      const row = [{ v: rr.row, s: 2 }];
      let sum = 0;
      P8.forEach((col, k) => {
        if (!used(col)) {
          row[1 + k] = { v: '', s: 5 };
          return;
        }
        const v = res.p8[rr.key][col];
        sum += v;
        row[1 + k] = { f: `COUNTIFS(${Q}$H:$H,${quoted(rr.key)},${Q}$J:$J,${quoted(col)})`, v, s: 5 };
      });
      row[7] = { f: `SUM(B${n}:G${n})`, v: sum, s: 3 };
      rows[n - 1] = row;
    });
    const lastRank = first + rankRows.length - 1;
    const tot = lastRank + 1;
    const totalRow = [{ v: 'Итого', s: 3 }];
    for (let c = 1; c <= 7; c++) {
      if (c <= 6 && !used(P8[c - 1])) {
        totalRow[c] = { v: '', s: 3 };
        continue;
      }
      let sum = 0;
      for (let r = first; r <= lastRank; r++) sum += rows[r - 1][c].v;
      const L = XL.col(c);
      totalRow[c] = { f: `SUM(${L}${first}:${L}${lastRank})`, v: sum, s: 3 };
    }
    rows[tot - 1] = totalRow;
    rows[tot + 1] = [{ v: 'Столбцы невыбранных групп оставлены пустыми, как в форме отчёта.', s: 6 }];
    return {
      name: LEVEL,
      rows,
      cols: [20, 11, 11, 11, 11, 11, 11, 10],
      merges: ['A2:H2', `A${tot + 2}:H${tot + 2}`],
      heights: { 1: 26 },
      landscape: true,
    };
  }

  // The sheet descriptions of the workbook, before they are written.
  function rosterSheets(athletes, selIds, trainers, title) {
    const list = Array.isArray(athletes) ? athletes.filter((a) => a !== null && typeof a === 'object') : [];
    const res = Roster.compute(list, selIds);
    const lines = rosterLines(res, trainers, selIds);
    const sheets = [teamsSheet(res, selIds, trainers, title, lines), levelSheet(res, selIds), listSheet(list)];
    return { sheets, res, lines };
  }

  function buildRosterWorkbook(athletes, selIds, trainers, title) {
    const { sheets, res, lines } = rosterSheets(athletes, selIds, trainers, title);
    return { bytes: XL.build(sheets), res, lines };
  }

  return { rosterLines, rosterSheets, buildRosterWorkbook };
})();
