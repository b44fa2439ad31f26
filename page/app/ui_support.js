// The interface: the support dialog: a message to the maker, sent through the program.
// Uses: Shell, Footer, LIMITS (domain)
const Support = (() => {
  const { t, status } = Shell;

  const SUP_MAX_FILE = LIMITS.attachmentBytes;
  const SUP_EXT = new RegExp('\\.(' + LIMITS.attachmentTypes.join('|') + ')$', 'i');
  const MIN_TEXT = 10;
  // One message per interval when the Host names no other wait.
  const DEFAULT_WAIT = LIMITS.supportIntervalSeconds;
  const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;

  // English texts for the Host's error codes; Russian shows the Host's own message.
  const ERRORS_EN = {
    closed: 'The program is not responding. Close the window and start it again.',
    not_configured: 'This build of the program has no server address. Download the program from the website again.',
    offline: 'No connection to the server. Check your internet connection and try again.',
    bad_email: 'Check the e-mail address.',
    too_often: 'Too many requests. Please wait a little and try again.',
    support_unavailable: 'Support is not set up on the server yet. Please try later.',
    too_large: 'The message or the file is too large.',
    bad_file: 'This file cannot be attached.',
    server_error: 'Server error. Try again later.',
    bad_request: 'Bad request. Update the program to the latest version.',
  };

  // The form's state for the life of the Page; the fields themselves keep their values in the dialog.
  const state = { file: null, until: 0, timer: null, busy: false };

  const byId = (id) => document.getElementById(id);
  const say = (text, kind) => status(byId('sup-status'), text, kind);

  function kind() {
    const checked = document.querySelector('input[name="supkind"]:checked');
    return checked ? checked.value : 'other';
  }

  function mmss(seconds) {
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  function secondsLeft() {
    return Math.max(0, Math.ceil((state.until - Date.now()) / 1000));
  }

  function supRender() {
    const file = state.file;
    byId('sup-chip').hidden = !file;
    byId('sup-remove').hidden = !file;
    byId('sup-chip-text').textContent = file
      ? file.name + ' · ' + Shell.decimal(file.size / 1048576, 1) + ' ' + t('МБ', 'MB')
      : '';

    const hint = byId('sup-hint');
    const warn = kind() === 'file' && !file;
    hint.classList.toggle('warn', warn);
    if (warn) {
      hint.textContent = t(
        'Рекомендуем прикрепить файл, с которым не получилось (PDF протокола или HTML списка): без него трудно найти причину. Файл уйдёт разработчику вместе с письмом.',
        'We recommend attaching the file that did not work (the results PDF or the athlete list HTML): without it the cause is hard to find. The file is sent to the developer together with your message.',
      );
    } else if (file) {
      hint.textContent = t(
        'Файл уйдёт разработчику вместе с письмом.',
        'The file is sent to the developer together with your message.',
      );
    } else {
      hint.textContent = t(
        'Можно приложить файл или снимок экрана: PDF, HTML, PNG, JPG, XLSX или TXT, до 10 МБ.',
        'You can attach a file or a screenshot: PDF, HTML, PNG, JPG, XLSX or TXT, up to 10 MB.',
      );
    }

    const left = secondsLeft();
    // A program without a support address says so as soon as the form is open, and sends nothing.
    const unset = Footer.supportSet() === false;
    if (unset) say(notConfigured(), 'err');
    byId('sup-send').disabled = left > 0 || state.busy || unset;
    byId('sup-limit').textContent =
      left > 0
        ? t(
            `Следующее письмо можно будет отправить через ${mmss(left)}: с одного компьютера — одно письмо в 5 минут.`,
            `You can send the next message in ${mmss(left)}: one message every 5 minutes from one computer.`,
          )
        : t(
            'С одного компьютера можно отправить одно письмо в 5 минут.',
            'One message every 5 minutes can be sent from one computer.',
          );
  }

  const notConfigured = () =>
    t('В этой сборке программы не указан адрес сервера. Скачайте программу с сайта заново.', ERRORS_EN.not_configured);

  function supWait(seconds) {
    state.until = Date.now() + seconds * 1000;
    if (!state.timer) {
      state.timer = setInterval(() => {
        supRender();
        if (Date.now() >= state.until) {
          clearInterval(state.timer);
          state.timer = null;
        }
      }, 1000);
    }
    supRender();
  }

  function supPick(f) {
    if (!f) return;
    if (!SUP_EXT.test(f.name)) {
      say(
        t(
          'Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.',
          'This file type cannot be attached. PDF, HTML, PNG, JPG, XLSX and TXT are accepted.',
        ),
        'err',
      );
      return;
    }
    if (f.size > SUP_MAX_FILE) {
      const mb = Shell.mib(f.size, SUP_MAX_FILE);
      say(
        t(
          `Файл слишком большой (${mb} МБ). Приложить можно до 10 МБ.`,
          `The file is too large (${mb} MB). Up to 10 MB can be attached.`,
        ),
        'err',
      );
      return;
    }
    if (f.size === 0) {
      say(t('Этот файл пустой.', 'This file is empty.'), 'err');
      return;
    }
    state.file = f;
    say('');
    supRender();
  }

  const positiveWait = (w) => (typeof w === 'number' && Number.isFinite(w) && w > 0 ? w : 0);

  async function sendSupport() {
    if (state.busy || secondsLeft() > 0 || Footer.supportSet() === false) return;
    const emailEl = byId('sup-email');
    const textEl = byId('sup-text');
    const email = emailEl.value.trim();
    const text = textEl.value.trim();
    if (!EMAIL.test(email)) {
      say(t('Укажите e-mail, на который прислать ответ.', 'Enter the e-mail address for the reply.'), 'err');
      emailEl.focus();
      return;
    }
    if ([...text].length < MIN_TEXT) {
      say(t('Опишите проблему хотя бы одной фразой.', 'Please describe the problem in at least one sentence.'), 'err');
      textEl.focus();
      return;
    }

    state.busy = true;
    supRender();
    say(t('Отправляю…', 'Sending…'));
    const file = state.file;
    try {
      let fileBytes = null;
      if (file) {
        try {
          fileBytes = await file.arrayBuffer();
        } catch {
          say(
            t(
              'Не удалось прочитать прикреплённый файл. Прикрепите его ещё раз.',
              'The attached file could not be read. Attach it again.',
            ),
            'err',
          );
          return;
        }
      }
      const textBytes = new TextEncoder().encode(text);
      let query =
        'kind=' +
        kind() +
        '&email=' +
        encodeURIComponent(email) +
        '&lang=' +
        Shell.lang() +
        '&tlen=' +
        textBytes.length;
      if (file) query += '&name=' + encodeURIComponent(file.name);
      let body = textBytes;
      if (fileBytes) {
        body = new Uint8Array(textBytes.length + fileBytes.byteLength);
        body.set(textBytes, 0);
        body.set(new Uint8Array(fileBytes), textBytes.length);
      }

      let res;
      try {
        res = await fetch('/support?' + query, {
          method: 'POST',
          credentials: 'same-origin',
          headers: { 'Content-Type': 'application/octet-stream' },
          body,
        });
      } catch {
        say(
          t(
            'Программа не отвечает. Закройте окно и запустите её снова.',
            'The program is not responding. Close the window and start it again.',
          ),
          'err',
        );
        return;
      }
      let reply = {};
      try {
        const parsed = JSON.parse(await res.text());
        if (parsed && typeof parsed === 'object') reply = parsed;
      } catch {
        reply = {};
      }

      if (!res.ok) {
        const fallback = t('Не удалось отправить письмо.', 'The message could not be sent.');
        const message =
          Shell.lang() === 'en'
            ? ERRORS_EN[reply.error] || fallback
            : typeof reply.message === 'string' && reply.message
              ? reply.message
              : fallback;
        say(message, 'err');
        if (positiveWait(reply.wait)) supWait(positiveWait(reply.wait));
        return;
      }

      say(t(`Письмо отправлено. Ответ придёт на ${email}.`, `Message sent. The reply will come to ${email}.`));
      textEl.value = '';
      state.file = null;
      supWait(positiveWait(reply.wait) || DEFAULT_WAIT);
    } finally {
      state.busy = false;
      supRender();
    }
  }

  function open() {
    if (!Shell.IS_APP) return;
    Shell.closeMenu();
    say('');
    supRender();
    const dlg = byId('supdlg');
    if (!dlg.open) dlg.showModal();
    fetch('/support', { credentials: 'same-origin', cache: 'no-store' })
      .then((res) => (res.ok ? res.json() : null))
      .then((reply) => {
        const wait = reply && positiveWait(reply.wait);
        if (wait) supWait(wait);
      })
      .catch(() => {});
  }

  function start() {
    Shell.onRerender(supRender);
    const input = byId('sup-file');
    byId('sup-attach').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      const f = input.files && input.files[0];
      input.value = '';
      supPick(f);
    });
    byId('sup-remove').addEventListener('click', () => {
      state.file = null;
      supRender();
    });
    for (const radio of document.querySelectorAll('input[name="supkind"]')) radio.addEventListener('change', supRender);
    byId('sup-send').addEventListener('click', sendSupport);
    const dlg = byId('supdlg');
    byId('sup-close').addEventListener('click', () => dlg.close());
    // The dialog was opened from the settings menu, which is closed by now: the focus goes back to the
    // settings button rather than to nowhere.
    dlg.addEventListener('close', () => {
      const active = document.activeElement;
      if (!active || active === document.body || dlg.contains(active) || active.closest('[hidden]')) {
        byId('setbtn')?.focus();
      }
    });
    supRender();
  }

  return { start, open, supRender, supWait, supPick, sendSupport };
})();
