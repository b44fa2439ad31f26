// The XLSX writer: sheet descriptions in, the bytes of an Office Open XML workbook (zip, stored) out.
// Uses: nothing
// It knows nothing of the reports; the workbook builders decide every cell, style and width.
const { XL, ref } = (() => {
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

  // Spreadsheet programs hold at most 32,767 characters in a cell; a longer text is cut (never inside a
  // surrogate pair) and ends in "…" to show that it was.
  const CELL_MAX = 32767;
  function cellText(value) {
    let text = typeof value === 'string' ? value : String(value);
    if (text.length <= CELL_MAX) return esc(text);
    text = text.replace(CONTROL, '');
    if (text.length > CELL_MAX) {
      let end = CELL_MAX - 1;
      const last = text.charCodeAt(end - 1);
      if (last >= 0xd800 && last <= 0xdbff) end--;
      text = text.slice(0, end) + '…';
    }
    return esc(text);
  }

  function cellXml(cell, r, c) {
    const rec = cell !== null && typeof cell === 'object' ? cell : { v: cell };
    let x = '<c r="' + col(c) + (r + 1) + '"';
    const s = Number(rec.s) || 0;
    if (s) x += ' s="' + s + '"';
    // A number without a decimal form (Infinity, NaN) would make the package unreadable: no value then.
    const v = typeof rec.v === 'number' && !Number.isFinite(rec.v) ? undefined : rec.v;
    if (rec.f !== undefined && rec.f !== null) {
      const text = typeof v === 'string';
      x += (text ? ' t="str"' : '') + '><f>' + esc(rec.f) + '</f>';
      if (v === undefined || v === null) return x + '</c>';
      return x + '<v>' + (v === '' ? '' : cellText(v)) + '</v></c>';
    }
    if (typeof v === 'number') return x + '><v>' + String(v) + '</v></c>';
    if (v === undefined || v === null || v === '') return x + '/>';
    return x + ' t="inlineStr"><is><t xml:space="preserve">' + cellText(v) + '</t></is></c>';
  }

  function sheetXml(sheet) {
    const out = [DECL + `<worksheet xmlns="${NS_MAIN}" xmlns:r="${NS_REL}">`];
    // Without fitToPage the spreadsheet program ignores fitToWidth and prints at 100 %.
    if (sheet.landscape) out.push('<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>');
    if (sheet.freeze) out.push(paneXml(sheet.freeze));
    if (Array.isArray(sheet.cols) && sheet.cols.length) {
      let x = '<cols>';
      for (let k = 0; k < sheet.cols.length; k++) {
        if (sheet.cols[k] === undefined || sheet.cols[k] === null) continue;
        x += `<col min="${k + 1}" max="${k + 1}" width="${esc(sheet.cols[k])}" customWidth="1"/>`;
      }
      out.push(x + '</cols>');
    }
    out.push('<sheetData>');
    const rows = Array.isArray(sheet.rows) ? sheet.rows : [];
    const heights = sheet.heights || {};
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r];
      if (row === undefined || row === null) continue;
      let x = '<row r="' + (r + 1) + '"';
      const ht = Number(heights[r]) || 0;
      if (ht) x += ` ht="${ht}" customHeight="1"`;
      x += '>';
      if (Array.isArray(row)) {
        for (let c = 0; c < row.length; c++) {
          const cell = row[c];
          if (cell !== undefined && cell !== null) x += cellXml(cell, r, c);
        }
      }
      out.push(x + '</row>');
    }
    out.push('</sheetData>');
    if (sheet.autoFilter) out.push(`<autoFilter ref="${esc(sheet.autoFilter)}"/>`);
    const merges = Array.isArray(sheet.merges) ? sheet.merges : [];
    if (merges.length) {
      out.push(
        `<mergeCells count="${merges.length}">` +
          merges.map((m) => `<mergeCell ref="${esc(m)}"/>`).join('') +
          '</mergeCells>',
      );
    }
    out.push('<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>');
    if (sheet.landscape) out.push('<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>');
    out.push('</worksheet>');
    return out.join('');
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
    sheets.forEach((s, i) => list.push([`xl/worksheets/sheet${i + 1}.xml`, sheetXml(s)]));
    return list;
  }

  // ---- zip container (stored entries)
  let crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    const table = crcTable;
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  function zip(files) {
    const enc = new TextEncoder();
    const entries = files.map(([name, text]) => {
      const nameBytes = enc.encode(name);
      const data = enc.encode(text);
      return { nameBytes, data, crc: crc32(data), offset: 0 };
    });
    let localSize = 0;
    let centralSize = 0;
    for (const e of entries) {
      localSize += 30 + e.nameBytes.length + e.data.length;
      centralSize += 46 + e.nameBytes.length;
    }
    const out = new Uint8Array(localSize + centralSize + 22);
    const dv = new DataView(out.buffer);
    let p = 0;
    for (const e of entries) {
      e.offset = p;
      dv.setUint32(p, 0x04034b50, true);
      dv.setUint16(p + 4, 20, true);
      dv.setUint16(p + 6, 0x0800, true);
      dv.setUint16(p + 8, 0, true);
      dv.setUint32(p + 10, 0, true);
      dv.setUint32(p + 14, e.crc, true);
      dv.setUint32(p + 18, e.data.length, true);
      dv.setUint32(p + 22, e.data.length, true);
      dv.setUint16(p + 26, e.nameBytes.length, true);
      dv.setUint16(p + 28, 0, true);
      out.set(e.nameBytes, p + 30);
      out.set(e.data, p + 30 + e.nameBytes.length);
      p += 30 + e.nameBytes.length + e.data.length;
    }
    for (const e of entries) {
      dv.setUint32(p, 0x02014b50, true);
      dv.setUint16(p + 4, 20, true);
      dv.setUint16(p + 6, 20, true);
      dv.setUint16(p + 8, 0x0800, true);
      dv.setUint16(p + 10, 0, true);
      dv.setUint32(p + 12, 0, true);
      dv.setUint32(p + 16, e.crc, true);
      dv.setUint32(p + 20, e.data.length, true);
      dv.setUint32(p + 24, e.data.length, true);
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

  function build(sheets) {
    const list = Array.isArray(sheets) ? sheets.filter((s) => s && typeof s === 'object') : [];
    return zip(parts(list));
  }

  const XL = { build, col, ref: cellRef, crc32 };
  return { XL, ref: cellRef };
})();
