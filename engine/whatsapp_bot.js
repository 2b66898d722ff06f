'use strict';
// Quelvane WhatsApp engine: links one number to WhatsApp as a linked device and
// speaks the program's local bridge protocol (JSON over HTTP on 127.0.0.1).
//
// The program starts one engine per account with APP_PORT, ENGINE_TOKEN,
// PARENT_PID, AUTH_DIR, MEDIA_DIR and ACCOUNT_ID in the environment. Output
// lines go to the program's log. Exit codes: 0 ordinary end (never restarted),
// 3 after a reported fatal error, anything else is a crash (restarted).

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');

const PORT = Number(process.env.APP_PORT || 0);
const TOKEN = process.env.ENGINE_TOKEN || '';
const PARENT_PID = Number(process.env.PARENT_PID || 0);
const AUTH_DIR = process.env.AUTH_DIR || path.join(process.cwd(), 'auth_info');
const MEDIA_DIR = process.env.MEDIA_DIR || path.join(process.cwd(), 'media');
const BRIDGE = `http://127.0.0.1:${PORT}/internal`;

const POLL_MS = 1500;
const PARENT_CHECK_MS = 2000;
const MAX_REFUSALS = 5; // consecutive 403 answers before the engine gives up
const BRIDGE_TIMEOUT_MS = 20000;
const INCOMING_TIMEOUT_MS = 300000; // the bot may transcribe and look things up
const MAX_TYPING_S = 25;
const MAX_SEEN_DELAY_S = 120;
const RECONNECT_MAX_MS = 30000;
const SENT_KEEP = 500; // sent messages kept for WhatsApp's retry and poll lookups

const log = (...parts) => console.log('[ENGINE]', ...parts);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const errText = (e) => String((e && (e.message || e.toString())) || e || 'unknown error');

// ---- packages -----------------------------------------------------------------

let axios, pino, wa;
try {
  axios = require('axios');
  pino = require('pino');
  wa = require('@whiskeysockets/baileys');
} catch (e) {
  // Without its packages the engine cannot run: tell the program why and stop
  // for good (the built-in fetch needs no package).
  // The library is an ES module: an older Node.js finds it but cannot load it.
  if (e && e.code === 'ERR_REQUIRE_ESM') {
    log(`Node.js ${process.versions.node} cannot load the WhatsApp library (20.19, 22.12 or later is needed):`, errText(e));
  } else {
    log('Engine packages are missing:', errText(e));
  }
  const body = JSON.stringify({
    state: 'error',
    code: 'missing_engine',
    message: 'The WhatsApp engine packages are missing.',
  });
  const done = () => process.exit(3);
  if (PORT) {
    fetch(`${BRIDGE}/status`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Engine-Token': TOKEN },
      body,
      signal: AbortSignal.timeout(5000),
    }).then(done, done);
  } else {
    done();
  }
  return;
}

const {
  DisconnectReason,
  Browsers,
  useMultiFileAuthState,
  makeCacheableSignalKeyStore,
  fetchLatestBaileysVersion,
  downloadMediaMessage,
  getAggregateVotesInPollMessage,
  normalizeMessageContent,
  jidNormalizedUser,
  isJidGroup,
  isJidBroadcast,
  isJidStatusBroadcast,
  isJidNewsletter,
  getBinaryNodeChild,
  getBinaryNodeChildren,
  S_WHATSAPP_NET,
} = wa;
const makeWASocket = wa.default || wa.makeWASocket;

const logger = pino({ level: 'error' });

// ---- bridge client --------------------------------------------------------------

const bridge = axios.create({
  baseURL: BRIDGE,
  headers: { 'X-Engine-Token': TOKEN },
  timeout: BRIDGE_TIMEOUT_MS,
  proxy: false, // the bridge is on this machine: never through a proxy
  validateStatus: () => true,
});

let refusals = 0;
let stopping = false;

function noteAnswer(res) {
  if (res.status === 403) {
    refusals += 1;
    if (refusals >= MAX_REFUSALS && !stopping) {
      log('The program refuses this engine\'s token; stopping.');
      shutdown(0);
    }
    return false;
  }
  refusals = 0;
  return res.status >= 200 && res.status < 300;
}

