// The admin panel in headless Chromium against the real program: a seeded shop
// (staff users through the vault, two accounts, members, rules with pictures,
// complaints with voice notes, orders, campaigns, spam), a stand-in website-name
// service, the stand-in tunnel client, and helpers to sign in and watch requests.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { Site, PNG } from './site_fixture.mjs';

export { PNG };
export const MASTER = 'boss';
export const MASTER_PW = 'Master-pw1';
export const STAFF_PW = 'Staff-pw1';

export const AREAS = ['overview', 'connection', 'members', 'broadcast', 'rules', 'settings', 'spam', 'complaints', 'logs', 'orders', 'backup'];

// Levels for an employee: every area 0 except those given.
export function levels(given = {}) {
  return Object.fromEntries(AREAS.map((a) => [a, given[a] ?? 0]));
}

// The staff of the default shop: the Master Admin plus employees.
export const STAFF = [
  { username: 'clerk', password: STAFF_PW, role: 'employee', perms: levels({ members: 2 }) },
  { username: 'viewer', password: STAFF_PW, role: 'employee', perms: levels({ overview: 1, connection: 1, settings: 1, members: 1, rules: 1, orders: 1, logs: 1, complaints: 1, broadcast: 1, spam: 1 }) },
  { username: 'worker', password: STAFF_PW, role: 'employee', perms: levels({ overview: 2, connection: 2, members: 2, rules: 2, settings: 2, logs: 2, complaints: 2, orders: 2, broadcast: 2, spam: 2 }) },
];

const jid = (digits) => `${digits}@s.whatsapp.net`;

// A small OGG-like voice note (bytes are enough: the page only links it).
export const VOICE = Buffer.from('OggS\0\x02' + '\0'.repeat(40), 'binary');

// The default shop's documents; `mark(where)` gives each outside text (member and
// WhatsApp names, rule texts, notes, spam) so a test can put markup into all of them.
export function shopDocs(mark = (where) => where) {
  const members = [1, 2, 3].map((i) => ({
    jid: jid(`92300111000${i}`),
    pn_jid: jid(`92300111000${i}`),
    lid: '',
    mobile_number: `+92300111000${i}`,
    name: mark(`Member ${i}`),
    wa_name: mark(`WA name ${i}`),
    registered_at: `01/0${i}/2026 10:00:00 AM`,
    source: 'whatsapp',
    credits: i,
  }));
  const faqs = [
    { id: 'r1', question: mark('Opening hours'), answer: mark('We open at nine'), keywords: 'hours, time', parent: '', image: 'rule_1.png', emoji: '🕘', source: 'manual' },
    { id: 'r2', question: mark('Prices'), answer: mark('See the list'), keywords: 'price', parent: 'r1', image: '', emoji: '💰', source: 'manual' },
    { id: 'r3', question: mark('Orphan rule'), answer: 'Lost parent', keywords: 'orphan', parent: 'r-missing', image: '', emoji: '', source: 'manual' },
  ];
  const complaints = [
    { id: 'C-1', jid: members[0].jid, name: members[0].name, phone: members[0].mobile_number, channel: 'whatsapp', text: mark('Cold food'), audio: 'voice_1.ogg', status: 'new', note: mark('Call back'), created: '01/01/2026 11:00:00 AM', updated: '01/01/2026 11:00:00 AM' },
  ];
  const orders = [
    { id: 'O-1', jid: members[1].jid, name: members[1].name, phone: members[1].mobile_number, item: mark('Burger'), rule_id: 'r2', note: mark('No onions'), status: 'pending', channel: 'whatsapp', created: '01/02/2026 12:00:00 PM', updated: '01/02/2026 12:00:00 PM' },
  ];
  const spam = [
    { jid: jid('923009999999'), number: '923009999999', name: mark('Spammer'), message: mark('Buy now'), time: '01/03/2026 01:00:00 PM', timestamp: Date.now() },
  ];
  const campaigns = [
    { id: 'c1', kind: 'broadcast', name: mark('Offer'), state: 'done', message: mark('Big sale'), recipients: [{ jid: members[0].jid, status: 'sent' }] },
  ];
  return {
    a1: { registered_users: members, faqs, complaints, orders, spam_logs: spam, campaigns, settings: { complaints_enabled: true, business_topic: 'restaurant' } },
    a2: { registered_users: [members[2]], settings: { business_topic: 'restaurant' } },
  };
}

