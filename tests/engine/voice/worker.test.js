'use strict';
// The speech worker script against the stand-in binding: requests and answers,
// the options given to the binding, the voice-activity filter, failures.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const readline = require('readline');

const SCRIPT = path.join(__dirname, '..', '..', '..', 'engine', 'voice_worker.js');
const BINDING = path.join(__dirname, 'standin_binding.js');

function worker(dir) {
  const log = path.join(dir, 'calls.jsonl');
  const child = spawn(process.execPath, [SCRIPT, BINDING], {
    env: { ...process.env, STANDIN_LOG: log },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => waiting.shift()(JSON.parse(l)));
  return {
    ask(req) {
      return new Promise((resolve) => { waiting.push(resolve); child.stdin.write(JSON.stringify(req) + '\n'); });
    },
    calls() {
      return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)) : [];
    },
    end() { child.stdin.end(); return new Promise((r) => child.on('exit', r)); },
  };
}

const made = [];
test.after(() => { for (const d of made) fs.rmSync(d, { recursive: true, force: true }); });

function folder(mode, withVad) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-voice-worker-'));
  made.push(dir);
  fs.writeFileSync(path.join(dir, 'model.bin'), mode);
  if (withVad) fs.writeFileSync(path.join(dir, 'vad.bin'), 'vad');
  return dir;
}

function samples(dir, parts) {
  // parts: [seconds, level] pieces of a note
  const total = parts.reduce((n, [s]) => n + Math.round(s * 16000), 0);
  const pcm = new Int16Array(total);
  let at = 0;
  for (const [s, level] of parts) { const n = Math.round(s * 16000); pcm.fill(level, at, at + n); at += n; }
  const file = path.join(dir, 'note.s16');
  fs.writeFileSync(file, Buffer.from(pcm.buffer));
  return file;
}

const load = (dir) => ({ op: 'load', model: path.join(dir, 'model.bin'), vad: path.join(dir, 'vad.bin') });

test('options map to the binding and the segments come back in order', async () => {
  const dir = folder('ok', true);
  const w = worker(dir);
  assert.deepStrictEqual(await w.ask(load(dir)), { ok: true });
  const cases = [
    [{ beam_size: 5, vad_filter: false, condition_on_previous_text: false, language: 'ur', initial_prompt: 'menu' },
      { beamSize: 5, temperature: 0, maxContext: 0, language: 'ur', prompt: 'menu' }, 'ur'],
    [{ beam_size: 5, vad_filter: false, condition_on_previous_text: false },
      { beamSize: 5, temperature: 0, maxContext: 0, language: 'auto' }, 'hi'],
    [{ beam_size: 5, language: 'fr', initial_prompt: '' },
      { beamSize: 5, temperature: 0, maxContext: 0, language: 'auto' }, 'hi'],
  ];
  for (const [options, want, lang] of cases) {
    const answer = await w.ask({ op: 'transcribe', samples: samples(dir, [[1, 5000]]), options });
    assert.deepStrictEqual(answer, { ok: true, segments: [' Menu', ' number 2 '], language: lang });
    const call = w.calls().filter((c) => c.op === 'data').pop();
    assert.deepStrictEqual(call.opts, want);
    assert.strictEqual(call.samples, 16000);
  }
  const loads = w.calls().filter((c) => c.op === 'load');
  assert.deepStrictEqual(loads, [{ op: 'load', filePath: path.join(dir, 'model.bin'), useGpu: false }]);
  await w.end();
});

test('the filter keeps only the speech, and without its model hears the whole note', async () => {
  const dir = folder('ok', true);
  const w = worker(dir);
  await w.ask(load(dir));
  const note = [[1, 0], [2, 8000], [1, 0], [1, 8000]];
  await w.ask({ op: 'transcribe', samples: samples(dir, note), options: { vad_filter: true } });
  assert.strictEqual(w.calls().filter((c) => c.op === 'data').pop().samples, 3 * 16000);
  // All silence: nothing is sent to the engine.
  const quiet = await w.ask({ op: 'transcribe', samples: samples(dir, [[2, 0]]), options: { vad_filter: true, language: 'en' } });
  assert.deepStrictEqual(quiet, { ok: true, segments: [], language: 'en' });
  await w.end();

  const bare = folder('ok', false);
  const v = worker(bare);
  await v.ask(load(bare));
  await v.ask({ op: 'transcribe', samples: samples(bare, note), options: { vad_filter: true } });
  assert.strictEqual(v.calls().filter((c) => c.op === 'data').pop().samples, 5 * 16000);
  assert.ok(!v.calls().some((c) => c.op === 'vad'));
  await v.end();
});

test('a path is handed to the engine; failures are answers, not crashes', async () => {
  const dir = folder('ok', false);
  const w = worker(dir);
  assert.deepStrictEqual(await w.ask({ op: 'transcribe', path: '/x' }), { ok: false, error: 'no model is loaded' });
  await w.ask(load(dir));
  const note = path.join(dir, 'note.ogg');
  fs.writeFileSync(note, 'x');
  assert.strictEqual((await w.ask({ op: 'transcribe', path: note, options: {} })).ok, true);
  assert.strictEqual(w.calls().pop().path, note);
  assert.deepStrictEqual(await w.ask({ op: 'transcribe', path: path.join(dir, 'gone.ogg') }),
    { ok: false, error: 'No such file: ' + path.join(dir, 'gone.ogg') });
  assert.deepStrictEqual(await w.ask({ op: 'dance' }), { ok: false, error: 'unknown request' });

  // A load that fails keeps the model there was.
  const bad = folder('bad', false);
  assert.deepStrictEqual(await w.ask(load(bad)), { ok: false, error: 'Failed to initialize whisper context' });
  assert.strictEqual((await w.ask({ op: 'transcribe', path: note, options: {} })).ok, true);
  // A new model replaces the old one, which is released.
  const other = folder('fail', false);
  assert.deepStrictEqual(await w.ask(load(other)), { ok: true });
  assert.ok(w.calls().some((c) => c.op === 'release' && c.mode === 'ok'));
  assert.deepStrictEqual(await w.ask({ op: 'transcribe', path: note, options: {} }),
    { ok: false, error: 'Transcription failed' });
  await w.end();
});