async function post(route, body, timeout = BRIDGE_TIMEOUT_MS) {
  try {
    const res = await bridge.post(route, body, { timeout });
    return noteAnswer(res) ? res.data : null;
  } catch (e) {
    if (!stopping) log(`Bridge ${route} failed:`, errText(e));
    return null;
  }
}

// Status reports go out one after another, so a late "qr" never overtakes "connected".
let statusChain = Promise.resolve();
function report(state, extra = {}) {
  statusChain = statusChain.then(() => post('/status', { state, ...extra }));
  return statusChain;
}

// ---- lifetime -----------------------------------------------------------------

let sock = null;
let connected = false;
let generation = 0; // which socket the event handlers belong to
let leaving = false; // a logout is under way: the socket's own close is expected
let reconnectDelay = 0;

async function shutdown(code) {
  if (stopping) return;
  stopping = true;
  try {
    sock?.end(undefined);
  } catch {
    // already closed
  }
  // A final report may still be on its way; give it a moment, not forever.
  await Promise.race([statusChain, sleep(3000)]);
  process.exit(code);
}

// The program may die without stopping its engines: an engine whose parent is
// gone (or that was handed to another parent) ends itself.
const initialPpid = process.ppid;
function parentGone() {
  if (!PARENT_PID) return false;
  if (process.ppid !== initialPpid) return true;
  try {
    process.kill(PARENT_PID, 0);
    return false;
  } catch (e) {
    return e.code !== 'EPERM';
  }
}

setInterval(() => {
  if (!stopping && parentGone()) {
    log('The program is gone; stopping.');
    shutdown(0);
  }
}, PARENT_CHECK_MS).unref();

process.on('SIGTERM', () => shutdown(0));
process.on('SIGINT', () => shutdown(0));
process.on('unhandledRejection', (e) => log('Unhandled error:', errText(e)));
process.on('uncaughtException', (e) => {
  log('Unhandled fatal error:', errText(e));
  process.exit(1);
});

// ---- small helpers ----------------------------------------------------------------

const sent = new Map(); // WhatsApp message id -> sent message (for retries and polls)
const polls = new Map(); // poll message id -> {message, values, numbers, jid}

function remember(map, id, value) {
  if (!id) return;
  map.set(id, value);
  while (map.size > SENT_KEEP) map.delete(map.keys().next().value);
}

function isPersonalChat(jid) {
  return (
    typeof jid === 'string' &&
    jid.includes('@') &&
    !isJidGroup(jid) &&
    !isJidBroadcast(jid) &&
    !isJidStatusBroadcast(jid) &&
    !isJidNewsletter(jid)
  );
}

function seconds(v, max) {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.min(n, max) : 0;
}

function textOf(content) {
  if (!content) return '';
  return (
    content.conversation ||
    content.extendedTextMessage?.text ||
    content.imageMessage?.caption ||
    content.videoMessage?.caption ||
    content.documentMessage?.caption ||
    ''
  );
}

// A tapped button or list row brings back its id like a poll vote.
function choiceOf(content) {
  return (
    content?.buttonsResponseMessage?.selectedButtonId ||
    content?.templateButtonReplyMessage?.selectedId ||
    content?.listResponseMessage?.singleSelectReply?.selectedRowId ||
    null
  );
}

// Other ids of the same sender that WhatsApp put on the message key.
function altIds(key) {
  const out = [];
  for (const k of ['senderPn', 'senderLid', 'participantPn', 'participantLid', 'remoteJidAlt', 'participantAlt']) {
    const v = key?.[k];
    if (typeof v === 'string' && v && v !== key.remoteJid && !out.includes(v)) out.push(v);
  }
  return out;
}

// Messages of one chat are handled in arrival order.
const chains = new Map();
function inOrder(jid, work) {
  const prev = chains.get(jid) || Promise.resolve();
  const next = prev.then(work).catch((e) => log('Message handling failed:', errText(e)));
  chains.set(jid, next);
  next.finally(() => {
    if (chains.get(jid) === next) chains.delete(jid);
  });
  return next;
}

