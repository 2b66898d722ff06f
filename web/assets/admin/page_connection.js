// Connection: the WhatsApp link with its QR code, the optional components, the
// website with its public name and custom domain, and the accounts.
import { S, t, act, isMaster, chooseAccount, forgetPages, refresh, ACC } from './shell.js';
import {
  el, clear, button, input, group, grid, hint, example, table, qrCanvas, progress, setProgress,
  toast, askYes, formDialog, askPassword, toned,
} from './ui.js';
import { hiddenPart } from './page_protected.js';
import { engineControls } from './page_overview.js';
import { toneOf, cleanTone } from './status.js';

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const str = (v) => (v === null || v === undefined ? '' : String(v));

// ---------------------------------------------------------------- website name

// The first time online: only the Master Admin chooses the name; asked again while
// the service answers that it still needs one.
async function nameDialog(base, tried = '') {
  if (!isMaster()) {
    toast(t('m_master_only'), true);
    return;
  }
  const got = await formDialog(
    t('q_sub_name'),
    [{ key: 'name', label: t('lbl_sub_name'), value: tried }],
    t('hint_sub_name', { b: base || '...' }),
  );
  if (!got) return;
  const name = got.name.toLowerCase();
  if (!(await askYes(t('q_sub_confirm', { h: name + '.' + base }), false, t('hint_sub_once')))) return;
  const r = await act('tunnel_start', { name });
  if (r.need_name) await nameDialog(str(r.base) || base, name);
}

async function goOnline() {
  const r = await act('tunnel_start');
  if (r.need_name) await nameDialog(str(r.base), '');
}

async function renameOrRequest() {
  const w = obj(S.website);
  const sub = obj(w.sub);
  if (!str(sub.host)) {
    toast(t('m_sub_missing'), true);
    return;
  }
  if (sub.rename_allowed) {
    const base = str(sub.base);
    const got = await formDialog(t('btn_sub_rename'), [{ key: 'name', label: t('lbl_sub_new') }], t('hint_sub_name', { b: base }));
    if (!got) return;
    const name = got.name.toLowerCase();
    if (!(await askYes(t('q_sub_confirm', { h: name + '.' + base }), false, t('hint_sub_once')))) return;
    await act('sub_rename', { name });
    return;
  }
  const got = await formDialog(
    t('btn_sub_request'),
    [
      { key: 'name', label: t('lbl_sub_new') },
      { key: 'note', label: t('lbl_sub_note') },
    ],
    t('wsub_fixed', { h: str(sub.host) }),
  );
  if (got && got.name) await act('sub_request', { name: got.name, note: got.note });
}

function nameLine(w) {
  const sub = obj(w.sub);
  const host = str(sub.host);
  let text = host ? t('wsub_fixed', { h: host }) : sub.enabled ? t('wsub_none') : t('m_sub_off');
  let tone = '';
  if (sub.status === 'disabled') {
    text += ' · ' + t('m_sub_disabled');
    tone = 'bad';
  }
  const req = sub.request && typeof sub.request === 'object' ? str(sub.request.name) : str(sub.request);
  if (sub.rename_allowed) text += ' · ' + t('wsub_allowed');
  else if (req) text += ' · ' + t('wsub_pending', { n: req });
  return { text, tone };
}

// ---------------------------------------------------------------- groups

function qrGroup() {
  const g = group(t('grp_qr'));
  // The code is sent only after the admin password: the cover says so.
  const part = hiddenPart('qr', (box) => {
    const qr = qrCanvas();
    const note = hint('');
    box.append(qr.node, note);
    let lastState = null;
    return {
      update() {
        const state = str(obj(S.engine).state);
        const code = Array.isArray(S.qr) && S.qr.length ? S.qr : null;
        // Without a code the canvas follows the engine state only.
        if (code || state !== lastState) qr.draw(code);
        lastState = state;
        note.textContent = code ? '' : state === 'connected' ? t('qr_connected') : obj(S.engine).blocked ? '' : t('qr_press_start');
        note.hidden = !!code;
      },
    };
  });
  // Why WhatsApp cannot start stands where its code would appear, cover or not.
  const why = el('div', 'blocked tone-bad');
  why.hidden = true;
  g.body.append(why, part.node, el('div', 'hint pre', t('qr_steps')));
  return {
    node: g.node,
    update() {
      const text = str(obj(S.engine).blocked);
      why.textContent = text;
      why.hidden = !text;
      if (part.real) part.real.update();
    },
  };
}

