// The page as players use it: two tabs of it open at once, a full storage,
// a download during play, and a save's hostile glyph. In Debian's Chromium
// without a screen:
//   node tests/e2e/web/tabs_test.mjs BUILD_WEB_FOLDER
// Each test has a browser context of its own (its own storage and locks);
// the tabs of one test share theirs, as the tabs of one browser do.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {checker, launchChromium, screen, serve, sleep, waitFor} from './page.mjs';

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/tabs_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}

const checks = checker();
const { check } = checks;
const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
const errors = [];

async function openTab(context) {
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 760 });
  page.on('pageerror', (error) => errors.push(error.message));
  // What a download hands the browser, kept for the test.
  await page.evaluateOnNewDocument(() => {
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.vorndaleDownloaded = blob;
      return create(blob);
    };
  });
  await page.goto(url);
  check(await waitFor(page, 'Settings'), 'a tab shows the main menu', await screen(page));
  return page;
}

async function typeKeys(page, keys) {
  for (const part of keys.split(/(\r)/)) {
    if (part === '\r')
      await page.keyboard.press('Enter');
    else if (part)
      await page.keyboard.type(part);
  }
}

// From the main menu to play in a new world.
async function makeWorld(page, name, width = '300') {
  await page.keyboard.press('Enter');
  for (let i = 0; i < 100; ++i) {
    const shown = await screen(page);
    if (shown.includes('Name your world:')) break;
    if (shown.includes('Your worlds')) {
      await page.keyboard.press('e');
      break;
    }
    await sleep(50);
  }
  check(await waitFor(page, 'Name your world:'), `the dialog opens for ${name}`, await screen(page));
  await typeKeys(page, `${name}\r42\r${width}\r`);
  return waitFor(page, 'Walking mode');
}

async function leave(page) {
  await page.keyboard.press('Escape');
  return waitFor(page, 'Settings');
}

function storedSave(page, name) {
  return page.evaluate(async (world) => {
    const bytes = await window.VorndaleStorage.fileBytes(window.VorndaleStorage.savesFolder + '/' + world + '.txtsave');
    return bytes ? Array.from(bytes) : null;
  }, name);
}

function storedWorlds(page) {
  return page.evaluate(() => window.VorndaleStorage.worldNames());
}

function header(page) {
  return screen(page).then((text) => (text.match(/X: .*/) || [''])[0].replace(/\s+/g, ' '));
}

