// Shared set-up of the browser tests: Debian's Chromium through playwright-core, the real Host (from
// tests/host/harness.mjs: a home and data folder of its own, removed when the test that started it ends;
// the program named by BRANTELO_HOST), the web
// version served by a static file server of our own at "localhost", the axe-core check, and dropping
// files that the page itself builds.
//
//   const shared = forAllTests({ browser: launchBrowser });               // one Chromium for the file
//   const { host, page, problems } = await openProgram(shared.browser, { t });  // closed after test t
//   const web = await startStatic();  await page.goto(web.url);           // the web version
//   assert.deepEqual(await axeViolations(page), []);
//
// The Windows program runs under wine when BRANTELO_HOST names it (see settings_wine.test.mjs): set the
// variable before this module is first imported.
import { before, after } from 'node:test';
import http from 'node:http';
import { readFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';
import { startHost, sleep, waitFor, repoRoot, isWine, slow, hostProgram, hostPath } from '../host/harness.mjs';
import { appJs } from '../../tools/page.mjs';

export { startHost, sleep, waitFor, repoRoot, isWine, slow, hostProgram };

export const CHROMIUM = '/usr/bin/chromium';

// The file name the Linux Host saves a workbook under for the name the page asks for: at most 120 code
// points of the base name, fewer where the name and its temporary suffix (21 bytes) would pass the file
// system's 255 bytes.
export function savedName(base, ext = '.xlsx') {
  const kept = Array.from(base).slice(0, 120);
  while (Buffer.byteLength(kept.join('') + ext) + 21 > 255) kept.pop();
  return kept.join('') + ext;
}
export const WINDOWS_PROGRAM = join(repoRoot, 'build', 'windows', 'Brantelo.exe');
export const hasWindowsProgram = () => existsSync(WINDOWS_PROGRAM);

export function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', ...extraArgs],
  });
}

// What the tests of a file share: each maker's result, made in order before the first test and closed
// (its close()) in the opposite order after the last. Returns the record they are kept in:
//   const shared = forAllTests({ browser: launchBrowser, web: startStatic });  ...  shared.browser
export function forAllTests(makers) {
  const shared = {};
  const names = Object.keys(makers);
  before(async () => {
    for (const name of names) shared[name] = await makers[name]();
  });
  after(async () => {
    for (const name of names.reverse()) await shared[name]?.close();
  });
  return shared;
}

// Collects what should never happen on a page: console errors, uncaught errors, CSP violations.
// `ignore` lists patterns of console texts that a test expects (e.g. a missing prefs.js on the web).
export async function watch(context, page, { ignore = [] } = {}) {
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  const problems = [];
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const text = m.text();
    if (ignore.some((re) => re.test(text) || re.test(m.location()?.url || ''))) return;
    problems.push(`console: ${text}`);
  });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  return problems;
}

// Waits until the interface has started (the tab bar carries its state and the settings are applied).
export async function pageReady(page) {
  await page.waitForFunction(
    () => document.documentElement.hasAttribute('data-size') && document.querySelector('[aria-pressed="true"]'),
    null,
    { timeout: 20_000 * slow },
  );
}

// The environment that makes a new Host use the data folder (preferences, updates) of `host`.
export function sameDataEnv(host) {
  const parent = dirname(host.dirs.data);
  return isWine ? { LocalAppData: hostPath(parent) } : { XDG_DATA_HOME: parent };
}

// Starts a Host (unless one is given) and opens its window's page in a new browser context; init(context,
// page), when given, runs before the page is opened; with `t` (a test's context) it is all closed after
// that test.
// Returns { host, context, page, problems, close() }.
export async function openProgram(browser, { host, contextOptions = {}, hostOptions = {}, init, t } = {}) {
  const ownHost = !host;
  const h = host || (await startHost(hostOptions));
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const problems = await watch(context, page);
  if (init) await init(context, page);
  await page.goto(h.url, { waitUntil: 'load', timeout: 30_000 * slow });
  await pageReady(page);
  const opened = {
    host: h,
    context,
    page,
    problems,
    async close() {
      await context.close().catch(() => {});
      if (ownHost) await h.stop();
    },
  };
  if (t) t.after(() => opened.close());
  return opened;
}

// ---- the web version: the same files, served by a plain static server at "localhost"

const pdfjs = join(repoRoot, 'node_modules', 'pdfjs-dist', 'build');
const JS = 'text/javascript; charset=utf-8';

// The six page files as the Host serves them, by path.
export function pageFiles() {
  return {
    '/': ['text/html; charset=utf-8', readFileSync(join(repoRoot, 'page', 'index.html'))],
    '/app.css': ['text/css; charset=utf-8', readFileSync(join(repoRoot, 'page', 'app.css'))],
    '/app.js': [JS, Buffer.from(appJs(), 'utf8')],
    '/boot.mjs': [JS, readFileSync(join(repoRoot, 'page', 'boot.mjs'))],
    '/pdf.min.mjs': [JS, readFileSync(join(pdfjs, 'pdf.min.mjs'))],
    '/pdf.worker.min.mjs': [JS, readFileSync(join(pdfjs, 'pdf.worker.min.mjs'))],
  };
}

