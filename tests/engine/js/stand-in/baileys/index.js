'use strict';
// Stand-in for the WhatsApp linked-device library in the engine script's tests.
// It offers the names and call shapes the script uses and is driven by the test
// over the IPC channel of the forked engine: the test emits socket events and
// sets what the "WhatsApp" side answers; every call is reported back.
//
// Tests where the program itself starts the engine (no IPC channel) name a
// control folder in STAND_IN_CONTROL instead: they drop the same commands there
// as files "cmd-<number>.json" (written whole, then renamed into place), taken
// in number order once a socket exists, and read every report as one JSON line
// in "events.jsonl" there, stamped with the engine's pid.
const { createHash, randomBytes } = require('node:crypto');
const { EventEmitter } = require('node:events');
const fs = require('node:fs');
const path = require('node:path');

// A numeric enum, as the library's: each code also maps back to its name.
const DisconnectReason = {};
for (const [name, code] of [
  ['connectionClosed', 428],
  ['connectionLost', 408],
  ['connectionReplaced', 440],
  ['timedOut', 408],
  ['loggedOut', 401],
  ['badSession', 500],
  ['restartRequired', 515],
  ['multideviceMismatch', 411],
  ['forbidden', 403],
  ['unavailableService', 503],
]) {
  DisconnectReason[name] = code;
  DisconnectReason[code] = name;
}

// The socket events the stand-in can emit; each is one of the library's.
const EVENTS = require('./events.json');

const answers = { onWhatsApp: {}, pictures: {}, lists: {}, failSend: [] };
let current = null;
let closeCurrent = null; // ends the current socket as WhatsApp's side would
let sockets = 0;
let nextId = 1;

function plain(v) {
  if (Buffer.isBuffer(v) || v instanceof Uint8Array) return { buffer: Buffer.from(v).toString('base64') };
  if (Array.isArray(v)) return v.map(plain);
  if (v && typeof v === 'object') {
    const out = {};
    for (const [k, x] of Object.entries(v)) if (typeof x !== 'function') out[k] = plain(x);
    return out;
  }
  return v;
}

const CONTROL = process.env.STAND_IN_CONTROL || '';

function tell(m) {
  process.send?.(m);
  if (CONTROL) fs.appendFileSync(path.join(CONTROL, 'events.jsonl'), `${JSON.stringify({ ...m, pid: process.pid })}\n`);
}
const record = (fn, ...args) => tell({ ev: 'call', fn, args: plain(args), socket: sockets });

// Shaped like the library's errors (@hapi/boom): the code in output.statusCode.
function boom(statusCode, message, data) {
  const e = new Error(message || `Connection closed (${statusCode})`);
  e.isBoom = true;
  e.data = data;
  e.output = { statusCode, payload: { statusCode, message: e.message }, headers: {} };
  return e;
}

// Bytes arrive from the test as JSON ({type: 'Buffer', data}); WhatsApp's side has Buffers.
function revive(v) {
  if (Array.isArray(v)) return v.map(revive);
  if (v && typeof v === 'object') {
    if (v.type === 'Buffer' && Array.isArray(v.data)) return Buffer.from(v.data);
    for (const k of Object.keys(v)) v[k] = revive(v[k]);
  }
  return v;
}

function command(raw) {
  const m = revive(raw);
  if (m.op === 'answers') Object.assign(answers, m.answers);
  if (!current) return;
  if (m.op === 'emit') {
    if (!EVENTS.includes(m.event)) throw new Error(`the WhatsApp library has no event ${m.event}`);
    current.ev.emit(m.event, m.data);
  }
  if (m.op === 'open') {
    current.user = m.user;
    current.isOpen = true;
    current.ev.emit('connection.update', { connection: 'open' });
  }
  if (m.op === 'close') {
    // A failed network connection keeps the socket's own error, as the library does.
    let data;
    if (m.network) data = Object.assign(new Error(m.message), typeof m.network === 'string' ? { code: m.network } : {});
    closeCurrent(boom(m.statusCode, m.message, data));
  }
}

if (process.send) {
  process.on('message', command);
  process.channel?.unref();
}

