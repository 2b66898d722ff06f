'use strict';
// Stand-in for the speech binding: the model file's text picks its behaviour
// ("ok", "bad", "fail", "hang", "die", "garbage"); every call is recorded as a
// JSON line in $STANDIN_LOG.
const fs = require('fs');

function record(o) {
  if (process.env.STANDIN_LOG) fs.appendFileSync(process.env.STANDIN_LOG, JSON.stringify(o) + '\n');
}

class WhisperContext {
  constructor(o) {
    record({ op: 'load', filePath: o.filePath, useGpu: o.useGpu });
    let text = null;
    try { text = fs.readFileSync(o.filePath, 'utf8').trim(); } catch (_) { /* missing */ }
    if (text === null || text === 'bad') throw new Error('Failed to initialize whisper context');
    this.mode = text;
  }
  transcribeData(buf, opts) {
    record({ op: 'data', samples: buf.byteLength / 2, opts });
    return { stop: async () => {}, promise: this.answer(opts) };
  }
  transcribeFile(path, opts) {
    record({ op: 'file', path, opts });
    return { stop: async () => {}, promise: this.answer(opts) };
  }
  answer(opts) {
    switch (this.mode) {
      case 'hang': return new Promise(() => {});
      case 'die': process.exit(3); // eslint-disable-line no-fallthrough
      case 'garbage': process.stdout.write('<html>oops</html>\n'); return new Promise(() => {});
      case 'fail': return Promise.reject(new Error('Transcription failed'));
      default:
        return Promise.resolve({
          language: opts.language === 'auto' ? 'hi' : opts.language,
          result: '',
          segments: [{ text: ' Menu', t0: 0, t1: 500 }, { text: ' number 2 ', t0: 500, t1: 900 }],
          isAborted: false,
        });
    }
  }
  release() { record({ op: 'release', mode: this.mode }); return Promise.resolve(); }
}

// Speech is any run of samples louder than 1000, reported in hundredths of a second.
class WhisperVadContext {
  constructor(o) { record({ op: 'vad', filePath: o.filePath }); }
  detectSpeechData(buf) {
    const pcm = new Int16Array(buf);
    const out = [];
    let start = -1;
    for (let i = 0; i <= pcm.length; i++) {
      const loud = i < pcm.length && Math.abs(pcm[i]) > 1000;
      if (loud && start < 0) start = i;
      if (!loud && start >= 0) { out.push({ t0: (start / 16000) * 100, t1: (i / 16000) * 100 }); start = -1; }
    }
    return Promise.resolve(out);
  }
  release() { return Promise.resolve(); }
}

module.exports = { WhisperContext, WhisperVadContext };
