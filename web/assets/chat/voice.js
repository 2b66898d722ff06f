// Voice messages: the microphone button records up to a minute and sends it.
import { t, ui } from './state.js';
import { recLabel, pickType } from './format.js';
import { str } from './dom.js';
import { reload } from './api.js';
import { addLocal } from './messages.js';

export function setupMic(btn) {
  let rec = null;
  let stream = null;
  let chunks = [];
  let ticker = null;
  let limit = null;
  let started = 0;

  function tick() {
    ui.input.placeholder = '\u25CF ' + t('web_recording') + ' ' + recLabel(Date.now() - started);
  }

  function finish() {
    const r = rec;
    rec = null;
    if (stream) stream.getTracks().forEach(function (tr) {
      tr.stop();
    });
    stream = null;
    clearInterval(ticker);
    clearTimeout(limit);
    btn.classList.remove('recording');
    ui.input.placeholder = t('web_type_message');
    const type = (r && r.mimeType ? r.mimeType : '').split(';')[0].trim() || 'audio/webm';
    const blob = new Blob(chunks, { type: type });
    chunks = [];
    if (blob.size < 800) return;
    fetch('/api/voice', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': type },
      body: blob,
    })
      .then(function (res) {
        return res.text().then(function (txt) {
          let j = {};
          try {
            j = JSON.parse(txt) || {};
          } catch (e) {
            j = {};
          }
          if (res.status === 401) return reload();
          if (!j.ok && str(j.message)) addLocal(str(j.message));
          else if (!j.ok) addLocal(t('web_error'));
        });
      })
      .catch(function () {
        addLocal(t('web_error'));
      });
  }

  btn.addEventListener('click', function () {
    if (rec) {
      if (rec.state !== 'inactive') rec.stop();
      return;
    }
    navigator.mediaDevices
      .getUserMedia({
        audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      })
      .then(function (s) {
        stream = s;
        const type = pickType(function (x) {
          return MediaRecorder.isTypeSupported(x);
        });
        rec = type ? new MediaRecorder(s, { mimeType: type }) : new MediaRecorder(s);
        chunks = [];
        rec.addEventListener('dataavailable', function (e) {
          if (e.data && e.data.size) chunks.push(e.data);
        });
        rec.addEventListener('stop', finish);
        rec.start();
        started = Date.now();
        btn.classList.add('recording');
        tick();
        ticker = setInterval(tick, 250);
        limit = setTimeout(function () {
          if (rec && rec.state !== 'inactive') rec.stop();
        }, 60000);
      })
      .catch(function () {
        if (stream) stream.getTracks().forEach(function (tr) {
          tr.stop();
        });
        stream = null;
        rec = null;
        addLocal(t('web_mic_denied'));
      });
  });
}
