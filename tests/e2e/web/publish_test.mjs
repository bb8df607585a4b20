// The page as it is published: its folder holds the page's own files alone
// (no build tree, no reference to a file it does not ship), it says what it
// is without JavaScript and to whoever installs it, and two copies of it in
// two folders of one site each keep their own offline files. In Debian's
// Chromium without a screen:
//   node tests/e2e/web/publish_test.mjs BUILD_WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { checker, launchChromium, screen, serve, waitFor } from './page.mjs';

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/publish_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// Every file of the folder, by its path inside it.
function filesOf(folder, prefix = '') {
  return fs.readdirSync(path.join(folder, prefix), { withFileTypes: true }).flatMap((entry) => {
    const name = path.join(prefix, entry.name);
    return entry.isDirectory() ? filesOf(folder, name) : [name];
  });
}

// A PNG's width and height, from its header.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  return bytes.toString('latin1', 1, 4) === 'PNG' ? `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}` : '';
}

// The folder: the page's files, and nothing of the build.
const allFiles = filesOf(webFolder).sort();
const files = allFiles.filter((file) => !/\.(br|gz)$/.test(file));
// The page's modules are whatever web/vorndale-*.js the source holds.
const modules = fs.readdirSync(new URL('../../../web/', import.meta.url)).filter((file) => /^vorndale-.*\.js$/.test(file));
const expected = ['apple-touch-icon.png', 'icon-192.png', 'icon-512.png', 'icon.svg', 'index.html', 'manifest.webmanifest',
                  'sw.js', ...modules, 'vorndale.data', 'vorndale.js', 'vorndale.wasm',
                  'xterm/addon-fit.js', 'xterm/xterm.css', 'xterm/xterm.js'].sort();
check(JSON.stringify(files) === JSON.stringify(expected), 'the folder holds the page\'s files alone', files.join(' '));
const worker = fs.readFileSync(path.join(webFolder, 'sw.js'), 'utf8');
const pageIndex = fs.readFileSync(path.join(webFolder, 'index.html'), 'utf8');
const unloaded = modules.filter((module) => !pageIndex.includes(`<script src="${module}">`) || !worker.includes(`'${module}'`));
check(modules.length > 2 && unloaded.length === 0, 'the page loads every module and its worker keeps each',
      unloaded.join(' '));
// Precompressed copies of what compresses (not the PNGs), each the same
// bytes as its file: a stale copy would hand out an older game.
const compressible = expected.filter((file) => !/\.png$|^sw\.js$/.test(file));
const copies = allFiles.filter((file) => /\.(br|gz)$/.test(file));
check(JSON.stringify(copies) === JSON.stringify(compressible.flatMap((file) => [file + '.br', file + '.gz']).sort()),
      'a brotli and a gzip copy of each file that compresses', copies.join(' '));
const stale = copies.filter((copy) => {
  const packed = fs.readFileSync(path.join(webFolder, copy));
  const unpacked = copy.endsWith('.br') ? zlib.brotliDecompressSync(packed) : zlib.gunzipSync(packed);
  return !unpacked.equals(fs.readFileSync(path.join(webFolder, copy.replace(/\.(br|gz)$/, ''))));
});
check(stale.length === 0, 'each compressed copy holds its file\'s bytes', stale.join(' '));
check(!files.some((file) => /CMakeCache|\.ninja|compile_commands|\.o$|\.a$/.test(file)), 'no build tree in it');
const mapped = files.filter((file) => /\.(js|css)$/.test(file) &&
                                      /sourceMappingURL=/.test(fs.readFileSync(path.join(webFolder, file), 'utf8')));
check(mapped.length === 0, 'no file names a source map the page does not ship', mapped.join(' '));

// What it says of itself: without JavaScript, to search engines, to whoever
// installs it.
const index = fs.readFileSync(path.join(webFolder, 'index.html'), 'utf8');
check(/<noscript>[^<]*<p[^>]*>[^<]*JavaScript/.test(index), 'without JavaScript the page says what it needs');
check(/<meta name="description" content="[^"]{40,}">/.test(index), 'a description for search engines');
check(/<link rel="apple-touch-icon" href="apple-touch-icon.png">/.test(index) &&
        pngSize(path.join(webFolder, 'apple-touch-icon.png')) === '180x180',
      'an Apple touch icon, 180 pixels');
const manifest = JSON.parse(fs.readFileSync(path.join(webFolder, 'manifest.webmanifest'), 'utf8'));
check(manifest.id === './' && manifest.description && manifest.categories?.includes('games'),
      'the manifest has its id, a description and categories');
const pngIcons = manifest.icons.filter((icon) => icon.type === 'image/png');
for (const size of ['192x192', '512x512']) {
  check(pngIcons.some((icon) => icon.sizes === size && pngSize(path.join(webFolder, icon.src)) === size),
        `a PNG icon of ${size}`);
}
check(pngIcons.some((icon) => icon.purpose === 'maskable'), 'a maskable icon');

// Two copies of the page in two folders of one site: each, visited once,
// starts offline, whichever was visited last.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-site-'));
for (const copy of ['one', 'two']) fs.cpSync(webFolder, path.join(site, copy), { recursive: true });
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  for (const copy of ['one', 'two']) {
    await page.goto(url + copy + '/');
    check(await waitFor(page, 'Settings'), `the copy in /${copy}/ starts`, await screen(page));
    check(await page.evaluate(async () => !!(await navigator.serviceWorker.ready).active),
          `its service worker is installed`);
  }
  // The service worker took what the visits had fetched: the server sent
  // each copy's game once, and answered the worker's asking again with "not
  // modified".
  for (const copy of ['one', 'two']) {
    const wasm = server.answered.filter((answer) => answer.path === `/${copy}/vorndale.wasm`);
    check(wasm.filter((answer) => answer.status === 200).length === 1 &&
            wasm.some((answer) => answer.status === 304),
          `the game of /${copy}/ was downloaded once`, JSON.stringify(wasm));
  }
  const caches = await page.evaluate(() => caches.keys());
  check(caches.length === 2, 'each copy keeps a cache of its own', caches.join(' '));
  server.close();
  server.closeAllConnections();
  await page.setOfflineMode(true);
  for (const copy of ['one', 'two']) {
    await page.goto(url + copy + '/');
    check(await waitFor(page, 'Settings'), `offline, the copy in /${copy}/ starts from its cache`, await screen(page));
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
}
if (checks.failures > 0) {
  console.log(`${checks.failures} check(s) failed`);
  process.exit(1);
}
