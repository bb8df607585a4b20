// What the browser tests and benchmarks share: a static server for
// build-web/, Debian's Chromium without a screen, and the terminal's text.
// Every test here (tests/e2e/web/*_test.mjs) is run by scripts/test as
//   node TEST BUILD_WEB_FOLDER LINUX_GAME
// and takes what it needs of the two.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../../web/package.json'));
const puppeteer = require('puppeteer-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
                '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// Serves `relativeFolder` on a free port of 127.0.0.1; nothing outside it.
// `server.answered` lists each request's path and status.
export function serve(relativeFolder) {
  const folder = path.resolve(relativeFolder);
  const answered = [];
  const server = http.createServer((request, response) => {
    response.on('finish', () => answered.push({ path: request.url, status: response.statusCode }));
    const wanted = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, wanted.endsWith('/') ? wanted + 'index.html' : wanted);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403);
      response.end();
      return;
    }
    // A file's precompressed copy where the browser takes it, as the
    // README's server settings do.
    const accepted = String(request.headers['accept-encoding'] || '');
    const encoding = [['br', '.br'], ['gzip', '.gz']].find(
      ([name, suffix]) => accepted.includes(name) && fs.existsSync(file + suffix));
    const served = encoding ? file + encoding[1] : file;
    fs.stat(served, (statError, stats) => {
      if (statError || !stats.isFile()) {
        response.writeHead(404);
        response.end();
        return;
      }
      // Dated, and "not modified" when asked again, as static servers do.
      const modified = new Date(Math.floor(stats.mtimeMs / 1000) * 1000);
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        Vary: 'Accept-Encoding', 'Last-Modified': modified.toUTCString() };
      if (encoding) headers['Content-Encoding'] = encoding[0];
      const since = Date.parse(request.headers['if-modified-since'] || '');
      if (since >= modified.getTime()) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      fs.readFile(served, (error, data) => {
        if (error) {
          response.writeHead(404);
          response.end();
          return;
        }
        response.writeHead(200, headers);
        response.end(data);
      });
    });
  });
  server.answered = answered;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Chromium as CI runs it: as root (no sandbox), and without the background
// connections this machine's closed network refuses.
export function launchChromium(profile) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// What the page's terminal shows, row by row.
export function screen(page) {
  return page.evaluate(() => {
    const term = window.vorndaleTerminal;
    if (!term) return '';
    const rows = [];
    const top = term.buffer.active.viewportY;
    for (let y = 0; y < term.rows; ++y) {
      const line = term.buffer.active.getLine(top + y);
      rows.push(line ? line.translateToString(true) : '');
    }
    return rows.join('\n');
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Whether the page's terminal shows `text` within `timeoutMs`.
export async function waitFor(page, text, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if ((await screen(page)).includes(text)) return true;
    await sleep(50);
  }
  return false;
}

// Prints each check as it passes or fails, and counts the failures.
export function checker() {
  const checks = { failures: 0 };
  checks.check = (condition, what, detail = '') => {
    console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
    if (!condition) {
      checks.failures += 1;
      if (detail) console.log(detail);
    }
  };
  return checks;
}
