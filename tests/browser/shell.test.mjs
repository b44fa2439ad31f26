// The page shell in the program's window and in the web version: the settings menu, copy buttons,
// window-wide drops, the look of the tab bar and the settings button, the web version's storage and
// hidden program parts, and an accessibility check in both themes and languages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  forAllTests,
  launchBrowser,
  openProgram,
  openWeb,
  startStatic,
  axeViolations,
  dropFiles,
  openMenu,
  preferLanguages,
  waitFor,
  sleep,
} from './helpers.mjs';

const shared = forAllTests({ browser: launchBrowser, web: startStatic });

const focusedId = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
const expanded = (page) => page.getAttribute('#setbtn', 'aria-expanded');

test('the settings menu: opened by its button only, closed by a click outside and by Escape', async (t) => {
  const o = await openProgram(shared.browser, { init: (_, page) => preferLanguages(page, 'ru') });
  t.after(() => o.close());
  const { page } = o;
  assert.equal(await expanded(page), 'false', 'closed at start');
  assert.ok(await page.isHidden('#setmenu'));
  const box = await page.locator('#setbtn').boundingBox();
  assert.ok(box.height >= 44, `the button is ${box.height} px high`);

  await page.click('#setbtn');
  assert.equal(await expanded(page), 'true');
  assert.ok(await page.isVisible('#setmenu'));
  // A click inside the menu leaves it open; a click outside closes it.
  await page.click('[data-set-size="s"]');
  assert.equal(await expanded(page), 'true');
  await page.click('.lead');
  assert.equal(await expanded(page), 'false');
  assert.ok(await page.isHidden('#setmenu'));

  // The button toggles it; Escape closes it and gives the focus back to the button.
  await page.click('#setbtn');
  await page.click('#setbtn');
  assert.equal(await expanded(page), 'false');
  await page.click('#setbtn');
  await page.focus('[data-set-lang="en"]');
  await page.keyboard.press('Escape');
  assert.equal(await expanded(page), 'false');
  assert.equal(await focusedId(page), 'setbtn');

  // With a modal dialog open, Escape belongs to the dialog.
  await page.click('#setbtn');
  await page.evaluate(() => {
    const d = document.createElement('dialog');
    d.id = 'testdialog';
    d.innerHTML = '<button type="button">x</button>';
    document.body.append(d);
    d.showModal();
    d.addEventListener('cancel', (e) => e.preventDefault());
  });
  await page.keyboard.press('Escape');
  assert.equal(await expanded(page), 'true');
  await page.evaluate(() => document.getElementById('testdialog').close());

  // The panel: right-aligned under the button, at most 380 px wide, scrolling when the window is low.
  const panel = await page.locator('#setmenu').boundingBox();
  const button = await page.locator('#setbtn').boundingBox();
  assert.ok(Math.abs(panel.x + panel.width - (button.x + button.width)) < 1, 'aligned to the right edge');
  assert.ok(panel.y >= button.y + button.height);
  assert.ok(panel.width <= 380);
  await page.setViewportSize({ width: 340, height: 300 });
  const small = await page.evaluate(() => {
    const m = document.getElementById('setmenu');
    return {
      width: m.getBoundingClientRect().width,
      height: m.clientHeight,
      scroll: m.scrollHeight,
      oy: getComputedStyle(m).overflowY,
    };
  });
  assert.ok(small.width <= 340 - 32, `width ${small.width}`);
  assert.ok(small.height <= 300 - 110 + 1, `height ${small.height}`);
  assert.ok(small.scroll > small.height && small.oy === 'auto', 'it scrolls');

  // The help section and its button are there in the program.
  assert.ok(await page.isVisible('#supportbtn'));
  assert.equal(await page.textContent('#supportbtn'), 'Техподдержка: сообщить о проблеме');
  assert.deepEqual(o.problems, []);
});

