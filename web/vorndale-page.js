// The page around the game: the terminal widget and its font, the queue of
// what it delivers to the game (console/backends/web.cpp), the
// settings from the page's address, the on-screen keys, the player's worlds
// kept in the browser's storage, and downloading and uploading them.
'use strict';

(function () {
  // The terminal's theme from the game's sixteen colours, which the game
  // hands over in the terminal's order (console/palette.h) as soon as it
  // starts; it also writes them as 24-bit colour, so they are exact
  // whatever a theme says.
  function themeOf(palette) {
    const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
    const theme = { background: palette[0], foreground: palette[7], cursor: palette[7] };
    names.forEach((name, i) => {
      theme[name] = palette[i];
      theme['bright' + name[0].toUpperCase() + name.slice(1)] = palette[i + 8];
    });
    return theme;
  }

  // The font before the game asks for one, and wherever the screen it asks
  // for does not fit at the smallest readable font.
  const defaultFont = 16;
  const smallestPlayFont = 10;
  const smallestScreenshotFont = 5;
  const largestFont = 96;
  const term = new Terminal({ fontFamily: 'DejaVu Sans Mono, monospace', fontSize: defaultFont, scrollback: 100,
                              cursorBlink: false });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));
  fit.fit();
  // For tests and players' own scripts.
  window.vorndaleTerminal = term;

  // The game's window is the page: the font size the game asks for (30 in
  // play and the menus, 10 in the screenshot view) becomes the largest font
  // at which the screen it stands for fits: the play screen at the view
  // distance in force, and for the screenshot view its whole frame at a third
  // of the play font or less. Worked out again whenever the page's size
  // changes.
  //
  // Each size is tried by arithmetic on the cell's measurements, taken as
  // xterm takes them (the canvas's metrics of "W"), and xterm's font is set
  // once: setting it makes xterm measure and restyle every row, which a
  // search through sizes would do again and again. The last screen asked for
  // is kept, so that the next visit starts at the font the game will ask for.
  const screenKey = 'vorndale:screen';
  let asked = { size: 30, playColumns: 0, playRows: 0, shotColumns: 0, shotRows: 0 };
  try {
    const kept = JSON.parse(localStorage.getItem(screenKey) || 'null');
    if (kept && Object.keys(asked).every((name) => Number.isInteger(kept[name]) && kept[name] >= 0)) asked = kept;
  } catch (e) {}
  const measureContext = (() => {
    try {
      return new OffscreenCanvas(1, 1).getContext('2d');
    } catch (e) {
      return null;
    }
  })();
  // The terminal's cell at `px`, in CSS pixels, as xterm's renderer works
  // it out.
  function cellAt(px) {
    measureContext.font = `${px}px ${term.options.fontFamily}`;
    const metrics = measureContext.measureText('W');
    const dpr = window.devicePixelRatio || 1;
    const deviceWidth = metrics.width * dpr;
    const deviceHeight = Math.floor(Math.ceil((metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) * dpr) *
                                    (term.options.lineHeight || 1));
    return { width: Math.round((deviceWidth * term.cols) / dpr) / term.cols,
             height: Math.round((deviceHeight * term.rows) / dpr) / term.rows };
  }
  // The room the terminal has, as the fit addon reckons it.
  function terminalRoom() {
    const style = window.getComputedStyle(term.element.parentElement);
    const scrollbar = term.options.scrollback === 0 ? 0 : term._core.viewport.scrollBarWidth;
    return { width: Math.max(0, parseInt(style.getPropertyValue('width')) - scrollbar),
             height: parseInt(style.getPropertyValue('height')) };
  }
  // Rows and columns at `px`, without touching xterm's font where the canvas
  // can measure (xterm measures the same way then); by setting it where not.
  function cellsAt(px, room) {
    if (!measureContext) {
      term.options.fontSize = px;
      return fit.proposeDimensions();
    }
    const cell = cellAt(px);
    if (!room.height || !cell.width || !cell.height) return undefined;
    return { cols: Math.max(2, Math.floor(room.width / cell.width)), rows: Math.max(1, Math.floor(room.height / cell.height)) };
  }
  // The largest font from `low` to `high` showing columns x rows, or 0.
  function largestFitting(columns, rows, low, high, room) {
    const fits = (px) => {
      const cells = cellsAt(px, room);
      return cells && cells.cols >= columns && cells.rows >= rows;
    };
    if (high < low || !fits(low)) return 0;
    while (low < high) {
      const middle = Math.ceil((low + high) / 2);
      if (fits(middle)) low = middle;
      else high = middle - 1;
    }
    return low;
  }
  function wantedFont(room) {
    let px = defaultFont;
    if (asked.playColumns > 0)
      px = largestFitting(asked.playColumns, asked.playRows, smallestPlayFont, largestFont, room) || defaultFont;
    if (asked.size < 30 && asked.shotColumns > 0) {
      const third = Math.floor(px / 3);
      px = largestFitting(asked.shotColumns, asked.shotRows, smallestScreenshotFont, third, room) || px;
    }
    return px;
  }
  function refit() {
    showKeys(keysWanted());
    // Room for the messages above and below the game, so they never cover it.
    for (const [id, name] of [['status', '--status-height'], ['warning', '--warning-height']])
      body.style.setProperty(name, document.getElementById(id).offsetHeight + 'px');
    const px = wantedFont(terminalRoom());
    if (term.options.fontSize !== px) term.options.fontSize = px;
    fit.fit();
    window.vorndaleFont = px;
  }

  // On-screen keys: shown on touch screens, and where the page is narrower
  // than the play screen at the smallest font; the bar's Keys button shows
  // or hides them whatever the screen.
  const body = document.body;
  const keysToggle = document.getElementById('keys-toggle');
  const touchScreen = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  let keysChoice = null;
  function keysWanted() {
    if (keysChoice !== null) return keysChoice;
    if (touchScreen) return true;
    const columns = Math.max(asked.playColumns, 41);
    const cells = cellsAt(smallestPlayFont, terminalRoom());
    return !!cells && cells.cols < columns;
  }
  function showKeys(shown) {
    body.classList.toggle('keys', shown);
    keysToggle.setAttribute('aria-pressed', String(shown));
    const keys = document.getElementById('keys');
    body.style.setProperty('--keys-height', shown ? keys.offsetHeight + 'px' : '0px');
  }
  if (!touchScreen) term.focus();
  // The game has no use for Tab: it moves on to the bar and back, as on any
  // page, and the terminal is no trap for a keyboard.
  term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
  keysToggle.addEventListener('click', () => {
    keysChoice = !body.classList.contains('keys');
    refit();
  });
  // The font the game asked for last time, before the game has started;
  // the terminal stays hidden until the game draws (or says something), so
  // that nothing on the page moves when the font changes at its first screen.
  const terminalElement = document.getElementById('terminal');
  function showTerminal() {
    if (!terminalElement.classList.contains('starting')) return;
    terminalElement.classList.remove('starting');
    // A hidden terminal could not take the keyboard: it takes it now, unless
    // the player has gone to another control meanwhile.
    if (!touchScreen && (document.activeElement === document.body || !document.activeElement)) term.focus();
  }
  refit();

  // Whether xterm's screen reader mode reads out what the game writes.
  function xtermSpeaks(speaks) {
    const region = term.element.querySelector('.xterm-accessibility .live-region');
    if (region) region.setAttribute('aria-live', speaks ? 'assertive' : 'off');
  }
  term.onKey(() => xtermSpeaks(true));

  // A phone opens its keyboard only for a tap: at a typed line, the page says
  // where to tap until the keyboard is open (the terminal has the focus).
  const typeHint = document.getElementById('type-hint');
  let typingLine = false;
  function showTypeHint() {
    const wanted = touchScreen && typingLine && document.activeElement !== term.textarea;
    if (body.classList.contains('type-hint') === wanted) return;
    body.classList.toggle('type-hint', wanted);
  }
  typeHint.addEventListener('click', () => term.focus());
  term.textarea.addEventListener('focus', showTypeHint);
  term.textarea.addEventListener('blur', showTypeHint);

  // What the game has not read yet: key chunks (each one key press, or
  // pasted text), resizes and the page being hidden.
  const events = [];
  let wake = null;
  const encoder = new TextEncoder();
  function push(event) {
    events.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve(1);
    }
  }
  term.onData((data) => push({ kind: 1, bytes: encoder.encode(data) }));
  term.onResize(() => push({ kind: 2 }));
  window.addEventListener('resize', refit);
  // The page may be closed next: the game saves the open world.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') push({ kind: 3 });
  });
  window.addEventListener('pagehide', () => push({ kind: 3 }));

  // Phones' keyboards have no Escape key, which leaves a world.
  document.getElementById('escape').addEventListener('click', () => {
    push({ kind: 1, bytes: Uint8Array.of(27) });
    if (!touchScreen) term.focus();
  });
  // Watching a recording (?replay=URL, or one chosen with the Watch button
  // and carried across the reload in sessionStorage): the watcher's keys
  // take the place of the keys of play.
  const addressParams = new URLSearchParams(location.search);
  const watchKey = 'vorndale:watch';
  const watching = addressParams.has('replay') || addressParams.get('watch') === 'chosen';
  if (watching) {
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
  // An on-screen key sends the byte its keyboard key sends. It takes no
  // focus, so a phone's keyboard stays closed; a tap on the terminal opens
  // it for the game's typed lines.
  for (const button of document.querySelectorAll('#keys button')) {
    const key = button.dataset.key;
    const bytes = key === 'Escape' ? Uint8Array.of(27) : key === 'Enter' ? Uint8Array.of(13) : encoder.encode(key);
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => push({ kind: 1, bytes }));
  }

  // Messages show under the bar, whole, for a while. A warning about saving
  // (an autosave that failed, a journal that cannot be written, a full
  // storage) stands at the foot of the page as long as the game says it holds.
  const statusLine = document.getElementById('status');
  const warningLine = document.getElementById('warning');
  let statusTimer = 0;
  const status = {
    set textContent(text) {
      statusLine.textContent = text;
      refit();
      clearTimeout(statusTimer);
      if (text) {
        statusTimer = setTimeout(() => {
          statusLine.textContent = '';
          refit();
        }, 8000);
      }
    },
    get textContent() {
      return statusLine.textContent;
    },
  };
  const worlds = document.getElementById('worlds');
  const storage = window.VorndaleStorage;
  const savesFolder = storage.savesFolder;

  // The drop-down lists the worlds kept in the browser's storage, whichever
  // tab saved them.
  async function listWorlds() {
    let names = [];
    try {
      names = await storage.worldNames();
    } catch (e) {
      names = [];
    }
    const chosen = worlds.value;
    worlds.textContent = '';
    for (const name of names) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      worlds.appendChild(option);
    }
    if (chosen && names.includes(chosen)) worlds.value = chosen;
  }
  window.vorndaleListWorlds = listWorlds;
  worlds.addEventListener('focus', listWorlds);
  // Another tab stored a world or the list: the drop-down follows, and so
  // does the game's world list if it is open.
  storage.onChange(() => {
    listWorlds();
    push({ kind: 4 });
  });
  // And the drop-down follows this tab's own saves.
  storage.onStored(listWorlds);

  // The game's answer to a request to save the world in play (download).
  let saveAnswer = null;
  function askForSave() {
    return new Promise((resolve) => {
      saveAnswer = resolve;
      push({ kind: 5 });
    });
  }

  // The chosen world as it is kept. A world open in this tab is saved first,
  // between keys, so the file holds the play so far.
  async function downloadWorld(name) {
    if (!name) return 'No saved world yet.';
    const lock = storage.lockOfWorld(name);
    if (storage.holds(lock)) {
      status.textContent = 'Saving ' + name + ' before the download...';
      // The game answers between keys; a world closed meanwhile was saved
      // as it was left.
      const failure = await Promise.race([askForSave(), storage.whenFree(lock).then(() => '')]);
      saveAnswer = null;
      if (failure) return 'The world could not be saved, so it was not downloaded: ' + failure;
    }
    const bytes = await storage.fileBytes(savesFolder + '/' + name + '.txtsave');
    if (!bytes) return 'No saved world yet.';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = name + '.txtsave';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return 'Downloaded ' + name + '.';
  }
  window.vorndaleDownloadWorld = downloadWorld;
  document.getElementById('download').addEventListener('click', async () => {
    status.textContent = await downloadWorld(worlds.value);
  });

  // A world from another copy of the game joins the world list, under the
  // game's own rules for names (asked of the game itself) and never in the
  // place of another world, nor of a name a tab is making a world of.
  const nameRefusals = {
    1: 'This file name cannot be a world name: it holds a character world names may not hold.',
    2: 'This file name cannot be a world name: it is longer than a world name may be (34 bytes).',
    3: 'A saved world has this name already.',
    4: 'This file name cannot be a world name: Windows keeps it for a device.',
  };
  async function uploadWorld(fileName, bytes) {
    const name = fileName.replace(/\.txtsave$/, '');
    // Half of a UTF-16 pair has no UTF-8: the name would not be the one shown.
    if (!name.isWellFormed()) return 'This file name cannot be a world name: it is not valid text.';
    if (!Module._vorndaleUploadNameProblem) return 'The game is still loading.';
    // Called straight into the game, which is waiting for a key meanwhile:
    // it reads nothing itself, so the journal at the name is read first (a
    // byte a character, ASCII as the game writes it).
    let journal = null;
    try {
      journal = await storage.readLog('Saves/' + name + '.journal');
    } catch (e) {}
    const size = Module.lengthBytesUTF8(name) + 1;
    const text = Module._malloc(size);
    Module.stringToUTF8(name, text, size);
    let journalText = 0;
    if (journal !== null) {
      const journalSize = Module.lengthBytesUTF8(journal) + 1;
      journalText = Module._malloc(journalSize);
      Module.stringToUTF8(journal, journalText, journalSize);
    }
    const problem = Module._vorndaleUploadNameProblem(text, journalText);
    Module._free(text);
    if (journalText) Module._free(journalText);
    if (problem) return nameRefusals[problem];
    const width = parseInt(new TextDecoder().decode(bytes.subarray(0, 16)), 10);
    if (!(width >= 3 && width <= 1000000)) return 'This file does not hold a world.';
    // The world's own lock: no tab has it open, or is making a new world of
    // that name, while it is stored.
    const lock = storage.lockOfWorld(name);
    if (!(await storage.takeLock(lock))) return 'A world of this name is open, or being made, in another window.';
    try {
      // A stored save, or a listed name even without its file (whichever
      // tab saved it).
      const stored = await storage.fileBytes(savesFolder + '/' + name + '.txtsave');
      const list = await storage.fileBytes(savesFolder + '/saveslist');
      const listed = list ? new TextDecoder().decode(list).split(/\r?\n/).includes(name) : false;
      if ((stored && stored.length > 0) || listed) return nameRefusals[3];
      await storage.put(savesFolder + '/' + name + '.txtsave', bytes);
      await storage.listWorld(name);
    } catch (error) {
      return 'The world could not be kept: ' + storage.reasonOf(error);
    } finally {
      storage.releaseLock(lock);
    }
    await listWorlds();
    push({ kind: 4 });
    return 'Uploaded ' + name + '; it is in the world list.';
  }
  window.vorndaleUploadWorld = uploadWorld;
  // A button, which a keyboard reaches, opens the file chooser.
  document.getElementById('upload-button').addEventListener('click', () => document.getElementById('upload').click());
  document.getElementById('upload').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    status.textContent = await uploadWorld(file.name, new Uint8Array(await file.arrayBuffer()));
    event.target.value = '';
    if (!touchScreen) term.focus();
  });

  // The Watch dialog: the chosen world's history played back or downloaded,
  // or a recording file played. Watching starts the game again (a reload)
  // with the recording, so a world open in this tab is left first.
  const watchDialog = document.getElementById('watch-dialog');
  const watchMessage = document.getElementById('watch-message');
  // A stored recording's bytes (a byte a character in the page's logs), or null.
  async function storedRecording(name) {
    let text = null;
    try {
      text = await storage.readLog('Saves/' + name + '.recording');
    } catch (e) {}
    if (text === null) return null;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 255;
    return bytes;
  }
  function showWatchDialog() {
    const name = worlds.value;
    for (const id of ['watch-world', 'download-recording']) {
      const button = document.getElementById(id);
      button.querySelector('.world-name').textContent = name || 'the chosen world';
      button.disabled = !name;
    }
    watchMessage.textContent = name ? '' : 'No saved world yet: a recording file can be watched.';
    watchDialog.showModal();
  }
  function watchBytes(bytes) {
    if (storage.holdsAnyWorld())
      return 'A world is open in this window: leave it (Esc) first, then watch.';
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    try {
      sessionStorage.setItem(watchKey, btoa(text));
    } catch (e) {
      return 'This recording is too large to watch in the browser (' + storage.reasonOf(e) + ').';
    }
    location.assign(location.pathname + '?watch=chosen');
    return '';
  }
  window.vorndaleWatchBytes = watchBytes;
  document.getElementById('watch').addEventListener('click', () => {
    listWorlds().then(showWatchDialog);
  });
  document.getElementById('watch-close').addEventListener('click', () => watchDialog.close());
  watchDialog.addEventListener('close', () => {
    if (!touchScreen) term.focus();
  });
  document.getElementById('watch-world').addEventListener('click', async () => {
    const bytes = await storedRecording(worlds.value);
    watchMessage.textContent = bytes ? watchBytes(bytes) : 'This world has no recording yet.';
  });
  async function downloadRecording(name) {
    const bytes = await storedRecording(name);
    if (!bytes) return 'This world has no recording yet.';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = name + '.recording';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return 'Downloaded the recording of ' + name + '.';
  }
  window.vorndaleDownloadRecording = downloadRecording;
  document.getElementById('download-recording').addEventListener('click', async () => {
    watchMessage.textContent = await downloadRecording(worlds.value);
  });
  document.getElementById('watch-file').addEventListener('click', () => document.getElementById('watch-upload').click());
  document.getElementById('watch-upload').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    watchMessage.textContent = watchBytes(new Uint8Array(await file.arrayBuffer()));
    event.target.value = '';
  });

  // The recording to watch, written where the game reads it; null when it
  // cannot be had (and the reason is on the page).
  const watchedFile = '/tmp/watched.recording';
  async function recordingToWatch() {
    if (addressParams.has('replay')) {
      const address = addressParams.get('replay');
      try {
        const response = await fetch(address);
        if (!response.ok) throw new Error('the server answered ' + response.status);
        return new Uint8Array(await response.arrayBuffer());
      } catch (error) {
        throw new Error('The recording ' + address + ' could not be fetched: ' + error.message + '.');
      }
    }
    const kept = sessionStorage.getItem(watchKey);
    if (kept === null) throw new Error('The recording chosen to watch is no longer here.');
    const text = atob(kept);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  // Once watching is over, the page is the game again.
  function stopWatching(status) {
    try {
      sessionStorage.removeItem(watchKey);
    } catch (e) {}
    const back = () => location.replace(location.pathname);
    if (status === 0) {
      back();
      return;
    }
    showTerminal();
    term.write('\x1b[0m\r\n\r\nPress any key to go back to the game.');
    term.onData(back);
    for (const button of document.querySelectorAll('#keys button')) button.addEventListener('click', back);
  }

  // The page's own settings, from the address (?screen-reader=1,
  // ?contrast=high) or the bar, kept for the next visit: xterm's screen
  // reader mode (the game's screens read out, and the narration after each
  // key of play), and a least contrast of 4.5 between every colour and its
  // background (by default the game's colours are exactly its own).
  const pageSettingsKey = 'vorndale:page-settings';
  const pageSettings = (() => {
    let kept = {};
    try {
      kept = JSON.parse(localStorage.getItem(pageSettingsKey) || '{}') || {};
    } catch (e) {
      kept = {};
    }
    const params = new URLSearchParams(location.search);
    if (params.has('screen-reader')) kept.screenReader = !['0', 'off', 'false'].includes(params.get('screen-reader'));
    if (params.has('contrast')) kept.highContrast = params.get('contrast') === 'high';
    return { screenReader: kept.screenReader === true, highContrast: kept.highContrast === true };
  })();
  const narration = document.getElementById('narration');
  function applyPageSettings() {
    term.options.screenReaderMode = pageSettings.screenReader;
    term.options.minimumContrastRatio = pageSettings.highContrast ? 4.5 : 1;
    document.getElementById('reader-toggle').setAttribute('aria-pressed', String(pageSettings.screenReader));
    document.getElementById('contrast-toggle').setAttribute('aria-pressed', String(pageSettings.highContrast));
    if (!pageSettings.screenReader) narration.textContent = '';
    try {
      localStorage.setItem(pageSettingsKey, JSON.stringify(pageSettings));
    } catch (e) {}
  }
  applyPageSettings();
  for (const [id, name] of [['reader-toggle', 'screenReader'], ['contrast-toggle', 'highContrast']]) {
    document.getElementById(id).addEventListener('click', () => {
      pageSettings[name] = !pageSettings[name];
      applyPageSettings();
    });
  }

  // Settings from the page's address, as the command line gives them:
  // ?language=Deutsch&view-distance=fit&autosave=60. An address without any
  // takes those of the last one that had them.
  const settingNames = ['language', 'view-distance', 'autosave'];
  const settingsKey = 'vorndale:settings';
  function chosenSettings() {
    const params = new URLSearchParams(location.search);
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
  const gameArguments = settingNames.filter((name) => name in settings).map((name) => `--${name}=${settings[name]}`);

  // The service worker keeps the page's files for offline play. It is
  // registered once the game has drawn, so that on a first visit its
  // downloads do not compete with the game's own, and it takes the files this
  // visit fetched from the browser's cache.
  let workerRegistered = false;
  function registerWorker() {
    if (workerRegistered || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
    workerRegistered = true;
    setTimeout(() => navigator.serviceWorker.register('sw.js').catch(() => {}), 0);
  }

  // The game is over: said once, whether the runtime ended (a refused
  // command line) or the game told the page (after its waits, main returns
  // when the runtime no longer ends by itself).
  function gameEnded(status) {
    if (window.vorndaleEnded) return;
    window.vorndaleEnded = true;
    if (watching) {
      stopWatching(status);
      return;
    }
    // Settings the game refused are not kept for the next visit.
    if (status === 2) {
      try {
        localStorage.removeItem(settingsKey);
      } catch (e) {}
    }
    showTerminal();
    term.write('\x1b[0m\x1b[?25h\r\n\r\nThe game has ended. Reload the page to play again.');
  }

  window.Module = {
    preRun: [function () {
      // The player's data directory: the files kept in the browser's
      // storage, in this tab's memory.
      if (watching) {
        // Watching touches no world: the recording is all it reads.
        Module.addRunDependency('vorndale-recording');
        recordingToWatch().then((bytes) => {
          Module.FS.writeFile(watchedFile, bytes);
          Module.removeRunDependency('vorndale-recording');
        }).catch((error) => {
          showTerminal();
          term.write('\x1b[91m' + error.message + '\x1b[0m');
          gameEnded(1);
        });
        return;
      }
      Module.addRunDependency('vorndale-worlds');
      storage.loadAll(Module.FS).catch((error) => {
        status.textContent = 'The browser\'s storage cannot be read (' + storage.reasonOf(error) +
                             '): worlds saved now may not be kept.';
      }).finally(() => Module.removeRunDependency('vorndale-worlds'));
    }],
    vorndaleStorage: storage,
    // The WebAssembly the page's head began compiling; where that failed (a
    // server that does not call it application/wasm), compiled from its
    // bytes.
    instantiateWasm(imports, receive) {
      const wasm = window.vorndaleWasm || Promise.reject(new Error('not started'));
      wasm.catch(() => fetch('vorndale.wasm', { credentials: 'same-origin' }).then((response) => {
        if (!response.ok) throw new Error('vorndale.wasm: ' + response.status);
        return response.arrayBuffer();
      }).then((bytes) => WebAssembly.compile(bytes)))
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => {
            showTerminal();
            term.write('\x1b[91mThe game could not be loaded (' + error.message + '). Reload the page to try again.\x1b[0m');
          });
      return {};
    },
    onRuntimeInitialized: function () {
      listWorlds();
      // Watched in the language the player plays in.
      const language = gameArguments.filter((argument) => argument.startsWith('--language='));
      Module.callMain(watching ? ['--replay', watchedFile, ...language] : gameArguments);
    },
    onExit: (status) => gameEnded(status),
    print: (text) => console.log(text),
    // What the game says on its error stream (a refused setting, above all)
    // is for the player: on the page, in red.
    printErr: (text) => {
      console.error(text);
      showTerminal();
      term.write('\x1b[0m\x1b[91m' + text.replace(/\n/g, '\r\n') + '\x1b[0m\r\n');
    },
    vorndale: {
      waitForInput(timeoutMs) {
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
      },
      // The next event, with at most `most` bytes of a key chunk (the rest
      // stays first in the queue).
      takeInput(most) {
        if (!events.length) return null;
        const event = events[0];
        if (event.kind === 1 && event.bytes.length > most) {
          events[0] = { kind: 1, bytes: event.bytes.subarray(most) };
          return { kind: 1, bytes: event.bytes.subarray(0, most) };
        }
        events.shift();
        return event;
      },
      fitFont(size, playColumns, playRows, shotColumns, shotRows) {
        asked = { size, playColumns, playRows, shotColumns, shotRows };
        try {
          localStorage.setItem(screenKey, JSON.stringify(asked));
        } catch (e) {}
        refit();
      },
      discardKeys() {
        for (let i = events.length - 1; i >= 0; --i) if (events[i].kind === 1) events.splice(i, 1);
      },
      ended(status) {
        gameEnded(status);
      },
      write(text) {
        showTerminal();
        registerWorker();
        term.write(text);
      },
      // The game's sixteen colours, "#rrggbb" in the terminal's order.
      palette(colours) {
        term.options.theme = themeOf(colours.split(','));
      },
      // The answer to a save the page asked for: empty, or why it failed.
      saveAnswered(failure) {
        if (saveAnswer) saveAnswer(failure);
      },
      // A warning about saving, or none.
      warning(text) {
        warningLine.textContent = text;
        refit();
      },
      // The game reads a typed line, or has read it.
      typing(on) {
        typingLine = !!on;
        showTypeHint();
      },
      // After each key of play, for a screen reader: where the player is and
      // what is around.
      narrate(text) {
        if (!pageSettings.screenReader) return;
        narration.textContent = text;
        // The frame that follows a key of play changes a few cells of the
        // world and the header; xterm would read those out (a digit, tree
        // glyphs) over the narration, which says what they mean. Its reading
        // comes back with the next key, for whatever screen that key opens
        // (the help, a prompt, the menus).
        xtermSpeaks(false);
      },
      // The language the game speaks, as the page's own (for screen
      // readers, translation, hyphenation).
      language(name) {
        document.documentElement.lang = { Polski: 'pl', Deutsch: 'de' }[name] || 'en';
      },
      rows() {
        return term.rows;
      },
      columns() {
        return term.cols;
      },
    },
  };
})();
