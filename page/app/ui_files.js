// The interface: the loaded-file list shared by both tabs: limits, drop zones, chips, merging, the load and recount queues.
// Uses: Shell
const FileList = (() => {
  return {};
})();
