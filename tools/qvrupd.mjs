#!/usr/bin/env node
// The maker's tool for signed update files (.qvrupd): key pairs and signed updates of the Page's files.
//
//   node tools/qvrupd.mjs keygen <private.pem>
//       Makes a new P-256 key pair, writes the private key (PKCS#8 PEM, readable by its owner only; an
//       existing file is never overwritten) and prints the public key as 128 hexadecimal digits, X then
//       Y: the value of the build setting BRANTELO_UPDATE_PUBLIC_KEY.
//   node tools/qvrupd.mjs pubkey <private.pem>
//       Prints the public key of an existing private key in the same form.
//   node tools/qvrupd.mjs build --key <private.pem> --version 2.1.0 [--api 2] [--note "text" | --note-file f]
//                               --out <file.qvrupd> <page file>...
//       Writes a signed update that carries the given files under their own names ("app.css", ...).
//       A file named index.html replaces the Page's document.
//
// File layout (integers little-endian): "QVRUPD" 01 0A; major, minor, patch, required API level, note
// length N (u16 each); N bytes of UTF-8 note; file count K (u16); K entries of name length (u8), name,
// data length (u32), data; then the ECDSA P-256 / SHA-256 signature of everything before it, as r then s
// (32 bytes each, big-endian).
import { createPrivateKey, createPublicKey, generateKeyPairSync, sign } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const MAGIC = Buffer.from([0x51, 0x56, 0x52, 0x55, 0x50, 0x44, 0x01, 0x0a]);
export const MAX_FILE_SIZE = 16_777_216;
export const MAX_NOTE_BYTES = 4000;
export const MAX_FILES = 16;
export const HOST_API_LEVEL = 2;
const EXTENSIONS = new Set(['js', 'mjs', 'css', 'html', 'json', 'txt', 'svg', 'png', 'ico', 'woff2']);

// The names the Host accepts for the files of an update.
export function validFileName(name) {
  const bytes = Buffer.from(name, 'utf8');
  if (bytes.length < 1 || bytes.length > 48) return false;
  if (!/^[a-z0-9][a-z0-9._-]*$/.test(name) || name.includes('..')) return false;
  const dot = name.lastIndexOf('.');
  return dot >= 0 && EXTENSIONS.has(name.slice(dot + 1));
}

export function parseVersion(text) {
  const m = /^(\d+)\.(\d+)\.(\d+)$/.exec(String(text));
  if (!m) throw new Error(`version "${text}" is not major.minor.patch`);
  const parts = m.slice(1).map(Number);
  if (parts.some((n) => n > 0xffff)) throw new Error(`version "${text}": each number must be at most 65535`);
  return parts;
}

// The bytes before the signature, laid out without any checks (tests use it to make odd files).
// version: [major, minor, patch]; note: Buffer or string; files: [{ name: Buffer|string, data: Buffer }].
export function layoutPayload({ version, api, note, files }) {
  const noteBytes = Buffer.isBuffer(note) ? note : Buffer.from(note ?? '', 'utf8');
  const head = Buffer.alloc(18);
  MAGIC.copy(head, 0);
  head.writeUInt16LE(version[0], 8);
  head.writeUInt16LE(version[1], 10);
  head.writeUInt16LE(version[2], 12);
  head.writeUInt16LE(api, 14);
  head.writeUInt16LE(noteBytes.length & 0xffff, 16);
  const count = Buffer.alloc(2);
  count.writeUInt16LE(files.length & 0xffff);
  const parts = [head, noteBytes, count];
  for (const f of files) {
    const name = Buffer.isBuffer(f.name) ? f.name : Buffer.from(f.name, 'utf8');
    parts.push(Buffer.from([name.length & 0xff]), name);
    const len = Buffer.alloc(4);
    len.writeUInt32LE(f.data.length);
    parts.push(len, f.data);
  }
  return Buffer.concat(parts);
}

// The payload followed by its signature: ECDSA P-256 over SHA-256, IEEE P1363 form (r then s).
export function signPayload(payload, privateKey) {
  const key = typeof privateKey === 'string' || Buffer.isBuffer(privateKey) ? createPrivateKey(privateKey) : privateKey;
  const signature = sign('sha256', payload, { key, dsaEncoding: 'ieee-p1363' });
  return Buffer.concat([payload, signature]);
}

