// The pages' scripts as files: every import names a module the program serves, no
// module imports one that imports it back, and no `var` is left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../web/assets/', import.meta.url));
// What the program embeds (src/CMakeLists.txt): the top folder and the pages' module folders.
const FOLDERS = ['', 'admin', 'chat'];
const files = FOLDERS.flatMap((d) =>
  fs.readdirSync(path.join(root, d)).filter((f) => f.endsWith('.js')).map((f) => path.join(d, f)));

// The text without comments and string contents, for the scans below.
const code = (src) => src.replace(/\/\/.*$/gm, '').replace(/'(?:[^'\\\n]|\\.)*'/g, "''");

// Each module's static imports, as paths under web/assets.
const graph = new Map(files.map((f) => {
  const src = fs.readFileSync(path.join(root, f), 'utf8');
  const deps = [...src.matchAll(/^(?:import|export)\b[^;'"]*?from\s*'([^']+)'|^import\s*'([^']+)'/gm)]
    .map((m) => path.normalize(path.join(path.dirname(f), m[1] ?? m[2])));
  return [f, deps];
}));

test('every import names a module the program serves', () => {
  assert.ok(graph.size > 40, String(graph.size));
  for (const [f, deps] of graph)
    for (const d of deps) assert.ok(graph.has(d), `${f} imports ${d}`);
  assert.deepEqual(graph.get('chat.js').filter((d) => !d.startsWith('chat/')), []);
});

test('no module imports one that imports it back', () => {
  const cycles = [];
  for (const start of graph.keys()) {
    const seen = new Set();
    const walk = (f, trail) => {
      for (const d of graph.get(f) ?? []) {
        if (d === start) cycles.push([...trail, d].join(' -> '));
        else if (!seen.has(d)) {
          seen.add(d);
          walk(d, [...trail, d]);
        }
      }
    };
    walk(start, [start]);
  }
  assert.deepEqual(cycles, []);
});

test('declarations are const or let', () => {
  for (const f of files)
    assert.doesNotMatch(code(fs.readFileSync(path.join(root, f), 'utf8')), /(?<![\w$.])var\s+[\w$]/, f);
});
