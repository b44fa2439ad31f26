// The interface: the start of the Page, in order, and files dropped anywhere in the window.
// Uses: Shell, Footer, Support, Results, RosterTab, ReportTab
(function startPage() {
  const isPdf = (f) => /\.pdf$/i.test(f.name);
  const isHtml = (f) => /\.html?$/i.test(f.name);
  const isUpdate = (f) => /\.qvrupd$/i.test(f.name);

  function onWindowDrop(e) {
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest('.dropzone')) return;
    e.preventDefault();
    route(Array.from(e.dataTransfer?.files || []));
  }

  // Files dropped on a tab's zone that all belong to the other tab go there, as a drop anywhere else
  // would: an athlete list on the protocol zone, a protocol on the list zone.
  function onZoneDrop(e) {
    const target = e.target instanceof Element ? e.target : null;
    const zone = target?.closest('.dropzone');
    if (!zone || (zone.id !== 'drop' && zone.id !== 'drop2')) return;
    const files = Array.from(e.dataTransfer?.files || []);
    const own = zone.id === 'drop' ? isPdf : isHtml;
    const other = zone.id === 'drop' ? isHtml : isPdf;
    if (!files.some(other) || files.some(own) || files.some(isUpdate)) return;
    e.preventDefault();
    e.stopPropagation();
    zone.classList.remove('over');
    route(files);
  }

  function route(files) {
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
  document.addEventListener('drop', onZoneDrop, true);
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
