// The chat page's requests to the server.

// Told the status of every answer: the poll loop ends an outage on one (poll.js's
// answered, handed in by the entry: poll.js imports this module).
let onAnswer = null;
export function onStatus(fn) {
  onAnswer = fn;
}

export function reload() {
  location.reload();
}

// GET without a body, else POST of the body as JSON; aborted after `ms`. The reply's
// JSON (an empty object when it is not JSON) with the status under `_status`.
export function api(path, body, ms) {
  const ctl = new AbortController();
  const timer = setTimeout(function () {
    ctl.abort();
  }, ms || 20000);
  const opt = { method: 'GET', credentials: 'same-origin', signal: ctl.signal, cache: 'no-store' };
  if (body !== undefined) {
    opt.method = 'POST';
    opt.headers = { 'Content-Type': 'application/json' };
    opt.body = JSON.stringify(body);
  }
  return fetch(path, opt)
    .then(function (r) {
      return r.text().then(function (txt) {
        let j = null;
        try {
          j = JSON.parse(txt);
        } catch (e) {
          j = null;
        }
        if (!j || typeof j !== 'object' || Array.isArray(j)) j = {};
        j._status = r.status;
        if (onAnswer) onAnswer(r.status);
        return j;
      });
    })
    .finally(function () {
      clearTimeout(timer);
    });
}
