// The business-topic picker's decisions, without the DOM: the topic's text,
// the search, and when the picker may open by itself.

// The picker opens by itself at most once per this many milliseconds.
export const TOPIC_PAUSE_MS = 600000;

// A topic row of the state: [key, icon, English name, Urdu name, search words, saved].
export const topicOf = (row) => ({
  key: String(row[0] ?? ''), icon: String(row[1] ?? ''), name: String(row[2] ?? ''),
  ur: String(row[3] ?? ''), words: String(row[4] ?? ''), saved: !!row[5],
});

export function topicList(choices) {
  const list = choices && Array.isArray(choices.topics) ? choices.topics : [];
  return list.filter(Array.isArray).map(topicOf);
}

// The shown name: Urdu when the interface speaks Urdu, else English.
export const topicName = (t, lang) => (lang === 'ur' && t.ur ? t.ur : t.name);

// "icon name" of the chosen topic, or null when none is chosen.
export function topicText(choices, lang) {
  const key = choices && choices.topic;
  if (!key) return null;
  const t = topicList(choices).find((x) => x.key === key);
  return t ? `${t.icon} ${topicName(t, lang)}` : null;
}

// The topics whose names and search words hold every word typed, any case.
export function topicSearch(topics, query) {
  const words = String(query ?? '').toLowerCase().split(/\s+/).filter(Boolean);
  return topics.filter((t) => {
    const hay = [t.name, t.ur, t.words].join(' ').toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

// Keeps the time of the last automatic opening (and of its "later") so the
// picker stays away for TOPIC_PAUSE_MS.
export function topicThrottle() {
  let last = null;
  return {
    // Whether the picker should open now by itself.
    due(S, level, dialogOpen, now) {
      if (dialogOpen || level !== 2 || !S || !S.choices) return false;
      if (S.choices.topic || topicList(S.choices).length === 0) return false;
      return last === null || now - last >= TOPIC_PAUSE_MS;
    },
    mark(now) { last = now; },
  };
}
