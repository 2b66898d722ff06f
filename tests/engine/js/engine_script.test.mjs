// The engine script against the stand-in WhatsApp library and a fake bridge.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { connectedEngine, launchEngine, newToken, startBridge, voteFor, waitFor } from './harness.mjs';

const CHAT = '923001234567@s.whatsapp.net';
const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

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

const textMessage = (id, text, extra = {}) => ({
  type: 'notify',
  messages: [{ key: { remoteJid: CHAT, id, fromMe: false, ...extra }, pushName: 'Ali', message: { conversation: text } }],
});

describe('connection', () => {
  test('reports its states and polls with the connection flag', async () => {
    engine = await launchEngine({ bridge });
    await waitFor(() => engine.sockets === 1, 'the socket');
    const [cfg] = engine.callsOf('makeWASocket')[0];
    assert.equal(cfg.printQRInTerminal, false);
    assert.ok(cfg.hasCreds && cfg.hasKeys && cfg.hasGetMessage);
    assert.deepEqual(engine.callsOf('useMultiFileAuthState')[0], [engine.authDir]);

    engine.emit('connection.update', { qr: '2@QRTEXT' });
    await waitFor(() => bridge.statuses().includes('qr'), 'qr');
    await waitFor(() => bridge.polls().length >= 1, 'a poll');
    assert.equal(bridge.polls()[0].query.connected, '0');

    engine.open();
    await waitFor(() => bridge.statuses().includes('connected'), 'connected');
    assert.deepEqual(bridge.statuses(), ['starting', 'qr', 'connected']);
    assert.deepEqual(bridge.posts('status')[1], { state: 'qr', qr: '2@QRTEXT' });
    assert.deepEqual(bridge.posts('status')[2].me, { id: '923110000000:7@s.whatsapp.net', name: 'Shop' });
    const n = bridge.polls().length;
    await waitFor(() => bridge.polls().length > n, 'a connected poll');
    assert.equal(bridge.polls().at(-1).query.connected, '1');
    assert.ok(bridge.requests.every((r) => r.token === bridge.token));

    // Saved credentials land in the session folder.
    engine.emit('creds.update', {});
    await waitFor(() => fs.existsSync(path.join(engine.authDir, 'creds.json')), 'creds.json');
  });

  test('reconnects in process after pairing and after a dropped connection', async () => {
    engine = await connectedEngine(bridge);
    engine.close(515);
    await waitFor(() => engine.sockets === 2, 'a new socket after pairing');
    assert.equal(bridge.statuses().at(-1), 'starting');
    engine.close(408, 'Connection Lost');
    await waitFor(() => bridge.statuses().at(-1) === 'reconnecting', 'reconnecting');
    assert.equal(bridge.posts('status').at(-1).message, 'Connection Lost');
    await waitFor(() => engine.sockets === 3, 'a new socket after the drop');
    engine.open();
    await waitFor(() => bridge.statuses().at(-1) === 'connected', 'connected again');
    assert.equal(engine.exitCode, undefined);
  });

  for (const [code, state, errCode, exit] of [
    [401, 'logged_out', 'logged_out', 0],
    [440, 'conflict', 'conflict', 0],
    [403, 'error', 'forbidden', 3],
    [500, 'error', 'bad_session', 3],
  ]) {
    test(`a close with ${code} is final: ${state}, exit ${exit}`, async () => {
      engine = await connectedEngine(bridge);
      fs.writeFileSync(path.join(engine.authDir, 'creds.json'), '{}');
      engine.close(code);
      assert.equal(await engine.exited, exit);
      const last = bridge.posts('status').at(-1);
      assert.equal(last.state, state);
      assert.equal(last.code, errCode);
      assert.ok(last.message);
      assert.equal(engine.sockets, 1);
      // Only a removed device loses its session.
      assert.equal(fs.existsSync(path.join(engine.authDir, 'creds.json')), code !== 401);
    });
  }

  test('a connection that failed on the network is retried whatever code it carries', async () => {
    engine = await connectedEngine(bridge);
    fs.writeFileSync(path.join(engine.authDir, 'creds.json'), '{}');
    const failures = [
      [500, 'WebSocket Error (self-signed certificate in certificate chain)', 'SELF_SIGNED_CERT_IN_CHAIN'],
      [401, 'WebSocket Error (Unexpected server response: 401)', true],
    ];
    for (const [i, [code, message, network]] of failures.entries()) {
      engine.close(code, message, network);
      await waitFor(() => engine.sockets === i + 2, `a new socket after ${message}`, 30000);
      assert.equal(bridge.posts('status').at(-1).message, message);
    }
    assert.deepEqual(bridge.statuses().slice(-2), ['reconnecting', 'reconnecting']);
    assert.equal(engine.exitCode, undefined);
    assert.ok(fs.existsSync(path.join(engine.authDir, 'creds.json')));
  });

  test('the logout command logs out, clears the session and ends', async () => {
    engine = await connectedEngine(bridge);
    fs.writeFileSync(path.join(engine.authDir, 'creds.json'), '{}');
    bridge.outgoing.push({ command: 'logout', messages: [{ id: 'x', jid: CHAT, message: 'never' }] });
    assert.equal(await engine.exited, 0);
    assert.equal(engine.callsOf('logout').length, 1);
    assert.equal(fs.existsSync(engine.authDir), false);
    assert.deepEqual(bridge.statuses().filter((s) => s === 'logged_out'), ['logged_out']);
    assert.equal(engine.callsOf('sendMessage').length, 0);
  });
});