async function saveVoiceNote(msg) {
  const data = await downloadMediaMessage(msg, 'buffer', {}, {
    logger,
    reuploadRequest: sock.updateMediaMessage,
  });
  await fsp.mkdir(MEDIA_DIR, { recursive: true });
  // Names the program accepts: letters, digits, "_", "." and "-", not starting with ".".
  const name = `voice_${Date.now()}_${crypto.randomBytes(4).toString('hex')}.ogg`;
  await fsp.writeFile(path.join(MEDIA_DIR, name), data);
  return name;
}

// ---- actions ----------------------------------------------------------------------

async function typing(jid, secs) {
  const s = seconds(secs, MAX_TYPING_S);
  if (!s) return;
  try {
    await sock.sendPresenceUpdate('composing', jid);
  } catch {
    // presence is a courtesy
  }
  await sleep(s * 1000);
  try {
    await sock.sendPresenceUpdate('paused', jid);
  } catch {
    // presence is a courtesy
  }
}

async function sendText(jid, text, options) {
  const msg = await sock.sendMessage(jid, { text: String(text) }, options);
  remember(sent, msg?.key?.id, msg);
  return msg;
}

async function sendOtp(chat, a) {
  const digits = String(a.phone ?? '').replace(/\D/g, '');
  let target = null;
  try {
    if (digits) {
      const [res] = (await sock.onWhatsApp(`${digits}@s.whatsapp.net`)) || [];
      if (res?.exists) target = res.jid || `${digits}@s.whatsapp.net`;
    }
    if (target) {
      await sendText(target, a.text ?? '');
      if (a.notice_text) await sendText(chat, a.notice_text);
      return;
    }
  } catch (e) {
    log('Verification code could not be sent:', errText(e));
  }
  if (a.fail_text) {
    try {
      await sendText(chat, a.fail_text);
    } catch (e) {
      log('Could not tell the chat about the failed code:', errText(e));
    }
  }
  await post('/otp-failed', { jid: chat });
}

async function perform(chat, a) {
  if (!a || typeof a !== 'object') return;
  const jid = typeof a.jid === 'string' && a.jid ? a.jid : chat;
  await typing(jid, a.typing);
  switch (a.type) {
    case 'send':
      if (a.text) await sendText(jid, a.text);
      break;
    case 'image': {
      let image = null;
      try {
        image = await fsp.readFile(String(a.file || ''));
      } catch (e) {
        log('Picture not readable:', errText(e));
      }
      if (image) {
        const msg = await sock.sendMessage(jid, { image, caption: String(a.caption ?? '') });
        remember(sent, msg?.key?.id, msg);
      } else if (a.caption) {
        await sendText(jid, a.caption);
      }
      break;
    }
    case 'poll': {
      const values = Array.isArray(a.values) ? a.values.map(String) : [];
      const numbers = Array.isArray(a.numbers) ? a.numbers : [];
      try {
        if (values.length < 2) throw new Error('a poll needs two options');
        const msg = await sock.sendMessage(jid, {
          poll: { name: String(a.name ?? ''), values, selectableCount: 1 },
        });
        remember(sent, msg?.key?.id, msg);
        remember(polls, msg?.key?.id, { message: msg?.message, values, numbers, jid });
      } catch (e) {
        log('Poll not sent, sending its text instead:', errText(e));
        if (a.fallback) await sendText(jid, a.fallback);
      }
      break;
    }
    case 'otp':
      await sendOtp(jid, a);
      break;
    default:
      log('Unknown action', String(a.type));
  }
}

async function carryOut(chat, key, reply) {
  if (!reply || typeof reply !== 'object') return;
  const actions = Array.isArray(reply.actions) ? reply.actions : [];
  if (!actions.length && !reply.mark_read) return;
  const delay = seconds(reply.seen_delay, MAX_SEEN_DELAY_S);
  if (delay) await sleep(delay * 1000);
  if (reply.mark_read && key) {
    try {
      await sock.readMessages([key]);
    } catch (e) {
      log('Read mark failed:', errText(e));
    }
  }
  for (const a of actions) {
    try {
      await perform(chat, a);
    } catch (e) {
      log('Reply action failed:', errText(e));
    }
  }
}

