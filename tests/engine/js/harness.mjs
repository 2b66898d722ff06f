// Test harness for the engine script: a fake bridge that records what the
// engine posts and answers as the test says, and a launcher that runs the real
// script in a temporary program folder whose node_modules hold the stand-in
// WhatsApp library (driven over IPC) and the real HTTP client and logger, or
// the real WhatsApp library of tests/engine/real with its own packages.
import { fork } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SCRIPT = path.resolve(here, '../../../engine/whatsapp_bot.js');
export const REAL_DIR = path.resolve(here, '../real');
// Preloaded into Node.js so that no host but this machine can be reached.
export const OFFLINE = path.join(REAL_DIR, 'offline.cjs');

export async function waitFor(pred, what = 'condition', timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The program's side of the bridge, as far as the engine sees it.
export async function startBridge(token) {
  const bridge = {
    token,
    requests: [],
    outgoing: [], // batches handed out by the next polls, then empty ones
    incoming: () => ({ mark_read: false, actions: [] }),
    hold: () => null, // a promise to await before answering a request, or null
    posts(route) {
      return this.requests.filter((r) => r.method === 'POST' && r.path === `/internal/${route}`).map((r) => r.body);
    },
    polls() {
      return this.requests.filter((r) => r.method === 'GET');
    },
    statuses() {
      return this.posts('status').map((b) => b.state);
    },
  };
  const server = http.createServer((req, res) => {
    let raw = '';
    req.setEncoding('utf8');
    req.on('data', (c) => (raw += c));
    req.on('end', async () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      let body = {};
      try {
        body = raw ? JSON.parse(raw) : {};
      } catch {
        body = { unparsable: raw };
      }
      const entry = {
        method: req.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        token: req.headers['x-engine-token'],
        body,
        at: Date.now(),
      };
      bridge.requests.push(entry);
      const send = (code, obj) => {
        const data = Buffer.from(JSON.stringify(obj));
        res.writeHead(code, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': data.length });
        res.end(data);
      };
      if (entry.token !== bridge.token) return send(403, { detail: 'forbidden' });
      await bridge.hold(entry);
      if (req.method === 'GET' && url.pathname === '/internal/outgoing') {
        const batch = bridge.outgoing.shift() || {};
        return send(200, { command: null, messages: [], contacts: [], requests: [], ...batch });
      }
      if (req.method === 'POST' && url.pathname === '/internal/incoming') {
        return send(200, await bridge.incoming(body));
      }
      return send(200, { ok: true });
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  bridge.port = server.address().port;
  bridge.close = () => {
    server.closeAllConnections?.();
    return new Promise((r) => server.close(r));
  };
  return bridge;
}

function linkPackages(base, withPackages, library) {
  if (!withPackages) return;
  const nm = path.join(base, 'node_modules');
  if (library === 'real') {
    const real = path.join(REAL_DIR, 'node_modules');
    if (!fs.existsSync(path.join(real, '@whiskeysockets', 'baileys', 'package.json'))) {
      throw new Error('the real WhatsApp library is missing: run npm ci in tests/engine/real (scripts/deps does it)');
    }
    fs.symlinkSync(real, nm, 'dir');
    return;
  }
  fs.mkdirSync(path.join(nm, '@whiskeysockets'), { recursive: true });
  fs.symlinkSync(path.join(here, 'stand-in', 'baileys'), path.join(nm, '@whiskeysockets', 'baileys'), 'dir');
  for (const name of ['axios', 'pino']) {
    fs.symlinkSync(path.join(here, 'node_modules', name), path.join(nm, name), 'dir');
  }
}

// Runs the engine as the program would, in a fresh program folder; `library`
// 'real' runs it on the real WhatsApp library with no WhatsApp server reachable,
// and `prepare` readies its folders before it starts.
export async function launchEngine({ bridge, env = {}, withPackages = true, library = 'stand-in', prepare } = {}) {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-engine-'));
  const script = path.join(base, 'whatsapp_bot.js');
  fs.copyFileSync(SCRIPT, script);
  linkPackages(base, withPackages, library);
  const acc = path.join(base, 'accounts', 'a1');
  const engine = {
    base,
    authDir: path.join(acc, 'auth_info'),
    mediaDir: path.join(acc, 'media'),
    output: [],
    calls: [],
    sockets: 0,
    exitCode: undefined,
  };
  fs.mkdirSync(engine.mediaDir, { recursive: true });
  await prepare?.(engine);
  const child = fork(script, [], {
    cwd: base,
    env: {
      ...process.env,
      APP_PORT: String(bridge?.port ?? 0),
      ENGINE_TOKEN: bridge?.token ?? '',
      PARENT_PID: String(process.pid),
      AUTH_DIR: engine.authDir,
      MEDIA_DIR: engine.mediaDir,
      ACCOUNT_ID: 'a1',
      FORCE_COLOR: '0',
      NODE_NO_WARNINGS: '1',
      ...(library === 'real' ? { NODE_OPTIONS: `--require ${OFFLINE}` } : {}),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe', 'ipc'],
  });
  engine.child = child;
  for (const stream of [child.stdout, child.stderr]) {
    let buf = '';
    stream.setEncoding('utf8');
    stream.on('data', (c) => {
      buf += c;
      const lines = buf.split('\n');
      buf = lines.pop();
      engine.output.push(...lines);
    });
  }
  child.on('message', (m) => {
    if (m.ev === 'call') engine.calls.push(m);
    if (m.ev === 'socket') engine.sockets = m.n;
  });
  engine.exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      engine.exitCode = code ?? signal;
      resolve(engine.exitCode);
    });
  });
  engine.tell = (m) => child.connected && child.send(m);
  engine.emit = (event, data) => engine.tell({ op: 'emit', event, data });
  engine.open = (user = { id: '923110000000:7@s.whatsapp.net', name: 'Shop' }) => engine.tell({ op: 'open', user });
  // `network`: the connection failed on the network (true, or the socket error's code).
  engine.close = (statusCode, message, network) => engine.tell({ op: 'close', statusCode, message, network });
  engine.answers = (answers) => engine.tell({ op: 'answers', answers });
  engine.callsOf = (fn) => engine.calls.filter((c) => c.fn === fn).map((c) => c.args);
  engine.stop = async () => {
    if (engine.exitCode === undefined) {
      child.kill('SIGKILL');
      await engine.exited;
    }
    fs.rmSync(base, { recursive: true, force: true });
  };
  return engine;
}

// A connected engine: socket made, QR skipped, connection open.
export async function connectedEngine(bridge, options) {
  const engine = await launchEngine({ bridge, ...options });
  await waitFor(() => engine.sockets === 1, 'the socket');
  engine.open();
  await waitFor(() => bridge.statuses().includes('connected'), 'connected');
  return engine;
}

export const newToken = () => randomBytes(32).toString('base64url');
// A poll option as WhatsApp names it in a vote: the SHA-256 of its text.
export const voteFor = (option) => createHash('sha256').update(option).digest();
