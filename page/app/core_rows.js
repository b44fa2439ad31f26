// Result rows of one protocol: the rank vocabulary, the line grammar and the reading pass.

function deepFreeze(value) {
  if (value !== null && typeof value === 'object') {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
}

const RANKS = ['III', 'II', 'I', 'КМС', 'МС', 'МСМК'];
const YOUTH_RANKS = ['III юн.', 'II юн.', 'I юн.'];
const LVL = { 'III юн.': 0, 'II юн.': 1, 'I юн.': 2, III: 3, II: 4, I: 5, 'КМС': 6, 'МС': 7, 'МСМК': 8 };
const RANK_ORDER_DESC = ['МСМК', 'МС', 'КМС', 'I', 'II', 'III'];
const YOUTH_ORDER_DESC = ['I юн.', 'II юн.', 'III юн.'];
const RANK_NAME = {
  'МСМК': 'МСМК',
  'МС': 'МС',
  'КМС': 'КМС',
  I: 'I разряд',
  II: 'II разряд',
  III: 'III разряд',
  'I юн.': 'I юн. разряд',
  'II юн.': 'II юн. разряд',
  'III юн.': 'III юн. разряд',
};
const REC_DEFAULT = ['РР', 'РРЮ', 'РЕ', 'РЕЮ', 'РМ', 'РМЮ', 'WR', 'ER', 'NR'];
const RANK_WORDS = ['МСМК', 'МС', 'КМС', 'ЗМС', 'I', 'II', 'III'];
deepFreeze([RANKS, YOUTH_RANKS, LVL, RANK_ORDER_DESC, YOUTH_ORDER_DESC, RANK_NAME, REC_DEFAULT, RANK_WORDS]);

function rankOrder(youth) {
  return youth ? RANK_ORDER_DESC.concat(YOUTH_ORDER_DESC) : RANK_ORDER_DESC.slice();
}

// White space is the Unicode White_Space set. JavaScript's own \s differs from it in two characters
// (it takes U+FEFF and leaves out U+0085), so every pattern is compiled through rx(), which writes
// \s and \S out as this set. The patterns are also compiled with the s flag: "." is any character.
const WS_SET = '\\t-\\r \\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';

function rx(source, flags) {
  let out = '';
  let inClass = false;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === '\\' && i + 1 < source.length) {
      const n = source[i + 1];
      i++;
      if (n === 's') out += inClass ? WS_SET : '[' + WS_SET + ']';
      else if (n === 'S' && !inClass) out += '[^' + WS_SET + ']';
      else out += c + n;
      continue;
    }
    if (c === '[' && !inClass) inClass = true;
    else if (c === ']' && inClass) inClass = false;
    out += c;
  }
  return new RegExp(out, 's' + (flags || ''));
}

const WS_CODES = new Set([9, 10, 11, 12, 13, 32, 0x85, 0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000]);
for (let c = 0x2000; c <= 0x200a; c++) WS_CODES.add(c);

function trimWs(text) {
  if (typeof text !== 'string') return '';
  let a = 0;
  let b = text.length;
  while (a < b && WS_CODES.has(text.charCodeAt(a))) a++;
  while (b > a && WS_CODES.has(text.charCodeAt(b - 1))) b--;
  return a === 0 && b === text.length ? text : text.slice(a, b);
}

const WS_RUN = rx('\\s+', 'g');
const WS_RUN2_G = rx('\\s{2,}', 'g');

const YOUTH =
  '(?:[123]|I{1,3})\\s*\\(?(?:юнош\\.?|юн\\.?|ю\\.?)\\)?(?![а-яё])|(?:[123]|I{1,3})(?:ЮН|Ю)\\.?(?![А-Яа-яЁё])';
const HELD_WORDS = 'мсмк|МСМК|кмс|КМС|мс|МС|III|II|I|б/р|Б/Р';
const GOT_WORDS = 'МСМК|КМС|МС|мсмк|кмс|мс|III|II|I';
const TIME = '(?:\\d+:)?\\d{1,2}\\.\\d\\d';

