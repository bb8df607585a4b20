// Watching a world's history in the page: a world played here is watched
// from the Watch dialog (pause, step, speed, q, back to the game), its
// recording downloaded; a recording from another platform is watched from
// ?replay=URL to the end it gives there; a phone gets the watcher's keys on
// screen; a recording that cannot be had or is damaged is refused with its
// reason. In Debian's Chromium without a screen:
//   node tests/e2e/web/watch_test.mjs BUILD_WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, '../../../web/package.json'))('puppeteer-core');
const library = path.join(here, '../../recordings');

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/watch_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// The page's files with recordings beside them, as a player would publish one.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-watch-site-'));
fs.cpSync(webFolder, site, { recursive: true });
fs.mkdirSync(path.join(site, 'recordings'));
fs.copyFileSync(path.join(library, 'session.recording'), path.join(site, 'recordings/session.recording'));
// One bit of one key flipped: the line's check no longer holds.
const damaged = fs.readFileSync(path.join(library, 'session.recording'), 'latin1').replace('\nk 100 10 ', '\nk 101 10 ');
fs.writeFileSync(path.join(site, 'recordings/damaged.recording'), damaged, 'latin1');

// The column the header shows ("X: 12"), or ''.
// The page's logs of the worlds (journals and recordings) with their
// lengths, and localStorage's items of the worlds: run in the page.
async function storedLogs() {
  const logs = [];
  for (const suffix of ['.journal', '.recording'])
    for (const name of await window.VorndaleStorage.logNames(suffix))
      logs.push(name + ':' + ((await window.VorndaleStorage.readLog(name)) || '').length);
  const items = Object.keys(localStorage).filter((k) => k.includes('Saves/')).sort()
                    .map((k) => k + ':' + localStorage.getItem(k).length);
  return logs.concat(items).join();
}

