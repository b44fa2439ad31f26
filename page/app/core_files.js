// Several protocols of one meet: pool lengths, repeats between and within files, one swim per athlete.
// Uses: Base, rankLevel, eventKey, parseLines
const { parseFiles, poolOf, isHeat, swimKey, dedupeSwims } = (() => {
  const { rx, trimWs, squeezeWs, hasOwn } = Base;

  const PHASE_ORD = Object.freeze({ предварительный: 0, переплыв: 1, полуфинал: 2, финал: 3, '': 3 });
  const HEAT_PHASES = ['предварительный', 'переплыв', 'полуфинал'];
  const POOL_RE = rx('бассейн\\s*(25|50)\\s*(?:м|m)(?![a-zа-яё])', 'i');

  function phaseOrder(phase) {
    return hasOwn(PHASE_ORD, phase) ? PHASE_ORD[phase] : 3;
  }

  function poolOf(lines) {
    if (!Array.isArray(lines)) return 0;
    for (const line of lines) {
      if (typeof line !== 'string') continue;
      const m = POOL_RE.exec(line);
      if (m) return Number(m[1]);
    }
    return 0;
  }

  function isHeat(row) {
    return hasOwn(row, 'phase') && HEAT_PHASES.includes(row.phase);
  }

  function itemTitle(item) {
    return item.evKey || eventKey(item.event) || 'N' + item.evNo;
  }

  function squeeze(text) {
    return trimWs(typeof text === 'string' ? squeezeWs(text) : '');
  }

  const ITEM_KEYS = {
    rows: (r) => [itemTitle(r), r.phase, r.name, r.dob, r.time, r.gotRaw].join('|'),
    dsq: (e) => [e.code, itemTitle(e), e.phase, squeeze(e.raw)].join('|'),
    dns: (e) => [e.code, itemTitle(e), e.phase, squeeze(e.raw)].join('|'),
    misses: (miss) => squeeze(miss.text),
  };

  // A file's unrecognised lines with where they stand, when its reading pass says so (lineParser given
  // the file's name); else as bare lines, the file and page unknown.
  function missesAt(parsed) {
    const at = parsed.missAt;
    if (Array.isArray(at) && at.length === parsed.misses.length) return at;
    return parsed.misses.map((text) => ({ text, file: '', page: 0, evNo: 0, event: '' }));
  }

  // Removes the repeats of one kind of item. `files` are in the given order, `order` is the processing
  // order (fullest file first), so that the copies kept are those of the fullest file.
  function dropRepeats(kind, files, order, counts) {
    const keyOf = ITEM_KEYS[kind];
    const seen = new Map();
    const kept = [];
    for (const f of order) {
      const items = files[f][kind];
      const own = new Map();
      const blocks = new Map();
      items.forEach((item, pos) => {
        const block = kind === 'misses' ? 0 : item.evNo;
        if (!blocks.has(block)) blocks.set(block, []);
        blocks.get(block).push({ item, pos, key: keyOf(item) });
      });
      for (const [evNo, block] of blocks) {
        const occurrences = new Map();
        for (const { item, pos, key } of block) {
          const n = (occurrences.get(key) || 0) + 1;
          occurrences.set(key, n);
          if (n > (seen.get(key) || 0)) {
            kept.push({ f, pos, item });
            continue;
          }
          if (!counts) continue;
          const mine = own.get(key);
          if (mine && n <= mine.count) {
            counts.reprint[kind]++;
            counts.pairs.set(mine.evNo + ',' + evNo, [mine.evNo, evNo]);
          } else {
            counts.dups[kind]++;
          }
        }
        for (const [key, n] of occurrences) {
          if (n > (seen.get(key) || 0)) seen.set(key, n);
          const mine = own.get(key);
          if (!mine) own.set(key, { count: n, evNo });
          else if (n > mine.count) mine.count = n;
        }
      }
    }
    kept.sort((a, b) => a.f - b.f || a.pos - b.pos);
    return kept.map((k) => k.item);
  }

  // parts: each file's lines. ready (optional): in the same places, the reading pass over some of those
  // very lines (parseLines or a lineParser, made while they were read), so that they are not read again.
  // A lineParser given the file's name also says where each record stands (file, page, event); the
  // result then lists the unrecognised lines with that in `missAt`.
  function parseFiles(parts, ready) {
    const list = Array.isArray(parts) ? parts : [];
    const given = Array.isArray(ready) ? ready : [];
    const files = list.map((lines, i) => {
      const made = given[i];
      const parsed = made && typeof made === 'object' && Array.isArray(made.rows) ? made : parseLines(lines);
      const pool = poolOf(lines);
      for (const row of parsed.rows) row.pool = pool;
      parsed.pool = pool;
      return parsed;
    });
    const order = files.map((_, i) => i).sort((a, b) => files[b].rows.length - files[a].rows.length || a - b);
    const counts = {
      dups: { rows: 0, dsq: 0, dns: 0 },
      reprint: { rows: 0, dsq: 0, dns: 0 },
      pairs: new Map(),
    };
    const rows = dropRepeats('rows', files, order, counts);
    const dsq = dropRepeats('dsq', files, order, counts);
    const dns = dropRepeats('dns', files, order, counts);
    const missAt = dropRepeats(
      'misses',
      files.map((f) => ({ misses: missesAt(f) })),
      order,
      null,
    );
    const events = [...counts.pairs.values()].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const out = {
      rows,
      dsq,
      dns,
      misses: missAt.map((m) => m.text),
      dups: counts.dups,
      reprint: { rows: counts.reprint.rows, dsq: counts.reprint.dsq, dns: counts.reprint.dns, events },
      pools: files.map((f) => f.pool),
    };
    // Where the unrecognised lines stand, in the order of `misses`, when a reading pass said so.
    if (files.some((f) => Array.isArray(f.missAt))) out.missAt = missAt;
    return out;
  }

  // Heats and final of one event have their own numbers, so with stage headings the event name links
  // them; a protocol without stage headings is told apart by the event number.
  function swimKey(row) {
    if (row.phase) return 'T|' + (row.evKey || eventKey(row.event)) + '|' + row.name + '|' + row.dob;
    return 'N|' + row.evNo + '|' + row.name + '|' + row.dob;
  }

  function dedupeSwims(rows) {
    if (!Array.isArray(rows)) return rows;
    const best = new Map();
    for (const row of rows) {
      if (row === null || typeof row !== 'object') continue;
      const key = swimKey(row);
      const kept = best.get(key);
      if (
        !kept ||
        rankLevel(row.got) > rankLevel(kept.got) ||
        (rankLevel(row.got) === rankLevel(kept.got) && phaseOrder(row.phase) > phaseOrder(kept.phase))
      ) {
        best.set(key, row);
      }
    }
    const chosen = new Set(best.values());
    for (const row of rows) {
      if (row === null || typeof row !== 'object') continue;
      row.best = chosen.has(row);
      row.counted = row.best;
    }
    return rows;
  }

  return { parseFiles, poolOf, isHeat, swimKey, dedupeSwims };
})();
