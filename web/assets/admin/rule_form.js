// The rule form's pure side: which rows a source shows, a stored rule's values
// with their defaults, and the rule map the form sends back.

export const SOURCES = ['text', 'api', 'mysql', 'get', 'post'];
export const HEADER_KEYS = ['cookie', 'user_agent', 'authorization', 'content_type', 'accept', 'referer'];
export const PUSHPIN = '\u{1F4CC}';

const HTTP = (v) => v.source === 'get' || v.source === 'post';
const NOT_TEXT = (v) => v.source !== 'text';

// Row key -> when it shows, given { source, http_mode, credit_on }.
export const ROW_WHEN = {
  url: (v) => v.source === 'api' || HTTP(v),
  json_key: (v) => v.source === 'api' || (HTTP(v) && v.http_mode === 'json'),
  json_fields: (v) => HTTP(v) && v.http_mode === 'json',
  http_mode: HTTP,
  headers: HTTP,
  test: HTTP,
  http_match: (v) => HTTP(v) && v.http_mode === 'match',
  body: (v) => v.source === 'post',
  mysql: (v) => v.source === 'mysql',
  sticky: NOT_TEXT,
  credit_on: NOT_TEXT,
  credit_box: (v) => NOT_TEXT(v) && !!v.credit_on,
};

export function rowShown(key, v) {
  const when = ROW_WHEN[key];
  return when ? when(v) : true;
}

function text(v) {
  return v === undefined || v === null || v === false ? '' : String(v);
}

function flag(v) {
  return v === true || v === 1 || v === '1' || v === 'true';
}

export function shopCurrency(S) {
  const c = S && S.choices && S.choices.shop_currency;
  return c ? String(c) : 'PKR';
}

// A whole number from a field's text, held in [lo, hi]; `empty` when blank or unreadable.
export function wholeNumber(raw, empty, lo, hi) {
  const s = text(raw).trim();
  let n = s === '' ? NaN : Math.trunc(Number(s));
  if (!Number.isFinite(n)) n = empty;
  if (lo !== undefined && n < lo) n = lo;
  if (hi !== undefined && n > hi) n = hi;
  return n;
}

// Form values for a stored rule (null: a new rule), with the stored-rule defaults.
export function formValues(rule, currency) {
  const r = rule || {};
  const url = text(r.target_url);
  const headers = r.http_headers && typeof r.http_headers === 'object' ? r.http_headers : {};
  const h = {};
  for (const k of HEADER_KEYS) h[k] = text(headers[k]);
  const pick = (v, allowed, dflt) => (allowed.includes(v) ? v : dflt);
  return {
    emoji: rule ? text(r.emoji) || PUSHPIN : PUSHPIN,
    image: text(r.image),
    image_url: text(r.image_url),
    question: text(r.question),
    keywords: text(r.keywords),
    answer: text(r.answer),
    source: pick(r.source, SOURCES, url ? 'api' : 'text'),
    target_url: url,
    json_key: text(r.json_key),
    http_mode: pick(r.http_mode, ['full', 'json', 'match'], text(r.json_key) ? 'json' : 'full'),
    http_match: text(r.http_match),
    http_headers: h,
    http_custom_headers: text(r.http_custom_headers),
    http_body_type: pick(r.http_body_type, ['json', 'form', 'raw'], 'json'),
    http_body: text(r.http_body),
    mysql_db: text(r.mysql_db),
    mysql_table: text(r.mysql_table),
    mysql_column: text(r.mysql_column),
    mysql_match: pick(r.mysql_match, ['exact', 'contains'], 'exact'),
    mysql_show: text(r.mysql_show),
    mysql_skip: text(r.mysql_skip).split(',').map((s) => s.trim()).filter(Boolean),
    mysql_limit: r.mysql_limit === undefined || r.mysql_limit === null || r.mysql_limit === '' ? 5 : wholeNumber(r.mysql_limit, 5, 1, 50),
    mysql_counter: flag(r.mysql_counter),
    mysql_counter_text: text(r.mysql_counter_text),
    sticky: flag(r.sticky),
    credit_on: flag(r.credit_on),
    credit_cost: r.credit_cost === undefined || r.credit_cost === null || r.credit_cost === '' ? 1 : wholeNumber(r.credit_cost, 1, 0),
    credit_match: text(r.credit_match),
    parent: text(r.parent),
    submenu_stay: r.submenu_stay !== false,
    orderable: flag(r.orderable),
    qty_ask: flag(r.qty_ask),
    qty_max: r.qty_max === undefined || r.qty_max === null || r.qty_max === '' ? 20 : wholeNumber(r.qty_max, 20, 1, 99),
    price_on: flag(r.price_on),
    currency: text(r.currency) || currency,
    price: text(r.price),
    hours: {
      order_hours_on: flag(r.order_hours_on),
      order_hours_days: r.order_hours_days === undefined || r.order_hours_days === null ? '0123456' : text(r.order_hours_days),
      order_hours_from: text(r.order_hours_from) || '17:00',
      order_hours_to: text(r.order_hours_to) || '02:00',
      order_hours_tz: text(r.order_hours_tz),
    },
  };
}

