// The page around the game: the terminal widget, the queue of what it
// delivers to the game (console/terminal_backend_web.cpp), the player's
// worlds kept in the browser's storage, and downloading and uploading them.
'use strict';

(function () {
  // The console's sixteen colours; the game also writes them as 24-bit
  // colour, so they are exact whatever a theme says.
  const palette = ['#000000', '#000080', '#008000', '#008080', '#800000', '#800080', '#808000', '#c0c0c0',
                   '#808080', '#0000ff', '#00ff00', '#00ffff', '#ff0000', '#ff00ff', '#ffff00', '#ffffff'];
  const names = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'yellow', 'white'];
  const theme = { background: palette[0], foreground: palette[7], cursor: palette[7] };
  names.forEach((name, i) => {
    theme[name] = palette[[0, 4, 2, 6, 1, 5, 3, 7][i]];
    theme['bright' + name[0].toUpperCase() + name.slice(1)] = palette[[0, 4, 2, 6, 1, 5, 3, 7][i] + 8];
  });

  const term = new Terminal({ fontFamily: 'DejaVu Sans Mono, monospace', fontSize: 16, scrollback: 100,
                              theme, cursorBlink: false });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));
  fit.fit();
  term.focus();
  // For tests and players' own scripts.
  window.vorndaleTerminal = term;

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
  window.addEventListener('resize', () => fit.fit());
  // The page may be closed next: the game saves the open world.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') push({ kind: 3 });
  });
  window.addEventListener('pagehide', () => push({ kind: 3 }));

  // Phones' keyboards have no Escape key, which leaves a world.
  document.getElementById('escape').addEventListener('click', () => {
    push({ kind: 1, bytes: Uint8Array.of(27) });
    term.focus();
  });

  const status = document.getElementById('status');
  const worlds = document.getElementById('worlds');
  const savesFolder = '/vorndale/Saves';

  function savedWorlds() {
    try {
      return Module.FS.readdir(savesFolder).filter((f) => f.endsWith('.txtsave')).map((f) => f.slice(0, -8)).sort();
    } catch (e) {
      return [];
    }
  }
  function listWorlds() {
    const chosen = worlds.value;
    worlds.textContent = '';
    for (const name of savedWorlds()) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      worlds.appendChild(option);
    }
    if (chosen) worlds.value = chosen;
  }
  worlds.addEventListener('focus', listWorlds);
  worlds.addEventListener('mousedown', listWorlds);

  function persist() {
    return new Promise((resolve) => Module.FS.syncfs(false, (err) => resolve(!err)));
  }

  document.getElementById('download').addEventListener('click', () => {
    listWorlds();
    const name = worlds.value;
    if (!name) {
      status.textContent = 'No saved world yet.';
      return;
    }
    const bytes = Module.FS.readFile(savesFolder + '/' + name + '.txtsave');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = name + '.txtsave';
    document.body.appendChild(link);
    link.click();
    link.remove();
    status.textContent = 'Downloaded ' + name + '.';
  });

  // A world from another copy of the game joins the world list, under the
  // game's own rules for names (asked of the game itself) and never in the
  // place of another world.
  const nameRefusals = {
    1: 'This file name cannot be a world name: it holds a character world names may not hold.',
    2: 'This file name cannot be a world name: it is longer than a world name may be (34 columns).',
    3: 'A saved world has this name already.',
  };
  async function uploadWorld(fileName, bytes) {
    const name = fileName.replace(/\.txtsave$/, '');
    // Half of a UTF-16 pair has no UTF-8: the name would not be the one shown.
    if (!name.isWellFormed()) return 'This file name cannot be a world name: it is not valid text.';
    if (!Module._vorndaleUploadNameProblem) return 'The game is still loading.';
    // Called straight into the game, which is waiting for a key meanwhile.
    const size = Module.lengthBytesUTF8(name) + 1;
    const text = Module._malloc(size);
    Module.stringToUTF8(name, text, size);
    const problem = Module._vorndaleUploadNameProblem(text);
    Module._free(text);
    if (problem) return nameRefusals[problem];
    const width = parseInt(new TextDecoder().decode(bytes.subarray(0, 16)), 10);
    if (!(width >= 3 && width <= 1000000)) return 'This file does not hold a world.';
    Module.FS.writeFile(savesFolder + '/' + name + '.txtsave', bytes);
    let list = '';
    try {
      list = Module.FS.readFile(savesFolder + '/saveslist', { encoding: 'utf8' });
    } catch (e) {
      list = '';
    }
    if (!list.split(/\r?\n/).includes(name)) Module.FS.writeFile(savesFolder + '/saveslist', list + '\n' + name);
    await persist();
    listWorlds();
    return 'Uploaded ' + name + '; it is in the world list.';
  }
  window.vorndaleUploadWorld = uploadWorld;
  document.getElementById('upload').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    status.textContent = await uploadWorld(file.name, new Uint8Array(await file.arrayBuffer()));
    event.target.value = '';
    term.focus();
  });

  window.Module = {
    preRun: [function () {
      // The player's data directory lives in the browser's storage.
      Module.FS.mkdir('/vorndale');
      Module.FS.mount(IDBFS, {}, "/vorndale");
      Module.addRunDependency('vorndale-worlds');
      Module.FS.syncfs(true, () => Module.removeRunDependency('vorndale-worlds'));
    }],
    onRuntimeInitialized: function () {
      listWorlds();
      Module.callMain([]);
    },
    onExit: function () {
      term.write('\x1b[0m\x1b[?25h\r\n\r\nThe game has ended. Reload the page to play again.');
      persist();
      window.vorndaleEnded = true;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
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
      discardKeys() {
        for (let i = events.length - 1; i >= 0; --i) if (events[i].kind === 1) events.splice(i, 1);
      },
      write(text) {
        term.write(text);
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
