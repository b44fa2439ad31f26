// The interface: the page shell: settings (theme, text size, language) and where they are kept, the two-language texts, status lines, toasts, escaping, the tabs, the settings menu and the copy buttons.
// Uses: Base (domain; reads window.QVR_PREFS, which prefs.js sets in the program)
const Shell = (() => {
  const SIZES = ['s', 'm', 'l', 'xl'];
  const ALLOWED = { theme: ['', 'light', 'dark'], size: SIZES, lang: ['', 'ru', 'en'], calc: ['', 'y', 't', 'yt'] };
  const IS_APP = location.protocol === 'http:' && location.hostname === '127.0.0.1';
  const PREFS_KEY = 'qvr-prefs';
  const TAB_KEY = 'qvr-tab';
  const TOAST_MS = 3000;
  // Tab buttons and their panes, in tab order.
  const TABS = [
    ['tab-pdf', 'pane-pdf'],
    ['tab-roster', 'pane-roster'],
    ['tab-report', 'pane-report'],
  ];
  const DARK_QUERY = '(prefers-color-scheme: dark)';

  const prefs = { theme: '', size: 'm', lang: '', calc: '' };
  let LANG = 'ru';
  const rerenders = hooks();
  const toastTimers = new Map();

  // The stored settings, taken field by field: a value outside its allowed set leaves the default.
  function readPrefs() {
    let stored = null;
    if (window.QVR_PREFS && typeof window.QVR_PREFS === 'object') stored = window.QVR_PREFS;
    else if (!IS_APP) {
      try {
        stored = JSON.parse(localStorage.getItem(PREFS_KEY) || 'null');
      } catch {
        stored = null;
      }
    }
    if (!stored || typeof stored !== 'object') return;
    for (const key of Object.keys(ALLOWED)) {
      if (ALLOWED[key].includes(stored[key])) prefs[key] = stored[key];
    }
  }

  // Russian when any of the browser's preferred languages is Russian, else English.
  function systemLang() {
    const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'ru'];
    return list.some((l) => /^ru/i.test(String(l))) ? 'ru' : 'en';
  }

  const lang = () => LANG;
  const t = (ru, en) => (LANG === 'en' ? en : ru);

  // The noun for a count in the language in use: Russian takes the form of 1 (also 21, 101), of 2-4
  // (also 22-24) or of 5 (also 11-14); English the singular for 1 only. ru: [one, few, many], en: [one, other].
  function plural(n, ru, en) {
    const k = Math.abs(Math.trunc(Number(n) || 0));
    if (LANG === 'en') return k === 1 ? en[0] : en[1];
    const last = k % 10;
    const lastTwo = k % 100;
    if (last === 1 && lastTwo !== 11) return ru[0];
    if (last >= 2 && last <= 4 && (lastTwo < 10 || lastTwo >= 20)) return ru[1];
    return ru[2];
  }

  // A number with a fixed count of decimals, with the decimal comma in Russian.
  const decimal = (x, digits) => {
    const text = Number(x).toFixed(digits);
    return LANG === 'en' ? text : text.replace('.', ',');
  };

  const MIB = 1048576;
  // A size in MiB shown beside its limit: to the nearest whole MiB, or, where that would read as the
  // limit itself, to one decimal rounded up, so that a size over the limit never reads as equal to it.
  function mib(bytes, limitBytes) {
    const whole = Math.round(bytes / MIB);
    if (whole !== Math.round(limitBytes / MIB)) return String(whole);
    return decimal(Math.ceil((bytes / MIB) * 10 - 1e-9) / 10, 1);
  }

  const byId = (el) => (typeof el === 'string' ? document.getElementById(el) : el);

  // Status lines whose message was given as a function: it writes the message again after a change of
  // language, so that a message on show follows the language as the fixed texts do.
  const makers = new Map();

  // The shared status line: an empty text hides it; the kind is "info" (grey) or "err" (warning colours).
  // The text may be a function that returns it in the language in use.
  function status(el, text, kind = 'info') {
    const node = byId(el);
    if (!node) return;
    const make = typeof text === 'function' ? text : null;
    const shown = make ? make() : text;
    if (make && shown) makers.set(node, make);
    else makers.delete(node);
    if (!shown) {
      node.textContent = '';
      node.hidden = true;
      return;
    }
    node.textContent = shown;
    node.className = 'status ' + kind;
    node.hidden = false;
  }

  // The message on show in a status line as a function that writes it in the language in use (an empty
  // text when the line is hidden).
  function messageOf(el) {
    const node = byId(el);
    if (!node || node.hidden) return () => '';
    const text = node.textContent;
    return makers.get(node) || (() => text);
  }

  function redrawStatuses() {
    for (const [node, make] of makers) {
      if (!node.isConnected || node.hidden) makers.delete(node);
      else node.textContent = make();
    }
  }

  // A short confirmation that clears itself; a new text restarts the wait. With `stay` the text stays
  // until the user's next click or key press (a failure that must be read).
  function toast(el, text, { stay = false } = {}) {
    const node = byId(el);
    if (!node) return;
    const key = node.id || node;
    clearTimeout(toastTimers.get(key));
    toastTimers.delete(key);
    node.textContent = text;
    if (stay) {
      const until = () => {
        document.removeEventListener('pointerdown', until, true);
        document.removeEventListener('keydown', until, true);
        if (node.textContent === text) node.textContent = '';
      };
      document.addEventListener('pointerdown', until, true);
      document.addEventListener('keydown', until, true);
      return;
    }
    toastTimers.set(
      key,
      setTimeout(() => {
        node.textContent = '';
        toastTimers.delete(key);
      }, TOAST_MS),
    );
  }

  const esc = Base.escapeHtml;

  const isDark = () =>
    prefs.theme === 'dark' || (prefs.theme === '' && !!window.matchMedia && matchMedia(DARK_QUERY).matches);

  const ATTRS = ['aria-label', 'title', 'placeholder'];

  // Puts the settings on the root element and every fixed text in the language in use.
  function applyPrefs() {
    const root = document.documentElement;
    if (prefs.theme) root.setAttribute('data-theme', prefs.theme);
    else root.removeAttribute('data-theme');
    root.setAttribute('data-size', prefs.size);
    root.lang = LANG;
    document.title = 'Brantelo';
    const en = LANG === 'en';
    for (const node of document.querySelectorAll('[data-en]')) {
      if (!node.hasAttribute('data-ru')) node.setAttribute('data-ru', node.innerHTML);
      node.innerHTML = en ? node.getAttribute('data-en') : node.getAttribute('data-ru');
    }
    for (const attr of ATTRS) {
      for (const node of document.querySelectorAll(`[data-en-${attr}]`)) {
        if (!node.hasAttribute(`data-ru-${attr}`)) node.setAttribute(`data-ru-${attr}`, node.getAttribute(attr) || '');
        node.setAttribute(attr, node.getAttribute(en ? `data-en-${attr}` : `data-ru-${attr}`));
      }
    }
    const hint = document.getElementById('enhint');
    if (hint) hint.hidden = !en;
    showPressed();
  }

  function showPressed() {
    const dark = isDark();
    const pressed = (node, on) => node.setAttribute('aria-pressed', on ? 'true' : 'false');
    for (const b of document.querySelectorAll('[data-set-theme]')) pressed(b, (b.dataset.setTheme === 'dark') === dark);
    for (const b of document.querySelectorAll('[data-set-size]')) pressed(b, b.dataset.setSize === prefs.size);
    for (const b of document.querySelectorAll('[data-set-lang]')) pressed(b, b.dataset.setLang === LANG);
  }

  // The program keeps the settings through POST /prefs, one request at a time: changes made while one is
  // on its way wait, and only the newest of them is sent, once, when it is done (so the record stored last
  // is always the user's last choice). The reply and any failure are ignored; the settings in memory stay.
  let prefsChain = Promise.resolve();
  let prefsTicket = 0;
  function postPrefs(query) {
    const ticket = ++prefsTicket;
    prefsChain = prefsChain.then(async () => {
      if (prefsTicket !== ticket) return;
      try {
        await fetch('/prefs?' + query, { method: 'POST', credentials: 'same-origin' });
      } catch {
        // ignored: the Page goes on with the settings in memory
      }
    });
    return prefsChain;
  }

  function savePrefs() {
    if (IS_APP) {
      postPrefs(`theme=${prefs.theme}&size=${prefs.size}&lang=${LANG}&calc=${prefs.calc}`);
      return;
    }
    try {
      localStorage.setItem(
        PREFS_KEY,
        JSON.stringify({ theme: prefs.theme, size: prefs.size, lang: LANG, calc: prefs.calc }),
      );
    } catch {
      // ignored: the Page goes on with the settings in memory
    }
  }

  function showTab(buttonId) {
    const pair = TABS.find(([b]) => b === buttonId);
    if (!pair) return;
    for (const [b, p] of TABS) {
      const button = document.getElementById(b);
      const pane = document.getElementById(p);
      const on = b === buttonId;
      if (button) {
        button.setAttribute('aria-selected', on ? 'true' : 'false');
        button.tabIndex = on ? 0 : -1;
      }
      if (pane) pane.hidden = !on;
    }
    try {
      localStorage.setItem(TAB_KEY, buttonId);
    } catch {
      // ignored
    }
  }

  const onRerender = (fn) => rerenders.add(fn);

  // After a change of language: the footer's and the support dialog's lines were written in the other
  // language; each part of the page redraws its own texts.
  // Status lines whose message can be written again follow the language; the others are cleared.
  function rerender() {
    status('sup-status', '');
    if (!makers.has(byId('updstatus'))) status('updstatus', '');
    rerenders.run();
    redrawStatuses();
  }

  // ---- the settings menu

  const menuButton = () => document.getElementById('setbtn');
  const menuPanel = () => document.getElementById('setmenu');
  const menuOpen = () => menuButton()?.getAttribute('aria-expanded') === 'true';

  function setMenu(open, focusBack = false) {
    const button = menuButton();
    const panel = menuPanel();
    if (!button || !panel) return;
    button.setAttribute('aria-expanded', open ? 'true' : 'false');
    panel.hidden = !open;
    if (!open && focusBack) button.focus();
  }

  const closeMenu = (focusBack = false) => setMenu(false, focusBack);

  function onSettingsClick(button) {
    const before = LANG;
    if (button.dataset.setTheme) prefs.theme = button.dataset.setTheme;
    else if (button.dataset.setSize) prefs.size = button.dataset.setSize;
    else if (button.dataset.setLang) {
      prefs.lang = button.dataset.setLang;
      LANG = prefs.lang;
    }
    applyPrefs();
    savePrefs();
    if (LANG !== before) rerender();
  }

  // ---- hooks

  // Functions to run in turn when something has happened (a tab drew its result, say), each on its own:
  // one that throws is reported and the others still run.
  function hooks() {
    const list = [];
    return {
      add(fn) {
        list.push(fn);
      },
      run() {
        for (const fn of list) {
          try {
            fn();
          } catch (e) {
            console.error(e);
          }
        }
      },
    };
  }

  // ---- wide tables: the first columns stay in view while the box scrolls sideways

  // The first `count` columns of the table stick at the left of its box, each where the widths of the
  // head row's cells before it put it (a sticking cell's own place moves as the box scrolls); the box's
  // scroll padding keeps a focused cell clear of them (it is scrolled into view beside them). Columns
  // that would take more than STUCK_SHARE of the box (a club of a very long name in a narrow window) do
  // not stick: the others could not be scrolled into view beside them. Measured again whenever the
  // table is redrawn or it or its box changes size.
  const STUCK_SHARE = 0.75;
  function stickyColumns(table, count) {
    const box = table && table.closest('.tablebox');
    if (!box || typeof ResizeObserver !== 'function') return;
    let queued = false;
    const measure = () => {
      queued = false;
      const head = table.tHead && table.tHead.rows[0];
      if (!head || head.cells.length <= count || !table.offsetWidth) return;
      const lefts = [0];
      for (let i = 0; i < count; i++) lefts.push(lefts[i] + head.cells[i].getBoundingClientRect().width);
      const width = lefts[count];
      const stick = width <= STUCK_SHARE * box.clientWidth;
      table.classList.toggle('stick', stick);
      for (const row of table.rows) {
        for (let i = 0; i < count && i < row.cells.length; i++) {
          const cell = row.cells[i];
          cell.classList.toggle('stuck', stick);
          cell.classList.toggle('stuck-last', stick && i === count - 1);
          cell.style.left = stick ? `${lefts[i]}px` : '';
        }
      }
      box.style.scrollPaddingLeft = stick ? `${width}px` : '';
    };
    const queue = () => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(measure);
    };
    const sizes = new ResizeObserver(queue);
    sizes.observe(table);
    sizes.observe(box);
    new MutationObserver(queue).observe(table, { childList: true, subtree: true });
  }

  // ---- copy buttons

  function selectText(node) {
    const range = document.createRange();
    range.selectNodeContents(node);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // Puts a text on the clipboard, with its HTML form when one is given; when the clipboard refuses,
  // `node` is selected instead, for Ctrl+C.
  async function copyOut({ text, html }, node, toastEl) {
    try {
      const clip = navigator.clipboard;
      if (html) {
        if (!clip || !clip.write || typeof ClipboardItem !== 'function') throw new Error('no clipboard');
        await clip.write([
          new ClipboardItem({
            'text/html': new Blob([html], { type: 'text/html' }),
            'text/plain': new Blob([text], { type: 'text/plain' }),
          }),
        ]);
      } else {
        if (!clip || !clip.writeText) throw new Error('no clipboard');
        await clip.writeText(text);
      }
      toast(toastEl, t('Скопировано', 'Copied'));
    } catch {
      selectText(node);
      toast(toastEl, t('Выделено — нажмите Ctrl+C', 'Selected — press Ctrl+C'));
    }
  }

  function copyFrom(button) {
    const source = document.getElementById(button.getAttribute('data-copy'));
    if (!source) return undefined;
    const toastEl = document.getElementById(button.closest('#pane-roster') ? 'toast2' : 'toast');
    return copyOut({ text: source.textContent }, source, toastEl);
  }

  // An element with a class and a text; text from a file only ever goes in through textContent.
  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = String(text);
    return node;
  }

  // ---- wiring

  function onTabKey(e) {
    const ids = TABS.map(([b]) => b);
    const at = ids.indexOf(e.currentTarget.id);
    let next = null;
    if (e.key === 'ArrowRight') next = ids[(at + 1) % ids.length];
    else if (e.key === 'ArrowLeft') next = ids[(at - 1 + ids.length) % ids.length];
    else if (e.key === 'Home') next = ids[0];
    else if (e.key === 'End') next = ids[ids.length - 1];
    if (!next) return;
    e.preventDefault();
    showTab(next);
    document.getElementById(next)?.focus();
  }

  function wire() {
    document.addEventListener('click', (e) => {
      const target = e.target instanceof Element ? e.target : null;
      const setting = target?.closest('[data-set-theme], [data-set-size], [data-set-lang]');
      if (setting) onSettingsClick(setting);
      const copy = target?.closest('[data-copy]');
      if (copy) copyFrom(copy);
      if (menuOpen() && !target?.closest('#setanchor')) closeMenu();
    });
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' || !menuOpen()) return;
      if (document.querySelector('dialog:modal')) return;
      closeMenu(true);
    });
    menuButton()?.addEventListener('click', () => setMenu(!menuOpen()));
    // The focus leaving the menu for another control (Tab past its last one) closes it, as Escape does.
    document.getElementById('setanchor')?.addEventListener('focusout', (e) => {
      const next = e.relatedTarget;
      // A modal dialog opened over the menu takes the focus for a while; the menu stays under it.
      if (!menuOpen() || !(next instanceof Element) || e.currentTarget.contains(next)) return;
      if (next.closest('dialog[open]')) return;
      closeMenu();
    });
    for (const [b] of TABS) {
      const button = document.getElementById(b);
      button?.addEventListener('click', () => showTab(b));
      button?.addEventListener('keydown', onTabKey);
    }
    // A theme that follows the system shows the right pressed button when the system changes.
    if (window.matchMedia) matchMedia(DARK_QUERY).addEventListener?.('change', showPressed);
  }

  function restoreTab() {
    let saved = null;
    try {
      saved = localStorage.getItem(TAB_KEY);
    } catch {
      saved = null;
    }
    const known = TABS.some(([b]) => b === saved) && document.getElementById(saved);
    showTab(known ? saved : TABS[0][0]);
  }

  // The first steps of the Page's start: stored settings, the language, the settings applied, the tab
  // restored, the help section shown in the program. The other parts of the page start after it.
  function start() {
    readPrefs();
    LANG = prefs.lang || systemLang();
    applyPrefs();
    restoreTab();
    const help = document.getElementById('helpsec');
    if (help) help.hidden = !IS_APP;
    // Table boxes scroll (sideways, and down under their sticky head): the keyboard must reach them too.
    for (const box of document.querySelectorAll('.tablebox')) {
      if (!box.hasAttribute('tabindex')) box.tabIndex = 0;
    }
    // The club stays in view beside its numbers: club and city of the results, number and club of clause 7.
    stickyColumns(document.getElementById('clubtable'), 2);
    stickyColumns(document.getElementById('t7'), 2);
    wire();
    closeMenu();
  }

  return {
    IS_APP,
    SIZES,
    prefs,
    lang,
    t,
    plural,
    decimal,
    mib,
    status,
    messageOf,
    toast,
    esc,
    applyPrefs,
    savePrefs,
    showTab,
    onRerender,
    closeMenu,
    hooks,
    copyOut,
    el,
    start,
  };
})();
