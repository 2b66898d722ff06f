// The admin panel's script: builds the page in the browser.
'use strict';
document.addEventListener('DOMContentLoaded', function () {
  var app = document.getElementById('app');
  if (app) app.setAttribute('data-ready', '1');
});
