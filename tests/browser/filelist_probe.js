// A test tab on the loaded-file list. filelist.test.mjs appends this file inside the interface scope of a
// test build of app.js (never the served one), so it reaches FileList and Shell as the tabs do. Its reader
// takes the file's text; a text beginning with "FAIL" makes it throw, one beginning with "WAIT" makes it
// wait until the test opens its gate. Its count records every run and can be held at a gate too.
/* global Shell, FileList, Footer, Results, RosterTab */
(function fileListProbe() {
  const { t, status } = Shell;
  const box = document.createElement('section');
  box.id = 'probe';
  box.innerHTML =
    '<label class="dropzone" id="pzone"><span class="drophead">Probe</span>' +
    '<span class="drophint">Files for the test tab</span>' +
    '<input type="file" id="pfile" multiple><span class="chips" id="pchips"></span></label>' +
    '<p class="listnote" id="pnote" hidden></p><div id="pstatus" class="status" hidden></div>' +
    '<div id="pempty">empty</div><div id="presult" hidden></div>';
  document.getElementById('pane-pdf').prepend(box);
  const $ = (id) => document.getElementById(id);

  const state = FileList.newState();
  const log = { reads: [], counts: [], holdCount: false, max: FileList.MAX_PDF_BYTES };
  const gates = {};
  const gate = (name) =>
    new Promise((resolve) => {
      gates[name] = resolve;
    });
  let current = null;

  async function read(bytes, item) {
    const text = new TextDecoder().decode(bytes);
    log.reads.push(item.name);
    if (text.startsWith('WAIT')) await gate(item.name);
    if (text.startsWith('FAIL')) throw new Error('broken ' + item.name);
    item.part = text;
  }

  async function count() {
    const ticked = FileList.preamble(state, tab);
    if (!ticked) return;
    const names = ticked.map((x) => x.name);
    log.counts.push(names.join(','));
    if (log.holdCount) await gate('count');
    current = ticked.map((x) => `${x.name}=${x.part}`).join('|');
    $('pempty').hidden = true;
    $('presult').hidden = false;
    $('presult').textContent = current;
    status($('pstatus'), '');
  }

  const tab = {
    status: $('pstatus'),
    chips: $('pchips'),
    note: $('pnote'),
    read,
    reading: () => t('Читаю…', 'Reading…'),
    failure: (e) => t('Не удалось прочитать: ', 'Could not read: ') + e.message,
    busyView() {
      current = null;
      $('presult').hidden = true;
      $('pempty').hidden = true;
    },
    emptyView() {
      current = null;
      $('presult').hidden = true;
      $('pempty').hidden = false;
    },
    emptied() {
      log.emptied = (log.emptied || 0) + 1;
    },
    hasResult: () => current !== null,
    recount: () => FileList.recalc(state, count),
  };

  FileList.setupDrop($('pzone'), $('pfile'), (files) => {
    const message = FileList.checkFiles(files, log.max);
    if (message) {
      status(tab.status, message, 'err');
      return;
    }
    FileList.load(state, files, tab);
  });
  Shell.onRerender(() => FileList.draw(state, tab));

  // Stand-ins for the parts that take window-wide drops, recording what reaches them.
  const handed = [];
  Footer.takeUpdate = (files) => {
    const update = files.find((f) => /\.qvrupd$/i.test(f.name));
    if (update) handed.push(`update ${update.name}`);
    return !!update;
  };
  Results.handlePdf = (files) => handed.push(`pdf ${files.map((f) => f.name).join(',')}`);
  RosterTab.handleHtml = (files) => handed.push(`html ${files.map((f) => f.name).join(',')}`);

  window.__probe = {
    FileList,
    Shell,
    state,
    tab,
    log,
    handed,
    waiting: (name) => name in gates,
    open(name) {
      const resolve = gates[name];
      delete gates[name];
      if (resolve) resolve();
      return !!resolve;
    },
    // Settles once no load and no count is queued any more.
    async idle() {
      for (;;) {
        const load = state.load;
        const chain = state.chain;
        await load;
        await chain;
        if (load === state.load && chain === state.chain) return;
      }
    },
    names: () => state.items.map((x) => `${x.on ? '+' : '-'}${x.name}`),
  };
})();
