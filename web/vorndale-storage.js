// The player's worlds in the browser: the page's IndexedDB, which every tab of
// the page shares, and the Web Locks that keep two tabs from opening one
// world. The game's files live in the tab's memory (MEMFS at /vorndale);
// what is stored changes a file at a time, never by copying a tab's folder
// over the storage (which dropped and rolled back what other tabs saved):
//   - a save stores its one file, under the name it replaces, before it takes
//     its place in memory (storeFile); a write the storage refuses (full, or
//     aborted) is a failed save with its reason;
//   - before the game reads a file another tab may have stored since (the
//     saves list, a save it opens), it is read again (refreshFile);
//   - a tab tells the others what it stored (BroadcastChannel), so their
//     world lists and drop-downs follow at once.
// The records are those emscripten's IDBFS wrote (database "/vorndale",
// store FILE_DATA, a file's full path as its key, and {timestamp, mode,
// contents}), so the worlds of earlier versions of the page are still there.
'use strict';

window.VorndaleStorage = (function() {
  const root = '/vorndale';
  const storeName = 'FILE_DATA';
  // The journals of keys and the recordings, in pieces (see Logs below).
  const logStoreName = 'LOGS';
  const databaseVersion = 22;
  const fileMode = 0o100644;
  const folderMode = 0o40755;
  let opened = null;
  // The stored timestamp (ms) of each file as this tab last read or wrote it.
  const known = new Map();
  const listeners = [];
  const storedListeners = [];
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('vorndale-storage') : null;
  if (channel) channel.onmessage = (event) => listeners.forEach((listener) => listener(event.data));

  function database() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(root, databaseVersion);
        request.onupgradeneeded = () => {
          const db = request.result;
          const store = db.objectStoreNames.contains(storeName) ? request.transaction.objectStore(storeName) :
                                                                  db.createObjectStore(storeName);
          if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
          if (!db.objectStoreNames.contains(logStoreName)) db.createObjectStore(logStoreName);
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new DOMException('The storage is held by an older page', 'AbortError'));
      });
      opened.catch(() => {
        opened = null;
      });
    }
    return opened;
  }

  // Settles when the transaction is done: complete, or its error (a full
  // storage aborts the transaction; emscripten's own sync waited for
  // `complete` alone and never woke).
  function finished(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new DOMException('The write was aborted', 'AbortError'));
      transaction.onerror = () => {};
    });
  }

  function result(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = (event) => {
        event.preventDefault();
        reject(request.error);
      };
    });
  }

  // The player's words for a refused write, as the native game gives a full
  // disk's.
  function reasonOf(error) {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return 'No space left on device (the browser\'s storage for this page is full)';
    return (error && (error.message || name)) || 'the browser did not keep the file';
  }

  function absolute(FS, path) {
    return path.startsWith('/') ? path : FS.cwd().replace(/\/$/, '') + '/' + path;
  }

  const temporary = /\.\d+\.tmp$/;

  function place(FS, path, record) {
    const slash = path.lastIndexOf('/');
    if (slash > 0) FS.mkdirTree(path.slice(0, slash));
    FS.writeFile(path, record.contents, { canOwn: true });
    const time = record.timestamp.getTime();
    FS.utime(path, time, time);
    known.set(path, time);
  }

  // Calls `visit` with each place of a cursor request, to its end.
  function eachOf(cursor, visit) {
    return new Promise((resolve, reject) => {
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          resolve();
          return;
        }
        visit(at);
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    });
  }

  // Every stored file into memory, before the game starts. Temporary files
  // earlier versions stored go.
  async function loadAll(FS) {
    FS.mkdirTree(root);
    const db = await database();
    const stale = [];
    await eachOf(db.transaction([storeName], 'readonly').objectStore(storeName).openCursor(), (at) => {
      const path = String(at.key);
      const record = at.value;
      if (!path.startsWith(root + '/') || !record) return;
      if (temporary.test(path)) {
        stale.push(path);
      } else if (record.contents) {
        place(FS, path, record);
      } else {
        FS.mkdirTree(path);
        if (record.timestamp instanceof Date) known.set(path, record.timestamp.getTime());
      }
    });
    if (stale.length) {
      const removal = db.transaction([storeName], 'readwrite');
      for (const path of stale) removal.objectStore(storeName).delete(path);
      await finished(removal).catch(() => {});
    }
  }

  // The stored timestamps (ms), by path, without reading any file.
  async function storedTimes() {
    const db = await database();
    const times = new Map();
    const index = db.transaction([storeName], 'readonly').objectStore(storeName).index('timestamp');
    await eachOf(index.openKeyCursor(), (at) => {
      if (at.key instanceof Date) times.set(String(at.primaryKey), at.key.getTime());
    });
    return times;
  }

  async function read(path) {
    const db = await database();
    return result(db.transaction([storeName], 'readonly').objectStore(storeName).get(path));
  }

  // Puts `bytes` as the stored `path`; the folders above it are stored too,
  // as earlier versions of the page expect. Returns its timestamp. This
  // tab's copy in memory is not touched (refreshFile brings it up to date).
  async function put(path, bytes) {
    const db = await database();
    const time = Math.max(Date.now(), (known.get(path) || 0) + 1);
    const transaction = db.transaction([storeName], 'readwrite');
    const store = transaction.objectStore(storeName);
    for (let slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
      const folder = path.slice(0, slash);
      if (!known.has(folder)) store.put({ timestamp: new Date(time), mode: folderMode }, folder);
    }
    store.put({ timestamp: new Date(time), mode: fileMode, contents: bytes }, path);
    await finished(transaction);
    for (let slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
      known.set(path.slice(0, slash), known.get(path.slice(0, slash)) || time);
    if (channel) channel.postMessage({ stored: path });
    storedListeners.forEach((listener) => listener(path));
    return time;
  }

  // Once the player has a world to keep, the browser is asked not to evict
  // the page's storage under pressure (it may say no, or ask the player).
  let keepAsked = false;
  function askToKeep() {
    if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
    keepAsked = true;
    navigator.storage.persist().catch(() => {});
  }

  // The game's save: the synced temporary file's bytes become the stored
  // `path`. An empty answer when they are kept, otherwise why not.
  async function storeFile(FS, temporaryPath, path) {
    try {
      const bytes = FS.readFile(absolute(FS, temporaryPath));
      // The game renames the temporary file into place next: that is the
      // stored file.
      known.set(absolute(FS, path), await put(absolute(FS, path), bytes));
      askToKeep();
      return '';
    } catch (error) {
      return reasonOf(error);
    }
  }

  // This tab's copy of `path` as the storage holds it now.
  async function refreshFile(FS, path) {
    const full = absolute(FS, path);
    try {
      const time = (await storedTimes()).get(full);
      if (time === undefined || time === known.get(full)) return;
      const record = await read(full);
      if (record && record.contents) place(FS, full, record);
    } catch (error) {
      // The storage cannot be read now: the tab goes on with what it has.
    }
  }

  // The stored worlds' names, sorted.
  async function worldNames() {
    const prefix = root + '/Saves/';
    const names = [];
    for (const path of (await storedTimes()).keys()) {
      if (!path.startsWith(prefix) || !path.endsWith('.txtsave')) continue;
      const name = path.slice(prefix.length, -'.txtsave'.length);
      if (name && !name.includes('/')) names.push(name);
    }
    return names.sort();
  }

  // A stored file's bytes, or null.
  async function fileBytes(path) {
    const record = await read(path);
    return record && record.contents ? record.contents : null;
  }

  // Locks across tabs. The browser lets a lock go when the tab that holds it
  // is closed or crashes. Without Web Locks (a page served over plain HTTP
  // from another machine) a tab keeps out only itself.
  const held = new Map();
  // Locks this tab let go of whose release the browser has not finished:
  // taken again at once, they would still look held.
  const releasing = new Map();
  async function takeLock(name) {
    if (held.has(name)) return 0;
    if (releasing.has(name)) await releasing.get(name);
    if (held.has(name)) return 0;
    if (!navigator.locks) {
      held.set(name, { release() {}, done: Promise.resolve() });
      return 1;
    }
    return new Promise((resolve) => {
             let release = null;
             const done = navigator.locks
                              .request(
                                  name, { ifAvailable: true },
                                  (lock) => {
                                    if (!lock) {
                                      resolve(0);
                                      return undefined;
                                    }
                                    return new Promise((let_go) => {
                                      release = let_go;
                                      resolve(1);
                                    });
                                  })
                              .catch(() => resolve(0));
             // Held (or being asked for) from here on: this tab's other files ask
             // for it in vain, as another open file asks for a flock in vain.
             held.set(name, { release: () => release && release(), done });
           })
        .then((taken) => {
          if (!taken) held.delete(name);
          return taken;
        });
  }
  function releaseLock(name) {
    const lock = held.get(name);
    if (!lock) return;
    held.delete(name);
    lock.release();
    const released = lock.done.catch(() => {}).then(() => {
      if (releasing.get(name) === released) releasing.delete(name);
    });
    releasing.set(name, released);
  }
  // Waits for the lock (up to `timeoutMs`), runs `work` holding it, and
  // lets it go. Without the lock, `work` is not run and this rejects.
  async function withLock(name, timeoutMs, work) {
    if (!navigator.locks) return work();
    const signal = AbortSignal.timeout(timeoutMs);
    return navigator.locks.request(name, { signal }, () => work());
  }
  // Settles once nobody holds `name` (this tab included).
  function whenFree(name) {
    if (!navigator.locks) return Promise.resolve();
    return navigator.locks.request(name, () => {});
  }
  function holds(name) {
    return held.has(name);
  }
  // Whether this tab has a world open (or is making one).
  function holdsAnyWorld() {
    return [...held.keys()].some((name) => name.startsWith('vorndale:' + savesFolder + '/') && name.endsWith('.lock'));
  }

  const savesFolder = root + '/Saves';
  const savesList = savesFolder + '/saveslist';
  const lockOfWorld = (name) => 'vorndale:' + savesFolder + '/' + name + '.lock';
  const lockOfList = 'vorndale:' + savesFolder + '/saveslist-lock';

  // Adds `name` to the stored saves list, merged under the list's lock as
  // the game merges it.
  function listWorld(name) {
    return withLock(lockOfList, 5000, async () => {
      const bytes = await fileBytes(savesList);
      const list = bytes ? new TextDecoder().decode(bytes) : '';
      if (list.split(/\r?\n/).includes(name)) return;
      await put(savesList, new TextEncoder().encode(list + '\n' + name));
    });
  }

  // ---- Logs: the journals of keys and the recordings ----
  //
  // A log is appended to a key at a time and read whole. It is kept in
  // pieces of at most 16 KB, so that a key costs the same at any length of
  // history: an append rewrites only the last piece. A journal's pieces go to
  // localStorage, which the browser keeps when a tab is closed or crashes in
  // the middle of anything, and to IndexedDB (each write waited for) where
  // localStorage is full; a recording's go to IndexedDB, written behind play
  // and waited for at every save (a tab that crashes loses its last keys,
  // which the journal gives back to it at the next opening).
  //   head (piece 0): localStorage "vorndale:<path>" = "\u0001<token>\n" + text,
  //                   or IndexedDB LOGS[<path>] = {token, text};
  //   piece i > 0:    localStorage "vorndale:<path>#<token>.<i>" = text,
  //                   or IndexedDB LOGS["<path>#<token>.<i>"] = {text}.
  // A new token at every start: pieces of an earlier start are never read
  // as this one's, and are removed after it. A head without the mark is a
  // whole log as earlier versions of the page kept it in localStorage.
  const pieceBytes = 16384;
  const mark = '\u0001';
  const logKey = (path) => 'vorndale:' + path;
  const pieceName = (path, token, index) => (index === 0 ? path : path + '#' + token + '.' + index);
  const inLocalStorage = (path) => !path.endsWith('.recording');
  // The last piece of each open log: {token, index, text, where, failure,
  // dirty}; `dirty` holds the pieces whose last write failed, by index,
  // written again with the next append (a storage full for a moment loses
  // nothing of a recording).
  const tails = new Map();
  // Each log's IndexedDB writes, in order, and how many are not done yet.
  const writes = new Map();
  const outstanding = new Map();

  function localItem(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function setLocalItem(key, text) {
    try {
      localStorage.setItem(key, text);
      return true;
    } catch (e) {
      return false;
    }
  }
  function removeLocalItem(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {
    }
  }

  async function logRecords(mode) {
    const db = await database();
    const transaction = db.transaction([logStoreName], mode);
    return { transaction, store: transaction.objectStore(logStoreName) };
  }

  // Queued behind the log's earlier writes; the promise settles with the
  // write (a failure is kept for the next settle).
  function queueWrite(path, work) {
    const before = writes.get(path) || Promise.resolve();
    outstanding.set(path, (outstanding.get(path) || 0) + 1);
    const next = before.then(work).catch((error) => {
      const tail = tails.get(path);
      if (tail) {
        tail.failure = reasonOf(error);
        if (work.piece) tail.dirty.set(work.piece.index, work.piece);
      }
      throw error;
    }).finally(() => outstanding.set(path, outstanding.get(path) - 1));
    writes.set(path, next.catch(() => {}));
    return next;
  }
  // Whether the log has writes not done yet, or one that failed: a sync has
  // something to wait for.
  function logUnsettled(path) {
    const tail = tails.get(path);
    return (outstanding.get(path) || 0) > 0 || Boolean(tail && tail.failure);
  }
  async function putPiece(path, token, index, text) {
    const { transaction, store } = await logRecords('readwrite');
    store.put(index === 0 ? { token, text } : { text }, pieceName(path, token, index));
    await finished(transaction);
  }
  // The write of a piece, queued behind the log's others. A write of the
  // same piece still waiting its turn takes the newer text instead: keys
  // that come faster than the storage writes cost one write between them.
  const waiting = new Map();
  function writePiece(path, token, index, text) {
    const queued = waiting.get(path);
    if (queued && queued.piece.token === token && queued.piece.index === index) {
      queued.piece.text = text;
      return queued.promise;
    }
    const work = () => {
      if (waiting.get(path) === entry) waiting.delete(path);
      return putPiece(path, token, index, work.piece.text);
    };
    work.piece = { token, index, text };
    const entry = { piece: work.piece, promise: null };
    waiting.set(path, entry);
    entry.promise = queueWrite(path, work);
    return entry.promise;
  }

  // Waits for the log's writes; why one failed, or ''.
  async function settleLog(path) {
    await (writes.get(path) || Promise.resolve());
    const tail = tails.get(path);
    return (tail && tail.failure) || '';
  }

  // Every piece of `path`, those of `keep`'s start excepted, removed.
  async function removePieces(path, keep) {
    const prefix = logKey(path) + '#';
    const stale = [];
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith(prefix) && (keep === null || !key.startsWith(prefix + keep + '.'))) stale.push(key);
      }
    } catch (e) {
    }
    stale.forEach(removeLocalItem);
    const { transaction, store } = await logRecords('readwrite');
    const range = IDBKeyRange.bound(path + '#', path + '#\uffff');
    const keys = await result(store.getAllKeys(range));
    for (const key of keys)
      if (keep === null || !String(key).startsWith(path + '#' + keep + '.')) store.delete(key);
    await finished(transaction);
  }

  // The log's text, or null when there is none.
  async function readLog(path) {
    await (writes.get(path) || Promise.resolve());
    const head = localItem(logKey(path));
    let token = null;
    let text = null;
    if (head !== null && !head.startsWith(mark)) return head;
    if (head !== null) {
      const end = head.indexOf('\n');
      token = head.slice(1, end);
      text = head.slice(end + 1);
    }
    const { store } = await logRecords('readonly');
    if (token === null) {
      const record = await result(store.get(path));
      if (!record) return null;
      token = record.token;
      text = record.text;
    }
    const prefix = path + '#' + token + '.';
    const range = IDBKeyRange.bound(prefix, prefix + '\uffff');
    const [keys, records] = await Promise.all([result(store.getAllKeys(range)), result(store.getAll(range))]);
    const stored = new Map();
    keys.forEach((key, i) => stored.set(Number(String(key).slice(prefix.length)), records[i].text));
    const pieces = [text];
    for (let index = 1;; ++index) {
      let piece = localItem(logKey(path) + '#' + token + '.' + index);
      if (piece === null) piece = stored.has(index) ? stored.get(index) : null;
      if (piece === null) break;
      pieces.push(piece);
    }
    return pieces.join('');
  }

  async function logExists(path) {
    if (localItem(logKey(path)) !== null) return true;
    const { store } = await logRecords('readonly');
    return (await result(store.getKey(path))) !== undefined;
  }

  // Replaces the log with `text`, whole or not at all; '' or why not.
  async function startLog(path, text) {
    await (writes.get(path) || Promise.resolve());
    const token = Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
    let where = null;
    if (inLocalStorage(path) && setLocalItem(logKey(path), mark + token + '\n' + text)) where = 'local';
    try {
      if (where === 'local') {
        const { transaction, store } = await logRecords('readwrite');
        store.delete(path);
        await finished(transaction);
      } else {
        await putPiece(path, token, 0, text);
        where = 'stored';
        // The head in localStorage would be read first.
        removeLocalItem(logKey(path));
      }
      await removePieces(path, token);
    } catch (error) {
      if (where === null) return reasonOf(error);
      // Only the pieces of an earlier start are left: never read as this one's.
    }
    tails.set(path, { token, index: 0, text, where, failure: '', dirty: new Map() });
    return '';
  }

  // Appends `text` to the open log: 1 done, 2 written to IndexedDB behind
  // (settleLog waits for it), 0 when it cannot be.
  function appendLog(path, text) {
    const tail = tails.get(path);
    if (!tail) return 0;
    if (tail.failure) {
      // Tried again: the pieces whose write failed, but the last (this
      // append writes it whole).
      tail.failure = '';
      for (const [index, piece] of tail.dirty)
        if (index !== tail.index) writePiece(path, piece.token, index, piece.text).catch(() => {});
      tail.dirty.clear();
    }
    const grows = tail.text.length + text.length <= pieceBytes;
    const index = grows ? tail.index : tail.index + 1;
    const piece = grows ? tail.text + text : text;
    // A piece stays where it began; a new one goes to localStorage first
    // (for a journal), and to IndexedDB where that is full.
    let where = grows ? tail.where : inLocalStorage(path) ? 'local' : 'stored';
    if (where === 'local') {
      const key = index === 0 ? logKey(path) : logKey(path) + '#' + tail.token + '.' + index;
      const value = index === 0 ? mark + tail.token + '\n' + piece : piece;
      if (setLocalItem(key, value)) {
        Object.assign(tail, { index, text: piece, where });
        return 1;
      }
      // Full: the rest goes to IndexedDB, in a piece of its own.
      Object.assign(tail, { index: tail.index + 1, text, where: 'stored' });
    } else {
      Object.assign(tail, { index, text: piece, where: 'stored' });
    }
    writePiece(path, tail.token, tail.index, tail.text).catch(() => {});
    return 2;
  }

  async function removeLog(path) {
    await (writes.get(path) || Promise.resolve());
    tails.delete(path);
    removeLocalItem(logKey(path));
    try {
      const { transaction, store } = await logRecords('readwrite');
      store.delete(path);
      await finished(transaction);
      await removePieces(path, null);
    } catch (e) {
    }
  }

  // The paths ("Saves/<world>.journal") of the logs whose name ends in
  // `suffix`.
  async function logNames(suffix) {
    const names = new Set();
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith('vorndale:Saves/') && !key.includes('#') && key.endsWith(suffix))
          names.add(key.slice('vorndale:'.length));
      }
    } catch (e) {
    }
    try {
      const { store } = await logRecords('readonly');
      for (const key of await result(store.getAllKeys()))
        if (!String(key).includes('#') && String(key).endsWith(suffix)) names.add(String(key));
    } catch (e) {
    }
    return [...names].sort();
  }

  // Opened at once, while the page's other scripts load: a first visit
  // creates the database, which takes the browser some 15 ms. A failure is
  // tried again, and said, when the worlds are loaded.
  database().catch(() => {});

  return {
    readLog,
    logExists,
    startLog,
    appendLog,
    settleLog,
    logUnsettled,
    removeLog,
    logNames,
    loadAll,
    storeFile,
    refreshFile,
    worldNames,
    fileBytes,
    put,
    listWorld,
    reasonOf,
    takeLock,
    releaseLock,
    withLock,
    whenFree,
    holds,
    holdsAnyWorld,
    lockOfWorld,
    savesFolder,
    // Another tab stored a file.
    onChange(listener) {
      listeners.push(listener);
    },
    // This tab stored one.
    onStored(listener) {
      storedListeners.push(listener);
    },
  };
})();