function componentsGroup() {
  const g = group(t('grp_components'));
  const part = hiddenPart('components', (box) => {
    const rows = el('div', 'comp-rows');
    const session = el('div');
    box.append(rows, session);
    const drawn = {};
    return {
      update() {
        const p = obj(S.plugins);
        const list = Array.isArray(p.rows) ? p.rows : [];
        const keys = list.map((r) => str(r?.key));
        for (const k of Object.keys(drawn))
          if (!keys.includes(k)) {
            drawn[k].node.remove();
            delete drawn[k];
          }
        for (const r of list) {
          const key = str(r?.key);
          let d = drawn[key];
          if (!d) {
            d = { node: el('div', 'comp-row'), name: el('b'), text: el('span'), bar: progress(0), note: hint('') };
            d.btn = button('', () => act('plugin_install', { key }));
            d.node.append(d.name, d.text, d.bar, d.note, d.btn);
            drawn[key] = d;
          }
          rows.appendChild(d.node);
          d.name.textContent = str(r.name);
          d.text.textContent = str(r.text);
          d.text.className = 'tone-' + cleanTone(r.tone);
          d.bar.hidden = !r.busy;
          if (r.busy) setProgress(d.bar, Number(r.progress));
          d.note.textContent = str(r.note);
          d.note.hidden = !r.note;
          d.btn.textContent = r.installed ? t('btn_reinstall') : t('btn_install');
          d.btn.className = r.installed ? 'ghost' : '';
          d.btn.disabled = !r.can;
        }
        clear(session);
        session.append(
          el('span', null, t('lbl_wa_session')),
          p.session ? toned(t('chk_session_yes'), 'ok') : toned(t('chk_session_no'), 'wait'),
        );
      },
    };
  });
  g.body.appendChild(part.node);
  return { node: g.node, update: () => part.real && part.real.update() };
}

function websiteGroup() {
  const g = group(t('grp_website'));
  const info = el('div', 'form');
  const server = el('span');
  const url = el('span');
  const name = el('span');
  // The shop's own chat page, as this computer reaches it.
  const here = el('span');
  const hereText = el('span', null, '');
  const hereOpen = el('a', null, t('btn_open'));
  hereOpen.target = '_blank';
  hereOpen.rel = 'noopener';
  hereOpen.style.marginInlineStart = '8px';
  here.append(hereText, hereOpen);
  info.append(el('label', null, t('lbl_web_server')), server, el('label', null, t('lbl_local_url')), here);
  info.append(el('label', null, t('lbl_public_url')), url);
  info.append(el('label', null, t('lbl_online_name')), name);
  const tunnelMsg = hint('');
  const onOff = button('', () => act(obj(S.website).running ? 'website_stop' : 'website_start'));
  const restart = button(t('btn_web_restart'), async () => {
    if (await askYes(t('btn_web_restart'), false, t('hint_admin_port'))) await act('website_restart');
  }, 'ghost');
  const online = button('', () => {
    const st = str(obj(obj(S.website).tunnel).state);
    if (st === 'running' || st === 'starting') act('tunnel_stop');
    else goOnline();
  });
  const subBtn = button('', renameOrRequest, 'ghost');
  const row = el('div', 'row');
  row.append(onOff, restart, online, subBtn);

  const domain = input('text', '', 'shop.example.com');
  const apply = button(t('btn_apply'), async () => {
    const d = domain.value.trim();
    if (!d) return;
    if (await askYes(t('q_domain', { d }), false, t('q_domain_text'))) await act('domain_request', { domain: d });
  }, 'ghost');
  const domainRow = el('div', 'row');
  domainRow.append(el('label', null, t('lbl_custom_domain')), domain, apply);
  const domainBox = el('div', 'infobox');
  g.body.append(info, tunnelMsg, row, hint(t('hint_web_intro')), domainRow, domainBox, example(t('ex_custom_domain')));

  return {
    node: g.node,
    update() {
      const w = obj(S.website);
      const tun = obj(w.tunnel);
      const sub = obj(w.sub);
      server.textContent = w.running ? t('web_srv_on') : t('web_srv_off');
      server.className = w.running ? 'tone-ok' : 'tone-off';
      const home = /^https?:\/\//.test(str(w.local_url)) ? str(w.local_url) + '/' : '';
      hereText.textContent = home || '-';
      hereText.dir = 'ltr';
      hereOpen.hidden = !home;
      if (home) hereOpen.href = home;
      else hereOpen.removeAttribute('href');
      url.textContent = str(w.public_url) || '-';
      url.dir = 'ltr';
      const nl = nameLine(w);
      name.textContent = nl.text;
      name.className = nl.tone ? 'tone-' + nl.tone : '';
      tunnelMsg.textContent = str(tun.message);
      tunnelMsg.hidden = !tun.message;
      onOff.textContent = w.running ? t('btn_web_off') : t('btn_web_on');
      const panelHere = !!w.running && !!w.panel_here;
      onOff.disabled = panelHere;
      onOff.title = panelHere ? t('m_admin_self_site') : '';
      restart.disabled = !w.running;
      const live = tun.state === 'running' || tun.state === 'starting';
      online.textContent = live ? t('btn_go_offline') : t('btn_go_online');
      online.disabled = !live && !tun.installed;
      subBtn.textContent = sub.rename_allowed ? t('btn_sub_rename') : t('btn_sub_request');
      subBtn.disabled = !str(sub.host);
      const d = S.domain && typeof S.domain === 'object' ? S.domain : null;
      let text = t('hint_custom_domain');
      if (d) {
        text = t('lbl_domain_status', { d: str(d.domain), s: t('dst_' + str(d.status)) });
        if (d.message) text += '\n' + str(d.message);
        const ns = Array.isArray(d.nameservers) ? d.nameservers.map(str).join('\n') : str(d.nameservers);
        if (ns) text += '\n' + t('lbl_nameservers') + ':\n' + ns;
      }
      domainBox.textContent = text;
    },
  };
}

