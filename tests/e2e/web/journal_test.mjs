// The journal of keys in the browser, in Debian's Chromium without a screen:
//   node tests/e2e/web/journal_test.mjs BUILD_WEB_FOLDER LINUX_GAME
// The session of tests/support/replay_script.txt is played in the page, which is
// reloaded, closed and crashed in the middle of it with the page's own save
// on hiding kept from running (as when a tab or the browser is killed); each
// time the page is opened again, the world recovered from the journal in
// localStorage must be byte for byte what the Linux build saves for the same
// keys. Then the world upload's name rules and the temporary files of
// earlier page loads.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const [webFolder, linuxGame] = process.argv.slice(2);
if (!webFolder || !linuxGame) {
  console.error('usage: node tests/e2e/web/journal_test.mjs BUILD_WEB_FOLDER LINUX_GAME');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));

const checks = checker();
const { check } = checks;

// The steps of the script: how many journal entries each makes, whether its
// last key mines, its keys.
function replayScript() {
  const steps = [];
  for (const line of fs.readFileSync(path.join(here, '..', '..', 'support', 'replay_script.txt'), 'latin1').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [, entries, mines, keys] = line.match(/^(\d+)(m?) (.*)$/);
    steps.push({ entries: Number(entries), mines: mines === 'm', keys: keys.replace(/\\r/g, '\r') });
  }
  return steps;
}

async function typeKeys(page, keys) {
  for (const part of keys.split(/(\r)/)) {
    if (part === '\r') await page.keyboard.press('Enter');
    else if (part) await page.keyboard.type(part);
  }
}

// Entries in the journal the page keeps (in localStorage).
function journalEntries(page) {
  return page.evaluate(async () => {
    const text = (await window.VorndaleStorage.readLog('Saves/w.journal')) || '';
    return text.split('\n').filter((line) => line.startsWith('k ') || line.startsWith('l ')).length;
  });
}

async function waitForJournal(page, entries) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if ((await journalEntries(page)) === entries) return true;
    await sleep(10);
  }
  return false;
}

function saveBytes(page) {
  return page.evaluate(() => Array.from(window.Module.FS.readFile('/vorndale/Saves/w.txtsave')));
}

// What the Linux build saves for the world of the script and these keys.
function linuxSave(keys) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-journal-linux-'));
  const keysFile = path.join(folder, 'keys');
  fs.writeFileSync(keysFile, Buffer.from(`\rw\r42\r300\r${keys}\x1bw\r`, 'latin1'));
  execFileSync('sh', ['-c', `"${linuxGame}" --autosave 0 < "${keysFile}" > /dev/null`], {
    env: { ...process.env, VORNDALE_DATA_DIR: folder },
  });
  const bytes = fs.readFileSync(path.join(folder, 'Saves', 'w.txtsave'));
  fs.rmSync(folder, { recursive: true, force: true });
  return bytes;
}

// Whether the world's recording the page keeps, played to its end by the
// Linux build, gives the page's save: '' when it does, or what was wrong.
async function recordingGivesTheSave(page) {
  const recording = await page.evaluate(() => window.VorndaleStorage.readLog('Saves/w.recording'));
  if (typeof recording !== 'string') return 'no recording';
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-journal-replay-'));
  try {
    fs.writeFileSync(path.join(folder, 'w.recording'), recording, 'latin1');
    execFileSync('sh', ['-c', `"${path.resolve(linuxGame)}" --replay w.recording --to-save replayed.txtsave 2>&1`], { cwd: folder });
    const replayed = fs.readFileSync(path.join(folder, 'replayed.txtsave'));
    return replayed.equals(Buffer.from(await saveBytes(page))) ? '' : 'another world';
  } catch (error) {
    return String(error.stdout || error.message);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
const errors = [];

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 760 });
  page.on('pageerror', (error) => errors.push(error.message));
  // The page saves the open world when it is hidden or closed; these tests
  // are about a page that gets no chance to (a killed tab, a crash).
  await page.evaluateOnNewDocument(() => {
    const stop = (event) => event.stopImmediatePropagation();
    window.addEventListener('pagehide', stop, true);
    window.addEventListener('visibilitychange', stop, true);
  });
  await page.goto(url);
  return page;
}

