// The browser build beside the native one, in the same run:
//   node bench/web_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [COLUMNS]
// Times, the same way for both (from the key that starts a step until the
// screen shows its end, looked at every 10 ms): the start until the main
// menu, generating a world of COLUMNS (100,000) columns until "Your world is
// ready!", saving it on Escape until "World saved." and loading it until
// "World loaded." (the pauses the game makes after each of the three are
// left out of both). The native game runs in a tmux terminal; the page in
// Debian's headless Chromium. Three runs of each, in turns; prints the
// least and greatest of each time and of the ratio browser / native.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, screen, serve } from '../tests/e2e/web/page.mjs';

const [webFolder, nativeGame, columnsArgument] = process.argv.slice(2);
if (!webFolder || !nativeGame) {
  console.error('usage: node bench/web_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [COLUMNS]');
  process.exit(2);
}
const columns = columnsArgument || '100000';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One player's steps, for a screen that can be looked at and typed into.
async function measure(player) {
  const times = {};
  const until = async (text, timeoutMs = 600000) => {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if ((await player.screen()).includes(text)) return;
      await sleep(10);
    }
    throw new Error(`"${text}" did not appear:\n${await player.screen()}`);
  };
  let start = Date.now();
  await player.start();
  await until('Settings');
  times.start = Date.now() - start;
  await player.key('Enter');
  await until('Name your world:');
  await player.type('bench');
  await player.key('Enter');
  await player.type('5');
  await player.key('Enter');
  await until('World width');
  await player.type(columns);
  start = Date.now();
  await player.key('Enter');
  await until('Your world is ready!');
  times.generate = Date.now() - start;
  await until('Walking mode');
  // A key that changes the world, so that leaving saves it.
  await player.type('L');
  await sleep(200);
  start = Date.now();
  await player.key('Escape');
  await until('World saved.');
  times.save = Date.now() - start;
  await until('Settings');
  await player.key('Enter');
  await until('-bench-');
  start = Date.now();
  await player.key('Enter');
  await until('World loaded.');
  times.load = Date.now() - start;
  // Play again, in the mode it was left in.
  await until('Vorndale Beta');
  await player.key('Escape');
  await until('Settings');
  return times;
}

function nativePlayer(dataFolder) {
  const session = `vorndale-bench-${process.pid}`;
  const tmux = (...args) => execFileSync('tmux', ['-L', session, ...args], { encoding: 'utf8' });
  return {
    async start() {
      tmux('new-session', '-d', '-s', session, '-x', '100', '-y', '40',
           `VORNDALE_DATA_DIR='${dataFolder}' '${path.resolve(nativeGame)}' --autosave 0; sleep 30`);
    },
    async screen() {
      try {
        return tmux('capture-pane', '-p', '-t', session);
      } catch {
        return '';
      }
    },
    async key(name) {
      tmux('send-keys', '-t', session, name);
    },
    async type(text) {
      tmux('send-keys', '-t', session, '-l', text);
    },
    stop() {
      try {
        tmux('kill-server');
      } catch {
        // gone already
      }
    },
  };
}


const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-web-bench-'));
const server = await serve(webFolder);
const browser = await launchChromium(path.join(scratch, 'profile'));
const nativeRuns = [];
const browserRuns = [];
try {
  for (let run = 0; run < 3; ++run) {
    const native = nativePlayer(path.join(scratch, `native-${run}`));
    try {
      nativeRuns.push(await measure(native));
    } finally {
      native.stop();
    }
    // A fresh profile's storage each run: a world of the same name is new.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    browserRuns.push(await measure({
      start: () => page.goto(`http://127.0.0.1:${server.address().port}/`),
      screen: () => screen(page),
      key: (name) => page.keyboard.press(name),
      type: (text) => page.keyboard.type(text),
    }));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

const range = (values, digits = 0) => {
  const low = Math.min(...values).toFixed(digits);
  const high = Math.max(...values).toFixed(digits);
  return low === high ? low : `${low}–${high}`;
};
console.log(`| Step (${Number(columns).toLocaleString('en')} columns), 3 runs | Native | Browser | Browser / native |`);
console.log('|---|---|---|---|');
const labels = { start: 'start to main menu', generate: 'generate', save: 'save on Escape', load: 'load' };
for (const step of Object.keys(labels)) {
  const ratios = browserRuns.map((times, run) => times[step] / Math.max(1, nativeRuns[run][step]));
  console.log(`| ${labels[step]} | ${range(nativeRuns.map((t) => t[step]))} ms | ${range(browserRuns.map((t) => t[step]))} ms | ${range(ratios, 2)} |`);
}
