// Overview: engine status, the day's figures, resource use, the week chart and the
// newest members.
import { S, t, act, level } from './shell.js';
import { el, clear, button, group, grid } from './ui.js';
import { toneOf, shortLabel, longLabel } from './status.js';

const TILES = [
  ['members', (d) => d.members],
  ['incoming', (d) => d.today?.incoming],
  ['replies', (d) => d.today?.replies],
  ['reg_today', (d) => d.today?.registrations],
  ['rules', (d) => d.rules],
  ['pending', (d) => d.pending],
  ['spam', (d) => d.spam_24h],
  ['blocked', (d) => d.blocked],
];

function tile(label) {
  const node = el('div', 'tile');
  const value = el('div', 'tile-value');
  const lab = el('div', 'tile-label', label);
  node.append(value, lab);
  return { node, value, lab };
}

const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

// The engine's short state in its tone, the long text, and start and stop (plus
// `more` buttons); update() follows the state.
export function engineControls(box, more = []) {
  const state = el('div', 'big-state');
  const sub = el('div', 'hint');
  const start = button(t('act_start'), () => act('start'));
  const stop = button(t('act_stop'), () => act('stop'), 'warn');
  const row = el('div', 'row');
  row.append(start, stop, ...more);
  box.append(state, sub, row);
  return {
    update() {
      const e = S.engine && typeof S.engine === 'object' ? S.engine : {};
      state.textContent = shortLabel(t, e);
      state.className = 'big-state tone-' + toneOf(e.state);
      sub.textContent = longLabel(t, e);
      start.disabled = !!e.running;
      stop.disabled = !e.running;
      // Only who may change the connection gets its buttons.
      start.hidden = stop.hidden = level('connection') < 2;
    },
  };
}

export function build(root) {
  const status = group('');
  const engine = engineControls(status.body);

  const tiles = grid('grid4');
  const figures = TILES.map(([key, get]) => {
    const x = tile(t('stat_' + key));
    tiles.appendChild(x.node);
    return { ...x, get };
  });
  const uses = grid('grid4');
  const ram = tile('');
  const cpu = tile('');
  const disk = tile('');
  uses.append(ram.node, cpu.node, disk.node);

  const two = grid('grid2');
  const week = group(t('grp_week'));
  const chart = el('div', 'chart');
  week.body.appendChild(chart);
  const recent = group(t('grp_recent'));
  const lines = el('div', 'lines');
  recent.body.appendChild(lines);
  two.append(week.node, recent.node);
  root.append(status.node, tiles, uses, two);

  let weekSig = null;
  let recentSig = null;
  return {
    update() {
      engine.update();
      const d = S.dashboard && typeof S.dashboard === 'object' ? S.dashboard : {};
      // A figure the server left out is one this user may not see.
      for (const f of figures) {
        const v = f.get(d);
        f.node.hidden = v === undefined;
        f.value.textContent = String(num(v));
      }
      const u = S.usage && typeof S.usage === 'object' ? S.usage : {};
      ram.value.textContent = Math.round(num(u.ram_mb)) + ' MB';
      ram.lab.textContent = t('use_ram') + (num(u.total_ram_gb) > 0 ? ' / ' + u.total_ram_gb + ' GB' : '');
      cpu.value.textContent = num(u.cpu).toFixed(1) + ' %';
      cpu.lab.textContent = t('use_cpu_n', { n: num(u.engines) });
      disk.value.textContent = Math.round(num(u.disk_mb)) + ' MB';
      disk.lab.textContent = t('use_disk_free', { g: u.disk_free_gb ?? '?' });

      const days = Array.isArray(d.week) ? d.week : [];
      const ws = JSON.stringify(days);
      if (ws !== weekSig) {
        weekSig = ws;
        clear(chart);
        const top = Math.max(1, ...days.flatMap((x) => [num(x?.incoming), num(x?.replies)]));
        for (const day of days) {
          const col = el('div', 'day');
          const bars = el('div', 'bars');
          for (const [kind, v] of [['in', num(day?.incoming)], ['out', num(day?.replies)]]) {
            const b = el('div', 'bar ' + kind);
            b.style.height = (v / top) * 100 + '%';
            b.title = String(v);
            bars.appendChild(b);
          }
          col.append(bars, el('div', 'day-label', day?.short === 'Today' ? t('lbl_today') : day?.short ?? ''));
          chart.appendChild(col);
        }
      }
      recent.node.hidden = !Array.isArray(d.recent);
      const list = Array.isArray(d.recent) ? d.recent : [];
      const rs = JSON.stringify(list);
      if (rs !== recentSig) {
        recentSig = rs;
        clear(lines);
        if (!list.length) lines.appendChild(el('div', 'muted', t('empty_members_short')));
        for (const m of list)
          lines.appendChild(
            el('div', 'line', `${m?.mobile_number ?? ''}   ${m?.name ?? ''}   (${m?.registered_at ?? ''})`),
          );
      }
    },
  };
}