describe('lifetime', () => {
  test('ends when the program is gone', async () => {
    const gone = spawnSync(process.execPath, ['-e', '']).pid;
    engine = await launchEngine({ bridge, env: { PARENT_PID: String(gone) } });
    assert.equal(await engine.exited, 0);
    assert.ok(engine.output.some((l) => l.includes('The program is gone')));
  });

  test('ends when the bridge keeps refusing its token', async () => {
    bridge.token = newToken();
    engine = await launchEngine({ bridge: { ...bridge, token: newToken() } });
    assert.equal(await engine.exited, 0);
    assert.ok(bridge.requests.length >= 5);
    assert.ok(engine.output.some((l) => l.includes('refuses this engine')));
  });

  test('without its packages it reports missing_engine and exits 3', async () => {
    engine = await launchEngine({ bridge, withPackages: false });
    assert.equal(await engine.exited, 3);
    assert.deepEqual(bridge.posts('status'), [
      { state: 'error', code: 'missing_engine', message: 'The WhatsApp engine packages are missing.' },
    ]);
    assert.equal(bridge.requests[0].token, bridge.token);
  });

  test('SIGTERM ends it at once', async () => {
    engine = await connectedEngine(bridge);
    engine.child.kill('SIGTERM');
    assert.equal(await engine.exited, 0);
    assert.equal(engine.callsOf('end').length, 1);
  });
});

