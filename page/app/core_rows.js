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
      where = splitClubCity(m[4].replace(DSQ_TAIL_RE, ''));
    } else {
      const pieces = rest.split(WS_RUN2_G);
      name = trimWs(pieces[0]);
      where = splitClubCity(pieces.slice(1).join('  '));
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

  // The reading pass over lines that come in pieces (a page at a time, while the rest is still being
  // read): `add(lines)` takes the next lines, `end()` takes the last entry and gives exactly what
  // parseLines gives for all the lines at once. A parser that has ended takes no more lines.
  function lineParser() {
    const out = { rows: [], misses: [], dsq: [], dns: [] };
    const state = { evNo: 0, event: '', relay: false, phase: '', summary: false };
    const codes = REC_DEFAULT.slice();
    const joiner = wrappedJoiner();
    let recRe = recordRe(codes);
    let ended = false;

    function take(line) {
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
        const entry = statusEntry(state, status[1], status[2]);
        (entry.code === 'DSQ' ? out.dsq : out.dns).push(entry);
        return;
      }
      if (state.relay || SKIP_RE.test(line)) return;
      const marked = line.replace(recRe, (_, time) => time + '  ');
      const g = rowMatch(marked);
      if (g) out.rows.push(resultRow(state, g));
      else if (NAME_RE.test(line) && BIRTH_RE.test(line) && !STATUS_WORD_RE.test(line)) out.misses.push(trimWs(line));
    }

    return {
      add(lines) {
        if (ended) throw new Error('lineParser: lines after the end');
        if (!Array.isArray(lines)) return;
        for (const item of lines) {
          const done = joiner.add(item);
          if (done !== null) take(done);
        }
      },
      end() {
        if (!ended) {
          ended = true;
          const last = joiner.end();
          if (last !== null) take(last);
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
