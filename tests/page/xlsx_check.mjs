// Helpers for the workbook tests: reading a stored zip back, running Debian's python3 (zipfile,
// openpyxl) and the LibreOffice harness, and comparing recalculated values with the cached ones.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const PYTHON = '/usr/bin/python3';
export const HARNESS = join(dirname(fileURLToPath(import.meta.url)), '..', 'tools', 'xlsx_values.py');

// A fresh folder for workbooks, removed when the test process ends.
const made = [];
process.on('exit', () => {
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});
export function tempDir(prefix = 'brantelo-xl-') {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  made.push(dir);
  return dir;
}

export function writeBytes(dir, name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, Buffer.from(bytes));
  return path;
}

// Reads the parts of a zip through its central directory, as an unzipping tool does.
export function readZip(bytes) {
  const buf = Buffer.from(bytes);
  const end = buf.length - 22;
  if (buf.readUInt32LE(end) !== 0x06054b50) throw new Error('no end record at the end of the file');
  const count = buf.readUInt16LE(end + 10);
  let p = buf.readUInt32LE(end + 16);
  const parts = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(p) !== 0x02014b50) throw new Error('bad central header');
    const nameLen = buf.readUInt16LE(p + 28);
    const size = buf.readUInt32LE(p + 20);
    const offset = buf.readUInt32LE(p + 42);
    const name = buf.toString('utf8', p + 46, p + 46 + nameLen);
    const localName = buf.readUInt16LE(offset + 26);
    const dataAt = offset + 30 + localName + buf.readUInt16LE(offset + 28);
    parts.push({
      name,
      method: buf.readUInt16LE(p + 10),
      crc: buf.readUInt32LE(p + 16),
      text: buf.toString('utf8', dataAt, dataAt + size),
    });
    p += 46 + nameLen;
  }
  return parts;
}

export function partText(bytes, name) {
  const part = readZip(bytes).find((x) => x.name === name);
  return part ? part.text : undefined;
}

export function python(code, input = '') {
  const r = spawnSync(PYTHON, ['-c', code], { input, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (r.status !== 0) throw new Error(`python failed (${r.status}): ${r.stderr}`);
  return r.stdout;
}

// One LibreOffice run for all jobs: [{file, set}] → [{file, sheets}]
export function libreOffice(jobs) {
  const r = spawnSync(PYTHON, [HARNESS], {
    input: JSON.stringify(jobs),
    encoding: 'utf8',
    maxBuffer: 1 << 28,
    timeout: 600000,
  });
  if (r.status !== 0) throw new Error(`xlsx_values.py failed (${r.status}): ${r.stderr}`);
  return JSON.parse(r.stdout);
}

// Every formula cell of the sheet descriptions with the cached value written with it.
export function cachedFormulas(sheets) {
  const out = [];
  for (const sheet of sheets) {
    (sheet.rows || []).forEach((row, r) => {
      (row || []).forEach((cell, c) => {
        if (cell && typeof cell === 'object' && cell.f !== undefined)
          out.push({ sheet: sheet.name, r, c, f: cell.f, v: cell.v });
      });
    });
  }
  return out;
}

export function colName(c) {
  let s = '';
  for (c += 1; c > 0; c = Math.floor((c - 1) / 26)) s = String.fromCharCode(65 + ((c - 1) % 26)) + s;
  return s;
}

// Differences between cached formula results and a recalculated workbook (text and number exact;
// a cached empty text must come back as an empty text).
export function cacheMismatches(sheets, recalculated) {
  const bad = [];
  for (const { sheet, r, c, f, v } of cachedFormulas(sheets)) {
    const at = colName(c) + (r + 1);
    const got = recalculated[sheet] ? recalculated[sheet][at] : undefined;
    if (got !== v) bad.push({ sheet, at, f, cached: v, recalculated: got });
  }
  return bad;
}