test('copy buttons with the clipboard granted: copied, the toast of the pane, cleared after three seconds', async (t) => {
  const o = await openProgram(shared.browser, {
    init: (_, page) => preferLanguages(page, 'ru'),
  });
  t.after(() => o.close());
  const { page, context } = o;
  // Copy buttons as the tabs have them, one in each pane; the panes' own toasts report.
  await page.evaluate(() => {
    const add = (pane, suffix) => {
      const box = document.createElement('div');
      box.innerHTML =
        `<p id="sample${suffix}">МСМК 0 (0), КМС 1 (3) ${suffix}</p>` +
        `<button type="button" id="copy${suffix}" data-copy="sample${suffix}">Копировать</button>`;
      document.getElementById(pane).append(box);
    };
    add('pane-pdf', '');
    add('pane-roster', '2');
  });
  const origin = new URL(page.url()).origin;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await page.click('#copy');
  await waitFor(() => page.textContent('#toast'));
  assert.equal(await page.textContent('#toast'), 'Скопировано');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'МСМК 0 (0), КМС 1 (3) ');
  await page.click('#tab-roster');
  await page.click('#copy2');
  await waitFor(() => page.textContent('#toast2'));
  assert.equal(await page.textContent('#toast2'), 'Скопировано');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'МСМК 0 (0), КМС 1 (3) 2');

  // The toast clears itself after three seconds; a new text restarts the wait.
  await sleep(2_000);
  await page.click('#copy2');
  const second = Date.now();
  await sleep(1_500);
  const shown = await page.textContent('#toast2');
  // Past the first text's three seconds; checked only while the second's are surely not over.
  if (Date.now() - second < 2_800) assert.equal(shown, 'Скопировано');
  await waitFor(async () => (await page.textContent('#toast2')) === '', 4_000);
  assert.equal(await page.textContent('#toast2'), '');

  assert.deepEqual(o.problems, []);
});

test('copy buttons when the clipboard is refused: the text is selected and the toast says so', async (t) => {
  // A site that forbids clipboard writes: the browser itself refuses.
  const strict = await startStatic({ headers: { 'Permissions-Policy': 'clipboard-write=()' } });
  t.after(() => strict.close());
  const { context, page, problems } = await openWeb(shared.browser, strict.url, {
    init: (_, page) => preferLanguages(page, 'ru'),
  });
  t.after(() => context.close());
  await page.evaluate(() => {
    for (const [pane, suffix] of [
      ['pane-pdf', ''],
      ['pane-roster', '2'],
    ]) {
      const box = document.createElement('div');
      box.innerHTML =
        `<p id="sample${suffix}">строка ${suffix || 1}</p>` +
        `<button type="button" id="copy${suffix}" data-copy="sample${suffix}">Копировать</button>`;
      document.getElementById(pane).append(box);
    }
  });
  await page.click('#copy');
  await waitFor(() => page.textContent('#toast'));
  assert.equal(await page.textContent('#toast'), 'Выделено — нажмите Ctrl+C');
  assert.equal(await page.evaluate(() => String(getSelection())), 'строка 1');
  await page.click('#setbtn');
  await page.click('[data-set-lang="en"]');
  await page.keyboard.press('Escape');
  await page.click('#tab-roster');
  await page.click('#copy2');
  await waitFor(() => page.textContent('#toast2'));
  assert.equal(await page.textContent('#toast2'), 'Selected — press Ctrl+C');
  assert.equal(await page.textContent('#toast'), 'Выделено — нажмите Ctrl+C', 'the other toast is left alone');
  assert.equal(await page.evaluate(() => String(getSelection())), 'строка 2');
  // The browser reports the refusal itself; nothing else went wrong.
  assert.deepEqual(
    problems.filter((p) => !/Permissions policy violation: The Clipboard API/.test(p)),
    [],
  );
});

test('the served page: a PDF dropped on the roster pane shows the results tab; the tab survives a reload', async (t) => {
  const o = await openProgram(shared.browser);
  t.after(() => o.close());
  const { page } = o;
  await page.click('#tab-roster');
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  assert.equal(await page.getAttribute('#pane-pdf', 'hidden'), '');
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelector('#tab-roster[aria-selected="true"]'));
  assert.equal(await page.getAttribute('#pane-roster', 'hidden'), null);
  assert.equal(await page.evaluate(() => localStorage.getItem('qvr-tab')), 'tab-roster');

  // An update file in a drop: nothing else happens with that drop.
  await dropFiles(page, '#pane-roster', [
    { name: 'a.pdf', text: '%PDF-1.4' },
    { name: 'u.qvrupd', text: 'x' },
  ]);
  await sleep(300);
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  await dropFiles(page, '#pane-roster', [{ name: 'a.pdf', text: '%PDF-1.4' }]);
  await page.waitForFunction(() => document.querySelector('#tab-pdf[aria-selected="true"]'));
  assert.equal(await page.getAttribute('#pane-pdf', 'hidden'), null);
  assert.equal(await page.getAttribute('#pane-roster', 'hidden'), '');
  assert.equal(await page.evaluate(() => localStorage.getItem('qvr-tab')), 'tab-pdf');

  // Tabs by keyboard, as a tab list.
  await page.focus('#tab-pdf');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedId(page), 'tab-roster');
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  await page.keyboard.press('Home');
  assert.equal(await page.getAttribute('#tab-pdf', 'aria-selected'), 'true');
});

