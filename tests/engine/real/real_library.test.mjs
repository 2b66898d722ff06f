// The engine script against the real WhatsApp library: the script finds every
// name it uses there, the stand-in of tests/engine/js matches the library in
// each of them, and with no WhatsApp server reachable the engine keeps retrying,
// without a crash, until it is stopped, logged out or left by the program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { OFFLINE, REAL_DIR, SCRIPT, launchEngine, newToken, startBridge, waitFor } from '../js/harness.mjs';

const require = createRequire(import.meta.url);
const LIBRARY = path.join(REAL_DIR, 'node_modules', '@whiskeysockets', 'baileys');
if (!fs.existsSync(path.join(LIBRARY, 'package.json'))) {
  throw new Error('the real WhatsApp library is missing: run npm ci in tests/engine/real (scripts/deps does it)');
}
require(OFFLINE); // the sockets this test makes itself reach no server either
const real = require(LIBRARY);
const standIn = require('../js/stand-in/baileys');
const standInEvents = require('../js/stand-in/baileys/events.json');
const pino = require(path.join(REAL_DIR, 'node_modules', 'pino'));

const unique = (list) => [...new Set(list)];
const all = (source, re) => unique([...source.matchAll(re)].map((m) => m[1]));

// What the script takes from the library, read from the script itself so that
// a name it starts using is checked without touching this test.
const source = fs.readFileSync(SCRIPT, 'utf8');
const uses = {
  exports: unique([
    ...source.match(/const \{([^}]*)\} = wa;/)[1].split(',').map((s) => s.trim()).filter(Boolean),
    ...all(source, /\bwa\.(\w+)/g),
  ]),
  codes: all(source, /\bDisconnectReason\.(\w+)/g),
  browsers: all(source, /\bBrowsers\.(\w+)/g),
  socket: all(source, /\bsock\??\.(\w+)/g),
  events: all(source, /\bev\.on\('([^']+)'/g),
};

// The event names of the library's event map, from its type declarations (the
// events themselves exist only at run time).
function libraryEvents() {
  const dts = fs.readFileSync(path.join(LIBRARY, 'lib', 'Types', 'Events.d.ts'), 'utf8');
  const map = dts.slice(dts.indexOf('export type BaileysEventMap'));
  return all(map.slice(0, map.indexOf('\n};')), /^ {4}'([^']+)'\??:/gm);
}

const kind = (v) => (v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v);
const silent = pino({ level: 'silent' });

