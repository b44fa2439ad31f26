// Lint for the Page's script files, the tests, the benchmarks and the tools.
// Each page/app file is linted as the script it becomes part of: its globals are exactly the names on its
// "Uses:" line that earlier files of page/app/files.txt offer (the domain at the top level, the interface
// files in one shared function scope), so a name taken from another file without saying so is undefined.
// The rule layout/one-declaration checks each file's shape: the header, and one declaration that offers
// its names and nothing else.
import js from '@eslint/js';
import globals from 'globals';
import { readdirSync } from 'node:fs';
import { appLayout } from './tools/page.mjs';

// Globals the browser page gets from outside page/app: boot.mjs publishes the pdf.js module object.
const EXTERNAL = { pdfjsLib: 'readonly' };

const layout = appLayout();
const unlisted = readdirSync(new URL('./page/app/', import.meta.url)).filter(
  (n) => n.endsWith('.js') && !layout.some((f) => f.name === n),
);
if (unlisted.length) throw new Error(`page/app/files.txt does not list ${unlisted.join(', ')}`);
const offeredBy = new Map();
for (const f of layout) for (const n of f.offers) offeredBy.set(n, [...(offeredBy.get(n) || []), f.name]);

function keysOfReturn(fn) {
  const body = fn && fn.body && fn.body.type === 'BlockStatement' ? fn.body.body : null;
  const last = body && body[body.length - 1];
  let obj = last && last.type === 'ReturnStatement' ? last.argument : fn && fn.body;
  if (obj && obj.type === 'CallExpression' && obj.callee.type === 'MemberExpression' && obj.arguments.length === 1) {
    obj = obj.arguments[0]; // Object.freeze({ ... })
  }
  if (!obj || obj.type !== 'ObjectExpression') return null;
  return obj.properties.map((p) => (p.type === 'Property' && !p.computed ? p.key.name || p.key.value : null));
}

const oneDeclaration = {
  meta: { type: 'problem', schema: [{ type: 'object', additionalProperties: true }] },
  create(context) {
    const file = context.options[0];
    return {
      Program(node) {
        const report = (message, at = node) => context.report({ node: at, message });
        const lines = context.sourceCode.lines;
        if (file.section !== 'watchdog') {
          if (!file.describes) report('the first line is a comment saying what the file is');
          if (!/^\/\/ Uses: \S/.test(lines[1] || ''))
            report('the second line is "// Uses: ..." (or "// Uses: nothing")');
        }
        for (const name of file.uses || []) {
          if (!file.visible.includes(name) && !(name in EXTERNAL)) {
            report(`"Uses:" names ${name}, which no earlier file offers`);
          }
        }
        for (const name of file.offers) {
          const owners = offeredBy.get(name);
          if (owners.length > 1) report(`${name} is offered by ${owners.join(' and ')}`);
        }
        const body = node.body;
        if (file.section === 'watchdog' || file.name === 'ui_main.js') {
          for (const stmt of body) {
            if (/Declaration$/.test(stmt.type)) report('this file declares no top-level name', stmt);
          }
          return;
        }
        if (body.length !== 1) {
          report(`one top-level statement expected, found ${body.length}`, body[1] || node);
          return;
        }
        const stmt = body[0];
        if (stmt.type !== 'VariableDeclaration' || stmt.kind !== 'const' || stmt.declarations.length !== 1) {
          report('one const declaration expected', stmt);
          return;
        }
        const { id, init } = stmt.declarations[0];
        if (file.section === 'interface' && id.type !== 'Identifier') report('an interface file offers one object', id);
        if (id.type === 'ObjectPattern') {
          const names = id.properties.map((p) =>
            p.type === 'Property' && p.shorthand && !p.computed ? p.key.name : null,
          );
          if (names.includes(null)) report('the offered names are plain names, each as it is returned', id);
          const fn = init && init.type === 'CallExpression' ? init.callee : null;
          const returned = keysOfReturn(fn);
          if (!returned || returned.includes(null)) {
            report('the function scope returns one plain record of the offered names', init || stmt);
          } else {
            const a = [...names].sort().join(',');
            const b = [...returned].sort().join(',');
            if (a !== b)
              report(`the scope returns { ${returned.join(', ')} } but the file offers { ${names.join(', ')} }`, id);
          }
        } else if (id.type !== 'Identifier') {
          report('one name or one record of names is offered', id);
        }
      },
    };
  },
};

const plugin = { rules: { 'one-declaration': oneDeclaration } };

const checks = {
  ...js.configs.recommended.rules,
  'no-undef': 'error',
  'no-redeclare': ['error', { builtinGlobals: true }],
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
  'no-empty': ['error', { allowEmptyCatch: true }],
  // The XLSX writer and its tests name the control characters that XML cannot hold.
  'no-control-regex': 'off',
};

// The interface's own objects live in its function scope and may shadow a browser global (FileList).
const interfaceNames = new Set(layout.filter((f) => f.section === 'interface').flatMap((f) => f.offers));
const browser = Object.fromEntries(Object.entries(globals.browser).filter(([n]) => !interfaceNames.has(n)));
const environment = {
  domain: { TextDecoder: 'readonly', TextEncoder: 'readonly' },
  interface: browser,
  watchdog: globals.browser,
};

const pageFiles = layout.map((f) => {
  const given = Object.fromEntries(
    (f.uses || []).filter((n) => f.visible.includes(n) || n in EXTERNAL).map((n) => [n, 'readonly']),
  );
  return {
    files: [`page/app/${f.name}`],
    plugins: { layout: plugin },
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'script',
      globals: { ...globals.es2024, ...environment[f.section], ...given },
    },
    rules: {
      ...checks,
      'layout/one-declaration': ['error', f],
      // A file's own top-level name is global in the joined script; it is defined once, here.
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none', vars: 'local' }],
    },
  };
});

export default [
  { ignores: ['build/**', 'node_modules/**', 'page/pdf*.mjs'] },
  ...pageFiles,
  {
    files: ['page/boot.mjs'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.browser },
    rules: checks,
  },
  {
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', 'tools/**/*.mjs', 'eslint.config.mjs'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.node } },
    rules: checks,
  },
  {
    // Functions these tests hand to the browser run in the page.
    files: ['tests/browser/**/*.mjs', 'tools/screenshots.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
