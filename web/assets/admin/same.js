// Structural sharing between two parsed states: every part of `next` that
// equals the same part of `prev` is replaced by prev's object, so pages can
// tell an unchanged list by identity and skip redrawing it.

export function keepSame(prev, next) {
  if (prev === next) return prev;
  if (typeof prev !== 'object' || typeof next !== 'object' || prev === null || next === null) return next;
  if (Array.isArray(prev) !== Array.isArray(next)) return next;
  let same = true;
  if (Array.isArray(next)) {
    if (prev.length !== next.length) same = false;
    for (let i = 0; i < next.length; i++) {
      const v = i < prev.length ? keepSame(prev[i], next[i]) : next[i];
      if (v !== next[i]) next[i] = v;
      if (i >= prev.length || v !== prev[i]) same = false;
    }
    return same ? prev : next;
  }
  const keys = Object.keys(next);
  if (keys.length !== Object.keys(prev).length) same = false;
  for (const k of keys) {
    if (!Object.hasOwn(prev, k)) {
      same = false;
      continue;
    }
    const v = keepSame(prev[k], next[k]);
    if (v !== next[k]) next[k] = v;
    if (v !== prev[k]) same = false;
  }
  return same ? prev : next;
}
