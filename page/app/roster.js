// Athlete lists (the meet manager's HTML export): decoding, the loose tables, age groups, clause-7/8 counts.
// Uses: Base
// Pure functions; the HTML is read as text, never loaded into a document.
const Roster = (() => {
  const { rx, isWs, trimWs, squeezeWs, asText: text } = Base;

  // A group's clause-8 columns (p8m, p8f) are its clause-7 columns (m, f); they are kept under both names.
  const GROUPS = [
    {
      id: 'y1213',
      title: 'Юноши и девушки 12–13 лет',
      m: 'Юноши',
      f: 'Девушки',
      min: 12,
      max: 13,
      ages: '12–13',
    },
    {
      id: 'y1415',
      title: 'Юноши и девушки 14–15 лет',
      m: 'Юноши',
      f: 'Девушки',
      min: 14,
      max: 15,
      ages: '14–15',
    },
    {
      id: 'j1618',
      title: 'Юниоры и юниорки 16–18 лет',
      m: 'Юниоры',
      f: 'Юниорки',
      min: 16,
      max: 18,
      ages: '16–18',
    },
    {
      id: 'a14',
      title: 'Мужчины и женщины 14 лет и старше',
      m: 'Мужчины',
      f: 'Женщины',
      min: 14,
      max: 200,
      ages: '14+',
    },
  ].map((g) => ({ ...g, p8m: g.m, p8f: g.f }));

  const P8_COLS = ['Мужчины', 'Женщины', 'Юниоры', 'Юниорки', 'Юноши', 'Девушки'];

  const RANK_ROWS = [
    { key: 'МСМК', row: 'ЗМС, МСМК', col: 'МСМК' },
    { key: 'МС', row: 'МС', col: 'МС' },
    { key: 'КМС', row: 'КМС', col: 'КМС' },
    { key: 'I', row: 'I р.', col: 'I' },
    { key: 'II', row: 'II р.', col: 'II' },
    { key: 'III', row: 'III р.', col: 'III' },
    { key: 'б/р', row: 'Без разряда / юн.', col: 'б/р' },
  ];

  const HEADER_KEYS = [
    ['name', /^(имя|фамилия|ф\.?и\.?о|спортсмен|name)/i],
    ['sex', /^(пол|sex|gender)/i],
    ['dob', rx('(дата\\s*рожд|д\\.?\\s*р\\.?$|birth)', 'i')],
    ['age', /^(возраст|age)/i],
    ['year', rx('^(год\\s*рожд|г\\.?\\s*р\\.?$|yob)', 'i')],
    ['club', /^(клуб|команда|организация|club|team)/i],
    ['rank', /(разряд|звание|квал|лиценз|licen)/i],
  ];

  // White space in these patterns is the Unicode White_Space set, as in the protocol patterns.
  const CHARSET_RE = rx('charset\\s*=\\s*["\']?([A-Za-z0-9_-]+)', 'i');
  const BR_RE = rx('<br\\s*\\/?>', 'gi');
  const YEAR_END_RE = rx('(\\d{4})\\s*$');
  const AGE_RE = rx('^\\s*([+-]?\\d+)');

  const NAMED_REFS = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', laquo: '«', raquo: '»' };

  const LETTER_RE = /[A-Za-zА-Яа-яЁё]/;
  const REPLACEMENT_LIMIT = 20;

  const collator = new Intl.Collator('ru');

  function isAge(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  // ---- reading in steps
  //
  // A list is read by generators that pause (yield) after about READ_STEP units of work (characters
  // looked at, cells and lines taken), so that the page can read a long list in slices and keep answering
  // between them; decodeBytes and parseHtml run the same generators straight through. Every scan moves
  // forward only and looks at each character a bounded number of times, whatever the markup: an opening
  // "<" with no ">" after it ends the search for tags rather than being looked for again from every
  // later position.
  const READ_STEP = 1 << 16;
  // Bytes decoded at a time; the decoder keeps a character cut at a boundary for the next piece.
  const DECODE_CHUNK = 1 << 20;

  function finish(steps) {
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
    }
  }

  // Whether a sticky pattern matches in s exactly at `at`.
  function matchesAt(re, s, at) {
    re.lastIndex = at;
    return re.test(s);
  }

  function skipWs(s, at) {
    while (at < s.length && isWs(s.charCodeAt(at))) at++;
    return at;
  }

  // The first `ch` in s at or after a position, for askers whose positions never go back: a stretch of
  // text already searched is not searched again.
  function forwardFinder(s, ch) {
    let from = -1;
    let found = -1;
    return (at) => {
      if (from < 0 || at < from || (found >= 0 && found < at)) {
        from = at;
        found = s.indexOf(ch, at);
      }
      return found;
    };
  }

  // ---- bytes to text

  function asBytes(bytes) {
    if (bytes instanceof Uint8Array) return bytes;
    if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (Object.prototype.toString.call(bytes) === '[object ArrayBuffer]') return new Uint8Array(bytes);
    return new Uint8Array(0);
  }

  // The bytes decoded piece by piece; null for a label the Encoding Standard (or this browser) does not know.
  function* decodeWith(label, bytes) {
    let decoder;
    try {
      decoder = new TextDecoder(label);
    } catch (e) {
      return null;
    }
    let out = '';
    for (let at = 0; at < bytes.length; at += DECODE_CHUNK) {
      out += decoder.decode(bytes.subarray(at, at + DECODE_CHUNK), { stream: true });
      yield;
    }
    return out + decoder.decode();
  }

  function countReplacements(s, limit) {
    let n = 0;
    for (let i = s.indexOf('\uFFFD'); i !== -1 && n <= limit; i = s.indexOf('\uFFFD', i + 1)) n++;
    return n;
  }

  function* decodeSteps(input) {
    const bytes = asBytes(input);
    const head = bytes.subarray(0, 4096);
    let latin = '';
    for (let i = 0; i < head.length; i += 1024) latin += String.fromCharCode.apply(null, head.subarray(i, i + 1024));
    const m = CHARSET_RE.exec(latin);
    let label = m ? m[1].toLowerCase() : 'utf-8';
    if (label.includes('1251')) label = 'windows-1251';
    let out = yield* decodeWith(label, bytes);
    if (out === null) out = yield* decodeWith('utf-8', bytes);
    if (label === 'utf-8' && countReplacements(out, REPLACEMENT_LIMIT) > REPLACEMENT_LIMIT) {
      const again = yield* decodeWith('windows-1251', bytes);
      if (again !== null) out = again;
    }
    return out;
  }

  function decodeBytes(input) {
    return finish(decodeSteps(input));
  }

  // ---- loose HTML to rows of cells

  function decodeRef(whole, body) {
    if (body[0] === '#') {
      let cp;
      if (body[1] === 'x' || body[1] === 'X') cp = parseInt(body.slice(2), 16);
      else if (/^#[0-9]+$/.test(body)) cp = parseInt(body.slice(1), 10);
      else return whole; // "&#" with hexadecimal letters but no "x": neither form, kept as written
      // A number that is no Unicode character makes the whole file unreadable: the caller reports the
      // file as unreadable instead of silently showing a damaged name.
      if (!(cp <= 0x10ffff) || (cp >= 0xd800 && cp <= 0xdfff)) {
        throw new RangeError('Недопустимая ссылка на символ: ' + whole);
      }
      // A character no document text can hold (a control character other than tab, line feed and
      // carriage return, U+FFFE, U+FFFF) shows as the replacement character, as a damaged one would.
      if ((cp < 0x20 && cp !== 9 && cp !== 10 && cp !== 13) || cp === 0xfffe || cp === 0xffff) return '\ufffd';
      return String.fromCodePoint(cp);
    }
    const named = NAMED_REFS[body.toLowerCase()];
    return named === undefined ? whole : named;
  }

  // A reference is "&", a name or number, ";": it holds no "&" of its own, so each is tried from its "&" once.
  function decodeRefs(s) {
    return s.replace(/&(#x?[0-9a-f]+|\w+);/gi, decodeRef);
  }

  // Every tag, "<" up to the first ">" after it, taken out; a "<" with no ">" after it, and all after it,
  // stays as text.
  function stripTags(s) {
    let out = '';
    let at = 0;
    for (;;) {
      const lt = s.indexOf('<', at);
      if (lt < 0) break;
      const gt = s.indexOf('>', lt + 1);
      if (gt < 0) break;
      out += s.slice(at, lt);
      at = gt + 1;
    }
    return at === 0 ? s : out + s.slice(at);
  }

  function cellText(inner) {
    let s = inner.includes('<') ? stripTags(inner.replace(BR_RE, '\n')) : inner;
    if (s.includes('&')) s = decodeRefs(s);
    return s.replace(/[ \t\r\u00a0]+/g, ' ');
  }

  // Rows need not be closed, so rows and cells are cut at the next opening tag, not parsed: a piece is an
  // opening tag ("<tr", or "<td"/"<th", then anything up to the first ">") and what follows it up to the
  // next opening tag, the closing mark ("</table", or "</tr") or the end.
  const ROW_OPEN_RE = /<tr\b/gi;
  const ROW_STOP_RE = /<tr\b|<\/table/gi;
  const CELL_OPEN_RE = /<t[dh]\b/gi;
  const CELL_STOP_RE = /<t[dh]\b|<\/tr/gi;

  // Where a global pattern (of matches no longer than SEEK_REACH characters) next matches in s at or after
  // `from`, or -1: looked for in windows of LONG_CELL characters, with a pause after each window.
  const SEEK_REACH = 8;
  function* seek(re, s, from) {
    for (let a = from; a < s.length; a += LONG_CELL) {
      re.lastIndex = 0;
      const m = re.exec(s.slice(a, a + LONG_CELL + SEEK_REACH));
      if (m && m.index < LONG_CELL) return a + m.index;
      if (a + LONG_CELL < s.length) yield;
    }
    return -1;
  }

  // The next piece at or after `from`: [tag, start, end], or null when no further tag is closed.
  function* nextPiece(s, from, openRe, stopRe) {
    const open = yield* seek(openRe, s, from);
    if (open < 0) return null;
    // Every later opening tag would need a ">" after this one's: none here means none there.
    const gt = s.indexOf('>', open + 3);
    if (gt < 0) return null;
    const stop = yield* seek(stopRe, s, gt + 1);
    return [open, gt + 1, stop < 0 ? s.length : stop];
  }

  // A cell's lines as the header test sees them: the lines that are not empty, joined with spaces.
  function joinedLines(lines) {
    return lines.filter((l) => l !== '').join(' ');
  }

  // The header test of a row gives the cell to one key: true when `key` takes it.
  function takeKey(found, key, re, joined, index) {
    if (key in found.map || !re.test(joined)) return false;
    found.map[key] = index;
    found.count++;
    return true;
  }

  function headerStep(found, joined, index) {
    for (const [key, re] of HEADER_KEYS) if (takeKey(found, key, re, joined, index)) break;
  }

  // ---- a very long cell, read in stretches
  //
  // The same passes as cellText and the header test, each over stretches of about LONG_CELL characters
  // cut where no match of the pass can straddle the cut: a line-break tag holds one "<", a character
  // reference one "&" (at its start), a run of spaces no other character, a line no line feed. A match
  // is replaced by splitting at the matches and joining the parts: replace() would give a text made of
  // as many pieces as there are matches, which is slow to join.
  const LONG_CELL = 1 << 16;
  const BR_AT_RE = rx('<br\\s*\\/?>', 'iy');

  // Whether the ">" at q ends a line-break tag.
  function endsBreak(s, q) {
    let k = q - 1;
    if (s[k] === '/') k--;
    while (k >= 0 && isWs(s.charCodeAt(k))) k--;
    return k >= 2 && (s[k] === 'r' || s[k] === 'R') && (s[k - 1] === 'b' || s[k - 1] === 'B') && s[k - 2] === '<';
  }

  // s[a, b) with each line-break tag made a line feed, in stretches cut before a "<".
  function* breaksToLineFeeds(s, a, b, out) {
    while (a < b) {
      let cut = a + LONG_CELL < b ? s.indexOf('<', a + LONG_CELL) : b;
      if (cut < 0 || cut > b) cut = b;
      out.push(s.slice(a, cut).split(BR_RE).join('\n'));
      a = cut;
      yield;
    }
  }

  // `fn` applied to stretches of s, each cut where cutAt(s, from) says: at or after `from`, or -1 for the end.
  function* inStretches(s, cutAt, fn) {
    const out = [];
    for (let a = 0; a < s.length;) {
      let cut = a + LONG_CELL < s.length ? cutAt(s, a + LONG_CELL) : -1;
      if (cut < 0) cut = s.length;
      out.push(fn(s.slice(a, cut)));
      a = cut;
      yield;
    }
    return out.join('');
  }

  // Before the next "&"; before the next character that is no space, tab, carriage return or no-break space.
  const beforeAmp = (s, from) => s.indexOf('&', from);
  const SPACE_RUN = new Set([32, 9, 13, 0xa0]);
  function beforeNonSpace(s, from) {
    while (from < s.length && SPACE_RUN.has(s.charCodeAt(from))) from++;
    return from;
  }

  function* longCellLines(inner) {
    // Tags out, line-break tags in as line feeds. A tag runs from a "<" that opens no line-break tag to
    // the first ">" that ends none (line-break tags inside it go with it); with no such ">", the rest is text.
    const pieces = [];
    let work = 0;
    for (let at = 0; ;) {
      let lt = inner.indexOf('<', at);
      while (lt >= 0 && matchesAt(BR_AT_RE, inner, lt)) {
        lt = inner.indexOf('<', BR_AT_RE.lastIndex);
        if (++work >= READ_STEP >> 4) {
          work = 0;
          yield;
        }
      }
      yield* breaksToLineFeeds(inner, at, lt < 0 ? inner.length : lt, pieces);
      if (lt < 0) break;
      let gt = inner.indexOf('>', lt + 1);
      while (gt >= 0 && endsBreak(inner, gt)) {
        gt = inner.indexOf('>', gt + 1);
        if (++work >= READ_STEP >> 4) {
          work = 0;
          yield;
        }
      }
      if (gt < 0) {
        yield* breaksToLineFeeds(inner, lt, inner.length, pieces);
        break;
      }
      at = gt + 1;
      if (++work >= READ_STEP >> 4) {
        work = 0;
        yield;
      }
    }
    let s = pieces.join('');
    yield;
    if (s.includes('&')) s = yield* inStretches(s, beforeAmp, decodeRefs);
    s = yield* inStretches(s, beforeNonSpace, (x) => x.split(/[ \t\r\u00a0]+/).join(' '));
    const lines = [];
    for (let a = 0; ;) {
      let cut = a + LONG_CELL < s.length ? s.indexOf('\n', a + LONG_CELL) : -1;
      const part = s.slice(a, cut < 0 ? s.length : cut).split('\n');
      for (const line of part) lines.push(trimWs(line));
      yield;
      if (cut < 0) break;
      a = cut + 1;
    }
    return lines;
  }

  function* longHeaderStep(found, lines, index) {
    const parts = [];
    for (let a = 0; a < lines.length; a += LONG_CELL) {
      const part = joinedLines(lines.slice(a, a + LONG_CELL));
      if (part !== '') parts.push(part);
      yield;
    }
    const joined = parts.join(' ');
    for (const [key, re] of HEADER_KEYS) {
      yield;
      if (takeKey(found, key, re, joined, index)) break;
    }
  }

  function isHeader(found) {
    return 'name' in found.map && 'club' in found.map && found.count >= 3;
  }

  // ---- single fields

  function normSex(value) {
    const s = trimWs(text(value)).toUpperCase();
    if (/^(М|M|МУЖ)/.test(s)) return 'М';
    if (/^(Ж|F|W|ЖЕН)/.test(s)) return 'Ж';
    return '';
  }

  function normRank(value) {
    const s = squeezeWs(trimWs(text(value)).toUpperCase(), '').replace(/Р\.?$/, '');
    if (s === '') return 'б/р';
    if (s === 'ЗМС' || s === 'МСМК' || s === 'ЗМС,МСМК') return 'МСМК';
    if (s === 'МС' || s === 'КМС' || s === 'I' || s === 'II' || s === 'III') return s;
    if (s === '1') return 'I';
    if (s === '2') return 'II';
    if (s === '3') return 'III';
    return 'б/р';
  }

  // The first run of white space that ends at a comma, taken out.
  function dropWsBeforeComma(s) {
    for (let c = s.indexOf(','); c !== -1; c = s.indexOf(',', c + 1)) {
      if (c === 0 || !isWs(s.charCodeAt(c - 1))) continue;
      let a = c - 1;
      while (a > 0 && isWs(s.charCodeAt(a - 1))) a--;
      return s.slice(0, a) + s.slice(c);
    }
    return s;
  }

  // The title: "<td" and anything up to ">", white space, "<em" and anything up to ">", white space,
  // "<b>", a text without "<" that holds "Список", and "</b>"; the first such in the text. All that follows
  // a tag's ">" is fixed by that ">", so an opening tag whose ">" was tried before is not tried again;
  // tries with ">"s of their own look at stretches of text one after another.
  const TITLE_TD_RE = /<td/gi;
  const TITLE_EM_RE = /<em/iy;
  const TITLE_B_RE = /<b>/iy;
  const TITLE_B_END_RE = /<\/b>/iy;
  const TITLE_WORD_RE = /Список/i;

  function* findTitle(html) {
    const tdEnd = forwardFinder(html, '>');
    const emEnd = forwardFinder(html, '>');
    const textEnd = forwardFinder(html, '<');
    let lastTd = -1;
    let work = 0;
    for (let at = 0; ;) {
      const td = yield* seek(TITLE_TD_RE, html, at);
      if (td < 0) return '';
      at = td + 3;
      if (++work >= READ_STEP >> 4) {
        work = 0;
        yield;
      }
      const q1 = tdEnd(td + 3);
      if (q1 < 0) return '';
      if (q1 === lastTd) continue;
      lastTd = q1;
      const em = skipWs(html, q1 + 1);
      if (!matchesAt(TITLE_EM_RE, html, em)) continue;
      const q2 = emEnd(em + 3);
      if (q2 < 0) return '';
      const b = skipWs(html, q2 + 1);
      if (!matchesAt(TITLE_B_RE, html, b)) continue;
      const end = textEnd(b + 3);
      if (end < 0 || !matchesAt(TITLE_B_END_RE, html, end)) continue;
      const inner = html.slice(b + 3, end);
      if (TITLE_WORD_RE.test(inner)) return inner;
    }
  }

  function* parseSteps(input) {
    const html = text(input);
    const tm = yield* findTitle(html);
    const title = tm ? trimWs(decodeRefs(tm)) : '';
    const athletes = [];
    const seen = new Set();
    let map = null;
    let wanted = null; // the cells the column map reads
    let work = 0;
    for (let row = yield* nextPiece(html, 0, ROW_OPEN_RE, ROW_STOP_RE); row;) {
      const rowText = html.slice(row[1], row[2]);
      const next = row[2];
      // The header test sees every cell; of the cells only those the column map reads are kept.
      const found = { map: {}, count: 0 };
      const kept = new Map();
      let cellCount = 0;
      for (let cell = yield* nextPiece(rowText, 0, CELL_OPEN_RE, CELL_STOP_RE); cell;) {
        const inner = rowText.slice(cell[1], cell[2]);
        let lines;
        if (inner.length > LONG_CELL) {
          lines = yield* longCellLines(inner);
          yield* longHeaderStep(found, lines, cellCount);
        } else {
          lines = cellText(inner).split('\n').map(trimWs);
          headerStep(found, joinedLines(lines), cellCount);
        }
        if (wanted && wanted.has(cellCount)) kept.set(cellCount, lines);
        cellCount++;
        work += cell[2] - cell[0] + lines.length + 16;
        if (work >= READ_STEP) {
          work = 0;
          yield;
        }
        cell = yield* nextPiece(rowText, cell[2], CELL_OPEN_RE, CELL_STOP_RE);
      }
      row = yield* nextPiece(html, next, ROW_OPEN_RE, ROW_STOP_RE);
      if (!cellCount) continue;
      if (isHeader(found)) {
        map = found.map;
        wanted = new Set(Object.values(map));
        continue;
      }
      if (!map || !kept.has(map.name)) continue;
      const cols = map;
      const value = (key, i) => {
        const cell = key in cols ? kept.get(cols[key]) : undefined;
        return cell && i < cell.length ? trimWs(cell[i]) : '';
      };
      const names = kept.get(cols.name);
      for (let i = 0; i < names.length; i++) {
        work += 64;
        if (work >= READ_STEP) {
          work = 0;
          yield;
        }
        const raw = trimWs(names[i]);
        if (raw.length > LONG_CELL) yield;
        if (raw === '' || !LETTER_RE.test(raw) || !raw.includes(',')) continue;
        const dob = value('dob', i);
        const yearText = value('year', i);
        const ageText = value('age', i);
        const rankRaw = value('rank', i);
        const sexText = value('sex', i);
        const clubText = value('club', i);
        // An athlete with very long fields is taken a field or two at a time.
        const long =
          raw.length +
            dob.length +
            yearText.length +
            ageText.length +
            rankRaw.length +
            sexText.length +
            clubText.length >
          LONG_CELL;
        if (long) yield;
        const ym = YEAR_END_RE.exec(dob) || /\d{4}/.exec(yearText);
        const am = AGE_RE.exec(ageText);
        if (long) yield;
        const rank = normRank(rankRaw);
        if (long) yield;
        const name = squeezeWs(dropWsBeforeComma(raw));
        if (long) yield;
        const sex = normSex(sexText);
        const club = squeezeWs(clubText);
        if (long) yield;
        const rec = {
          name,
          sex,
          dob,
          year: ym ? parseInt(ym[1] || ym[0], 10) : null,
          age: am ? parseInt(am[1], 10) : null,
          club,
          rankRaw,
          rank,
        };
        const key = rec.name + '|' + (rec.dob || (rec.year === null ? '' : String(rec.year))) + '|' + rec.club;
        if (seen.has(key)) continue;
        seen.add(key);
        athletes.push(rec);
      }
    }
    const thisYear = new Date().getFullYear();
    for (const rec of athletes) if (rec.age === null && rec.year !== null) rec.age = thisYear - rec.year;
    return { athletes, title };
  }

  function parseHtml(input) {
    return finish(parseSteps(input));
  }

  // Bytes of a list → { athletes, title }, as decodeBytes and parseHtml give them, a slice at a time: the
  // generator pauses now and then, and its return value is the result.
  function* readList(bytes) {
    const html = yield* decodeSteps(bytes);
    yield;
    return yield* parseSteps(html);
  }

  // ---- groups and counts

  function records(athletes) {
    return Array.isArray(athletes) ? athletes.filter((a) => a !== null && typeof a === 'object') : [];
  }

  function idList(ids) {
    if (ids == null || typeof ids === 'string') return [];
    try {
      return Array.from(ids, text);
    } catch (e) {
      return [];
    }
  }

  function tickedGroups(ids) {
    const list = idList(ids);
    return GROUPS.filter((g) => list.includes(g.id));
  }

  // With both youth groups ticked, their columns say their ages ("Юноши 12–13"), so that they differ.
  function columnSuffix(group, list) {
    const twoYouth = list.includes('y1213') && list.includes('y1415');
    return twoYouth && (group.id === 'y1213' || group.id === 'y1415') ? ' ' + group.ages : '';
  }

  const OLDEST_FIRST = ['a14', 'j1618', 'y1415', 'y1213'];

  // The clause-7 group columns of the ticked groups, oldest group first, men before women.
  function groupColumns(ids) {
    const list = idList(ids);
    return OLDEST_FIRST.filter((id) => list.includes(id)).flatMap((id) => {
      const g = GROUPS.find((x) => x.id === id);
      const suffix = columnSuffix(g, list);
      return [g.m + suffix, g.f + suffix];
    });
  }

  function suggestGroups(athletes) {
    const ages = records(athletes)
      .map((a) => a.age)
      .filter(isAge);
    if (!ages.length) return ['y1213'];
    const some = (lo, hi) => ages.some((a) => a >= lo && a <= hi);
    const out = [];
    if (some(-Infinity, 13)) out.push('y1213');
    if (some(19, Infinity)) {
      out.push('a14');
      return out;
    }
    if (some(14, 15)) out.push('y1415');
    if (some(16, 18)) out.push('j1618');
    return out.length ? out : ['a14'];
  }

  function compute(athletes, selectedIds) {
    const list = records(athletes);
    const ids = idList(selectedIds);
    const ticked = tickedGroups(ids);
    const rankKeys = RANK_ROWS.map((r) => r.key);

    const p8 = {};
    for (const k of rankKeys) {
      p8[k] = {};
      for (const c of P8_COLS) p8[k][c] = 0;
    }
    const clubMap = new Map();
    const ranks = new Set();
    const outside = [];
    let men = 0;
    let women = 0;

    for (const a of list) {
      const age = isAge(a.age) ? a.age : null;
      const group = age === null ? undefined : ticked.find((g) => g.min <= age && age <= g.max);
      a.groupCol = '';
      a.p8 = '';
      if (group && (a.sex === 'М' || a.sex === 'Ж')) {
        const male = a.sex === 'М';
        a.groupCol = (male ? group.m : group.f) + columnSuffix(group, ids);
        a.p8 = male ? group.m : group.f;
      }
      if (a.sex === 'М') men++;
      if (a.sex === 'Ж') women++;
      ranks.add(a.rank);

      const clubName = text(a.club);
      let club = clubMap.get(clubName);
      if (!club) {
        club = { club: clubName, byCol: {}, byRank: {}, total: 0, outside: 0 };
        clubMap.set(clubName, club);
      }
      club.total++;
      if (a.groupCol) {
        club.byCol[a.groupCol] = (club.byCol[a.groupCol] || 0) + 1;
        if (p8[a.rank]) p8[a.rank][a.p8]++;
      } else {
        club.outside++;
        outside.push(a);
      }
      if (rankKeys.includes(a.rank)) club.byRank[a.rank] = (club.byRank[a.rank] || 0) + 1;
    }

    const usedP8 = new Set();
    for (const g of ticked) {
      usedP8.add(g.m);
      usedP8.add(g.f);
    }
    return {
      clubs: [...clubMap.values()].sort((x, y) => collator.compare(x.club, y.club)),
      presentRanks: RANK_ROWS.filter((r) => ranks.has(r.key)),
      p8,
      usedP8,
      outside,
      men,
      women,
      total: list.length,
    };
  }

  return {
    GROUPS,
    P8_COLS,
    RANK_ROWS,
    normRank,
    normSex,
    decodeBytes,
    parseHtml,
    readList,
    suggestGroups,
    tickedGroups,
    groupColumns,
    compute,
  };
})();
