// The support dialog in a real Chromium served by the real Host, with a stand-in for the maker's service
// on 127.0.0.1 that records what the Host forwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {
  axeViolations,
  forAllTests,
  launchBrowser,
  openMenu,
  openProgram,
  postsTo,
  sleep,
  statusShown,
} from './helpers.mjs';

const MiB = 1024 * 1024;
const HINT_WARN_RU =
  'Рекомендуем прикрепить файл, с которым не получилось (PDF протокола или HTML списка): без него трудно найти причину. Файл уйдёт разработчику вместе с письмом.';
const HINT_PLAIN_RU = 'Можно приложить файл или снимок экрана: PDF, HTML, PNG, JPG, XLSX или TXT, до 10 МБ.';
const HINT_FILE_RU = 'Файл уйдёт разработчику вместе с письмом.';
const LIMIT_RU = 'С одного компьютера можно отправить одно письмо в 5 минут.';
const LIMIT_EN = 'One message every 5 minutes can be sent from one computer.';
const waitingRu = (mmss) =>
  `Следующее письмо можно будет отправить через ${mmss}: с одного компьютера — одно письмо в 5 минут.`;

// ---- the stand-in service: answers with `service.reply(body)` and keeps every form it received

async function startService() {
  const service = { received: [], reply: () => ({ status: 200, body: '' }) };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (d) => chunks.push(d));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString('latin1');
      const form = {};
      for (const piece of body.split('&')) {
        const i = piece.indexOf('=');
        form[piece.slice(0, i)] = piece.slice(i + 1);
      }
      service.received.push({ url: req.url, form });
      const r = service.reply(form);
      setTimeout(() => {
        res.writeHead(r.status, { 'Content-Type': 'text/plain' });
        res.end(r.body ?? '');
      }, r.delayMs ?? 0);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  service.url = `http://127.0.0.1:${server.address().port}`;
  service.close = () =>
    new Promise((r) => {
      server.closeAllConnections();
      server.close(() => r());
    });
  return service;
}

const decodeText = (v) =>
  Buffer.from(
    v.replace(/%([0-9A-F]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))),
    'latin1',
  ).toString('utf8');

const shared = forAllTests({ browser: launchBrowser, service: startService });

// bypassCSP lets the accessibility check put its script into the page.
async function appPage(t, { locale = 'ru-RU', clock = false, bypassCSP = false } = {}) {
  shared.service.reply = () => ({ status: 200, body: '' });
  const app = await openProgram(shared.browser, {
    hostOptions: { env: { BRANTELO_SUPPORT_URL: shared.service.url } },
    contextOptions: { locale, bypassCSP },
    init: clock ? (context) => context.clock.install() : undefined,
    t,
  });
  return { ...app, posts: postsTo(app.page, '/support') };
}

async function openDialog(page) {
  await openMenu(page);
  await page.click('#supportbtn');
  await page.waitForSelector('#supdlg[open]');
}

const text = (page, sel) => page.locator(sel).innerText();
const statusOf = async (page) => ({
  text: await page.locator('#sup-status').innerText(),
  kind: await page.locator('#sup-status').getAttribute('class'),
});

async function fill(page, { email = 'secretary@example.org', description = 'Протокол не читается' } = {}) {
  await page.fill('#sup-email', email);
  await page.fill('#sup-text', description);
}

async function attach(page, name, buffer) {
  await page.setInputFiles('#sup-file', { name, mimeType: 'application/octet-stream', buffer });
}

async function waitStatus(page, re) {
  await statusShown(page, 'sup-status', re);
  return statusOf(page);
}

// Closes the dialog, switches the language in the settings menu and opens the dialog again from there.
async function switchLanguage(page, lang) {
  if (await page.locator('#supdlg').evaluate((d) => d.open)) await page.keyboard.press('Escape');
  await openMenu(page);
  await page.click(`[data-set-lang="${lang}"]`);
  await page.click('#supportbtn');
  await page.waitForSelector('#supdlg[open]');
}

