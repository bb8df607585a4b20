// The browser build end to end, in Debian's Chromium without a screen:
//   node tests/e2e/web/browser_test.mjs BUILD_WEB_FOLDER LINUX_GAME
// The page is served from BUILD_WEB_FOLDER (scripts/build-web) by a server of
// this script's own; LINUX_GAME is the Linux build's binary, which plays the
// same keys so the two save files can be compared byte for byte.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const [webFolder, linuxGame] = process.argv.slice(2);
if (!webFolder || !linuxGame) {
  console.error('usage: node tests/e2e/web/browser_test.mjs BUILD_WEB_FOLDER LINUX_GAME');
  process.exit(2);
}

const checks = checker();
const { check } = checks;

// The colours of the cell at column x of the first row holding `text`.
function cellColours(page, text, offset) {
  return page.evaluate((wanted, dx) => {
    const term = window.vorndaleTerminal;
    for (let y = 0; y < term.rows; ++y) {
      const line = term.buffer.active.getLine(y);
      const x = line.translateToString(true).indexOf(wanted);
      if (x < 0) continue;
      const cell = line.getCell(x + dx);
      return { fg: cell.getFgColor(), bg: cell.getBgColor(), rgb: cell.isFgRGB() && cell.isBgRGB() };
    }
    return null;
  }, text, offset);
}

// The header's "X: 12  Y:97", or nothing.
async function header(page) {
  return (await screen(page)).split('\n')[1].trim();
}

async function press(page, key, settleMs = 150) {
  if (key.length === 1) await page.keyboard.type(key);
  else await page.keyboard.press(key);
  await sleep(settleMs);
}

// The keys both builds play: a new world, a step right, mining mode, a block
// mined below, the inventory opened and closed, and Escape.
const worldName = 'browser';
const seed = '5';
const width = '300';

async function playTheKeys(page) {
  await press(page, 'Enter');
  if (!(await waitFor(page, 'Name your world:'))) return 'no dialog';
  await page.keyboard.type(worldName);
  await press(page, 'Enter');
  await page.keyboard.type(seed);
  await press(page, 'Enter');
  if (!(await waitFor(page, 'World width'))) return 'no width prompt';
  await page.keyboard.type(width);
  await press(page, 'Enter');
  if (!(await waitFor(page, 'Walking mode'))) return 'no play';
  const start = await header(page);
  await press(page, 'd', 300);
  const walked = await header(page);
  await press(page, 'L');
  if (!(await waitFor(page, 'Mining mode'))) return 'no mining mode';
  await press(page, 's', 600);
  const mined = await screen(page);
  await press(page, 'e');
  const inventory = await screen(page);
  await press(page, 'e');
  // The left arrow arrives as the console's 224 and 75, and acts as K.
  await press(page, 'ArrowLeft');
  const arrow = await waitFor(page, 'Walking mode', 3000);
  await press(page, 'L');
  await press(page, 'Escape');
  return { start, walked, mined, inventory, arrow };
}

