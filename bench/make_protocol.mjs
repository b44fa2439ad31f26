// A large, realistic result protocol as the page hands it to the parser (one string per visual line):
// header, events with heats, swim-offs and finals, result lines with ranks, reaction times, record
// marks and qualification marks, wrapped club names, split times, DSQ/DNS/DNF lines, relays, page
// footers, and the summary sections at the end. Deterministic for a given seed.
//
//   node bench/make_protocol.mjs [events] [athletes per heat list] > protocol.txt
import { fileURLToPath } from 'node:url';

const SURNAMES = ['ИВАНОВ', 'ПЕТРОВ', 'СИДОРОВ', 'КУЗНЕЦОВ', 'ГРОМОВ', 'ЛЕБЕДЕВ', 'ЖУКОВ', 'ОРЛОВ', 'ВОЛКОВ', 'ЗАЙЦЕВ', 'ЕГОРОВ', 'СОКОЛОВ', "Д'АРТАНЬЯН", 'ПЕТРОВ-ВОДКИН'];
const NAMES_M = ['Иван', 'Пётр', 'Глеб', 'Лев', 'Ян', 'Илья', 'Артём', 'Олег', 'Юрий'];
const NAMES_F = ['Анна', 'Мария', 'Ольга', 'Дарья', 'Вера', 'Нина', 'Ирина', 'Дина', 'Алсу'];
const CLUBS = [
  'СШОР г. Красноярск', 'Дельфин  г. Ачинск', 'Кроль  г. Канск', 'Юность г. Омск', 'МСДЮСШОР  г. Омск', 'СШ ЗАТО г. Северск',
  'Крольг. Красноярск', 'СШОР "Дельфин"г. Норильск', 'ДЮСШ №2  с. Ивановка', 'Волна  пгт. Шушенское  пгт. Шушенское',
];
const LONG_CLUBS = [['Специализированная детско-юношеская школа', 'олимпийского резерва  г. Омск'], ['Спортивная школа', 'по водным видам спорта  г. Канск']];
const RANKS = ['', '', 'III', 'II', 'I', 'КМС', 'МС', 'б/р', '1ю', '2ю', '3 юн.', 'I юн.'];
const GOT = ['', '', '', 'III', 'II', 'I', 'КМС', 'мс', '1ю', '2ю', '3ю'];
const EVENTS = ['50m Вольный стиль', '100m Вольный стиль', '200m Вольный стиль', '400m Вольный стиль', '800m Вольный стиль', '50m На спине', '100m На спине', '200m На спине', '50m Брасс', '100m Брасс', '200m Брасс', '50m Баттерфляй', '100m Баттерфляй', '200m Баттерфляй', '200m Комплексное плавание', '400m Комплексное плавание'];