test('the look: the selected tab, its badge and bar; the lane rope; the title; text sizes and narrow windows', async (t) => {
  const o = await openProgram(shared.browser, { contextOptions: { viewport: { width: 1280, height: 900 } } });
  t.after(() => o.close());
  const { page } = o;
  const look = await page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      tabBorder: cs('#tab-pdf').borderTopColor,
      tabShadow: cs('#tab-pdf').boxShadow,
      otherShadow: cs('#tab-roster').boxShadow,
      badge: cs('#tab-pdf .badge').backgroundColor,
      badgeRadius: cs('#tab-pdf .badge').borderRadius,
      rope: [cs('.rope').height, cs('.rope').borderTopLeftRadius, cs('.rope').borderTopWidth],
      ropeImage: cs('.rope').backgroundImage,
      title: cs('.title').fontSize,
      wrap: document.querySelector('.wrap').getBoundingClientRect().width,
      body: [cs('body').fontSize, cs('body').lineHeight],
      setbtnRadius: cs('#setbtn').borderTopLeftRadius,
    };
  });
  assert.equal(look.tabBorder, 'rgb(10, 110, 138)');
  assert.match(look.tabShadow, /rgb\(10, 110, 138\) 0px -3px 0px 0px inset/);
  assert.equal(look.otherShadow, 'none');
  assert.equal(look.badge, 'rgb(10, 110, 138)');
  assert.equal(look.badgeRadius, '50%');
  assert.deepEqual(look.rope, ['6px', '3px', '1px']);
  assert.match(look.ropeImage, /repeating-linear-gradient/);
  assert.equal(look.title, '30px', 'the title at its largest');
  assert.ok(look.wrap <= 1040);
  assert.deepEqual(look.body, ['15px', '22.5px']);
  assert.match(look.setbtnRadius, /px/);

  await page.setViewportSize({ width: 560, height: 800 });
  const narrow = await page.evaluate(() => ({
    gap: getComputedStyle(document.querySelector('.head')).columnGap,
    title: getComputedStyle(document.querySelector('.title')).fontSize,
    overflow: document.documentElement.scrollWidth - innerWidth,
  }));
  assert.equal(narrow.gap, '10px');
  assert.equal(narrow.title, '22.4px', '4 % of the width');
  assert.ok(narrow.overflow <= 0, 'nothing sticks out sideways');
  await page.setViewportSize({ width: 400, height: 800 });
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.title')).fontSize), '22px');

  // Reduced motion switches transitions off.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.match(await page.evaluate(() => getComputedStyle(document.querySelector('.tab')).transitionDuration), /^0s/);
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.querySelector('.tab')).transitionDuration), '0s');

  // The window icon: an SVG in a data: address, the light accent colour.
  const icon = await page.getAttribute('link[rel="icon"]', 'href');
  const svg = decodeURIComponent(icon.replace(/^data:image\/svg\+xml,/, ''));
  assert.match(svg, /viewBox='0 0 64 64'/);
  assert.match(svg, /<rect width='64' height='64' rx='12' fill='#0a6e8a'\/>/);
  assert.equal((svg.match(/<path /g) || []).length, 3);
  assert.match(svg, /stroke='#fff'/);
});

test('the web version: settings in local storage, no help section, no footer, no requests to a program', async (t) => {
  const { context, page, problems } = await openWeb(shared.browser, shared.web.url, {
    init: (_, page) => preferLanguages(page, 'ru'),
  });
  t.after(() => context.close());
  const requested = [];
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  assert.equal(await page.evaluate(() => typeof window.QVR_PREFS), 'undefined');
  await openMenu(page);
  assert.ok(await page.isHidden('#helpsec'));
  assert.equal(await page.locator('#appfoot:visible').count(), 0);
  await page.click('[data-set-size="xl"]');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('qvr-prefs'))), {
    theme: '',
    size: 'xl',
    lang: 'ru',
    calc: '',
  });
  await page.click('[data-set-theme="dark"]');
  await page.click('[data-set-lang="en"]');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('qvr-prefs'))), {
    theme: 'dark',
    size: 'xl',
    lang: 'en',
    calc: '',
  });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.getAttribute('data-size') === 'xl');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
  assert.equal(await page.textContent('.kicker'), 'Swimming · chief secretary’s report');

  // Stored values are taken field by field; unreadable data is ignored.
  await page.evaluate(() =>
    localStorage.setItem('qvr-prefs', JSON.stringify({ theme: 'sepia', size: 's', lang: 'fr', calc: 'yt' })),
  );
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.getAttribute('data-size') === 's');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), null);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
  await page.evaluate(() => localStorage.setItem('qvr-prefs', '{not json'));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.getAttribute('data-size') === 'm');

  assert.deepEqual(
    requested.filter((p) => p === '/prefs' || p === '/events' || p === '/version' || p === '/support'),
    [],
  );
  assert.deepEqual(problems, []);
  assert.ok(shared.web.requests.includes('GET /prefs.js'), 'the page asked for prefs.js and went on without it');
});

