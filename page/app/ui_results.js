// The interface: the results tab: protocols in, the clause-10 report out.
// Uses: Shell
const Results = (() => {
  return {};
})();
