import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import zlib from 'node:zlib';
import { loadDomain } from './load.mjs';
import { readZip, partText, python, libreOffice, tempDir, writeBytes } from './xlsx_check.mjs';

const { XL } = loadDomain();

const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const SHEET_OPEN = `${DECL}<worksheet xmlns="${MAIN}" xmlns:r="${REL}">`;
const MARGINS = '<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>';

const sheetXml = (sheet) => partText(XL.build([sheet]), 'xl/worksheets/sheet1.xml');

test('column letters and cell references are bijective base 26', () => {
  const cases = [
    [0, 'A'],
    [1, 'B'],
    [25, 'Z'],
    [26, 'AA'],
    [27, 'AB'],
    [51, 'AZ'],
    [52, 'BA'],
    [701, 'ZZ'],
    [702, 'AAA'],
    [16383, 'XFD'],
  ];
  for (const [i, letters] of cases) assert.equal(XL.col(i), letters, `col(${i})`);
  const refs = [
    [[0, 0], 'A1'],
    [[5, 2], 'C6'],
    [[0, 26], 'AA1'],
    [[19999, 14], 'O20000'],
    [[1, 702], 'AAA2'],
  ];
  for (const [[r, c], text] of refs) {
    assert.equal(XL.ref(r, c), text);
  }
});

test('worksheet XML of small sheets, exactly', () => {
  const cases = [
    {
      what: 'first row frozen: ySplit only, bottomLeft',
      sheet: { name: 'S', rows: [[1]], freeze: 'A2' },
      xml:
        SHEET_OPEN +
        '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>' +
        '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>' +
        MARGINS +
        '</worksheet>',
    },
    {
      what: 'two columns and five rows frozen, widths, heights, filter, merges',
      sheet: {
        name: 'S',
        rows: [null, ['x']],
        freeze: 'C6',
        cols: [7, 34.5],
        heights: { 1: 18, 0: 30 },
        autoFilter: 'A1:B2',
        merges: ['A1:B1', 'A2:A3'],
      },
      xml:
        SHEET_OPEN +
        '<sheetViews><sheetView workbookViewId="0"><pane xSplit="2" ySplit="5" topLeftCell="C6" activePane="bottomRight" state="frozen"/></sheetView></sheetViews>' +
        '<cols><col min="1" max="1" width="7" customWidth="1"/><col min="2" max="2" width="34.5" customWidth="1"/></cols>' +
        '<sheetData><row r="2" ht="18" customHeight="1"><c r="A2" t="inlineStr"><is><t xml:space="preserve">x</t></is></c></row></sheetData>' +
        '<autoFilter ref="A1:B2"/><mergeCells count="2"><mergeCell ref="A1:B1"/><mergeCell ref="A2:A3"/></mergeCells>' +
        MARGINS +
        '</worksheet>',
    },
    {
      what: 'cell kinds: empty styled, zero, style 0, formulas with text, empty and numeric results, no cached value',
      sheet: {
        name: 'S',
        rows: [
          // eslint-disable-next-line no-sparse-arrays -- a hole in a row is a cell left out
          [{ v: '', s: 5 }, { v: 0 }, { v: 'a', s: 0 }, , null, { s: 3 }],
          [
            { f: 'IF(A1="","Да","Нет")', v: 'Да', s: 5 },
            { f: 'B1+7', v: 7 },
            { f: 'X1&""', v: '' },
            { f: 'NOW()' },
            -1.5,
            1e21,
          ],
          [],
        ],
      },
      xml:
        SHEET_OPEN +
        '<sheetData>' +
        '<row r="1"><c r="A1" s="5"/><c r="B1"><v>0</v></c><c r="C1" t="inlineStr"><is><t xml:space="preserve">a</t></is></c><c r="F1" s="3"/></row>' +
        '<row r="2"><c r="A2" s="5" t="str"><f>IF(A1=&quot;&quot;,&quot;Да&quot;,&quot;Нет&quot;)</f><v>Да</v></c><c r="B2"><f>B1+7</f><v>7</v></c>' +
        '<c r="C2" t="str"><f>X1&amp;&quot;&quot;</f><v></v></c><c r="D2"><f>NOW()</f></c><c r="E2"><v>-1.5</v></c><c r="F2"><v>1e+21</v></c></row>' +
        '<row r="3"></row></sheetData>' +
        MARGINS +
        '</worksheet>',
    },
    {
      what: 'escaping and control characters (tab, line feed and carriage return stay)',
      sheet: {
        name: 'S',
        rows: [['a\u0001b\tc\nd\re\u000b\u000c\u001f\u0000<&>"\'', { f: 'A1&"\u0002"', v: 'x\u0008y' }]],
      },
      xml:
        SHEET_OPEN +
        '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">ab\tc\nd\re&lt;&amp;&gt;&quot;\'</t></is></c>' +
        '<c r="B1" t="str"><f>A1&amp;&quot;&quot;</f><v>xy</v></c></row></sheetData>' +
        MARGINS +
        '</worksheet>',
    },
    {
      what: 'numbers without a decimal form are written without a value',
      sheet: { name: 'S', rows: [[Infinity, { v: NaN, s: 5 }, { f: 'A1*2', v: -Infinity }]] },
      xml:
        SHEET_OPEN +
        '<sheetData><row r="1"><c r="A1"/><c r="B1" s="5"/><c r="C1"><f>A1*2</f></c></row></sheetData>' +
        MARGINS +
        '</worksheet>',
    },
    {
      what: 'landscape on A4, one page wide',
      sheet: { name: 'S', rows: [], landscape: true },
      xml:
        SHEET_OPEN +
        '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr><sheetData></sheetData>' +
        MARGINS +
        '<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/></worksheet>',
    },
  ];
  for (const { what, sheet, xml } of cases) assert.equal(sheetXml(sheet), xml, what);
});