function numbersGroup() {
  const g = group(t('grp_numbers'));
  const tbl = table({
    columns: [
      { key: 'name', label: t('col_name') },
      { key: 'status', label: t('col_status') },
      { key: 'web', label: t('grp_website') },
    ],
    selectable: true,
  });
  const selectedAccount = () => {
    const row = tbl.selectedRow();
    if (!row) toast(t('m_select_row'), true);
    return row;
  };
  const add = button(t('btn_add_number'), async () => {
    const all = Array.isArray(S.number?.all) ? S.number.all : [];
    const got = await formDialog(t('btn_add_number'), [{ key: 'name', label: t('col_name'), value: 'WhatsApp ' + (all.length + 1) }]);
    if (got) await act('acc_add', { name: got.name });
  });
  const open = button(t('btn_switch_number'), () => {
    const row = selectedAccount();
    if (row) chooseAccount(row.id);
  }, 'ghost');
  const rename = button(t('btn_rename'), async () => {
    const row = selectedAccount();
    if (!row) return;
    const got = await formDialog(t('btn_rename'), [{ key: 'name', label: t('col_name'), value: row.acc.name }]);
    if (got) await act('acc_rename', { id: row.id, name: got.name });
  }, 'ghost');
  const remove = button(t('btn_remove'), async () => {
    const row = selectedAccount();
    if (!row) return;
    const q = t('q_remove_number', { name: str(row.acc.name) });
    if (!(await askYes(q, true, t('q_remove_number_text')))) return;
    const password = await askPassword(q);
    if (password === null) return;
    const chosen = ACC;
    const r = await act('acc_remove', { id: row.id, password });
    // The removed account was the one shown: back to the account serving the panel.
    if (r.ok && (row.id === chosen || row.id === str(S.number?.id))) {
      forgetPages();
      await chooseAccount('');
    }
  }, 'danger');
  const row = el('div', 'row');
  row.append(add, open, rename, remove);
  g.body.append(tbl.node, row, example(t('ex_acc_view')));
  let shownId = null;
  return {
    node: g.node,
    update() {
      const all = Array.isArray(S.number?.all) ? S.number.all : [];
      const cur = str(S.number?.id);
      const rows = all.map((a) => ({
        id: str(a?.id),
        acc: a,
        name: (str(a?.id) === cur ? '\u25B6 ' : '') + str(a?.name),
        status: { text: t('st_' + str(a?.state)), tone: toneOf(a?.state) },
        web: a?.web ? { text: t('web_srv_on'), tone: 'ok' } : { text: t('web_srv_off'), tone: 'off' },
      }));
      // The selection starts at the shown account and returns there when the
      // selected one disappears.
      const ids = rows.map((r) => r.id);
      if (shownId !== cur || !ids.includes(tbl.selected)) tbl.selected = cur;
      shownId = cur;
      tbl.update(rows, (r) => r.id);
    },
  };
}

export function build(root) {
  // On a phone the two columns dissolve, so that Start bot follows the QR code.
  const two = grid('grid2 conn-grid');
  const left = el('div', 'conn-col');
  const right = el('div', 'conn-col');
  const qr = qrGroup();
  const comps = componentsGroup();
  qr.node.classList.add('conn-qr');
  comps.node.classList.add('conn-comps');
  left.append(qr.node, comps.node);
  const controls = group(t('grp_controls'));
  controls.node.classList.add('conn-controls');
  const logout = button(t('act_logout'), async () => {
    if (await askYes(t('q_logout_title'), true, t('q_logout_text'))) await act('logout_whatsapp');
  }, 'danger');
  const engine = engineControls(controls.body, [logout]);
  const web = websiteGroup();
  controls.body.appendChild(web.node);
  right.appendChild(controls.node);
  two.append(left, right);
  const numbers = numbersGroup();
  root.append(two, numbers.node);
  return {
    update() {
      engine.update();
      qr.update();
      comps.update();
      web.update();
      numbers.update();
    },
  };
}