test('the dialog: its fields, the kind hint, closing by button and Escape keeps what was typed', async (t) => {
  const { page, problems } = await appPage(t);
  await openDialog(page);
  assert.equal(await page.locator('#setmenu').isVisible(), false, 'the menu closed');
  assert.equal(await page.locator('#supdlg').evaluate((d) => d.matches(':modal')), true);
  const email = page.locator('#sup-email');
  assert.deepEqual(
    await email.evaluate((el) => ({
      type: el.type,
      max: el.maxLength,
      spell: el.spellcheck,
      auto: el.autocomplete,
      ph: el.placeholder,
    })),
    { type: 'email', max: 254, spell: false, auto: 'email', ph: 'ivanov@example.org' },
  );
  assert.deepEqual(
    await page.locator('#sup-text').evaluate((el) => ({
      rows: el.rows,
      max: el.maxLength,
      min: getComputedStyle(el).minHeight,
      resize: getComputedStyle(el).resize,
    })),
    { rows: 5, max: 4000, min: '96px', resize: 'vertical' },
  );
  assert.equal(await page.locator('#sup-file').getAttribute('accept'), '.pdf,.htm,.html,.png,.jpg,.jpeg,.xlsx,.txt');
  assert.equal(await page.locator('input[name="supkind"]:checked').getAttribute('value'), 'file');

  // "file" and no attachment: the warning hint; "other": the plain one.
  assert.equal(await text(page, '#sup-hint'), HINT_WARN_RU);
  assert.equal(await page.locator('#sup-hint').evaluate((el) => el.classList.contains('warn')), true);
  assert.equal(await text(page, '#sup-limit'), LIMIT_RU);
  assert.equal(await page.locator('#sup-chip').isVisible(), false);
  assert.equal(await page.locator('#sup-remove').isVisible(), false);
  await page.check('input[name="supkind"][value="other"]');
  assert.equal(await text(page, '#sup-hint'), HINT_PLAIN_RU);
  assert.equal(await page.locator('#sup-hint').evaluate((el) => el.classList.contains('warn')), false);
  const colours = await page.locator('#sup-hint').evaluate((el) => getComputedStyle(el).color);
  await page.check('input[name="supkind"][value="file"]');
  assert.notEqual(
    await page.locator('#sup-hint').evaluate((el) => getComputedStyle(el).color),
    colours,
    'warning colours',
  );

  await fill(page, { email: 'me@example.org', description: 'что-то не так' });
  await attach(page, 'list.html', Buffer.from('<html>'));
  await page.click('#sup-close');
  assert.equal(await page.locator('#supdlg').evaluate((d) => d.open), false);
  await openDialog(page);
  assert.equal(await email.inputValue(), 'me@example.org');
  assert.equal(await page.locator('#sup-text').inputValue(), 'что-то не так');
  assert.equal(await text(page, '#sup-chip'), 'list.html · 0,0 МБ');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#supdlg').evaluate((d) => d.open), false, 'Escape closes the dialog');
  assert.equal(await page.locator('#setmenu').isVisible(), false);
  await page.waitForFunction(() => document.activeElement.id === 'setbtn', null, { timeout: 5000 });

  // Size rules: at most 560 px wide, never wider than the window less 32 px; scrolls when taller.
  await openDialog(page);
  let box = await page.locator('#supdlg').boundingBox();
  assert.ok(box.width <= 560 && box.width > 500, `width ${box.width}`);
  await page.setViewportSize({ width: 400, height: 300 });
  box = await page.locator('#supdlg').boundingBox();
  assert.ok(box.width <= 400 - 32 + 0.5, `width ${box.width}`);
  assert.ok(box.height <= 300 - 40 + 0.5, `height ${box.height}`);
  assert.equal(
    await page.locator('#supdlg').evaluate((d) => d.scrollHeight > d.clientHeight && getComputedStyle(d).overflowY),
    'auto',
  );
  assert.notEqual(
    await page.locator('#supdlg').evaluate((d) => getComputedStyle(d, '::backdrop').backgroundColor),
    'rgba(0, 0, 0, 0)',
  );
  assert.deepEqual(problems, []);
});