describe('messages', () => {
  test('a customer message is answered with text, picture and poll, and a vote comes back', async () => {
    engine = await connectedEngine(bridge);
    const pic = path.join(engine.mediaDir, 'price_list.png');
    fs.writeFileSync(pic, PNG);
    bridge.incoming = (body) =>
      body.poll_choice
        ? { mark_read: true, actions: [{ type: 'send', jid: CHAT, text: `chose ${body.poll_choice}`, typing: 0 }] }
        : {
            mark_read: true,
            seen_delay: 0.1,
            actions: [
              { type: 'send', jid: CHAT, text: 'Main menu', typing: 1 },
              { type: 'image', jid: CHAT, file: pic, caption: 'Price list', typing: 0, menu: false },
              { type: 'poll', jid: CHAT, name: 'Order?', values: ['Yes', 'No'], numbers: ['y', 'n'], typing: 0, fallback: '' },
              { type: 'send', jid: 'staff@s.whatsapp.net', text: 'New customer', typing: 0 },
            ],
          };
    engine.emit('messages.upsert', textMessage('M1', 'menu', { senderLid: '4455667788@lid' }));
    await waitFor(() => engine.callsOf('sendMessage').length === 4, 'four sends');
    assert.deepEqual(bridge.posts('incoming')[0], {
      jid: CHAT,
      text: 'menu',
      push_name: 'Ali',
      alt: ['4455667788@lid'],
    });
    assert.deepEqual(engine.callsOf('readMessages')[0], [[{ remoteJid: CHAT, id: 'M1', fromMe: false, senderLid: '4455667788@lid' }]]);
    assert.deepEqual(engine.callsOf('sendPresenceUpdate'), [['composing', CHAT], ['paused', CHAT]]);
    const sends = engine.callsOf('sendMessage');
    assert.deepEqual(sends[0].slice(0, 2), [CHAT, { text: 'Main menu' }]);
    assert.deepEqual(sends[1][1], { image: { buffer: PNG.toString('base64') }, caption: 'Price list' });
    assert.deepEqual(sends[2][1], { poll: { name: 'Order?', values: ['Yes', 'No'], selectableCount: 1 } });
    assert.deepEqual(sends[3].slice(0, 2), ['staff@s.whatsapp.net', { text: 'New customer' }]);
    // The read mark came first, then the actions in order.
    const order = engine.calls.map((c) => c.fn).filter((f) => f === 'readMessages' || f === 'sendMessage');
    assert.equal(order[0], 'readMessages');

    const pollId = `WA${3}`;
    engine.emit('messages.update', [
      {
        key: { remoteJid: CHAT, id: pollId, fromMe: true },
        update: { pollUpdates: [{ pollUpdateMessageKey: { remoteJid: CHAT, id: 'V1' }, vote: { selectedOptions: [voteFor('No')] } }] },
      },
    ]);
    await waitFor(() => bridge.posts('incoming').length === 2, 'the vote');
    assert.deepEqual(bridge.posts('incoming')[1], { jid: CHAT, poll_choice: 'n', push_name: '' });
    await waitFor(() => engine.callsOf('sendMessage').length === 5, 'the answer to the vote');
    assert.deepEqual(engine.callsOf('sendMessage')[4][1], { text: 'chose n' });
  });

  test('messages the bot does not handle never reach the bridge', async () => {
    engine = await connectedEngine(bridge);
    const skip = (key, message) => ({ type: 'notify', messages: [{ key, message }] });
    engine.emit('messages.upsert', skip({ remoteJid: CHAT, id: 'A', fromMe: true }, { conversation: 'mine' }));
    engine.emit('messages.upsert', skip({ remoteJid: '1203630@g.us', id: 'B' }, { conversation: 'group' }));
    engine.emit('messages.upsert', skip({ remoteJid: 'status@broadcast', id: 'C' }, { conversation: 'status' }));
    engine.emit('messages.upsert', skip({ remoteJid: CHAT, id: 'D' }, { stickerMessage: {} }));
    engine.emit('messages.upsert', { type: 'append', messages: [{ key: { remoteJid: CHAT, id: 'E' }, message: { conversation: 'old' } }] });
    engine.emit('messages.upsert', skip({ remoteJid: CHAT, id: 'F' }, { ephemeralMessage: { message: { extendedTextMessage: { text: 'hi' } } } }));
    await waitFor(() => bridge.posts('incoming').length === 1, 'the one real message');
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(bridge.posts('incoming'), [{ jid: CHAT, text: 'hi', push_name: '' }]);
  });

  test('a voice note is stored under a safe name in the media folder', async () => {
    engine = await connectedEngine(bridge);
    const audio = Buffer.from('OggS voice bytes');
    engine.emit('messages.upsert', {
      type: 'notify',
      messages: [{ key: { remoteJid: CHAT, id: 'V' }, pushName: 'Ali', message: { audioMessage: { ptt: true, standInData: audio.toString('base64') } } }],
    });
    await waitFor(() => bridge.posts('incoming').length === 1, 'the voice note');
    const body = bridge.posts('incoming')[0];
    assert.match(body.audio, /^voice_\d+_[0-9a-f]{8}\.ogg$/);
    assert.equal(body.text, '');
    assert.deepEqual(fs.readFileSync(path.join(engine.mediaDir, body.audio)), audio);
  });

  test('a verification code goes to the number, or the failure is reported', async () => {
    engine = await connectedEngine(bridge);
    engine.answers({ onWhatsApp: { '923331112222@s.whatsapp.net': true } });
    const otp = (phone) => ({
      mark_read: false,
      actions: [{ type: 'otp', jid: CHAT, phone, text: 'Code 1234', notice_text: 'Sent to +' + phone, fail_text: 'No WhatsApp on +' + phone, typing: 0 }],
    });
    bridge.incoming = (b) => otp(b.text);
    engine.emit('messages.upsert', textMessage('O1', '923331112222'));
    await waitFor(() => engine.callsOf('sendMessage').length === 2, 'code and notice');
    assert.deepEqual(engine.callsOf('sendMessage').map((a) => a.slice(0, 2)), [
      ['923331112222@s.whatsapp.net', { text: 'Code 1234' }],
      [CHAT, { text: 'Sent to +923331112222' }],
    ]);
    assert.equal(engine.callsOf('readMessages').length, 0);
    engine.emit('messages.upsert', textMessage('O2', '923339999999'));
    await waitFor(() => bridge.posts('otp-failed').length === 1, 'the failure report');
    assert.deepEqual(bridge.posts('otp-failed')[0], { jid: CHAT });
    assert.deepEqual(engine.callsOf('sendMessage')[2].slice(0, 2), [CHAT, { text: 'No WhatsApp on +923339999999' }]);
  });
});