try {
  const steps = replayScript();
  let page = await openPage();
  check(await waitFor(page, 'Settings'), 'the page shows the main menu', await screen(page));
  await typeKeys(page, '\rw\r42\r300\r');
  check(await waitFor(page, 'Walking mode'), 'a new world of the script is played', await screen(page));

  // How the page goes away at each point, and where.
  const endings = [
    { after: 9, how: 'reloaded', end: (p) => p.reload() },
    { after: 40, how: 'closed', end: (p) => p.close({ runBeforeUnload: false }) },
    {
      after: steps.length - 1,
      how: 'crashed',
      end: async (p) => {
        const session = await p.createCDPSession();
        await session.send('Page.crash').catch(() => {});
      },
    },
  ];
  let sent = '';
  let entries = 0;
  let next = 0;
  for (let step = 0; step < steps.length && next < endings.length; ++step) {
    await typeKeys(page, steps[step].keys);
    entries += steps[step].entries;
    if (!(await waitForJournal(page, entries))) {
      check(false, `step ${step} is in the journal`, `${await journalEntries(page)} entries, not ${entries}`);
      break;
    }
    sent += steps[step].keys;
    if (steps[step].mines) await sleep(600);
    if (endings[next].after !== step) continue;
    const { how, end } = endings[next++];
    const old = page;
    await end(page);
    if (how !== 'reloaded') {
      if (how === 'crashed') await old.close().catch(() => {});
      page = await openPage();
    }
    check(await waitFor(page, 'Settings'), `after the page was ${how} it starts again`, await screen(page));
    await page.keyboard.press('Enter');
    check(await waitFor(page, '-w-'), 'the world is in the list', await screen(page));
    await page.keyboard.press('Enter');
    check(await waitFor(page, `Keys of play recovered from the journal: ${entries}`, 30000),
          `every key since the last save is recovered (${entries})`, await screen(page));
    const recovered = Buffer.from(await saveBytes(page));
    const linux = linuxSave(sent);
    check(recovered.equals(linux), 'the recovered world is the Linux build\'s for the same keys, byte for byte',
          `browser ${recovered.length} bytes, Linux ${linux.length} bytes`);
    // Its recording lost its last keys with the tab (written behind play),
    // and took them back from the journal.
    const replayed = await recordingGivesTheSave(page);
    check(!replayed, 'the world\'s recording plays to the recovered world', replayed);
    await page.keyboard.press('Space');
    check(await waitFor(page, ' mode'), 'and play goes on', await screen(page));
    entries = 0;
    await waitForJournal(page, 0);
  }
  // Closed while the leaving save is noted and stored, at points from the
  // Escape on (its own save on closing held back): the world opens again as
  // saved or recovered, and its history still plays to it. (Crashed there
  // instead, the tab takes the whole headless Chromium with it.)
  for (const delay of [0, 150, 300, 600]) {
    await page.keyboard.type('dd');
    await sleep(400);
    await page.keyboard.press('Escape');
    await sleep(delay);
    await page.close({ runBeforeUnload: false }).catch(() => {});
    page = await openPage();
    check(await waitFor(page, 'Settings'), `closed ${delay} ms after Escape, the page starts again`, await screen(page));
    await page.keyboard.press('Enter');
    check(await waitFor(page, '-w-'), 'the world is in the list', await screen(page));
    await page.keyboard.press('Enter');
    let told = '';
    for (let i = 0; i < 300; ++i) {
      const shown = await screen(page);
      if (/recovered from the journal|recording cannot be continued/.test(shown)) {
        told = shown;
        await page.keyboard.press('Space');
      }
      if (shown.includes(' mode')) break;
      await sleep(50);
    }
    check(await waitFor(page, ' mode'), 'and plays', await screen(page));
    check(!/recording cannot be continued/.test(told), 'its recording goes on', told);
    const replayed = await recordingGivesTheSave(page);
    check(!replayed, 'and plays to the world as it opened', replayed);
  }
  await page.keyboard.press('Escape');
  check(await waitFor(page, 'Settings'), 'leaving saves the world', await screen(page));
  check(await page.evaluate(async () => (await window.VorndaleStorage.readLog('Saves/w.journal')) === null),
        'and its journal goes');

  // Uploads follow the game's own rule for names, and say why they refuse.
  const aSave = await saveBytes(page);
  const upload = (name) => page.evaluate(
    (fileName, bytes) => window.vorndaleUploadWorld(fileName, new Uint8Array(bytes)), name, aSave);
  const refusals = [
    ['a\u0085b.txtsave', 'a character world names may not hold'],
    ['\uFF21'.repeat(12) + '.txtsave', 'longer than a world name may be'],
    ['half\uD800.txtsave', 'not valid text'],
    ['w.txtsave', 'has this name already'],
    ['../up.txtsave', 'a character world names may not hold'],
  ];
  for (const [name, reason] of refusals) {
    const answer = await upload(name);
    check(answer.includes(reason), `an upload named ${JSON.stringify(name)} is refused: ${reason}`, answer);
  }
  const listed = await page.evaluate(() => window.VorndaleStorage.worldNames());
  check(listed.length === 1, 'and nothing of them is kept', listed.join(' '));
  // A new world's name is 1 to 34 bytes: eleven wide letters are 33.
  const accepted = await upload('\uFF21'.repeat(11) + '.txtsave');
  check(accepted.startsWith('Uploaded'), 'a name of 33 bytes of wide letters is taken', accepted);

  // Temporary files earlier versions of the page stored (every page's
  // process id is 42) are dropped when the page loads again.
  await page.evaluate(async () => {
    const folder = window.VorndaleStorage.savesFolder;
    const bytes = new TextEncoder().encode('left by a reload');
    await window.VorndaleStorage.put(folder + '/w.txtsave.42.tmp', bytes);
    await window.VorndaleStorage.put(folder + '/saveslist.7.tmp', bytes);
  });
  await page.reload();
  check(await waitFor(page, 'Settings'), 'the page loads again');
  const left = await page.evaluate(() => window.Module.FS.readdir('/vorndale/Saves'));
  check(!left.some((f) => f.endsWith('.tmp')), 'the temporary files of earlier loads are gone', left.join(' '));
  const stored = await page.evaluate(async () => {
    const folder = window.VorndaleStorage.savesFolder;
    return (await window.VorndaleStorage.fileBytes(folder + '/w.txtsave.42.tmp')) === null;
  });
  check(stored, 'and no longer stored');

  check(errors.length === 0, 'no error in the page', errors.join('\n'));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(checks.failures === 0 ? 'All journal checks passed.' : `${checks.failures} journal check(s) failed.`);
process.exit(checks.failures === 0 ? 0 : 1);