const BIRTH_RE = rx('\\d\\d\\.\\d\\d\\.\\d{4}|(?<![\\d.:])(?:19|20)\\d\\d(?![\\d.:])');
// The look-behinds skip starts inside a capitalised word or right after a word of a surname: there
// the same name also matches from the earlier word, so the first match stays the same.
const NAME_RE = rx("(?<![A-ZА-ЯЁ][A-ZА-ЯЁ\\-']*?)(?<![A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+?\\s)[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+(?:\\s[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+)*,?\\s+[A-ZА-ЯЁ][a-zа-яё]");
const SKIP_RE = rx(
  'Дистанция|Место\\s+Фамилия|Splash|Очки:|Страница|\\d\\d\\.\\d\\d\\.\\d{4}\\s*-\\s*\\d\\d:\\d\\d|' +
    '^\\s*[A-ZА-ЯЁ]{2,4}\\s+(?:\\d+:)?\\d{1,2}\\.\\d\\d\\s|^\\s*\\d+\\s*m:|Результаты\\s*(Предварительн|Финал|Полуфинал)',
);
const PHASE_RE = rx('Результаты\\s*(Предварительн\\w*(?:\\s*\\([^)]*\\))?|Финал\\w*(?:\\s+[A-ZА-Я])?|Полуфинал\\w*)');

// The club may be empty: a line without a club keeps its whole time ("2010  1:02.34" would otherwise
// read as club "1:" and time "02.34"); a line with a club reads the same either way.
//
// (?=(?<n>X))\k<n> takes X whole and never gives part of it back (an atomic group). The row grammar is
// written with such groups where a run of white space could be split between neighbouring
// quantifiers in many ways; every change below keeps the first match, and so every group, as it is,
// and keeps the work per line linear instead of polynomial in the length of a run:
// - leading spaces: the place and the name never begin with a space, so only "all spaces" can lead on;
// - the name (and likewise the club) never ends in a space in the first match, since one character
//   shorter would have matched before it;
// - before the rank held, and before the club, all spaces are taken: no rank begins with a space, and
//   a club that starts further left only adds spaces that the \s* before the time takes as well;
// - the minutes of a time never begin inside a run of digits when the club has two characters or
//   more, because one digit further left the same time would have matched first.
const atomic = (name, body) => '(?=(?<' + name + '>' + body + '))\\k<' + name + '>';
const ROW_TAIL = (n) =>
  '(?:\\s+(?<got' + n + '>' + YOUTH + '|' + GOT_WORDS + '))?(?:\\s+(?<points' + n + '>\\d+))?(?:\\s+[QqRr*?]+)?\\s*$';
const ROW_RE = rx(
  '^' + atomic('s0', '\\s*') + '(?<place>\\d+\\.)?' + atomic('s1', '\\s*') + '(?<name>\\S(?:[^\\d]*?[^\\d\\s])??)\\s*' +
    '(?<dob>\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)' +
    '(?:' + atomic('s2', '\\s*') + '(?<held>' + YOUTH + '|' + HELD_WORDS + '|юн)|)' + atomic('s3', '\\s+') +
    '(?:(?<club1>.??)\\s*(?<time1>' + TIME + ')' + ROW_TAIL(1) +
    '|(?<club2>.(?:.*?\\S))\\s*(?<time2>(?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d)' + ROW_TAIL(2) + ')',
);

