// Throughput of parseLines and parseFiles on a large protocol, and the slowest lines the patterns can
// meet: very long runs of digits, dots, colons, capitals, commas and spaces, and lines that almost
// have the shape of a result line, from a few kilobytes up to 100 000 characters.
//
//   node bench/parse_bench.mjs
import { performance } from 'node:perf_hooks';
import { loadDomain } from '../tests/page/load.mjs';
import { makeProtocol } from './make_protocol.mjs';

const D = loadDomain();
const { Core } = D;

function timeIt(fn, rounds = 3) {
  let best = Infinity;
  let out;
  for (let i = 0; i < rounds; i++) {
    const t = performance.now();
    out = fn();
    best = Math.min(best, performance.now() - t);
  }
  return [best, out];
}

const protocol = makeProtocol(400, 40, 1);
const morning = protocol.slice(0, Math.floor(protocol.length / 3));
const other = makeProtocol(150, 30, 2);
const total = protocol.length + morning.length + other.length;

const [oneMs, parsed] = timeIt(() => Core.parseLines(protocol));
console.log(`parseLines: ${protocol.length} lines in ${oneMs.toFixed(0)} ms = ${Math.round(protocol.length / (oneMs / 1000))} lines/s ` +
  `(${parsed.rows.length} rows, ${parsed.dsq.length} DSQ, ${parsed.dns.length} DNS/DNF, ${parsed.misses.length} unrecognised)`);
const [filesMs, files] = timeIt(() => Core.parseFiles([morning, protocol, other]));
console.log(`parseFiles: 3 files, ${total} lines in ${filesMs.toFixed(0)} ms = ${Math.round(total / (filesMs / 1000))} lines/s ` +
  `(${files.rows.length} rows kept, ${files.dups.rows} repeats between files, ${files.reprint.rows} reprinted)`);

let slowest = 0;
for (const line of protocol) {
  const [ms] = timeIt(() => Core.parseLines(["Дистанция 1, Юноши, 50m Брасс", line]), 2);
  slowest = Math.max(slowest, ms);
}
console.log(`slowest line of the protocol: ${slowest.toFixed(3)} ms`);

const sp = (n) => ' '.repeat(n);
const HOSTILE = {
  'digits': (n) => '1'.repeat(n),
  'dots': (n) => '.'.repeat(n),
  'colons': (n) => ':'.repeat(n),
  'capitals': (n) => 'Я'.repeat(n),
  'capital words': (n) => 'АБ '.repeat(n / 3),
  'hyphenated capitals': (n) => 'А-'.repeat(n / 2),
  'hyphens, then a small letter': (n) => '-'.repeat(n) + 'я',
  'apostrophes, then a capital': (n) => "'".repeat(n) + 'Я',
  'capital, hyphens, small letter': (n) => 'Я' + '-'.repeat(n) + 'я',
  'commas': (n) => ', ,'.repeat(n / 3),
  'digits and dots': (n) => '1.'.repeat(n / 2),
  'digits and colons': (n) => '12:'.repeat(n / 3),
  'times': (n) => '10.00 '.repeat(n / 6),
  'name, year, digits': (n) => 'ИВАНОВ Иван  2010  ' + '1'.repeat(n),
  'name, year, spaces, club': (n) => 'ИВАНОВ Иван  2010' + sp(n) + 'Клуб',
  'name, spaces, year': (n) => 'ИВАНОВ Иван' + sp(n) + '2010  Клуб',
  'spaces around the year': (n) => 'ИВАНОВ Иван' + sp(n / 2) + '2010' + sp(n / 2) + 'Клуб x',
  'spaces in the club': (n) => 'ИВАНОВ Иван  2010  Клуб' + sp(n) + 'x',
  'club of digits, then a time': (n) => 'ИВАНОВ Иван  2010  Клуб' + '1'.repeat(n) + '  1:00.00',
  'spaces before the time': (n) => 'ИВАНОВ Иван  2010  Клуб' + sp(n / 2) + '+' + sp(n / 2) + '1:00.00',
  'times after the club': (n) => 'ИВАНОВ Иван  2010  Клуб  ' + '1:00.00  '.repeat(n / 9) + 'x',
  'leading spaces': (n) => sp(n) + 'ИВАНОВ Иван  2010  Клуб  x',
  'status line with spaces': (n) => 'DSQ  ИВАНОВ' + sp(n / 2) + '2010' + sp(n / 2) + 'x',
  'status line, rank far away': (n) => 'DSQ  ИВАНОВ Иван  2010  Клуб' + sp(n / 2) + 'x' + sp(n / 2) + 'II x',
  'record mark on digits': (n) => '1'.repeat(n) + '.00  РР',
  'event heading': (n) => 'Дистанция 1, ' + 'Финал, '.repeat(n / 7) + '|',
};

let worst = [0, ''];
console.log('\nhostile lines (parseLines of one event heading and the line):');
for (const [what, make] of Object.entries(HOSTILE)) {
  const figures = [4000, 100000].map((n) => {
    const line = make(n);
    const [ms] = timeIt(() => Core.parseLines(['Дистанция 1, Юноши, 50m Брасс', line]), 2);
    if (ms > worst[0]) worst = [ms, `${what}, ${line.length} characters`];
    return `${String(line.length).padStart(6)} chars ${ms.toFixed(1).padStart(7)} ms`;
  });
  console.log(`  ${what.padEnd(30)} ${figures.join('   ')}`);
}
console.log(`slowest hostile line: ${worst[0].toFixed(1)} ms (${worst[1]})`);

// Many continuation lines after one athlete line that never gets its time.
const chain = ['Дистанция 1, Юноши, 50m Брасс', 'ИВАНОВ Иван  2010  I  Специализированная школа'];
for (let i = 0; i < 20000; i++) chain.push('олимпийского резерва');
const [chainMs] = timeIt(() => Core.parseLines(chain), 1);
console.log(`20 000 continuation lines of one athlete line: ${chainMs.toFixed(0)} ms`);

// The row grammar as written, for comparison: runs of spaces can be split between its neighbouring
// quantifiers in many ways, and its work grows with a high power of the run's length.
const Y = D.Grammar.YOUTH;
const written = D.Base.rx(
  '^\\s*(\\d+\\.)?\\s*(\\S[^\\d]*?)\\s*(\\d\\d\\.\\d\\d\\.\\d{4}|(?:19|20)\\d\\d)\\s*(' + Y +
  '|мсмк|МСМК|кмс|КМС|мс|МС|III|II|I|б/р|Б/Р|юн)?\\s+(.+?)\\s*((?:\\d+:)?\\d{1,2}\\.\\d\\d)(?:\\s+(' + Y +
  '|МСМК|КМС|МС|мсмк|кмс|мс|III|II|I))?(?:\\s+(\\d+))?(?:\\s+[QqRr*?]+)?\\s*$',
);
console.log('\nrow grammar as written vs as run, "ИВАНОВ Иван  2010" + n spaces + "Клуб":');
for (const n of [50, 100, 200]) {
  const line = 'ИВАНОВ Иван  2010' + sp(n) + 'Клуб';
  const [a] = timeIt(() => written.exec(line), 1);
  const [b] = timeIt(() => D.Grammar.rowMatch(line), 1);
  console.log(`  n = ${String(n).padStart(3)}: as written ${a.toFixed(1).padStart(8)} ms, as run ${b.toFixed(3)} ms`);
}
