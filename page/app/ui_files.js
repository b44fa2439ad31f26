// The interface: the loaded-file list shared by both tabs: limits, drop zones, chips, merging, the load and recount queues.
// Uses: Shell, LIMITS (domain)
//
// A tab keeps one state record, `FileList.newState()`: { items, busy, run, chain, load }. Each item is
// { name, on, digest } plus what the tab's reader puts into it (`part` for protocols; `athletes` and
// `title` for athlete lists).
//
// A tab hands the shared machinery a record of hooks, `tab`:
//   status      its status line (element)
//   chips       the chip container inside its drop zone (element)
//   note        its list note (element)
//   read(bytes, item)  reads one file's bytes (an ArrayBuffer, already digested, which the reader may
//               take over) and stores the content in the item; may be async; throws to fail the load
//   reading()   the "reading" message, in the language in use
//   failure(e, item)  the failure message for the reader's error e on that item (its file), in the
//               language in use
//   gaveNothing(item)  optional: true when the file was read but holds nothing the tab counts; then
//   nothing(name)      says so, naming the file, in the language in use
//   busyView()  a load starts: hide the result and the empty-state panel, forget the result
//   emptyView() no result to show: hide and forget the result, show the empty-state panel
//   emptied()   optional: the list became empty by a removal (the roster tab forgets its coach numbers)
//   hasResult() true while a result is on show
//   recount()   the tab's recalculation (e.g. `() => FileList.recalc(state, countPdf)`); returns its promise
//
// The tab's handler filters its file types, calls `checkFiles` (showing a message as an error) and then
// `FileList.load(state, files, tab)`. Its count starts with `FileList.preamble(state, tab)`, which returns
// the ticked items, or null when there is nothing to count. `FileList.draw(state, tab)` draws the chips
// and the list note (at start and after a change of language); `FileList.remove(state, items, tab)` takes
// items out.
const FileList = (() => {
  const { t, status } = Shell;

  const MAX_FILES = LIMITS.files;
  const MAX_PDF_BYTES = LIMITS.pdfBytes;
  const MAX_HTML_BYTES = LIMITS.htmlBytes;
  const MIB = 1048576;

  function checkFiles(files, maxBytes) {
    if (files.length > MAX_FILES) {
      return t(
        `Слишком много файлов сразу: ${files.length}. Загружайте не больше ${MAX_FILES}.`,
        `Too many files at once: ${files.length}. Load no more than ${MAX_FILES}.`,
      );
    }
    const big = Array.from(files).find((f) => f.size > maxBytes);
    if (big) {
      return t(
        `Файл «${big.name}» слишком большой (${Shell.mib(big.size, maxBytes)} МБ). Допустимо до ${Math.round(maxBytes / MIB)} МБ.`,
        `The file “${big.name}” is too large (${Shell.mib(big.size, maxBytes)} MB). Up to ${Math.round(maxBytes / MIB)} MB is allowed.`,
      );
    }
    return '';
  }

  function listFull(have, add) {
    if (have + add <= MAX_FILES) return '';
    return t(
      `В списке может быть не больше ${MAX_FILES} файлов: сейчас ${have}, добавляется ${add}. Уберите лишние крестиком.`,
      `The list can hold no more than ${MAX_FILES} files: there are ${have} and ${add} more are being added. Remove some with the cross.`,
    );
  }

  // ---- the drop zone

  function setupDrop(zone, input, handler) {
    zone.classList.add('dropzone');
    input.addEventListener('change', () => {
      const files = Array.from(input.files || []);
      handler(files);
      input.value = '';
    });
    const over = (e) => {
      e.preventDefault();
      zone.classList.add('over');
    };
    zone.addEventListener('dragenter', over);
    zone.addEventListener('dragover', over);
    zone.addEventListener('dragleave', (e) => {
      e.preventDefault();
      // Moving onto a child of the zone is not leaving it.
      if (e.relatedTarget instanceof Node && zone.contains(e.relatedTarget)) return;
      zone.classList.remove('over');
    });
    zone.addEventListener('drop', (e) => {
      e.preventDefault();
      zone.classList.remove('over');
      handler(Array.from(e.dataTransfer?.files || []));
    });
  }

  // ---- chips

  const tickTitle = (on) =>
    on
      ? t(
          'Файл учитывается в расчёте. Нажмите, чтобы исключить его.',
          'The file is included in the calculation. Click to exclude it.',
        )
      : t(
          'Файл не учитывается в расчёте. Нажмите, чтобы включить его.',
          'The file is excluded from the calculation. Click to include it.',
        );

  function make(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // After a removal the focus goes to the cross at the same place, or the last cross, or the file input.
  function focusAfterRemoval(container, at) {
    const crosses = container.querySelectorAll('.chip-x');
    if (crosses.length) {
      crosses[Math.min(at, crosses.length - 1)].focus();
      return;
    }
    const zone = container.closest('.dropzone') || container.closest('label');
    zone?.querySelector('input[type="file"]')?.focus();
  }

  function fileChips(container, items, onChange, onRemove, busy) {
    container.textContent = '';
    const running = !!busy();
    items.forEach((item, at) => {
      const chip = make('span', 'chip');
      chip.classList.toggle('off', !item.on);

      const file = make('button', 'chip-file');
      file.type = 'button';
      file.setAttribute('role', 'checkbox');
      const box = make('span', 'chip-tick');
      box.setAttribute('aria-hidden', 'true');
      file.append(box, make('span', 'chip-name', item.name));
      const showState = () => {
        file.setAttribute('aria-checked', item.on ? 'true' : 'false');
        file.title = tickTitle(item.on);
        chip.classList.toggle('off', !item.on);
      };
      showState();
      file.addEventListener('click', (e) => {
        e.preventDefault();
        e.stopPropagation();
        item.on = !item.on;
        showState();
        onChange();
      });

      const cross = make('button', 'chip-x', '×');
      cross.type = 'button';
      cross.title = t('Убрать файл из списка', 'Remove the file from the list');
      cross.setAttribute('aria-label', t('Убрать из списка файл ', 'Remove from the list the file ') + item.name);
      if (running) cross.setAttribute('aria-disabled', 'true');
      cross.addEventListener('click', (e) => {
        e.preventDefault();
        e.stopPropagation();
        if (busy()) return;
        onRemove([item]);
        focusAfterRemoval(container, at);
      });

      chip.append(file, cross);
      container.append(chip);
    });
    if (items.length > 1) {
      const all = make('button', 'chip-all', t('Убрать все', 'Remove all'));
      all.type = 'button';
      all.title = t('Убрать из списка все файлы', 'Remove all files from the list');
      if (running) all.setAttribute('aria-disabled', 'true');
      all.addEventListener('click', (e) => {
        e.preventDefault();
        e.stopPropagation();
        if (busy()) return;
        onRemove(items.slice());
        focusAfterRemoval(container, 0);
      });
      container.append(all);
    }
  }

  // ---- merging a load into the list

  function mergeFiles(list, newItems) {
    const work = list.slice();
    const same = [];
    const swapped = [];
    const twins = [];
    for (const item of newItems) {
      const twin = work.find((x) => x.digest === item.digest);
      if (twin) {
        twin.on = true;
        same.push(item.name);
        twins.push(twin.name);
        continue;
      }
      const at = work.findIndex((x) => x.name === item.name);
      if (at >= 0) {
        work[at] = item;
        swapped.push(item.name);
        continue;
      }
      work.push(item);
    }
    return { list: work, same, swapped, twins };
  }

  // twins: the names of the listed files that `same` repeat, in the same order (when known).
  function mergeNote(same, swapped, twins = []) {
    const parts = [];
    if (same.length === 1 && twins[0] !== undefined && twins[0] !== same[0]) {
      parts.push(
        t(
          `«${same[0]}» — тот же файл, что и «${twins[0]}», он уже в списке.`,
          `“${same[0]}” is the same file as “${twins[0]}”, which is already in the list.`,
        ),
      );
    } else if (same.length === 1) {
      parts.push(
        t(
          `Файл «${same[0]}» уже есть в списке — второй раз он не добавлен.`,
          `The file “${same[0]}” is already in the list — it was not added again.`,
        ),
      );
    } else if (same.length > 1) {
      parts.push(
        t(
          `Файлов, которые уже есть в списке и повторно не добавлены: ${same.length}.`,
          `Files already in the list and not added again: ${same.length}.`,
        ),
      );
    }
    if (swapped.length === 1) {
      parts.push(
        t(
          `Файл «${swapped[0]}» заменён новой версией с тем же именем.`,
          `The file “${swapped[0]}” was replaced with the new version of the same name.`,
        ),
      );
    } else if (swapped.length > 1) {
      parts.push(
        t(
          `Файлов, заменённых новой версией с тем же именем: ${swapped.length}.`,
          `Files replaced with a new version of the same name: ${swapped.length}.`,
        ),
      );
    }
    return parts.join(' ');
  }

  // ---- the tab's list: state, drawing, load, removal, counting

  const newState = () => ({ items: [], busy: false, run: 0, chain: Promise.resolve(), load: Promise.resolve() });

  function drawNote(state, tab) {
    const note = tab.note;
    if (!note) return;
    const n = state.items.length;
    note.hidden = n === 0;
    if (!n) {
      note.textContent = '';
      return;
    }
    note.textContent = t(
      'Галочка у файла — учитывать его в расчёте, крестик — убрать файл из списка.',
      n > 1
        ? 'A tick on a file means it is included in the calculation; the cross removes the file from the list.'
        : 'The tick on the file means it is included in the calculation; the cross removes the file from the list.',
    );
  }

  function draw(state, tab) {
    if (tab.chips) {
      fileChips(
        tab.chips,
        state.items,
        () => tab.recount(),
        (items) => remove(state, items, tab),
        () => state.busy,
      );
    }
    drawNote(state, tab);
  }

  async function sha256hex(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    let hex = '';
    for (const b of digest) hex += b.toString(16).padStart(2, '0');
    return hex;
  }

  async function runLoad(state, files, tab) {
    const full = listFull(state.items.length, files.length);
    if (full) {
      const have = state.items.length;
      status(tab.status, () => listFull(have, files.length), 'err');
      return;
    }
    const old = state.items;
    const fresh = files.map((f) => ({ name: f.name, on: true, digest: '' }));
    state.items = old.concat(fresh);
    state.busy = true;
    state.run += 1;
    draw(state, tab);
    tab.busyView();
    status(tab.status, tab.reading(), 'info');
    let at = 0;
    try {
      for (let i = 0; i < files.length; i++) {
        at = i;
        const bytes = await files[i].arrayBuffer();
        // The digest takes its copy of the bytes when it starts, so the reader may take the buffer over
        // while the digest is still being made.
        const digest = sha256hex(bytes);
        digest.catch(() => {});
        await tab.read(bytes, fresh[i]);
        fresh[i].digest = await digest;
      }
    } catch (e) {
      console.error(e);
      state.items = old;
      state.busy = false;
      draw(state, tab);
      if (old.length) await tab.recount();
      else tab.emptyView();
      const failed = fresh[at];
      status(tab.status, () => tab.failure(e, failed), 'err');
      return;
    }
    const merged = mergeFiles(old, fresh);
    state.items = merged.list;
    state.busy = false;
    draw(state, tab);
    await tab.recount();
    // Files of this load that were read but give nothing are named, whatever else the count says.
    const listed = new Set(merged.list);
    const empty = tab.gaveNothing ? fresh.filter((x) => listed.has(x) && tab.gaveNothing(x)).map((x) => x.name) : [];
    const note = () =>
      [mergeNote(merged.same, merged.swapped, merged.twins), emptyNote(empty, tab)].filter(Boolean).join(' ');
    if (tab.hasResult()) {
      if (note()) status(tab.status, note, 'info');
    } else if (empty.length) {
      const said = Shell.messageOf(tab.status);
      const kind = tab.status && tab.status.classList.contains('err') ? 'err' : 'info';
      status(tab.status, () => [said(), emptyNote(empty, tab)].filter(Boolean).join(' '), kind);
    }
  }

  // The files that gave nothing, each named: "В файле «…» не найдено ни одной строки протокола." (the
  // tab's `nothing(name)` says what is missing).
  function emptyNote(names, tab) {
    return names.map((name) => tab.nothing(name)).join(' ');
  }

  // Loads run one after another, each with its recount; an error in one never stops the next.
  function load(state, files, tab) {
    const list = Array.from(files);
    state.load = state.load.then(() => runLoad(state, list, tab)).catch((e) => console.error(e));
    return state.load;
  }

  function remove(state, items, tab) {
    if (state.busy) return Promise.resolve();
    const out = new Set(items);
    state.items = state.items.filter((x) => !out.has(x));
    if (!state.items.length) {
      state.run += 1;
      tab.emptyView();
      if (tab.emptied) tab.emptied();
      status(tab.status, '');
    }
    draw(state, tab);
    return Promise.resolve(tab.recount());
  }

  // Queues a count: only the last request still waiting when its turn comes is carried out.
  function serial(state, count) {
    const ticket = ++state.run;
    state.chain = state.chain.then(async () => {
      if (state.run !== ticket) return;
      try {
        await count();
      } catch (e) {
        console.error(e);
      }
    });
    return state.chain;
  }

  function recalc(state, count) {
    if (state.busy || !state.items.length) return Promise.resolve();
    return serial(state, count);
  }

  function preamble(state, tab) {
    if (state.busy || !state.items.length) return null;
    const ticked = state.items.filter((x) => x.on);
    if (!ticked.length) {
      tab.emptyView();
      drawNote(state, tab);
      status(
        tab.status,
        () =>
          t(
            'Отметьте галочкой хотя бы один файл — программа посчитает по отмеченным.',
            'Tick at least one file — the program counts the ticked ones.',
          ),
        'info',
      );
      return null;
    }
    return ticked;
  }

  return {
    MAX_FILES,
    MAX_PDF_BYTES,
    MAX_HTML_BYTES,
    checkFiles,
    listFull,
    setupDrop,
    fileChips,
    mergeFiles,
    mergeNote,
    serial,
    newState,
    draw,
    load,
    remove,
    recalc,
    preamble,
  };
})();