// Serves the page files (plus `extra`: path -> [type, bytes]) on 127.0.0.1; the page is opened as
// http://localhost:PORT/ so that it runs as the web version. There is no prefs.js here, as on any web
// site. Returns { url, port, requests, close() }.
// `headers` are added to every response.
export async function startStatic({ extra = {}, files = pageFiles(), headers = {} } = {}) {
  const table = { ...files, ...extra };
  const requests = [];
  const server = http.createServer((req, res) => {
    const path = new URL(req.url, 'http://localhost').pathname;
    requests.push(`${req.method} ${path}`);
    const hit = table[path];
    if (!hit || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': hit[0], 'Cache-Control': 'no-store', ...headers });
    res.end(req.method === 'HEAD' ? undefined : hit[1]);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const port = server.address().port;
  return {
    url: `http://localhost:${port}/`,
    port,
    requests,
    close: () => new Promise((r) => server.close(r)),
  };
}

// A web-version console error that is expected: the web site has no prefs.js.
export const WEB_IGNORE = [/prefs\.js/, /Failed to load resource.*404/];

// Opens the web version in a new context. Returns { context, page, problems }.
export async function openWeb(browser, url, { contextOptions = {}, init } = {}) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const problems = await watch(context, page, { ignore: WEB_IGNORE });
  if (init) await init(context, page);
  await page.goto(url, { waitUntil: 'load' });
  await pageReady(page);
  return { context, page, problems };
}

// ---- accessibility

const AXE = join(repoRoot, 'node_modules', 'axe-core', 'axe.min.js');

// The violations of any impact (minor, moderate, serious, critical), as short texts (empty when there are
// none). The script is evaluated through the browser's debugging interface, which the page's content
// security policy (no inline scripts) does not cover.
export async function axeViolations(page, { include } = {}) {
  return (await axeRun(page, include)).map((v) => `${v.impact} ${v.id}: ${v.help} [${v.nodes.join(', ')}]`);
}

// Only the violations of serious or critical impact.
export async function axeSerious(page, { include } = {}) {
  return (await axeRun(page, include))
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.impact} ${v.id}: ${v.help} [${v.nodes.join(', ')}]`);
}

async function axeRun(page, include) {
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(readFileSync(AXE, 'utf8'));
  // Colours are read once every transition has ended: a button that has just been pressed is still
  // changing its colours, and a contrast read halfway is none the page shows for long.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => {})),
    ),
  );
  const result = await page.evaluate(async (sel) => {
    const r = await window.axe.run(sel ? document.querySelector(sel) : document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 5),
    }));
  }, include || null);
  return result;
}

// ---- files made in the page

// Drops files on the element that `selector` names. `files` are { name, text?, size?, type? }: the
// content is `text`, or `size` bytes of "x" (built in the page, never on disk). Returns nothing.
export async function dropFiles(page, selector, files) {
  await page.evaluate(
    ({ selector, files }) => {
      const target = document.querySelector(selector);
      if (!target) throw new Error(`nothing matches ${selector}`);
      const dt = new DataTransfer();
      for (const f of files) {
        const body = f.text !== undefined ? [f.text] : [new Uint8Array(f.size || 0).fill(120)];
        dt.items.add(new File(body, f.name, { type: f.type || '' }));
      }
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }
    },
    { selector, files },
  );
}

// The Host's prefs.js as the page gets it (the script's object), read with the page's cookie.
export async function hostPrefs(page) {
  return page.evaluate(async () => {
    const text = await (await fetch('/prefs.js', { credentials: 'same-origin' })).text();
    const m = /^window\.QVR_PREFS=(\{[^}]*\});/.exec(text);
    return m ? JSON.parse(m[1]) : null;
  });
}

// Waits until the status line with this id is shown with a text that `pattern` matches.
export async function statusShown(page, id, pattern, timeout = 30_000) {
  await page.waitForFunction(
    ([id, source, flags]) => {
      const el = document.getElementById(id);
      return el && !el.hidden && new RegExp(source, flags).test(el.textContent);
    },
    [id, pattern.source, pattern.flags],
    { timeout },
  );
}

// The POST requests the page makes to `path` from now on, in a list that grows as they are made.
export function postsTo(page, path) {
  const posts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && new URL(r.url()).pathname === path) posts.push(r);
  });
  return posts;
}

// Opens the settings menu (when it is closed) and returns its panel's locator.
export async function openMenu(page) {
  if ((await page.getAttribute('#setbtn', 'aria-expanded')) !== 'true') await page.click('#setbtn');
  return page.locator('#setmenu');
}

// Makes the browser report these preferred languages (navigator.languages), e.g. "en-US,ru".
export async function preferLanguages(page, list) {
  const cdp = await page.context().newCDPSession(page);
  const userAgent = await page.evaluate(() => navigator.userAgent);
  await cdp.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: list });
}

// Every fixed text of the page as the user meets it: inner markup of the two-language elements, the
// tooltips, accessible names and placeholders, and the visible text. For comparing languages.
export function textSnapshot(page) {
  return page.evaluate(() => {
    const out = [];
    document.querySelectorAll('[data-en]').forEach((el, i) => out.push(`html ${i} ${el.innerHTML}`));
    for (const attr of ['aria-label', 'title', 'placeholder']) {
      document.querySelectorAll(`[${attr}]`).forEach((el, i) => out.push(`${attr} ${i} ${el.getAttribute(attr)}`));
    }
    out.push(`text ${document.body.innerText}`);
    return out;
  });
}
