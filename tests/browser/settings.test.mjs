// The settings in the program's window: the language rule, the two languages, the theme, the text size,
// and their round trip through the Host (prefs.js after a restart on the same data folder). The program
// under test comes from BRANTELO_HOST; settings_wine.test.mjs runs this file against the Windows program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  forAllTests,
  launchBrowser,
  openProgram,
  startHost,
  sameDataEnv,
  hostPrefs,
  openMenu,
  preferLanguages,
  textSnapshot,
  waitFor,
  sleep,
} from './helpers.mjs';

const KICKER_RU = 'Плавание · отчёт главного секретаря';
const KICKER_EN = 'Swimming · chief secretary’s report';

const shared = forAllTests({ browser: launchBrowser });

const kicker = (page) => page.textContent('.kicker');
const pressed = (page, sel) => page.getAttribute(sel, 'aria-pressed');
const rootAttr = (page, name) => page.evaluate((n) => document.documentElement.getAttribute(n), name);
const bg = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
const LIGHT_BG = 'rgb(244, 247, 248)';
const DARK_BG = 'rgb(13, 23, 29)';

test('the language follows the browser when none is chosen: Russian anywhere in the list wins', async (t) => {
  const cases = [
    { languages: 'en-US,ru', lang: 'ru' },
    { languages: 'de', lang: 'en' },
    { languages: 'RU-ru', lang: 'ru' },
  ];
  for (const c of cases) {
    // One launch key opens one window: each case gets its own Host.
    const o = await openProgram(shared.browser, { init: (_, page) => preferLanguages(page, c.languages) });
    t.after(() => o.close());
    assert.deepEqual(await o.page.evaluate(() => navigator.languages.join(',')), c.languages);
    assert.equal(await rootAttr(o.page, 'lang'), c.lang, c.languages);
    assert.equal(await kicker(o.page), c.lang === 'en' ? KICKER_EN : KICKER_RU);
    assert.equal(await o.page.isVisible('#enhint'), c.lang === 'en', 'the English-only hint');
    assert.equal(await pressed(o.page, `[data-set-lang="${c.lang}"]`), 'true');
    // Nothing was chosen, so nothing was stored.
    assert.equal((await hostPrefs(o.page)).lang, '');
    assert.deepEqual(o.problems, []);
  }
});

test('English and back restores every fixed text, tooltip, accessible name and placeholder exactly', async (t) => {
  const o = await openProgram(shared.browser, { init: (_, page) => preferLanguages(page, 'ru-RU') });
  t.after(() => o.close());
  const { page } = o;
  // A field added after the start, as later parts of the page do: its Russian is kept the first time.
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.id = 'probefield';
    input.placeholder = 'Пример';
    input.setAttribute('data-en-placeholder', 'Sample');
    input.setAttribute('aria-label', 'Поле');
    input.setAttribute('data-en-aria-label', 'Field');
    document.querySelector('.head-text').append(input);
  });
  await openMenu(page);
  const russian = await textSnapshot(page);
  assert.ok(russian.some((l) => l.includes('Размер текста')));

  await page.click('[data-set-lang="en"]');
  assert.equal(await rootAttr(page, 'lang'), 'en');
  assert.equal(await kicker(page), KICKER_EN);
  assert.equal(await page.getAttribute('#probefield', 'placeholder'), 'Sample');
  assert.equal(await page.getAttribute('#probefield', 'aria-label'), 'Field');
  assert.equal(await page.getAttribute('#setbtn', 'aria-label'), 'Settings');
  assert.equal(await page.getAttribute('[data-set-size="xl"]', 'title'), 'Extra large');
  assert.equal(await page.textContent('[data-set-size="s"]'), 'A', 'the Latin letter in English');
  assert.equal(await page.textContent('#tab-roster .tabsub'), 'HTML → items 7 and 8');
  assert.ok(await page.isVisible('#enhint'));
  // Every two-language element shows its English text; the language buttons stay as they are.
  const untranslated = await page.evaluate(
    () =>
      [...document.querySelectorAll('[data-en]')].filter((el) => el.innerHTML !== el.getAttribute('data-en')).length,
  );
  assert.equal(untranslated, 0);
  assert.equal(await page.textContent('[data-set-lang="ru"]'), 'Русский');
  assert.equal(await page.getAttribute('[data-set-lang="ru"]', 'lang'), 'ru');
  assert.equal(await page.getAttribute('[data-set-lang="en"]', 'lang'), 'en');
  assert.equal(await pressed(page, '[data-set-lang="en"]'), 'true');
  assert.equal(await pressed(page, '[data-set-lang="ru"]'), 'false');
  assert.equal(await page.getAttribute('#setbtn', 'aria-expanded'), 'true', 'the menu stays open');

  await page.click('[data-set-lang="ru"]');
  assert.deepEqual(await textSnapshot(page), russian);
  assert.equal(await page.textContent('[data-set-size="s"]'), 'А', 'the Cyrillic letter in Russian');
  assert.equal(await rootAttr(page, 'lang'), 'ru');
  assert.equal(await page.title(), 'Brantelo');
  await waitFor(async () => (await hostPrefs(page)).lang === 'ru');
  assert.equal((await hostPrefs(page)).lang, 'ru');
  assert.deepEqual(o.problems, []);
});

