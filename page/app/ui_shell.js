// The interface. Its names stay private to this function scope.
const SIZES = ['s', 'm', 'l', 'xl'];
const ALLOWED = { theme: ['', 'light', 'dark'], size: SIZES, lang: ['', 'ru', 'en'], calc: ['', 'y', 't', 'yt'] };
const IS_APP = location.protocol === 'http:' && location.hostname === '127.0.0.1';

function readPrefs() {
  const prefs = { theme: '', size: 'm', lang: '', calc: '' };
  let stored = typeof window.QVR_PREFS === 'object' && window.QVR_PREFS ? window.QVR_PREFS : null;
  if (!stored && !IS_APP) {
    try { stored = JSON.parse(localStorage.getItem('qvr-prefs') || 'null'); } catch (e) { stored = null; }
  }
  if (stored && typeof stored === 'object') {
    for (const key of Object.keys(ALLOWED)) if (ALLOWED[key].includes(stored[key])) prefs[key] = stored[key];
  }
  return prefs;
}

function systemLang() {
  const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'ru'];
  return list.some((l) => /^ru/i.test(String(l))) ? 'ru' : 'en';
}

const prefs = readPrefs();
const LANG = prefs.lang || systemLang();

function applyPrefs() {
  const root = document.documentElement;
  if (prefs.theme) root.setAttribute('data-theme', prefs.theme); else root.removeAttribute('data-theme');
  root.setAttribute('data-size', prefs.size);
  root.lang = LANG;
  document.title = 'Brantelo';
  for (const el of document.querySelectorAll('[data-en]')) {
    if (!el.hasAttribute('data-ru')) el.setAttribute('data-ru', el.innerHTML);
    el.innerHTML = LANG === 'en' ? el.getAttribute('data-en') : el.getAttribute('data-ru');
  }
}

applyPrefs();
