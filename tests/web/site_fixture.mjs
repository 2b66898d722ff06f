// Starts a copy of the real program in server mode in a temp data folder and opens
// its website in Debian's headless Chromium, under a test host name mapped to
// 127.0.0.1 as a visitor through the tunnel would reach it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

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
  }

  async #start() {
    fs.rmSync(this.info, { force: true });
    // No Node.js on PATH: the program's background install never goes online.
    this.proc = spawn(this.exe, ['--server'], {
      cwd: this.dir,
      env: { PATH: '/nonexistent-qv-test-path', HOME: this.dir },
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
  async start({ language = 'en', settings = {} } = {}) {
    await this.#start();
    const code = await this.#stop();
    if (code !== 0) throw new Error(`first run ended with ${code}: ${this.output}`);
    const doc = path.join(this.dir, 'accounts', 'a1', 'bot_data.json');
    const d = JSON.parse(fs.readFileSync(doc, 'utf8'));
    Object.assign(d.settings, { web_domain: HOST }, settings);
    fs.writeFileSync(doc, JSON.stringify(d));
    const cfgFile = path.join(this.dir, 'app_settings.json');
    const cfg = readJson(cfgFile) || {};
    cfg.settings = { ...(cfg.settings || {}), ui_language: language };
    fs.writeFileSync(cfgFile, JSON.stringify(cfg));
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
      ],
    });
    this.url = `http://${HOST}:${this.port}`;
    this.localUrl = `http://127.0.0.1:${this.port}`;
  }

  // A new page that records console errors and security policy violations.
  async page() {
    const page = await this.browser.newPage();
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
    fs.rmSync(this.tmp, { recursive: true, force: true });
  }
}