// Timing values when the box was never drawn.
export const HOURS_UNDRAWN = {
  order_hours_on: false, order_hours_days: '0123456', order_hours_from: '17:00', order_hours_to: '02:00', order_hours_tz: '',
};

// The rule map sent by save_faq and test_request, from the form's raw values.
export function collectFaq(v, currency, hours) {
  const h = hours || HOURS_UNDRAWN;
  const headers = {};
  for (const k of HEADER_KEYS) headers[k] = text(v.http_headers && v.http_headers[k]);
  const cur = text(v.currency);
  return {
    emoji: text(v.emoji) || PUSHPIN,
    question: text(v.question),
    keywords: text(v.keywords),
    answer: text(v.answer),
    target_url: text(v.target_url),
    json_key: text(v.json_key),
    image: text(v.image),
    source: text(v.source) || 'text',
    mysql_db: text(v.mysql_db),
    mysql_table: text(v.mysql_table),
    mysql_column: text(v.mysql_column),
    mysql_match: text(v.mysql_match) || 'exact',
    mysql_show: text(v.mysql_show),
    mysql_skip: (v.mysql_skip || []).join(', '),
    mysql_limit: wholeNumber(v.mysql_limit, 5, 1, 50),
    mysql_counter: !!v.mysql_counter,
    mysql_counter_text: text(v.mysql_counter_text),
    sticky: !!v.sticky,
    http_mode: text(v.http_mode) || 'full',
    http_match: text(v.http_match),
    http_headers: headers,
    http_custom_headers: text(v.http_custom_headers),
    http_body_type: text(v.http_body_type) || 'json',
    http_body: text(v.http_body),
    credit_on: !!v.credit_on,
    credit_cost: wholeNumber(v.credit_cost, 0, 0),
    credit_match: text(v.credit_match),
    parent: text(v.parent),
    submenu_stay: !!v.submenu_stay,
    orderable: !!v.orderable,
    order_hours_on: !!h.order_hours_on,
    order_hours_days: text(h.order_hours_days),
    order_hours_from: text(h.order_hours_from),
    order_hours_to: text(h.order_hours_to),
    order_hours_tz: text(h.order_hours_tz),
    qty_ask: !!v.qty_ask,
    qty_max: wholeNumber(v.qty_max, 20, 1, 99),
    price_on: !!v.price_on,
    currency: cur === currency ? '' : cur,
    price: text(v.price),
  };
}

// A test needs a value when any part of the request holds {query}.
export function asksQuery(faq) {
  const parts = [faq.target_url, faq.http_body, faq.http_custom_headers];
  for (const k of HEADER_KEYS) parts.push(faq.http_headers && faq.http_headers[k]);
  return parts.some((p) => text(p).includes('{query}'));
}

// The rules file: the state's rules without their media addresses.
export function exportRules(faqs) {
  return JSON.stringify((faqs || []).map((f) => {
    const copy = { ...f };
    delete copy.image_url;
    return copy;
  }), null, 2);
}
