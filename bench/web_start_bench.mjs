// How soon the page shows the main menu, beside its floors in the same run:
//   node bench/web_start_bench.mjs BUILD_WEB_FOLDER NATIVE_GAME [RUNS]
// Native: from exec until the menu's bytes come out of an 80x30
// pseudo-terminal. The page, in Debian's headless Chromium at 1000x800:
// from the navigation until the first paint after the menu stands in the
// terminal's rows, on a first visit (a new profile, nothing cached) and on
// a later one, come to from another page of the site (the service worker's
// files); with the longest task the page ran before it (Chromium's long
// tasks, over 50 ms) and its layout shift. Beside it, the same two visits
// of a minimal page of the same xterm.js (its script and style, a terminal
// opened, the menu's four lines written, a service worker that keeps its
// files) and of a plain HTML page with the menu's lines. The server hands
// out the precompressed files as a web server set up as the README says
// does. Prints the least and greatest of RUNS (5) of each, and the ratios.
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
const range = (values, digits = 0) => {
  const low = Math.min(...values).toFixed(digits);
  const high = Math.max(...values).toFixed(digits);
  return low === high ? low : `${low}–${high}`;
};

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
  // The menu in the terminal's rows (or the plain page's text); its paint
  // is over when a task queued from the next frame's callback runs.
  const look = () => {
    const rows = document.querySelector('.xterm-rows') || document.getElementById('plain-menu');
    if (rows && rows.textContent.includes('Settings')) {
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        window.vorndaleStart.menu = performance.now();
      }, 0));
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

// The floors beside the game's page, in a copy of its folder: a minimal
// page of the same xterm.js, and a plain one; and a page of the site to come
// from.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-start-bench-'));
const site = path.join(scratch, 'site');
fs.cpSync(webFolder, site, { recursive: true });
const menuLines = ['                   Vorndale', '', '         > Play <', '', '           Multiplayer (coming soon)',
                   '', '           Settings', '', '           Exit'];
fs.writeFileSync(path.join(site, 'minimal.html'), `<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>xterm.js alone</title><link rel="stylesheet" href="xterm/xterm.css"></head><body>
<main><div id="terminal"></div></main><script src="xterm/xterm.js"></script><script>
const term = new Terminal({ cols: 100, rows: 30 });
term.open(document.getElementById('terminal'));
term.write(${JSON.stringify(menuLines.join('\r\n'))});
if ('serviceWorker' in navigator) navigator.serviceWorker.register('minimal-sw.js');
</script></body></html>`);
fs.writeFileSync(path.join(site, 'minimal-sw.js'), `
const files = ['minimal.html', 'xterm/xterm.js', 'xterm/xterm.css'];
self.addEventListener('install', (e) => e.waitUntil(caches.open('minimal').then((c) => c.addAll(files))));
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => e.respondWith(caches.match(e.request).then((r) => r || fetch(e.request))));
`);
fs.writeFileSync(path.join(site, 'plain.html'), `<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>Plain</title></head><body><main><pre id="plain-menu">${menuLines.join('\n').replace(/[<>]/g, (c) => (c === '<' ? '&lt;' : '&gt;'))}</pre></main></body></html>`);
fs.writeFileSync(path.join(site, 'elsewhere.html'), '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Elsewhere</title></head><body><main>Another page</main></body></html>');

const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}/`;
const pages = { game: '', minimal: 'minimal.html', plain: 'plain.html' };
const native = [];
const visits = {};
for (const name of Object.keys(pages)) visits[name] = { first: [], later: [] };
try {
  for (let run = 0; run < runs; ++run) {
    native.push(nativeStart(scratch));
    for (const [name, address] of Object.entries(pages)) {
      const browser = await launchChromium(path.join(scratch, `profile-${name}-${run}`));
      try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1000, height: 800 });
        await page.evaluateOnNewDocument(watchStart);
        visits[name].first.push(await pageStart(page, origin + address));
        // Its service worker has the files once it is ready.
        if (name !== 'plain') await page.evaluate(() => navigator.serviceWorker.ready);
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
        // Later, from another page of the site.
        await page.goto(origin + 'elsewhere.html');
        visits[name].later.push(await pageStart(page, origin + address));
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(`| Start to the main menu's first paint (${runs} runs) | Time | / native | / minimal xterm.js page | Longest task | Layout shift |`);
console.log('|---|---|---|---|---|---|');
console.log(`| native, 80x30 pseudo-terminal | ${range(native, 1)} ms | 1 | | | |`);
const labels = { game: 'the game\'s page', minimal: 'minimal xterm.js page', plain: 'plain HTML page' };
for (const [name, label] of Object.entries(labels)) {
  for (const visit of ['first', 'later']) {
    const times = visits[name][visit].map((v) => v.menu);
    const toNative = times.map((t, run) => t / native[run]);
    const toMinimal = times.map((t, run) => t / visits.minimal[visit][run].menu);
    console.log(`| ${label}, ${visit === 'first' ? 'first visit' : 'later visit from another page'} | ${range(times)} ms | ` +
                `${range(toNative, 1)} | ${range(toMinimal, 2)} | ${range(visits[name][visit].map((v) => v.longest))} ms | ` +
                `${range(visits[name][visit].map((v) => v.shift), 3)} |`);
  }
}
