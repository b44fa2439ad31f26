// The page script's layout, as the lint set-up checks it: every page/app file is one declaration that
// offers its names, with its header; a name taken from another file must be on the "Uses:" line.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ESLint } from 'eslint';
import { appLayout, fileHeader, repoRoot } from '../../tools/page.mjs';

const eslint = new ESLint({ cwd: repoRoot });
const source = (name) => readFileSync(join(repoRoot, 'page', 'app', name), 'utf8');

// The file's text with its last "return {" (the one of its function scope) written as `by`.
const lastReturn = (text, by) => {
  const at = text.lastIndexOf('return {');
  return text.slice(0, at) + by + text.slice(at + 'return {'.length);
};

async function problems(name, text) {
  const [result] = await eslint.lintText(text, { filePath: join(repoRoot, 'page', 'app', name) });
  return result.messages.map((m) => `${m.ruleId}: ${m.message}`);
}

// The whole of page/app is linted by the suite "page lint"; here the domain files, which these tests load.
test('every domain file lints clean as it is', async () => {
  const domain = appLayout().filter((f) => f.section === 'domain');
  const results = await eslint.lintFiles(domain.map((f) => `page/app/${f.name}`));
  const bad = results.filter((r) => r.messages.length).map((r) => [r.filePath, r.messages.map((m) => m.message)]);
  assert.deepEqual(bad, []);
});

test('the header: what a file offers and what it takes', () => {
  assert.deepEqual(
    fileHeader('// x\n// Uses: Shell, FileList (the list), Core (domain), looked up at call time\nconst A = 1;'),
    {
      uses: ['Shell', 'FileList', 'Core'],
      offers: ['A'],
      describes: true,
    },
  );
  assert.deepEqual(fileHeader('// x\n// Uses: nothing\nconst {\n  a,\n  b,\n} = (() => ({ a, b }))();').offers, [
    'a',
    'b',
  ]);
  assert.equal(fileHeader('const A = 1;').uses, null);
  const layout = appLayout();
  const core = layout.find((f) => f.name === 'core.js');
  assert.ok(core.visible.includes('parseLines') && !core.visible.includes('Core'), 'a file sees only earlier files');
  assert.deepEqual(layout.find((f) => f.name === 'base.js').offers, ['Base']);
});

test('each file is given exactly the names its "Uses:" line takes from earlier files', async () => {
  const globalsOf = async (name) => (await eslint.calculateConfigForFile(`page/app/${name}`)).languageOptions.globals;
  const has = (globals, names) => names.map((n) => n in globals);
  const rows = await globalsOf('core_rows.js');
  assert.deepEqual(has(rows, ['Base', 'Grammar', 'parseLines', 'Core', 'document']), [true, true, false, false, false]);
  const core = await globalsOf('core.js');
  assert.deepEqual(has(core, ['parseLines', 'dnsLine', 'Base', 'Roster']), [true, true, false, false]);
  const results = await globalsOf('ui_results.js');
  assert.deepEqual(has(results, ['Shell', 'document', 'Core']), [true, true, source('ui_results.js').includes('Core')]);
  assert.equal('FileList' in (await globalsOf('ui_files.js')), false, "the interface's FileList shadows the browser's");
});

test('the shape: one declaration, exactly the names it returns, nothing more', async () => {
  const base = source('base.js');
  const rows = source('core_rows.js');
  const cases = [
    ['base.js', base + '\nconst extra = 1;\n', /one top-level statement expected/],
    ['base.js', base.replace('const Base = (() => {', 'const { Base } = (() => {'), /but the file offers \{ Base \}/],
    ['core_rows.js', lastReturn(rows, 'return { rowMatch,'), /returns \{ rowMatch,/],
    [
      'core_rows.js',
      rows.replace('\n// Uses: Base, Grammar, RANKS, YOUTH_RANKS\n', '\n'),
      /the second line is "\/\/ Uses:/,
    ],
    [
      'core_files.js',
      source('core_files.js').replace('const { rx,', 'let unused = 0;\n  const { rx,'),
      /'unused' is assigned/,
    ],
    [
      'ui_files.js',
      '// The file list.\n// Uses: Shell\nconst { FileList } = (() => ({ FileList: 1 }))();\n',
      /offers one object/,
    ],
    [
      'ui_main.js',
      '// The start.\n// Uses: Shell\nconst started = true;\nShell.start(started);\n',
      /declares no top-level name/,
    ],
    ['ui_main.js', '// The start.\n// Uses: Shell\nShell.start();\n', null],
  ];
  for (const [name, text, want] of cases) {
    const got = await problems(name, text);
    if (want === null) {
      assert.deepEqual(got, [], `${name}: ${text}`);
    } else {
      assert.ok(
        got.some((m) => want.test(m)),
        `${name}: ${JSON.stringify(got)}`,
      );
    }
  }
});
