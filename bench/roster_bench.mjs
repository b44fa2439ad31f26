// Reading athlete lists: parseHtml on a made-up list of 5 000 athletes, decodeBytes on 30 MB files.
// Prints figures only.   node bench/roster_bench.mjs
import { performance } from 'node:perf_hooks';
import { loadDomain } from '../tests/page/load.mjs';
import { bigList, encode1251 } from '../tests/fixtures/roster/make.mjs';

const { Roster, rosterSheets } = loadDomain();

function time(label, runs, fn) {
  fn();
  const t = [];
  let out;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    out = fn();
    t.push(performance.now() - t0);
  }
  t.sort((a, b) => a - b);
  console.log(`${label}: median ${t[Math.floor(runs / 2)].toFixed(1)} ms, best ${t[0].toFixed(1)} ms (${runs} runs)`);
  return out;
}

const html = bigList(5000);
console.log(`list of 5 000 athletes: ${(Buffer.byteLength(html) / 1024).toFixed(0)} KiB of HTML`);
const parsed = time('parseHtml, 5 000 athletes', 10, () => Roster.parseHtml(html));
console.log(`  ${parsed.athletes.length} athletes read`);
time('compute, 5 000 athletes, four groups', 10, () => Roster.compute(parsed.athletes, ['y1213', 'y1415', 'j1618', 'a14']));
time('roster sheet descriptions, 5 000 athletes', 5, () => rosterSheets(parsed.athletes, ['y1213', 'y1415', 'a14'], {}, ''));

const size = 30 * 1024 * 1024;
const unit = html.replace('<meta charset="utf-8">\n', '');
function repeated(bytes) {
  const out = new Uint8Array(size);
  for (let at = 0; at < size; at += bytes.length) out.set(bytes.subarray(0, Math.min(bytes.length, size - at)), at);
  return out;
}
const utf8 = repeated(new Uint8Array(Buffer.from(unit, 'utf8')));
const cp1251 = repeated(encode1251(unit));
console.log(`decodeBytes input: ${(utf8.length / 1048576).toFixed(1)} MB UTF-8, ${(cp1251.length / 1048576).toFixed(1)} MB windows-1251 undeclared`);
time('decodeBytes, 30 MB UTF-8', 5, () => Roster.decodeBytes(utf8));
time('decodeBytes, 30 MB windows-1251 (UTF-8 first, then again)', 5, () => Roster.decodeBytes(cp1251));
