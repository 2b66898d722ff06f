// Sending: the composer's text or a tapped choice goes to the bot, an answer is
// waited for, and a retry is offered when none comes.
import { t, ui } from './state.js';
import { el, button, str } from './dom.js';
import { api, reload } from './api.js';
import { addLocal, insertRow, lastBotTs, removeRetry, scrollEnd, showAll } from './messages.js';
import { poll } from './poll.js';

let watch = null;

export function autosize() {
  ui.input.style.height = 'auto';
  ui.input.style.height = Math.min(120, ui.input.scrollHeight) + 'px';
}

export function sendMenu() {
  sendText('menu');
}

function offerRetry(text, display) {
  removeRetry();
  const row = el('div', 'row retry-row');
  row.appendChild(
    button('retry', '\u27F3 ' + t('web_no_reply'), function () {
      removeRetry();
      sendText(text, display || text);
    }),
  );
  ui.retry = row;
  insertRow(row);
  scrollEnd();
}

export function sendText(text, display) {
  text = String(text == null ? '' : text).trim();
  if (!text) return;
  if (!display) {
    ui.input.value = '';
    autosize();
  }
  removeRetry();
  const since = lastBotTs;
  api('/api/send', { text: text, display: display || '' }).then(
    function (j) {
      if (j._status === 401) return reload();
      if (!j.ok) {
        if (str(j.message)) addLocal(str(j.message));
        else offerRetry(text, display);
        return;
      }
      startWatch(text, display, since);
    },
    function () {
      offerRetry(text, display);
    },
  );
}

// One timer for the page: re-read the chat when no answer came, then offer to send again.
function startWatch(text, display, since) {
  clearTimeout(watch);
  watch = setTimeout(function () {
    watch = null;
    if (lastBotTs > since) return;
    watch = setTimeout(function () {
      watch = null;
      if (lastBotTs <= since) offerRetry(text, display);
    }, 7000);
    api('/api/history').then(
      function (j) {
        if (j._status === 401) return reload();
        if (j.ok && Array.isArray(j.messages)) showAll(j.messages, false);
        poll();
      },
      function () {
        poll();
      },
    );
  }, 8000);
}
