// A support message with a 10 MiB attachment, end to end on loopback: Page request → Host → a local
// stand-in for the service. Prints figures; asserts nothing about time.
//
//   BRANTELO_HOST=build/linux/Brantelo node bench/support_bench.mjs [rounds]
import http from 'node:http';
import { randomBytes } from 'node:crypto';
import { launch, request, startHost } from '../tests/host/harness.mjs';

const rounds = Number(process.argv[2] || 5);
const MiB = 1024 * 1024;

// The service refuses with 400, which leaves the Host's five-minute limit alone, so one Host can send
// every round.
const seen = [];
const service = http.createServer((req, res) => {
  const started = performance.now();
  let bytes = 0;
  req.on('data', (d) => (bytes += d.length));
  req.on('end', () => {
    seen.push({ bytes, receiveMs: performance.now() - started });
    res.writeHead(400, { 'Content-Type': 'text/plain' });
    res.end('error=bench\nmessage=ok\n');
  });
});
await new Promise((r) => service.listen(0, '127.0.0.1', r));

const host = await startHost({ env: { BRANTELO_SUPPORT_URL: `http://127.0.0.1:${service.address().port}` } });
const session = await launch(host);

const text = Buffer.from('Файл не читается. '.repeat(100));
const file = randomBytes(10 * MiB);
const body = Buffer.concat([text, file]);
const path = `/support?kind=file&email=bench%40example.org&lang=ru&tlen=${text.length}&name=protocol.pdf`;

const totals = [];
for (let i = 0; i < rounds; i++) {
  const t0 = performance.now();
  const res = await request(host, { method: 'POST', path, cookie: session.cookie, origin: true, body, timeoutMs: 120_000 });
  const ms = performance.now() - t0;
  if (res.status !== 400 || !res.text.includes('"bench"')) throw new Error(`unexpected reply ${res.status} ${res.text}`);
  totals.push(ms);
}

await host.stop();
service.close();

const sorted = [...totals].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
const formBytes = seen[0].bytes;
console.log(`program:              ${process.env.BRANTELO_HOST || 'build/linux/Brantelo'}`);
console.log(`request to the Host:  ${(body.length / MiB).toFixed(2)} MiB (attachment 10 MiB, text ${text.length} bytes)`);
console.log(`form to the service:  ${(formBytes / MiB).toFixed(2)} MiB (${(formBytes / body.length).toFixed(3)}× the request)`);
console.log(`rounds:               ${rounds}`);
console.log(`end to end:           min ${sorted[0].toFixed(0)} ms, median ${median.toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`);
console.log(`throughput (median):  ${((body.length + formBytes) / MiB / (median / 1000)).toFixed(1)} MiB/s moved through the Host`);
console.log(`service receive time: median ${[...seen.map((s) => s.receiveMs)].sort((a, b) => a - b)[Math.floor(seen.length / 2)].toFixed(0)} ms`);