test('workbook part: sheets, defined names only for filtered sheets, quoted names', () => {
  const withFilter = XL.build([
    { name: 'Plain', rows: [] },
    { name: "O'Brien & <Co>", rows: [[1]], autoFilter: 'A1:H12' },
    { name: 'Все результаты', rows: [[1]], autoFilter: 'A1:N3' },
  ]);
  assert.equal(
    partText(withFilter, 'xl/workbook.xml'),
    `${DECL}<workbook xmlns="${MAIN}" xmlns:r="${REL}"><sheets>` +
      '<sheet name="Plain" sheetId="1" r:id="rId1"/><sheet name="O\'Brien &amp; &lt;Co&gt;" sheetId="2" r:id="rId2"/><sheet name="Все результаты" sheetId="3" r:id="rId3"/></sheets>' +
      '<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="1" hidden="1">\'O\'\'Brien &amp; &lt;Co&gt;\'!$A$1:$H$12</definedName>' +
      '<definedName name="_xlnm._FilterDatabase" localSheetId="2" hidden="1">\'Все результаты\'!$A$1:$N$3</definedName></definedNames>' +
      '<calcPr calcId="191029" fullCalcOnLoad="1"/></workbook>',
  );
  const without = partText(
    XL.build([
      { name: 'A', rows: [[1]] },
      { name: 'B', rows: [] },
    ]),
    'xl/workbook.xml',
  );
  assert.ok(!without.includes('definedNames'), without);
  assert.ok(without.includes('<calcPr calcId="191029" fullCalcOnLoad="1"/>'));
});

test('content types and relationships list every sheet and the styles', () => {
  const bytes = XL.build([
    { name: 'A', rows: [] },
    { name: 'B', rows: [] },
  ]);
  const ws = 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml';
  assert.equal(
    partText(bytes, '[Content_Types].xml'),
    DECL +
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
      '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
      `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="${ws}"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="${ws}"/></Types>`,
  );
  const pkg = 'http://schemas.openxmlformats.org/package/2006/relationships';
  assert.equal(
    partText(bytes, '_rels/.rels'),
    `${DECL}<Relationships xmlns="${pkg}"><Relationship Id="rId1" Type="${REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
  );
  assert.equal(
    partText(bytes, 'xl/_rels/workbook.xml.rels'),
    `${DECL}<Relationships xmlns="${pkg}">` +
      `<Relationship Id="rId1" Type="${REL}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="${REL}/worksheet" Target="worksheets/sheet2.xml"/>` +
      `<Relationship Id="rId3" Type="${REL}/styles" Target="styles.xml"/></Relationships>`,
  );
});

