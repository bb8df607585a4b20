// The bar above the game and its dialogs: the worlds kept in the browser's
// storage, downloading and uploading them, the Watch dialog, and the
// messages under the bar and at the page's foot.
'use strict';

(function (V) {
  // Messages show under the bar, whole, for a while. A warning about saving
  // (an autosave that failed, a journal that cannot be written, a full
  // storage) stands at the foot of the page as long as the game says it holds.
  const statusLine = document.getElementById('status');
  const warningLine = document.getElementById('warning');
  V.warning = (text) => {
    warningLine.textContent = text;
    V.refit();
  };
  let statusTimer = 0;
  const status = V.status = {
    set textContent(text) {
      statusLine.textContent = text;
      V.refit();
      clearTimeout(statusTimer);
      if (text) {
        statusTimer = setTimeout(() => {
          statusLine.textContent = '';
          V.refit();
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
  window.vorndaleListWorlds = V.listWorlds = listWorlds;
  worlds.addEventListener('focus', listWorlds);
  // Another tab stored a world or the list: the drop-down follows, and so
  // does the game's world list if it is open.
  storage.onChange(() => {
    listWorlds();
    V.push({ kind: 4 });
  });
  // And the drop-down follows this tab's own saves.
  storage.onStored(listWorlds);

  // The game's answer to a request to save the world in play (download):
  // empty, or why it failed.
  let saveAnswer = null;
  V.saveAnswered = (failure) => {
    if (saveAnswer) saveAnswer(failure);
  };
  function askForSave() {
    return new Promise((resolve) => {
      saveAnswer = resolve;
      V.push({ kind: 5 });
    });
  }

  // The browser's own download of `bytes` as a file of that name.
  function offerDownload(bytes, fileName) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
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
    offerDownload(bytes, name + '.txtsave');
    return 'Downloaded ' + name + '.';
  }
  window.vorndaleDownloadWorld = downloadWorld;
  document.getElementById('download').addEventListener('click', async () => {
    V.backToGame();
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
    V.push({ kind: 4 });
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
    V.backToGame();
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
      sessionStorage.setItem(V.watchKey, btoa(text));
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
    V.backToGame();
  });
  document.getElementById('watch-world').addEventListener('click', async () => {
    const bytes = await storedRecording(worlds.value);
    watchMessage.textContent = bytes ? watchBytes(bytes) : 'This world has no recording yet.';
  });
  async function downloadRecording(name) {
    const bytes = await storedRecording(name);
    if (!bytes) return 'This world has no recording yet.';
    offerDownload(bytes, name + '.recording');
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
})(window.Vorndale = window.Vorndale || {});
