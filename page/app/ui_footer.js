// The interface: the version and update footer, and the hand-over of update files.
// Uses: Shell
const Footer = (() => {
  return {};
})();