// A signed update file, refusing anything no program could accept (a required API level above the
// current program's is allowed: such an update is meant for a later program).
export function buildUpdate({ privateKey, version, api = HOST_API_LEVEL, note = '', files }) {
  const v = Array.isArray(version) ? version : parseVersion(version);
  if (!Number.isInteger(api) || api < 0 || api > 0xffff) throw new Error(`API level ${api} is not a number 0 to 65535`);
  const noteBytes = Buffer.from(note, 'utf8');
  if (noteBytes.length > MAX_NOTE_BYTES)
    throw new Error(`the note has ${noteBytes.length} bytes; at most ${MAX_NOTE_BYTES}`);
  if (files.length < 1 || files.length > MAX_FILES)
    throw new Error(`an update carries 1 to ${MAX_FILES} files, not ${files.length}`);
  const seen = new Set();
  for (const f of files) {
    if (!validFileName(f.name)) {
      throw new Error(
        `file name "${f.name}" is not allowed: 1 to 48 characters a-z 0-9 - . _, starting with a letter ` +
          `or digit, no "..", extension one of ${[...EXTENSIONS].join(', ')}`,
      );
    }
    if (seen.has(f.name)) throw new Error(`file name "${f.name}" appears twice`);
    seen.add(f.name);
  }
  const file = signPayload(layoutPayload({ version: v, api, note: noteBytes, files }), privateKey);
  if (file.length > MAX_FILE_SIZE)
    throw new Error(`the update would be ${file.length} bytes; at most ${MAX_FILE_SIZE}`);
  return file;
}

// 128 hexadecimal digits: X then Y of the public point.
export function publicKeyHex(privateKey) {
  const key = typeof privateKey === 'string' || Buffer.isBuffer(privateKey) ? createPrivateKey(privateKey) : privateKey;
  const jwk = createPublicKey(key).export({ format: 'jwk' });
  if (jwk.crv !== 'P-256') throw new Error(`the key is on curve ${jwk.crv}, not P-256`);
  return Buffer.concat([Buffer.from(jwk.x, 'base64url'), Buffer.from(jwk.y, 'base64url')]).toString('hex');
}

export function generateKeyPem() {
  const { privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  return privateKey.export({ format: 'pem', type: 'pkcs8' });
}

function usage() {
  return [
    'usage:',
    '  node tools/qvrupd.mjs keygen <private.pem>',
    '  node tools/qvrupd.mjs pubkey <private.pem>',
    '  node tools/qvrupd.mjs build --key <private.pem> --version X.Y.Z [--api N] [--note TEXT | --note-file FILE] --out FILE.qvrupd FILE...',
  ].join('\n');
}

function parseBuildArgs(args) {
  const opts = { files: [] };
  const valueOf = (i) => {
    if (i + 1 >= args.length) throw new Error(`${args[i]} needs a value`);
    return args[i + 1];
  };
  for (let i = 0; i < args.length; i++) {
    const a = args[i];
    if (a === '--key' || a === '--version' || a === '--api' || a === '--note' || a === '--note-file' || a === '--out') {
      opts[a.slice(2)] = valueOf(i);
      i++;
    } else if (a.startsWith('--')) {
      throw new Error(`unknown option ${a}`);
    } else {
      opts.files.push(a);
    }
  }
  for (const need of ['key', 'version', 'out']) if (opts[need] === undefined) throw new Error(`--${need} is missing`);
  if (opts.note !== undefined && opts['note-file'] !== undefined)
    throw new Error('give --note or --note-file, not both');
  return opts;
}

function main(argv) {
  const [command, ...args] = argv;
  if (command === 'keygen' && args.length === 1) {
    const pem = generateKeyPem();
    writeFileSync(args[0], pem, { flag: 'wx', mode: 0o600 });
    process.stdout.write(publicKeyHex(pem) + '\n');
  } else if (command === 'pubkey' && args.length === 1) {
    process.stdout.write(publicKeyHex(readFileSync(args[0])) + '\n');
  } else if (command === 'build') {
    const o = parseBuildArgs(args);
    const api = o.api === undefined ? HOST_API_LEVEL : /^\d+$/.test(o.api) ? Number(o.api) : NaN;
    const note = o['note-file'] !== undefined ? readFileSync(o['note-file'], 'utf8') : (o.note ?? '');
    const files = o.files.map((p) => ({ name: basename(p), data: readFileSync(p) }));
    const file = buildUpdate({ privateKey: readFileSync(o.key), version: o.version, api, note, files });
    writeFileSync(o.out, file);
    if (api > HOST_API_LEVEL)
      process.stderr.write(
        `qvrupd: note: programs of API level ${HOST_API_LEVEL} refuse this update (API level ${api})\n`,
      );
    process.stdout.write(
      `${resolve(o.out)}: version ${parseVersion(o.version).join('.')}, ${files.length} file(s), ${file.length} bytes\n`,
    );
  } else {
    process.stderr.write(usage() + '\n');
    return 2;
  }
  return 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    process.exitCode = main(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`qvrupd: ${e.message}\n`);
    process.exitCode = 1;
  }
}
