// Starts a copy of the real program in server mode in a temp data folder and opens
// its website in Debian's headless Chromium, under a test host name mapped to
// 127.0.0.1 as a visitor through the tunnel would reach it.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ENGINE_JS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../engine/js');

export const HOST = 'shop.quelvane.test';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(pred, ms = 20000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const v = await pred();
    if (v) return v;
    await sleep(50);
  }
  throw new Error('timed out waiting');
}

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

export class Site {
  // `folder`: the data folder's own name inside the temp folder (any characters).
  constructor({ folder = '' } = {}) {
    const exe = process.env.QV_EXE;
    if (!exe) throw new Error('QV_EXE is not set');
    this.tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qvweb-'));
    this.dir = path.join(this.tmp, folder);
    fs.mkdirSync(this.dir, { recursive: true });
    this.exe = path.join(this.dir, 'quelvane');
    fs.copyFileSync(exe, this.exe);
    fs.chmodSync(this.exe, 0o755);
    this.info = path.join(this.dir, '.sys', 'server.json');
    this.env = {};
  }

  // The real engine script on this Node.js, with the stand-in WhatsApp library driven
  // through a control folder, and a saved session so that the program starts it.
  #installEngine() {
    const nm = path.join(this.dir, 'node_modules');
    fs.mkdirSync(path.join(this.dir, 'runtime', 'node', 'bin'), { recursive: true });
    fs.symlinkSync(process.execPath, path.join(this.dir, 'runtime', 'node', 'bin', 'node'));
    fs.mkdirSync(path.join(nm, '@whiskeysockets'), { recursive: true });
    fs.symlinkSync(path.join(ENGINE_JS, 'stand-in', 'baileys'), path.join(nm, '@whiskeysockets', 'baileys'));
    for (const name of ['axios', 'pino']) fs.symlinkSync(path.join(ENGINE_JS, 'node_modules', name), path.join(nm, name));
    const auth = path.join(this.dir, 'accounts', 'a1', 'auth_info');
    fs.mkdirSync(auth, { recursive: true });
    fs.writeFileSync(path.join(auth, 'creds.json'), '{}');
    this.control = path.join(this.dir, 'stand-in');
    fs.mkdirSync(this.control);
    this.env.STAND_IN_CONTROL = this.control;
    this.env.QV_TEST_CHILD_ENV = 'STAND_IN_CONTROL';  // the engine gets an explicit environment
    this.commands = 0;
  }

  // The stand-in's reports so far.
  events() {
    try {
      return fs
        .readFileSync(path.join(this.control, 'events.jsonl'), 'utf8')
        .split('\n')
        .filter(Boolean)
        .flatMap((l) => {
          try {
            return [JSON.parse(l)];
          } catch {
            return [];
          }
        });
    } catch {
      return [];
    }
  }

  // One command for the stand-in's socket, written whole before it can be seen.
  command(m) {
    const name = `cmd-${++this.commands}.json`;
    const tmp = path.join(this.control, `.${name}.tmp`);
    fs.writeFileSync(tmp, JSON.stringify(m));
    fs.renameSync(tmp, path.join(this.control, name));
  }

  // The texts the engine sent to a WhatsApp chat id, oldest first.
  textsTo(jid) {
    return this.events()
      .filter((e) => e.ev === 'call' && e.fn === 'sendMessage' && e.args[0] === jid && e.args[1]?.text)
      .map((e) => e.args[1].text);
  }

  // Pairs the engine: its socket opens, and the program sees WhatsApp connected.
  async connect() {
    await waitFor(() => this.events().some((e) => e.ev === 'socket'), 30000);
    this.command({ op: 'open', user: { id: '923110000000:7@s.whatsapp.net', name: 'Shop' } });
    await waitFor(async () => {
      const r = await fetch(`http://127.0.0.1:${this.port}/api/me`);
      return (await r.json()).online;
    }, 30000);
  }

  async #start() {
    fs.rmSync(this.info, { force: true });
    // No Node.js on PATH: the program's background install never goes online.
    this.proc = spawn(this.exe, ['--server'], {
      cwd: this.dir,
      env: { PATH: '/nonexistent-qv-test-path', HOME: this.dir, QV_NODE_DIST_URL: 'http://127.0.0.1:9/dist/', ...this.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.output = '';
    this.proc.stdout.on('data', (d) => (this.output += d));
    this.proc.stderr.on('data', (d) => (this.output += d));
    const info = await waitFor(() => {
      const j = readJson(this.info);
      return j && j.ports && Object.keys(j.ports).length ? j : null;
    });
    this.port = Object.values(info.ports)[0];
    this.token = info.stop;
  }

  async #stop() {
    const exited = new Promise((r) => this.proc.once('exit', (code) => r(code)));
    const res = await fetch(`http://127.0.0.1:${this.port}/setup/stop`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: this.token }),
    });
    if (res.status !== 200) throw new Error(`stop answered ${res.status}`);
    return exited;
  }

  // First run makes the account; then its settings are set and it runs again.
  // `doc`: top-level keys of the account document; `engine`: run the WhatsApp engine;
  // `prepare(site)`: called while the program is stopped, after the document is written;
  // `madeIn`: the account is made in `language`, so its bot texts are that language's.
  async start({ language = 'en', settings = {}, doc = {}, engine = false, media = {}, prepare = null, madeIn = false } = {}) {
    if (madeIn) fs.writeFileSync(path.join(this.dir, 'app_settings.json'), JSON.stringify({ settings: { ui_language: language } }));
    await this.#start();
    const code = await this.#stop();
    if (code !== 0) throw new Error(`first run ended with ${code}: ${this.output}`);
    const docFile = path.join(this.dir, 'accounts', 'a1', 'bot_data.json');
    const d = JSON.parse(fs.readFileSync(docFile, 'utf8'));
    Object.assign(d, doc);
    Object.assign(d.settings, { web_domain: HOST }, settings);
    if (engine) this.#installEngine();
    const mediaDir = path.join(this.dir, 'accounts', 'a1', 'media');
    fs.mkdirSync(mediaDir, { recursive: true });
    for (const [name, bytes] of Object.entries(media)) fs.writeFileSync(path.join(mediaDir, name), bytes);
    fs.writeFileSync(docFile, JSON.stringify(d));
    const cfgFile = path.join(this.dir, 'app_settings.json');
    const cfg = readJson(cfgFile) || {};
    cfg.settings = { ...(cfg.settings || {}), ui_language: language };
    fs.writeFileSync(cfgFile, JSON.stringify(cfg));
    if (prepare) await prepare(this);
    await this.#start();
    this.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--no-first-run',
        '--disable-background-networking',
        `--host-resolver-rules=MAP ${HOST} 127.0.0.1`,
        '--use-fake-ui-for-media-stream',
        '--use-fake-device-for-media-stream',
        `--unsafely-treat-insecure-origin-as-secure=http://${HOST}:${this.port}`,
      ],
    });
    this.url = `http://${HOST}:${this.port}`;
    this.localUrl = `http://127.0.0.1:${this.port}`;
  }

  // A new page that records console errors and security policy violations; in
  // `context` when given (pages of one context share cookies), else in its own.
  async page(options = {}, context = null) {
    const page = context ? await context.newPage() : await this.browser.newPage(options);
    page.errors = [];
    page.on('console', (m) => m.type() === 'error' && page.errors.push(m.text()));
    page.on('pageerror', (e) => page.errors.push(String(e)));
    await page.addInitScript(() => {
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) =>
        window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
      );
    });
    return page;
  }

  async close() {
    if (this.browser) await this.browser.close();
    if (this.proc && this.proc.exitCode === null) {
      try {
        await this.#stop();
      } catch {
        this.proc.kill('SIGKILL');
      }
    }
    // An engine left behind by a failed stop.
    if (this.control)
      for (const pid of new Set(this.events().map((e) => e.pid)))
        try {
          if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(this.dir)) process.kill(pid, 'SIGKILL');
        } catch {
          // already gone
        }
    fs.rmSync(this.tmp, { recursive: true, force: true });
  }
}

