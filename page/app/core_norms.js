// Classification of results against the rank held, and the national time standards.
// Uses: Base, LVL, YOUTH_RANKS, rankOrder, rankLevel
const { classify, eventSpec, timeCs, rankByTime, normLimit, completeRanks, NORMS, NORM_ORDER, NORMS_SOURCE } = (() => {
  const { rx, hasOwn, deepFreeze } = Base;

  const NORM_ORDER = Object.freeze(rankOrder(true));
  const NORMS_SOURCE = 'https://russwimming.ru/, нормативы 2026 года';

  // Maximum times in hundredths of a second, in NORM_ORDER; 0: no standard for that rank.
  const NORMS = deepFreeze({
    M50: {
      '50free': [2191, 2320, 2395, 2520, 2760, 2980, 3580, 4580, 5580],
      '100free': [4825, 5150, 5490, 5830, 6460, 7210, 8460, 10460, 12460],
      '200free': [10650, 11395, 12065, 12895, 14320, 16170, 18720, 22720, 26720],
      '400free': [22771, 24200, 25450, 27100, 30600, 34700, 40300, 45900, 51500],
      '800free': [47260, 50500, 53800, 57700, 67400, 75600, 87800, 99800, 111800],
      '1500free': [90619, 95100, 104900, 110900, 125000, 143000, 167200, 191250, 215250],
      '50back': [2485, 2665, 2815, 2995, 3280, 3630, 4230, 5230, 6230],
      '100back': [5372, 5850, 6200, 6600, 7410, 8260, 9510, 11760, 13760],
      '200back': [11730, 12775, 13545, 14245, 15820, 17920, 20720, 25320, 29320],
      '50breast': [2722, 2900, 3050, 3240, 3580, 3930, 4580, 5580, 6580],
      '100breast': [5991, 6450, 6850, 7300, 8160, 8960, 10560, 12460, 14460],
      '200breast': [12997, 14145, 14945, 15945, 17870, 20170, 23420, 26720, 30720],
      '50fly': [2327, 2470, 2570, 2770, 3080, 3380, 3880, 4880, 5880],
      '100fly': [5162, 5550, 5950, 6300, 7160, 8160, 9160, 11060, 0],
      '200fly': [11623, 12595, 13395, 14095, 15970, 18020, 20420, 23920, 27920],
      '200medley': [11859, 12975, 13725, 14575, 16400, 18800, 21300, 24800, 28800],
      '400medley': [25376, 27400, 28800, 30700, 34800, 39700, 45200, 50800, 56400],
    },
    M25: {
      '50free': [2118, 2245, 2320, 2445, 2685, 2905, 3505, 4505, 5505],
      '100free': [4672, 5000, 5330, 5670, 6310, 7060, 8310, 10310, 12310],
      '200free': [10302, 11095, 11745, 12570, 14020, 15870, 18420, 22500, 26420],
      '400free': [22094, 23600, 24850, 26500, 30000, 34100, 39700, 45300, 50900],
      '800free': [46270, 49700, 53000, 56400, 66200, 74400, 86600, 98600, 110600],
      '1500free': [88474, 92850, 102650, 108500, 122750, 140750, 165000, 189000, 213000],
      '50back': [2329, 2589, 2735, 2935, 3205, 3555, 4155, 5155, 6155],
      '100back': [5054, 5700, 6040, 6440, 7260, 8110, 9360, 11610, 13610],
      '200back': [11245, 12475, 13145, 13920, 15620, 17620, 20420, 25020, 29020],
      '50breast': [2628, 2825, 3000, 3165, 3505, 3855, 4505, 5505, 6505],
      '100breast': [5734, 6300, 6690, 7140, 8010, 8810, 10410, 12310, 14310],
      '200breast': [12556, 13845, 14645, 15645, 17570, 19870, 23160, 26460, 30460],
      '50fly': [2252, 2395, 2495, 2695, 3005, 3305, 3805, 4805, 5805],
      '100fly': [5015, 5400, 5800, 6150, 7010, 8010, 9010, 10910, 12110],
      '200fly': [11245, 12295, 12995, 13795, 15670, 17720, 20120, 23620, 27620],
      '100medley': [5257, 5650, 6150, 6550, 7360, 8360, 9460, 11360, 13360],
      '200medley': [11417, 12595, 13445, 14195, 15895, 18420, 20920, 24420, 28420],
      '400medley': [24668, 26800, 28300, 30200, 34300, 39100, 44600, 50200, 55800],
    },
    F50: {
      '50free': [2482, 2650, 2730, 2860, 3130, 3330, 4030, 5030, 5980],
      '100free': [5399, 5750, 6150, 6534, 7290, 8060, 9460, 11460, 13360],
      '200free': [11690, 12645, 13476, 14345, 15820, 17720, 20820, 24820, 28620],
      '400free': [24804, 26600, 28100, 29900, 34000, 38400, 45500, 52600, 59700],
      '800free': [51112, 54800, 58200, 62300, 71400, 80700, 97200, 112200, 127200],
      '1500free': [98088, 105500, 112400, 122700, 137700, 158000, 182750, 207250, 232250],
      '50back': [2805, 2900, 3070, 3230, 3730, 4130, 4780, 5780, 6780],
      '100back': [5980, 6600, 7000, 7450, 8260, 9260, 10660, 12960, 14960],
      '200back': [12977, 14095, 14895, 15795, 17720, 19920, 23320, 27820, 31800],
      '50breast': [3077, 3320, 3500, 3670, 4080, 4480, 5230, 6230, 7230],
      '100breast': [6688, 7350, 7750, 8250, 9110, 10310, 12760, 13760, 15860],
      '200breast': [14524, 15745, 16640, 17695, 19720, 22220, 25920, 29420, 33620],
      '50fly': [2603, 2805, 2920, 3170, 3430, 3730, 4430, 5430, 6430],
      '100fly': [5806, 6300, 6650, 7100, 8060, 9160, 10360, 12260, 14260],
      '200fly': [12890, 13995, 14745, 15745, 17820, 20120, 22820, 26420, 30420],
      '200medley': [13212, 14475, 15325, 16275, 18300, 20900, 23800, 27400, 31400],
      '400medley': [28080, 30300, 32050, 34200, 38700, 44000, 50100, 57200, 64300],
    },
    F25: {
      '50free': [2413, 2575, 2655, 2785, 3055, 3255, 3955, 4955, 5905],
      '100free': [5268, 5600, 6000, 6384, 7140, 7910, 9310, 11310, 13210],
      '200free': [11502, 12345, 13175, 14045, 15620, 17420, 20520, 24520, 28320],
      '400free': [24332, 26000, 27000, 29200, 33400, 37800, 44900, 52000, 59100],
      '800free': [50399, 54000, 57000, 61100, 70200, 79500, 96000, 111000, 126000],
      '1500free': [97206, 103250, 110150, 120450, 135450, 155750, 180500, 205000, 230000],
      '50back': [2657, 2865, 2985, 3155, 3655, 4055, 4705, 5705, 6705],
      '100back': [5736, 6360, 6850, 7300, 8110, 9110, 10510, 12810, 14810],
      '200back': [12515, 13795, 14595, 15495, 17420, 19620, 23020, 27520, 31520],
      '50breast': [3004, 3245, 3425, 3595, 4005, 4405, 5155, 6155, 7155],
      '100breast': [6505, 7200, 7600, 8100, 8960, 10160, 12610, 13610, 15710],
      '200breast': [14134, 15445, 16345, 17395, 19420, 21960, 25660, 29160, 33320],
      '50fly': [2562, 2730, 2845, 3095, 3355, 3655, 4355, 5355, 6355],
      '100fly': [5716, 6150, 6500, 6950, 7910, 9010, 10210, 12110, 14110],
      '200fly': [12715, 13695, 14445, 15445, 17520, 19820, 22520, 26120, 30120],
      '100medley': [5956, 6450, 6950, 7450, 8360, 9460, 10660, 12560, 16560],
      '200medley': [12811, 14095, 14945, 15895, 17920, 20520, 23420, 27020, 31020],
      '400medley': [27503, 29800, 31550, 33700, 38100, 43400, 49500, 56600, 63700],
    },
  });

  const FEMALE_WORDS = ['женщин', 'девушк', 'девочк', 'юниорк', 'women', 'girls'];
  const MALE_WORDS = ['мужчин', 'юнош', 'мальчик', 'юниор', 'men', 'boys'];
  const STROKES = [
    [['вольн', 'free'], 'free'],
    [['спин', 'back'], 'back'],
    [['брасс', 'breast'], 'breast'],
    [['баттерф', 'fly'], 'fly'],
    [['комплекс', 'medley'], 'medley'],
  ];
  const DISTANCE_RE = rx('(\\d{2,4})\\s*(?:m|м)(?![a-zа-яё])');
  const TIME_CS_RE = /^(?:(\d+):)?(\d{1,2})\.(\d\d)$/;

  function classify(row) {
    if (row === null || typeof row !== 'object' || !row.got || !hasOwn(LVL, row.got)) return null;
    const held = rankLevel(row.cur);
    const fulfilled = LVL[row.got];
    if (fulfilled > held) return 'new';
    return fulfilled === held ? 'conf' : 'lower';
  }

  function eventSpec(event) {
    if (typeof event !== 'string') return null;
    const text = event.toLowerCase();
    const has = (word) => text.includes(word);
    // The female words first: "юниорки" contains "юниор", "women" contains "men".
    const sex = FEMALE_WORDS.some(has) ? 'F' : MALE_WORDS.some(has) ? 'M' : null;
    const distance = DISTANCE_RE.exec(text);
    const stroke = STROKES.find(([words]) => words.some(has));
    if (!sex || !distance || !stroke) return null;
    return { sex, key: Number(distance[1]) + stroke[1] };
  }

  function timeCs(time) {
    const m = typeof time === 'string' ? TIME_CS_RE.exec(time) : null;
    if (!m) return 0;
    return Number(m[1] || 0) * 6000 + Number(m[2]) * 100 + Number(m[3]);
  }

  // eventSpec of the events met so far: a protocol has few events and many results in each.
  const SPECS = new Map();
  function specOf(event) {
    let spec = SPECS.get(event);
    if (spec === undefined) {
      if (SPECS.size >= 4096) SPECS.clear();
      spec = eventSpec(event);
      SPECS.set(event, spec);
    }
    return spec;
  }

  // The standard (in hundredths of a second) of a rank of NORM_ORDER for an event in a pool of 25 or
  // 50 m; 0 when there is none, or the event's sex or distance and stroke are not known.
  function normLimit(event, rank, pool) {
    const kind = specOf(event);
    const table = kind && (pool === 25 || pool === 50) ? NORMS[kind.sex + pool] : null;
    const limits = table && hasOwn(table, kind.key) ? table[kind.key] : null;
    return (limits && limits[NORM_ORDER.indexOf(rank)]) || 0;
  }

  // A rank of NORM_ORDER; null when slower than every standard; undefined when the time says nothing.
  function rankByTime(event, time, pool) {
    const kind = specOf(event);
    const cs = timeCs(time);
    const table = kind && (pool === 25 || pool === 50) ? NORMS[kind.sex + pool] : null;
    const row = table && hasOwn(table, kind.key) ? table[kind.key] : null;
    if (!row || cs === 0) return undefined;
    for (let i = 0; i < NORM_ORDER.length; i++) {
      if (row[i] !== 0 && row[i] >= cs) return NORM_ORDER[i];
    }
    return null;
  }

  // Fills missing ranks from the time, in place, as the options ask; a rank printed in the protocol is
  // never replaced and the rank held is never worked out. `pools`: each file's pool length.
  function completeRanks(rows, opts, pools) {
    const options = opts !== null && typeof opts === 'object' ? opts : {};
    const youth = Boolean(options.youth);
    const adultByTime = Boolean(options.adultByTime);
    const chosen = Number(options.pool) === 25 || Number(options.pool) === 50 ? Number(options.pool) : 0;
    const lengths = Array.isArray(pools) ? pools.filter((p) => typeof p === 'number') : [];
    const info = {
      printed: 0,
      byTime: 0,
      adult: 0,
      adultByTime: 0,
      unknown: 0,
      noPool: 0,
      pools: [...new Set(lengths)].sort((a, b) => a - b),
      pool: chosen,
    };
    if ((!youth && !adultByTime) || !Array.isArray(rows)) return info;
    for (const row of rows) {
      if (row === null || typeof row !== 'object') continue;
      if (youth && row.cur == null) row.cur = row.curY == null ? null : row.curY;
      if (row.got) continue;
      if (row.gotY) {
        if (youth) {
          row.got = row.gotY;
          info.printed++;
        }
        continue;
      }
      const pool = chosen || row.pool || 0;
      if (!pool) {
        info.noPool++;
        continue;
      }
      const rank = rankByTime(row.event, row.time, pool);
      if (rank === undefined) {
        info.unknown++;
      } else if (rank === null) {
        // slower than every standard
      } else if (YOUTH_RANKS.includes(rank)) {
        if (youth) {
          row.got = rank;
          row.gotY = rank;
          row.byTime = true;
          info.byTime++;
        }
      } else if (adultByTime) {
        row.got = rank;
        row.byTime = true;
        info.adultByTime++;
      } else {
        info.adult++;
      }
    }
    return info;
  }

  return { classify, eventSpec, timeCs, rankByTime, normLimit, completeRanks, NORMS, NORM_ORDER, NORMS_SOURCE };
})();
