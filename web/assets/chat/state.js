// The chat page's shared state: its texts, what the server says of the visitor,
// the page's root and the chat screen's parts. The start (login.js) sets them.
import { fillText } from './format.js';

let T = {};
export let me = null;
export let app = null;
export const ui = {}; // the chat screen's parts

export function setTexts(table) {
  T = table;
}

export function setMe(info) {
  me = info;
}

export function setApp(node) {
  app = node;
}

export function t(key, values) {
  return fillText(T, key, values);
}
