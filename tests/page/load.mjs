// Loads the domain part of the served script into a fresh vm context, as the browser would run it.
import vm from 'node:vm';
import { domainJs } from '../../tools/page.mjs';

export function loadDomain() {
  const ctx = vm.createContext({ console, TextDecoder, TextEncoder, Intl, Uint8Array, ArrayBuffer, DataView });
  vm.runInContext(domainJs(), ctx, { filename: 'app.js (domain part)' });
  return new Proxy(
    {},
    {
      get: (_, name) =>
        typeof name === 'string'
          ? vm.runInContext(`typeof ${name} === 'undefined' ? undefined : ${name}`, ctx)
          : undefined,
    },
  );
}
