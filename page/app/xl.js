// The XLSX writer: sheet descriptions in, the bytes of an Office Open XML workbook (zip, stored) out.
// Uses: nothing
// It knows nothing of the reports; the workbook builders decide every cell, style and width.
const { XL } = (() => {
  const NS_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const NS_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const NS_TYPES = 'http://schemas.openxmlformats.org/package/2006/content-types';
  const NS_PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
  const REL_DOC = NS_REL + '/officeDocument';
  const REL_SHEET = NS_REL + '/worksheet';
  const REL_STYLES = NS_REL + '/styles';
  const CT_MAIN = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml';
  const CT_STYLES = 'application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml';
  const CT_SHEET = 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml';
  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

  function col(index) {
    let n = Math.floor(Number(index));
    if (!(n >= 0)) return '';
    let out = '';
    n += 1;
    while (n > 0) {
      const rem = (n - 1) % 26;
      out = String.fromCharCode(65 + rem) + out;
      n = (n - 1 - rem) / 26;
    }
    return out;
  }

  function cellRef(r, c) {
    return col(c) + (Math.floor(Number(r)) + 1);
  }

  // Characters XML 1.0 cannot hold are dropped: the control characters but tab, line feed and carriage
  // return, and U+FFFE and U+FFFF. (A lone surrogate is written as U+FFFD by the UTF-8 encoder.)
  const NEEDS_ESCAPE = /[&<>"\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/;
  const CONTROL = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/g;
  function esc(value) {
    let text = typeof value === 'string' ? value : String(value);
    if (!NEEDS_ESCAPE.test(text)) return text;
    // One pass per character kind: far quicker than a replacement callback on formula-heavy sheets.
    if (text.indexOf('&') >= 0) text = text.replace(/&/g, '&amp;');
    if (text.indexOf('<') >= 0) text = text.replace(/</g, '&lt;');
    if (text.indexOf('>') >= 0) text = text.replace(/>/g, '&gt;');
    if (text.indexOf('"') >= 0) text = text.replace(/"/g, '&quot;');
    return text.replace(CONTROL, '');
  }

  // ---- style sheet (the same in every package)
  const FONTS = [
    '<sz val="10"/>',
    '<b/><sz val="10"/>',
    '<b/><sz val="13"/>',
    '<i/><sz val="9"/><color rgb="FF595959"/>',
    '<b/><sz val="10"/><color rgb="FF1E6B34"/>',
    '<sz val="10"/><color rgb="FF0000FF"/>',
  ];
  const FILL_COLOURS = ['FFDCE6F1', 'FFF2F2F2', 'FFE8F3EA', 'FFFFF2CC'];
  const CENTRED = ' horizontal="center" vertical="center"';
  // [font, fill, border, alignment attributes or null]
  const FORMATS = [
    [0, 0, 0, null],
    [1, 2, 1, CENTRED + ' wrapText="1"'],
    [0, 0, 1, ' vertical="center"'],
    [1, 3, 1, CENTRED],
    [2, 0, 0, null],
    [0, 0, 1, CENTRED],
    [3, 0, 0, ' vertical="top" wrapText="1"'],
    [1, 0, 0, null],
    [0, 0, 1, ' vertical="center" wrapText="1"'],
    [4, 4, 1, CENTRED],
    [5, 5, 1, CENTRED],
  ];

  function stylesXml() {
    const line = (colour) => `<color rgb="${colour}"/>`;
    const side = (name) => `<${name} style="thin">${line('FFBFBFBF')}</${name}>`;
    let x = DECL + `<styleSheet xmlns="${NS_MAIN}">`;
    x +=
      `<fonts count="${FONTS.length}">` +
      FONTS.map((f) => `<font>${f}<name val="Arial"/></font>`).join('') +
      '</fonts>';
    x +=
      '<fills count="6"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>';
    x += FILL_COLOURS.map(
      (c) => `<fill><patternFill patternType="solid"><fgColor rgb="${c}"/></patternFill></fill>`,
    ).join('');
    x += '</fills>';
    x += '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>';
    x += '<border>' + side('left') + side('right') + side('top') + side('bottom') + '<diagonal/></border></borders>';
    x += '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>';
    x += `<cellXfs count="${FORMATS.length}">`;
    for (const [font, fill, border, align] of FORMATS) {
      x += `<xf numFmtId="0" fontId="${font}" fillId="${fill}" borderId="${border}" xfId="0"`;
      if (font) x += ' applyFont="1"';
      if (fill) x += ' applyFill="1"';
      if (border) x += ' applyBorder="1"';
      x += align ? ` applyAlignment="1"><alignment${align}/></xf>` : '/>';
    }
    x += '</cellXfs>';
    x += '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>';
    return x + '</styleSheet>';
  }

  // ---- worksheet
  function paneXml(freeze) {
    const m = /^\$?([A-Za-z]+)\$?(\d+)$/.exec(String(freeze));
    let cols = 0;
    let rows = 0;
    if (m) {
      for (const ch of m[1].toUpperCase()) cols = cols * 26 + (ch.charCodeAt(0) - 64);
      cols -= 1;
      rows = Number(m[2]) - 1;
    }
    let x = '<sheetViews><sheetView workbookViewId="0"><pane';
    if (cols) x += ` xSplit="${cols}"`;
    x += ` ySplit="${rows}" topLeftCell="${esc(freeze)}" activePane="${cols ? 'bottomRight' : 'bottomLeft'}" state="frozen"/>`;
    return x + '</sheetView></sheetViews>';
  }

  // ---- writing UTF-8 straight into one growing byte buffer
  const encoder = new TextEncoder();
  const TEXT_CONTROL = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/;

  // Markup and texts that need no escaping gather in a short pending text, encoded in one go; a text that
  // needs escaping is encoded on its own and its special characters are expanded in place, byte by byte
  // (in UTF-8 the bytes of & < > " occur only as those characters). The result equals encoding esc() of
  // the whole text.
  function newWriter() {
    const CHUNK = 1 << 20;
    const done = []; // filled chunks: [bytes, length used]
    let base = 0; // bytes in the filled chunks
    let buf = new Uint8Array(CHUNK);
    let pos = 0;
    let pending = '';

    // At least n free bytes in the current chunk; a full chunk is kept as it is and a new one begun.
    function room(n) {
      if (pos + n <= buf.length) return;
      done.push([buf, pos]);
      base += pos;
      buf = new Uint8Array(Math.max(CHUNK, n));
      pos = 0;
    }

    function flush() {
      if (pending === '') return;
      room(pending.length * 3);
      pos += encoder.encodeInto(pending, buf.subarray(pos)).written;
      pending = '';
    }

    function put(markup) {
      pending += markup;
      if (pending.length > 16384) flush();
    }

    function text(value) {
      let s = typeof value === 'string' ? value : String(value);
      if (!NEEDS_ESCAPE.test(s)) {
        put(s);
        return;
      }
      if (TEXT_CONTROL.test(s)) s = s.replace(CONTROL, '');
      flush();
      room(s.length * 6); // three bytes per UTF-16 unit, or six for a quotation mark written as &quot;
      const start = pos;
      const end = start + encoder.encodeInto(s, buf.subarray(pos)).written;
      let extra = 0;
      for (let i = start; i < end; i++) {
        const b = buf[i];
        if (b === 38) extra += 4;
        else if (b === 34) extra += 5;
        else if (b === 60 || b === 62) extra += 3;
      }
      pos = end + extra;
      // From the end backwards, so that every byte is read before its place is written.
      let dst = pos - 1;
      for (let src = end - 1; extra > 0; src--) {
        const b = buf[src];
        if (b === 38) {
          buf[dst - 4] = 38; // &amp;
          buf[dst - 3] = 97;
          buf[dst - 2] = 109;
          buf[dst - 1] = 112;
          buf[dst] = 59;
          dst -= 5;
          extra -= 4;
        } else if (b === 34) {
          buf[dst - 5] = 38; // &quot;
          buf[dst - 4] = 113;
          buf[dst - 3] = 117;
          buf[dst - 2] = 111;
          buf[dst - 1] = 116;
          buf[dst] = 59;
          dst -= 6;
          extra -= 5;
        } else if (b === 60 || b === 62) {
          buf[dst - 3] = 38; // &lt; or &gt;
          buf[dst - 2] = b === 60 ? 108 : 103;
          buf[dst - 1] = 116;
          buf[dst] = 59;
          dst -= 4;
          extra -= 3;
        } else {
          buf[dst--] = b;
        }
      }
    }

    // n bytes left for a header that is filled in later; returns where they begin.
    function skip(n) {
      flush();
      room(n);
      pos += n;
      return base + pos - n;
    }

    // Everything written, in one array of exactly `size` bytes (the rest stays zero).
    function bytes(size) {
      flush();
      const out = new Uint8Array(size);
      let at = 0;
      for (const [chunk, used] of done) {
        out.set(chunk.subarray(0, used), at);
        at += used;
      }
      out.set(buf.subarray(0, pos), at);
      return out;
    }

    return { put, text, skip, flush, at: () => base + pos, bytes };
  }

  // Spreadsheet programs hold at most 32,767 characters in a cell; a longer text is cut (never inside a
  // surrogate pair) and ends in "…" to show that it was.
  const CELL_MAX = 32767;
  function cellText(w, value) {
    let text = typeof value === 'string' ? value : String(value);
    if (text.length > CELL_MAX) {
      text = text.replace(CONTROL, '');
      if (text.length > CELL_MAX) {
        let end = CELL_MAX - 1;
        const last = text.charCodeAt(end - 1);
        if (last >= 0xd800 && last <= 0xdbff) end--;
        text = text.slice(0, end) + '…';
      }
    }
    w.text(text);
  }

  function writeCell(w, cell, at) {
    if (typeof cell !== 'object') {
      // A bare value: a number or a text, without a style.
      if (typeof cell === 'number') {
        w.put(Number.isFinite(cell) ? '<c r="' + at + '"><v>' + String(cell) + '</v></c>' : '<c r="' + at + '"/>');
      } else if (cell === '') {
        w.put('<c r="' + at + '"/>');
      } else {
        w.put('<c r="' + at + '" t="inlineStr"><is><t xml:space="preserve">');
        cellText(w, cell);
        w.put('</t></is></c>');
      }
      return;
    }
    const rec = cell;
    let x = '<c r="' + at + '"';
    const s = Number(rec.s) || 0;
    if (s) x += ' s="' + s + '"';
    // A number without a decimal form (Infinity, NaN) would make the package unreadable: no value then.
    const v = typeof rec.v === 'number' && !Number.isFinite(rec.v) ? undefined : rec.v;
    if (rec.f !== undefined && rec.f !== null) {
      w.put(x + (typeof v === 'string' ? ' t="str"><f>' : '><f>'));
      w.text(rec.f);
      if (v === undefined || v === null) {
        w.put('</f></c>');
        return;
      }
      w.put('</f><v>');
      if (v !== '') cellText(w, v);
      w.put('</v></c>');
      return;
    }
    if (typeof v === 'number') w.put(x + '><v>' + String(v) + '</v></c>');
    else if (v === undefined || v === null || v === '') w.put(x + '/>');
    else {
      w.put(x + ' t="inlineStr"><is><t xml:space="preserve">');
      cellText(w, v);
      w.put('</t></is></c>');
    }
  }

  function writeSheet(w, sheet) {
    w.put(DECL + `<worksheet xmlns="${NS_MAIN}" xmlns:r="${NS_REL}">`);
    // Without fitToPage the spreadsheet program ignores fitToWidth and prints at 100 %.
    if (sheet.landscape) w.put('<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>');
    if (sheet.freeze) w.put(paneXml(sheet.freeze));
    if (Array.isArray(sheet.cols) && sheet.cols.length) {
      let x = '<cols>';
      for (let k = 0; k < sheet.cols.length; k++) {
        if (sheet.cols[k] === undefined || sheet.cols[k] === null) continue;
        x += `<col min="${k + 1}" max="${k + 1}" width="${esc(sheet.cols[k])}" customWidth="1"/>`;
      }
      w.put(x + '</cols>');
    }
    w.put('<sheetData>');
    const rows = Array.isArray(sheet.rows) ? sheet.rows : [];
    const heights = sheet.heights || {};
    const letters = [];
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      if (row === undefined || row === null) continue;
      const n = String(r + 1);
      let x = '<row r="' + n + '"';
      const ht = Number(heights[r]) || 0;
      if (ht) x += ` ht="${ht}" customHeight="1"`;
      w.put(x + '>');
      if (Array.isArray(row)) {
        for (let c = 0; c < row.length; c++) {
          const cell = row[c];
          if (cell === undefined || cell === null) continue;
          writeCell(w, cell, (letters[c] || (letters[c] = col(c))) + n);
        }
      }
      w.put('</row>');
    }
    w.put('</sheetData>');
    if (sheet.autoFilter) w.put(`<autoFilter ref="${esc(sheet.autoFilter)}"/>`);
    const merges = Array.isArray(sheet.merges) ? sheet.merges : [];
    if (merges.length) {
      w.put(
        `<mergeCells count="${merges.length}">` +
          merges.map((m) => `<mergeCell ref="${esc(m)}"/>`).join('') +
          '</mergeCells>',
      );
    }
    w.put('<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>');
    if (sheet.landscape) w.put('<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>');
    w.put('</worksheet>');
  }

  // ---- package parts
  function absolute(range) {
    return String(range).replace(/\$?([A-Za-z]+)\$?(\d+)/g, '$$$1$$$2');
  }

  function workbookXml(sheets) {
    let x = DECL + `<workbook xmlns="${NS_MAIN}" xmlns:r="${NS_REL}"><sheets>`;
    sheets.forEach((s, i) => {
      x += `<sheet name="${esc(s.name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`;
    });
    x += '</sheets>';
    const filtered = sheets.map((s, i) => [s, i]).filter(([s]) => s.autoFilter);
    if (filtered.length) {
      x += '<definedNames>';
      for (const [s, i] of filtered) {
        const target = "'" + String(s.name).replace(/'/g, "''") + "'!" + absolute(s.autoFilter);
        x += `<definedName name="_xlnm._FilterDatabase" localSheetId="${i}" hidden="1">${esc(target)}</definedName>`;
      }
      x += '</definedNames>';
    }
    return x + '<calcPr calcId="191029" fullCalcOnLoad="1"/></workbook>';
  }

  function parts(sheets) {
    const n = sheets.length;
    let types = DECL + `<Types xmlns="${NS_TYPES}">`;
    types += '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>';
    types += '<Default Extension="xml" ContentType="application/xml"/>';
    types += `<Override PartName="/xl/workbook.xml" ContentType="${CT_MAIN}"/>`;
    types += `<Override PartName="/xl/styles.xml" ContentType="${CT_STYLES}"/>`;
    for (let i = 1; i <= n; i++)
      types += `<Override PartName="/xl/worksheets/sheet${i}.xml" ContentType="${CT_SHEET}"/>`;
    types += '</Types>';
    const rootRels =
      DECL +
      `<Relationships xmlns="${NS_PKG_REL}"><Relationship Id="rId1" Type="${REL_DOC}" Target="xl/workbook.xml"/></Relationships>`;
    let wbRels = DECL + `<Relationships xmlns="${NS_PKG_REL}">`;
    for (let i = 1; i <= n; i++)
      wbRels += `<Relationship Id="rId${i}" Type="${REL_SHEET}" Target="worksheets/sheet${i}.xml"/>`;
    wbRels += `<Relationship Id="rId${n + 1}" Type="${REL_STYLES}" Target="styles.xml"/></Relationships>`;
    const list = [
      ['[Content_Types].xml', types],
      ['_rels/.rels', rootRels],
      ['xl/workbook.xml', workbookXml(sheets)],
      ['xl/_rels/workbook.xml.rels', wbRels],
      ['xl/styles.xml', stylesXml()],
    ];
    sheets.forEach((s, i) => list.push([`xl/worksheets/sheet${i + 1}.xml`, (w) => writeSheet(w, s)]));
    return list;
  }

  // ---- zip container (stored entries)
  // CRC-32 eight bytes at a step ("slice-by-8"): table k gives the remainder of a byte followed by k zero
  // bytes, so eight table look-ups take in eight bytes at once.
  let crcTables = null;
  function tables() {
    if (crcTables) return crcTables;
    const t = new Uint32Array(8 * 256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    for (let n = 0; n < 256; n++) {
      for (let k = 1; k < 8; k++) {
        const prev = t[(k - 1) * 256 + n];
        t[k * 256 + n] = (prev >>> 8) ^ t[prev & 0xff];
      }
    }
    crcTables = t;
    return t;
  }

  function crc32(bytes, from = 0, to = bytes.length) {
    const t = tables();
    let crc = 0xffffffff;
    let i = from;
    if (bytes instanceof Uint8Array) {
      for (; i + 8 <= to; i += 8) {
        const a = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
        crc =
          t[1792 + (a & 0xff)] ^
          t[1536 + ((a >>> 8) & 0xff)] ^
          t[1280 + ((a >>> 16) & 0xff)] ^
          t[1024 + (a >>> 24)] ^
          t[768 + bytes[i + 4]] ^
          t[512 + bytes[i + 5]] ^
          t[256 + bytes[i + 6]] ^
          t[bytes[i + 7]];
      }
    }
    for (; i < to; i++) crc = t[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  function build(sheets) {
    const list = Array.isArray(sheets) ? sheets.filter((s) => s && typeof s === 'object') : [];
    const w = newWriter();
    const entries = [];
    for (const [name, content] of parts(list)) {
      const nameBytes = encoder.encode(name);
      const offset = w.skip(30 + nameBytes.length);
      if (typeof content === 'string') w.put(content);
      else content(w);
      w.flush();
      entries.push({ nameBytes, offset, start: offset + 30 + nameBytes.length, end: w.at() });
    }
    let centralSize = 0;
    for (const e of entries) centralSize += 46 + e.nameBytes.length;
    const localSize = w.at();
    const out = w.bytes(localSize + centralSize + 22);
    const dv = new DataView(out.buffer);
    for (const e of entries) {
      const p = e.offset;
      e.crc = crc32(out, e.start, e.end);
      e.size = e.end - e.start;
      dv.setUint32(p, 0x04034b50, true);
      dv.setUint16(p + 4, 20, true);
      dv.setUint16(p + 6, 0x0800, true);
      // method, time and date stay 0
      dv.setUint32(p + 14, e.crc, true);
      dv.setUint32(p + 18, e.size, true);
      dv.setUint32(p + 22, e.size, true);
      dv.setUint16(p + 26, e.nameBytes.length, true);
      out.set(e.nameBytes, p + 30);
    }
    let p = localSize;
    for (const e of entries) {
      dv.setUint32(p, 0x02014b50, true);
      dv.setUint16(p + 4, 20, true);
      dv.setUint16(p + 6, 20, true);
      dv.setUint16(p + 8, 0x0800, true);
      dv.setUint32(p + 16, e.crc, true);
      dv.setUint32(p + 20, e.size, true);
      dv.setUint32(p + 24, e.size, true);
      dv.setUint16(p + 28, e.nameBytes.length, true);
      // extra, comment, disk, internal attributes (2 bytes each) and external attributes stay 0
      dv.setUint32(p + 42, e.offset, true);
      out.set(e.nameBytes, p + 46);
      p += 46 + e.nameBytes.length;
    }
    dv.setUint32(p, 0x06054b50, true);
    dv.setUint16(p + 8, entries.length, true);
    dv.setUint16(p + 10, entries.length, true);
    dv.setUint32(p + 12, centralSize, true);
    dv.setUint32(p + 16, localSize, true);
    return out;
  }

  // ---- criteria
  // The texts of `texts` that a COUNTIFS criterion "="&cell matches exactly, among cells holding one of
  // them: a criterion ignores case, reads * ? ~ as wildcards, and may read a text as a number, a date, a
  // logical value or an operator. A text is plain when it has a letter, no wildcard, no operator or white
  // space at its ends, is no logical value, and no other text of the list equals it but for case. The
  // workbook builders count plain texts with COUNTIFS and the others with an exact comparison.
  const LETTER = /\p{L}/u;
  const NOT_PLAIN = /[*?~]|^[=<>\s]|\s$|^(?:true|false|истина|ложь)$/i;
  function plainCriteria(texts) {
    const list = [...new Set(Array.from(texts, (t) => (typeof t === 'string' ? t : String(t))))];
    const folds = (t) => new Set([t.toLowerCase(), t.toUpperCase(), t.toUpperCase().toLowerCase()]);
    const seen = new Map();
    for (const t of list) for (const key of folds(t)) seen.set(key, (seen.get(key) || 0) + 1);
    return new Set(
      list.filter((t) => LETTER.test(t) && !NOT_PLAIN.test(t) && [...folds(t)].every((key) => seen.get(key) === 1)),
    );
  }

  return { XL: { build, col, ref: cellRef, crc32, plainCriteria } };
})();