const CITY_RE = rx('(?:\\s|(?<=[а-яё"»\\u201d)]))((?:ЗАТО\\s+)?(?:г|п|с|пгт|рп|д|ст|пос)\\.\\s*[А-ЯЁA-Z].*)$');
// The name as in ROW_RE: it never ends in a space in the first match.
const DSQ_IND_RE = rx(
  '^(\\S(?:[^\\d]*?[^\\d\\s])??)\\s*(\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)\\s*(' + YOUTH + '|' + HELD_WORDS + '|юн)?\\s+(.*)$',
);
// A match that starts inside a run of spaces also matches one space earlier: the look-behind only
// skips starts that cannot be the first.
const DSQ_TAIL_RE = rx('(?<!\\s)\\s{2,}(?:' + YOUTH + '|' + HELD_WORDS + ')\\s*$');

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
const TRAILING_COMMAS_RE = rx('(?<![,\\s])[,\\s]+$');
const RELAY_RE = rx('\\d\\s*[xх×]\\s*\\d|эстафет', 'i');
const STATUS_RE = rx('^\\s*(DSQ|DQ|DNS|DNF)\\s+(.*)$');
const STATUS_START_RE = rx('^\\s*(DSQ|DNS|DNF|DQ)');
const STATUS_WORD_RE = rx('\\b(DSQ|DNS|DNF|DQ)\\b');
// A time anywhere in a text. A minutes part that begins inside a run of digits would also match one
// position earlier, so a leftmost search never needs it; the look-behind keeps the search linear.
const TIME_ANY_RE = rx('(?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d');
// Start guards as in DSQ_TAIL_RE: a start right after a space, or a digit right after a digit or a sign,
// also matches one character earlier.
const REACTION_RE = rx('(?<!\\s)(?:(?!\\d)|(?<![\\d+\\-]))\\s*[+\\-]?\\d+[,.]\\d\\d\\s*$');
const NAME_COMMA_RE = rx('(?<!\\s)\\s+,');
const EVENT_KEY_RE = rx('[\\s,.;:]+', 'g');
const YOUTH_MARK_RE = /ю/i;
const YOUTH_NUMERAL_RE = rx('^\\s*([123]|I{1,3})');

function escapeRe(text) {
  return text.replace(/[\\^$.*+?()[\]{}|\/-]/g, '\\$&');
}

// The record mark after a time: the known codes, longest first (sort is stable, so codes of one length
// keep the order in which they were met). Leftmost search: see TIME_ANY_RE for the look-behind.
function recordRe(codes) {
  const list = (Array.isArray(codes) ? codes : [])
    .filter((c) => typeof c === 'string' && c !== '' && !RANK_WORDS.includes(c))
    .slice()
    .sort((a, b) => b.length - a.length);
  const alternation = list.length ? list.map(escapeRe).join('|') : '(?!)';
  return rx(
    '((?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d)\\s+(?:' + alternation + ')(?=\\s|$|мсмк|МСМК|кмс|КМС|мс|МС|I)',
  );
}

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
  return YOUTH_ORDER_DESC[value - 1];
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
  return trimWs(text.replace(NAME_COMMA_RE, ',').replace(WS_RUN, ' '));
}

// The eight groups of a result line (index 1 to 8), or null.
function rowMatch(line) {
  const m = ROW_RE.exec(line);
  if (!m) return null;
  const g = m.groups;
  const one = g.time1 !== undefined;
  return [
    m[0], g.place, g.name, g.dob, g.held,
    one ? g.club1 : g.club2, one ? g.time1 : g.time2, one ? g.got1 : g.got2, one ? g.points1 : g.points2,
  ];
}

// A line that wraps (a long club name pushes city and time down) is continued on the next line.
// An entry stays open for continuation while it has a name, a birth date and no time after it and
// is neither skipped nor a status line. Appending a continuation (never a name, never skipped) keeps
// the name and the birth date; it can only add a time, or a skipped phrase that runs across the
// join, which needs nothing of the entry but its last two words (SKIP_ACROSS_RE). So each line is
// looked at once, however long the joined entry grows.
const SKIP_ACROSS_RE = rx(
  'Место\\s+Фамилия|\\d\\d\\.\\d\\d\\.\\d{4}\\s*-\\s*\\d\\d:\\d\\d|Результаты\\s*(Предварительн|Финал|Полуфинал)',
);

function opensEntry(line) {
  if (!NAME_RE.test(line) || SKIP_RE.test(line) || STATUS_START_RE.test(line)) return false;
  const birth = BIRTH_RE.exec(line);
  return birth !== null && !TIME_ANY_RE.test(line.slice(birth.index + birth[0].length));
}

