// A frozen copy of page/app/base.js as it stood before the athlete-list reader was made linear: the
// reference the property tests compare the page's reader with. Kept as it was; not part of the page.
// Helpers every domain file shares: Unicode white space, trimming, the pattern helper, own keys, escaping.
// Uses: nothing
const Base = (() => {
  // White space is the Unicode White_Space set. JavaScript's own \s differs from it in two characters
  // (it takes U+FEFF and leaves out U+0085), so every pattern is compiled through rx(), which writes
  // \s and \S out as this set. The patterns are also compiled with the s flag: "." is any character.
  const WS_SET = '\\t-\\r \\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';

  function rx(source, flags) {
    let out = '';
    let inClass = false;
    for (let i = 0; i < source.length; i++) {
      const c = source[i];
      if (c === '\\' && i + 1 < source.length) {
        const n = source[i + 1];
        i++;
        if (n === 's') out += inClass ? WS_SET : '[' + WS_SET + ']';
        else if (n === 'S' && !inClass) out += '[^' + WS_SET + ']';
        else out += c + n;
        continue;
      }
      if (c === '[' && !inClass) inClass = true;
      else if (c === ']' && inClass) inClass = false;
      out += c;
    }
    return new RegExp(out, 's' + (flags || ''));
  }

  // The same set as character codes, for the loops that look at one character at a time.
  const WS_CODES = new Set([9, 10, 11, 12, 13, 32, 0x85, 0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000]);
  for (let c = 0x2000; c <= 0x200a; c++) WS_CODES.add(c);

  function isWs(code) {
    return WS_CODES.has(code);
  }

  function trimWs(text) {
    if (typeof text !== 'string') return '';
    let a = 0;
    let b = text.length;
    while (a < b && WS_CODES.has(text.charCodeAt(a))) a++;
    while (b > a && WS_CODES.has(text.charCodeAt(b - 1))) b--;
    return a === 0 && b === text.length ? text : text.slice(a, b);
  }

  const WS_RUN = rx('\\s+', 'g');

  // Every run of white space replaced by `by` (one space unless told).
  function squeezeWs(text, by = ' ') {
    return text.replace(WS_RUN, by);
  }

  function hasOwn(object, key) {
    return object !== null && typeof object === 'object' && Object.prototype.hasOwnProperty.call(object, key);
  }

  function deepFreeze(value) {
    if (value !== null && typeof value === 'object') {
      for (const inner of Object.values(value)) deepFreeze(inner);
      Object.freeze(value);
    }
    return value;
  }

  // A text as a pattern that matches exactly that text.
  function escapeRe(text) {
    return text.replace(/[\\^$.*+?()[\]{}|/-]/g, '\\$&');
  }

  const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  // A value as HTML text, safe inside an element and inside a quoted attribute.
  function escapeHtml(value) {
    return String(value == null ? '' : value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
  }

  return Object.freeze({ WS_SET, rx, isWs, trimWs, squeezeWs, hasOwn, deepFreeze, escapeRe, escapeHtml });
})();