test('the theme follows a dark system until one is chosen; "Светлая" on a dark system gives light', async (t) => {
  const dark = await openProgram(shared.browser, {
    contextOptions: { colorScheme: 'dark' },
    init: (_, page) => preferLanguages(page, 'ru'),
  });
  t.after(() => dark.close());
  const { page } = dark;
  assert.equal(await rootAttr(page, 'data-theme'), null);
  assert.equal(await bg(page), DARK_BG);
  assert.equal(await pressed(page, '[data-set-theme="dark"]'), 'true');
  assert.equal(await pressed(page, '[data-set-theme="light"]'), 'false');
  await openMenu(page);
  await page.click('text=Светлая');
  assert.equal(await rootAttr(page, 'data-theme'), 'light');
  assert.equal(await bg(page), LIGHT_BG);
  assert.equal(await pressed(page, '[data-set-theme="light"]'), 'true');
  assert.equal(await pressed(page, '[data-set-theme="dark"]'), 'false');
  await waitFor(async () => (await hostPrefs(page)).theme === 'light');
  assert.deepEqual(await hostPrefs(page), { theme: 'light', size: 'm', lang: 'ru', calc: '' });

  // On a light system: the light button is pressed; "Тёмная" gives dark and says so to the browser.
  const light = await openProgram(shared.browser, { contextOptions: { colorScheme: 'light' } });
  t.after(() => light.close());
  assert.equal(await bg(light.page), LIGHT_BG);
  assert.equal(await pressed(light.page, '[data-set-theme="light"]'), 'true');
  await openMenu(light.page);
  await light.page.click('[data-set-theme="dark"]');
  assert.equal(await bg(light.page), DARK_BG);
  assert.equal(await light.page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
  assert.equal(await pressed(light.page, '[data-set-theme="dark"]'), 'true');
  assert.deepEqual(dark.problems, []);
  assert.deepEqual(light.problems, []);
});

test('a text size stores the language in use too, and both come back after a restart of the Host', async (t) => {
  const first = await openProgram(shared.browser, { init: (_, page) => preferLanguages(page, 'de-DE') });
  t.after(() => first.close());
  assert.equal(await rootAttr(first.page, 'lang'), 'en');
  const rem = () => first.page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).fontSize));
  assert.equal(await rem(), 15);
  await openMenu(first.page);
  await first.page.click('[data-set-size="l"]');
  assert.equal(await rootAttr(first.page, 'data-size'), 'l');
  assert.equal(await rem(), 15 * 1.15);
  assert.equal(await pressed(first.page, '[data-set-size="l"]'), 'true');
  assert.equal(await pressed(first.page, '[data-set-size="m"]'), 'false');
  await waitFor(async () => (await hostPrefs(first.page)).size === 'l');
  assert.deepEqual(await hostPrefs(first.page), { theme: '', size: 'l', lang: 'en', calc: '' });
  await first.close();

  // A new run on the same data folder, now on a Russian system: the stored English stays.
  const host = await startHost({ env: sameDataEnv(first.host) });
  t.after(() => host.stop());
  const second = await openProgram(shared.browser, { host, init: (_, page) => preferLanguages(page, 'ru-RU') });
  t.after(() => second.close());
  assert.equal(await rootAttr(second.page, 'lang'), 'en');
  assert.equal(await rootAttr(second.page, 'data-size'), 'l');
  assert.equal(await kicker(second.page), KICKER_EN);
  assert.equal(await pressed(second.page, '[data-set-size="l"]'), 'true');
  assert.equal(
    await second.page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).fontSize)),
    17.25,
  );
  assert.deepEqual(second.problems, []);
});