// The end of a text from the start of its second-last word.
function lastWords(text) {
  let i = text.length;
  for (let word = 0; word < 2; word++) {
    while (i > 0 && WS_CODES.has(text.charCodeAt(i - 1))) i--;
    while (i > 0 && !WS_CODES.has(text.charCodeAt(i - 1))) i--;
  }
  return text.slice(i);
}

function joinWrapped(lines) {
  const out = [];
  let pieces = null;
  let open = false;
  let tail = '';
  for (const item of lines) {
    const line = typeof item === 'string' ? item : '';
    const piece = open ? trimWs(line) : '';
    if (piece !== '' && !NAME_RE.test(line) && !SKIP_RE.test(line)) {
      const across = tail + '  ' + piece;
      pieces.push(piece);
      open = !TIME_ANY_RE.test(piece) && !SKIP_ACROSS_RE.test(across);
      tail = lastWords(across);
      continue;
    }
    if (pieces) out.push(pieces.join('  '));
    pieces = [line];
    open = opensEntry(line);
    tail = open ? lastWords(line) : '';
  }
  if (pieces) out.push(pieces.join('  '));
  return out;
}

function statusEntry(state, code, restText) {
  const rest = trimWs(restText);
  let name = '';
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
  const where = splitClubCity(g[5].replace(REACTION_RE, ''));
  return {
    evNo: state.evNo,
    event: state.event,
    evKey: eventKey(state.event),
    phase: state.phase,
    place: g[1] ? Number(g[1].slice(0, -1)) : '',
    name: normName(g[2]),
    dob: g[3],
    curRaw: g[4] || '',
    cur: normRank(g[4]),
    curY: normYouth(g[4]),
    club: where.club,
    city: where.city,
    time: g[6],
    got: normRank(g[7]),
    gotY: normYouth(g[7]),
    gotRaw: g[7] || '',
    points: g[8] ? Number(g[8]) : '',
  };
}

function phaseOf(line, word) {
  if (SWIM_OFF_RE.test(line)) return 'переплыв';
  if (word.includes('Предварительн')) return 'предварительный';
  if (word.includes('Полуфинал')) return 'полуфинал';
  return 'финал';
}

function parseLines(lines) {
  const out = { rows: [], misses: [], dsq: [], dns: [] };
  if (!Array.isArray(lines)) return out;
  const state = { evNo: 0, event: '', relay: false, phase: '', summary: false };
  const codes = REC_DEFAULT.slice();
  let recRe = recordRe(codes);
  for (const line of joinWrapped(lines)) {
    const rec = RECORD_LINE_RE.exec(line);
    if (rec && !RANK_WORDS.includes(rec[1]) && !codes.includes(rec[1])) {
      codes.push(rec[1]);
      recRe = recordRe(codes);
    }
    if (SUMMARY_RE.test(line)) {
      state.summary = true;
      continue;
    }
    if (state.summary) {
      if (!SUMMARY_END_RE.test(line)) continue;
      state.summary = false;
    }
    const stage = PHASE_RE.exec(line);
    if (stage) {
      state.phase = phaseOf(line, stage[1]);
      continue;
    }
    if (DAY_HEADING_RE.test(line)) {
      state.phase = '';
      continue;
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
      continue;
    }
    const status = STATUS_RE.exec(line);
    if (status && state.evNo !== 0) {
      const entry = statusEntry(state, status[1], status[2]);
      (entry.code === 'DSQ' ? out.dsq : out.dns).push(entry);
      continue;
    }
    if (state.relay || SKIP_RE.test(line)) continue;
    const marked = line.replace(recRe, (_, time) => time + '  ');
    const g = rowMatch(marked);
    if (g) out.rows.push(resultRow(state, g));
    else if (NAME_RE.test(line) && BIRTH_RE.test(line) && !STATUS_WORD_RE.test(line)) out.misses.push(trimWs(line));
  }
  return out;
}
