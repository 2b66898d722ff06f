// The admin panel's live state: the texts, the chosen account's last state, the
// session's CSRF token, the chosen account, the page shown, the pages built and the
// emoji groups. Only the shell sets them; the rest read them as live bindings.
import { tr } from './text.js';

export let T = {};
export let S = null;
export let CSRF = '';
export let ACC = '';
export let current = 0;
export let built = {};
export let EMOJI = null;

export function setTexts(v) {
  T = v;
}
export function setState(v) {
  S = v;
}
export function setCsrf(v) {
  CSRF = v;
}
export function setAcc(v) {
  ACC = v;
}
export function setCurrent(v) {
  current = v;
}
export function setBuilt(v) {
  built = v;
}
export function setEmoji(v) {
  EMOJI = v;
}

export function t(key, vals) {
  return tr(T, key, vals);
}
