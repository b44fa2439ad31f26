// Screenshot views of the support dialog.
async function openDialog(page) {
  await page.click('#setbtn');
  await page.click('#supportbtn');
  await page.waitForSelector('#supdlg[open]');
}

export default [
  {
    // Just opened: the kind "my file" without an attachment shows the warning hint.
    name: 'support-open',
    prepare: openDialog,
  },
  {
    // Filled in, with an attachment, after a refusal (nothing answers at the screenshots' service address).
    name: 'support-refused',
    async prepare(page) {
      await openDialog(page);
      await page.fill('#sup-email', 'secretary@example.org');
      await page.fill('#sup-text', 'Протокол второго дня не читается: программа пишет, что результатов нет.');
      await page.setInputFiles('#sup-file', {
        name: 'Протокол_день_2.pdf',
        mimeType: 'application/pdf',
        buffer: Buffer.alloc(1_300_000, 32),
      });
      await page.click('#sup-send');
      await page.waitForSelector('#sup-status.err:not([hidden])');
    },
  },
  {
    // A program without a support address: the form says so at once and its send button is disabled.
    name: 'support-unconfigured',
    async prepare(page) {
      await page.route('**/version', async (route) => {
        const reply = await route.fetch();
        const json = { ...(await reply.json()), support: false };
        await route.fulfill({ response: reply, body: JSON.stringify(json) });
      });
      await page.reload({ waitUntil: 'load' });
      await page.waitForSelector('#appfoot:not([hidden])');
      await openDialog(page);
      await page.fill('#sup-email', 'secretary@example.org');
    },
  },
];