test('ten quick changes go one request at a time, and the last one is what a restarted Host has', async (t) => {
  // The first record is held on its way until the other nine changes are made.
  let release;
  const held = new Promise((r) => {
    release = r;
  });
  const sent = [];
  const first = await openProgram(shared.browser, {
    init: async (context, page) => {
      await preferLanguages(page, 'ru');
      await context.route(
        (url) => url.pathname === '/prefs',
        async (route) => {
          sent.push(new URL(route.request().url()).search);
          if (sent.length === 1) await held;
          await route.continue();
        },
      );
    },
  });
  t.after(() => first.close());
  const { page } = first;
  await openMenu(page);
  const changes = [
    '[data-set-size="l"]',
    '[data-set-lang="en"]',
    '[data-set-theme="dark"]',
    '[data-set-size="s"]',
    '[data-set-lang="ru"]',
    '[data-set-theme="light"]',
    '[data-set-size="xl"]',
    '[data-set-theme="dark"]',
    '[data-set-lang="en"]',
    '[data-set-size="xl"]',
  ];
  await page.click(changes[0]);
  await waitFor(() => sent.length === 1);
  // The other nine, each in a task of its own, as quick clicks are.
  await page.evaluate(async (selectors) => {
    for (const sel of selectors) {
      document.querySelector(sel).click();
      await new Promise((r) => setTimeout(r, 0));
    }
  }, changes.slice(1));
  const last = { theme: 'dark', size: 'xl', lang: 'en', calc: '' };
  assert.equal(await rootAttr(page, 'data-size'), 'xl');
  assert.equal(await rootAttr(page, 'lang'), 'en');
  await sleep(300);
  assert.deepEqual(sent, ['?theme=&size=l&lang=ru&calc='], 'nothing more while the first is on its way');

  release();
  await waitFor(async () => (await hostPrefs(page)).size === 'xl');
  assert.deepEqual(await hostPrefs(page), last);
  assert.deepEqual(
    sent,
    ['?theme=&size=l&lang=ru&calc=', '?theme=dark&size=xl&lang=en&calc='],
    'then the newest, once',
  );
  assert.deepEqual(first.problems, []);
  await first.close();

  const host = await startHost({ env: sameDataEnv(first.host) });
  t.after(() => host.stop());
  assert.equal(
    readFileSync(join(first.host.dirs.data, 'prefs.txt'), 'utf8'),
    'theme=dark\nsize=xl\nlang=en\ncalc=\nsupport_last=0\n',
  );
  const second = await openProgram(shared.browser, { host, init: (_, p) => preferLanguages(p, 'ru') });
  t.after(() => second.close());
  assert.deepEqual(await hostPrefs(second.page), last);
  assert.equal(await rootAttr(second.page, 'lang'), 'en');
  assert.equal(await rootAttr(second.page, 'data-size'), 'xl');
  assert.equal(await rootAttr(second.page, 'data-theme'), 'dark');
  assert.deepEqual(second.problems, []);
});

test('stored values outside the allowed sets are ignored field by field', async (t) => {
  const sent = [];
  const o = await openProgram(shared.browser, {
    init: async (context, page) => {
      await preferLanguages(page, 'ru');
      // The Host itself only ever stores allowed values: the odd ones come through a rewritten prefs.js.
      await context.route('**/prefs.js', (route) =>
        route.fulfill({
          contentType: 'text/javascript; charset=utf-8',
          body: 'window.QVR_PREFS={"theme":"blue","size":"huge","lang":"en","calc":"t"};',
        }),
      );
      page.on('request', (r) => {
        if (new URL(r.url()).pathname === '/prefs') sent.push(new URL(r.url()).search);
      });
    },
  });
  t.after(() => o.close());
  const { page } = o;
  assert.equal(await rootAttr(page, 'data-theme'), null, 'theme "blue" ignored');
  assert.equal(await rootAttr(page, 'data-size'), 'm', 'size "huge" ignored');
  assert.equal(await rootAttr(page, 'lang'), 'en', 'the stored language taken');
  await openMenu(page);
  await page.click('[data-set-theme="dark"]');
  await waitFor(() => sent.length > 0);
  // Sent unencoded, as the fixed sets need no encoding; the stored calc was kept.
  assert.deepEqual(sent, ['?theme=dark&size=m&lang=en&calc=t']);
  assert.deepEqual(o.problems, []);
});
