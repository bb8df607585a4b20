// The service worker keeps the page's files for offline play. It is
// registered once the game has drawn, so that on a first visit its downloads
// do not compete with the game's own, and it takes the files this visit
// fetched from the browser's cache.
'use strict';

(function (V) {
  let registered = false;
  V.registerWorker = () => {
    if (registered || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
    registered = true;
    setTimeout(() => navigator.serviceWorker.register('sw.js').catch(() => {}), 0);
  };
})(window.Vorndale = window.Vorndale || {});
