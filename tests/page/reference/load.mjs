// Loads the frozen copies of the readers as they stood before they were made linear: Roster (with its
// Base) and the line grouping of PDF text items, each in a fresh vm context like the page's own.
import vm from 'node:vm';
import { readFileSync } from 'node:fs';

const here = (name) => readFileSync(new URL(name, import.meta.url), 'utf8');

// The three files as one script; it declares Base, Roster and ReferenceLines.
export function referenceJs() {
  return here('base.js') + here('roster.js') + here('lines_of_items.js');
}

export function loadReference() {
  const ctx = vm.createContext({ console, TextDecoder, TextEncoder, Intl, Uint8Array, ArrayBuffer, DataView });
  vm.runInContext(referenceJs(), ctx, { filename: 'reference readers' });
  return {
    Roster: vm.runInContext('Roster', ctx),
    linesOfItems: vm.runInContext('ReferenceLines.linesOfItems', ctx),
  };
}
