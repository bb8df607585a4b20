// Every kind of wait the browser build makes, played once, in Debian's
// Chromium without a screen:
//   node tests/e2e/web/waits_test.mjs BUILD_WEB_FOLDER
// The game waits for the browser (ASYNCIFY) for keys, typed lines (the new
// world dialog, and numbers read by the T and R prompts of play), sleeps
// (the jump, a long fall), the browser's turn to draw during long work
// (generating, saving, loading), the browser's storage (saves, the autosave,
// the saves list) and locks. The build leaves library code that never waits
// out of ASYNCIFY (CMakeLists.txt): a wrong entry there shows here as a
// stuck or broken game, or an error on the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/waits_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// "X: 31  Y:106" as numbers.
async function position(page) {
  const match = (await screen(page)).match(/X:\s*(-?\d+)\s+Y:\s*(-?\d+)/);
  return match ? { x: Number(match[1]), y: Number(match[2]) } : null;
}

async function type(page, text) {
  await page.keyboard.type(text);
  await sleep(100);
}

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 760 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });

  // Keys, and typed lines in the new world dialog; generating yields to the
  // browser as it goes. An autosave every second.
  await page.goto(url + '?autosave=1');
  check(await waitFor(page, 'Settings'), 'keys: the main menu', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Name your world:'), 'a key opens the new world dialog', await screen(page));
  await type(page, 'waits');
  await page.keyboard.press('Enter');
  await type(page, '7');
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'World width'), 'typed lines: the name and the seed', await screen(page));
  await type(page, '20000');
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Walking mode', 60000), 'generating 20,000 columns', await screen(page));

  // A jump (play's own sleep between keys), then numbers read from typed
  // lines: T takes the player to row 2, and the next step falls from there,
  // a sleep for each row, until it stands.
  const before = await position(page);
  await page.keyboard.type('w');
  await sleep(500);
  const jumped = await position(page);
  check(!!before && !!jumped && jumped.y === before.y - 1, 'w jumps a row',
        `${JSON.stringify(before)} / ${JSON.stringify(jumped)}`);
  await page.keyboard.type('T');
  check(await waitFor(page, 'Teleport to:'), 'the T prompt', await screen(page));
  await type(page, `${before ? before.x + 40 : 100} 2`);
  await page.keyboard.press('Enter');
  await sleep(300);
  const top = await position(page);
  check(!!top && top.y === 2, 'typed numbers: the player is at row 2', JSON.stringify(top));
  await page.keyboard.type('d');
  let landed = null;
  for (let look = 0; look < 50 && !landed; ++look) {
    const at = await position(page);
    await sleep(300);
    const again = await position(page);
    if (at && again && at.y === again.y && at.y > 20) landed = again;
  }
  check(!!landed, 'the next step falls from row 2 until the player stands', JSON.stringify(landed));

  // R: a number typed into play's other prompt fills the chosen slot.
  await page.keyboard.type('R');
  check(await waitFor(page, 'Give yourself item ID:'), 'the R prompt', await screen(page));
  await type(page, '3');
  await page.keyboard.press('Enter');
  await page.keyboard.type('e');
  check(await waitFor(page, '99'), 'the slot holds 99 of it', await screen(page));
  await page.keyboard.type('e');

  // Mining, with the autosave's stores to the browser's storage between keys.
  await page.keyboard.type('L');
  check(await waitFor(page, 'Mining mode'), 'mining mode');
  await page.keyboard.type('s');
  await sleep(2500);
  await page.keyboard.type('a');
  await sleep(500);
  const stored = await page.evaluate(() => window.VorndaleStorage.worldNames());
  check(stored.includes('waits'), 'the autosave stored the world', JSON.stringify(stored));

  // The help and the screenshot view wait for a key of their own.
  await page.keyboard.type('?');
  check(await waitFor(page, 'Keys of play'), 'the help', await screen(page));
  await page.keyboard.type('x');
  check(await waitFor(page, 'Mining mode'), 'back from the help', await screen(page));

  // Saving on Escape, loading again (the lock, the stored file read anew).
  const left = await position(page);
  await page.keyboard.press('Escape');
  check(await waitFor(page, 'Settings', 60000), 'a save on Escape', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, '-waits-'), 'the saves list', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Mining mode', 60000), 'loading the world', await screen(page));
  const loaded = await position(page);
  check(!!loaded && JSON.stringify(loaded) === JSON.stringify(left), 'it stands where it was left',
        `${JSON.stringify(left)} / ${JSON.stringify(loaded)}`);
  await page.keyboard.press('Escape');
  check(await waitFor(page, 'Settings', 60000), 'and leaving it again', await screen(page));
  // Exit, after all those waits: the game ends, and the page says so.
  for (const key of 'sss') await page.keyboard.type(key);
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'The game has ended.', 10000) &&
          await page.evaluate(() => window.vorndaleEnded === true),
        'Exit ends the game and the page says so', await screen(page));
  check(errors.length === 0, 'no error on the page', errors.join('\n'));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(checks.failures === 0 ? 'All wait checks passed.' : `${checks.failures} wait check(s) failed.`);
process.exit(checks.failures === 0 ? 0 : 1);
