// Screenshot views of the page shell: the empty page on each tab, and the settings menu open.
export default [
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