if (CONTROL) {
  const number = (name) => Number(name.slice(4, -5));
  setInterval(() => {
    if (!current) return; // commands wait for a socket (also across a restart)
    let names = [];
    try {
      names = fs.readdirSync(CONTROL).filter((n) => /^cmd-\d+\.json$/.test(n));
    } catch {
      return;
    }
    for (const name of names.sort((a, b) => number(a) - number(b))) {
      const file = path.join(CONTROL, name);
      let m;
      try {
        m = JSON.parse(fs.readFileSync(file, 'utf8'));
        fs.unlinkSync(file);
      } catch {
        continue; // taken by an engine that ran at the same moment
      }
      command(m);
    }
  }, 20).unref();
}

function contentOf(content) {
  if (content.text !== undefined) return { extendedTextMessage: { text: content.text } };
  if (content.image) return { imageMessage: { caption: content.caption || '' } };
  if (content.poll) {
    // As the library builds it: single-choice polls are the third version.
    const poll = {
      name: content.poll.name,
      selectableOptionsCount: content.poll.selectableCount || 0,
      options: content.poll.values.map((optionName) => ({ optionName })),
    };
    const kind = content.poll.toAnnouncementGroup ? 'pollCreationMessageV2'
      : poll.selectableOptionsCount > 0 ? 'pollCreationMessageV3' : 'pollCreationMessage';
    return { messageContextInfo: { messageSecret: randomBytes(32) }, [kind]: poll };
  }
  return {};
}

function makeWASocket(config) {
  sockets += 1;
  record('makeWASocket', {
    browser: config.browser,
    version: config.version,
    printQRInTerminal: config.printQRInTerminal,
    markOnlineOnConnect: config.markOnlineOnConnect,
    hasCreds: !!config.auth?.creds,
    hasKeys: !!config.auth?.keys,
    hasGetMessage: typeof config.getMessage === 'function',
  });
  const ev = new EventEmitter();
  let closed = false;
  // As the library's end: the first close is reported at once, with its error
  // (none for an ordinary end), and then the connection reports nothing more.
  const close = (error) => {
    if (closed) return;
    closed = true;
    sock.isOpen = false;
    ev.emit('connection.update', { connection: 'close', lastDisconnect: { error, date: new Date() } });
    ev.removeAllListeners('connection.update');
  };
  const sock = {
    ev,
    user: undefined,
    isOpen: false,
    async sendMessage(jid, content, options) {
      record('sendMessage', jid, content, options);
      if (answers.failSend.includes(jid)) throw new Error('not delivered');
      const message = contentOf(content);
      const sent = { key: { remoteJid: jid, fromMe: true, id: `WA${nextId++}` }, message };
      tell({ ev: 'sent', jid, id: sent.key.id });
      return sent;
    },
    async readMessages(keys) {
      record('readMessages', keys);
    },
    async sendPresenceUpdate(type, jid) {
      record('sendPresenceUpdate', type, jid);
    },
    async onWhatsApp(...jids) {
      record('onWhatsApp', ...jids);
      // As the library: only the numbers that are on WhatsApp come back.
      return jids.filter((jid) => answers.onWhatsApp[jid]).map((jid) => ({ jid, exists: true }));
    },
    async profilePictureUrl(jid, type) {
      record('profilePictureUrl', jid, type);
      if (!answers.pictures[jid]) throw new Error('item-not-found');
      return answers.pictures[jid];
    },
    async updateMediaMessage(msg) {
      return msg;
    },
    async query(node) {
      record('query', node);
      const id = node?.content?.[0]?.content?.[0]?.attrs?.id;
      const list = answers.lists[id];
      if (!list) throw new Error('item-not-found');
      return {
        tag: 'iq',
        attrs: {},
        content: [
          {
            tag: 'lists',
            attrs: {},
            content: [
              {
                tag: 'list',
                attrs: { id, name: list.name },
                content: list.recipients.map((jid) => ({ tag: 'recipient', attrs: { jid } })),
              },
            ],
          },
        ],
      };
    },
    async logout(msg) {
      record('logout', msg);
      // As the library does: a linked device tells WhatsApp first, which fails
      // unless connected; then the connection closes as logged out at once.
      if (config.auth?.creds?.me?.id && !sock.isOpen) {
        throw boom(DisconnectReason.connectionClosed, 'Connection Closed');
      }
      close(boom(DisconnectReason.loggedOut, msg || 'Intentional Logout'));
    },
    end(error) {
      record('end', error ? String(error) : null);
      close(error);
    },
  };
  current = sock;
  closeCurrent = close;
  tell({ ev: 'socket', n: sockets });
  // The library reports "connecting" right after the socket is made.
  process.nextTick(() => {
    if (!closed) ev.emit('connection.update', { connection: 'connecting', receivedPendingNotifications: false, qr: undefined });
  });
  return sock;
}