// A socket of each library; the real one fails to connect (no server) and is
// ended before the test goes on.
async function sockets() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-real-auth-'));
  try {
    const { state } = await real.useMultiFileAuthState(dir);
    const realSock = real.makeWASocket({ auth: state, logger: silent, printQRInTerminal: false });
    const closed = new Promise((resolve) => {
      realSock.ev.on('connection.update', (u) => u.connection === 'close' && resolve(u));
    });
    const standSock = standIn.makeWASocket({ auth: state, logger: silent });
    const close = await closed;
    realSock.end(undefined);
    standSock.end(undefined);
    return { realSock, standSock, close };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe('the library the script is written for', () => {
  test('has every export, code, browser, socket member and event the script uses', async () => {
    // The script's lists are read as expected (a changed layout fails here, not silently).
    assert.ok(uses.exports.length >= 15 && uses.exports.includes('makeWASocket'), uses.exports.join());
    assert.ok(uses.codes.includes('loggedOut') && uses.socket.includes('sendMessage'), uses.codes.join());
    assert.ok(uses.events.includes('connection.update'), uses.events.join());

    const { realSock } = await sockets();
    const missing = [
      ...uses.exports.filter((n) => real[n] === undefined).map((n) => `export ${n}`),
      ...uses.codes.filter((n) => typeof real.DisconnectReason[n] !== 'number').map((n) => `DisconnectReason.${n}`),
      ...uses.browsers.filter((n) => typeof real.Browsers[n] !== 'function').map((n) => `Browsers.${n}`),
      // `user` is there only once linked.
      ...uses.socket.filter((n) => n !== 'user' && realSock[n] === undefined).map((n) => `socket.${n}`),
      ...uses.events.filter((n) => !libraryEvents().includes(n)).map((n) => `event ${n}`),
    ];
    assert.deepEqual(missing, []);
    assert.equal(typeof (real.default || real.makeWASocket), 'function');
  });

  test('the stand-in matches the library in every name the script uses', async () => {
    const differ = [];
    const compare = (what, a, b) => {
      if (kind(a) !== kind(b) || (kind(a) === 'undefined' && what !== 'socket.user')) {
        differ.push(`${what}: library ${kind(a)}, stand-in ${kind(b)}`);
      }
      else if (['number', 'string'].includes(kind(a)) && a !== b) differ.push(`${what}: library ${a}, stand-in ${b}`);
    };
    for (const n of uses.exports) compare(n, real[n], standIn[n]);
    for (const n of uses.codes) compare(`DisconnectReason.${n}`, real.DisconnectReason[n], standIn.DisconnectReason[n]);
    // The stand-in invents no code and maps each back to its name, as the library's enum does.
    for (const [n, v] of Object.entries(standIn.DisconnectReason)) {
      compare(`DisconnectReason.${n}`, real.DisconnectReason[n], v);
    }
    for (const n of uses.browsers) {
      assert.deepEqual(standIn.Browsers[n]('Chrome'), real.Browsers[n]('Chrome'), `Browsers.${n}`);
    }
    const { realSock, standSock, close } = await sockets();
    for (const n of uses.socket) compare(`socket.${n}`, realSock[n], standSock[n]);
    const events = libraryEvents();
    for (const n of standInEvents) if (!events.includes(n)) differ.push(`event ${n}: not in the library`);
    for (const n of uses.events) if (!standInEvents.includes(n)) differ.push(`event ${n}: not in the stand-in`);
    assert.deepEqual(differ, []);

    // A close carries the library's error: the code in output.statusCode and,
    // for a connection that failed on the network, the socket's error in data.
    assert.equal(close.connection, 'close');
    assert.ok(close.lastDisconnect.date instanceof Date);
    const err = close.lastDisconnect.error;
    assert.equal(err.isBoom, true);
    assert.equal(typeof err.output.statusCode, 'number');
    assert.ok(err.data instanceof Error, 'a network failure keeps the socket error');
  });

  test("the stand-in's helpers answer as the library's", () => {
    const differ = [];
    const same = (call, a, b) => {
      try {
        assert.deepEqual(b, a);
      } catch {
        differ.push(`${call}: library ${JSON.stringify(a)}, stand-in ${JSON.stringify(b)}`);
      }
    };
    const jids = [
      '923001234567@s.whatsapp.net', '923001234567:7@s.whatsapp.net', '923001234567@c.us', '4455:3@lid',
      '1203630@g.us', '12345@broadcast', 'status@broadcast', '123@newsletter', 'nonsense', '', undefined,
    ];
    for (const f of ['jidNormalizedUser', 'isJidGroup', 'isJidBroadcast', 'isJidStatusBroadcast', 'isJidNewsletter']) {
      for (const j of jids) same(`${f}(${j})`, real[f](j), standIn[f](j));
    }
    const text = { extendedTextMessage: { text: 'hi' } };
    for (const m of [
      { conversation: 'hi' },
      { ephemeralMessage: { message: text } },
      { ephemeralMessage: { message: { viewOnceMessage: { message: text } } } },
      { viewOnceMessageV2: { message: { imageMessage: { caption: 'c' } } } },
      { viewOnceMessageV2Extension: { message: { audioMessage: { ptt: true } } } },
      { documentWithCaptionMessage: { message: { documentMessage: { caption: 'd' } } } },
      { editedMessage: { message: { protocolMessage: { type: 14 } } } },
      null,
    ]) {
      same(`normalizeMessageContent(${JSON.stringify(m)})`, real.normalizeMessageContent(m), standIn.normalizeMessageContent(m));
    }
    const node = { tag: 'iq', attrs: {}, content: [{ tag: 'list', attrs: { id: '1' } }, { tag: 'list', attrs: { id: '2' } }] };
    for (const [n, tag] of [[node, 'list'], [node, 'none'], [{ tag: 'iq', attrs: {} }, 'list'], [undefined, 'list']]) {
      same(`getBinaryNodeChild(${tag})`, real.getBinaryNodeChild(n, tag), standIn.getBinaryNodeChild(n, tag));
      same(`getBinaryNodeChildren(${tag})`, real.getBinaryNodeChildren(n, tag), standIn.getBinaryNodeChildren(n, tag));
    }
    // Votes name options by hash; "Unknown" stands for an option the poll lacks.
    const me = '923110000000@s.whatsapp.net';
    const chat = '923001234567@s.whatsapp.net';
    const hash = (o) => createHash('sha256').update(o).digest();
    const options = [{ optionName: 'Yes' }, { optionName: 'No' }];
    for (const kind of ['pollCreationMessage', 'pollCreationMessageV3']) {
      const poll = {
        message: { [kind]: { name: 'Order?', options, selectableOptionsCount: 1 } },
        pollUpdates: [
          { pollUpdateMessageKey: { remoteJid: chat, id: 'V1' }, vote: { selectedOptions: [hash('No')] } },
          { pollUpdateMessageKey: { remoteJid: chat, id: 'V2', fromMe: true }, vote: { selectedOptions: [hash('Yes')] } },
          { pollUpdateMessageKey: { remoteJid: chat, id: 'V3' }, vote: { selectedOptions: [hash('Maybe')] } },
          { pollUpdateMessageKey: { remoteJid: chat, id: 'V4' } },
        ],
      };
      same(`getAggregateVotesInPollMessage(${kind})`, real.getAggregateVotesInPollMessage(poll, me), standIn.getAggregateVotesInPollMessage(poll, me));
    }
    assert.deepEqual(differ, []);
  });
});

describe('the engine on the real library, no WhatsApp server reachable', () => {
  let bridge;
  let engine;
  beforeEach(async () => {
    bridge = await startBridge(newToken());
  });
  afterEach(async () => {
    await engine?.stop();
    engine = undefined;
    await bridge.close();
  });

  // A saved session in the library's own format; `me` makes it a linked device.
  const session = (me) => async (e) => {
    const { state, saveCreds } = await real.useMultiFileAuthState(e.authDir);
    if (me) state.creds.me = me;
    await saveCreds();
  };
  const creds = (e) => path.join(e.authDir, 'creds.json');
  const unhandled = (e) => e.output.filter((l) => /unhandled/i.test(l));

  test('retries with growing delays, keeps its session and ends when stopped', async () => {
    engine = await launchEngine({ bridge, library: 'real', prepare: session() });
    const saved = JSON.parse(fs.readFileSync(creds(engine), 'utf8'));
    const retries = () => bridge.posts('status').filter((s) => s.state === 'reconnecting');
    await waitFor(() => retries().length >= 3, 'three retries', 40000);
    assert.deepEqual(bridge.statuses().slice(0, 4), ['starting', 'reconnecting', 'reconnecting', 'reconnecting']);
    for (const r of retries()) assert.match(r.message, /^WebSocket Error \(getaddrinfo ENOTFOUND web\.whatsapp\.com\)$/);
    const at = bridge.requests.filter((r) => r.body.state === 'reconnecting').map((r) => r.at);
    assert.ok(at[1] - at[0] >= 1900 && at[2] - at[1] >= 3900, `retry gaps ${at[1] - at[0]} and ${at[2] - at[1]} ms`);
    assert.ok(bridge.polls().length >= 2 && bridge.polls().every((p) => p.query.connected === '0'));
    assert.equal(engine.exitCode, undefined);
    assert.deepEqual(unhandled(engine), []);

    engine.child.kill('SIGTERM');
    assert.equal(await engine.exited, 0);
    assert.deepEqual(unhandled(engine), []);
    assert.equal(JSON.parse(fs.readFileSync(creds(engine), 'utf8')).noiseKey.private.data, saved.noiseKey.private.data);
  });

  test('ends when the program is gone', async () => {
    const gone = spawnSync(process.execPath, ['-e', '']).pid;
    engine = await launchEngine({ bridge, library: 'real', env: { PARENT_PID: String(gone) }, prepare: session() });
    assert.equal(await engine.exited, 0);
    assert.ok(engine.output.some((l) => l.includes('The program is gone')));
    assert.ok(fs.existsSync(creds(engine)));
  });

  test('the logout command clears the session and ends, though WhatsApp cannot be told', async () => {
    const me = { id: '923110000000:7@s.whatsapp.net', name: 'Shop' };
    engine = await launchEngine({ bridge, library: 'real', prepare: session(me) });
    await waitFor(() => bridge.statuses().includes('reconnecting'), 'a failed connection', 20000);
    // The program answers the engine's last report slowly: the engine's retry,
    // waiting meanwhile, wakes before the engine ends and must not start again.
    bridge.hold = (e) =>
      e.path === '/internal/status' && e.body.state === 'logged_out' ? new Promise((r) => setTimeout(r, 5000)) : null;
    bridge.outgoing.push({ command: 'logout' });
    assert.equal(await engine.exited, 0);
    assert.equal(fs.existsSync(engine.authDir), false);
    assert.deepEqual(bridge.posts('status').at(-1), { state: 'logged_out', code: 'logout', message: '' });
    // The library refuses to tell WhatsApp while the connection is down.
    assert.ok(engine.output.some((l) => l.includes('Logout request failed')), engine.output.join('\n'));
    assert.deepEqual(unhandled(engine), []);
  });
});
