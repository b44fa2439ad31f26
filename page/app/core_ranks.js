// The rank vocabulary: every rank once, with its level, name, youth mark and spellings; all else derives.
// Uses: Base
// Every other list of ranks, in whichever order, and each rank's level are taken from the one table here.
const { RANKS, YOUTH_RANKS, LVL, RANK_ORDER_DESC, RANK_NAME, rankOrder, rankLevel, rankWords } = (() => {
  const { hasOwn, deepFreeze } = Base;

  // The spellings are those the rank columns print; youth ranks are written in too many ways for a list
  // and have a pattern of their own in the line grammar.
  const TABLE = [
    { rank: 'МСМК', name: 'МСМК', youth: false, spellings: ['МСМК', 'мсмк'] },
    { rank: 'МС', name: 'МС', youth: false, spellings: ['МС', 'мс'] },
    { rank: 'КМС', name: 'КМС', youth: false, spellings: ['КМС', 'кмс'] },
    { rank: 'I', name: 'I разряд', youth: false, spellings: ['I'] },
    { rank: 'II', name: 'II разряд', youth: false, spellings: ['II'] },
    { rank: 'III', name: 'III разряд', youth: false, spellings: ['III'] },
    { rank: 'I юн.', name: 'I юн. разряд', youth: true, spellings: [] },
    { rank: 'II юн.', name: 'II юн. разряд', youth: true, spellings: [] },
    { rank: 'III юн.', name: 'III юн. разряд', youth: true, spellings: [] },
  ];

  const adult = TABLE.filter((r) => !r.youth);
  const young = TABLE.filter((r) => r.youth);
  const RANK_ORDER_DESC = adult.map((r) => r.rank);
  const YOUTH_ORDER_DESC = young.map((r) => r.rank);
  // Lowest first, as the counts list them.
  const RANKS = RANK_ORDER_DESC.slice().reverse();
  const YOUTH_RANKS = YOUTH_ORDER_DESC.slice().reverse();
  // A rank's level: the lowest youth rank is 0, each rank above it one more.
  const LVL = Object.fromEntries(TABLE.map((r, i) => [r.rank, TABLE.length - 1 - i]));
  const RANK_NAME = Object.fromEntries(TABLE.map((r) => [r.rank, r.name]));
  deepFreeze([RANKS, YOUTH_RANKS, LVL, RANK_ORDER_DESC, YOUTH_ORDER_DESC, RANK_NAME]);

  // Highest first; with the youth ranks after the adult ones.
  function rankOrder(youth) {
    return youth ? RANK_ORDER_DESC.concat(YOUTH_ORDER_DESC) : RANK_ORDER_DESC.slice();
  }

  // -1 for anything that is not a rank, so that every rank is above it.
  function rankLevel(rank) {
    return typeof rank === 'string' && hasOwn(LVL, rank) ? LVL[rank] : -1;
  }

  // The adult ranks' spellings as a pattern alternation, longest first so that "МС" never stops short of
  // "МСМК"; `extra` adds spellings that mean "no rank" ("б/р").
  function rankWords(extra = []) {
    const words = adult.flatMap((r) => r.spellings).concat(extra);
    return words.sort((a, b) => b.length - a.length).join('|');
  }

  return { RANKS, YOUTH_RANKS, LVL, RANK_ORDER_DESC, RANK_NAME, rankOrder, rankLevel, rankWords };
})();
