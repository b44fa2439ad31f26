// Results to look at again: printed ranks that the time does not reach, and fields that cannot be right.
// Uses: Base, Grammar, normRank, normYouth, timeCs, rankByTime, normLimit
// The list only points the judge at lines of the protocol; no count depends on it.
const { checkResults, CHECK_KINDS, CHECK_TEXTS } = (() => {
  const { rx, trimWs } = Base;

  // What can be wrong with a record, in the order the list gives them for one record.
  const CHECK_KINDS = Object.freeze(['rank', 'nameDigit', 'clubRank', 'clubTime', 'cityTime']);
  // What to check, for each kind, given the field's text: in Russian (the window and the workbook's
  // sheet "Проверка") and in English (the window).
  const CHECK_TEXTS = Object.freeze({
    rank: {
      ru: () => 'время не достигает норматива разряда, напечатанного в протоколе',
      en: () => 'the time does not reach the standard of the rank printed in the protocol',
    },
    nameDigit: { ru: (v) => `в фамилии или имени есть цифра: «${v}»`, en: (v) => `the name holds a digit: “${v}”` },
    clubRank: { ru: (v) => `клуб начинается с разряда: «${v}»`, en: (v) => `the club begins with a rank: “${v}”` },
    clubTime: { ru: (v) => `клуб похож на время: «${v}»`, en: (v) => `the club looks like a time: “${v}”` },
    cityTime: { ru: (v) => `город похож на время: «${v}»`, en: (v) => `the city looks like a time: “${v}”` },
  });

  const DIGIT_RE = /\d/;
  const TIME_FIELD_RE = rx('^(?:\\d+:)?\\d{1,2}[.,]\\d\\d$');
  // A rank word as the first word of a club: a rank column that the grammar read as the club's start.
  // Capitals that merely begin a club's name ("МСДЮСШОР") are no rank word.
  const RANK_START_RE = rx(
    '^(?:' +
      Grammar.RANK_WORDS.slice()
        .sort((a, b) => b.length - a.length)
        .join('|') +
      '|мсмк|змс|кмс|мс)(?![A-Za-zА-ЯЁа-яё0-9])',
  );

  const text = (value) => (typeof value === 'string' ? value : '');

  // For a printed rank that the time does not reach by the standards of the row's sex, pool length and
  // event: the best rank the time does reach (empty for none). Else null: the rank is reached, or one of
  // the three is not known, or there is no standard for that rank.
  function printedShortfall(row) {
    const printed = normRank(row.gotRaw) || normYouth(row.gotRaw);
    if (!printed) return null;
    const pool = row.pool === 25 || row.pool === 50 ? row.pool : 0;
    const limit = pool ? normLimit(text(row.event), printed, pool) : 0;
    const cs = timeCs(row.time);
    if (!limit || !cs || cs <= limit) return null;
    return rankByTime(text(row.event), row.time, pool) || '';
  }

  function entry(kind, record, fields) {
    return Object.assign(
      {
        kind,
        evNo: typeof record.evNo === 'number' ? record.evNo : 0,
        event: text(record.event),
        name: text(record.name),
        time: '',
        printed: '',
        reaches: '',
        value: '',
        file: text(record.file),
        page: Number.isSafeInteger(record.page) && record.page > 0 ? record.page : 0,
      },
      fields,
    );
  }

  // The fields of a row or status entry that cannot be right. A relay team's name may hold a digit.
  function fieldChecks(record, base, out) {
    const name = text(record.name);
    const club = trimWs(text(record.club));
    const city = trimWs(text(record.city));
    if (record.relay !== true && DIGIT_RE.test(name)) out.push(entry('nameDigit', record, { ...base, value: name }));
    if (RANK_START_RE.test(club)) out.push(entry('clubRank', record, { ...base, value: club }));
    if (TIME_FIELD_RE.test(club)) out.push(entry('clubTime', record, { ...base, value: club }));
    if (TIME_FIELD_RE.test(city)) out.push(entry('cityTime', record, { ...base, value: city }));
  }

  // rows: the result rows (with `pool`), dsq and dns: the status entries. Each entry of the list: kind
  // (one of CHECK_KINDS), evNo, event, name, time (a status entry's code), printed (the fulfilled rank
  // as printed), reaches (for "rank": the best rank the time reaches, empty for none), value (the
  // doubtful text), file and page (empty and 0 when not known). Rows first, then DSQ, then DNS entries.
  function checkResults(rows, dsq, dns) {
    const records = (list) => (Array.isArray(list) ? list.filter((r) => r !== null && typeof r === 'object') : []);
    const out = [];
    for (const row of records(rows)) {
      const base = { time: text(row.time), printed: text(row.gotRaw) };
      const reaches = printedShortfall(row);
      if (reaches !== null) out.push(entry('rank', row, { ...base, reaches }));
      fieldChecks(row, base, out);
    }
    for (const e of [...records(dsq), ...records(dns)]) fieldChecks(e, { time: text(e.code) }, out);
    return out;
  }

  return { checkResults, CHECK_KINDS, CHECK_TEXTS };
})();
