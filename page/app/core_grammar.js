// The line grammar of a result protocol: the patterns of a line, record marks, joining wrapped lines.
// Uses: Base, RANK_ORDER_DESC, rankWords
const Grammar = (() => {
  const { rx, isWs, trimWs, deepFreeze, escapeRe } = Base;

  const REC_DEFAULT = ['РР', 'РРЮ', 'РЕ', 'РЕЮ', 'РМ', 'РМЮ', 'WR', 'ER', 'NR'];
  // The adult ranks, and the title ЗМС after the masters' ranks: words that are never a record's code.
  const RANK_WORDS = RANK_ORDER_DESC.flatMap((rank) => (rank === 'КМС' ? [rank, 'ЗМС'] : [rank]));
  deepFreeze([REC_DEFAULT, RANK_WORDS]);

  const YOUTH =
    '(?:[123]|I{1,3})\\s*\\(?(?:юнош\\.?|юн\\.?|ю\\.?)\\)?(?![а-яё])|(?:[123]|I{1,3})(?:ЮН|Ю)\\.?(?![А-Яа-яЁё])';
  const HELD_WORDS = rankWords(['б/р', 'Б/Р']);
  const GOT_WORDS = rankWords();
  const TIME = '(?:\\d+:)?\\d{1,2}\\.\\d\\d';

  const BIRTH_RE = rx('\\d\\d\\.\\d\\d\\.\\d{4}|(?<![\\d.:])(?:19|20)\\d\\d(?![\\d.:])');
  // The look-behinds skip starts inside a capitalised word or right after a word of a surname: there
  // the same name also matches from the earlier word, so the first match stays the same. The look-ahead
  // comes first so that the look-behinds, which scan back over a run of hyphens and apostrophes, run
  // only where a name can begin (at a capital): once per run instead of once per character of it.
  const NAME_RE = rx(
    "(?=[A-ZА-ЯЁ])(?<![A-ZА-ЯЁ][A-ZА-ЯЁ\\-']*?)(?<![A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+?\\s)[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+(?:\\s[A-ZА-ЯЁ][A-ZА-ЯЁ\\-']+)*,?\\s+[A-ZА-ЯЁ][a-zа-яё]",
  );
  const SKIP_RE = rx(
    'Дистанция|Место\\s+Фамилия|Splash|Очки:|Страница|\\d\\d\\.\\d\\d\\.\\d{4}\\s*-\\s*\\d\\d:\\d\\d|' +
      '^\\s*[A-ZА-ЯЁ]{2,4}\\s+(?:\\d+:)?\\d{1,2}\\.\\d\\d\\s|^\\s*\\d+\\s*m:|Результаты\\s*(Предварительн|Финал|Полуфинал)',
  );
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
    '^' +
      atomic('s0', '\\s*') +
      '(?<place>\\d+\\.)?' +
      atomic('s1', '\\s*') +
      '(?<name>\\S(?:[^\\d]*?[^\\d\\s])??)\\s*' +
      '(?<dob>\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)' +
      '(?:' +
      atomic('s2', '\\s*') +
      '(?<held>' +
      YOUTH +
      '|' +
      HELD_WORDS +
      '|юн)|)' +
      atomic('s3', '\\s+') +
      '(?:(?<club1>.??)\\s*(?<time1>' +
      TIME +
      ')' +
      ROW_TAIL(1) +
      '|(?<club2>.(?:.*?\\S))\\s*(?<time2>(?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d)' +
      ROW_TAIL(2) +
      ')',
  );

  // The name as in ROW_RE: it never ends in a space in the first match.
  const DSQ_IND_RE = rx(
    '^(\\S(?:[^\\d]*?[^\\d\\s])??)\\s*(\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)\\s*(' +
      YOUTH +
      '|' +
      HELD_WORDS +
      '|юн)?\\s+(.*)$',
  );
  // A match that starts inside a run of spaces also matches one space earlier: the look-behind only
  // skips starts that cannot be the first.
  const DSQ_TAIL_RE = rx('(?<!\\s)\\s{2,}(?:' + YOUTH + '|' + HELD_WORDS + ')\\s*$');

  const TRAILING_COMMAS_RE = rx('(?<![,\\s])[,\\s]+$');
  const STATUS_START_RE = rx('^\\s*(DSQ|DNS|DNF|DQ)');
  // A time anywhere in a text. A minutes part that begins inside a run of digits would also match one
  // position earlier, so a leftmost search never needs it; the look-behind keeps the search linear.
  const TIME_ANY_RE = rx('(?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d');
  // Start guards as in DSQ_TAIL_RE: a start right after a space, or a digit right after a digit or a sign,
  // also matches one character earlier.
  const REACTION_RE = rx('(?<!\\s)(?:(?!\\d)|(?<![\\d+\\-]))\\s*[+\\-]?\\d+[,.]\\d\\d\\s*$');
  const NAME_COMMA_RE = rx('(?<!\\s)\\s+,');
  // The record mark after a time: the known codes, longest first (sort is stable, so codes of one length
  // keep the order in which they were met). Leftmost search: see TIME_ANY_RE for the look-behind.
  function recordRe(codes) {
    const list = (Array.isArray(codes) ? codes : [])
      .filter((c) => typeof c === 'string' && c !== '' && !RANK_WORDS.includes(c))
      .slice()
      .sort((a, b) => b.length - a.length);
    const alternation = list.length ? list.map(escapeRe).join('|') : '(?!)';
    return rx('((?:(?<!\\d)\\d+:)?\\d{1,2}\\.\\d\\d)\\s+(?:' + alternation + ')(?=\\s|$|мсмк|МСМК|кмс|КМС|мс|МС|I)');
  }

  // The fields of a result line, or null; a field the line does not have is undefined.
  function rowMatch(line) {
    const m = ROW_RE.exec(line);
    if (!m) return null;
    const g = m.groups;
    const one = g.time1 !== undefined;
    return {
      place: g.place,
      name: g.name,
      dob: g.dob,
      held: g.held,
      club: one ? g.club1 : g.club2,
      time: one ? g.time1 : g.time2,
      got: one ? g.got1 : g.got2,
      points: one ? g.points1 : g.points2,
    };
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
      while (i > 0 && isWs(text.charCodeAt(i - 1))) i--;
      while (i > 0 && !isWs(text.charCodeAt(i - 1))) i--;
    }
    return text.slice(i);
  }

  // Joins wrapped lines as they come: `add` takes the next line and gives back the entry that line
  // completes (null while none is complete), `end` gives the last entry (null when there was no line).
  function wrappedJoiner() {
    let pieces = null;
    let open = false;
    let tail = '';
    return {
      add(item) {
        const line = typeof item === 'string' ? item : '';
        const piece = open ? trimWs(line) : '';
        if (piece !== '' && !NAME_RE.test(line) && !SKIP_RE.test(line)) {
          const across = tail + '  ' + piece;
          pieces.push(piece);
          open = !TIME_ANY_RE.test(piece) && !SKIP_ACROSS_RE.test(across);
          tail = lastWords(across);
          return null;
        }
        const done = pieces ? pieces.join('  ') : null;
        pieces = [line];
        open = opensEntry(line);
        tail = open ? lastWords(line) : '';
        return done;
      },
      end() {
        const done = pieces ? pieces.join('  ') : null;
        pieces = null;
        open = false;
        tail = '';
        return done;
      },
    };
  }

  function joinWrapped(lines) {
    const out = [];
    const joiner = wrappedJoiner();
    for (const item of lines) {
      const done = joiner.add(item);
      if (done !== null) out.push(done);
    }
    const last = joiner.end();
    if (last !== null) out.push(last);
    return out;
  }

  return Object.freeze({
    REC_DEFAULT,
    RANK_WORDS,
    YOUTH,
    BIRTH_RE,
    NAME_RE,
    SKIP_RE,
    DSQ_IND_RE,
    DSQ_TAIL_RE,
    TIME_ANY_RE,
    REACTION_RE,
    NAME_COMMA_RE,
    TRAILING_COMMAS_RE,
    rowMatch,
    recordRe,
    wrappedJoiner,
    joinWrapped,
  });
})();
