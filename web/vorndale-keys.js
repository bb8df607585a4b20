// The keyboard and the keys on the screen. On-screen keys show on touch
// screens, and where the page is narrower than the play screen at the
// smallest font; the bar's Keys button shows or hides them whatever the
// screen. An on-screen key sends the byte its keyboard key sends and takes no
// focus, so a phone's keyboard stays closed; a tap on the terminal opens it
// for the game's typed lines.
'use strict';

(function (V) {
  const term = V.term;
  const body = document.body;
  const keysToggle = document.getElementById('keys-toggle');
  let keysChoice = null;
  function keysWanted() {
    if (keysChoice !== null) return keysChoice;
    if (V.touchScreen) return true;
    const columns = Math.max(V.askedScreen().playColumns, 41);
    const cells = V.cellsAt(V.smallestPlayFont, V.terminalRoom());
    return !!cells && cells.cols < columns;
  }
  V.beforeRefit(() => {
    const shown = keysWanted();
    body.classList.toggle('keys', shown);
    keysToggle.setAttribute('aria-pressed', String(shown));
    const keys = document.getElementById('keys');
    body.style.setProperty('--keys-height', shown ? keys.offsetHeight + 'px' : '0px');
  });
  V.backToGame();
  // The game has no use for Tab: it moves on to the bar and back, as on any
  // page, and the terminal is no trap for a keyboard. From the terminal it
  // goes to the next control that can be seen (the on-screen keys when
  // they show, otherwise round to the bar), never to the page itself.
  function visibleStops() {
    return [...document.querySelectorAll('button, select, textarea, [tabindex]:not([tabindex="-1"])')].filter(
      (element) => !element.disabled && element.getClientRects().length > 0 &&
                   getComputedStyle(element).visibility !== 'hidden' && !element.closest('dialog:not([open])'));
  }
  term.attachCustomKeyEventHandler((event) => {
    if (event.key !== 'Tab') return true;
    if (event.type === 'keydown') {
      event.preventDefault();
      const stops = visibleStops();
      const here = stops.indexOf(term.textarea);
      const next = stops[(here + (event.shiftKey ? stops.length - 1 : 1)) % stops.length];
      if (next && next !== term.textarea) next.focus();
    }
    return false;
  });
  // A focus that came by the keyboard shows on the terminal too.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Tab') body.classList.add('keyboard-focus');
  });
  document.addEventListener('pointerdown', () => body.classList.remove('keyboard-focus'));
  keysToggle.addEventListener('click', () => {
    keysChoice = !body.classList.contains('keys');
    V.refit();
    V.backToGame();
  });

  // A phone opens its keyboard only for a tap: at a typed line, the page says
  // where to tap until the keyboard is open (the terminal has the focus).
  const typeHint = document.getElementById('type-hint');
  let typingLine = false;
  function showTypeHint() {
    const wanted = V.touchScreen && typingLine && document.activeElement !== term.textarea;
    if (body.classList.contains('type-hint') === wanted) return;
    body.classList.toggle('type-hint', wanted);
  }
  typeHint.addEventListener('click', () => term.focus());
  term.textarea.addEventListener('focus', showTypeHint);
  term.textarea.addEventListener('blur', showTypeHint);
  // The game reads a typed line, or has read it.
  V.typing = (on) => {
    typingLine = !!on;
    showTypeHint();
  };

  // Phones' keyboards have no Escape key, which leaves a world.
  document.getElementById('escape').addEventListener('click', () => {
    V.push({ kind: 1, bytes: Uint8Array.of(27) });
    V.backToGame();
  });
  // Watching a recording, the watcher's keys take the place of the keys of
  // play.
  if (V.watching) {
    const keys = document.getElementById('keys');
    keys.setAttribute('aria-label', 'Keys for watching');
    keys.textContent = '';
    const row = document.createElement('div');
    row.className = 'watching';
    for (const [key, label] of [[' ', 'Pause'], ['-', 'Slower'], ['+', 'Faster'], ['.', 'Step'], ['q', 'Quit']]) {
      const button = document.createElement('button');
      button.dataset.key = key;
      button.textContent = label;
      row.appendChild(button);
    }
    keys.appendChild(row);
  }
  for (const button of document.querySelectorAll('#keys button')) {
    const bytes = V.keyBytes(button.dataset.key);
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => V.push({ kind: 1, bytes }));
  }
})(window.Vorndale = window.Vorndale || {});