function linuxSave(keysFile, dataFolder) {
  fs.mkdirSync(dataFolder, { recursive: true });
  execFileSync('sh', ['-c', `"${linuxGame}" --autosave 0 < "${keysFile}" > /dev/null`], {
    env: { ...process.env, VORNDALE_DATA_DIR: dataFolder },
  });
  return fs.readFileSync(path.join(dataFolder, 'Saves', worldName + '.txtsave'));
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

  const started = Date.now();
  await page.goto(url);
  check(await waitFor(page, 'Settings'), 'the page loads and shows the main menu', await screen(page));
  console.log(`     main menu after ${Date.now() - started} ms`);
  // Title cyan on black, the highlighted choice dark cyan: exact 24-bit colours.
  const title = await cellColours(page, 'Vorndale', 0);
  check(title && title.rgb && title.fg === 0x00ffff && title.bg === 0x000000, 'the title is cyan on black',
        JSON.stringify(title));
  const chosen = await cellColours(page, '> Play <', 2);
  check(chosen && chosen.fg === 0x008080, 'the highlighted choice is dark cyan', JSON.stringify(chosen));
  // The terminal's own theme is the game's sixteen colours, by the names
  // terminals give them.
  const theme = await page.evaluate(() => window.vorndaleTerminal.options.theme);
  check(theme && theme.red === '#800000' && theme.blue === '#000080' && theme.brightYellow === '#ffff00' &&
        theme.cyan === '#008080' && theme.background === '#000000' && theme.foreground === '#c0c0c0',
        'the terminal\'s theme is the game\'s colours', JSON.stringify(theme));

  const played = await playTheKeys(page);
  check(typeof played === 'object', 'a new world is made and played', JSON.stringify(played));
  if (typeof played === 'object') {
    check(played.walked !== played.start, 'd walks', `${played.start} -> ${played.walked}`);
    check(/\|..1 \|/.test(played.mined), 'the mined block is in the inventory',
          played.mined);
    check(played.inventory.includes('+----+----+----+----+----+----+----+'), 'e opens the inventory grid',
          played.inventory);
    check(played.arrow, 'the left arrow acts as K');
  }
  check(await waitFor(page, 'Settings'), 'Escape saves and returns to the main menu', await screen(page));
  const saved = await page.evaluate(
    (name) => Array.from(window.Module.FS.readFile('/vorndale/Saves/' + name + '.txtsave')), worldName);

  // The same keys in the Linux build.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-web-test-'));
  const keysFile = path.join(scratch, 'keys');
  fs.writeFileSync(keysFile, `\r${worldName}\r${seed}\r${width}\rdLseeKL\x1bsss\r`);
  const linux = linuxSave(keysFile, path.join(scratch, 'linux'));
  check(Buffer.from(saved).equals(linux), 'the save file is byte for byte the Linux build\'s',
        `browser ${saved.length} bytes, Linux ${linux.length} bytes`);
  // The page's recording of the world (among its logs, beside the journal),
  // played to its end by the Linux build, gives the page's world.
  const recording = await page.evaluate((name) => window.VorndaleStorage.readLog(`Saves/${name}.recording`), worldName);
  check(typeof recording === 'string' && recording.startsWith('vorndale recording 1\n'),
        'the page keeps the world\'s recording', String(recording).slice(0, 80));
  // A recording the page kept (a byte a character), played to its end by
  // the Linux build: whether it gives `save`, or what the game said.
  const linuxReplay = (text, name, save) => {
    const recordingFile = path.join(scratch, name + '.recording');
    fs.writeFileSync(recordingFile, String(text), 'latin1');
    const replayed = path.join(scratch, name + '-replayed.txtsave');
    try {
      execFileSync(linuxGame, ['--replay', recordingFile, '--to-save', replayed], { encoding: 'utf8', stdio: 'pipe' });
    } catch (error) {
      return String(error.stderr);
    }
    return fs.readFileSync(replayed).equals(Buffer.from(save)) ? '' : 'another world';
  };
  if (typeof recording === 'string') {
    const said = linuxReplay(recording, 'page', saved);
    check(!said, 'the page\'s recording, played by the Linux build, gives the page\'s world', said);
  }

  // Kept in the browser's storage: after a reload the world is listed and loads.
  await page.reload();
  check(await waitFor(page, 'Settings'), 'the page loads again');
  await press(page, 'Enter');
  check(await waitFor(page, '-' + worldName + '-'), 'after a reload the world is in the list', await screen(page));
  const stored = await page.evaluate(
    (name) => Array.from(window.Module.FS.readFile('/vorndale/Saves/' + name + '.txtsave')), worldName);
  check(Buffer.from(stored).equals(linux), 'the stored file is still the same bytes');
  await press(page, 'Enter');
  // It was left in mining mode, which the save keeps.
  check(await waitFor(page, 'Mining mode'), 'the saved world loads', await screen(page));

  // The screenshot view's small font fits its whole frame in this page.
  await press(page, 'Z', 500);
  const shot = await screen(page);
  check(!shot.includes('▀') && shot.split('\n').findIndex((line) => line.includes('+----+')) >= 62,
        'the screenshot view is shown whole', shot);
  await press(page, 'Z', 500);
  check(await waitFor(page, 'Mining mode'), 'and Z returns to play');

  // The page fits the font to the window and repaints at once.
  const before = await page.evaluate(() => window.vorndaleTerminal.options.fontSize);
  await page.setViewport({ width: 700, height: 500 });
  await sleep(500);
  const after = await page.evaluate(() => window.vorndaleTerminal.options.fontSize);
  check(after < before, 'a smaller window gives a smaller font', `${before} -> ${after}`);
  check(await waitFor(page, 'Mining mode', 3000), 'and the play screen is drawn again', await screen(page));
  await page.setViewport({ width: 1000, height: 760 });
  await sleep(300);
  await press(page, 'Escape');
  check(await waitFor(page, 'Settings'), 'leaving the loaded world');

  // A world saved by the Linux build, uploaded, is listed and plays.
  const uploaded = await page.evaluate(
    (bytes) => window.vorndaleUploadWorld('from-linux.txtsave', new Uint8Array(bytes)), Array.from(linux));
  check(uploaded.startsWith('Uploaded'), 'a Linux save is uploaded', uploaded);
  await press(page, 'Enter');
  check(await waitFor(page, '-from-linux-'), 'the uploaded world is in the list', await screen(page));
  await press(page, 's');
  await press(page, 'Enter');
  check(await waitFor(page, 'Mining mode'), 'the uploaded world loads', await screen(page));
  await press(page, 'd');
  await press(page, 'Escape');
  check(await waitFor(page, 'Settings'), 'and is saved again');
  // Its recording begins from the save it was uploaded as, carried
  // compressed by the browser's own streams: the Linux build plays it to the
  // page's world.
  {
    const pageRecording = await page.evaluate(() => window.VorndaleStorage.readLog('Saves/from-linux.recording'));
    const pageSave = await page.evaluate(() => Array.from(window.Module.FS.readFile('/vorndale/Saves/from-linux.txtsave')));
    check(typeof pageRecording === 'string' && /\nbegin save /.test(pageRecording),
          'an uploaded world\'s recording begins from its save', String(pageRecording).slice(0, 200));
    const said = linuxReplay(pageRecording, 'uploaded', pageSave);
    check(!said, 'played by the Linux build, it gives the page\'s world', said);
  }

  // A page that is hidden (and may be closed next) saves the open world.
  await press(page, 'Enter');
  await waitFor(page, 'Your worlds');
  await press(page, 'Enter');
  check(await waitFor(page, 'Mining mode'), 'a world is open again', await screen(page));
  await press(page, 'K');
  check(await waitFor(page, 'Walking mode'), 'walking mode again');
  const opened = await header(page);
  await press(page, 'a', 300);
  await press(page, 'a', 300);
  for (let look = 0; look < 60 && (await header(page)) === opened; ++look) await sleep(50);
  await sleep(300);
  const position = (await header(page)).replace(/\s+/g, ' ');
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(1000);
  const hiddenSave = await page.evaluate(
    (name) => new TextDecoder().decode(window.Module.FS.readFile('/vorndale/Saves/' + name + '.txtsave')),
    worldName);
  const [, x, y] = position.match(/X: (\d+) Y:(\d+)/) || [];
  check(x !== undefined && hiddenSave.split('\n')[302] === `${x} ${y}`, 'hiding the page saves the world where it is',
        `${position} / ${hiddenSave.split('\n')[302]}`);

  // The page's Esc button, for keyboards without the key, leaves the world.
  await page.click('#escape');
  check(await waitFor(page, 'Settings'), 'the Esc button leaves the world', await screen(page));

  check(errors.length === 0, 'no error in the page', errors.join('\n'));
  fs.rmSync(scratch, { recursive: true, force: true });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(checks.failures === 0 ? 'All browser checks passed.' : `${checks.failures} browser check(s) failed.`);
process.exit(checks.failures === 0 ? 0 : 1);