// A logged-in website customer written straight into an account document: the
// member, a session for `token` (stored only as its hash) and the chat `messages`.
export function seededCustomer({ token, digits, name = '', messages = [] }) {
  const jid = `${digits}@s.whatsapp.net`;
  const hash = createHash('sha256').update(`qel-web|${token}`).digest('hex');
  return {
    jid,
    member: { jid, pn_jid: jid, lid: '', mobile_number: `+${digits}`, name, registered_at: '', source: 'web', wa_name: '' },
    session: [hash, { jid, phone: `+${digits}`, expires: Date.now() / 1000 + 400 * 86400, created: '', ip: '' }],
    messages,
  };
}

// The account document keys that hold the seeded customers.
export function customersDoc(customers) {
  return {
    registered_users: customers.map((c) => c.member),
    web_sessions: Object.fromEntries(customers.map((c) => c.session)),
    web_chats: Object.fromEntries(customers.filter((c) => c.messages.length).map((c) => [c.jid, c.messages])),
  };
}

// A cookie for the browser context of a seeded customer.
export function sessionCookie(token) {
  return { name: 'qel_web', value: token, domain: HOST, path: '/', httpOnly: true, sameSite: 'Lax' };
}

// A tiny PNG picture (2x2, opaque).
export const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGM4ISd3Qk6OAUIBAB8mBBG4glMAAAAAAElFTkSuQmCC',
  'base64',
);
