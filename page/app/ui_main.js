// The interface: the start of the Page, in order, and files dropped anywhere in the window.
// Uses: Shell, Footer, Support, Results, RosterTab, ReportTab
(function startPage() {
  const isPdf = (f) => /\.pdf$/i.test(f.name);
  const isHtml = (f) => /\.html?$/i.test(f.name);

  function onWindowDrop(e) {
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest('.dropzone')) return;
    e.preventDefault();
    const files = Array.from(e.dataTransfer?.files || []);
    if (!files.length) return;
    // An update file goes to the update hand-over first, and nothing else happens with that drop.
    if (Footer.takeUpdate(files)) return;
    if (files.some(isPdf)) {
      Shell.showTab('tab-pdf');
      Results.handlePdf(files);
    } else if (files.some(isHtml)) {
      Shell.showTab('tab-roster');
      RosterTab.handleHtml(files);
    }
  }

  Shell.start();
  // A dropped file never replaces the Page.
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', onWindowDrop);
  document.getElementById('supportbtn').addEventListener('click', () => {
    Shell.closeMenu();
    Support.open();
  });
  for (const part of [Footer, Support, Results, RosterTab, ReportTab]) {
    try {
      part.start();
    } catch (e) {
      console.error(e);
    }
  }
})();
