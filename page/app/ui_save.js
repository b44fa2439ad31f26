// The interface: saving a workbook (to the program's Downloads or as a browser download) and the open buttons.
// Uses: Shell
const Saving = (() => {
  return {};
})();