test('attachments: type, exactly 10 MiB, too large and empty files; a refused file keeps the earlier one', async (t) => {
  const { page } = await appPage(t);
  await openDialog(page);
  await attach(page, 'Протокол.PDF', Buffer.alloc(10 * MiB, 1));
  assert.equal(await text(page, '#sup-chip'), 'Протокол.PDF · 10,0 МБ');
  assert.equal(await text(page, '#sup-hint'), HINT_FILE_RU);
  assert.equal(await page.locator('#sup-remove').isVisible(), true);

  const cases = [
    ['big.pdf', Buffer.alloc(10 * MiB + 1), 'Файл слишком большой (10,1 МБ). Приложить можно до 10 МБ.'],
    ['huge.png', Buffer.alloc(Math.round(12.6 * MiB)), 'Файл слишком большой (13 МБ). Приложить можно до 10 МБ.'],
    ['empty.txt', Buffer.alloc(0), 'Этот файл пустой.'],
    ['tool.exe', Buffer.from('MZ'), 'Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.'],
    ['noext', Buffer.from('x'), 'Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.'],
  ];
  for (const [name, bytes, message] of cases) {
    await attach(page, name, bytes);
    assert.deepEqual(await statusOf(page), { text: message, kind: 'status err' }, name);
    assert.equal(await text(page, '#sup-chip'), 'Протокол.PDF · 10,0 МБ', `${name} keeps the earlier file`);
  }
  // The input was cleared, so the same file can be chosen again; an accepted file clears the status.
  assert.equal(await page.locator('#sup-file').evaluate((el) => el.files.length), 0);
  await attach(page, 'shot.JPEG', Buffer.alloc(1536 * 1024));
  assert.equal(await text(page, '#sup-chip'), 'shot.JPEG · 1,5 МБ');
  assert.equal(await page.locator('#sup-status').isVisible(), false);
  await page.click('#sup-remove');
  assert.equal(await page.locator('#sup-chip').isVisible(), false);
  assert.equal(await text(page, '#sup-hint'), HINT_WARN_RU);

  await switchLanguage(page, 'en');
  await attach(page, 'a.xlsx', Buffer.alloc(MiB / 2));
  assert.equal(await text(page, '#sup-chip'), 'a.xlsx · 0.5 MB');
  await attach(page, 'b.doc', Buffer.from('x'));
  assert.equal(
    (await statusOf(page)).text,
    'This file type cannot be attached. PDF, HTML, PNG, JPG, XLSX and TXT are accepted.',
  );
  await attach(page, 'b.txt', Buffer.alloc(0));
  assert.equal((await statusOf(page)).text, 'This file is empty.');
  await attach(page, 'b.txt', Buffer.alloc(11 * MiB));
  assert.equal((await statusOf(page)).text, 'The file is too large (11 MB). Up to 10 MB can be attached.');
});