test('the style sheet, exactly', () => {
  const font = (inner) => `<font>${inner}<name val="Arial"/></font>`;
  const solid = (c) => `<fill><patternFill patternType="solid"><fgColor rgb="${c}"/></patternFill></fill>`;
  const thin = (s) => `<${s} style="thin"><color rgb="FFBFBFBF"/></${s}>`;
  const xf = (font, fill, border, align) =>
    `<xf numFmtId="0" fontId="${font}" fillId="${fill}" borderId="${border}" xfId="0"` +
    (font ? ' applyFont="1"' : '') +
    (fill ? ' applyFill="1"' : '') +
    (border ? ' applyBorder="1"' : '') +
    (align ? ` applyAlignment="1"><alignment ${align}/></xf>` : '/>');
  const both = 'horizontal="center" vertical="center"';
  const expected =
    `${DECL}<styleSheet xmlns="${MAIN}">` +
    '<fonts count="6">' +
    font('<sz val="10"/>') +
    font('<b/><sz val="10"/>') +
    font('<b/><sz val="13"/>') +
    font('<i/><sz val="9"/><color rgb="FF595959"/>') +
    font('<b/><sz val="10"/><color rgb="FF1E6B34"/>') +
    font('<sz val="10"/><color rgb="FF0000FF"/>') +
    '</fonts>' +
    '<fills count="6"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>' +
    solid('FFDCE6F1') +
    solid('FFF2F2F2') +
    solid('FFE8F3EA') +
    solid('FFFFF2CC') +
    '</fills>' +
    '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border><border>' +
    thin('left') +
    thin('right') +
    thin('top') +
    thin('bottom') +
    '<diagonal/></border></borders>' +
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
    '<cellXfs count="11">' +
    xf(0, 0, 0) +
    xf(1, 2, 1, both + ' wrapText="1"') +
    xf(0, 0, 1, 'vertical="center"') +
    xf(1, 3, 1, both) +
    xf(2, 0, 0) +
    xf(0, 0, 1, both) +
    xf(3, 0, 0, 'vertical="top" wrapText="1"') +
    xf(1, 0, 0) +
    xf(0, 0, 1, 'vertical="center" wrapText="1"') +
    xf(4, 4, 1, both) +
    xf(5, 5, 1, both) +
    '</cellXfs>' +
    '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>';
  assert.equal(partText(XL.build([{ name: 'A', rows: [] }]), 'xl/styles.xml'), expected);
});

test('zip container: exact size, headers, central directory and end record', () => {
  const bytes = Buffer.from(XL.build([{ name: 'Лист', rows: [['Ё']] }]));
  const parts = readZip(bytes);
  assert.deepEqual(
    parts.map((p) => p.name),
    [
      '[Content_Types].xml',
      '_rels/.rels',
      'xl/workbook.xml',
      'xl/_rels/workbook.xml.rels',
      'xl/styles.xml',
      'xl/worksheets/sheet1.xml',
    ],
  );
  let p = 0;
  for (const part of parts) {
    const data = Buffer.from(part.text, 'utf8');
    assert.equal(bytes.readUInt32LE(p), 0x04034b50);
    assert.deepEqual(
      [bytes.readUInt16LE(p + 4), bytes.readUInt16LE(p + 6), bytes.readUInt16LE(p + 8), bytes.readUInt32LE(p + 10)],
      [20, 0x0800, 0, 0],
    );
    assert.equal(bytes.readUInt32LE(p + 14), XL.crc32(data));
    assert.deepEqual(
      [bytes.readUInt32LE(p + 18), bytes.readUInt32LE(p + 22), bytes.readUInt16LE(p + 26), bytes.readUInt16LE(p + 28)],
      [data.length, data.length, Buffer.byteLength(part.name), 0],
    );
    assert.ok(part.text.startsWith(DECL));
    p += 30 + Buffer.byteLength(part.name) + data.length;
  }
  const end = bytes.length - 22;
  const centralSize = parts.reduce((n, x) => n + 46 + Buffer.byteLength(x.name), 0);
  assert.equal(bytes.readUInt32LE(end + 16), p, 'central directory offset');
  assert.equal(bytes.readUInt32LE(end + 12), centralSize);
  assert.equal(bytes.length, p + centralSize + 22, 'exact size');
  assert.deepEqual(
    [
      bytes.readUInt16LE(end + 4),
      bytes.readUInt16LE(end + 6),
      bytes.readUInt16LE(end + 8),
      bytes.readUInt16LE(end + 10),
      bytes.readUInt16LE(end + 20),
    ],
    [0, 0, 6, 6, 0],
  );
  for (let q = p, i = 0; i < parts.length; i++) {
    assert.equal(bytes.readUInt32LE(q), 0x02014b50);
    assert.deepEqual(
      [4, 6, 8, 10, 12, 14, 30, 32, 34, 36].map((o) => bytes.readUInt16LE(q + o)),
      [20, 20, 0x0800, 0, 0, 0, 0, 0, 0, 0],
    );
    assert.equal(bytes.readUInt32LE(q + 38), 0);
    q += 46 + bytes.readUInt16LE(q + 28);
  }
  assert.equal(XL.crc32(Buffer.from('123456789')), 0xcbf43926);
  assert.equal(XL.crc32(new Uint8Array(0)), 0);
});

