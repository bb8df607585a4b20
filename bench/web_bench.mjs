// The browser build beside the native one, in the same run:
//   node bench/web_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [COLUMNS]
// Times, the same way for both (from the key that starts a step until the
// screen shows its end, looked at every 10 ms): the start until the main
// menu, generating a world of COLUMNS (100,000) columns, saving it on
// Escape, and loading it. The native game runs in a tmux terminal; the page
// in Debian's headless Chromium. Prints each time and the ratio browser /
// native.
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
  await until('Walking mode');
  times.generate = Date.now() - start;
  start = Date.now();
  await player.key('Escape');
  await until('Settings');
  times.save = Date.now() - start;
  await player.key('Enter');
  await until('-bench-');
  start = Date.now();
  await player.key('Enter');
  await until('Walking mode');
  times.load = Date.now() - start;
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

async function browserPlayer(url, browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  return {
    async start() {
      await page.goto(url);
    },
    screen() {
      return screen(page);
    },
    key(name) {
      return page.keyboard.press(name);
    },
    type(text) {
      return page.keyboard.type(text);
    },
  };
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-web-bench-'));
const native = nativePlayer(path.join(scratch, 'native'));
let nativeTimes;
try {
  nativeTimes = await measure(native);
} finally {
  native.stop();
}

const server = await serve(webFolder);
const browser = await launchChromium(path.join(scratch, 'profile'));
let browserTimes;
try {
  browserTimes = await measure(await browserPlayer(`http://127.0.0.1:${server.address().port}/`, browser));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(`| Step (${Number(columns).toLocaleString('en')} columns) | Native | Browser | Browser / native |`);
console.log('|---|---|---|---|');
const labels = { start: 'start to main menu', generate: 'generate', save: 'save on Escape', load: 'load' };
for (const step of Object.keys(labels)) {
  const ratio = browserTimes[step] / Math.max(1, nativeTimes[step]);
  console.log(`| ${labels[step]} | ${nativeTimes[step]} ms | ${browserTimes[step]} ms | ${ratio.toFixed(2)} |`);
}
