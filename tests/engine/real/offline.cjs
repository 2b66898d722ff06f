'use strict';
// Preloaded (node --require) into the engine under test: every host name but
// this machine's fails to resolve, as on a machine where WhatsApp's servers
// cannot be reached, so the tests never depend on (or touch) the real network.
const dns = require('node:dns');

const LOCAL = new Set(['localhost', '127.0.0.1', '::1']);
const lookup = dns.lookup;

dns.lookup = function offlineLookup(host, options, callback) {
  if (LOCAL.has(host)) return lookup.apply(this, arguments);
  const done = typeof options === 'function' ? options : callback;
  const e = new Error(`getaddrinfo ENOTFOUND ${host}`);
  Object.assign(e, { code: 'ENOTFOUND', errno: -3008, syscall: 'getaddrinfo', hostname: host });
  process.nextTick(done, e);
  return {};
};
