// The admin panel in headless Chromium on a busy shop (20,000 members, or as many
// as the first argument says, 600 rules, full log rings, a revealed session): each
// cost is taken in the page and set against JSON.parse of the same state's text in
// the same page.
//   QV_EXE=... QV_ADMIN_SEED=... node bench/admin_panel.mjs [members]   (build/bin/bench_admin_panel)
import { AdminPanel, busyDocs, MASTER, MASTER_PW } from '../tests/web/admin_panel_fixture.mjs';

const RUNS = 7;
const MEMBERS = Number(process.argv[2]) || 20000;
const TARGET = 2;

function printTarget(what, value, target, met) {
  console.log(`${what}: ${value.toFixed(3)} (target ${target}): ${met ? 'met' : 'MISSED'}`);
}

const panel = new AdminPanel();
await panel.start({ docs: busyDocs(MEMBERS), accounts: [], staff: [] });
try {
  // Full activity log: one line per action, each from an address of its own (the
  // program limits POSTs per address).
  const api = await panel.session();
  await api.act({ action: 'reveal', username: MASTER, password: MASTER_PW });
  for (let i = 0; i < 220; i++) await api.act({ action: 'notice_seen', id: 100000 + i });

  const page = await panel.tab({ viewport: { width: 1280, height: 900 } });
  await panel.signIn(page);
  await page.evaluate(async ([u, p]) => {
    const shell = await import('/static/admin/shell.js');
    await shell.quiet('reveal', { username: u, password: p });
    shell.forgetPages();
    await shell.refresh();
  }, [MASTER, MASTER_PW]);

  const m = await page.evaluate(async (runs) => {
    const shell = await import('/static/admin/shell.js');
    const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
    const timed = (fn) => {
      const t0 = performance.now();
      fn();
      void document.body.offsetHeight; // style and layout of what was drawn
      return performance.now() - t0;
    };
    const tab = (area) => document.querySelector(`.tab[data-area=${area}]`);
    const out = {};

    const text = await (await fetch('/admin/api/state?acc=' + encodeURIComponent(shell.ACC))).text();
    out.bytes = text.length;
    out.members = JSON.parse(text).members.length;
    out.rules = JSON.parse(text).faqs.length;
    const parse = [];
    for (let i = 0; i < runs; i++) parse.push(timed(() => JSON.parse(text)));
    out.parse = median(parse);

    // A poll that changes nothing, on the heaviest page.
    tab('members').click();
    await shell.refresh();
    performance.clearMeasures('qv-state');
    for (let i = 0; i < runs; i++) await shell.refresh();
    const part = (name) => median(performance.getEntriesByName(name).map((e) => e.duration));
    out.poll = part('qv-state');
    out.pollParts = ['parse', 'fill', 'draw'].map((k) => `${k} ${part('qv-state-' + k).toFixed(2)} ms`).join(', ');

    const switchTo = (area) => {
      const times = [];
      for (let i = 0; i < runs; i++) {
        tab('overview').click();
        times.push(timed(() => tab(area).click()));
      }
      return median(times);
    };
    out.membersDraw = switchTo('members');
    const search = document.querySelector('.page-members input[name=search]');
    const typed = [];
    for (let i = 0; i < runs; i++) {
      search.value = '';
      search.dispatchEvent(new Event('input'));
      typed.push(timed(() => {
        search.value = '7';
        search.dispatchEvent(new Event('input'));
      }));
    }
    out.searchChar = median(typed);
    out.rulesDraw = switchTo('rules');
    return out;
  }, RUNS);

  // A poll after one member was renamed in another session, on the members page: the
  // page merges the changed row into the list it holds and draws it.
  await page.evaluate(() => document.querySelector('.tab[data-area=members]').click());
  const jid = await page.evaluate(async () => (await import('/static/admin/shell.js')).S.members[7].jid);
  const merged = [];
  const mergedBytes = [];
  let renamed = 0;
  const other = await panel.session();  // an address of its own: the first one is at its POST limit
  for (let i = 0; i < RUNS; i++) {
    if ((await other.act({ action: 'rename', jid, name: 'Renamed ' + i })).ok) renamed++;
    const one = await page.evaluate(async () => {
      const shell = await import('/static/admin/shell.js');
      performance.clearMeasures('qv-state');
      const seen = [];
      const watch = new PerformanceObserver((l) => l.getEntries().forEach((e) => e.name.includes('/admin/api/state') && seen.push(e.transferSize)));
      watch.observe({ type: 'resource', buffered: false });
      await shell.refresh();
      await new Promise((r) => setTimeout(r, 50));
      watch.disconnect();
      return { ms: performance.getEntriesByName('qv-state').at(-1)?.duration, bytes: seen.at(-1) };
    });
    merged.push(one.ms);
    mergedBytes.push(one.bytes);
  }
  m.renamed = renamed;
  m.merged = [...merged].sort((x, y) => x - y)[merged.length >> 1];
  m.mergedBytes = [...mergedBytes].sort((x, y) => x - y)[mergedBytes.length >> 1];
  const shown = await page.evaluate(async ([j, name]) => {
    const shell = await import('/static/admin/shell.js');
    return shell.S.members.find((m) => m.jid === j)?.name === name && document.querySelector('.page-members').textContent.includes(name);
  }, [jid, 'Renamed ' + (RUNS - 1)]);

  console.log(`busy shop: ${m.members} members, ${m.rules} rules, state ${m.bytes} bytes; JSON.parse ${m.parse.toFixed(2)} ms`);
  const ratio = (name, ms) => {
    const r = ms / m.parse;
    printTarget(`${name} / parse (${ms.toFixed(2)} ms)`, r, `<= ${TARGET}`, r <= TARGET);
  };
  ratio('unchanged poll on the members page', m.poll);
  console.log(`  (${m.pollParts})`);
  ratio('members page, first draw', m.membersDraw);
  ratio('members page, one search character', m.searchChar);
  ratio('switch to the rule editor', m.rulesDraw);
  ratio('poll after one member changed, merged on the members page', m.merged);
  console.log(`  (that answer: ${m.mergedBytes} bytes on the wire; renames accepted ${m.renamed}/${RUNS}; the last one held and shown: ${shown})`);
  await page.close();
} finally {
  await panel.close();
}
