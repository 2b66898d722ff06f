// The chat's history: the last messages on opening, and older ones on request.
import { t, ui } from './state.js';
import { dayLabel } from './format.js';
import { button } from './dom.js';
import { api, reload } from './api.js';
import { buildRow, dayLine, firstSight, firstTs, scrollEnd, setFirstTs, showAll, tsOf } from './messages.js';
import { poll } from './poll.js';

function setOlder(more) {
  if (ui.older) ui.older.remove();
  ui.older = null;
  if (!more) return;
  ui.older = button('older', '\u2B06 ' + t('web_older'), loadOlder);
  ui.list.insertBefore(ui.older, ui.list.firstChild);
}

export function loadHistory() {
  return api('/api/history').then(
    function (j) {
      if (j._status === 401) return reload();
      if (j.ok) {
        const list = Array.isArray(j.messages) ? j.messages : [];
        showAll(list, true);
        if (list.length && list[0] && tsOf(list[0])) setFirstTs(tsOf(list[0]));
        setOlder(!!j.more);
        scrollEnd();
      }
      poll();
    },
    function () {
      poll();
    },
  );
}

function loadOlder() {
  const btn = ui.older;
  btn.disabled = true;
  api('/api/history?before=' + firstTs).then(
    function (j) {
      if (!j.ok) {
        btn.disabled = false;
        return;
      }
      const anchor = btn.nextSibling;
      const h0 = ui.list.scrollHeight;
      const top0 = ui.list.scrollTop;
      let day = null;
      (Array.isArray(j.messages) ? j.messages : []).forEach(function (m) {
        if (!firstSight(m)) return;
        const ts = tsOf(m);
        if (ts && (!firstTs || ts < firstTs)) setFirstTs(ts);
        const d = dayLabel(ts || Date.now(), Date.now(), t('web_today'));
        if (d !== day) {
          ui.list.insertBefore(dayLine(d), anchor);
          day = d;
        }
        ui.list.insertBefore(buildRow(m, !!m.menu), anchor);
      });
      setOlder(!!j.more);
      ui.list.scrollTop = top0 + (ui.list.scrollHeight - h0);
    },
    function () {
      btn.disabled = false;
    },
  );
}
