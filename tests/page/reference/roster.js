// A frozen copy of page/app/roster.js as it stood before the athlete-list reader was made linear: the
// reference the property tests compare the page's reader with. Kept as it was; not part of the page.
// Athlete lists (the meet manager's HTML export): decoding, the loose tables, age groups, clause-7/8 counts.
// Uses: Base
// Pure functions; the HTML is read as text, never loaded into a document.
const Roster = (() => {
  const { rx, trimWs, squeezeWs } = Base;

  const GROUPS = [
    {
      id: 'y1213',
      title: 'Юноши и девушки 12–13 лет',
      m: 'Юноши',
      f: 'Девушки',
      min: 12,
      max: 13,
      p8m: 'Юноши',
      p8f: 'Девушки',
      ages: '12–13',
    },
    {
      id: 'y1415',
      title: 'Юноши и девушки 14–15 лет',
      m: 'Юноши',
      f: 'Девушки',
      min: 14,
      max: 15,
      p8m: 'Юноши',
      p8f: 'Девушки',
      ages: '14–15',
    },
    {
      id: 'j1618',
      title: 'Юниоры и юниорки 16–18 лет',
      m: 'Юниоры',
      f: 'Юниорки',
      min: 16,
      max: 18,
      p8m: 'Юниоры',
      p8f: 'Юниорки',
      ages: '16–18',
    },
    {
      id: 'a14',
      title: 'Мужчины и женщины 14 лет и старше',
      m: 'Мужчины',
      f: 'Женщины',
      min: 14,
      max: 200,
      p8m: 'Мужчины',
      p8f: 'Женщины',
      ages: '14+',
    },
  ];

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
  const WS_BEFORE_COMMA_RE = rx('\\s+,');

  const NAMED_REFS = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', laquo: '«', raquo: '»' };

  const TITLE_RE = rx('<td[^>]*>\\s*<em[^>]*>\\s*<b>([^<]*Список[^<]*)<\\/b>', 'i');
  const LETTER_RE = /[A-Za-zА-Яа-яЁё]/;
  const REPLACEMENT_LIMIT = 20;

  const collator = new Intl.Collator('ru');

  function text(value) {
    return typeof value === 'string' ? value : value == null ? '' : String(value);
  }

  function isAge(value) {
    return typeof value === 'number' && Number.isFinite(value);
  }

  // ---- bytes to text

  function asBytes(bytes) {
    if (bytes instanceof Uint8Array) return bytes;
    if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (Object.prototype.toString.call(bytes) === '[object ArrayBuffer]') return new Uint8Array(bytes);
    return new Uint8Array(0);
  }

  function decodeWith(label, bytes) {
    let decoder;
    try {
      decoder = new TextDecoder(label);
    } catch (e) {
      return null; // a label the Encoding Standard (or this browser) does not know
    }
    return decoder.decode(bytes);
  }

  function countReplacements(s, limit) {
    let n = 0;
    for (let i = s.indexOf('\uFFFD'); i !== -1 && n <= limit; i = s.indexOf('\uFFFD', i + 1)) n++;
    return n;
  }

  function decodeBytes(input) {
    const bytes = asBytes(input);
    const head = bytes.subarray(0, 4096);
    let latin = '';
    for (let i = 0; i < head.length; i += 1024) latin += String.fromCharCode.apply(null, head.subarray(i, i + 1024));
    const m = CHARSET_RE.exec(latin);
    let label = m ? m[1].toLowerCase() : 'utf-8';
    if (label.includes('1251')) label = 'windows-1251';
    let out = decodeWith(label, bytes);
    if (out === null) out = decodeWith('utf-8', bytes);
    if (label === 'utf-8' && countReplacements(out, REPLACEMENT_LIMIT) > REPLACEMENT_LIMIT) {
      const again = decodeWith('windows-1251', bytes);
      if (again !== null) out = again;
    }
    return out;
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

  function decodeRefs(s) {
    return s.replace(/&(#x?[0-9a-f]+|\w+);/gi, decodeRef);
  }

  function cellText(inner) {
    let s = text(inner)
      .replace(BR_RE, '\n')
      .replace(/<[^>]*>/g, '');
    s = decodeRefs(s);
    return s.replace(/[ \t\r\u00a0]+/g, ' ');
  }

  // Rows need not be closed, so rows and cells are cut at the next opening tag, not parsed.
  function cutRows(html) {
    const rows = [];
    const rowRe = /<tr\b[^>]*>([\s\S]*?)(?=<tr\b|<\/table|$)/gi;
    for (let rm = rowRe.exec(html); rm; rm = rowRe.exec(html)) {
      const cells = [];
      const cellRe = /<t[dh]\b[^>]*>([\s\S]*?)(?=<t[dh]\b|<\/tr|$)/gi;
      for (let cm = cellRe.exec(rm[1]); cm; cm = cellRe.exec(rm[1])) {
        cells.push(cellText(cm[1]).split('\n').map(trimWs));
      }
      if (cells.length) rows.push(cells);
    }
    return rows;
  }

  function headerMap(cells) {
    const map = {};
    let count = 0;
    cells.forEach((lines, index) => {
      const joined = lines.filter((l) => l !== '').join(' ');
      for (const [key, re] of HEADER_KEYS) {
        if (!(key in map) && re.test(joined)) {
          map[key] = index;
          count++;
          break;
        }
      }
    });
    return 'name' in map && 'club' in map && count >= 3 ? map : null;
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

  function parseHtml(input) {
    const html = text(input);
    const tm = TITLE_RE.exec(html);
    const title = tm ? trimWs(decodeRefs(tm[1])) : '';
    const athletes = [];
    const seen = new Set();
    let map = null;
    for (const cells of cutRows(html)) {
      const header = headerMap(cells);
      if (header) {
        map = header;
        continue;
      }
      if (!map || !cells[map.name]) continue;
      const value = (key, i) => {
        const cell = key in map ? cells[map[key]] : undefined;
        return cell && i < cell.length ? trimWs(cell[i]) : '';
      };
      cells[map.name].forEach((line, i) => {
        const raw = trimWs(line);
        if (raw === '' || !LETTER_RE.test(raw) || !raw.includes(',')) return;
        const dob = value('dob', i);
        const ym = YEAR_END_RE.exec(dob) || /\d{4}/.exec(value('year', i));
        const am = AGE_RE.exec(value('age', i));
        const rankRaw = value('rank', i);
        const rec = {
          name: squeezeWs(raw.replace(WS_BEFORE_COMMA_RE, ',')),
          sex: normSex(value('sex', i)),
          dob,
          year: ym ? parseInt(ym[1] || ym[0], 10) : null,
          age: am ? parseInt(am[1], 10) : null,
          club: squeezeWs(value('club', i)),
          rankRaw,
          rank: normRank(rankRaw),
        };
        const key = rec.name + '|' + (rec.dob || (rec.year === null ? '' : String(rec.year))) + '|' + rec.club;
        if (seen.has(key)) return;
        seen.add(key);
        athletes.push(rec);
      });
    }
    const thisYear = new Date().getFullYear();
    for (const rec of athletes) if (rec.age === null && rec.year !== null) rec.age = thisYear - rec.year;
    return { athletes, title };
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
    const ticked = GROUPS.filter((g) => ids.includes(g.id));
    const twoYouth = ids.includes('y1213') && ids.includes('y1415');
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
        const suffix = twoYouth && (group.id === 'y1213' || group.id === 'y1415') ? ' ' + group.ages : '';
        a.groupCol = (male ? group.m : group.f) + suffix;
        a.p8 = male ? group.p8m : group.p8f;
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
      usedP8.add(g.p8m);
      usedP8.add(g.p8f);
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

  return { GROUPS, P8_COLS, RANK_ROWS, normRank, normSex, decodeBytes, parseHtml, suggestGroups, compute };
})();
