'use strict';
// Speech worker: keeps one whisper.cpp model loaded through the prebuilt binding
// and answers JSON lines on stdin with JSON lines on stdout.
//   {"op":"load","model":<model.bin>,"vad":<vad model>}       -> {"ok":true}
//   {"op":"transcribe","samples":<s16 file>|"path":<audio file>,"options":{...}}
//        -> {"ok":true,"segments":[...],"language":"ur"}
// Every failure is {"ok":false,"error":<the engine's text>}.
// Usage: node voice_worker.js <binding module file>
const fs = require('fs');
const readline = require('readline');

const RATE = 16000;
let binding = null;
let model = null;
let vad = null;

function loadBinding() {
  if (!binding) binding = require(process.argv[2]);
  return binding;
}

// The Part's options in the binding's words. Beam size 5, the language only
// when one of the three we force, the hint as the prompt and no context carried
// from earlier text.
function bindingOptions(o) {
  const out = { beamSize: Number.isInteger(o.beam_size) ? o.beam_size : 5, temperature: 0 };
  if (o.condition_on_previous_text !== true) out.maxContext = 0;
  out.language = ['ur', 'hi', 'en'].includes(o.language) ? o.language : 'auto';
  if (typeof o.initial_prompt === 'string' && o.initial_prompt) out.prompt = o.initial_prompt;
  return out;
}

async function release(ctx) {
  if (ctx && typeof ctx.release === 'function') {
    try { await ctx.release(); } catch (_) { /* already gone */ }
  }
}

async function load(req) {
  const b = loadBinding();
  if (typeof req.model !== 'string' || !req.model) throw new Error('Model path is required');
  const next = new b.WhisperContext({ filePath: req.model, useGpu: false });
  let nextVad = null;
  // Without the detector's model file the filter is skipped: the note is heard whole.
  if (typeof req.vad === 'string' && fs.existsSync(req.vad)) {
    nextVad = new b.WhisperVadContext({ filePath: req.vad, useGpu: false, nThreads: 1 });
  }
  const old = [model, vad];
  model = next;
  vad = nextVad;
  await release(old[0]);
  await release(old[1]);
  return {};
}

// Keeps only the speech parts the detector finds (times in hundredths of a second).
async function speechOnly(pcm) {
  if (!vad) return pcm;
  const parts = await vad.detectSpeechData(pcm.buffer.slice(pcm.byteOffset, pcm.byteOffset + pcm.byteLength));
  if (!Array.isArray(parts) || parts.length === 0) return new Int16Array(0);
  const kept = [];
  for (const p of parts) {
    const a = Math.max(0, Math.floor((Number(p.t0) / 100) * RATE));
    const z = Math.min(pcm.length, Math.ceil((Number(p.t1) / 100) * RATE));
    if (z > a) kept.push(pcm.subarray(a, z));
  }
  const total = kept.reduce((n, k) => n + k.length, 0);
  const out = new Int16Array(total);
  let at = 0;
  for (const k of kept) { out.set(k, at); at += k.length; }
  return out;
}

async function transcribe(req) {
  if (!model) throw new Error('no model is loaded');
  const opts = bindingOptions(req.options || {});
  let job;
  if (typeof req.samples === 'string') {
    const raw = fs.readFileSync(req.samples);
    let pcm = new Int16Array(raw.buffer, raw.byteOffset, Math.floor(raw.length / 2));
    if (req.options && req.options.vad_filter === true) pcm = await speechOnly(pcm);
    if (pcm.length === 0) return { segments: [], language: opts.language === 'auto' ? '' : opts.language };
    const copy = pcm.buffer.slice(pcm.byteOffset, pcm.byteOffset + pcm.byteLength);
    job = model.transcribeData(copy, opts);
  } else if (typeof req.path === 'string') {
    if (!fs.existsSync(req.path)) throw new Error('No such file: ' + req.path);
    job = model.transcribeFile(req.path, opts);
  } else {
    throw new Error('nothing to transcribe');
  }
  const res = await job.promise;
  const segments = Array.isArray(res && res.segments) ? res.segments.map((s) => String(s.text || '')) : [];
  let language = res && typeof res.language === 'string' ? res.language : '';
  if (!language && opts.language !== 'auto') language = opts.language;
  return { segments, language };
}

const ops = { load, transcribe };

function answer(obj) {
  process.stdout.write(JSON.stringify(obj) + '\n');
}

async function handle(line) {
  let req;
  try {
    req = JSON.parse(line);
  } catch (_) {
    answer({ ok: false, error: 'unreadable request' });
    return;
  }
  const op = req && ops[req.op];
  if (!op) {
    answer({ ok: false, error: 'unknown request' });
    return;
  }
  try {
    answer({ ok: true, ...(await op(req)) });
  } catch (e) {
    answer({ ok: false, error: String((e && e.message) || e) });
  }
}

// One request at a time, in order.
let chain = Promise.resolve();
const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => { chain = chain.then(() => handle(line)); });
rl.on('close', () => { chain.then(() => process.exit(0)); });

