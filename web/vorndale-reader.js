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
    // The game's own words speak for every screen (its cursor at the focus,
    // its row of words) while the mode is on; xterm's reading of what
    // changes would speak over them (a digit, tree glyphs, a whole screen
    // again after a key that changed nothing).
    if (settings.screenReader) xtermQuiet();
    if (window.Module && Module._vorndaleScreenReader) Module._vorndaleScreenReader(settings.screenReader ? 1 : 0);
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

  // xterm's live region kept silent, and the rows of its accessibility
  // tree that hold nothing hidden, so a screen reader going through the
  // screen meets the game's lines and not dozens of blank ones.
  function xtermQuiet() {
    const accessibility = term.element && term.element.querySelector('.xterm-accessibility');
    if (!accessibility) return;
    const region = accessibility.querySelector('.live-region');
    if (region) region.setAttribute('aria-live', 'off');
    const tree = accessibility.querySelector('.xterm-accessibility-tree');
    if (!tree || tree.vorndaleWatched) return;
    tree.vorndaleWatched = true;
    const hideBlankRows = () => {
      for (const row of tree.children) {
        const blank = !row.textContent.trim();
        if (blank !== (row.getAttribute('aria-hidden') === 'true'))
          blank ? row.setAttribute('aria-hidden', 'true') : row.removeAttribute('aria-hidden');
      }
    };
    new MutationObserver(hideBlankRows).observe(tree, { childList: true, subtree: true, characterData: true });
    hideBlankRows();
  }

  // What the game says on each screen and after each key of play.
  V.narrate = (text) => {
    if (!settings.screenReader) return;
    xtermQuiet();
    narration.textContent = text;
  };
  // The language the game speaks, as the page's own (for screen readers,
  // translation, hyphenation).
  V.language = (name) => {
    document.documentElement.lang = { Polski: 'pl', Deutsch: 'de' }[name] || 'en';
  };
})(window.Vorndale = window.Vorndale || {});