// The busy shop of the benchmark: 20,000 members and 600 rules.
export function busyDocs(count = 20000) {
  const members = [];
  for (let i = 0; i < count; i++)
    members.push({
      jid: jid(`92300${1000000 + i}`),
      pn_jid: jid(`92300${1000000 + i}`),
      lid: '',
      mobile_number: `+92300${1000000 + i}`,
      name: `Customer ${i + 1}`,
      wa_name: `Ali Khan ${i}`,
      registered_at: '03/03/2025 02:05:09 PM',
      source: 'whatsapp',
      credits: i % 50,
    });
  const faqs = [];
  for (let i = 0; i < 600; i++)
    faqs.push({
      id: `r${100000 + i}`,
      question: `Question number ${i} about our shop`,
      answer: 'a'.repeat(300) + ` جواب ${i}`,
      keywords: 'price, rate, qeemat',
      parent: i % 10 ? `r${100000 + Math.floor(i / 10) * 10}` : '',
      source: 'manual',
    });
  return { a1: { registered_users: members, faqs } };
}

// A stand-in for the website-name service: answers every request with `payload`
// (or what `answer(request)` gives) and keeps the requests.
class SiteNames {
  constructor() {
    this.requests = [];
    this.payload = { sub: { enabled: true, base: 'names.test' } };
    this.answer = null;
  }
  async start() {
    this.server = http.createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        let r = {};
        try {
          r = JSON.parse(body);
        } catch {
          r = {};
        }
        this.requests.push(r);
        const out = this.answer ? this.answer(r) : this.payload;
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(out));
      });
    });
    await new Promise((ok) => this.server.listen(0, '127.0.0.1', ok));
    this.url = `http://127.0.0.1:${this.server.address().port}/api`;
  }
  close() {
    if (this.server) this.server.close();
  }
}

