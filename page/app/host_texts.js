// The program's own messages in English, for the English interface (the program speaks Russian).
// Uses: nothing
// A text not known here (from another version of the program) is shown as the program wrote it.
const HostTexts = (() => {
  const TEXTS = new Map([
    // Saving and opening workbooks.
    ['Это не файл Excel', 'This is not an Excel file'],
    ['Не найдена папка «Загрузки»', 'The Downloads folder was not found'],
    ['Нет доступа к папке «Загрузки»', 'No access to the Downloads folder'],
    ['Не удалось создать файл в папке «Загрузки»', 'Could not create a file in the Downloads folder'],
    ['Слишком много файлов с таким именем', 'Too many files of this name'],
    ['Не удалось записать файл', 'Could not write the file'],
    ['Этот файл программа не сохраняла', 'The program did not save this file'],
    ['Файл не найден: возможно, его переместили или удалили', 'File not found: it may have been moved or deleted'],
    ['Неизвестный режим', 'Unknown mode'],
    ['Не удалось открыть', 'Could not open'],
    // Updates.
    ['файл слишком большой для обновления', 'the file is too large for an update'],
    ['это не файл обновления программы', 'this is not an update file of the program'],
    [
      'подпись не подтверждена: файл повреждён или выпущен не автором программы',
      "the signature is not confirmed: the file is damaged or was not issued by the program's author",
    ],
    ['файл обновления повреждён', 'the update file is damaged'],
    [
      'этому обновлению нужна более новая программа — скачайте новую «Brantelo.exe»',
      'this update needs a newer program: download a new “Brantelo.exe”',
    ],
    [
      'Не удалось сохранить файл обновления. Положите его вручную в папку рядом с программой и запустите её снова.',
      'Could not store the update file. Put it by hand into the folder beside the program and start the program again.',
    ],
    // Any request.
    ['Неверный запрос', 'Bad request'],
    ['Запрос отклонён', 'Request refused'],
    ['Слишком много соединений', 'Too many connections'],
    ['Метод не разрешён', 'Method not allowed'],
    ['Не найдено', 'Not found'],
    ['Не указан размер файла', 'The size of the file was not given'],
    ['Файл слишком большой', 'The file is too large'],
    ['Файл получен не полностью', 'The file was not received in full'],
  ]);

  // The texts that take a value, with their English.
  const SHAPES = [
    [/^Обновление не принято: (.*)\.$/s, (reason) => `The update was not accepted: ${english(reason)}.`],
    [
      /^Обновление (.+) не нужно: уже работает версия (.+)\.$/s,
      (offered, inForce) => `Update ${offered} is not needed: version ${inForce} is already running.`,
    ],
    [
      /^в обновлении недопустимое имя файла «(.*)»$/s,
      (name) => `the update holds a file name that is not allowed: «${name}»`,
    ],
  ];

  function english(text) {
    const s = String(text);
    if (TEXTS.has(s)) return TEXTS.get(s);
    for (const [re, make] of SHAPES) {
      const m = re.exec(s);
      if (m) return make(...m.slice(1));
    }
    return s;
  }

  return Object.freeze({ english });
})();
