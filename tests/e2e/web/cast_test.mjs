// A recording filmed with `--cast` and played in asciinema's own player in
// Chromium: its header is asciicast v2 with the game's sixteen colours as its
// theme, and at its end every cell of the player's screen has the background
// the game gave it, in the game's own colours. In Debian's Chromium without
// a screen:
//   node tests/e2e/web/cast_test.mjs BUILD_WEB_FOLDER LINUX_GAME   (the page is not used)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checker, launchChromium, serve } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const playerFolder = path.join(here, '../../../web/node_modules/asciinema-player/dist/bundle');

const [, linuxGame] = process.argv.slice(2);
if (!linuxGame) {
  console.error('usage: node tests/e2e/web/cast_test.mjs BUILD_WEB_FOLDER LINUX_GAME');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// The game's sixteen colours, by the console's index (blue before red).
const gamePalette = ['#000000', '#000080', '#008000', '#008080', '#800000', '#800080', '#808000', '#c0c0c0',
                     '#808080', '#0000ff', '#00ff00', '#00ffff', '#ff0000', '#ff00ff', '#ffff00', '#ffffff'];
// SGR's colour numbers put red first: red and blue change places.
const consoleIndex = (sgr) => (sgr & 10) | ((sgr & 1) << 2) | ((sgr & 4) >> 2);

const columns = 80;
const rows = 30;
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-cast-'));
const cast = path.join(site, 'session.cast');
execFileSync(linuxGame, ['--replay', path.join(here, '../../recordings/session.recording'), '--cast', cast,
                         '--cast-size', `${columns}x${rows}`]);
const lines = fs.readFileSync(cast, 'utf8').trim().split('\n');
const header = JSON.parse(lines[0]);
const palette = String(header.theme && header.theme.palette).split(':');
check(header.version === 2 && header.width === columns && header.height === rows &&
      palette.length === 16 && palette.every((colour) => /^#[0-9a-f]{6}$/.test(colour)) &&
      /^#[0-9a-f]{6}$/.test(header.theme.fg) && /^#[0-9a-f]{6}$/.test(header.theme.bg),
      'the header is asciicast v2 with a sixteen-colour theme', lines[0]);
const events = lines.slice(1).map((line) => JSON.parse(line));
check(events.every(([time, kind, text]) => typeof time === 'number' && kind === 'o' && typeof text === 'string') &&
      events.every((event, i) => i === 0 || event[0] >= events[i - 1][0]), 'its events are output, in time order');

// The screen at the cast's end, each cell's background as the game's colour:
// the cursor moves and colour changes the cast is made of, read plainly.
const background = Array.from({ length: rows }, () => Array(columns).fill(gamePalette[0]));
{
  let row = 0;
  let column = 0;
  let colour = gamePalette[0];
  const text = events.map((event) => event[2]).join('');
  const pattern = /\x1b\[([0-9;?]*)([A-Za-z])|([^\x1b])/gsu;
  for (const match of text.matchAll(pattern)) {
    if (match[3] !== undefined) {
      if (row < rows && column < columns) background[row][column] = colour;
      column += 1;
    } else if (match[2] === 'H') {
      const [r, c] = match[1].split(';').map(Number);
      row = (r || 1) - 1;
      column = (c || 1) - 1;
    } else if (match[2] === 'm') {
      for (const code of match[1].split(';').map(Number)) {
        if (code === 0) colour = gamePalette[0];
        else if (code >= 40 && code <= 47) colour = gamePalette[consoleIndex(code - 40)];
        else if (code >= 100 && code <= 107) colour = gamePalette[consoleIndex(code - 100 + 8)];
      }
    } else if (match[2] === 'J') {
      for (const line of background) line.fill(colour);
    }
  }
}
const wanted = new Set(background.flat());
check(wanted.size >= 4, 'the last frame has the world\'s colours', [...wanted].join());

fs.copyFileSync(path.join(playerFolder, 'asciinema-player.min.js'), path.join(site, 'asciinema-player.min.js'));
fs.copyFileSync(path.join(playerFolder, 'asciinema-player.css'), path.join(site, 'asciinema-player.css'));
fs.writeFileSync(path.join(site, 'index.html'), `<!doctype html><meta charset="utf-8"><title>cast</title>
<link rel="stylesheet" href="asciinema-player.css"><div id="player"></div>
<script src="asciinema-player.min.js"></script><script>
window.ended = new Promise((resolve) => {
  const player = AsciinemaPlayer.create('session.cast', document.getElementById('player'),
                                        { autoPlay: true, speed: 20, idleTimeLimit: 0.05, fit: false });
  player.addEventListener('ended', () => resolve());
});
</script>`);

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(url);
  const ended = await Promise.race([page.evaluate(() => window.ended.then(() => true)),
                                    new Promise((resolve) => setTimeout(() => resolve(false), 60000))]);
  check(ended, 'the player plays the cast to its end');
  // The player paints backgrounds on a canvas, a block of 8 by 24 pixels a
  // cell; the middle of each block is its background. It paints the last
  // frame on an animation frame after it says it has ended: read once the
  // picture stands still.
  const read = () => page.evaluate((columns, rows) => {
    const canvas = document.querySelector('.ap-term canvas');
    if (!canvas) return null;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const hex = (v) => v.toString(16).padStart(2, '0');
    const cells = [];
    for (let row = 0; row < rows; ++row) {
      const line = [];
      for (let column = 0; column < columns; ++column) {
        const at = ((row * 24 + 12) * canvas.width + column * 8 + 4) * 4;
        // Nothing painted: the terminal's own background shows.
        line.push(data[at + 3] === 0 ? 'none' : '#' + hex(data[at]) + hex(data[at + 1]) + hex(data[at + 2]));
      }
      cells.push(line);
    }
    const terminal = getComputedStyle(document.querySelector('.ap-term')).backgroundColor;
    return { cells, terminal };
  }, columns, rows);
  let shown = await read();
  for (let look = 0, still = 0; look < 50 && still < 3; ++look) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const again = await read();
    still = JSON.stringify(again) === JSON.stringify(shown) ? still + 1 : 0;
    shown = again;
  }
  check(shown !== null, 'the player shows the cast');
  if (shown) {
    const [r, g, b] = shown.terminal.match(/\d+/g).map(Number);
    const terminal = '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
    const differing = [];
    for (let row = 0; row < rows; ++row) {
      for (let column = 0; column < columns; ++column) {
        const seen = shown.cells[row][column] === 'none' ? terminal : shown.cells[row][column];
        if (seen !== background[row][column]) differing.push(`${row},${column}: ${seen} not ${background[row][column]}`);
      }
    }
    check(differing.length === 0, 'every cell has the game\'s background colour in asciinema\'s player',
          `${differing.length} cells differ:\n` + differing.slice(0, 10).join('\n'));
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
}
process.exit(checks.failures ? 1 : 0);
