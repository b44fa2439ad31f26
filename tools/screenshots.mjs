// Writes PNG screenshots of the page for a person to look at (not a test): every view in light and dark,
// Russian and English, 1280 and 560 px wide, to build/screenshots/<view>-<theme>-<lang>-<width>.png.
//
//   node tools/screenshots.mjs            all views (build the Linux program first: the page is served by it)
//   node tools/screenshots.mjs results    only the views whose name contains "results"
//
// Views live in tools/screenshots/*.mjs, one file per part of the page, each exporting a list of
//   { name, mode?: 'program' | 'web', print?: true, async prepare(page, kit) }
// `prepare` brings a freshly loaded page (settings already applied) into the state to show; `kit` offers
// dropFiles(page, selector, files) and repoRoot. 'program' (the default) is the page served by the real
// Host; 'web' the web version served at "localhost". A `print` view is printed to PDF by Chromium (as
// Ctrl+P would, with the page sizes the print styles ask for) and each sheet is drawn by poppler's
// pdftoppm into <view>-<theme>-<lang>-sheet-<N>.png; it is printed from the 1280 px window only.
import { mkdirSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser, startHost, startStatic, pageReady, dropFiles, repoRoot } from '../tests/browser/helpers.mjs';

const OUT = join(repoRoot, 'build', 'screenshots');
const THEMES = ['light', 'dark'];
const LANGS = ['ru', 'en'];
const WIDTHS = [1280, 560];

async function loadViews() {
  const dir = join(repoRoot, 'tools', 'screenshots');
  const views = [];
  for (const file of readdirSync(dir)
    .filter((n) => n.endsWith('.mjs'))
    .sort()) {
    const mod = await import(pathToFileURL(join(dir, file)).href);
    for (const v of mod.default) views.push({ mode: 'program', ...v, file });
  }
  return views;
}

// The sheets of a printed PDF as PNG files (pdftoppm, 60 dots per inch); returns their paths.
function printSheets(pdf, view, theme, lang) {
  const stem = `${view.name}-${theme}-${lang}-sheet`;
  for (const old of readdirSync(OUT).filter((n) => n.startsWith(stem))) rmSync(join(OUT, old));
  const file = join(OUT, `${view.name}-${theme}-${lang}.pdf`);
  writeFileSync(file, pdf);
  execFileSync('pdftoppm', ['-png', '-r', '60', file, join(OUT, stem)]);
  rmSync(file);
  return readdirSync(OUT)
    .filter((n) => n.startsWith(stem) && n.endsWith('.png'))
    .sort()
    .map((n) => join(OUT, n));
}

async function main() {
  const filter = process.argv[2] || '';
  const views = (await loadViews()).filter((v) => v.name.includes(filter));
  if (!views.length) throw new Error(`no view matches "${filter}"`);
  mkdirSync(OUT, { recursive: true });
  const browser = await launchBrowser();
  // A support address on which nothing answers: the form is usable and a message is refused as offline.
  const host = await startHost({ env: { BRANTELO_SUPPORT_URL: 'http://127.0.0.1:9' } });
  const web = await startStatic();
  const kit = { dropFiles, repoRoot };
  const written = [];
  try {
    // One window of the program: its session cookie serves every later load in this context. It stays
    // open to the end, so that the program, which ends a while after its last window, waits for every view.
    const program = await browser.newContext();
    const first = await program.newPage();
    await first.goto(host.url, { waitUntil: 'load' });
    const webContext = await browser.newContext();

    for (const view of views) {
      for (const theme of THEMES) {
        for (const lang of LANGS) {
          for (const width of view.print ? WIDTHS.slice(0, 1) : WIDTHS) {
            const context = view.mode === 'web' ? webContext : program;
            const page = await context.newPage();
            await page.setViewportSize({ width, height: 900 });
            await page.emulateMedia({ colorScheme: theme, reducedMotion: 'reduce' });
            const base = view.mode === 'web' ? web.url : `http://127.0.0.1:${host.port}/`;
            await page.goto(base, { waitUntil: 'load' });
            // The settings as the page would store them, then a fresh load with them.
            await page.evaluate(
              async ({ theme, lang, web }) => {
                localStorage.removeItem('qvr-tab');
                if (web) localStorage.setItem('qvr-prefs', JSON.stringify({ theme, size: 'm', lang, calc: '' }));
                else await fetch(`/prefs?theme=${theme}&size=m&lang=${lang}&calc=`, { method: 'POST' });
              },
              { theme, lang, web: view.mode === 'web' },
            );
            await page.reload({ waitUntil: 'load' });
            await pageReady(page);
            if (view.prepare) await view.prepare(page, kit);
            await page.waitForTimeout(150);
            if (view.print) {
              written.push(
                ...printSheets(await page.pdf({ preferCSSPageSize: true, printBackground: true }), view, theme, lang),
              );
              await page.close();
              continue;
            }
            const path = join(OUT, `${view.name}-${theme}-${lang}-${width}.png`);
            await page.screenshot({ path, fullPage: true });
            written.push(path);
            await page.close();
          }
        }
      }
    }
  } finally {
    await browser.close();
    await host.stop();
    await web.close();
  }
  console.log(`screenshots: ${written.length} PNG files in ${OUT}`);
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e);
    process.exit(1);
  },
);
