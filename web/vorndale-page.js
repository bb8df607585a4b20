// The page's start: the game's runtime (window.Module) with the player's
// worlds loaded from the browser's storage, or a recording to watch; what
// the game calls on the page; and the page once the game has ended. The
// page's other parts are modules of their own (vorndale-*.js), loaded
// before this one.
'use strict';

(function (V) {
  const storage = window.VorndaleStorage;
  // The recording to watch, written where the game reads it; null when it
  // cannot be had (and the reason is on the page).
  const watchedFile = '/tmp/watched.recording';
  async function recordingToWatch() {
    if (V.replayAddress !== null) {
      const address = V.replayAddress;
      try {
        const response = await fetch(address);
        if (!response.ok) throw new Error('the server answered ' + response.status);
        return new Uint8Array(await response.arrayBuffer());
      } catch (error) {
        throw new Error('The recording ' + address + ' could not be fetched: ' + error.message + '.');
      }
    }
    const kept = sessionStorage.getItem(V.watchKey);
    if (kept === null) throw new Error('The recording chosen to watch is no longer here.');
    const text = atob(kept);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  // Once watching is over, the page is the game again.
  function stopWatching(status) {
    try {
      sessionStorage.removeItem(V.watchKey);
    } catch (e) {}
    const back = () => location.replace(location.pathname);
    if (status === 0) {
      back();
      return;
    }
    V.showTerminal();
    V.term.write('\x1b[0m\r\n\r\nPress any key to go back to the game.');
    V.term.onData(back);
    for (const button of document.querySelectorAll('#keys button')) button.addEventListener('click', back);
  }

  // The game is over: said once, whether the runtime ended (a refused
  // command line) or the game told the page (after its waits, main returns
  // when the runtime no longer ends by itself).
  function gameEnded(status) {
    if (window.vorndaleEnded) return;
    window.vorndaleEnded = true;
    if (V.watching) {
      stopWatching(status);
      return;
    }
    if (status === 2) V.forgetGameSettings();
    V.showTerminal();
    V.term.write('\x1b[0m\x1b[?25h\r\n\r\nThe game has ended. Reload the page to play again.');
  }

  window.Module = {
    preRun: [function () {
      // The player's data directory: the files kept in the browser's
      // storage, in this tab's memory.
      if (V.watching) {
        // Watching touches no world: the recording is all it reads.
        Module.addRunDependency('vorndale-recording');
        recordingToWatch().then((bytes) => {
          Module.FS.writeFile(watchedFile, bytes);
          Module.removeRunDependency('vorndale-recording');
        }).catch((error) => {
          V.showTerminal();
          V.term.write('\x1b[91m' + error.message + '\x1b[0m');
          gameEnded(1);
        });
        return;
      }
      Module.addRunDependency('vorndale-worlds');
      storage.loadAll(Module.FS).catch((error) => {
        V.status.textContent = 'The browser\'s storage cannot be read (' + storage.reasonOf(error) +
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
            V.showTerminal();
            V.term.write('\x1b[91mThe game could not be loaded (' + error.message + '). Reload the page to try again.\x1b[0m');
          });
      return {};
    },
    onRuntimeInitialized: function () {
      V.listWorlds();
      // Watched in the language the player plays in.
      const language = V.gameArguments.filter((argument) => argument.startsWith('--language='));
      // The page's screen reader setting: the game's cursor at the focus and
      // its words, which the page's live region speaks.
      const reader = V.pageSettings.screenReader ? ['--screen-reader'] : [];
      Module.callMain(V.watching ? ['--replay', watchedFile, ...language] : [...V.gameArguments, ...reader]);
    },
    onExit: (status) => gameEnded(status),
    print: (text) => console.log(text),
    // What the game says on its error stream (a refused setting, above all)
    // is for the player: on the page, in red.
    printErr: (text) => {
      console.error(text);
      V.showTerminal();
      V.term.write('\x1b[0m\x1b[91m' + text.replace(/\n/g, '\r\n') + '\x1b[0m\r\n');
    },
    // What the game calls (console/backends/web.cpp).
    vorndale: {
      waitForInput: V.waitForInput,
      takeInput: V.takeInput,
      discardKeys: V.discardKeys,
      fitFont: V.askScreen,
      ended: gameEnded,
      write(text) {
        V.showTerminal();
        V.registerWorker();
        V.term.write(text);
      },
      // The game's sixteen colours, "#rrggbb" in the terminal's order.
      palette: (colours) => V.setPalette(colours.split(',')),
      saveAnswered: V.saveAnswered,
      warning: V.warning,
      typing: V.typing,
      narrate: V.narrate,
      language: V.language,
      rows: () => V.term.rows,
      columns: () => V.term.cols,
    },
  };
  V.refit();
})(window.Vorndale = window.Vorndale || {});
