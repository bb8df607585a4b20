// What the game has not read yet (console/backends/web.cpp takes it): key
// chunks (kind 1: each one key press, or pasted text), resizes (2), the page
// being hidden (3), another tab storing a world (4) and the page asking for
// the world in play to be saved (5).
'use strict';

(function (V) {
  const term = V.term;
  const events = [];
  let wake = null;
  const encoder = new TextEncoder();
  V.push = (event) => {
    events.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve(1);
    }
  };
  // The bytes the keyboard's key sends.
  V.keyBytes = (key) => (key === 'Escape' ? Uint8Array.of(27) : key === 'Enter' ? Uint8Array.of(13) : encoder.encode(key));
  term.onData((data) => V.push({ kind: 1, bytes: encoder.encode(data) }));
  term.onResize(() => V.push({ kind: 2 }));
  // The page may be closed next: the game saves the open world.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') V.push({ kind: 3 });
  });
  window.addEventListener('pagehide', () => V.push({ kind: 3 }));

  // 1 once an event is there, 0 when `timeoutMs` (if not negative) passed first.
  V.waitForInput = (timeoutMs) => {
    if (events.length) return Promise.resolve(1);
    return new Promise((resolve) => {
      wake = resolve;
      if (timeoutMs >= 0) {
        setTimeout(() => {
          if (wake === resolve) {
            wake = null;
            resolve(0);
          }
        }, timeoutMs);
      }
    });
  };
  // The next event, with at most `most` bytes of a key chunk (the rest stays
  // first in the queue).
  V.takeInput = (most) => {
    if (!events.length) return null;
    const event = events[0];
    if (event.kind === 1 && event.bytes.length > most) {
      events[0] = { kind: 1, bytes: event.bytes.subarray(most) };
      return { kind: 1, bytes: event.bytes.subarray(0, most) };
    }
    events.shift();
    return event;
  };
  // Keys typed ahead are forgotten; the other events stay.
  V.discardKeys = () => {
    for (let i = events.length - 1; i >= 0; --i) if (events[i].kind === 1) events.splice(i, 1);
  };
})(window.Vorndale = window.Vorndale || {});