export function makeProtocol(events = 400, perList = 40, seed = 1) {
  let x = seed >>> 0 || 1;
  const rnd = (n) => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x % n;
  };
  const pickOne = (list) => list[rnd(list.length)];
  const lines = [
    'Министерство спорта Красноярского края',
    'Федерация плавания Красноярского края',
    'Первенство Красноярского края по плаванию',
    '14.03.2025 - 16.03.2025  г. Красноярск, бассейн 25 м',
    'Электронный хронометраж',
  ];
  let page = 1;
  const push = (line) => {
    lines.push(line);
    if (lines.length % 60 === 0) {
      lines.push(`Страница ${page++}`);
      lines.push('Splash Meet Manager, 11.78003  Лицензия 12345  Федерация плавания');
    }
  };
  const time = (base) => {
    const cs = Math.floor(base) + rnd(Math.max(1, Math.floor(base / 5)));
    const m = Math.floor(cs / 6000);
    const s = String(Math.floor((cs % 6000) / 100)).padStart(m ? 2 : 1, '0');
    return (m ? m + ':' : '') + s + '.' + String(cs % 100).padStart(2, '0');
  };
  for (let e = 1; e <= events; e++) {
    const female = e % 2 === 1;
    const group = female ? pickOne(['Девушки', 'Девочки', 'Юниорки', 'Женщины']) : pickOne(['Юноши', 'Мальчики', 'Юниоры', 'Мужчины']);
    const relay = e % 9 === 0;
    const name = relay ? `Эстафета 4x50m ${pickOne(['Вольный стиль', 'Комплексное плавание'])}` : EVENTS[e % EVENTS.length];
    const dist = Number(/\d+/.exec(name)[0]);
    const base = dist * (relay ? 200 : 60) + 500;
    const stages = relay || dist >= 800 ? [''] : ['Предварительные заплывы', 'Финал'];
    for (const [si, stage] of stages.entries()) {
      const number = si === 0 ? e : 100 + e;
      push(`Дистанция ${number}, ${group}, ${name}${stage === 'Финал' ? ', Финал' : ''}  ${10 + rnd(8)}-${18 + rnd(3)} лет`);
      if (rnd(3) === 0) push(`ЮР  ${time(base - base / 8)}  ${pickOne(SURNAMES)}А ${pickOne(NAMES_F)}  2008  Москва`);
      push(stage ? `15.03.2025 - ${si ? '17' : '09'}:30  Результаты ${stage}` : '15.03.2025 - 09:30  Результаты');
      push('Место  Фамилия, Имя  Г.р.  Разряд  Команда  Время  Разряд  Очки');
      const count = stage === 'Финал' ? 8 : perList;
      for (let p = 1; p <= count; p++) {
        if (relay) {
          push(`${p}.  ${pickOne(CLUBS)}  ${time(base)}  ${400 + rnd(400)}`);
          for (let k = 0; k < 4; k++) push(`${pickOne(SURNAMES)} ${pickOne(female ? NAMES_F : NAMES_M)}  ${2008 + rnd(6)}  ${pickOne(RANKS)}  ${time(base / 4)}`);
          continue;
        }
        const athlete = `${pickOne(SURNAMES)}${female ? 'А' : ''} ${pickOne(female ? NAMES_F : NAMES_M)}`;
        const birth = rnd(4) === 0 ? `${String(1 + rnd(28)).padStart(2, '0')}.0${1 + rnd(9)}.${2008 + rnd(6)}` : String(2008 + rnd(6));
        const held = pickOne(RANKS);
        const tail = `${time(base)}${rnd(10) === 0 ? '  РРЮ' : ''}  ${pickOne(GOT)}  ${300 + rnd(600)}${rnd(5) === 0 ? '  Q' : ''}`.replace(/ {2}(?= {2})/g, '');
        const reaction = rnd(4) === 0 ? `  +0,${60 + rnd(30)}` : '';
        const place = rnd(30) === 0 ? '' : `${p}.  `;
        if (rnd(25) === 0) {
          const [first, second] = pickOne(LONG_CLUBS);
          push(`${place}${athlete}  ${birth}  ${held}  ${first}`.replace(/ {4}/g, '  '));
          push(`${second}${reaction}  ${tail}`);
        } else {
          push(`${place}${athlete}  ${birth}  ${held}  ${pickOne(CLUBS)}${reaction}  ${tail}`.replace(/ {4}/g, '  '));
        }
        if (dist >= 200 && rnd(2) === 0) push(`50m:  ${time(2800)}  100m:  ${time(6000)}`);
      }
      for (const code of ['DSQ', 'DNS', 'DNF', 'DQ']) {
        if (rnd(3) === 0) {
          const who = relay ? `${pickOne(CLUBS).split('  ')[0]}  ${pickOne(CLUBS)}` : `${pickOne(SURNAMES)} ${pickOne(NAMES_M)}  ${2008 + rnd(6)}  ${pickOne(RANKS)}  ${pickOne(CLUBS)}`;
          push(`${code}  ${who}`.replace(/ {4}/g, '  '));
        }
      }
    }
  }
  push('Медалисты');
  for (let i = 0; i < 200; i++) push(`1.  ${pickOne(SURNAMES)} ${pickOne(NAMES_M)}  2010  I  ${pickOne(CLUBS)}  ${time(3000)}  I  600`);
  push('Командный зачёт');
  for (let i = 0; i < 30; i++) push(`${i + 1}.  ${pickOne(CLUBS)}  ${1000 - i * 20}`);
  push('Рекорды соревнований');
  for (let i = 0; i < 30; i++) push(`ОР  ${time(3000)}  ${pickOne(SURNAMES)} ${pickOne(NAMES_M)}  2009  Красноярск`);
  return lines;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [events, perList] = process.argv.slice(2).map(Number);
  process.stdout.write(makeProtocol(events || undefined, perList || undefined).join('\n') + '\n');
}
