// The staff page: staff users with their rights, login protection and the
// WhatsApp admins. Only the Master Admin reaches it.
import { S, act, t } from './shell.js';
import { askYes, button, dialog, el, example, formRows, group, hint, input, table, toast } from './ui.js';
import { select } from './page_common.js';
import { permGrid, pinToSend, userStatus } from './staff.js';

// The permission grid: one selection per area, read back as whole numbers.
function permsPart(rec, lockMaster) {
  const rows = permGrid(S.perm_areas, rec, lockMaster).map((r) => ({
    area: r.area,
    label: t(r.label),
    field: select([0, 1, 2].map((n) => [String(n), t('perm_' + n)]), String(r.value), r.disabled),
  }));
  for (const r of rows) r.field.dataset.area = r.area;
  const node = el('div', 'perm-grid');
  node.appendChild(formRows(rows));
  return {
    node,
    read() {
      const out = {};
      for (const r of rows) out[r.area] = Number(r.field.value);
      return out;
    },
  };
}

const selectedOf = (tbl, list, keyOf) => {
  const key = tbl.selected;
  const rec = list.find((x) => keyOf(x) === key);
  if (!rec) toast(t('m_select_row'), true);
  return rec || null;
};

async function userDialog(rec) {
  const editing = !!rec;
  const title = t(editing ? 'btn_edit_user' : 'btn_add_user');
  const master = editing && rec.role === 'master';
  const name = input('text', editing ? rec.username : '');
  name.disabled = editing;
  name.autocomplete = 'off';
  name.dataset.key = 'username';
  const role = select([[master ? 'master' : 'employee', t(master ? 'role_master' : 'role_employee')]],
    master ? 'master' : 'employee', true);
  role.title = t('m_one_master');
  const pw = input('password', '', t(editing ? 'lbl_new_password_opt' : 'ph_password'));
  pw.autocomplete = 'new-password';
  pw.dataset.key = 'password';
  const perms = permsPart(rec, true);
  const body = el('div', 'user-form');
  const g = group(t('grp_perms'));
  g.body.append(perms.node, hint(t('hint_perms')), example(t('ex_perms')));
  body.append(formRows([
    { label: t('col_user'), field: name },
    { label: t('lbl_role'), field: role },
    { label: t('ph_password'), field: pw },
  ]), g.node);
  const v = await dialog({
    title, body,
    buttons: [{ text: t('btn_save'), value: 'save' }, { text: t('btn_cancel'), value: null, ghost: true }],
  });
  if (v !== 'save') return;
  await act('user_save', {
    new_user: !editing, username: name.value.trim(), role: role.value, password: pw.value,
    perms: perms.read(),
  });
}

async function waAdminDialog(rec) {
  const editing = !!rec;
  const members = Array.isArray(S.members) ? S.members : [];
  const entries = [['', '-'], ...members.map((m) => [String(m.jid ?? ''),
    `${m.name || '-'} · ${m.mobile_number || ''}`])];
  if (editing && !members.some((m) => m.jid === rec.jid))
    entries.push([rec.jid, `${rec.name || '-'} · ${rec.number || rec.jid}`]);
  const member = select(entries, editing ? rec.jid : '', editing);
  const number = input('tel', '', '03001234567');
  number.disabled = editing;
  const role = select([['employee', t('role_employee')]], 'employee', true);
  const pin = input('password', '', rec && rec.pin ? '\u2022\u2022\u2022\u2022' : '1234');
  pin.maxLength = 8;
  pin.dataset.key = 'pin';
  member.dataset.key = 'member';
  number.dataset.key = 'number';
  pin.autocomplete = 'new-password';
  const perms = permsPart(rec, false);
  const body = el('div', 'wa-admin-form');
  body.append(formRows([
    { label: t('lbl_choose_member'), field: member },
    { label: t('lbl_new_number'), field: number },
    { label: t('lbl_role'), field: role },
    { label: t('lbl_pin'), field: pin },
  ]), perms.node);
  const v = await dialog({
    title: t('btn_add_wa_admin'), body,
    buttons: [{ text: t('btn_save'), value: 'save' }, { text: t('btn_cancel'), value: null, ghost: true }],
  });
  if (v !== 'save') return;
  await act('wa_admin_save', {
    jid: member.value, number: number.value.trim(), role: 'employee', perms: perms.read(),
    pin: pinToSend(pin.value, editing),
  });
}

