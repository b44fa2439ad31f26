#!/usr/bin/env node
// Writes the seed corpora of the fuzz targets (corpus/<target>/<seed>): a few small, well-formed inputs
// each, from which the fuzzer starts. Run again after changing a seed here; the files are committed.
//   node tests/fuzz/make_corpus.mjs
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The per-run values of the head target's guard (http_head_fuzz.cpp).
const host = '127.0.0.1:50123';
const origin = `http://${host}`;
const launchKey = '5e1f0c4a9b2d7e3f8a6c1b0d4e2f9a7c';
const cookie = `qvrs_50123=${'0f1e2d3c4b5a69788796a5b4c3d2e1f0'.repeat(2)}`;

const head = (line, ...headers) => [line, ...headers].join('\r\n') + '\r\n\r\n';

// An update file's bytes before the signature; the update target appends the signature its stand-in
// verification accepts.
function update({ version = [2, 1, 0], api = 2, note = '', files = [] }) {
  const parts = [Buffer.from([0x51, 0x56, 0x52, 0x55, 0x50, 0x44, 0x01, 0x0a])];
  const u16 = (v) => {
    const b = Buffer.alloc(2);
    b.writeUInt16LE(v);
    return b;
  };
  const noteBytes = Buffer.from(note, 'utf8');
  parts.push(...version.map(u16), u16(api), u16(noteBytes.length), noteBytes, u16(files.length));
  for (const [name, text] of files) {
    const data = Buffer.from(text, 'utf8');
    const len = Buffer.alloc(4);
    len.writeUInt32LE(data.length);
    parts.push(Buffer.from([name.length]), Buffer.from(name, 'latin1'), len, data);
  }
  return Buffer.concat(parts);
}
const signature = Buffer.from('fuzz: stands in for r and s; the stub verification accepts this\n', 'latin1');

const zip = (size) => {
  const b = Buffer.alloc(size, 'x');
  b.write('PK\x03\x04', 0, 'latin1');
  b.write('[Content_Types].xml', 30, 'latin1');
  b.write('xl/workbook.xml', size - 15, 'latin1');
  return b;
};

const corpora = {
  http_head: {
    launch: head(`GET /?k=${launchKey} HTTP/1.1`, `Host: ${host}`, 'Sec-Fetch-Site: none'),
    page: head('GET /app.js HTTP/1.1', `Host: ${host}`, `Cookie: theme=x; ${cookie}; other=1`),
    save:
      head(
        'POST /save?name=%D0%9F10_%D0%BE%D1%82%D1%87%D1%91%D1%82 HTTP/1.1',
        `Host: ${host}`,
        `Origin: ${origin}`,
        'Sec-Fetch-Site: same-origin',
        `cookie: ${cookie}`,
        'Content-Type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
        'Content-Length: +12',
      ) + 'PK\x03\x04body',
    prefs: head('POST /prefs?theme=dark&size=xl&lang=en&calc=yt HTTP/1.0', `HOST: ${host}`, 'Content-Length: 0'),
    refused: head('PUT /x?a&b=%zz HTTP/1.1', 'Host: localhost', 'Transfer-Encoding: chunked', 'X:  \t '),
  },
  save_name: {
    report: 'П10_Протокол Кубка города.XLSX',
    device: ' con .report',
    forbidden: 'a\\b/c:d*e?f"g<h>i|j\u0007\u200Bk\u202E..  ',
    long: 'ж'.repeat(119) + '.xlsx',
    workbook: zip(210),
  },
  // The first line is the query of POST /support, the rest its body (a last byte that is odd asks
  // for a wait); the whole also stands for an answer of the service.
  support: {
    file: 'kind=file&email=%20Coach%40Example.ORG&lang=ru&tlen=12&name=C%3A%5Cdocs%5CProtocol.PDF\nhello, world%PDF-1.4\n',
    other: 'kind=other&email=a\u212A%40b.co&tlen=%2B4\nтест',
    refusal: 'error=too_often\r\nmessage=Подождите\r\nwait=+120\r\n',
    odd_refusal: 'error=Bad Code\nmessage=\u0001\u0085 x\nwait=99999999999999999999999\nerror=second\n',
  },
  update_file: {
    two_files: update({
      note: 'Что нового: исправления',
      files: [
        ['app.css', 'body{}'],
        ['index.html', '<p>'],
      ],
    }),
    new_file: update({ version: [3, 0, 7], files: [['extra-data_1.json', '{}']] }),
    newer_api: update({ api: 3, files: [['app.js', 'x']] }),
    bad_name: update({ files: [['App.JS', 'x']] }),
    signed: Buffer.concat([update({ files: [['boot.mjs', 'export {}']] }), signature]),
  },
  prefs: {
    defaults: 'theme=\nsize=m\nlang=\ncalc=\nsupport_last=0\n',
    chosen: 'theme=dark\r\nsize=xl\r\nlang=en\r\ncalc=yt\r\nsupport_last=+1766200000\r\n',
    odd: ' theme = light \nsize=XL\nsize=s\nunknown=1\nno line\nsupport_last=18446744073709551616',
  },
  json_text: {
    path: Buffer.concat([
      Buffer.from('/home/u/Загрузки/П10_', 'utf8'),
      Buffer.from([0xff, 0xc3, 0x28]),
      Buffer.from('.xlsx'),
    ]),
    note: 'Что нового:\n\t"кавычки" и \\ обратная черта\u0001\u007f\u2028',
  },
  service_address: {
    https: 'https://support.example.org',
    local: '  http://localhost:8080/api/  ',
    path: 'https://Help.Example.ORG:+8443/a-b/c_d.e~//',
    default_text: "# the maker's service\n\n   \nhttps://support.example.org/v1\nhttps://second.example\n",
    refused: 'http://user@10.0.0.1:0/?q#f',
  },
};

for (const [target, seeds] of Object.entries(corpora)) {
  const dir = join(here, 'corpus', target);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [name, content] of Object.entries(seeds)) writeFileSync(join(dir, name), content);
}