test("CRC-32 equals zlib's for every length and stretch, eight bytes at a step or one", () => {
  const data = new Uint8Array(4099);
  let x = 12345;
  for (let i = 0; i < data.length; i++) data[i] = (x = (Math.imul(x, 1103515245) + 12345) >>> 0) >>> 24;
  for (let n = 0; n <= 70; n++)
    assert.equal(XL.crc32(data.subarray(0, n)), zlib.crc32(data.subarray(0, n)), `length ${n}`);
  for (const [from, to] of [
    [0, 4099],
    [1, 4099],
    [7, 4000],
    [13, 14],
    [100, 100],
    [3, 2051],
  ]) {
    assert.equal(XL.crc32(data, from, to), zlib.crc32(data.subarray(from, to)), `${from}..${to}`);
  }
  // Not a byte array: read one element at a time.
  assert.equal(XL.crc32([...Buffer.from('123456789')]), 0xcbf43926);
});

const ZIP_CHECK = `
import sys, zipfile, zlib, json, xml.dom.minidom
out = []
for path in json.load(sys.stdin):
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    infos = z.infolist()
    for i in infos:
        xml.dom.minidom.parseString(z.read(i))
    out.append({"bad": bad, "names": [i.filename for i in infos],
                "stored": all(i.compress_type == zipfile.ZIP_STORED for i in infos),
                "utf8": all(i.flag_bits == 0x800 for i in infos),
                "crc": all(zlib.crc32(z.read(i)) == i.CRC for i in infos),
                "offsets": [i.header_offset for i in infos]})
print(json.dumps(out))
`;

test('an independent zip reader and XML parser accept the package', () => {
  const dir = tempDir();
  const big = {
    name: 'Большой',
    rows: Array.from({ length: 3000 }, (_, r) => [r, 'строка ' + r + ' \u0007', { f: `A${r + 1}*2`, v: r * 2, s: 5 }]),
    autoFilter: 'A1:C3000',
    freeze: 'A2',
    landscape: true,
  };
  const files = [
    writeBytes(dir, 'one.xlsx', XL.build([{ name: 'A', rows: [[1]] }])),
    writeBytes(
      dir,
      'many.xlsx',
      XL.build([big, { name: "It's", rows: [['<&>']], merges: ['A1:B2'] }, { name: 'Пусто', rows: [] }]),
    ),
  ];
  const result = JSON.parse(python(ZIP_CHECK, JSON.stringify(files)));
  const names = (n) => [
    '[Content_Types].xml',
    '_rels/.rels',
    'xl/workbook.xml',
    'xl/_rels/workbook.xml.rels',
    'xl/styles.xml',
    ...Array.from({ length: n }, (_, i) => `xl/worksheets/sheet${i + 1}.xml`),
  ];
  assert.deepEqual(
    result.map((r) => r.names),
    [names(1), names(3)],
  );
  for (const r of result) {
    assert.equal(r.bad, null);
    assert.ok(r.stored && r.utf8 && r.crc);
    assert.deepEqual(
      [...r.offsets].sort((a, b) => a - b),
      r.offsets,
      'local entries in part order',
    );
  }
  for (const f of files) execFileSync('unzip', ['-tq', f]);
});