async function useMultiFileAuthState(folder) {
  record('useMultiFileAuthState', folder);
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'creds.json');
  let creds = {};
  try {
    creds = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    // a new session
  }
  return {
    state: { creds, keys: { get: async () => ({}), set: async () => {} } },
    saveCreds: async () => fs.writeFileSync(file, JSON.stringify(creds)),
  };
}

async function downloadMediaMessage(msg, type, options, ctx) {
  record('downloadMediaMessage', msg.key, type, { hasReupload: typeof ctx?.reuploadRequest === 'function' });
  const data = msg.message?.audioMessage?.standInData;
  if (!data) throw new Error('media gone');
  return Buffer.from(data, 'base64');
}

// As the library's: a vote names its options by the SHA-256 of their text.
function getAggregateVotesInPollMessage({ message, pollUpdates }, meId) {
  const poll = message?.pollCreationMessage || message?.pollCreationMessageV2 || message?.pollCreationMessageV3;
  const votes = new Map();
  for (const o of poll?.options || []) {
    const hash = createHash('sha256').update(Buffer.from(o.optionName || '')).digest().toString();
    votes.set(hash, { name: o.optionName || '', voters: [] });
  }
  for (const u of pollUpdates || []) {
    if (!u.vote) continue;
    for (const option of u.vote.selectedOptions || []) {
      const hash = option.toString();
      if (!votes.has(hash)) votes.set(hash, { name: 'Unknown', voters: [] });
      const key = u.pollUpdateMessageKey;
      votes.get(hash).voters.push(key?.fromMe ? meId : key?.participant || key?.remoteJid);
    }
  }
  return [...votes.values()];
}

// The wrappers the library looks through, in its order.
const WRAPPERS = [
  'ephemeralMessage',
  'viewOnceMessage',
  'documentWithCaptionMessage',
  'viewOnceMessageV2',
  'viewOnceMessageV2Extension',
  'editedMessage',
];
function normalizeMessageContent(content) {
  if (!content) return undefined;
  let c = content;
  for (let i = 0; i < 5; i++) {
    const wrapper = WRAPPERS.map((w) => c?.[w]).find(Boolean);
    if (!wrapper) break;
    c = wrapper.message;
  }
  return c;
}

function jidNormalizedUser(jid) {
  const [user, server] = String(jid || '').split('@');
  if (!server) return '';
  return `${user.split(':')[0]}@${server === 'c.us' ? 's.whatsapp.net' : server}`;
}

const getBinaryNodeChildren = (node, tag) =>
  Array.isArray(node?.content) ? node.content.filter((c) => c.tag === tag) : [];
const getBinaryNodeChild = (node, tag) => getBinaryNodeChildren(node, tag)[0];

module.exports = {
  default: makeWASocket,
  makeWASocket,
  DisconnectReason,
  Browsers: {
    ubuntu: (b) => ['Ubuntu', b, '22.04.4'],
    macOS: (b) => ['Mac OS', b, '14.4.1'],
    baileys: (b) => ['Baileys', b, '6.5.0'],
    windows: (b) => ['Windows', b, '10.0.22631'],
    appropriate: (b) => ['Ubuntu', b, '22.04.4'],
  },
  useMultiFileAuthState,
  makeCacheableSignalKeyStore: (keys) => keys,
  fetchLatestBaileysVersion: async () => ({ version: [2, 3000, 1], isLatest: true }),
  downloadMediaMessage,
  getAggregateVotesInPollMessage,
  normalizeMessageContent,
  jidNormalizedUser,
  isJidGroup: (jid) => jid?.endsWith('@g.us'),
  isJidBroadcast: (jid) => jid?.endsWith('@broadcast'),
  isJidStatusBroadcast: (jid) => jid === 'status@broadcast',
  isJidNewsletter: (jid) => jid?.endsWith('@newsletter'),
  getBinaryNodeChild,
  getBinaryNodeChildren,
  S_WHATSAPP_NET: '@s.whatsapp.net',
};
