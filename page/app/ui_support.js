// The interface: the support dialog.
// Uses: Shell
const Support = (() => {
  return {};
})();