test('openpyxl reads merges, freezes, widths, heights, filters and print setup', () => {
  const dir = tempDir();
  const file = writeBytes(
    dir,
    'layout.xlsx',
    XL.build([
      {
        name: 'Первый',
        rows: [
          [{ v: 'Заголовок', s: 4 }],
          [
            { v: 'a', s: 1 },
            { v: 'b', s: 9 },
            { v: 3, s: 10 },
          ],
        ],
        cols: [26, 16, 18],
        merges: ['A1:C1'],
        freeze: 'C6',
        heights: { 1: 28 },
        autoFilter: 'A2:C2',
        landscape: true,
      },
      { name: 'Второй', rows: [[1]], freeze: 'A2' },
    ]),
  );
  const out = JSON.parse(
    python(
      `
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.stdin.read().strip())
r = {}
for ws in wb.worksheets:
    r[ws.title] = {"merges": [str(m) for m in ws.merged_cells.ranges], "freeze": ws.freeze_panes,
      "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
      "heights": {k: v.height for k, v in ws.row_dimensions.items() if v.height},
      "filter": ws.auto_filter.ref, "orientation": ws.page_setup.orientation, "paper": ws.page_setup.paperSize,
      "fit": ws.sheet_properties.pageSetUpPr.fitToPage if ws.sheet_properties.pageSetUpPr else None,
      "fitToWidth": ws.page_setup.fitToWidth,
      "a2": [ws["A2"].font.b, ws["A2"].fill.fgColor.rgb, ws["A2"].alignment.horizontal, ws["A2"].alignment.wrap_text, ws["A2"].border.left.style] if ws.max_row > 1 else None,
      "b2": [ws["B2"].font.color.rgb if ws["B2"].font.color else None, ws["B2"].fill.fgColor.rgb] if ws.max_row > 1 else None}
print(json.dumps(r))
`,
      file,
    ),
  );
  assert.deepEqual(out['Первый'], {
    merges: ['A1:C1'],
    freeze: 'C6',
    widths: { A: 26, B: 16, C: 18 },
    heights: { 2: 28 },
    filter: 'A2:C2',
    orientation: 'landscape',
    paper: 9,
    fit: true,
    fitToWidth: 1,
    a2: [true, 'FFDCE6F1', 'center', true, 'thin'],
    b2: ['FF1E6B34', 'FFE8F3EA'],
  });
  assert.equal(out['Второй'].freeze, 'A2');
  assert.equal(out['Второй'].filter, null);
});

test('LibreOffice shows cached values and recomputes every formula', () => {
  const dir = tempDir();
  const sheets = [
    {
      name: 'Данные',
      rows: [
        ['Да', 2],
        ['Нет', 3],
        ['Да', 5],
      ],
    },
    {
      name: "Итог's",
      rows: [
        [
          { f: 'COUNTIF(\'Данные\'!$A:$A,"Да")', v: 2 },
          { f: "SUMIF('Данные'!$A:$A,\"Да\",'Данные'!$B:$B)", v: 7 },
          { f: 'IF(A1>1,"много","мало")', v: 'много' },
          { f: 'IF(A1>5,"x","")', v: '' },
        ],
      ],
    },
  ];
  const file = writeBytes(dir, 'calc.xlsx', XL.build(sheets));
  const [asIs, edited] = libreOffice([
    { file },
    {
      file,
      set: [
        ['Данные', 'A1', 'Нет'],
        ['Данные', 'B3', '10'],
      ],
    },
  ]);
  assert.deepEqual(asIs.sheets['Данные'], { A1: 'Да', B1: 2, A2: 'Нет', B2: 3, A3: 'Да', B3: 5 });
  assert.deepEqual(asIs.sheets["Итог's"], { A1: 2, B1: 7, C1: 'много', D1: '' });
  assert.deepEqual(edited.sheets["Итог's"], { A1: 1, B1: 10, C1: 'мало', D1: '' });
});
