// Result rows of one protocol: rank and event spellings, and the reading pass over the lines.
// Uses: Base, Grammar, RANKS, YOUTH_RANKS
const { normRank, normYouth, eventKey, splitClubCity, lineParser, parseLines } = (() => {
  const { rx, trimWs, squeezeWs } = Base;
  const { REC_DEFAULT, RANK_WORDS, BIRTH_RE, NAME_RE, SKIP_RE, DSQ_IND_RE, DSQ_TAIL_RE, REACTION_RE } = Grammar;
  const { NAME_COMMA_RE, TRAILING_COMMAS_RE, rowMatch, recordRe, wrappedJoiner } = Grammar;

  const WS_RUN2_G = rx('\\s{2,}', 'g');
  const PHASE_RE = rx('Результаты\\s*(Предварительн\\w*(?:\\s*\\([^)]*\\))?|Финал\\w*(?:\\s+[A-ZА-Я])?|Полуфинал\\w*)');

  const CITY_RE = rx('(?:\\s|(?<=[а-яё"»\\u201d)]))((?:ЗАТО\\s+)?(?:г|п|с|пгт|рп|д|ст|пос)\\.\\s*[А-ЯЁA-Z].*)$');
  const RECORD_LINE_RE = rx('^\\s*([A-ZА-ЯЁ]{2,4})\\s+(?:\\d+:)?\\d{1,2}\\.\\d\\d\\s');
  const SUMMARY_RE = rx(
    '^\\s*(?:Медалисты|Призёры|Призеры|Лучший результат|Лучшие результаты|Рекорды|Медаль\\s+Дистанция|' +
      'Командн[А-Яа-яЁё]* зач|Сводн)',
    'i',
  );
  const SUMMARY_END_RE = rx('Дистанция\\s+\\d');
  const SWIM_OFF_RE = rx('перепл|перезапл', 'i');
  const DAY_HEADING_RE = rx('\\d\\d\\.\\d\\d\\.\\d{4}\\s*-\\s*\\d\\d:\\d\\d\\s+Результаты\\s*$');
  const EVENT_RE = rx('Дистанция\\s+(\\d+)[,\\s]+(.*)$');
  const EVENT_STAGE_RE = rx(',\\s*(?:Предварительн|Полуфинал|Финал)[^|]*$', 'i');
  const RELAY_RE = rx('\\d\\s*[xх×]\\s*\\d|эстафет', 'i');
  const STATUS_RE = rx('^\\s*(DSQ|DQ|DNS|DNF)\\s+(.*)$');
  const STATUS_WORD_RE = rx('\\b(DSQ|DNS|DNF|DQ)\\b');
  const EVENT_KEY_RE = rx('[\\s,.;:]+', 'g');
  const YOUTH_MARK_RE = /ю/i;
  const YOUTH_NUMERAL_RE = rx('^\\s*([123]|I{1,3})');
  // A name never begins with a digit: a place printed without its full stop ("7  ИВАНОВ…") is no name.
  const DIGIT_START_RE = /^\d/;
  // A time at the end of a status entry's text is no club and no city. Only the first space of a run
  // starts a match (a later one would match too), which keeps the search linear.
  const END_TIME_RE = rx('(?:^|(?<!\\s)\\s+)(?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d\\s*$');
  // What a result line shows after the birth date even when the row grammar cannot read it: a time,
  // with a full stop or a decimal comma, minutes optional, as a token of its own.
  const TIME_TOKEN_RE = rx('(?<![\\d.,:])(?:\\d+:)?\\d+[.,]\\d\\d(?![\\d.,:])');

  function normRank(text) {
    if (typeof text !== 'string' || text === '') return null;
    const upper = text.toUpperCase();
    return RANKS.includes(upper) ? upper : null;
  }

  function normYouth(text) {
    if (typeof text !== 'string' || text === '' || !YOUTH_MARK_RE.test(text)) return null;
    const m = YOUTH_NUMERAL_RE.exec(text);
    if (!m) return null;
    const value = /\d/.test(m[1]) ? Number(m[1]) : m[1].length;
    return YOUTH_RANKS[YOUTH_RANKS.length - value];
  }

  function eventKey(event) {
    return trimWs((typeof event === 'string' ? event : '').toLowerCase().replace(EVENT_KEY_RE, ' '));
  }

  function splitClubCity(text) {
    const t = trimWs(text);
    let club = t;
    let city = '';
    const m = CITY_RE.exec(t);
    if (!m) return { club, city };
    club = trimWs(t.slice(0, m.index));
    city = trimWs(m[1]);
    const pieces = city.split(WS_RUN2_G).map(trimWs).filter(Boolean);
    if (pieces.length > 1) {
      const last = pieces[pieces.length - 1];
      if (!pieces.every((p) => p === last)) club = trimWs(club + ' ' + pieces.slice(0, -1).join(' '));
      city = last;
    }
    return { club, city };
  }

  function normName(text) {
    return trimWs(squeezeWs(text.replace(NAME_COMMA_RE, ',')));
  }

  // The club-and-city text of a status line without a time at its end (a time printed after the
  // settlement would otherwise be read as the settlement).
  function withoutEndTime(text) {
    return text.replace(END_TIME_RE, '');
  }

  function statusEntry(state, code, restText) {
    const rest = trimWs(restText);
    let name;
    let dob = '';
    let curRaw = '';
    let where;
    const m = state.relay ? null : DSQ_IND_RE.exec(rest);
    if (m) {
      name = normName(m[1]);
      dob = m[2];
      curRaw = m[3] || '';
      where = splitClubCity(withoutEndTime(withoutEndTime(m[4]).replace(DSQ_TAIL_RE, '')));
    } else {
      const pieces = rest.split(WS_RUN2_G);
      name = trimWs(pieces[0]);
      where = splitClubCity(withoutEndTime(pieces.slice(1).join('  ')));
    }
    return {
      evNo: state.evNo,
      event: state.event,
      evKey: eventKey(state.event),
      relay: state.relay,
      code: code === 'DQ' ? 'DSQ' : code,
      name,
      dob,
      curRaw,
      club: where.club,
      city: where.city,
      raw: rest,
      phase: state.phase,
    };
  }

  function resultRow(state, g) {
    const where = splitClubCity(g.club.replace(REACTION_RE, ''));
    return {
      evNo: state.evNo,
      event: state.event,
      evKey: eventKey(state.event),
      phase: state.phase,
      place: g.place ? Number(g.place.slice(0, -1)) : '',
      name: normName(g.name),
      dob: g.dob,
      curRaw: g.held || '',
      cur: normRank(g.held),
      curY: normYouth(g.held),
      club: where.club,
      city: where.city,
      time: g.time,
      got: normRank(g.got),
      gotY: normYouth(g.got),
      gotRaw: g.got || '',
      points: g.points ? Number(g.points) : '',
    };
  }

  function phaseOf(line, word) {
    if (SWIM_OFF_RE.test(line)) return 'переплыв';
    if (word.includes('Предварительн')) return 'предварительный';
    if (word.includes('Полуфинал')) return 'полуфинал';
    return 'финал';
  }

  // A line that is no result row but shows a birth date followed later by a time-shaped token: a
  // result the row grammar cannot read (a surname not in capitals, a decimal comma), for the judge.
  function looksLikeResult(line) {
    const birth = BIRTH_RE.exec(line);
    return birth !== null && TIME_TOKEN_RE.test(line.slice(birth.index + birth[0].length));
  }

  // The reading pass over lines that come in pieces (a page at a time, while the rest is still being
  // read): `add(lines, page)` takes the next lines (of that page, when it is known), `end()` takes the
  // last entry and gives exactly what parseLines gives for all the lines at once. A parser that has
  // ended takes no more lines.
  //
  // Given the name of its file, the parser says where each record stands: rows and status entries get
  // `file` and `page` (the page of the line that the entry begins on; 0 when not known), and `missAt`
  // lists the unrecognised lines, in the order of `misses`, with their file, page and event.
  function lineParser(source) {
    const out = { rows: [], misses: [], dsq: [], dns: [] };
    const file = typeof source === 'string' ? source : null;
    if (file !== null) out.missAt = [];
    const state = { evNo: 0, event: '', relay: false, phase: '', summary: false };
    const codes = REC_DEFAULT.slice();
    const joiner = wrappedJoiner();
    let recRe = recordRe(codes);
    let ended = false;
    // The page on which the entry that the joiner holds begins.
    let holding = false;
    let entryPage = 0;

    function located(record, page) {
      if (file !== null) {
        record.file = file;
        record.page = page;
      }
      return record;
    }

    function miss(line, page) {
      const text = trimWs(line);
      out.misses.push(text);
      if (file !== null) out.missAt.push({ text, file, page, evNo: state.evNo, event: state.event });
    }

    function take(line, page) {
      const rec = RECORD_LINE_RE.exec(line);
      if (rec && !RANK_WORDS.includes(rec[1]) && !codes.includes(rec[1])) {
        codes.push(rec[1]);
        recRe = recordRe(codes);
      }
      if (SUMMARY_RE.test(line)) {
        state.summary = true;
        return;
      }
      if (state.summary) {
        if (!SUMMARY_END_RE.test(line)) return;
        state.summary = false;
      }
      const stage = PHASE_RE.exec(line);
      if (stage) {
        state.phase = phaseOf(line, stage[1]);
        return;
      }
      if (DAY_HEADING_RE.test(line)) {
        state.phase = '';
        return;
      }
      const heading = EVENT_RE.exec(line);
      if (heading) {
        const n = Number(heading[1]);
        if (n !== state.evNo || state.event === '') {
          const text = trimWs(heading[2]).replace(WS_RUN2_G, ' | ');
          state.evNo = n;
          state.event = text.split(' | ')[0].replace(EVENT_STAGE_RE, '').replace(TRAILING_COMMAS_RE, '');
        }
        state.relay = RELAY_RE.test(heading[2]);
        return;
      }
      const status = STATUS_RE.exec(line);
      if (status && state.evNo !== 0) {
        const entry = located(statusEntry(state, status[1], status[2]), page);
        (entry.code === 'DSQ' ? out.dsq : out.dns).push(entry);
        return;
      }
      if (state.relay || SKIP_RE.test(line)) return;
      const marked = line.replace(recRe, (_, time) => time + '  ');
      const g = rowMatch(marked);
      if (g && !DIGIT_START_RE.test(g.name)) out.rows.push(located(resultRow(state, g), page));
      else if (
        g ||
        (NAME_RE.test(line) && BIRTH_RE.test(line) && !STATUS_WORD_RE.test(line)) ||
        (state.evNo !== 0 && looksLikeResult(line))
      )
        miss(line, page);
    }

    return {
      add(lines, page) {
        if (ended) throw new Error('lineParser: lines after the end');
        if (!Array.isArray(lines)) return;
        const at = Number.isSafeInteger(page) && page > 0 ? page : 0;
        for (const item of lines) {
          const done = joiner.add(item);
          if (done !== null) take(done, entryPage);
          if (done !== null || !holding) {
            holding = true;
            entryPage = at;
          }
        }
      },
      end() {
        if (!ended) {
          ended = true;
          const last = joiner.end();
          if (last !== null) take(last, entryPage);
        }
        return out;
      },
    };
  }

  function parseLines(lines) {
    const parser = lineParser();
    parser.add(lines);
    return parser.end();
  }

  return {
    normRank,
    normYouth,
    eventKey,
    splitClubCity,
    lineParser,
    parseLines,
  };
})();
