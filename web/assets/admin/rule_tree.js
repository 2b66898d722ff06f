// The rule table's order and the parent choices, from the flat rule list whose
// rules point at their parent by id (empty parent: the main menu).

function text(v) {
  return v === undefined || v === null || v === false ? '' : String(v);
}

function childrenByParent(faqs) {
  const kids = new Map();
  faqs.forEach((f, i) => {
    const p = text(f && f.parent);
    if (!kids.has(p)) kids.set(p, []);
    kids.get(p).push(i);
  });
  return kids;
}

// Depth-first from the main menu, children in list order under their parent;
// rules the walk never reaches (missing parent, a loop) follow at depth 0.
// Each row: { index, depth, children } (children: the direct child count).
export function treeOrder(faqs) {
  faqs = faqs || [];
  const kids = childrenByParent(faqs);
  const seen = new Uint8Array(faqs.length);
  const rows = [];
  const childCount = (i) => {
    const id = text(faqs[i] && faqs[i].id);
    return id && kids.has(id) ? kids.get(id).length : 0;
  };
  // An explicit stack: a deep menu must not exhaust the call stack.
  const stack = [];
  const top = kids.get('') || [];
  for (let k = top.length - 1; k >= 0; k--) stack.push([top[k], 0]);
  while (stack.length) {
    const [i, depth] = stack.pop();
    if (seen[i]) continue;
    seen[i] = 1;
    rows.push({ index: i, depth, children: childCount(i) });
    const id = text(faqs[i] && faqs[i].id);
    const under = id ? kids.get(id) || [] : [];
    for (let k = under.length - 1; k >= 0; k--) if (!seen[under[k]]) stack.push([under[k], depth + 1]);
  }
  for (let i = 0; i < faqs.length; i++) {
    if (!seen[i]) rows.push({ index: i, depth: 0, children: childCount(i) });
  }
  return rows;
}

// The ids of a rule and of everything under it.
export function subtreeIds(faqs, index) {
  faqs = faqs || [];
  const out = new Set();
  const start = faqs[index];
  const id = text(start && start.id);
  if (!id) return out;
  const kids = childrenByParent(faqs);
  const todo = [id];
  while (todo.length) {
    const cur = todo.pop();
    if (out.has(cur)) continue;
    out.add(cur);
    for (const k of kids.get(cur) || []) {
      const kid = text(faqs[k].id);
      if (kid) todo.push(kid);
    }
  }
  return out;
}

// Tree rows a rule may be moved under: all but the rule itself and its
// descendants (index null: a new rule, every rule may be its parent).
export function parentChoices(faqs, index) {
  faqs = faqs || [];
  const gone = index === null || index === undefined ? new Set() : subtreeIds(faqs, index);
  return treeOrder(faqs).filter((r) => {
    if (r.index === index) return false;
    const id = text(faqs[r.index] && faqs[r.index].id);
    return id !== '' && !gone.has(id);
  });
}
