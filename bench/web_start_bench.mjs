// How soon the page shows the main menu, beside the native game in the same
// run:
//   node bench/web_start_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [RUNS]
// Native: from exec until the menu's bytes come out of an 80x30
// pseudo-terminal. The page, in Debian's headless Chromium at 1000x800:
// from the navigation until the menu stands in the terminal's rows, on a
// first visit (a new profile, nothing cached) and on a later one (the
// service worker's files); with the longest task the page ran before it
// (Chromium's long tasks, over 50 ms) and its layout shift. The server hands
// out the precompressed files as a web server set up as the README says
// does. Prints the median of RUNS (5) of each, and the ratios to native.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, serve } from '../tests/e2e/web/page.mjs';

const [webFolder, nativeGame, runsArgument] = process.argv.slice(2);
if (!webFolder || !nativeGame) {
  console.error('usage: node bench/web_start_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [RUNS]');
  process.exit(2);
}
const runs = Number(runsArgument || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The native start, timed by a small Python program around a pty: fork,
// exec, and read until the menu's text has come.
const nativeTimer = `
import os, pty, sys, time, fcntl, termios, struct, signal, select
game, data = sys.argv[1], sys.argv[2]
start = time.perf_counter()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack('HHHH', 30, 80, 0, 0))
    os.environ['VORNDALE_DATA_DIR'] = data
    os.environ['TERM'] = 'xterm-256color'
    os.execv(game, [game, '--autosave', '0'])
seen = b''
while b'Settings' not in seen:
    ready, _, _ = select.select([fd], [], [], 10)
    if not ready:
        sys.exit('no menu')
    seen += os.read(fd, 65536)
print((time.perf_counter() - start) * 1000)
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
`;

function nativeStart(scratch) {
  const data = fs.mkdtempSync(path.join(scratch, 'native-'));
  return Number(execFileSync('python3', ['-c', nativeTimer, path.resolve(nativeGame), data],
                             { cwd: path.dirname(path.resolve(nativeGame)), encoding: 'utf8' }));
}

// Before the page's own scripts: note when the menu first stands in the
// terminal's rows, the long tasks and the layout shifts.
function watchStart() {
  window.vorndaleStart = { menu: 0, longest: 0, shift: 0 };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      window.vorndaleStart.longest = Math.max(window.vorndaleStart.longest, entry.duration);
  }).observe({ type: 'longtask', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.vorndaleStart.shift += entry.value;
  }).observe({ type: 'layout-shift', buffered: true });
  const look = () => {
    const rows = document.querySelector('.xterm-rows');
    if (rows && rows.textContent.includes('Settings')) {
      window.vorndaleStart.menu = performance.now();
      observer.disconnect();
    }
  };
  const observer = new MutationObserver(look);
  observer.observe(document, { childList: true, subtree: true, characterData: true });
}

async function pageStart(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.vorndaleStart && window.vorndaleStart.menu > 0, { timeout: 60000 });
  // Long tasks and shifts are reported a little after they end.
  await new Promise((resolve) => setTimeout(resolve, 300));
  return page.evaluate(() => window.vorndaleStart);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-start-bench-'));
const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const native = [];
const first = [];
const later = [];
try {
  for (let run = 0; run < runs; ++run) {
    native.push(nativeStart(scratch));
    const browser = await launchChromium(path.join(scratch, `profile-${run}`));
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 1000, height: 800 });
      await page.evaluateOnNewDocument(watchStart);
      first.push(await pageStart(page, url));
      // The service worker has the files once it is ready.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
      later.push(await pageStart(page, url));
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

const nativeMs = median(native);
console.log(`| Start to main menu (median of ${runs}) | Time | Page / native | Longest task | Layout shift |`);
console.log('|---|---|---|---|---|');
console.log(`| native, 80x30 pseudo-terminal | ${nativeMs.toFixed(1)} ms | 1 | | |`);
for (const [label, visits] of [['page, first visit', first], ['page, later visit', later]]) {
  const ms = median(visits.map((v) => v.menu));
  console.log(`| ${label} | ${ms.toFixed(0)} ms | ${(ms / nativeMs).toFixed(1)} | ` +
              `${median(visits.map((v) => v.longest)).toFixed(0)} ms | ${median(visits.map((v) => v.shift)).toFixed(3)} |`);
}