// ---- incoming ---------------------------------------------------------------------

async function handleMessage(msg) {
  const key = msg.key || {};
  const chat = key.remoteJid;
  if (key.fromMe || !msg.message || !isPersonalChat(chat)) return;
  const content = normalizeMessageContent(msg.message);
  if (!content || content.protocolMessage || content.reactionMessage || content.pollUpdateMessage) return;

  const body = { jid: chat, text: textOf(content), push_name: msg.pushName || '' };
  const alt = altIds(key);
  if (alt.length) body.alt = alt;
  const choice = choiceOf(content);
  if (choice) body.poll_choice = choice;
  if (content.audioMessage) {
    try {
      body.audio = await saveVoiceNote(msg);
    } catch (e) {
      log('Voice note could not be downloaded:', errText(e));
    }
  }
  if (!body.text && !body.audio && !body.poll_choice) return; // stickers, pictures without text...
  const reply = await post('/incoming', body, INCOMING_TIMEOUT_MS);
  await carryOut(chat, key, reply);
}

async function handleVote(key, update) {
  const poll = polls.get(key.id);
  if (!poll) return;
  const me = sock.user?.id ? jidNormalizedUser(sock.user.id) : undefined;
  const votes = getAggregateVotesInPollMessage({ message: poll.message, pollUpdates: update.pollUpdates }, me);
  const picked = votes.find((v) => Array.isArray(v.voters) && v.voters.some((j) => j !== me));
  if (!picked) return; // a vote taken back
  const idx = poll.values.indexOf(picked.name);
  if (idx < 0) return;
  const choice = poll.numbers[idx] ?? String(idx + 1);
  const reply = await post('/incoming', { jid: poll.jid, poll_choice: choice, push_name: '' }, INCOMING_TIMEOUT_MS);
  await carryOut(poll.jid, null, reply);
}

// ---- the program's queue ------------------------------------------------------------

async function sendQueued(m) {
  const result = { id: m.id, ok: false, wa_id: '', error: '' };
  try {
    if (!m.jid || typeof m.message !== 'string' || !m.message) throw new Error('empty message');
    const msg = await sendText(m.jid, m.message, m.broadcast ? { broadcast: true } : undefined);
    result.ok = true;
    result.wa_id = msg?.key?.id || '';
  } catch (e) {
    result.error = errText(e);
  }
  await post('/outgoing-result', result);
}

async function sendAvatar(jid) {
  let data = '';
  try {
    const url = await sock.profilePictureUrl(jid, 'image');
    if (url) {
      const res = await axios.get(url, { responseType: 'arraybuffer', timeout: 20000, maxContentLength: 3000000 });
      data = Buffer.from(res.data).toString('base64');
    }
  } catch {
    // no picture, or hidden by the person's privacy settings
  }
  await post('/avatar', { jid, data });
}

// Broadcast lists seen in the chat list, kept with the session.
const LISTS_FILE = path.join(AUTH_DIR, 'broadcast_lists.json');
const knownLists = new Map();
try {
  for (const [jid, name] of Object.entries(JSON.parse(fs.readFileSync(LISTS_FILE, 'utf8')))) {
    knownLists.set(jid, String(name || ''));
  }
} catch {
  // none seen yet
}

function noteChats(chats) {
  let changed = false;
  for (const c of chats || []) {
    const id = c?.id;
    if (typeof id !== 'string' || !id.endsWith('@broadcast') || id === 'status@broadcast') continue;
    const name = c.name || knownLists.get(id) || '';
    if (!knownLists.has(id) || knownLists.get(id) !== name) changed = true;
    knownLists.set(id, name);
  }
  if (changed) {
    fsp.mkdir(AUTH_DIR, { recursive: true })
      .then(() => fsp.writeFile(LISTS_FILE, JSON.stringify(Object.fromEntries(knownLists))))
      .catch(() => {});
  }
}

