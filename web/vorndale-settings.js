// The page's settings, all from its address or kept from the last visit:
// the game's own (?language=Deutsch&view-distance=fit&autosave=60, as the
// command line gives them), the page's (?screen-reader=1, ?contrast=high, or
// the bar's toggles), and whether the page is watching a recording
// (?replay=URL, or one chosen with the Watch button and carried across the
// reload in sessionStorage).
'use strict';

(function (V) {
  const params = new URLSearchParams(location.search);

  // An address without any of the game's settings takes those of the last
  // one that had them.
  const settingNames = ['language', 'view-distance', 'autosave'];
  const settingsKey = 'vorndale:settings';
  function chosenSettings() {
    const fromAddress = {};
    for (const name of settingNames) if (params.has(name)) fromAddress[name] = params.get(name);
    try {
      if (Object.keys(fromAddress).length) {
        localStorage.setItem(settingsKey, JSON.stringify(fromAddress));
        return fromAddress;
      }
      const kept = JSON.parse(localStorage.getItem(settingsKey) || '{}');
      const settings = {};
      for (const name of settingNames) if (typeof kept[name] === 'string') settings[name] = kept[name];
      return settings;
    } catch (e) {
      return fromAddress;
    }
  }
  const settings = chosenSettings();
  V.gameArguments = settingNames.filter((name) => name in settings).map((name) => `--${name}=${settings[name]}`);
  // ?arrow-keys=1: the arrows walk and move through the menus.
  if (['1', 'on', 'true'].includes(params.get('arrow-keys'))) V.gameArguments.push('--arrow-keys');
  // ?glyphs=1 (or =ascii): every block in two characters of its own, so no
  // block needs its colour to be told apart.
  if (['1', 'on', 'true'].includes(params.get('glyphs'))) V.gameArguments.push('--glyphs');
  if (params.get('glyphs') === 'ascii') V.gameArguments.push('--glyphs=ascii');
  // Settings the game refused are not kept for the next visit.
  V.forgetGameSettings = () => {
    try {
      localStorage.removeItem(settingsKey);
    } catch (e) {}
  };

  // The page's own: xterm's screen reader mode (the game's screens read out,
  // and the narration after each key of play), and a least contrast of 4.5
  // between every colour and its background (by default the game's colours
  // are exactly its own).
  const pageSettingsKey = 'vorndale:page-settings';
  V.pageSettings = (() => {
    let kept = {};
    try {
      kept = JSON.parse(localStorage.getItem(pageSettingsKey) || '{}') || {};
    } catch (e) {
      kept = {};
    }
    if (params.has('screen-reader')) kept.screenReader = !['0', 'off', 'false'].includes(params.get('screen-reader'));
    if (params.has('contrast')) kept.highContrast = params.get('contrast') === 'high';
    return { screenReader: kept.screenReader === true, highContrast: kept.highContrast === true };
  })();
  V.keepPageSettings = () => {
    try {
      localStorage.setItem(pageSettingsKey, JSON.stringify(V.pageSettings));
    } catch (e) {}
  };

  // Watching: the watcher's keys take the place of the keys of play.
  V.replayAddress = params.get('replay');
  V.watchKey = 'vorndale:watch';
  V.watching = params.has('replay') || params.get('watch') === 'chosen';
})(window.Vorndale = window.Vorndale || {});
