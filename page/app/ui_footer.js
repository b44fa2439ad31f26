// The interface: the version and update footer, and the hand-over of update files.
// Uses: Shell, LIMITS (domain)
const Footer = (() => {
  const { t, status } = Shell;

  // The largest update file the Page sends; the Host refuses larger bodies anyway.
  const MAX_UPDATE_BYTES = LIMITS.updateBytes;
  const UPDATE_NAME = /\.qvrupd$/i;
  // Survives the reload that follows an installation (per window), read once at the next start.
  const DONE_KEY = 'qvr-updated';

  // The Host's /version reply, once it has come; until then the footer stays hidden.
  let info = null;
  // The record of an installation finished just before this page start, kept for the life of the Page
  // so that a change of language can write the success message again.
  let done = null;

  const byId = (id) => document.getElementById(id);

  // The outcome of an update goes to the footer; while the footer is hidden (no version known) it goes to
  // the status line of the tab in view, where it can be read.
  function say(text, kind) {
    const foot = byId('appfoot');
    if (foot && foot.hidden) {
      const pane = document.querySelector('.pane:not([hidden])');
      const line = pane && pane.querySelector('.status[role="status"]');
      if (line) {
        status(line, text, kind);
        return;
      }
    }
    status(byId('updstatus'), text, kind);
    bringIntoView();
  }

  function bringIntoView() {
    const foot = byId('appfoot');
    if (foot && !foot.hidden) foot.scrollIntoView({ block: 'end' });
  }

  function readDone() {
    let raw;
    try {
      raw = sessionStorage.getItem(DONE_KEY);
      sessionStorage.removeItem(DONE_KEY);
    } catch {
      return null;
    }
    if (!raw) return null;
    try {
      const record = JSON.parse(raw);
      return record && typeof record === 'object' ? record : null;
    } catch {
      return null;
    }
  }

  async function showVersion() {
    let reply;
    try {
      const res = await fetch('/version', { credentials: 'same-origin', cache: 'no-store' });
      if (!res.ok) return;
      reply = await res.json();
    } catch {
      return;
    }
    if (!reply || typeof reply !== 'object' || Array.isArray(reply)) return;
    info = reply;
    done = readDone();
    renderVersion();
  }

  function renderVersion() {
    if (!info) return;
    const v = info;
    byId('appfoot').hidden = false;
    const upd = v.update && typeof v.update === 'object' ? v.update : null;
    byId('vertext').textContent = upd
      ? t(
          `Версия ${v.page}: программа ${v.program} с обновлением «${upd.file}»`,
          `Version ${v.page}: program ${v.program} with the update “${upd.file}”`,
        )
      : t(`Версия ${v.program}`, `Version ${v.program}`);

    const note = upd && upd.note ? String(upd.note) : '';
    byId('updnote').textContent = note;
    byId('whatsnew').hidden = !note;

    const skipped = Array.isArray(v.skipped) ? v.skipped : [];
    if (done && done.version === v.page) {
      status(
        byId('updstatus'),
        () =>
          t(
            `Обновление ${done.version} установлено и уже работает. Файл обновления сохранён: ${done.path}`,
            `Update ${done.version} is installed and already working. The update file is saved at: ${done.path}`,
          ),
        'info',
      );
    } else if (skipped.length) {
      const list = skipped.map((s) => '«' + s.file + '» — ' + s.reason).join('; ');
      status(
        byId('updstatus'),
        () =>
          t(
            'Рядом с программой лежит файл обновления, который не принят: ',
            'There is an update file next to the program that was not accepted: ',
          ) +
          list +
          '.',
        'err',
      );
    }
  }

  // What a reload would reset: the files in the tabs' lists and the coach numbers typed in.
  function workAtStake() {
    return {
      files: document.querySelectorAll('.chips .chip').length,
      coaches: Array.from(document.querySelectorAll('input.coach')).some((input) => input.value.trim() !== ''),
    };
  }

  function stakeText({ files, coaches }) {
    const lost = [];
    if (files === 1) lost.push(t('загруженный файл уйдёт из списка', 'the loaded file will leave its list'));
    else if (files)
      lost.push(t(`загруженные файлы (${files}) уйдут из списков`, `the loaded files (${files}) will leave the lists`));
    if (coaches) lost.push(t('вписанные числа тренеров сотрутся', 'the coach numbers typed in will be cleared'));
    const intro =
      t('После установки страница перезагрузится: ', 'Installing reloads the page: ') + lost.join(t(', ', ', and '));
    if (coaches)
      return (
        intro + t('. Их нужно будет загрузить и вписать заново.', '. They will have to be loaded and typed in again.')
      );
    return files === 1
      ? intro + t('. Его нужно будет загрузить заново.', '. It will have to be loaded again.')
      : intro + t('. Их нужно будет загрузить заново.', '. They will have to be loaded again.');
  }

  // With work on the page that a reload resets, the user is asked first; true when the update may go ahead.
  function mayReload() {
    const stake = workAtStake();
    const dlg = byId('updask');
    if ((!stake.files && !stake.coaches) || !dlg || typeof dlg.showModal !== 'function') return Promise.resolve(true);
    byId('updask-text').textContent = stakeText(stake);
    return new Promise((resolve) => {
      const yes = byId('updask-yes');
      const no = byId('updask-no');
      const done = (answer) => {
        yes.removeEventListener('click', onYes);
        no.removeEventListener('click', onNo);
        dlg.removeEventListener('close', onClose);
        if (dlg.open) dlg.close();
        resolve(answer);
      };
      const onYes = () => done(true);
      const onNo = () => done(false);
      const onClose = () => done(false);
      yes.addEventListener('click', onYes);
      no.addEventListener('click', onNo);
      dlg.addEventListener('close', onClose);
      dlg.showModal();
      no.focus();
    });
  }

  async function installUpdate(file) {
    bringIntoView();
    if (file.size > MAX_UPDATE_BYTES) {
      say(
        () => t('Обновление не принято: файл слишком большой.', 'The update was not accepted: the file is too large.'),
        'err',
      );
      return;
    }
    if (!(await mayReload())) return;
    say(() => t('Проверяю обновление…', 'Checking the update…'), 'info');
    let reply;
    try {
      const bytes = await file.arrayBuffer();
      const res = await fetch('/update', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/octet-stream' },
        body: bytes,
      });
      if (!res.ok) {
        // The Host's refusal is a complete Russian sentence.
        const text = await res.text();
        say(() => t(text, 'The update was not accepted. ' + text), 'err');
        return;
      }
      reply = await res.json();
      if (!reply || typeof reply.version !== 'string')
        throw new Error(t('непонятный ответ программы', 'unexpected reply'));
    } catch (e) {
      const message = e && e.message ? e.message : String(e);
      say(() => t('Не удалось установить обновление: ', 'The update could not be installed: ') + message, 'err');
      return;
    }
    try {
      sessionStorage.setItem(DONE_KEY, JSON.stringify({ version: reply.version, path: reply.path }));
    } catch {
      // Without the record the reloaded page simply shows no success message.
    }
    location.reload();
  }

  // An update file among the given files is taken over: installed in the program, explained in the web
  // version. Other files of the same drop or choice are left alone.
  function takeUpdate(files) {
    const list = Array.from(files || []);
    const file = list.find((f) => f && typeof f.name === 'string' && UPDATE_NAME.test(f.name));
    if (!file) return false;
    if (Shell.IS_APP) {
      installUpdate(file);
    } else {
      // The message goes to the results tab, which is shown so that it can be read.
      Shell.showTab('tab-pdf');
      status(
        byId('status'),
        () =>
          t(
            'Файлы обновления нужны только программе для Windows. Веб-версия обновляется сама.',
            'Update files are only for the Windows program. The web version updates itself.',
          ),
        'info',
      );
    }
    return true;
  }

  function start() {
    Shell.onRerender(renderVersion);
    const input = byId('updfile');
    byId('updbtn').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      input.value = '';
      if (file) installUpdate(file);
    });
    if (Shell.IS_APP) showVersion();
  }

  // Whether the program has a support address: true or false from its version reply, null before it.
  const supportSet = () => (info && typeof info.support === 'boolean' ? info.support : null);

  return { start, showVersion, renderVersion, installUpdate, takeUpdate, supportSet, MAX_UPDATE_BYTES };
})();