async function readBroadcastLists() {
  const lists = [];
  for (const [jid, knownName] of knownLists) {
    try {
      const node = await sock.query({
        tag: 'iq',
        attrs: { to: S_WHATSAPP_NET, type: 'get', xmlns: 'w:b' },
        content: [{ tag: 'lists', attrs: {}, content: [{ tag: 'list', attrs: { id: jid } }] }],
      });
      const list = getBinaryNodeChild(getBinaryNodeChild(node, 'lists'), 'list');
      if (!list) throw new Error('WhatsApp did not return the list');
      const recipients = getBinaryNodeChildren(list, 'recipient')
        .map((r) => r.attrs?.jid)
        .filter(Boolean);
      lists.push({ jid, name: list.attrs?.name || knownName, ok: true, recipients });
    } catch (e) {
      lists.push({ jid, name: knownName, ok: false, error: errText(e) });
    }
  }
  await post('/broadcast-lists', { lists });
}

async function logoutNow() {
  log('Logging out of WhatsApp as the program asked.');
  leaving = true;
  try {
    await sock?.logout();
  } catch (e) {
    log('Logout request failed:', errText(e));
  }
  await fsp.rm(AUTH_DIR, { recursive: true, force: true }).catch(() => {});
  await report('logged_out', { code: 'logout', message: '' });
  await shutdown(0);
}

async function pollOnce() {
  let res;
  try {
    res = await bridge.get('/outgoing', { params: { connected: connected ? '1' : '0' } });
  } catch (e) {
    return;
  }
  if (!noteAnswer(res)) return;
  const batch = res.data || {};
  if (batch.command === 'logout') {
    await logoutNow();
    return;
  }
  for (const m of Array.isArray(batch.messages) ? batch.messages : []) await sendQueued(m);
  for (const c of Array.isArray(batch.contacts) ? batch.contacts : []) {
    // This WhatsApp library cannot write the phone's address book.
    await post('/contact-result', { ok: false, name: c?.name ?? '', phone: c?.phone ?? '', error: 'not_supported' });
  }
  for (const r of Array.isArray(batch.requests) ? batch.requests : []) {
    try {
      if (r?.type === 'avatar' && r.jid) await sendAvatar(String(r.jid));
      else if (r?.type === 'refresh_lists') await readBroadcastLists();
    } catch (e) {
      log('Request failed:', errText(e));
    }
  }
}

async function pollLoop() {
  while (!stopping) {
    await pollOnce().catch((e) => log('Poll failed:', errText(e)));
    await sleep(POLL_MS);
  }
}

// ---- WhatsApp connection ------------------------------------------------------------

// A connection that failed on the network never heard WhatsApp's verdict: the
// library then picks a code from the socket error (500, the bad-session code,
// for any it does not know, or a proxy's HTTP status) and keeps that error in
// `data`. Such a close is retried, never read as a broken or removed session.
function closeReason(lastDisconnect) {
  const err = lastDisconnect?.error;
  const network = err?.data instanceof Error;
  return { code: network ? undefined : err?.output?.statusCode ?? err?.statusCode, text: errText(err) };
}

async function onClose(lastDisconnect) {
  connected = false;
  const { code, text } = closeReason(lastDisconnect);
  switch (code) {
    case DisconnectReason.loggedOut:
      // The phone removed this device: the saved session is worthless now.
      await fsp.rm(AUTH_DIR, { recursive: true, force: true }).catch(() => {});
      await report('logged_out', { code: 'logged_out', message: 'WhatsApp removed this linked device.' });
      return shutdown(0);
    case DisconnectReason.connectionReplaced:
      await report('conflict', { code: 'conflict', message: 'This WhatsApp session was opened somewhere else.' });
      return shutdown(0);
    case DisconnectReason.forbidden:
      await report('error', { code: 'forbidden', message: 'WhatsApp has restricted this account.' });
      return shutdown(3);
    case DisconnectReason.multideviceMismatch:
    case DisconnectReason.badSession:
      await report('error', {
        code: 'bad_session',
        message: 'The saved WhatsApp session cannot be used. Log out and scan the QR code again.',
      });
      return shutdown(3);
    case DisconnectReason.restartRequired:
      // WhatsApp asks for a fresh connection right after pairing.
      await report('starting');
      reconnectDelay = 0;
      return connect();
    default:
      log('Connection closed:', text);
      await report('reconnecting', { message: text });
      reconnectDelay = Math.min(RECONNECT_MAX_MS, reconnectDelay ? reconnectDelay * 2 : 2000);
      await sleep(reconnectDelay);
      return connect();
  }
}

