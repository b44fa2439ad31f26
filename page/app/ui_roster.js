// The interface: the roster tab: athlete lists in, the clause-7 and clause-8 tables out.
// Uses: Shell
const RosterTab = (() => {
  return {};
})();
