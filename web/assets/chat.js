// The customer chat page: login with a WhatsApp code, then the chat with the bot.
// Every text reaches the page through textContent; nothing is parsed as markup.
// This entry ties the parts in chat/ together and starts the page.
import { app, setApp, ui } from './chat/state.js';
import { onStatus } from './chat/api.js';
import { answered, poll } from './chat/poll.js';
import { onChoose } from './chat/messages.js';
import { sendText } from './chat/send.js';
import { start } from './chat/login.js';

// What the lower parts call back into, handed in here: they cannot import it.
onStatus(answered);
onChoose(sendText);

document.addEventListener('DOMContentLoaded', function () {
  setApp(document.getElementById('app'));
  if (!app) return;
  app.classList.add('app');
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden && ui.list && ui.list.isConnected) poll();
  });
  start();
});
