// The page for players on any screen, in Debian's Chromium without a screen:
//   node tests/e2e/web/layout_test.mjs BUILD_WEB_FOLDER [LINUX_GAME [SCREENSHOT_FOLDER]]
// The font fits the play screen and the screenshot view's frame to the page,
// settings come from the address, a phone plays by tapping the on-screen
// keys, and the page starts offline once visited. With SCREENSHOT_FOLDER,
// each size is photographed there, to be looked at.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const [webFolder, , shots] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/layout_test.mjs BUILD_WEB_FOLDER [LINUX_GAME [SCREENSHOT_FOLDER]]');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

async function photograph(page, name) {
  if (shots) await page.screenshot({ path: path.join(shots, name + '.png') });
}

// The terminal's font, rows and columns.
function terminalSize(page) {
  return page.evaluate(() => ({ font: window.vorndaleTerminal.options.fontSize, rows: window.vorndaleTerminal.rows,
                                columns: window.vorndaleTerminal.cols }));
}

// Waits until the font has settled after a resize.
async function settledSize(page) {
  let last = null;
  for (let look = 0; look < 40; ++look) {
    await sleep(100);
    const now = await terminalSize(page);
    if (last && JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

// Play, then (where worlds are listed already) E for a new world, then its
// name, seed and width; `press` takes the keys.
async function newWorld(page, name, press, typeLine) {
  await press('\r');
  await sleep(600);
  if (/Your worlds|Deine Welten/.test(await screen(page))) await press('E');
  await sleep(300);
  for (const line of [name, '5', '300']) {
    await typeLine(line);
    await sleep(300);
  }
}

const keyboard = (page) => async (text) => {
  for (const character of text) {
    if (character === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(character);
    await sleep(60);
  }
};

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
let browser = await launchChromium(profile);
try {
  const errors = [];
  const watch = (page) => {
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
  };

  // The play font at each size, and the screenshot view where it fits.
  const fonts = {};
  for (const [width, height] of [[1600, 1000], [1024, 768], [640, 480]]) {
    const page = await browser.newPage();
    watch(page);
    await page.setViewport({ width, height });
    await page.goto(url + '?view-distance=6');
    check(await waitFor(page, 'Settings'), `${width}x${height}: the main menu`, await screen(page));
    const type = keyboard(page);
    await newWorld(page, `w${width}`, type, (line) => type(line + '\r'));
    check(await waitFor(page, 'Walking mode'), `${width}x${height}: play`, await screen(page));
    const play = await settledSize(page);
    fonts[width] = play.font;
    await photograph(page, `play-${width}x${height}`);
    // A view distance of 6 is 25 rows at the tallest, the inventory open.
    if (width >= 1024) {
      check(25 / play.rows > 0.8, `${width}x${height}: the play screen takes most of the page's height`,
            JSON.stringify(play));
      await type('Z');
      await sleep(500);
      const shot = await settledSize(page);
      const shown = await screen(page);
      await photograph(page, `screenshot-${width}x${height}`);
      check(shot.font <= Math.floor(play.font / 3) && shot.rows >= 71 && shot.columns >= 127,
            `${width}x${height}: the screenshot view's font fits its whole frame`, JSON.stringify(shot));
      // Three header lines, the 59 rows of the world, then the slot box.
      check(!shown.includes('▀') && shown.split('\n').findIndex((line) => line.includes('+----+')) >= 62,
            `${width}x${height}: the screenshot view shows all 59 rows, not the half-size picture`, shown);
      await type('Z');
      await sleep(500);
      check((await settledSize(page)).font === play.font && await waitFor(page, 'Walking mode'),
            `${width}x${height}: leaving it brings the play font back`);
    }
    await type('\x1b');
    await waitFor(page, 'Settings');
    await page.close();
  }
  check(fonts[1600] >= 1.5 * fonts[640] && fonts[1024] > fonts[640],
        `the play font is much larger on a large page than at 640x480 (px by width: ${JSON.stringify(fonts)})`,
        JSON.stringify(fonts));

  // A resize fits the font again.
  {
    const page = await browser.newPage();
    watch(page);
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(url + '?view-distance=6');
    await waitFor(page, 'Settings');
    const before = await settledSize(page);
    await page.setViewport({ width: 700, height: 500 });
    const after = await settledSize(page);
    check(after.font < before.font && after.rows >= 25, 'a resize fits the font again',
          `${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    // The bar keeps to one line down to 320 pixels, and a message under it is whole.
    for (const width of [320, 390, 640]) {
      await page.setViewport({ width, height: 600 });
      await sleep(200);
      const bar = await page.evaluate(() => {
        const box = document.getElementById('bar').getBoundingClientRect();
        return [...document.querySelectorAll('#bar > *')].filter((e) => e.offsetParent !== null).map((e) => {
          const r = e.getBoundingClientRect();
          return { id: e.id, inside: r.top >= box.top && r.bottom <= box.bottom && r.left >= box.left && r.right <= box.right,
                   oneLine: e.scrollHeight <= e.clientHeight + 1 || e.tagName === 'SELECT' };
        });
      });
      check(bar.every((item) => item.inside && item.oneLine), `at ${width} pixels the bar is one line, all of it shown`,
            JSON.stringify(bar));
    }
    await page.click('#download');
    // The download's answer may come after a look into the storage.
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 3000 })
      .catch(() => {});
    const message = await page.evaluate(() => {
      const status = document.getElementById('status');
      return { text: status.textContent, whole: status.scrollWidth <= status.clientWidth };
    });
    check(message.text && message.whole, 'a message shows whole under the bar', JSON.stringify(message));
    await page.close();
  }

  // Settings from the address, kept for the next visit without any.
  {
    const page = await browser.newPage();
    watch(page);
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(url + '?language=Deutsch&view-distance=fit');
    check(await waitFor(page, 'Spielen'), '?language=Deutsch starts in German', await screen(page));
    const type = keyboard(page);
    await newWorld(page, 'fit', type, (line) => type(line + '\r'));
    await waitFor(page, 'Laufmodus', 3000);
    await sleep(300);
    const shown = await screen(page);
    // The slot box is under the world: at the default view distance of 6 it
    // would be on row 16.
    const slotBox = shown.split('\n').findIndex((line) => line.includes('+----+'));
    check(slotBox > 24, 'view-distance=fit fills the page with the world', shown);
    await type('\x1b');
    check(await waitFor(page, 'Spielen'), 'leaving the world');
    await page.goto(url);
    check(await waitFor(page, 'Spielen'), 'an address without settings takes the last ones', await screen(page));
    await page.goto(url + '?view-distance=banana');
    check(await waitFor(page, '--view-distance needs a number'), 'a bad value shows the command line\'s message',
          await screen(page));
    await page.goto(url);
    check(await waitFor(page, 'Settings'), 'refused settings are not kept', await screen(page));
    await page.close();
  }

  // A phone: touch, 390x844, tapping only (the phone's keyboard for the
  // typed lines of the new world dialog).
  {
    const page = await browser.newPage();
    watch(page);
    await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
                         userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    await page.goto(url + '?view-distance=6');
    check(await waitFor(page, 'Settings'), 'a phone: the main menu');
    const shownKeys = await page.evaluate(() =>
      [...document.querySelectorAll('#keys button')].filter((b) => b.offsetParent !== null).map((b) => b.getAttribute('aria-label')));
    check(['w', 'a', 's', 'd', 'K', 'L', 'E', 'Z', '?', 'Esc'].every((key) => shownKeys.includes(key)),
          'a phone shows the on-screen keys', JSON.stringify(shownKeys));
    const tap = async (key, settle = 250) => {
      await (await page.$(`#keys button[aria-label="${key}"]`)).tap();
      await sleep(settle);
    };
    check(await page.evaluate(() => getComputedStyle(document.getElementById('escape')).display === 'none'),
          'a phone: one Escape key, among the keys of play');
    const type = keyboard(page);
    const hint = () => page.evaluate(() => {
      const shown = document.getElementById('type-hint');
      const box = shown.getBoundingClientRect();
      const terminal = document.getElementById('terminal').getBoundingClientRect();
      return shown.offsetParent !== null && shown.textContent === 'tap here to type' && box.top >= terminal.top &&
             box.bottom <= terminal.bottom + 1;
    });
    // At a typed line the page says where to tap, until the keyboard is open
    // (the terminal has the focus, and keeps it through the on-screen Enter).
    const hints = [];
    await newWorld(page, 'phone', (key) => tap(key === '\r' ? 'Enter' : key), async (line) => {
      await sleep(200);
      const before = await hint();
      if (before) await (await page.$('#type-hint')).tap();
      await sleep(100);
      hints.push([before, await hint()]);
      await type(line);
      await tap('Enter', 300);
    });
    check(JSON.stringify(hints) === '[[true,false],[false,false],[false,false]]',
          'a phone: "tap here to type" where the terminal is at a typed line, until the keyboard opens',
          JSON.stringify(hints));
    check(!(await hint()), 'a phone: no hint in play');
    check(await waitFor(page, 'Walking mode'), 'a phone: a world is made', await screen(page));
    const header = async () => (await screen(page)).split('\n')[1].trim();
    const start = await header();
    await tap('d', 400);
    check((await header()) !== start, 'a phone: d walks', `${start} / ${await header()}`);
    await tap('L');
    check(await waitFor(page, 'Mining mode'), 'a phone: L is mining mode');
    await tap('s', 800);
    await tap('E');
    const inventory = await screen(page);
    check(inventory.includes('+----+----+----+----+----+----+----+') && /\|..1 \|/.test(inventory),
          'a phone: a block is mined and E opens the inventory', inventory);
    await photograph(page, 'phone-390x844');
    await tap('E');
    await tap('Esc', 500);
    check(await waitFor(page, 'Settings'), 'a phone: Esc leaves the world', await screen(page));
    const listed = await page.evaluate(() => [...document.getElementById('worlds').options].map((o) => o.value));
    check(listed.includes('phone'), 'the world list above the game shows the saved world at once',
          JSON.stringify(listed));
    const size = await terminalSize(page);
    check(size.columns >= 41 && size.rows >= 25, 'a phone: the play screen fits beside the keys', JSON.stringify(size));
    // A message takes room of its own above the game, and gives it back.
    const rows = (await terminalSize(page)).rows;
    await (await page.$('#download')).tap();
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 3000 })
      .catch(() => {});
    await sleep(300);
    const placed = await page.evaluate(() => {
      const status = document.getElementById('status').getBoundingClientRect();
      const terminal = document.getElementById('terminal').getBoundingClientRect();
      return { message: document.getElementById('status').textContent, clear: status.height > 0 &&
               terminal.top >= status.bottom - 0.5 };
    });
    check(placed.message && placed.clear, 'a phone: a message never covers the game', JSON.stringify(placed));
    await page.evaluate(() => { document.getElementById('status').textContent = ''; window.dispatchEvent(new Event('resize')); });
    await sleep(300);
    check((await terminalSize(page)).rows === rows, 'the game has its rows again after the message',
          `${rows} / ${(await terminalSize(page)).rows}`);
    await page.close();
  }

  // Without a touch screen the keys are hidden, and the bar's Keys button shows them.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(url);
    await waitFor(page, 'Settings');
    const hidden = await page.evaluate(() => document.getElementById('keys').offsetParent === null);
    await page.click('#keys-toggle');
    await sleep(200);
    const shown = await page.evaluate(() => document.getElementById('keys').offsetParent !== null);
    check(hidden && shown, 'on a desktop the keys are hidden until asked for');
    await page.close();
  }

  // Offline: visited once, the server stopped, the page reloaded: it starts
  // and loads a saved world.
  {
    const page = await browser.newPage();
    watch(page);
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(url + '?view-distance=6');
    await waitFor(page, 'Settings');
    const ready = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return !!registration.active;
    });
    check(ready, 'the service worker is installed');
    server.close();
    server.closeAllConnections();
    await page.setOfflineMode(true);
    await page.reload();
    check(await waitFor(page, 'Settings'), 'offline, the page starts from its cache', await screen(page));
    const type = keyboard(page);
    await type('\r');
    check(await waitFor(page, '-phone-'), 'offline, the saved worlds are listed', await screen(page));
    await type('s\r');
    check(await waitFor(page, 'Walking mode') || await waitFor(page, 'Mining mode', 100), 'offline, a saved world loads',
          await screen(page));
    await page.close();
  }
  // The refused setting's message is the game's own; going offline refuses the network.
  check(errors.filter((e) => !e.includes('net::ERR') && !e.startsWith('vorndale:')).length === 0, 'no error in the pages',
        errors.join('\n'));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(checks.failures === 0 ? 'All layout checks passed.' : `${checks.failures} layout check(s) failed.`);
process.exit(checks.failures === 0 ? 0 : 1);