async function connect() {
  // A reconnect that wakes during a logout must not make the session folder again.
  if (stopping || leaving) return;
  const gen = ++generation;
  const { state, saveCreds } = await useMultiFileAuthState(AUTH_DIR);
  let version;
  try {
    const latest = await fetchLatestBaileysVersion({ timeout: 10000 });
    if (Array.isArray(latest?.version)) version = latest.version;
  } catch {
    // the library's own version serves
  }
  if (stopping || leaving || gen !== generation) return;
  sock = makeWASocket({
    ...(version ? { version } : {}),
    auth: { creds: state.creds, keys: makeCacheableSignalKeyStore(state.keys, logger) },
    logger,
    browser: Browsers.ubuntu('Chrome'),
    printQRInTerminal: false,
    markOnlineOnConnect: false,
    syncFullHistory: false,
    getMessage: async (key) => sent.get(key.id)?.message || undefined,
  });
  const ev = sock.ev;
  const mine = (fn) => (...args) => (gen === generation && !stopping && !leaving ? fn(...args) : undefined);

  ev.on('creds.update', (...update) => (leaving ? undefined : saveCreds(...update)));
  ev.on('connection.update', mine(async ({ connection, lastDisconnect, qr }) => {
    if (qr) await report('qr', { qr });
    if (connection === 'open') {
      connected = true;
      reconnectDelay = 0;
      const user = sock.user || {};
      await report('connected', { me: { id: user.id || '', name: user.name || user.notify || '' } });
    } else if (connection === 'close') {
      await onClose(lastDisconnect);
    }
  }));
  ev.on('messages.upsert', mine(({ messages, type }) => {
    if (type !== 'notify') return;
    for (const msg of messages || []) {
      const chat = msg?.key?.remoteJid;
      if (chat) inOrder(chat, () => handleMessage(msg));
    }
  }));
  ev.on('messages.update', mine((updates) => {
    for (const { key, update } of updates || []) {
      if (!key || !update) continue;
      if (update.pollUpdates?.length && key.remoteJid) {
        inOrder(key.remoteJid, () => handleVote(key, update));
      }
      const status = Number(update.status);
      if (key.fromMe && key.id && status >= 2 && !isJidBroadcast(key.remoteJid || '')) {
        post('/receipt', { wa_id: key.id, status });
      }
    }
  }));
  // Receipts of a message to a broadcast list come per list member.
  ev.on('message-receipt.update', mine((updates) => {
    for (const { key, receipt } of updates || []) {
      if (!key?.id || !isJidBroadcast(key.remoteJid || '') || !receipt?.userJid) continue;
      const status = receipt.playedTimestamp ? 5 : receipt.readTimestamp ? 4 : receipt.receiptTimestamp ? 3 : 0;
      if (status) post('/receipt', { wa_id: key.id, status, participant: receipt.userJid });
    }
  }));
  ev.on('chats.upsert', mine(noteChats));
  ev.on('messaging-history.set', mine(({ chats }) => noteChats(chats)));
}

async function main() {
  if (!PORT || !TOKEN) {
    log('APP_PORT and ENGINE_TOKEN are needed; this engine is started by the program.');
    process.exit(0);
  }
  await report('starting');
  pollLoop();
  try {
    await connect();
  } catch (e) {
    log('WhatsApp connection failed:', errText(e));
    process.exit(1);
  }
}

main();
