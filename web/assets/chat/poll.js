// The poll loop: new messages and the typing dots as they come, the reconnecting
// banner while the server cannot be reached, and a quick probe for its return.
import { ui } from './state.js';
import { backoff } from './format.js';
import { api, reload } from './api.js';
import { addMessage, lastTs, showTyping, typingShown } from './messages.js';

// Each loop started counts one up; a loop whose count is no longer the last stops.
let pollGen = 0;

// Stops the running loop (signing out).
export function stopPoll() {
  pollGen += 1;
}

// While the server cannot be reached, a short request every second tells when it
// is back: the poll's own retry would wait out the backoff and then the whole hold.
const PROBE_MS = 1000;
let recover = null; // the running loop's "the server answers again" step

// Any answer of the server while the loop waits after a failure ends the outage.
export function answered(status) {
  if (recover && status > 0 && status < 500) recover();
}

export function poll(banner) {
  banner = banner || ui.banner;
  const gen = ++pollGen;
  let failures = 0;
  let retry = null;
  let probe = null;
  function stopWaiting() {
    clearTimeout(retry);
    clearTimeout(probe);
    retry = probe = null;
    recover = null;
  }
  function fail(unreached) {
    failures += 1;
    if (failures >= 2) banner.hidden = false;
    stopWaiting();
    retry = setTimeout(turn, backoff(failures));
    recover = function () {
      if (gen !== pollGen) return;
      stopWaiting();
      failures = 0;
      banner.hidden = true;
      turn();
    };
    // A server that answers with an error is up: it gets the full backoff.
    if (unreached) probe = setTimeout(check, PROBE_MS);
  }
  function check() {
    probe = null;
    if (gen !== pollGen || !recover) return;
    api('/api/me', undefined, 5000).then(
      function (j) {
        if (gen === pollGen && recover && j._status !== 200) probe = setTimeout(check, PROBE_MS);
      },
      function () {
        if (gen === pollGen && recover) probe = setTimeout(check, PROBE_MS);
      },
    );
  }
  function turn() {
    if (gen !== pollGen) return;
    stopWaiting();
    api('/api/poll?after=' + lastTs + '&typing=' + (typingShown ? 1 : 0), undefined, 35000).then(
      function (j) {
        if (gen !== pollGen) return;
        if (j._status === 401) return reload();
        if (!j.ok) return fail(false);
        failures = 0;
        banner.hidden = true;
        (Array.isArray(j.messages) ? j.messages : []).forEach(function (m) {
          addMessage(m, false);
        });
        if (!!j.typing !== typingShown) showTyping(!!j.typing);
        turn();
      },
      function () {
        if (gen === pollGen) fail(true);
      },
    );
  }
  turn();
}