async function column(page) {
  const match = /X: (-?\d+)/.exec(await screen(page));
  return match ? match[1] : '';
}
async function waitForColumn(page, wanted, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if ((await column(page)) === String(wanted)) return true;
    await sleep(30);
  }
  return false;
}
// Whether the page has gone back to its plain address and the game's menu.
async function backToGame(page) {
  await page.waitForFunction(() => location.search === '', { timeout: 10000 }).catch(() => {});
  return (await page.evaluate(() => location.search)) === '' && (await waitFor(page, 'Settings', 15000));
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
const errors = [];
async function openPage(address, device) {
  const page = await browser.newPage();
  if (device) await page.emulate(device);
  else await page.setViewport({ width: 1024, height: 768 });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.vorndaleDownloaded = blob;
      return create(blob);
    };
  });
  await page.goto(address);
  return page;
}
try {
  // A world played here, a second between steps, then watched from the
  // Watch dialog.
  {
    const page = await openPage(url);
    check(await waitFor(page, 'Settings'), 'the main menu', await screen(page));
    for (const line of ['\r', 'paced\r', '42\r', '300\r']) {
      await page.keyboard.type(line.replace('\r', ''));
      await page.keyboard.press('Enter');
      await sleep(400);
    }
    check(await waitFor(page, 'Walking mode'), 'a new world', await screen(page));
    const start = Number(await column(page));
    const refusal = await page.evaluate(() => window.vorndaleWatchBytes(new Uint8Array(4)));
    check(/leave it/.test(refusal), 'nothing is watched while a world is open in the window', refusal);
    for (let step = 0; step < 6; ++step) {
      await page.keyboard.press('d');
      await sleep(700);
    }
    const end = Number(await column(page));
    check(end > start + 2, 'the player walked', `${start} -> ${end}`);
    await page.keyboard.press('Escape');
    check(await waitFor(page, 'Settings', 15000), 'the world left', await screen(page));

    // The dialog, with the keyboard alone.
    await page.focus('#watch');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#watch-dialog[open]', { timeout: 3000 }).catch(() => {});
    const dialog = await page.evaluate(() => ({
      open: document.getElementById('watch-dialog').open,
      focus: document.activeElement && document.activeElement.closest('#watch-dialog') !== null,
      world: document.getElementById('watch-world').textContent,
    }));
    check(dialog.open && dialog.focus && dialog.world === 'Watch paced', 'the Watch dialog takes the keyboard',
          JSON.stringify(dialog));
    await page.click('#download-recording');
    // The recording is read from the page's storage first.
    await page.waitForFunction(() => document.getElementById('watch-message').textContent !== '', { timeout: 5000 })
        .catch(() => {});
    const downloaded = await page.evaluate(async () => ({
      message: document.getElementById('watch-message').textContent,
      bytes: window.vorndaleDownloaded ? await window.vorndaleDownloaded.text() : '',
      stored: await window.VorndaleStorage.readLog('Saves/paced.recording'),
    }));
    check(downloaded.message === 'Downloaded the recording of paced.' && downloaded.bytes === downloaded.stored &&
          downloaded.bytes.startsWith('vorndale recording 1\n'), 'the world\'s recording is downloaded as kept',
          JSON.stringify(downloaded).slice(0, 300));
    const savesBefore = await page.evaluate(storedLogs);

    await Promise.all([page.waitForNavigation(), page.click('#watch-world')]);
    check(await waitFor(page, 'Walking mode', 15000), 'the world\'s history plays', await screen(page));
    check(await waitForColumn(page, start + 1, 4000), 'the first step is shown', await screen(page));
    await page.keyboard.press(' ');
    await sleep(200);
    const paused = await column(page);
    await sleep(2000);
    check(await column(page) === paused, 'space pauses', `${paused} -> ${await column(page)}`);
    await page.keyboard.press('.');
    check(await waitForColumn(page, Number(paused) + 1, 3000), '. steps one key while paused', await screen(page));
    await sleep(1500);
    check(await column(page) === String(Number(paused) + 1), 'and stays paused');
    // Eight times as fast: what is left takes well under a second a step.
    const fastFrom = Date.now();
    await page.keyboard.type('+++');
    await page.keyboard.press(' ');
    check(await waitForColumn(page, end, 6000), 'faster to the end', await screen(page));
    check(Date.now() - fastFrom < 3000, 'faster is faster', `${Date.now() - fastFrom} ms`);
    await sleep(600);
    check(await page.evaluate(() => location.search) === '?watch=chosen', 'the last frame stays until a key');
    await page.keyboard.press('q');
    check(await backToGame(page), 'q goes back to the game', await screen(page));
    const savesAfter = await page.evaluate(storedLogs);
    check(savesAfter === savesBefore, 'watching wrote nothing of the player\'s', `${savesBefore}\n${savesAfter}`);
    await page.close();
  }

  // A recording made on Linux, given by its address and watched fast to its
  // end: where the player stood when it was saved.
  {
    const save = fs.readFileSync(path.join(library, 'session.txtsave'), 'latin1').split(/\r?\n/);
    // The first line of two numbers after the cells: the player's column and row.
    const position = save.slice(2).find((line) => /^-?\d+ -?\d+$/.test(line.trim())).trim().split(' ');
    const page = await openPage(url + '?replay=recordings/session.recording');
    check(await waitFor(page, 'Walking mode', 15000), '?replay= plays a recording', await screen(page));
    await page.keyboard.type('++++');
    check(await waitForColumn(page, position[0], 20000), 'to the column it was saved at', `${position} / ${await screen(page)}`);
    await page.keyboard.press('Escape');
    check(await backToGame(page), 'Esc goes back to the game', await screen(page));
    // In the language the player plays in.
    await page.goto(url + '?language=Deutsch');
    check(await waitFor(page, 'Einstellungen'), 'the game in German');
    await page.goto(url + '?replay=recordings/session.recording');
    check(await waitFor(page, 'Laufmodus', 15000), 'a recording is watched in the player\'s language', await screen(page));
    await page.keyboard.press('Escape');
    await backToGame(page);
    await page.goto(url + '?language=English');
    check(await waitFor(page, 'Settings'), 'the game in English again');
    await page.close();
  }

  // A phone: the watcher's keys on screen.
  {
    const page = await openPage(url + '?replay=recordings/session.recording', puppeteer.KnownDevices['Pixel 5']);
    check(await waitFor(page, 'Walking mode', 15000), 'a phone plays a recording', await screen(page));
    const keys = await page.evaluate(() => [...document.querySelectorAll('#keys button')]
                                             .filter((b) => b.offsetParent !== null).map((b) => b.textContent));
    check(keys.join() === 'Pause,Slower,Faster,Step,Quit', 'the watcher\'s keys on screen', keys.join());
    await page.tap('#keys button[data-key=" "]');
    // The game takes the key between two of the recording's.
    await sleep(300);
    const paused = await column(page);
    await sleep(1500);
    check(await column(page) === paused, 'Pause pauses', `${paused} -> ${await column(page)}`);
    await page.tap('#keys button[data-key="q"]');
    check(await backToGame(page), 'Quit goes back to the game', await screen(page));
    await page.close();
  }

  // Refused, with the reason, and a key goes back to the game.
  for (const [file, reason] of [['missing.recording', '404'], ['damaged.recording', 'damaged']]) {
    const page = await openPage(url + '?replay=recordings/' + file);
    check(await waitFor(page, reason, 15000), `${file}: refused with its reason`, await screen(page));
    check(await waitFor(page, 'Press any key to go back to the game', 5000), `${file}: the way back is said`);
    check(!(await screen(page)).includes('Walking mode'), `${file}: nothing of it is played`);
    await page.keyboard.press('x');
    check(await backToGame(page), `${file}: a key goes back to the game`, await screen(page));
    await page.close();
  }
  check(errors.length === 0, 'no errors on the pages', errors.join('\n'));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
}
process.exit(checks.failures ? 1 : 0);