export function build(root) {
  // Staff users.
  const users = table({
    columns: [{ key: 'user', label: t('col_user') }, { key: 'role', label: t('col_role') },
      { key: 'status', label: t('col_status'), tone: (r) => r.tone }, { key: 'last', label: t('col_last_login') }],
    empty: '-',
    selectable: true,
    onSelect: () => drawBlock(),
  });
  const userList = () => (Array.isArray(S.users) ? S.users : []);
  const userKey = (u) => String(u.username ?? '');
  const withUser = (fn) => {
    const u = selectedOf(users, userList(), userKey);
    return u ? fn(u) : undefined;
  };
  const block = button(t('btn_block'), () => withUser((u) => act('user_block', { username: u.username, blocked: !u.blocked })), 'warn');
  const drawBlock = () => {
    const u = userList().find((x) => userKey(x) === users.selected);
    block.textContent = t(u && u.blocked ? 'btn_unblock' : 'btn_block');
  };
  const ug = group(t('grp_users'));
  const ubar = el('div', 'buttons');
  ubar.append(
    button(t('btn_add_user'), () => userDialog(null)),
    button(t('btn_edit_user'), () => withUser(userDialog), 'ghost'),
    block,
    button(t('btn_unban'), () => withUser((u) => act('user_unban', { username: u.username })), 'ghost'),
    button(t('btn_delete'), () => withUser(async (u) => {
      if (await askYes(t('btn_delete') + ': ' + u.username, true)) await act('user_delete', { username: u.username });
    }), 'danger'),
  );
  ug.body.append(users.node, ubar, hint(t('hint_perms')));

  // Login protection, filled once.
  const cfg = S.login_cfg || {};
  const fails = input('number', String(cfg.max_fails ?? 3));
  fails.min = '1';
  fails.max = '20';
  const ban = input('number', String(cfg.ban_minutes ?? 60));
  ban.min = '1';
  const lg = group(t('grp_login_guard'));
  lg.body.append(formRows([
    { label: t('lbl_max_fails'), field: fails },
    { label: `${t('lbl_ban_minutes')} (${t('unit_min')})`, field: ban },
  ]), button(t('btn_save'), () => act('login_cfg', {
    max_fails: Math.trunc(Number(fails.value)) || 0, ban_minutes: Math.trunc(Number(ban.value)) || 0,
  }), 'ghost'), example(t('ex_login_guard')));

  // WhatsApp admins.
  const admins = table({
    columns: [{ key: 'name', label: t('col_name') }, { key: 'mobile', label: t('col_mobile') },
      { key: 'role', label: t('col_role') }, { key: 'pin', label: t('col_pin') }],
    empty: '-',
    selectable: true,
  });
  const adminList = () => (Array.isArray(S.wa_admins) ? S.wa_admins : []);
  const adminKey = (a) => String(a.jid ?? '');
  const withAdmin = (fn) => {
    const a = selectedOf(admins, adminList(), adminKey);
    return a ? fn(a) : undefined;
  };
  const wg = group(t('grp_wa_admins'));
  const wbar = el('div', 'buttons');
  wbar.append(
    button(t('btn_add_wa_admin'), () => waAdminDialog(null)),
    button(t('btn_edit_user'), () => withAdmin(waAdminDialog), 'ghost'),
    button(t('btn_remove'), () => withAdmin(async (a) => {
      if (await askYes(t('btn_remove'), true, a.jid)) await act('wa_admin_remove', { jid: a.jid });
    }), 'danger'),
  );
  wg.body.append(hint(t('hint_wa_admins')), admins.node, wbar);

  root.append(ug.node, lg.node, wg.node);
  return {
    update() {
      users.update(userList().map((u) => {
        const [key, vals, tone] = userStatus(u);
        return { user: userKey(u), role: t('role_' + (u.role || '')), status: t(key, vals), tone,
          last: u.last_login ? String(u.last_login) : '-' };
      }), (r) => r.user);
      drawBlock();
      admins.update(adminList().map((a) => ({
        jid: adminKey(a), name: a.name ? String(a.name) : '-', mobile: String(a.number || a.jid || ''),
        role: t('role_' + (a.role || 'employee')), pin: a.pin ? '\u2713' : '-',
      })), (r) => r.jid);
    },
  };
}