describe('the program queue', () => {
  test('queued messages, contacts and requests are carried out and reported', async () => {
    const pics = http.createServer((req, res) => res.end(PNG));
    await new Promise((r) => pics.listen(0, '127.0.0.1', r));
    try {
      engine = await connectedEngine(bridge);
      engine.emit('chats.upsert', [{ id: '12345@broadcast', name: 'VIP' }, { id: '777@broadcast', name: 'Old' }, { id: CHAT }]);
      engine.answers({
        failSend: ['fail@s.whatsapp.net'],
        pictures: { '5@s.whatsapp.net': `http://127.0.0.1:${pics.address().port}/p.png` },
        lists: { '12345@broadcast': { name: 'VIP list', recipients: ['1@s.whatsapp.net', '2@s.whatsapp.net'] } },
      });
      await new Promise((r) => setTimeout(r, 50));
      bridge.outgoing.push({
        messages: [
          { id: 'aaaaaaaaaaaa', jid: CHAT, message: 'Your order is ready', created: 1 },
          { id: 'bc-bbbbbbbbbbbb', jid: '12345@broadcast', message: 'Sale!', broadcast: true, created: 2 },
          { id: 'cccccccccccc', jid: 'fail@s.whatsapp.net', message: 'x', created: 3 },
        ],
        contacts: [{ phone: '923001234567', jid: CHAT, name: 'Ali' }],
        requests: [{ type: 'avatar', jid: '5@s.whatsapp.net' }, { type: 'avatar', jid: '6@s.whatsapp.net' }, { type: 'refresh_lists' }],
      });
      await waitFor(() => bridge.posts('broadcast-lists').length === 1, 'the lists');
      assert.deepEqual(bridge.posts('outgoing-result'), [
        { id: 'aaaaaaaaaaaa', ok: true, wa_id: 'WA1', error: '' },
        { id: 'bc-bbbbbbbbbbbb', ok: true, wa_id: 'WA2', error: '' },
        { id: 'cccccccccccc', ok: false, wa_id: '', error: 'not delivered' },
      ]);
      assert.deepEqual(engine.callsOf('sendMessage')[1], ['12345@broadcast', { text: 'Sale!' }, { broadcast: true }]);
      assert.deepEqual(bridge.posts('contact-result'), [
        { ok: false, name: 'Ali', phone: '923001234567', error: 'not_supported' },
      ]);
      assert.deepEqual(bridge.posts('avatar'), [
        { jid: '5@s.whatsapp.net', data: PNG.toString('base64') },
        { jid: '6@s.whatsapp.net', data: '' },
      ]);
      assert.deepEqual(bridge.posts('broadcast-lists')[0].lists, [
        { jid: '12345@broadcast', name: 'VIP list', ok: true, recipients: ['1@s.whatsapp.net', '2@s.whatsapp.net'] },
        { jid: '777@broadcast', name: 'Old', ok: false, error: 'item-not-found' },
      ]);
    } finally {
      await new Promise((r) => pics.close(r));
    }
  });

  test('delivery receipts are reported with WhatsApp status codes', async () => {
    engine = await connectedEngine(bridge);
    engine.emit('messages.update', [
      { key: { remoteJid: CHAT, id: 'WA9', fromMe: true }, update: { status: 3 } },
      { key: { remoteJid: CHAT, id: 'WA9', fromMe: true }, update: { status: 1 } },
      { key: { remoteJid: CHAT, id: 'IN1', fromMe: false }, update: { status: 4 } },
    ]);
    engine.emit('message-receipt.update', [
      { key: { remoteJid: '12345@broadcast', id: 'WA10', fromMe: true }, receipt: { userJid: '923001112222@s.whatsapp.net', readTimestamp: 5 } },
      { key: { remoteJid: '12345@broadcast', id: 'WA10', fromMe: true }, receipt: { userJid: '923003334444@s.whatsapp.net', receiptTimestamp: 4 } },
    ]);
    await waitFor(() => bridge.posts('receipt').length === 3, 'three receipts');
    const receipts = bridge.posts('receipt').sort((a, b) => JSON.stringify(a).localeCompare(JSON.stringify(b)));
    assert.deepEqual(receipts, [
      { wa_id: 'WA10', status: 3, participant: '923003334444@s.whatsapp.net' },
      { wa_id: 'WA10', status: 4, participant: '923001112222@s.whatsapp.net' },
      { wa_id: 'WA9', status: 3 },
    ]);
  });
});
