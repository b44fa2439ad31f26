// Screenshot views of the page shell: the empty page on each tab, and the settings menu open.
/* global document */

// The shared look on sample markup: a main card with buttons, status lines, tick and radio rows, a table.
const SAMPLE = `
<div class="card main">
  <p class="cardlabel">Пункт 10 · выполнение (подтверждение)</p>
  <p class="mono">МСМК 0 (0), МС 0 (0), КМС 1 (3), I разряд 13 (37), II разряд 40 (231), III разряд 0 (193)</p>
  <div class="btnrow">
  <button type="button" class="btn">Сохранить Excel</button>
  <button type="button" class="btn ghost">Копировать строку</button>
  <button type="button" class="btn small ghost">Открыть файл</button>
  <button type="button" class="btn" disabled>Недоступно</button>
  <span class="toast">Скопировано</span>
  </div>
</div>
<div class="status info">Читаю протокол…</div>
<div class="status err">Не удалось прочитать PDF: файл повреждён. Попробуйте выгрузить протокол заново.</div>
<label class="check"><input type="checkbox" checked><span><b>Показывать юношеские разряды</b> — I, II и III юношеские.</span></label>
<label class="check"><input type="checkbox"><span><b>Определять взрослые разряды по времени</b></span></label>
<label class="check"><input type="radio" name="sample" checked><span>Не работает с моим файлом</span></label>
<div class="tablebox"><table>
  <thead><tr><th class="left">Клуб</th><th>Город</th><th>МСМК</th><th>МС</th><th>КМС</th><th>I</th><th>II</th><th>III</th><th>Итого</th></tr></thead>
  <tbody>
    <tr><td class="left">СШОР «Волна»</td><td>Казань</td><td>—</td><td>—</td><td>1 (0)</td><td>4 (9)</td><td>12 (30)</td><td>0 (41)</td><td>97</td></tr>
    <tr><td class="left">ДЮСШ № 2</td><td>Самара</td><td>—</td><td>—</td><td>—</td><td>2 (3)</td><td>7 (18)</td><td>0 (22)</td><td>52</td></tr>
  </tbody>
</table></div>`;

const sampleView = {
  name: 'shell-look',
  async prepare(page) {
    await page.evaluate((html) => {
      const box = document.createElement('div');
      box.className = 'pane';
      box.innerHTML = html;
      document.getElementById('pane-pdf').append(box);
    }, SAMPLE);
  },
};

export default [
  sampleView,
  { name: 'shell-results' },
  {
    name: 'shell-roster',
    async prepare(page) {
      await page.click('#tab-roster');
    },
  },
  {
    name: 'shell-menu',
    async prepare(page) {
      await page.click('#setbtn');
    },
  },
  {
    name: 'shell-web-menu',
    mode: 'web',
    async prepare(page) {
      await page.click('#setbtn');
    },
  },
];
