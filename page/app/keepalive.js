// The link watchdog: while the window is open it keeps one event stream to the program; when the program
// has gone, a banner tells the user. Only in the program's own window, never in the web version.
(function keepAlive() {
  if (location.protocol !== 'http:' || location.hostname !== '127.0.0.1') return;
  const RETRY_MS = 2000;
  const FAILURES_BEFORE_BANNER = 3;
  let failures = 0;

  function showBanner() {
    const banner = document.createElement('div');
    banner.id = 'lost';
    banner.className = 'status err';
    banner.setAttribute('role', 'alert');
    // The text is fixed when the banner appears; a later change of language leaves it as it is.
    banner.textContent =
      document.documentElement.lang === 'en'
        ? 'The program has closed. Close this window and start it again.'
        : 'Программа «Brantelo» закрылась. Закройте это окно и запустите её снова.';
    document.body.appendChild(banner);
  }

  function connect() {
    const stream = new EventSource('/events');
    stream.onopen = () => {
      failures = 0;
      const banner = document.getElementById('lost');
      if (banner) banner.remove();
    };
    stream.onerror = () => {
      // The browser's own reconnection is not used: every attempt is ours, so failures can be counted.
      stream.close();
      failures += 1;
      if (failures >= FAILURES_BEFORE_BANNER && !document.getElementById('lost')) showBanner();
      setTimeout(connect, RETRY_MS);
    };
  }

  connect();
})();