// A stand-in for the Node.js download site whose archive stops halfway until
// `release()`: an install of the runtime stays busy at a known progress.
class NodeDist {
  constructor() {
    this.version = 'v20.99.0';
    this.held = new Promise((r) => (this.release = r));
  }
  async start() {
    const v = this.version;
    this.server = http.createServer(async (req, res) => {
      if (req.url.endsWith('/index.json')) {
        res.end(JSON.stringify([{ version: v, lts: 'Test', files: ['linux-x64', 'linux-arm64'] }]));
      } else if (req.url.endsWith('/SHASUMS256.txt')) {
        res.end(['x64', 'arm64'].map((a) => `${'0'.repeat(64)}  node-${v}-linux-${a}.tar.xz`).join('\n') + '\n');
      } else if (req.url.endsWith('.tar.xz')) {
        // Four of the installer's 256 KiB pieces out of eight: 40 % of its bar.
        res.writeHead(200, { 'Content-Length': 2 << 20 });
        res.write(Buffer.alloc(1 << 20));
        await this.held;
        res.end(Buffer.alloc(1 << 20));
      } else {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise((ok) => this.server.listen(0, '127.0.0.1', ok));
    this.url = `http://127.0.0.1:${this.server.address().port}/dist/`;
  }
  close() {
    this.release();
    this.server?.closeAllConnections?.();
    this.server?.close();
  }
}

export class AdminPanel extends Site {
  constructor(opts = {}) {
    super(opts);
    this.names = new SiteNames();
    this.nodeDist = new NodeDist();
  }

  // `docs`: account id to top-level document keys (default: the shop);
  // `accounts`: names of accounts added beside the first; `staff`: employees;
  // `names`: the website-name service's payload; `media`: files for the first account.
  // The Node.js downloads come from `nodeDist`, which holds its archive halfway.
  async start({ docs = shopDocs(), accounts = ['Second shop'], staff = STAFF, names = null, media = {}, settings = {}, engine = false, language = 'en' } = {}) {
    if (names) this.names.payload = names;
    await this.names.start();
    this.env.QV_SITE_NAME_SERVICE = this.names.url;
    await this.nodeDist.start();
    this.env.QV_NODE_DIST_URL = this.nodeDist.url;
    const seedFile = path.join(this.tmp, 'seed.json');
    fs.writeFileSync(seedFile, JSON.stringify({ master: { username: MASTER, password: MASTER_PW }, users: staff, accounts, docs }));
    const prepare = (site) => {
      const r = spawnSync(process.env.QV_ADMIN_SEED, [site.dir, seedFile], {
        env: { PATH: process.env.PATH, HOME: site.dir },
        encoding: 'utf8',
      });
      if (r.status !== 0) throw new Error(`seeding failed: ${r.stderr}`);
      // No QR plug-in is placed: the program puts its own in place, as for a plain copy.
      const tunnel = process.env.QV_FAKE_CLOUDFLARED;
      if (tunnel) {
        fs.mkdirSync(path.join(site.dir, 'bin'), { recursive: true });
        fs.copyFileSync(tunnel, path.join(site.dir, 'bin', 'cloudflared'));
      }
    };
    await super.start({
      language,
      engine,
      settings: { web_admin_enabled: true, ...settings },
      media: { 'rule_1.png': PNG, 'voice_1.ogg': VOICE, ...media },
      prepare,
    });
  }

  // A new tab of the same browser that records its requests to the admin API.
  // Each tab comes from an address of its own (the tunnel's client header): the
  // program's sign-in and POST rates are per address.
  // `sibling`: a tab opened in the same browser window as that page (shared cookies).
  async tab(options = {}, sibling = null) {
    const page = await this.page({}, sibling ? sibling.context() : await this.browser.newContext(options));
    this.tabs = (this.tabs || 0) + 1;
    await page.setExtraHTTPHeaders({ 'CF-Connecting-IP': `10.77.${this.tabs >> 8}.${this.tabs & 255}` });
    page.apiCalls = [];
    // Script errors and policy violations; the browser's own lines for answers 401
    // and 403 are how the panel learns of a missing session or a stale token.
    page.faults = async () => [
      ...page.errors.filter((e) => !/^Failed to load resource: the server responded with a status of 40[13]/.test(e)),
      ...(await page.evaluate(() => window.__violations)),
    ];
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (u.pathname.startsWith('/admin/api/')) page.apiCalls.push({ method: r.method(), path: u.pathname + u.search, body: r.postData() });
    });
    // The answers to actions, for a test that must say why one did not take.
    page.actionAnswers = [];
    page.on('response', async (r) => {
      if (!r.url().includes('/admin/api/action')) return;
      const body = await r.text().catch(() => '');
      page.actionAnswers.push(`${r.status()} ${body.slice(0, 200)}`);
    });
    return page;
  }

  // Opens /admin in `page` and signs in; resolves once the frame is drawn.
  async signIn(page, username = MASTER, password = MASTER_PW) {
    if (!page.url().endsWith('/admin')) await page.goto(this.url + '/admin');
    await page.waitForSelector('.login input[name=username]');
    await page.fill('.login input[name=username]', username);
    await page.fill('.login input[name=password]', password);
    await page.click('.login button');
    await page.waitForSelector('.frame .tabs');
    await page.waitForFunction(() => document.querySelector('.page'));
  }

  // Waits for `selector` after a reveal; when it does not come, the error says what
  // the page held (its faults, toasts, the state's hidden parts, the program's log).
  async waitRevealed(page, selector, timeout = 30000) {
    try {
      await page.waitForSelector(selector, { timeout });
    } catch (e) {
      const seen = await page
        .evaluate(async () => {
          const S = (await import('/static/admin/shell.js')).S;
          return {
            revealed: S?.revealed,
            plugins: JSON.stringify(S?.plugins)?.slice(0, 800),
            rows: document.querySelector('.comp-rows')?.outerHTML?.slice(0, 400) ?? null,
            toasts: [...document.querySelectorAll('.toast')].map((n) => n.textContent),
            states: performance.getEntriesByName('qv-state').length,
          };
        })
        .catch((x) => String(x));
      const log = this.output.split('\n').slice(-40).join('\n');
      throw new Error(`${e.message}\npage: ${JSON.stringify(seen)}\nsent: ${JSON.stringify(actionsOf(page))}\nactions: ${JSON.stringify(page.actionAnswers)}\nfaults: ${JSON.stringify(page.errors)}\nprogram:\n${log}`);
    }
  }

  // The same user signs in again from another tab of `page`'s browser: the cookie
  // now names a new session, and `page`'s token is stale.
  async staleToken(page, username = MASTER, password = MASTER_PW) {
    const two = await this.tab({}, page);
    await two.goto(this.url + '/admin');
    await two.evaluate(async ([u, p]) => {
      await fetch('/admin/api/login', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username: u, password: p }) });
    }, [username, password]);
    return two;
  }

  // A session of the admin API outside the browser (for what a test compares with).
  async session(username = MASTER, password = MASTER_PW) {
    this.tabs = (this.tabs || 0) + 1;
    const from = `10.78.${this.tabs >> 8}.${this.tabs & 255}`;
    const r = await fetch(this.localUrl + '/admin/api/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'CF-Connecting-IP': from },
      body: JSON.stringify({ username, password }),
    });
    const cookie = (r.headers.get('set-cookie') || '').split(';')[0];
    const { csrf } = await r.json();
    const base = this.localUrl;
    return {
      async state(acc = '') {
        const s = await fetch(`${base}/admin/api/state?acc=${encodeURIComponent(acc)}`, { headers: { Cookie: cookie, 'CF-Connecting-IP': from } });
        return s.json();
      },
      async act(body) {
        const a = await fetch(`${base}/admin/api/action`, {
          method: 'POST',
          headers: { Cookie: cookie, 'X-CSRF-Token': csrf, 'Content-Type': 'application/json', 'CF-Connecting-IP': from },
          body: JSON.stringify(body),
        });
        return a.json();
      },
    };
  }

  close() {
    this.names.close();
    this.nodeDist.close();
    return super.close();
  }
}

// The actions a page posted, in order (name and body).
export function actionsOf(page) {
  return page.apiCalls
    .filter((c) => c.method === 'POST' && c.path === '/admin/api/action')
    .map((c) => JSON.parse(c.body || '{}'));
}
