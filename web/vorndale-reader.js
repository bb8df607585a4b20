// For screen readers and players who need more contrast: the page's
// settings applied (vorndale-settings.js) and toggled from the bar, the
// narration after each key of play, and the language the game speaks as the
// page's own.
'use strict';

(function (V) {
  const term = V.term;
  const settings = V.pageSettings;
  const narration = document.getElementById('narration');
  function apply() {
    term.options.screenReaderMode = settings.screenReader;
    term.options.minimumContrastRatio = settings.highContrast ? 4.5 : 1;
    document.getElementById('reader-toggle').setAttribute('aria-pressed', String(settings.screenReader));
    document.getElementById('contrast-toggle').setAttribute('aria-pressed', String(settings.highContrast));
    if (!settings.screenReader) narration.textContent = '';
    V.keepPageSettings();
  }
  apply();
  for (const [id, name] of [['reader-toggle', 'screenReader'], ['contrast-toggle', 'highContrast']]) {
    document.getElementById(id).addEventListener('click', () => {
      settings[name] = !settings[name];
      apply();
      V.backToGame();
    });
  }

  // Whether xterm's screen reader mode reads out what the game writes.
  function xtermSpeaks(speaks) {
    const region = term.element.querySelector('.xterm-accessibility .live-region');
    if (region) region.setAttribute('aria-live', speaks ? 'assertive' : 'off');
  }
  term.onKey(() => xtermSpeaks(true));

  // After each key of play: where the player is and what is around.
  V.narrate = (text) => {
    if (!settings.screenReader) return;
    narration.textContent = text;
    // The frame that follows a key of play changes a few cells of the world
    // and the header; xterm would read those out (a digit, tree glyphs) over
    // the narration, which says what they mean. Its reading comes back with
    // the next key, for whatever screen that key opens (the help, a prompt,
    // the menus).
    xtermSpeaks(false);
  };
  // The language the game speaks, as the page's own (for screen readers,
  // translation, hyphenation).
  V.language = (name) => {
    document.documentElement.lang = { Polski: 'pl', Deutsch: 'de' }[name] || 'en';
  };
})(window.Vorndale = window.Vorndale || {});
