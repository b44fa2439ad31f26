// The interface: the results tab: protocols in, the clause-10 report out.
// Uses: Base, Shell, FileList, Saving, Footer, PdfText, Core, lineParser, countResults, CHECK_TEXTS (domain)
const Results = (() => {
  const { t, status, esc } = Shell;
  const $ = (id) => document.getElementById(id);
  const PROGRESS_MS = 100;

  const state = FileList.newState();
  let current = null;

  // Run after every drawing or hiding of the result (the report tab follows this tab through them).
  const drawHooks = Shell.hooks();
  const onDraw = (fn) => drawHooks.add(fn);

  // What the report shows of this tab: the lines as drawn and the counts of the club table, while a
  // result is on show.
  function reportPart() {
    const part = { files: state.items.length, busy: state.busy, shown: !!current };
    if (!current) return part;
    return Object.assign(part, {
      line: $('line').textContent,
      dsqLine: $('dsqline').textContent,
      dnsLine: $('dnsline').textContent,
      order: current.order,
      stats: current.stats,
    });
  }

  // ---- the result: counted from the lines in memory; the workbook is made when it is first needed

  // The parse of the ticked files is kept while the same files are counted again, so that a change
  // of option only redoes the ranks, the choice of swims and the counts (countResults works on copies
  // of the parsed rows).
  let parsedFor = null;
  let parsedOf = null;

  function parsedParts(parts, ready) {
    const same = parsedFor && parsedFor.length === parts.length && parts.every((p, i) => p === parsedFor[i]);
    if (!same) {
      parsedOf = Core.parseFiles(parts, ready);
      parsedFor = parts.slice();
    }
    return parsedOf;
  }

  function pdfOpts() {
    const pool = Number($('pool').value);
    return {
      everySwim: $('everyswim').checked,
      youth: $('youth').checked,
      adultByTime: $('bytime').checked,
      pool: pool === 25 || pool === 50 ? pool : 0,
    };
  }

  // ---- views

  function hideResult() {
    current = null;
    $('result').hidden = true;
    drawHooks.run();
  }

  function showEmpty() {
    hideResult();
    $('empty').hidden = false;
  }

  function showProgress(fraction) {
    const bar = $('readbar');
    if (fraction === null) {
      bar.hidden = true;
      return;
    }
    bar.hidden = false;
    bar.firstElementChild.style.width = `${Math.round(Math.min(1, Math.max(0, fraction)) * 1000) / 10}%`;
  }

  const tab = {
    status: $('status'),
    chips: $('chips'),
    note: $('filesnote'),
    read: (bytes, item) => readOne(bytes, item, 1, 1),
    reading: () => t('Читаю протокол…', 'Reading the protocol…'),
    failure: (e, item) => {
      showProgress(null);
      const name = item ? item.name : '';
      const text = readReason(e);
      return t(
        `Не удалось прочитать «${name}»: ${text}. Попробуйте выгрузить протокол заново.`,
        `Could not read “${name}”: ${text}. Try exporting the protocol again.`,
      );
    },
    gaveNothing: (item) => {
      const p = item.parsed;
      return !!p && !(p.rows?.length || p.dsq?.length || p.dns?.length);
    },
    nothing: (name) =>
      t(`В файле «${name}» не найдено ни одной строки протокола.`, `No protocol line was found in the file “${name}”.`),
    busyView: () => {
      hideResult();
      $('empty').hidden = true;
    },
    emptyView: () => {
      showProgress(null);
      showEmpty();
    },
    hasResult: () => !!current,
    recount: () => recalcPdf(),
  };

  // Why a file could not be read, in the interface's language; the library's common failures are named
  // and its own words follow in brackets. Never ends in a full stop (the message adds its own).
  function readReason(e) {
    const own = e && typeof e === 'object' && 'message' in e ? (Shell.lang() === 'en' && e.en) || e.message : e;
    const words = String(own).replace(/[.\s]+$/, '');
    const kind = e && typeof e === 'object' ? e.kind : '';
    const why = {
      empty: t('файл пустой', 'the file is empty'),
      password: t('файл защищён паролем', 'the file is protected by a password'),
      notPdf: t('это не PDF-файл', 'this is not a PDF file'),
      damaged: t('файл повреждён', 'the file is damaged'),
    }[kind];
    if (why) return `${why} (${words})`;
    // The page's own reasons are written in both languages; any other comes from the library, in English.
    if (e && typeof e === 'object' && typeof e.en === 'string') return words;
    return t(`файл не удалось разобрать (${words})`, `the file could not be read (${words})`);
  }

  // The kind of a failure of pdf.js to open a file, told from its error and the file's first bytes.
  function failureKind(e, bytes) {
    const name = e && typeof e === 'object' ? e.name : '';
    if (name !== 'InvalidPDFException' && name !== 'PasswordException') return '';
    if (!bytes.byteLength) return 'empty';
    if (name === 'PasswordException') return 'password';
    const head = new Uint8Array(bytes, 0, Math.min(1024, bytes.byteLength));
    return String.fromCharCode(...head).includes('%PDF-') ? 'damaged' : 'notPdf';
  }

  // The status line is a live region: it is spoken when a reading, or its next file, starts. The page
  // counter stands beside that text, out of what is spoken, so that a screen reader does not read every page.
  function pageCounter(head) {
    const line = tab.status;
    let counter = line.querySelector('.pagecount');
    const spoken = counter ? line.textContent.slice(0, -counter.textContent.length || undefined) : line.textContent;
    if (line.hidden || spoken !== head) {
      status(line, head, 'info');
      counter = null;
    }
    if (!counter) {
      counter = document.createElement('span');
      counter.className = 'pagecount';
      counter.setAttribute('aria-hidden', 'true');
      line.append(counter);
    }
    return counter;
  }

  // Reads one file of a load, showing the file's number (when the load has several) and the page reached.
  async function readOne(bytes, item, number, count) {
    let shownAt = 0;
    const show = (page, pages) => {
      const now = performance.now();
      if (page < pages && now - shownAt < PROGRESS_MS) return;
      shownAt = now;
      const file = count > 1 ? t(` файл ${number} из ${count},`, ` file ${number} of ${count},`) : '';
      pageCounter(tab.reading() + file).textContent = t(` стр. ${page} из ${pages}`, ` page ${page} of ${pages}`);
      showProgress((number - 1 + page / pages) / count);
    };
    showProgress((number - 1) / count);
    // The lines are parsed page after page while the next pages are still being read.
    // Given the file's name and each page's number, the records say where they stand.
    const parser = lineParser(String(item.name));
    // pdf.js takes the buffer over: its first bytes are kept to tell a damaged PDF from something else.
    const head = bytes.slice(0, 1024);
    try {
      item.part = await PdfText.pdfLines(bytes, { progress: show, onPage: (lines, page) => parser.add(lines, page) });
    } catch (e) {
      if (e && typeof e === 'object') e.kind = failureKind(e, head);
      throw e;
    }
    item.parsed = parser.end();
  }

  // ---- loading

  const isPdf = (f) => /\.pdf$/i.test(f.name) || f.type === 'application/pdf';

  function handlePdf(fileList) {
    const files = Array.from(fileList || []);
    if (Footer.takeUpdate(files)) return Promise.resolve();
    const pdfs = files.filter(isPdf);
    if (!pdfs.length) {
      status(
        tab.status,
        () =>
          t(
            'Выберите файл PDF с итоговым протоколом. Список спортсменов (HTML) загружается во второй вкладке.',
            'Choose a PDF file with the final results. The athlete list (HTML) is loaded in the second tab.',
          ),
        'err',
      );
      return Promise.resolve();
    }
    if (!globalThis.pdfjsLib) {
      status(
        tab.status,
        () =>
          t(
            'Не загрузилась библиотека чтения PDF. Перезапустите программу.',
            'The PDF reading library did not load. Restart the program.',
          ),
        'err',
      );
      return Promise.resolve();
    }
    const check = FileList.checkFiles(pdfs, FileList.MAX_PDF_BYTES);
    if (check) {
      status(tab.status, () => FileList.checkFiles(pdfs, FileList.MAX_PDF_BYTES), 'err');
      return Promise.resolve();
    }
    // This load's reader knows which of its files it reads.
    let number = 0;
    const loadTab = Object.assign({}, tab, { read: (bytes, item) => readOne(bytes, item, ++number, pdfs.length) });
    const done = $('readdone');
    done.textContent = '';
    return FileList.load(state, pdfs, loadTab).finally(() => {
      showProgress(null);
      // The end of a reading is spoken too, also when the status line has nothing more to say.
      done.textContent = current ? t('Протокол прочитан.', 'The protocol has been read.') : '';
    });
  }

  function recalcPdf() {
    return FileList.recalc(state, countPdf);
  }

  function removePdf(items) {
    return FileList.remove(state, items, tab);
  }

  // ---- counting

  function countPdf() {
    const ticked = FileList.preamble(state, tab);
    if (!ticked) return;
    showProgress(null);
    const parts = ticked.map((x) => x.part);
    countParts(
      parts,
      ticked.map((x) => x.parsed),
      ticked[0].name.replace(/\.pdf$/i, ''),
    );
  }

  function rebuildPdf() {
    if (current) countParts(current.parts, current.ready, current.baseName);
  }

  // Counts the files' lines under the options shown and draws the result, or says why there is none.
  // ready: the files' reading passes made while they were read.
  function countParts(parts, ready, baseName) {
    try {
      const res = countResults(parts, pdfOpts(), parsedParts(parts, ready));
      if (!res.rows.length) {
        showEmpty();
        const scan = parts.every((p) => !Array.isArray(p) || p.length < 5);
        status(
          tab.status,
          () =>
            scan
              ? t(
                  'В этом PDF нет текста — похоже, это скан. Нужен протокол, выгруженный из Splash Meet Manager.',
                  'This PDF has no text — it looks like a scan. A protocol exported from Splash Meet Manager is needed.',
                )
              : t(
                  'Не нашёл ни одного результата. Проверьте, что это итоговый протокол Splash Meet Manager с колонками «Время» и «Разряд».',
                  'No results were found. Check that this is a Splash Meet Manager final results protocol with the time and rank columns (“Время” and “Разряд”).',
                ),
          'err',
        );
        return;
      }
      res.parts = parts;
      res.ready = ready;
      res.baseName = baseName;
      current = res;
      status(tab.status, '');
      renderPdf(res);
      pdfNotes(res);
    } catch (e) {
      console.error(e);
      showEmpty();
      const text = e && typeof e === 'object' && 'message' in e ? e.message : e;
      status(
        tab.status,
        () =>
          t(
            `Не удалось посчитать протокол: ${text}. Попробуйте выгрузить протокол заново.`,
            `Could not count the protocol: ${text}. Try exporting the protocol again.`,
          ),
        'err',
      );
    }
  }

  // ---- drawing a result

  const fig = (s) => `${s.new} <small>(${s.conf})</small>`;
  const NEW_CONF = () => t('вып. (подтв.)', 'new (conf.)');

  function numbers(list) {
    return list
      .map(
        ([n, caption]) =>
          `<div class="num"><span class="numval mono">${n}</span><span class="numcap">${esc(caption)}</span></div>`,
      )
      .join('');
  }

  const clubCell = (e) => esc(e.club) + (e.city ? `${e.club ? ' ' : ''}<span class="muted">${esc(e.city)}</span>` : '');

  function tableHtml(head, rows) {
    return (
      '<thead><tr>' +
      head.map(([text, left]) => `<th${left ? ' class="left"' : ''} scope="col">${esc(text)}</th>`).join('') +
      '</tr></thead><tbody>' +
      rows.join('') +
      '</tbody>'
    );
  }

  // The number of distinct pairs of name and date of birth among the rows.
  function pairCount(rows) {
    const byName = new Map();
    let n = 0;
    for (const r of rows) {
      let dobs = byName.get(r.name);
      if (!dobs) byName.set(r.name, (dobs = new Set()));
      if (!dobs.has(r.dob)) {
        dobs.add(r.dob);
        n += 1;
      }
    }
    return n;
  }

  // What a change of option leaves as it is (the lists of disqualifications, of no-shows and of lines
  // not recognised come from the same reading of the files) is drawn again only when its records or
  // the language changed.
  const drawnFrom = new WeakMap();
  // The check list is shown unfolded up to this many rows.
  const CHECKS_SHOWN_OPEN = 50;
  let checksFoldedFor = null;
  // The check table is written when it is on show: a folded list's table waits here until the list is
  // unfolded or the page printed.
  let pendingChecks = null;

  function drawChecks(html) {
    pendingChecks = html;
    if ($('rechecklist').open) fillChecks();
    else $('rechecktable').textContent = '';
  }

  function fillChecks() {
    if (!pendingChecks) return;
    $('rechecktable').innerHTML = pendingChecks();
    pendingChecks = null;
  }

  // A no-show's round as the interface's language names it: the phases the protocol's stage headings
  // give, a record without one being a final; any other phase as it stands.
  const ROUND_EN = Object.freeze({
    предварительный: 'heats',
    переплыв: 'swim-off',
    полуфинал: 'semi-final',
    финал: 'final',
  });
  function roundName(phase) {
    const ru = phase || 'финал';
    return Base.hasOwn(ROUND_EN, ru) ? t(ru, ROUND_EN[ru]) : ru;
  }

  function drawOnce(el, records, draw) {
    const last = drawnFrom.get(el);
    const lang = Shell.lang();
    if (last && last.records === records && last.lang === lang) return;
    drawnFrom.set(el, { records, lang });
    draw(el);
  }

  function renderPdf(res) {
    $('empty').hidden = true;
    Saving.hideBox($('savedbox'));
    $('result').hidden = false;

    $('line').textContent = Core.line10Report(res.stats.total);
    youthNote(res);

    const total = res.stats.total;
    $('ranks').innerHTML = res.order
      .map((key) => {
        const s = total[key] || { new: 0, conf: 0 };
        return (
          `<div class="tile${s.new > 0 ? ' hit' : ''}"><span class="tilekey">${esc(key)}</span>` +
          `<span class="tilefig mono">${fig(s)}</span><span class="tilecap">${esc(NEW_CONF())}</span></div>`
        );
      })
      .join('');

    const rows = res.rows;
    const heats = rows.filter((r) => Core.isHeat(r)).length;
    const extra = heats > 0 || rows.some((r) => r.best === false);
    const events = new Set(rows.map((r) => r.evKey || r.evNo)).size;
    const athletes = pairCount(rows);
    const facts = [
      [t('Личных дистанций', 'Individual events'), events],
      [t('Результатов', 'Results'), rows.length],
    ];
    if (extra) {
      facts.push([t('из них предварительных', 'of them heats'), heats]);
      facts.push([t('учтено', 'counted'), rows.filter((r) => r.counted !== false).length]);
    }
    if (res.dups && res.dups.rows > 0)
      facts.push([t('повторов из других файлов убрано', 'repeats from other files removed'), res.dups.rows]);
    facts.push([t('Спортсменов', 'Athletes'), athletes]);
    facts.push([t('Команд', 'Teams'), res.stats.clubs.length]);
    const checks = Array.isArray(res.checks) ? res.checks : [];
    if (checks.length) facts.push([t('Проверить по протоколу', 'To check against the protocol'), checks.length]);
    $('facts').innerHTML = facts.map(([label, n]) => `<span class="fact">${esc(label)}: <b>${n}</b></span>`).join('');
    $('everyswimrow').hidden = !extra;

    const miss = $('miss');
    if (res.misses.length) {
      miss.hidden = false;
      miss.querySelector('.misshead').textContent = t(
        `Не распознано строк: ${res.misses.length}. Проверьте их вручную`,
        `Lines not recognised: ${res.misses.length}. Check them by hand`,
      );
      drawOnce(miss.querySelector('.misslines'), res.misses, (el) => {
        const located = Array.isArray(res.missAt) ? res.missAt : null;
        el.innerHTML = res.misses
          .map((line, i) => {
            const where = located ? whereText(located[i]) : '';
            return (
              `<li><span class="misstext mono">${esc(line)}</span>` +
              (where ? `<span class="missat">${esc(where)}</span>` : '') +
              '</li>'
            );
          })
          .join('');
      });
    } else {
      miss.hidden = true;
    }

    $('recheck').hidden = checks.length === 0;
    $('rechecksum').textContent = t(`Список для проверки (${checks.length})`, `List to check (${checks.length})`);
    // A short list is shown at once; a long one is folded when a result is first drawn (laying out
    // thousands of rows would hold up every redraw). An option change keeps what the user chose.
    if (checksFoldedFor !== res.parts) {
      checksFoldedFor = res.parts;
      $('rechecklist').open = checks.length <= CHECKS_SHOWN_OPEN;
    }
    // The list depends on the reading alone: an option change leaves it as drawn.
    drawOnce($('rechecktable'), checks, () =>
      drawChecks(() =>
        checks.length
          ? tableHtml(
              [
                [t('Спортсмен', 'Athlete'), true],
                [t('Время', 'Time')],
                [t('Разряд в протоколе', 'Rank printed')],
                [t('По времени', 'Time reaches')],
                [t('Что проверить', 'What to check'), true],
                [t('Где', 'Where'), true],
              ],
              checks.map(
                (c) =>
                  `<tr><td class="left">${esc(c.name)}</td><td>${esc(c.time)}</td><td>${esc(c.printed)}</td>` +
                  `<td>${esc(c.kind === 'rank' ? c.reaches || '—' : '')}</td>` +
                  `<td class="left long">${esc(checkText(c))}</td><td class="left long where">${esc(whereText(c))}</td></tr>`,
              ),
            )
          : '',
      ),
    );

    const dsq = res.dsq;
    const dsqRelays = dsq.filter((e) => e.relay === true).length;
    $('dsqnums').innerHTML = numbers([
      [dsq.length, t('всего DSQ', 'DSQ in total')],
      [dsq.length - dsqRelays, t('в личных видах', 'in individual events')],
      [dsqRelays, t('в эстафетах', 'in relays')],
    ]);
    $('dsqline').textContent = Core.dsqLine(dsq);
    $('dsqlist').hidden = dsq.length === 0;
    drawOnce($('dsqtable'), dsq, (el) => {
      el.innerHTML = dsq.length
        ? tableHtml(
            [
              [t('№', 'No.')],
              [t('Дистанция', 'Event'), true],
              [t('Вид', 'Type')],
              [t('Спортсмен / команда', 'Athlete / team'), true],
              [t('Клуб', 'Club'), true],
            ],
            dsq.map(
              (e) =>
                `<tr><td>${esc(e.evNo)}</td><td class="left">${esc(e.event)}</td>` +
                `<td>${esc(e.relay === true ? t('эстафета', 'relay') : t('личный', 'individual'))}</td>` +
                `<td class="left">${esc(e.name)}</td><td class="left">${clubCell(e)}</td></tr>`,
            ),
          )
        : '';
    });

    const dns = res.dns;
    const a = Core.absStats(dns);
    $('dnsnums').innerHTML = numbers([
      [a.dns, t('всего неявок (DNS)', 'no-shows in total (DNS)')],
      [a.ind, t('в личных видах', 'in individual events')],
      [a.rel, t('в эстафетах', 'in relays')],
      [
        a.athletes,
        Shell.plural(
          a.athletes,
          ['спортсмен не вышел на старт', 'спортсмена не вышли на старт', 'спортсменов не вышли на старт'],
          ['athlete did not start', 'athletes did not start'],
        ),
      ],
      [a.dnf, t('сходов (DNF)', 'withdrawals (DNF)')],
    ]);
    $('dnsline').textContent = Core.dnsLine(dns);
    $('dnslist').hidden = dns.length === 0;
    drawOnce($('dnstable'), dns, (el) => {
      el.innerHTML = dns.length
        ? tableHtml(
            [
              [t('№', 'No.')],
              [t('Дистанция', 'Event'), true],
              [t('Заплыв', 'Round')],
              [t('Отметка', 'Mark')],
              [t('Спортсмен / команда', 'Athlete / team'), true],
              [t('Клуб', 'Club'), true],
            ],
            dns.map(
              (e) =>
                `<tr><td>${esc(e.evNo)}</td><td class="left">${esc(e.event)}</td>` +
                `<td>${esc(roundName(e.phase))}</td><td>${esc(e.code)}</td>` +
                `<td class="left">${esc(e.name)}${e.relay === true ? ` <span class="muted">${esc(t('эстафета', 'relay'))}</span>` : ''}</td>` +
                `<td class="left">${clubCell(e)}</td></tr>`,
            ),
          )
        : '';
    });

    const order = res.order;
    const cell = (s) =>
      s.new === 0 && s.conf === 0
        ? '<td class="muted">—</td>'
        : `<td${s.new > 0 ? ' class="good"' : ''}>${s.new} (${s.conf})</td>`;
    const sum = (stat) => {
      const out = { new: 0, conf: 0 };
      for (const key of order) {
        out.new += (stat[key] && stat[key].new) || 0;
        out.conf += (stat[key] && stat[key].conf) || 0;
      }
      return out;
    };
    const statCells = (stat) => order.map((key) => cell(stat[key] || { new: 0, conf: 0 })).join('') + cell(sum(stat));
    const sub = `<span class="thsub">${esc(NEW_CONF())}</span>`;
    $('clubtable').innerHTML =
      '<thead><tr>' +
      `<th class="left" scope="col">${esc(t('Клуб', 'Club'))}</th><th class="left" scope="col">${esc(t('Город', 'City'))}</th>` +
      order.map((key) => `<th scope="col">${esc(key)}${sub}</th>`).join('') +
      `<th scope="col">${esc(t('Итого', 'Total'))}${sub}</th></tr></thead><tbody>` +
      res.stats.clubs
        .map(
          (c) =>
            `<tr><td class="left">${esc(c.club)}</td><td class="left">${esc(c.city)}</td>${statCells(c.stat)}</tr>`,
        )
        .join('') +
      `<tr class="total"><td class="left">${esc(t('Итого', 'Total'))}</td><td class="left"></td>${statCells(total)}</tr>` +
      '</tbody>';
    drawHooks.run();
  }

  // Where a line or record stands: "Утро.pdf, стр. 37, дистанция 12 — 100m Брасс", each part only
  // when known.
  function whereText(at) {
    if (!at || typeof at !== 'object') return '';
    const parts = [];
    if (at.file) parts.push(at.file);
    if (at.page > 0) parts.push(t(`стр. ${at.page}`, `p. ${at.page}`));
    if (at.evNo > 0) parts.push(t(`дистанция ${at.evNo}`, `event ${at.evNo}`) + (at.event ? ` — ${at.event}` : ''));
    return parts.join(', ');
  }

  // What to check in a listed result.
  function checkText(c) {
    const texts = CHECK_TEXTS[c.kind];
    return texts ? t(texts.ru(c.value), texts.en(c.value)) : '';
  }

  function youthNote(res) {
    const set = $('youthset');
    const on = !!(res.youth || res.adultByTime);
    set.hidden = !on;
    if (!on) return;
    const yi = res.youthInfo || {};
    const found = (Array.isArray(yi.pools) ? yi.pools : []).filter((p) => p);
    $('pool').options[0].textContent = found.length
      ? t(`как в протоколе (${found.join(' и ')} м)`, `as in the protocol (${found.join(' and ')} m)`)
      : t('в протоколе не указан — выберите', 'not stated in the protocol — choose');
    const parts = [];
    if (res.youth) {
      parts.push(
        t(
          `Юношеские разряды: из протокола — ${yi.printed}, определено по времени — ${yi.byTime}.`,
          `Youth ranks: from the protocol — ${yi.printed}, worked out from the time — ${yi.byTime}.`,
        ),
      );
    }
    if (res.adultByTime) {
      parts.push(
        t(
          `Взрослых разрядов определено по времени — ${yi.adultByTime}.`,
          `Adult ranks worked out from the time — ${yi.adultByTime}.`,
        ),
      );
    }
    if (yi.noPool > 0) {
      const results = Shell.plural(yi.noPool, ['результата', 'результатов', 'результатов'], ['result', 'results']);
      parts.push(
        t(
          `В протоколе не указана длина бассейна — выберите её, и программа определит разряд по времени ещё у ${yi.noPool} ${results}.`,
          `The protocol does not state the pool length — choose it and the program will work out the rank from the time for ${yi.noPool} more ${results}.`,
        ),
      );
    }
    if (yi.adult > 0) {
      const results = Shell.plural(yi.adult, ['результат', 'результата', 'результатов'], ['result', 'results']);
      const one = Shell.plural(yi.adult, [true, false, false], [true, false]);
      parts.push(
        t(
          one
            ? `Ещё ${yi.adult} ${results} без разряда в протоколе по таблице соответствует взрослому разряду — он не добавлен. Чтобы добавить, включите галочку «Определять взрослые разряды по времени».`
            : `Ещё ${yi.adult} ${results} без разряда в протоколе по таблице соответствуют взрослым разрядам — они не добавлены. Чтобы добавить, включите галочку «Определять взрослые разряды по времени».`,
          one
            ? `${yi.adult} more ${results} without a rank in the protocol matches an adult rank by the table — it is not added. To add it, tick “Work out adult ranks from the time”.`
            : `${yi.adult} more ${results} without a rank in the protocol match adult ranks by the table — they are not added. To add them, tick “Work out adult ranks from the time”.`,
        ),
      );
    }
    if (yi.unknown > 0) {
      parts.push(
        t(
          `Не удалось определить по времени: ${yi.unknown} (такой дистанции нет в таблице).`,
          `Could not be worked out from the time: ${yi.unknown} (no such event in the table).`,
        ),
      );
    }
    const site = normsSite();
    parts.push(
      t(
        `Разряд, проставленный в протоколе, главнее; по времени определяется только там, где в протоколе пусто. Таблица нормативов — ${site}, 2026 год.`,
        `A rank printed in the protocol takes priority; the time is used only where the protocol has none. Time standards: ${site}, 2026.`,
      ),
    );
    $('youthnone').textContent = parts.join(' ');
  }

  // The web site the time standards were taken from: the host name of the source's address.
  function normsSite() {
    const source = String(Core.NORMS_SOURCE || '');
    const m = /^https?:\/\/([^/\s,]+)/i.exec(source);
    return m ? m[1] : source.split(',')[0].trim();
  }

  function pdfNotes(res) {
    if (!res.rows.some((r) => r.got)) status(tab.status, () => noRankNote(), 'err');
    else if (overlapNotes(res)) status(tab.status, () => overlapNotes(res), 'info');
  }

  function overlapNotes(res) {
    const notes = [];
    const dp = res.dups || {};
    if (dp.rows > 0 || dp.dsq > 0 || dp.dns > 0) {
      notes.push(
        t(
          `Загруженные файлы пересекаются: одни и те же заплывы есть в нескольких файлах (например, протокол утра и протокол всего дня). Повторы учтены один раз: убрано результатов — ${dp.rows}, DSQ — ${dp.dsq}, неявок — ${dp.dns}.`,
          `The loaded files overlap: the same swims are in several files (for example, the morning session and the whole day). Repeats are counted once: results removed — ${dp.rows}, DSQ — ${dp.dsq}, no-shows — ${dp.dns}.`,
        ),
      );
    }
    const rp = res.reprint || {};
    if (rp.rows > 0 || rp.dsq > 0 || rp.dns > 0) {
      const events = Array.isArray(rp.events) ? rp.events : [];
      notes.push(
        t(
          `В протоколе одна и та же дистанция напечатана под двумя номерами (${events.map((e) => e.join(' и ')).join('; ')}) с одним и тем же списком. Она учтена один раз: убрано результатов — ${rp.rows}, DSQ — ${rp.dsq}, неявок — ${rp.dns}.`,
          `The protocol prints the same event under two numbers (${events.map((e) => e.join(' and ')).join('; ')}) with the same list. It is counted once: results removed — ${rp.rows}, DSQ — ${rp.dsq}, no-shows — ${rp.dns}.`,
        ),
      );
    }
    return notes.join(' ');
  }

  function noRankNote() {
    return t(
      'В этом протоколе ни у одного результата не проставлен выполненный разряд (колонка «Разряд» пустая или только юношеские разряды), поэтому п.10 посчитать не из чего: все нули. Дисквалификации и список результатов посчитаны.',
      'No result in this protocol has an achieved rank (the “Разряд” column is empty or has only youth ranks), so there is nothing to count for item 10: all zeros. Disqualifications and the list of results are counted.',
    );
  }

  // ---- options, saving, language

  function storeCalc() {
    Shell.prefs.calc = ($('youth').checked ? 'y' : '') + ($('bytime').checked ? 't' : '');
    Shell.savePrefs();
  }

  function save() {
    if (!current) return;
    const res = current;
    const name = Saving.workbookName('П10_', res.baseName);
    return Saving.saveBytes(name, () => res.bytes, $('savedbox'), $('toast'));
  }

  // The message on show is written again by the status line itself (Shell).
  function rerender() {
    FileList.draw(state, tab);
    if (current) renderPdf(current);
  }

  function start() {
    FileList.setupDrop($('drop'), $('file'), handlePdf);
    // The PDF library is there once the page has loaded; its worker is then started for the first file.
    window.addEventListener('load', () => PdfText.prepare(), { once: true });
    const calc = Shell.prefs.calc || '';
    $('youth').checked = calc.includes('y');
    $('bytime').checked = calc.includes('t');
    $('everyswim').checked = false;
    $('pool').value = '0';
    for (const id of ['youth', 'bytime']) {
      $(id).addEventListener('change', () => {
        storeCalc();
        rebuildPdf();
      });
    }
    $('everyswim').addEventListener('change', rebuildPdf);
    $('rechecklist').addEventListener('toggle', () => $('rechecklist').open && fillChecks());
    window.addEventListener('beforeprint', fillChecks);
    $('pool').addEventListener('change', rebuildPdf);
    $('dl').addEventListener('click', save);
    FileList.draw(state, tab);
    Shell.onRerender(rerender);
  }

  return {
    start,
    handlePdf,
    recalcPdf,
    countPdf,
    removePdf,
    renderPdf,
    youthNote,
    pdfNotes,
    rebuildPdf,
    pdfOpts,
    onDraw,
    reportPart,
  };
})();