test('checks before sending: the address rule and the ten-character description', async (t) => {
  const { page, posts } = await appPage(t);
  shared.service.reply = () => ({ status: 400, body: 'error=seen\nmessage=Получено\n' });
  await openDialog(page);
  const refusedEmail = [
    '',
    'user@example',
    'user@@example.org',
    'user@exa@mple.org',
    'us er@example.org',
    'user@.org',
    '@example.org',
    'user@example.',
  ];
  for (const email of refusedEmail) {
    await fill(page, { email, description: 'Описание проблемы' });
    await page.click('#sup-send');
    assert.deepEqual(
      await statusOf(page),
      { text: 'Укажите e-mail, на который прислать ответ.', kind: 'status err' },
      email,
    );
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sup-email');
  }
  await fill(page, { email: 'a@b.c', description: '  123456789  ' });
  await page.click('#sup-send');
  assert.deepEqual(await statusOf(page), { text: 'Опишите проблему хотя бы одной фразой.', kind: 'status err' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sup-text');
  assert.equal(posts.length, 0, 'nothing was sent');

  // Ten characters go; "a@b..c" has a dot with characters on both sides after the at sign.
  await fill(page, { email: ' a@b..c ', description: '1234567890' });
  await page.click('#sup-send');
  await waitStatus(page, /Получено/);
  assert.equal(posts.length, 1);
  const q = new URL(posts[0].url()).searchParams;
  assert.equal(q.get('email'), 'a@b..c');
  assert.deepEqual([...q.keys()], ['kind', 'email', 'lang', 'tlen'], 'no name without an attachment');
  assert.equal(q.get('kind'), 'file');
  assert.equal(q.get('tlen'), '10');
  assert.equal(posts[0].postData(), '1234567890');
  await switchLanguage(page, 'en');
  await fill(page, { email: 'nobody', description: 'x' });
  await page.click('#sup-send');
  assert.equal((await statusOf(page)).text, 'Enter the e-mail address for the reply.');
  await fill(page, { email: 'a@b.c', description: 'short' });
  await page.click('#sup-send');
  assert.equal((await statusOf(page)).text, 'Please describe the problem in at least one sentence.');
});

test('a message with Cyrillic text and an attachment arrives intact; then the countdown runs from 5:00 to 0:01', async (t) => {
  const { page, posts, problems } = await appPage(t, { clock: true });
  await page.clock.pauseAt(Date.now() + 60_000);
  await openDialog(page);
  const description = 'Не читается протокол: ёжик & 100% = «плюс»\nвторая строка';
  const file = Buffer.from([0, 1, 2, 0xff, 0xfe, 0x80, 0x41, 0x0d, 0x0a]);
  await fill(page, { email: '  Secretary@Example.ORG ', description: `  ${description}\n ` });
  await page.check('input[name="supkind"][value="other"]');
  await attach(page, 'Итоги дня 1.pdf', file);
  await page.click('#sup-send');
  const done = await waitStatus(page, /^Письмо отправлено/);
  assert.deepEqual(done, { text: 'Письмо отправлено. Ответ придёт на Secretary@Example.ORG.', kind: 'status info' });

  const q = new URL(posts[0].url()).searchParams;
  assert.deepEqual([...q.keys()], ['kind', 'email', 'lang', 'tlen', 'name']);
  assert.equal(q.get('kind'), 'other');
  assert.equal(q.get('lang'), 'ru');
  assert.equal(Number(q.get('tlen')), Buffer.byteLength(description));
  assert.equal(q.get('name'), 'Итоги дня 1.pdf');
  assert.equal(posts[0].headers()['content-type'], 'application/octet-stream');
  assert.deepEqual(posts[0].postDataBuffer(), Buffer.concat([Buffer.from(description), file]));
  const got = shared.service.received.at(-1).form;
  assert.equal(decodeText(got.text), description);
  assert.equal(decodeText(got.email), 'secretary@example.org');
  assert.equal(decodeText(got.name), 'Итоги дня 1.pdf');
  assert.deepEqual(Buffer.from(got.file, 'base64url'), file);

  // The description and the attachment are cleared; the address stays.
  assert.equal(await page.locator('#sup-text').inputValue(), '');
  assert.equal(await page.locator('#sup-email').inputValue(), 'Secretary@Example.ORG');
  assert.equal(await page.locator('#sup-chip').isVisible(), false);
  assert.equal(await text(page, '#sup-limit'), waitingRu('5:00'));
  assert.equal(await page.locator('#sup-send').isDisabled(), true);
  await page.clock.runFor(1000);
  assert.equal(await text(page, '#sup-limit'), waitingRu('4:59'));
  await page.clock.runFor(54_000);
  assert.equal(await text(page, '#sup-limit'), waitingRu('4:05'));
  await page.clock.runFor(244_000);
  assert.equal(await text(page, '#sup-limit'), waitingRu('0:01'));
  assert.equal(await page.locator('#sup-send').isDisabled(), true);
  await page.clock.runFor(1000);
  assert.equal(await text(page, '#sup-limit'), LIMIT_RU);
  assert.equal(await page.locator('#sup-send').isDisabled(), false);
  // The timer stopped itself.
  await page.clock.runFor(5000);
  assert.equal(await text(page, '#sup-limit'), LIMIT_RU);
  assert.deepEqual(problems, []);
});

test('after a reload within the wait the dialog shows the time the Host still counts', async (t) => {
  const { page } = await appPage(t);
  shared.service.reply = () => ({ status: 200, body: '' });
  await openDialog(page);
  await fill(page, {});
  await page.click('#sup-send');
  await waitStatus(page, /^Письмо отправлено/);
  await page.reload({ waitUntil: 'load' });
  await openDialog(page);
  await page.waitForFunction(() => /через [45]:\d\d/.test(document.getElementById('sup-limit').textContent));
  assert.equal(await page.locator('#sup-send').isDisabled(), true);
  const m = /через (\d):(\d\d)/.exec(await text(page, '#sup-limit'));
  const left = Number(m[1]) * 60 + Number(m[2]);
  assert.ok(left > 280 && left <= 300, `left ${left}`);
  // The countdown keeps going after the dialog is closed and opened again.
  await page.click('#sup-close');
  await sleep(1_100);
  await openDialog(page);
  const m2 = /через (\d):(\d\d)/.exec(await text(page, '#sup-limit'));
  assert.ok(Number(m2[1]) * 60 + Number(m2[2]) < left);
});

test('refusals: Russian shows the message, English the text for the code; a wait starts the countdown', async (t) => {
  const { page } = await appPage(t);
  const english = {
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
    something_new: 'The message could not be sent.',
  };
  await openDialog(page);
  await fill(page, { description: 'Описание проблемы' });
  for (const lang of ['ru', 'en']) {
    if (lang === 'en') await switchLanguage(page, 'en');
    for (const [code, en] of Object.entries(english)) {
      shared.service.reply = () => ({ status: 400, body: `error=${code}\nmessage=Текст сервиса для ${code}\n` });
      await page.click('#sup-send');
      const want = lang === 'ru' ? `Текст сервиса для ${code}` : en;
      await page.waitForFunction(
        (w) => document.getElementById('sup-status').textContent === w && !document.getElementById('sup-send').disabled,
        want,
      );
      assert.equal((await statusOf(page)).kind, 'status err');
      assert.equal(await page.locator('#sup-text').inputValue(), 'Описание проблемы', 'the form keeps its contents');
    }
  }
  // The Host's own texts arrive too: a service without a message.
  await switchLanguage(page, 'ru');
  shared.service.reply = () => ({ status: 500, body: '' });
  await page.click('#sup-send');
  await waitStatus(page, /^Сервер ответил ошибкой 500\. Попробуйте позже\.$/);

  // A refusal with a wait starts the countdown.
  shared.service.reply = () => ({ status: 429, body: 'error=too_often\nmessage=Подождите\nwait=120\n' });
  await page.click('#sup-send');
  await waitStatus(page, /^Подождите$/);
  assert.match(await text(page, '#sup-limit'), /через (2:00|1:59)/);
  assert.equal(await page.locator('#sup-send').isDisabled(), true);
});

test('the Host stopped: the program is not responding', async (t) => {
  const { page, host } = await appPage(t);
  await openDialog(page);
  await fill(page, {});
  await host.stop();
  await page.click('#sup-send');
  const s = await waitStatus(page, /^Программа не отвечает/);
  assert.deepEqual(s, { text: 'Программа не отвечает. Закройте окно и запустите её снова.', kind: 'status err' });
  assert.equal(await page.locator('#sup-send').isDisabled(), false, 'busy is cleared');
});

test('a change of language rewrites the dialog and clears its status line', async (t) => {
  const { page } = await appPage(t);
  await openDialog(page);
  await fill(page, { email: 'x' });
  await page.click('#sup-send');
  assert.equal(await page.locator('#sup-status').isVisible(), true);
  await switchLanguage(page, 'en');
  assert.equal(await page.locator('#sup-status').isVisible(), false);
  assert.equal(await text(page, '#sup-title'), 'Support');
  assert.equal(await text(page, '#sup-limit'), LIMIT_EN);
  assert.equal(
    await text(page, '#sup-hint'),
    'We recommend attaching the file that did not work (the results PDF or the athlete list HTML): without it the cause is hard to find. The file is sent to the developer together with your message.',
  );
  assert.equal(await page.locator('#sup-email').getAttribute('placeholder'), 'smith@example.org');
  assert.equal(await page.locator('#sup-text').getAttribute('placeholder'), 'What you did and what went wrong');
  for (const [sel, want] of [
    ['#sup-send', 'Send'],
    ['#sup-close', 'Close'],
    ['#sup-attach', 'Attach a file'],
    ['.sup-kinds legend', 'What is the problem?'],
    ['label[for="sup-email"]', 'Your e-mail for the reply'],
    ['label[for="sup-text"]', 'Describe the problem'],
  ]) {
    assert.equal(await text(page, sel), want, sel);
  }
  assert.deepEqual(await page.locator('.sup-kind').allInnerTexts(), [
    'The program does not work with my file',
    'Another problem',
  ]);
});

test('the open dialog passes the accessibility check, in both languages and with an attachment', async (t) => {
  const { page } = await appPage(t, { bypassCSP: true });
  await openDialog(page);
  assert.deepEqual(await axeViolations(page), []);
  await attach(page, 'list.htm', Buffer.from('<html>'));
  await fill(page, { email: 'bad' });
  await page.click('#sup-send');
  await switchLanguage(page, 'en');
  await page.click('#sup-send');
  assert.deepEqual(await axeViolations(page), []);
});

test('while a message is on its way the send button is disabled and the line says so', async (t) => {
  const { page, posts } = await appPage(t);
  shared.service.reply = () => ({ status: 400, body: 'error=seen\nmessage=Готово\n', delayMs: 1500 });
  await openDialog(page);
  await fill(page, {});
  await page.click('#sup-send');
  assert.deepEqual(await statusOf(page), { text: 'Отправляю…', kind: 'status info' });
  assert.equal(await page.locator('#sup-send').isDisabled(), true);
  await page.locator('#sup-send').dispatchEvent('click');
  await waitStatus(page, /^Готово$/);
  assert.equal(await page.locator('#sup-send').isDisabled(), false);
  assert.equal(posts.length, 1, 'one message at a time');
});
