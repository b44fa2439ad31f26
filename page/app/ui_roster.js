// The interface: the roster tab: athlete lists in, the clause-7 and clause-8 tables out.
// Uses: Shell, FileList, Saving, Footer, Roster, rosterLines, buildRosterWorkbook (domain)
const RosterTab = (() => {
  const { t, status, el } = Shell;
  const $ = (id) => document.getElementById(id);

  // Clause-7 group columns stand oldest first, as in the report form.
  const HTML_NAME = /\.html?$/i;

  // The tab file state of the file list, plus what the roster tab keeps. Coach numbers are kept by club
  // text in a Map, so that no club name can collide with an object's own members.
  const state = Object.assign(FileList.newState(), {
    athletes: null,
    title: '',
    baseName: '',
    trainers: new Map(),
    touched: false,
    res: null,
  });

  // Run after every drawing or hiding of the result and after a typed coach number (the report tab
  // follows this tab through them).
  const drawHooks = Shell.hooks();
  const onDraw = (fn) => drawHooks.add(fn);

  // What the report shows of this tab: the report lines and the two tables as drawn, with the coach
  // numbers as stored (a field may show a text that was stored as another number).
  function reportPart() {
    const part = { files: state.items.length, busy: state.busy, shown: !!state.res };
    if (!state.res) return part;
    return Object.assign(part, {
      p4: $('p4').textContent,
      p5: $('p5').textContent,
      p11: $('p11').textContent,
      teams: $('t7'),
      level: $('t8'),
      coaches: (club) => (state.trainers.has(club) ? String(coachesOf(club)) : ''),
    });
  }

  // ---- small DOM helpers; text from a file only ever goes in through textContent (Shell.el)

  // A count; a zero is shown muted.
  function countCell(n) {
    return el('td', n ? '' : 'muted', n);
  }

  function groupBoxes() {
    return Array.from(document.querySelectorAll('#groups2 input[type="checkbox"]'));
  }

  function selectedIds() {
    const ticked = groupBoxes()
      .filter((b) => b.checked)
      .map((b) => b.value);
    return Roster.GROUPS.map((g) => g.id).filter((id) => ticked.includes(id));
  }

  function coachesOf(club) {
    const v = state.trainers.get(club);
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
  }

  function coachSum() {
    return state.res ? state.res.clubs.reduce((sum, c) => sum + coachesOf(c.club), 0) : 0;
  }

  // ---- showing and hiding

  function hideSaved() {
    $('savedbox2').hidden = true;
  }

  function forgetResult() {
    state.athletes = null;
    state.res = null;
    $('result2').hidden = true;
    drawHooks.run();
  }

  function showEmpty() {
    forgetResult();
    $('empty2').hidden = false;
  }

  // ---- reading a list without holding the page: a slice of reading, then the browser's turn

  // A slice of reading is at most about this long before the page draws and answers again.
  const SLICE_MS = 30;
  const turns = new MessageChannel();
  const waiting = [];
  turns.port1.onmessage = () => waiting.shift()();

  // A turn of the event loop, with the timers, input and drawing that are due. A message is used rather
  // than a timer: timers of a window in the background wait a second or more.
  function nextTurn() {
    return new Promise((resolve) => {
      waiting.push(resolve);
      turns.port2.postMessage(null);
    });
  }

  // Runs the reading generator `steps` a slice at a time; its result. The browser has its turn before the
  // first slice too, so the reading status line is on screen before the reading starts (also between files).
  async function readInSlices(steps) {
    await nextTurn();
    let sliceStart = performance.now();
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
      if (performance.now() - sliceStart >= SLICE_MS) {
        await nextTurn();
        sliceStart = performance.now();
      }
    }
  }

  // ---- the file list: the hooks the shared machinery calls

  const tab = {
    status: $('status2'),
    chips: $('chips2'),
    note: $('filesnote2'),
    reading: () => t('Читаю список…', 'Reading the list…'),
    failure: (err, item) =>
      t(
        `Не удалось прочитать файл «${item ? item.name : ''}»: `,
        `Could not read the file “${item ? item.name : ''}”: `,
      ) + (err && err.message ? err.message : String(err)),
    gaveNothing: (item) => !(item.athletes && item.athletes.length),
    nothing: (name) =>
      t(`В файле «${name}» не найдено ни одного спортсмена.`, `No athlete was found in the file “${name}”.`),
    async read(bytes, item) {
      const { athletes, title } = await readInSlices(Roster.readList(bytes));
      item.athletes = athletes;
      item.title = title;
    },
    // A load has started: the athletes on show are forgotten; the coach numbers stay.
    busyView() {
      forgetResult();
      $('empty2').hidden = true;
    },
    emptyView: showEmpty,
    // The list became empty: the coach numbers go with it.
    emptied() {
      state.trainers.clear();
    },
    hasResult: () => !!state.athletes,
    recount: () => recalcRoster(),
  };

  // ---- loading

  function handleHtml(fileList) {
    const files = Array.from(fileList || []);
    if (!files.length) return undefined;
    if (Footer.takeUpdate(files)) return undefined;
    const lists = files.filter((f) => HTML_NAME.test(f.name) || f.type === 'text/html');
    if (!lists.length) {
      status(
        $('status2'),
        () =>
          t(
            'Выберите HTML-файл со списком спортсменов (.htm или .html). Итоговый протокол (PDF) загружается в первой вкладке.',
            'Choose an HTML file with the athlete list (.htm or .html). The final results (PDF) are loaded in the first tab.',
          ),
        'err',
      );
      return undefined;
    }
    const problem = FileList.checkFiles(lists, FileList.MAX_HTML_BYTES);
    if (problem) {
      status($('status2'), () => FileList.checkFiles(lists, FileList.MAX_HTML_BYTES), 'err');
      return undefined;
    }
    return FileList.load(state, lists, tab);
  }

  function recalcRoster() {
    return FileList.recalc(state, countRoster);
  }

  function removeRoster(items) {
    return FileList.remove(state, items, tab);
  }

  // ---- counting

  function athleteKey(a) {
    return a.name + '|' + (a.dob || (a.year === null || a.year === undefined ? '' : String(a.year))) + '|' + a.club;
  }

  function countRoster() {
    const items = FileList.preamble(state, tab);
    if (!items) return;
    const seen = new Set();
    const athletes = [];
    let title = '';
    for (const item of items) {
      if (!title && item.title) title = item.title;
      for (const a of item.athletes || []) {
        const key = athleteKey(a);
        if (seen.has(key)) continue;
        seen.add(key);
        athletes.push(a);
      }
    }
    if (!athletes.length) {
      showEmpty();
      status(
        $('status2'),
        () =>
          t(
            'В файле не нашлось спортсменов. Нужен отчёт Splash «Список спортсменов» в формате HTML со столбцами «Имя», «Пол», «Возраст», «Клуб» и разрядом.',
            'No athletes were found in the file. The Splash “Athlete list” report in HTML format is needed, with the name, sex, age, club and rank columns.',
          ),
        'err',
      );
      return;
    }
    state.athletes = athletes;
    state.title = title;
    state.baseName = items[0].name.replace(HTML_NAME, '');
    if (!state.touched) {
      const proposed = Roster.suggestGroups(athletes);
      for (const box of groupBoxes()) box.checked = proposed.includes(box.value);
    }
    status($('status2'), '');
    renderRoster();
  }

  // ---- drawing

  function renderRoster() {
    if (!state.athletes) return;
    $('empty2').hidden = true;
    hideSaved();
    $('result2').hidden = false;
    const ids = selectedIds();
    const t7 = $('t7');
    const t8 = $('t8');
    const warn = $('warn2');
    if (!ids.length) {
      state.res = null;
      status(
        warn,
        t(
          'Отметьте хотя бы одну возрастную группу — без неё таблицы не посчитать.',
          'Tick at least one age group — the tables cannot be built without it.',
        ),
        'err',
      );
      t7.replaceChildren();
      t8.replaceChildren();
      $('facts2').replaceChildren();
      $('outside').hidden = true;
      $('outsidetable').replaceChildren();
      for (const id of ['p4', 'p5', 'p11']) $(id).textContent = '';
      $('dl2').disabled = true;
      drawHooks.run();
      return;
    }
    $('dl2').disabled = false;
    const res = Roster.compute(state.athletes, ids);
    state.res = res;
    const out = res.outside.length;
    status(
      warn,
      out
        ? Shell.plural(
            out,
            [
              `${out} спортсмен не попал ни в одну отмеченную группу. Он есть в таблице команд в столбце «Вне групп», но не входит в п.8. Проверьте, все ли группы отмечены.`,
              `${out} спортсмена не попали ни в одну отмеченную группу. Они есть в таблице команд в столбце «Вне групп», но не входят в п.8. Проверьте, все ли группы отмечены.`,
              `${out} спортсменов не попали ни в одну отмеченную группу. Они есть в таблице команд в столбце «Вне групп», но не входят в п.8. Проверьте, все ли группы отмечены.`,
            ],
            [
              `${out} athlete did not fall into any ticked group. The athlete is in the teams table in the “Вне групп” column but is not included in item 8. Check that all groups are ticked.`,
              `${out} athletes did not fall into any ticked group. They are in the teams table in the “Вне групп” column but are not included in item 8. Check that all groups are ticked.`,
            ],
          )
        : '',
      'err',
    );
    drawFacts(res);
    drawTeams(res, ids);
    drawLevel(res);
    drawOutside(res);
    updateLines();
    drawHooks.run();
  }

  function drawFacts(res) {
    const facts = $('facts2');
    facts.replaceChildren();
    const add = (label, value) => {
      const item = el('span', 'fact', label + ': ');
      item.append(el('b', '', value));
      facts.append(item);
    };
    add(t('Спортсменов', 'Athletes'), res.total);
    add(t('Мужчин', 'Men'), res.men);
    add(t('Женщин', 'Women'), res.women);
    add(t('Команд', 'Teams'), res.clubs.length);
    // The smallest and the largest age, looked for in a loop: a long list has more ages than a call
    // can take as arguments.
    let youngest = Infinity;
    let oldest = -Infinity;
    for (const a of state.athletes) {
      if (typeof a.age !== 'number' || !Number.isFinite(a.age)) continue;
      youngest = Math.min(youngest, a.age);
      oldest = Math.max(oldest, a.age);
    }
    if (youngest !== Infinity) {
      add(t('Возраст', 'Age'), youngest + '–' + oldest + t(' ' + Shell.plural(oldest, ['год', 'года', 'лет'], []), ''));
    }
  }

  function headCell(text, className) {
    const th = el('th', className || '', text);
    th.scope = 'col';
    return th;
  }

  // The clause-7 table keeps the report form's Russian headings in both languages.
  function drawTeams(res, ids) {
    const table = $('t7');
    const cols = Roster.groupColumns(ids);
    const withOutside = res.outside.length > 0;
    const ranks = res.presentRanks;

    const head = el('tr');
    head.append(headCell('№'), headCell('Город, спортивное учреждение', 'left'));
    for (const c of cols) head.append(headCell(c));
    if (withOutside) head.append(headCell('Вне групп'));
    const athletesHead = headCell('Спортсменов');
    athletesHead.append(el('br'), el('small', '', 'всего'));
    head.append(athletesHead, headCell('Тренеров'), headCell('Итого'));
    for (const r of ranks) head.append(headCell(r.col));
    const thead = el('thead');
    thead.append(head);

    const tbody = el('tbody');
    res.clubs.forEach((club, i) => {
      const tr = el('tr');
      tr.append(el('td', 'num', i + 1), el('td', 'left club', club.club));
      for (const c of cols) tr.append(countCell(club.byCol[c] || 0));
      if (withOutside) tr.append(countCell(club.outside));
      tr.append(el('td', 'strong', club.total));
      const coachCell = el('td', 'coachcell');
      coachCell.append(coachField(club.club));
      tr.append(coachCell);
      tr.append(el('td', 'strong grand', club.total + coachesOf(club.club)));
      for (const r of ranks) tr.append(countCell(club.byRank[r.key] || 0));
      tbody.append(tr);
    });

    const foot = el('tr', 'total');
    foot.append(el('td'), el('td', 'left', 'Итого'));
    for (const c of cols)
      foot.append(
        el(
          'td',
          '',
          res.clubs.reduce((s, club) => s + (club.byCol[c] || 0), 0),
        ),
      );
    if (withOutside) foot.append(el('td', '', res.outside.length));
    const coaches = coachSum();
    foot.append(el('td', '', res.total), el('td', 'coachsum', coaches), el('td', 'grandsum', res.total + coaches));
    for (const r of ranks)
      foot.append(
        el(
          'td',
          '',
          res.clubs.reduce((s, club) => s + (club.byRank[r.key] || 0), 0),
        ),
      );
    const tfoot = el('tfoot');
    tfoot.append(foot);

    table.replaceChildren(thead, tbody, tfoot);
  }

  function coachField(club) {
    const input = el('input', 'coach');
    input.type = 'number';
    input.min = '0';
    input.max = '99';
    input.step = '1';
    input.inputMode = 'numeric';
    input.dataset.club = club;
    input.setAttribute('aria-label', t('Тренеров', 'Coaches') + ': ' + club);
    if (state.trainers.has(club)) input.value = String(state.trainers.get(club));
    return input;
  }

  function drawLevel(res) {
    const table = $('t8');
    const rows = Roster.RANK_ROWS.filter((r) => r.key !== 'б/р' || res.presentRanks.some((p) => p.key === 'б/р'));
    const used = Roster.P8_COLS.map((c) => res.usedP8.has(c));

    const head = el('tr');
    head.append(headCell('Разряд', 'left'));
    for (const c of Roster.P8_COLS) head.append(headCell(c));
    head.append(headCell('Всего'));
    const thead = el('thead');
    thead.append(head);

    const colSums = Roster.P8_COLS.map(() => 0);
    const tbody = el('tbody');
    for (const r of rows) {
      const tr = el('tr');
      tr.append(el('td', 'left', r.row));
      let sum = 0;
      Roster.P8_COLS.forEach((c, i) => {
        if (!used[i]) {
          tr.append(el('td', 'off'));
          return;
        }
        const n = res.p8[r.key][c] || 0;
        sum += n;
        colSums[i] += n;
        tr.append(countCell(n));
      });
      tr.append(el('td', 'strong', sum));
      tbody.append(tr);
    }

    const foot = el('tr', 'total');
    foot.append(el('td', 'left', 'Итого'));
    Roster.P8_COLS.forEach((c, i) => foot.append(used[i] ? el('td', '', colSums[i]) : el('td', 'off')));
    foot.append(
      el(
        'td',
        '',
        colSums.reduce((a, b) => a + b, 0),
      ),
    );
    const tfoot = el('tfoot');
    tfoot.append(foot);

    table.replaceChildren(thead, tbody, tfoot);
  }

  function drawOutside(res) {
    const box = $('outside');
    const table = $('outsidetable');
    const n = res.outside.length;
    if (!n) {
      box.hidden = true;
      table.replaceChildren();
      return;
    }
    box.hidden = false;
    const athletes = Shell.plural(n, ['спортсмен', 'спортсмена', 'спортсменов'], ['athlete', 'athletes']);
    box.querySelector('summary').textContent = t(`Вне групп: ${n} ${athletes}`, `Outside the groups: ${n} ${athletes}`);
    const head = el('tr');
    head.append(
      headCell(t('Фамилия, Имя', 'Name'), 'left'),
      headCell(t('Пол', 'Sex')),
      headCell(t('Возраст', 'Age')),
      headCell(t('Клуб', 'Club'), 'left'),
      headCell(t('Разряд', 'Rank')),
    );
    const thead = el('thead');
    thead.append(head);
    const tbody = el('tbody');
    for (const a of res.outside) {
      const tr = el('tr');
      const age = typeof a.age === 'number' && Number.isFinite(a.age) ? a.age : '?';
      tr.append(
        el('td', 'left', a.name),
        el('td', '', a.sex),
        el('td', '', age),
        el('td', 'left', a.club),
        el('td', '', a.rankRaw),
      );
      tbody.append(tr);
    }
    table.replaceChildren(thead, tbody);
  }

  function updateLines() {
    if (!state.res) return;
    const lines = rosterLines(state.res, state.trainers, selectedIds());
    $('p4').textContent = lines.p4;
    $('p5').textContent = lines.p5;
    $('p11').textContent = lines.p11;
  }

  // ---- typing a coach number: the table stays, so the focus stays in the field

  function coachInput(event) {
    const input = event.target;
    if (!(input instanceof HTMLInputElement) || !input.classList.contains('coach') || !state.res) return;
    const club = input.dataset.club;
    const text = input.value.trim();
    if (text === '') {
      state.trainers.delete(club);
    } else {
      const m = /^[+-]?\d+/.exec(text);
      state.trainers.set(club, Math.max(0, m ? parseInt(m[0], 10) : 0));
    }
    const record = state.res.clubs.find((c) => c.club === club);
    const row = input.closest('tr');
    if (record && row) row.querySelector('.grand').textContent = String(record.total + coachesOf(club));
    const coaches = coachSum();
    const table = $('t7');
    table.querySelector('.coachsum').textContent = String(coaches);
    table.querySelector('.grandsum').textContent = String(state.res.total + coaches);
    hideSaved();
    updateLines();
    drawHooks.run();
  }

  // ---- saving: the workbook is built now, so it holds the coach numbers on show

  function saveRoster() {
    const ids = selectedIds();
    if (!state.athletes || !state.athletes.length || !ids.length) return undefined;
    const book = buildRosterWorkbook(state.athletes, ids, state.trainers, state.title);
    const name = Saving.workbookName('П7_П8_', state.baseName);
    return Saving.saveBytes(name, book.bytes, $('savedbox2'), $('toast2'));
  }

  // ---- a change of language: chips and note again, and the result when one is shown

  function rerender() {
    FileList.draw(state, tab);
    if (state.athletes) renderRoster();
  }

  function start() {
    FileList.setupDrop($('drop2'), $('file2'), handleHtml);
    FileList.draw(state, tab);
    $('groups2').addEventListener('change', (e) => {
      if (!(e.target instanceof HTMLInputElement) || e.target.type !== 'checkbox') return;
      state.touched = true;
      if (state.athletes) renderRoster();
    });
    $('t7').addEventListener('input', coachInput);
    // A field left with a number the totals read otherwise (negative, not whole) shows what is counted.
    $('t7').addEventListener('focusout', (e) => {
      const input = e.target;
      if (!(input instanceof HTMLInputElement) || !input.classList.contains('coach')) return;
      const club = input.dataset.club;
      // Set even when equal: an unreadable entry has the value "" but still shows its text.
      input.value = state.trainers.has(club) ? String(state.trainers.get(club)) : '';
    });
    $('dl2').addEventListener('click', saveRoster);
    Shell.onRerender(rerender);
  }

  return {
    start,
    handleHtml,
    recalcRoster,
    countRoster,
    removeRoster,
    renderRoster,
    updateLines,
    selectedIds,
    onDraw,
    reportPart,
  };
})();
