// Clause-10 counts (fulfilments and confirmations per rank, in total and per club) and the report lines.
// Uses: Base, RANKS, YOUTH_RANKS, RANK_NAME, rankOrder, classify
const { emptyStat, computeStats, line10Report, line10, dsqLine, absStats, dnsLine } = (() => {
  const { hasOwn } = Base;

  const RU_COLLATOR = new Intl.Collator('ru');

  function emptyStat(youth) {
    const stat = {};
    for (const rank of youth ? YOUTH_RANKS.concat(RANKS) : RANKS) stat[rank] = { new: 0, conf: 0 };
    return stat;
  }

  // Russian plural of a counted noun: 1, 21, 101 take `one`; 2-4, 22-24 take `few`; the rest `many`.
  function plural(n, one, few, many) {
    const last = n % 10;
    const lastTwo = n % 100;
    if (last === 1 && lastTwo !== 11) return one;
    if (last >= 2 && last <= 4 && (lastTwo < 10 || lastTwo >= 20)) return few;
    return many;
  }

  function textOf(value) {
    return typeof value === 'string' ? value : '';
  }

  function computeStats(rows, youth) {
    const list = Array.isArray(rows) ? rows.filter((r) => r !== null && typeof r === 'object') : [];
    const total = emptyStat(youth);
    // Keyed by the pair itself (club, then city), so that a club "A (B)" without a city stays apart
    // from club "A" in B.
    const byClub = new Map();
    const entries = [];
    const clubOf = (row) => {
      const club = textOf(row.club);
      const city = textOf(row.city);
      let cities = byClub.get(club);
      if (!cities) byClub.set(club, (cities = new Map()));
      let entry = cities.get(city);
      if (!entry) {
        entry = { club, city, stat: emptyStat(youth) };
        cities.set(city, entry);
        entries.push(entry);
      }
      return entry;
    };
    for (const row of list) {
      if (row.counted === false) continue;
      const cls = classify(row);
      if ((cls !== 'new' && cls !== 'conf') || !hasOwn(total, row.got)) continue;
      total[row.got][cls]++;
      clubOf(row).stat[row.got][cls]++;
    }
    for (const row of list) clubOf(row);
    const sorted = entries.sort((a, b) => RU_COLLATOR.compare(a.club, b.club));
    return { total, clubs: sorted };
  }

  function countOf(stat, rank, part) {
    const entry = hasOwn(stat, rank) ? stat[rank] : null;
    const n = entry !== null && typeof entry === 'object' ? entry[part] : 0;
    return typeof n === 'number' ? n : 0;
  }

  function rankLine(stat, inBrackets) {
    const youth = hasOwn(stat, 'III юн.');
    return rankOrder(youth)
      .map((rank) => RANK_NAME[rank] + ' ' + countOf(stat, rank, 'new') + ' (' + inBrackets(stat, rank) + ')')
      .join(', ');
  }

  function line10Report(stat) {
    return rankLine(stat, (s, rank) => countOf(s, rank, 'conf'));
  }

  function line10(stat) {
    return rankLine(stat, (s, rank) => countOf(s, rank, 'new') + countOf(s, rank, 'conf'));
  }

  function entriesOf(list) {
    return Array.isArray(list) ? list.filter((e) => e !== null && typeof e === 'object') : [];
  }

  function dsqLine(dsq) {
    const list = entriesOf(dsq);
    const n = list.length;
    const rel = list.filter((e) => e.relay === true).length;
    const verb = plural(n, 'была', 'было', 'было');
    const word = plural(n, 'дисквалификация', 'дисквалификации', 'дисквалификаций');
    return `Во время соревнований ${verb} ${n} ${word} (в личных видах — ${n - rel}, в эстафетах — ${rel}).`;
  }

  function absStats(dns) {
    const list = entriesOf(dns);
    const starts = list.filter((e) => e.code === 'DNS');
    const individual = starts.filter((e) => e.relay !== true);
    const athletes = new Set(individual.map((e) => textOf(e.name) + '|' + textOf(e.dob)));
    return {
      dns: starts.length,
      ind: individual.length,
      rel: starts.length - individual.length,
      athletes: athletes.size,
      dnf: list.filter((e) => e.code === 'DNF').length,
    };
  }

  function dnsLine(dns) {
    const a = absStats(dns);
    const line = `Неявок на старт — ${a.dns} (в личных видах — ${a.ind}, в эстафетах — ${a.rel}).`;
    return a.dnf !== 0 ? line + ` Сходов с дистанции — ${a.dnf}.` : line;
  }

  return { emptyStat, computeStats, line10Report, line10, dsqLine, absStats, dnsLine };
})();
