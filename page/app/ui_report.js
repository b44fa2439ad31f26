// The interface: the report tab: every clause the two tabs have counted, in the order of the report, copied with its tables (HTML and plain text) and printed.
// Uses: Shell, Results, RosterTab
const ReportTab = (() => {
  const { t, esc, el } = Shell;
  const $ = (id) => document.getElementById(id);

  // The clauses in the order of the report. The number and heading are part of the report, Russian in
  // both languages; the lines and tables are the ones the tab named by `from` has drawn.
  const CLAUSES = [
    { key: 'p4', num: 'п.4', head: 'Участники соревнований', from: 'roster', lines: (p) => [p.p4] },
    { key: 'p5', num: 'п.5', head: 'Возрастные группы', from: 'roster', lines: (p) => [p.p5] },
    {
      key: 'p7',
      num: 'п.7',
      head: 'Состав участвующих команд',
      from: 'roster',
      tables: (p) => [drawnTable(p.teams, p.coaches)],
    },
    {
      key: 'p8',
      num: 'п.8',
      head: 'Уровень подготовки спортсменов',
      from: 'roster',
      tables: (p) => [drawnTable(p.level)],
    },
    {
      key: 'p10',
      num: 'п.10',
      head: 'Выполнение (подтверждение) спортивных разрядов',
      from: 'results',
      lines: (p) => [p.line],
      tables: (p) => [clubTable(p)],
    },
    { key: 'p11', num: 'п.11', head: 'Количество команд', from: 'roster', lines: (p) => [p.p11] },
    { key: 'p17', num: 'п.17', head: 'Дисквалификации', from: 'results', lines: (p) => [p.dsqLine] },
    { key: 'dns', num: '', head: 'Неявки на старт', from: 'results', lines: (p) => [p.dnsLine] },
  ];

  const title = (c) => (c.num ? `${c.num}. ${c.head}` : c.head);

  // The one line that stands for a clause whose tab has nothing counted, in the language in use.
  function missing(from, part) {
    if (from === 'results') {
      if (!part.files) return t('нет загруженных протоколов', 'no protocols loaded');
      if (part.busy) return t('протокол читается…', 'the protocol is being read…');
      return t('нет результата — см. вкладку «Итоговый протокол»', 'no result — see the “Final results” tab');
    }
    if (!part.files) return t('нет загруженных списков спортсменов', 'no athlete lists loaded');
    if (part.busy) return t('список читается…', 'the list is being read…');
    return t(
      'таблицы не посчитаны — см. вкладку «Список спортсменов»',
      'the tables are not counted — see the “Athlete list” tab',
    );
  }

  // ---- tables: { head, body, foot } (rows of cell texts) and which columns stand on the left

  // A cell as the tab shows it: a heading's second line joins the first with a space; a coach field
  // gives the number stored for its club.
  function cellText(cell, coaches) {
    const input = cell.querySelector('input');
    if (input) return coaches ? coaches(input.dataset.club) : input.value;
    let text = '';
    for (const node of cell.childNodes) text += node.nodeName === 'BR' ? ' ' : node.textContent;
    return text.trim();
  }

  function drawnTable(table, coaches) {
    const rows = (section) =>
      Array.from(table.querySelectorAll(`:scope > ${section} > tr`), (tr) =>
        Array.from(tr.cells, (c) => cellText(c, coaches)),
      );
    const first = table.querySelector('tr');
    return {
      head: rows('thead'),
      body: rows('tbody'),
      foot: rows('tfoot'),
      left: first ? Array.from(first.cells, (c) => c.classList.contains('left')) : [],
    };
  }

  // The results tab's table by club with the report form's Russian headings; the cells as the tab
  // shows them.
  function clubTable(p) {
    const order = p.order;
    const cell = (s) => (s.new === 0 && s.conf === 0 ? '—' : `${s.new} (${s.conf})`);
    const cells = (stat) => {
      const sum = { new: 0, conf: 0 };
      const out = order.map((key) => {
        const s = stat[key] || { new: 0, conf: 0 };
        sum.new += s.new || 0;
        sum.conf += s.conf || 0;
        return cell(s);
      });
      return out.concat(cell(sum));
    };
    return {
      head: [['Клуб', 'Город', ...order, 'Итого']],
      body: p.stats.clubs.map((c) => [c.club, c.city, ...cells(c.stat)]),
      foot: [['Итого', '', ...cells(p.stats.total)]],
      left: [true, true],
    };
  }

  // ---- the report: one record per clause

  function clauses() {
    const parts = { results: Results.reportPart(), roster: RosterTab.reportPart() };
    return CLAUSES.map((c) => {
      const part = parts[c.from];
      if (!part.shown) return { ...c, missing: missing(c.from, part), lines: [], tables: [] };
      return { ...c, missing: '', lines: c.lines ? c.lines(part) : [], tables: c.tables ? c.tables(part) : [] };
    });
  }

  // ---- on the screen; every text goes in through textContent

  function tableNode(tb, labelId) {
    const table = el('table', 'rtable');
    const row = (cells, tag, className) => {
      const tr = el('tr', className);
      cells.forEach((text, i) => {
        const cell = el(tag, tb.left[i] ? 'left' : '', text);
        if (tag === 'th') cell.scope = 'col';
        // Long words of a heading may be broken on a narrow printed page; short ones never are.
        if (tag === 'th' && /\S{6}/.test(text)) cell.classList.add('longhead');
        tr.append(cell);
      });
      return tr;
    };
    const thead = el('thead');
    for (const r of tb.head) thead.append(row(r, 'th'));
    const tbody = el('tbody');
    for (const r of tb.body) tbody.append(row(r, 'td'));
    for (const r of tb.foot) tbody.append(row(r, 'td', 'total'));
    table.append(thead, tbody);
    const box = el('div', 'tablebox');
    box.tabIndex = 0;
    box.setAttribute('role', 'region');
    box.setAttribute('aria-labelledby', labelId);
    box.append(table);
    return box;
  }

  function clauseNode(c) {
    const section = el('section', 'rclause');
    section.id = `rc-${c.key}`;
    const top = el('div', 'rtop');
    const head = el('h2', 'rhead', title(c));
    head.id = `rh-${c.key}`;
    section.setAttribute('aria-labelledby', head.id);
    const button = el('button', 'btn ghost small rcopy', t('Копировать', 'Copy'));
    button.type = 'button';
    button.dataset.clause = c.key;
    button.setAttribute('aria-label', t('Копировать: ', 'Copy: ') + title(c));
    const note = el('span', 'toast rtoast');
    note.id = `rt-${c.key}`;
    note.setAttribute('role', 'status');
    top.append(head, button, note);
    const body = el('div', 'rbody');
    body.id = `rb-${c.key}`;
    if (c.missing) body.append(el('p', 'rnone', c.missing));
    for (const line of c.lines) body.append(el('p', 'rline mono', line));
    for (const tb of c.tables) body.append(tableNode(tb, head.id));
    section.append(top, body);
    return section;
  }

  function draw() {
    const report = $('report');
    if (!report) return;
    report.replaceChildren(...clauses().map(clauseNode));
  }

  // Changes that come together (a change of language redraws both tabs) draw the report once, at the end
  // of the task that made them.
  let queued = false;
  function changed() {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      draw();
    });
  }

  // ---- on the clipboard: HTML with real tables and bold headings, no styles (Word keeps colours
  // and turns heading elements into its own coloured heading styles), and plain text with tabs

  function tableHtml(tb) {
    const row = (cells, tag, bold) =>
      '<tr>' +
      cells
        .map((x, i) => {
          const text = bold && x ? `<b>${esc(x)}</b>` : esc(x);
          return `<${tag} align="${tb.left[i] ? 'left' : 'center'}">${text}</${tag}>`;
        })
        .join('') +
      '</tr>';
    return (
      '<table border="1" cellspacing="0" cellpadding="4">' +
      `<thead>${tb.head.map((r) => row(r, 'th')).join('')}</thead>` +
      `<tbody>${tb.body.map((r) => row(r, 'td')).join('')}${tb.foot.map((r) => row(r, 'td', true)).join('')}</tbody>` +
      '</table>'
    );
  }

  function clauseHtml(c) {
    let out = `<p><b>${esc(title(c))}</b></p>`;
    if (c.missing) out += `<p>${esc(c.missing)}</p>`;
    for (const line of c.lines) out += `<p>${esc(line)}</p>`;
    for (const tb of c.tables) out += tableHtml(tb);
    return out;
  }

  function clauseText(c) {
    const out = [title(c)];
    if (c.missing) out.push(c.missing);
    out.push(...c.lines);
    for (const tb of c.tables) for (const r of [...tb.head, ...tb.body, ...tb.foot]) out.push(r.join('\t'));
    return out.join('\n');
  }

  const htmlDocument = (body) => `<html><head><meta charset="utf-8"></head><body>${body}</body></html>`;

  // Both forms at once; when the clipboard refuses, the report (or the clause) is selected instead.
  function copy(list, node, toastId) {
    const html = htmlDocument(list.map(clauseHtml).join(''));
    const text = list.map(clauseText).join('\n\n') + '\n';
    return Shell.copyOut({ html, text }, node, toastId);
  }

  function copyAll() {
    return copy(clauses(), $('report'), 'toast3');
  }

  function copyClause(key) {
    const c = clauses().find((x) => x.key === key);
    const node = $(`rc-${key}`);
    if (!c || !node) return undefined;
    return copy([c], node, `rt-${key}`);
  }

  function start() {
    $('rcopyall').addEventListener('click', copyAll);
    $('rprint').addEventListener('click', () => window.print());
    $('report').addEventListener('click', (e) => {
      const button = e.target instanceof Element ? e.target.closest('.rcopy') : null;
      if (button) copyClause(button.dataset.clause);
    });
    Results.onDraw(changed);
    RosterTab.onDraw(changed);
    Shell.onRerender(changed);
    draw();
  }

  return { start, draw, copyAll };
})();
