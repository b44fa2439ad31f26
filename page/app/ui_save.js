// The interface: saving a workbook (to the program's Downloads or as a browser download) and the open buttons.
// Uses: Shell, LIMITS (domain)
//
// saveBytes(name, bytes, box, toast): the name is made safe, the box hidden; in the program the bytes go to
// the Host, which answers with the stored file's path (shown in the box with its open buttons); in the web
// version the embedding environment's "downloads" capability saves the file when there is one, else the
// browser downloads it. `bytes` may also be a function that returns them (a workbook made at saving).
// hideBox(box): a tab hides its box whenever it draws a new result; a save still under way then no longer
// shows its path, which belongs to the result that was replaced.
//
// The embedding environment's capability interface is the global `capabilities`, whose `get(name)`
// resolves to the capability; the "downloads" capability's `save(name, file)` resolves when saved and
// rejects with an error whose `code` says why ("declined": the user cancelled; "rate_limited": a save
// window is already open).
const Saving = (() => {
  const { t, toast, IS_APP } = Shell;
  const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
  const URL_LIFE_MS = 4000;
  const shown = new WeakMap(); // box → how many times it was hidden

  const safeName = (name) => String(name).replace(/[\\/:*?"<>|]+/g, '_');

  // A workbook's name: the prefix, the file's base name cut to its first 120 characters (whole code
  // points, so that no lone half of a surrogate pair is left at the cut) and ".xlsx".
  const workbookName = (prefix, baseName) =>
    prefix + Array.from(String(baseName)).slice(0, LIMITS.baseNameChars).join('') + '.xlsx';

  function hideBox(box) {
    if (!box) return;
    box.hidden = true;
    shown.set(box, (shown.get(box) || 0) + 1);
  }

  function showBox(box, path) {
    if (!box) return;
    const where = box.querySelector('.savedpath');
    if (where) where.textContent = path;
    box.setAttribute('data-path', path);
    box.hidden = false;
  }

  const errorText = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));

  async function toHost(name, bytes, box, toastEl, ticket) {
    // A failure stays on show until the user's next action: it says what to do.
    const fail = (text) => toast(toastEl, t('Не удалось сохранить: ', 'Could not save: ') + text, { stay: true });
    try {
      let res;
      try {
        res = await fetch('/save?name=' + encodeURIComponent(name), {
          method: 'POST',
          credentials: 'same-origin',
          headers: { 'Content-Type': 'application/octet-stream' },
          body: bytes,
        });
      } catch {
        // No answer at all: the program has ended or hangs.
        fail(
          t(
            'программа не отвечает. Перезапустите её и сохраните снова.',
            'the program is not responding. Restart it and save again.',
          ),
        );
        return;
      }
      if (!res.ok) {
        fail(await res.text());
        return;
      }
      const reply = await res.json();
      const path = reply && typeof reply === 'object' && typeof reply.path === 'string' ? reply.path : '';
      if (!path) {
        fail(t('программа не сообщила путь к файлу', 'the program did not return the file path'));
        return;
      }
      // A new result drawn meanwhile hid the box: this path is not the workbook of the result on show.
      if (shown.get(box) === ticket) showBox(box, path);
      toast(toastEl, '');
    } catch (e) {
      fail(errorText(e));
    }
  }

  async function downloadsCapability() {
    try {
      const api = globalThis.capabilities;
      if (!api || typeof api.get !== 'function') return null;
      const cap = await api.get('downloads');
      return cap && typeof cap.save === 'function' ? cap : null;
    } catch {
      return null;
    }
  }

  async function inBrowser(name, bytes, toastEl) {
    const file = new File([bytes], name, { type: XLSX_TYPE });
    const cap = await downloadsCapability();
    if (cap) {
      try {
        await cap.save(name, file);
        toast(toastEl, t('Файл сохранён', 'File saved'));
      } catch (e) {
        const code = e && typeof e === 'object' ? e.code : undefined;
        if (code === 'declined') return;
        if (code === 'rate_limited')
          toast(toastEl, t('Окно сохранения уже открыто', 'The save window is already open'));
        else toast(toastEl, t('Скачивание здесь недоступно', 'Downloading is not available here'));
      }
      return;
    }
    const url = URL.createObjectURL(file);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), URL_LIFE_MS);
  }

  async function saveBytes(name, bytes, box, toastEl) {
    const file = safeName(name);
    hideBox(box);
    const ticket = shown.get(box);
    if (IS_APP) toast(toastEl, t('Сохраняю…', 'Saving…'));
    let data = bytes;
    if (typeof bytes === 'function') {
      // Let the toast show before the workbook is made.
      await new Promise((r) => setTimeout(r, 0));
      try {
        data = await bytes();
      } catch (e) {
        console.error(e);
        toast(toastEl, t('Не удалось сохранить: ', 'Could not save: ') + errorText(e), { stay: true });
        return;
      }
    }
    if (IS_APP) await toHost(file, data, box, toastEl, ticket);
    else await inBrowser(file, data, toastEl);
  }

  // One listener for every open button: the file or its folder, by the path of the box it stands in.
  function onOpenClick(e) {
    const target = e.target instanceof Element ? e.target : null;
    const button = target?.closest('[data-open]');
    if (!button) return;
    const mode = button.getAttribute('data-open') === 'folder' ? 'folder' : 'file';
    const box = button.closest('.savedbox');
    const path = box ? box.getAttribute('data-path') || '' : '';
    try {
      fetch('/open?mode=' + mode + '&path=' + encodeURIComponent(path), {
        method: 'POST',
        credentials: 'same-origin',
      }).catch(() => {});
    } catch {
      // nothing is shown whatever happens
    }
  }

  document.addEventListener('click', onOpenClick);

  return { saveBytes, hideBox, safeName, workbookName };
})();
