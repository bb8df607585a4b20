// Eight-colour terminals as players have them: the game's own bytes for the
// help's block legend, written by the native game under TERM=screen and
// TERM=linux in tmux, drawn by xterm.js (the page's own copy) in Debian's
// Chromium, and read back as the colours it drew; the same cells as XTerm and
// the Linux console draw them. Every block of the legend must look different
// from every other on each.
//   node tests/e2e/web/colours_test.mjs BUILD_WEB_FOLDER NATIVE_BINARY
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { checker, launchChromium, serve, sleep } from './page.mjs';

const [webFolder, binary] = process.argv.slice(2);
if (!webFolder || !binary) {
  console.error('usage: node tests/e2e/web/colours_test.mjs BUILD_WEB_FOLDER NATIVE_BINARY');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// The legend's names in English, as the help shows them.
const legend = ['Air', 'Grass block', 'Dirt', 'Stone', 'Sand', 'Water', 'Wood', 'Leaves', 'Cactus',
                'Cactus flower', 'Grass tuft', 'Dead grass', 'Coal ore', 'Iron ore', 'Gold ore', 'Diamond ore',
                'Copper ore', 'Bedrock', 'World border', 'Iron bars', 'Frame cross', 'Frame tee, up',
                'Frame tee, down', 'Thin cross'];

// What the game writes to a terminal of this TERM while it shows the help,
// from the world list: the bytes, as tmux hands them on.
async function helpBytes(term) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-colours-'));
  fs.mkdirSync(path.join(scratch, 'Saves'));
  fs.writeFileSync(path.join(scratch, 'Saves', 'saveslist'), '\nw');
  const socket = `vorndale-colours-${process.pid}`;
  const tmux = (...words) => execFileSync('tmux', ['-L', socket, ...words], { encoding: 'utf8' });
  const bytesFile = path.join(scratch, 'bytes');
  tmux('new-session', '-d', '-x', '80', '-y', '30', '-s', 'c',
       `cd '${scratch}' && TERM=${term} VORNDALE_DATA_DIR=. '${path.resolve(binary)}' --autosave 0`);
  try {
    tmux('pipe-pane', '-o', '-t', 'c', `cat > '${bytesFile}'`);
    const waitForScreen = async (text) => {
      for (let look = 0; look < 200; ++look) {
        if (tmux('capture-pane', '-p', '-t', 'c').includes(text)) return true;
        await sleep(50);
      }
      return false;
    };
    // The main menu is written before the pipe is there: Play, then the list.
    check(await waitForScreen('Settings'), `TERM=${term}: the main menu`);
    tmux('send-keys', '-t', 'c', 'Enter');
    check(await waitForScreen('-w-'), `TERM=${term}: the world list`);
    tmux('send-keys', '-t', 'c', '?');
    check(await waitForScreen('Thin cross'), `TERM=${term}: the help`);
    await sleep(300);
  } finally {
    tmux('kill-server');
  }
  const bytes = fs.readFileSync(bytesFile);
  fs.rmSync(scratch, { recursive: true, force: true });
  return bytes;
}

// The legend's cells as xterm.js parsed and drew them: for each name, its
// glyph, the colours drawn (computed styles of the page's own renderer),
// and the cell's colour numbers and attributes for the other terminals.
async function drawnLegend(page, bytes) {
  return page.evaluate(async (data, names) => {
    const host = document.getElementById('terminal');
    host.replaceChildren();
    const term = new window.Terminal({ cols: 80, rows: 30, fontSize: 14 });
    term.open(host);
    await new Promise((resolve) => term.write(new Uint8Array(data), resolve));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const cell = term._core._renderService.dimensions.css.cell;
    const screenBox = host.querySelector('.xterm-screen').getBoundingClientRect();
    const background = getComputedStyle(host.querySelector('.xterm-viewport')).backgroundColor;
    const found = {};
    for (let y = 0; y < term.rows; ++y) {
      const line = term.buffer.active.getLine(y);
      const text = line.translateToString(true);
      for (const name of names) {
        let at = -1;
        for (let from = 0; (at = text.indexOf(' ' + name, from)) >= 0; from = at + 1) {
          const after = text.slice(at + 1 + name.length);
          if (after === '' || after.startsWith('   ')) break;
        }
        if (at < 2 || found[name]) continue;
        const x = at - 2;
        const first = line.getCell(x);
        const element = document.elementFromPoint(screenBox.left + (x + 0.5) * cell.width,
                                                  screenBox.top + (y + 0.5) * cell.height);
        const style = getComputedStyle(element);
        const drawnBackground =
          style.backgroundColor === 'rgba(0, 0, 0, 0)' ? background : style.backgroundColor;
        found[name] = {
          glyph: line.getCell(x).getChars() + line.getCell(x + 1).getChars(),
          xtermJs: { background: drawnBackground, text: style.color },
          foreground: first.isFgDefault() ? -1 : first.getFgColor(),
          background: first.isBgDefault() ? -1 : first.getBgColor(),
          bold: first.isBold() !== 0,
          inverse: first.isInverse() !== 0,
          underline: first.isUnderline() !== 0,
        };
      }
    }
    term.dispose();
    return found;
  }, Array.from(bytes), legend);
}

// What XTerm and the Linux console draw for a cell's colour numbers: XTerm
// brightens bold text before reverse video swaps text and background; the
// Linux console swaps first and brightens whatever is the text then, and has
// no underline with colours (its terminfo forbids it, so none comes).
function drawnBy(terminal, cell) {
  let text = cell.foreground < 0 ? 7 : cell.foreground;
  let background = cell.background < 0 ? 0 : cell.background;
  if (terminal === 'XTerm') {
    if (cell.bold && text < 8) text += 8;
    if (cell.inverse) [text, background] = [background, text];
  } else {
    if (cell.inverse) [text, background] = [background, text];
    if (cell.bold && text < 8) text += 8;
  }
  return { background, text, underline: terminal === 'XTerm' && cell.underline };
}

// Every block of the legend looks different from every other: its glyph and
// background, and its text colour where it has text.
function allApart(terminalName, cells, drawn) {
  const seen = new Map();
  for (const name of legend) {
    const cell = cells[name];
    if (!cell) {
      check(false, `${terminalName}: ${name} is in the legend`);
      continue;
    }
    const look = drawn(cell);
    const blank = cell.glyph.trim() === '';
    const key = JSON.stringify([cell.glyph, look.background, blank ? null : look.text, look.underline || false]);
    if (seen.has(key)) check(false, `${terminalName}: ${name} looks like ${seen.get(key)}`, key);
    seen.set(key, name);
  }
  check(seen.size === legend.length, `${terminalName}: all ${legend.length} blocks look different`);
}

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 800 });
  await page.setContent(`<!doctype html><link rel="stylesheet" href="${url}xterm/xterm.css">
    <script src="${url}xterm/xterm.js"></script><div id="terminal"></div>`, { waitUntil: 'load' });
  for (const term of ['screen', 'linux']) {
    const cells = await drawnLegend(page, await helpBytes(term));
    allApart(`xterm.js, TERM=${term}`, cells, (cell) => cell.xtermJs);
    allApart(`XTerm, TERM=${term}`, cells, (cell) => drawnBy('XTerm', cell));
    allApart(`the Linux console, TERM=${term}`, cells, (cell) => drawnBy('Linux console', cell));
    // Eight colours really were all there was.
    check(Object.values(cells).every((cell) => cell.foreground < 8 && cell.background < 8),
          `TERM=${term}: the game drew in eight colours`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (checks.failures > 0) {
  console.log(`${checks.failures} check(s) failed`);
  process.exit(1);
}