const tests = {
  async 'a world open in one tab does not open in another'(context) {
    const a = await openTab(context);
    check(await makeWorld(a, 'shared'), 'tab A plays a new world');
    const b = await openTab(context);
    await b.keyboard.press('Enter');
    check(await waitFor(b, '-shared-'), 'tab B lists it (A saved it as it was made)', await screen(b));
    await b.keyboard.press('Enter');
    check(
        await waitFor(b, 'This world is open in another window.'), 'tab B is told it is open in another window',
        await screen(b));
    check(
        await b.evaluate(() => window.VorndaleStorage.logExists('Saves/shared.journal')),
        'and A\'s journal is left as it is');
    // Nor can B make a new world of that name.
    await b.keyboard.press('e');
    check(await waitFor(b, 'Name your world:'), 'tab B opens the dialog', await screen(b));
    await typeKeys(b, 'shared\r');
    check(await waitFor(b, 'a world of this name is open in another window'), 'nor take its name', await screen(b));
    // Once A leaves it, B may open it.
    check(await leave(a), 'tab A leaves the world');
    await b.reload();
    check(await waitFor(b, 'Settings'), 'tab B starts again');
    await typeKeys(b, '\r');
    check(await waitFor(b, '-shared-'), 'tab B lists the world');
    await typeKeys(b, '\r');
    check(await waitFor(b, 'Walking mode'), 'and opens it now A has left it', await screen(b));
  },

  async 'worlds made in two tabs side by side are all kept'(context) {
    const a = await openTab(context);
    const b = await openTab(context);
    check(await makeWorld(a, 'a1'), 'tab A makes a1');
    check(await leave(a), 'and leaves it');
    check(await makeWorld(b, 'b1'), 'tab B, which sat in the main menu, makes b1');
    check(await leave(b), 'and leaves it');
    await a.reload();
    check(await waitFor(a, 'Settings'), 'tab A is reloaded');
    const kept = await storedWorlds(a);
    check(kept.includes('a1') && kept.includes('b1'), 'both worlds are stored', kept.join(' '));
    await a.keyboard.press('Enter');
    check(
        await waitFor(a, '-a1-') && (await screen(a)).includes('-b1-'), 'and both are in the world list',
        await screen(a));
  },

  async 'a tab\'s later play is not rolled back by another tab\'s save'(context) {
    const a = await openTab(context);
    const b = await openTab(context);
    check(await makeWorld(a, 'a1'), 'tab A makes a1');
    check(await leave(a), 'and leaves it');
    // B loaded before A played a1 further.
    check(await makeWorld(b, 'b1'), 'tab B makes b1');
    await a.keyboard.press('Enter');
    await waitFor(a, '-a1-');
    await a.keyboard.press('Enter');
    check(await waitFor(a, 'Walking mode'), 'tab A opens a1 again');
    const before = await header(a);
    await a.keyboard.press('d');
    await a.keyboard.press('d');
    for (let look = 0; look < 60 && (await header(a)) === before; ++look) await sleep(50);
    check(await leave(a), 'A plays on and leaves');
    const played = await storedSave(a, 'a1');
    check(await leave(b), 'then B saves b1');
    const after = await storedSave(a, 'a1');
    check(JSON.stringify(after) === JSON.stringify(played), 'a1 is still A\'s last save');
    await a.reload();
    check(await waitFor(a, 'Settings'), 'after a reload');
    await a.keyboard.press('Enter');
    await waitFor(a, '-a1-');
    await a.keyboard.press('Enter');
    check(await waitFor(a, 'Walking mode'), 'a1 opens');
    check((await header(a)) !== before, 'where A left it', `${before} / ${await header(a)}`);
  },

  async 'the dialog\'s reserved name refuses an upload'(context) {
    const a = await openTab(context);
    const b = await openTab(context);
    await a.keyboard.press('Enter');
    check(await waitFor(a, 'Name your world:'), 'tab A opens the dialog');
    await typeKeys(a, 'taken\r');
    check(await waitFor(a, 'Seed'), 'tab A has the name and asks for a seed');
    const bytes = await a.evaluate(() => {
      const rows = ['5'];
      for (let y = 0; y < 300; ++y)
        rows.push(y === 0 ? '999 999 999 999 999 -1000' : y === 299 ? '4 4 4 4 4 -1000' : '999 0 3 999 -1000');
      rows.push('', '2 250', '');
      for (let i = 0; i < 22; ++i) rows.push('0 0 1 7 JB', '');
      rows.push('1', '0', '0', '5000', '', '0 4 ');
      return Array.from(new TextEncoder().encode(rows.join('\n')));
    });
    for (const tab of [b, a]) {
      const answer =
          await tab.evaluate((data) => window.vorndaleUploadWorld('taken.txtsave', new Uint8Array(data)), bytes);
      check(answer.includes('being made'), `an upload of that name in tab ${tab === a ? 'A' : 'B'} is refused`, answer);
    }
    check(!(await storedWorlds(b)).includes('taken'), 'and nothing of it is stored');
    // Nor can another tab's dialog take it.
    await b.keyboard.press('Enter');
    check(await waitFor(b, 'Name your world:'), 'tab B opens the dialog', await screen(b));
    await typeKeys(b, 'taken\r');
    check(await waitFor(b, 'a world of this name is open in another window'), 'tab B\'s dialog refuses the name',
          await screen(b));
    await typeKeys(a, '42\r300\r');
    check(await waitFor(a, 'Walking mode'), 'tab A makes its world');
    check(await leave(a), 'and leaves it');
    check((await storedSave(a, 'taken')).length > 1000, 'the world A made is the one stored');
  },

  async 'a tab\'s new world appears in the other tab\'s list'(context) {
    const a = await openTab(context);
    check(await makeWorld(a, 'first'), 'tab A makes a world');
    check(await leave(a), 'and leaves it');
    const b = await openTab(context);
    await b.keyboard.press('Enter');
    check(await waitFor(b, '-first-'), 'tab B shows the world list', await screen(b));
    check(await makeWorld(a, 'second'), 'tab A makes another world');
    check(await waitFor(b, '-second-'), 'tab B\'s list shows it without a key', await screen(b));
    const options = await b.evaluate(() => Array.from(document.querySelectorAll('#worlds option'), (o) => o.value));
    check(options.includes('second'), 'and so does its drop-down', options.join(' '));
    await b.keyboard.press('s');
    await b.keyboard.press('Enter');
    check(await waitFor(b, 'This world is open in another window.'), 'which A still has open', await screen(b));
  },

  async 'a full storage is a failed save with its reason'(context) {
    const a = await openTab(context);
    const session = await a.createCDPSession();
    const origin = new URL(url).origin;
    // Room for what is stored already and not much more: the new world's
    // first save, some 40 KB, does not fit.
    const { usage } = await session.send('Storage.getUsageAndQuota', { origin });
    await session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: usage + 4096 });
    check(await makeWorld(a, 'full'), 'a new world is played');
    const warned = async () => a.evaluate(() => document.getElementById('warning').textContent);
    let warning = '';
    for (let i = 0; i < 100 && !(warning = await warned()); ++i) await sleep(50);
    check(
        warning.startsWith('Autosave failed: No space left on device'), 'its first save fails, and the page says why',
        warning);
    await a.keyboard.press('d');
    check(await waitFor(a, 'Walking mode'), 'play goes on');
    await a.keyboard.press('Escape');
    check(await waitFor(a, 'No space left on device'), 'leaving, the save fails with its reason', await screen(a));
    await a.keyboard.press('Space');
    check(await waitFor(a, 'Settings'), 'and the menu goes on', await screen(a));
    check((await warned()) === '', 'the warning goes with the world');
    await session.send('Storage.overrideQuotaForOrigin', { origin });
    check(await makeWorld(a, 'room'), 'with room again a world is made');
    check(await leave(a), 'and saved');
    check((await storedWorlds(a)).includes('room'), 'and kept');
  },

  async 'with localStorage full the journal goes on in IndexedDB and autosaves succeed'(context) {
    const a = await openTab(context);
    await a.setViewport({ width: 700, height: 500 });
    // To the last character, before the world is made: another page of the
    // site, or years of play, filled it.
    const fill = () => a.evaluate(() => {
      let items = 0;
      for (const size of [256 * 1024, 4096, 64, 1]) {
        const value = 'x'.repeat(size);
        try {
          for (;;) localStorage.setItem('filler' + items++, value);
        } catch (e) {
          // Full at this size.
        }
      }
      return items;
    });
    const filled = await fill();
    check(filled > 0, 'localStorage is filled');
    check(await makeWorld(a, 'keys'), 'a world is made');
    const warned = () => a.evaluate(() => document.getElementById('warning').textContent);
    for (let i = 0; i < 40 && !(await storedWorlds(a)).includes('keys'); ++i) await sleep(50);
    check((await storedWorlds(a)).includes('keys'), 'its first autosave is stored', (await storedWorlds(a)).join());
    for (const key of ['L', 'K', 'd', 'd']) {
      await a.keyboard.press(key);
      await sleep(150);
    }
    await sleep(500);
    check((await warned()) === '', 'no warning: the journal has room', await warned());
    const journal = await a.evaluate(() => window.VorndaleStorage.readLog('Saves/keys.journal'));
    check(typeof journal === 'string' && (journal.match(/\nk /g) || []).length === 4,
          'every key is in the journal', String(journal).slice(0, 300));
    // A tab that crashes loses nothing: the keys come back from IndexedDB.
    const session = await a.createCDPSession();
    await session.send('Page.crash').catch(() => {});
    await a.close().catch(() => {});
    const b = await openTab(context);
    // Room in localStorage again, for the journal the world goes on with.
    await b.evaluate(() => {
      for (const key of Object.keys(localStorage))
        if (key.startsWith('filler')) localStorage.removeItem(key);
    });
    await b.keyboard.press('Enter');
    check(await waitFor(b, '-keys-'), 'the world is listed', await screen(b));
    await b.keyboard.press('Enter');
    check(await waitFor(b, 'Keys of play recovered from the journal: 4', 30000), 'every key is recovered',
          await screen(b));
    await b.keyboard.press('Space');
    check(await waitFor(b, 'Walking mode'), 'and play goes on', await screen(b));
    // With no room anywhere (localStorage full again, and IndexedDB refusing
    // every write as a full storage does: Chromium's quota lets small
    // writes through), the journal's warning.
    await b.evaluate(() => {
      window.testPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function() {
        throw new DOMException('The storage is full', 'QuotaExceededError');
      };
      for (const size of [256 * 1024, 4096, 64, 1]) {
        const value = 'y'.repeat(size);
        try {
          for (let i = 0;; ++i) localStorage.setItem('more' + size + '-' + i, value);
        } catch (e) {
          // Full at this size.
        }
      }
    });
    const warnedB = () => b.evaluate(() => document.getElementById('warning').textContent);
    let warning = '';
    for (let step = 0; step < 40 && !(warning = await warnedB()); ++step) {
      await b.keyboard.press(step % 2 ? 'K' : 'L');
      await sleep(100);
    }
    check(warning.startsWith('The journal of keys cannot be written:'),
          'the page says the journal cannot be written', warning);
    check((await screen(b)).includes('The journal of keys cannot be written'),
          'and so does the terminal, whose last row names it', await screen(b));
    await b.evaluate(() => {
      IDBObjectStore.prototype.put = window.testPut;
      for (const key of Object.keys(localStorage))
        if (key.startsWith('filler') || key.startsWith('more')) localStorage.removeItem(key);
    });
    await b.keyboard.press('L');
    for (let i = 0; i < 100 && (await warnedB()); ++i) await sleep(50);
    check((await warnedB()) === '', 'with room again the warning goes');
  },

  async 'a world downloaded during play holds the play so far'(context) {
    const a = await openTab(context);
    check(await makeWorld(a, 'walked'), 'a world is played');
    const start = await header(a);
    for (const key of ['d', 'd', 'd', 'a', 'd']) {
      await a.keyboard.press(key);
      await sleep(150);
    }
    for (let look = 0; look < 60 && (await header(a)) === start; ++look) await sleep(50);
    const stood = await header(a);
    check(stood !== start, 'the player walked', stood);
    const answer = await a.evaluate(() => window.vorndaleDownloadWorld('walked'));
    check(answer === 'Downloaded walked.', 'the world is downloaded', answer);
    const bytes =
        await a.evaluate(async () => Array.from(new Uint8Array(await window.vorndaleDownloaded.arrayBuffer())));
    check(await leave(a), 'the player leaves');
    const uploaded =
        await a.evaluate((data) => window.vorndaleUploadWorld('copy.txtsave', new Uint8Array(data)), bytes);
    check(uploaded.startsWith('Uploaded'), 'the download is uploaded under another name', uploaded);
    await a.keyboard.press('Enter');
    check(await waitFor(a, '-copy-'), 'it is listed', await screen(a));
    const rows = (await screen(a)).split('\n');
    const down = rows.findIndex((row) => row.includes('-copy-')) > rows.findIndex((row) => row.includes('-walked-'));
    await a.keyboard.press(down ? 's' : 'w');
    await a.keyboard.press('Enter');
    check(await waitFor(a, 'Walking mode'), 'the copy opens', await screen(a));
    check(
        (await header(a)) === stood, 'where the player stood when it was downloaded', `${await header(a)} / ${stood}`);
  },

  async 'controls in a save\'s glyph are drawn as spaces'(context) {
    const a = await openTab(context);
    check(await makeWorld(a, 'plain', '60'), 'a world is played');
    check(await leave(a), 'and saved');
    const bytes = await storedSave(a, 'plain');
    let text = new TextDecoder().decode(new Uint8Array(bytes));
    // CSI 2 J (clear the screen) and NEL as C1 controls in UTF-8.
    text = text.replace('\n0 0 1 7 JB\n', '\n5 3 1 7 \u009B2J\u0085xyz\n');
    const uploaded =
        await a.evaluate((data) => window.vorndaleUploadWorld('glyph.txtsave', new TextEncoder().encode(data)), text);
    check(uploaded.startsWith('Uploaded'), 'a save with such a glyph is uploaded', uploaded);
    await a.keyboard.press('Enter');
    check(await waitFor(a, '-glyph-'), 'and listed');
    const rows = (await screen(a)).split('\n');
    const down = rows.findIndex((row) => row.includes('-glyph-')) > rows.findIndex((row) => row.includes('-plain-'));
    await a.keyboard.press(down ? 's' : 'w');
    await a.keyboard.press('Enter');
    check(await waitFor(a, '| 23 |'), 'the slot shows the glyph as a space and a digit', await screen(a));
    const shown = await screen(a);
    check(shown.includes('Vorndale Beta') && shown.includes('Walking mode'), 'and the screen is whole', shown);
  },
};

const only = process.env.VORNDALE_WEB_TEST;
try {
  for (const [name, test] of Object.entries(tests)) {
    if (only && !name.includes(only)) continue;
    console.log(`-- ${name}`);
    const context = await browser.createBrowserContext();
    try {
      await test(context);
    } catch (error) {
      check(false, `${name}: ran to its end`, error.stack);
    } finally {
      await context.close();
    }
  }
  check(errors.length === 0, 'no error in any page', errors.join('\n'));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(checks.failures === 0 ? 'All tab checks passed.' : `${checks.failures} tab check(s) failed.`);
process.exit(checks.failures === 0 ? 0 : 1);