for (const theme of ['light', 'dark']) {
  for (const lang of ['ru', 'en']) {
    test(`accessibility (axe-core), ${theme} theme, ${lang}, menu open: no serious or critical violation`, async (t) => {
      const o = await openProgram(shared.browser, {
        contextOptions: { colorScheme: theme },
        init: (_, page) => preferLanguages(page, lang),
      });
      t.after(() => o.close());
      await openMenu(o.page);
      assert.equal(await o.page.evaluate(() => document.documentElement.lang), lang);
      assert.deepEqual(await axeViolations(o.page), []);
      await o.page.click('.lead');
      assert.deepEqual(await axeViolations(o.page), []);
    });
  }
}

const TOKENS = {
  '--bg': ['#f4f7f8', '#0d171d'],
  '--surface': ['#ffffff', '#14222a'],
  '--ink': ['#12232e', '#e3edf1'],
  '--muted': ['#5a6d78', '#93a8b3'],
  '--line': ['#d6e0e4', '#263a45'],
  '--accent': ['#0a6e8a', '#4bb6d4'],
  '--accent-ink': ['#ffffff', '#062029'],
  '--rope': ['#d9482b', '#f07656'],
  '--good': ['#1e7a3c', '#6fd08f'],
  '--good-bg': ['#e5f3e9', '#163325'],
  '--warn': ['#8a5a00', '#f2c25c'],
  '--warn-bg': ['#fff3d6', '#3a2d10'],
  '--chip': ['#e9f1f4', '#1c2e38'],
};

test('every colour token in both themes: dark by the system unless "light", or by "dark"', async (t) => {
  const { context, page } = await openWeb(shared.browser, shared.web.url);
  t.after(() => context.close());
  const read = () =>
    page.evaluate((names) => {
      const cs = getComputedStyle(document.documentElement);
      return Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n).trim()]));
    }, Object.keys(TOKENS));
  const set = (i) => Object.fromEntries(Object.entries(TOKENS).map(([k, v]) => [k, v[i]]));
  const theme = (v) =>
    page.evaluate((v) => {
      if (v) document.documentElement.setAttribute('data-theme', v);
      else document.documentElement.removeAttribute('data-theme');
    }, v);
  const scheme = () => page.evaluate(() => getComputedStyle(document.documentElement).colorScheme);
  for (const [system, choice, dark] of [
    ['light', '', false],
    ['dark', '', true],
    ['dark', 'light', false],
    ['light', 'dark', true],
    ['dark', 'dark', true],
  ]) {
    await page.emulateMedia({ colorScheme: system });
    await theme(choice);
    assert.deepEqual(await read(), set(dark ? 1 : 0), `system ${system}, theme "${choice}"`);
    assert.equal(await scheme(), dark ? 'dark' : 'light');
  }
});

test('the focus shows a 2 px outline; a wrong stored tab and failing storage are ignored', async (t) => {
  const { context, page, problems } = await openWeb(shared.browser, shared.web.url, {
    init: (context) =>
      context.addInitScript(() => {
        localStorage.setItem('qvr-tab', 'setmenu');
        // Storage that refuses every write from now on.
        Storage.prototype.setItem = () => {
          throw new Error('storage refused');
        };
      }),
  });
  t.after(() => context.close());
  assert.equal(await page.getAttribute('#tab-pdf', 'aria-selected'), 'true', 'an id that is no tab is ignored');
  await page.keyboard.press('Tab');
  const outline = await page.evaluate(() => {
    const cs = getComputedStyle(document.activeElement);
    return [document.activeElement.id, cs.outlineStyle, cs.outlineWidth, cs.outlineColor];
  });
  assert.deepEqual(outline, ['setbtn', 'solid', '2px', 'rgb(10, 110, 138)']);
  await page.keyboard.press('Enter');
  await page.click('[data-set-size="xl"]');
  await page.keyboard.press('Escape');
  await page.click('#tab-roster');
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-size')), 'xl');
  assert.equal(await page.getAttribute('#tab-roster', 'aria-selected'), 'true');
  assert.deepEqual(problems, []);
});

test('the program: settings still apply when the Host no longer answers', async (t) => {
  const o = await openProgram(shared.browser);
  t.after(() => o.close());
  await o.host.stop();
  await openMenu(o.page);
  await o.page.click('[data-set-theme="dark"]');
  await o.page.click('[data-set-size="s"]');
  assert.equal(await o.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
  assert.equal(await o.page.evaluate(() => document.documentElement.getAttribute('data-size')), 's');
  assert.deepEqual(
    o.problems.filter((p) => !/Failed to load resource|ERR_CONNECTION_REFUSED|EventSource/.test(p)),
    [],
  );
});
