// Where the browser build spends its time, by function:
//   node bench/web_profile.mjs BUILD_WEB_FOLDER [COLUMNS | start]
// BUILD_WEB_FOLDER must be a build whose WebAssembly keeps its function
// names (the README's browser section says how). Chromium's sampling
// profiler runs from the key that starts generating a world of COLUMNS
// (100,000) columns until play shows, then from Escape (after a key that
// changes the world) until it is saved and from Enter on the world list until
// it is loaded; or with `start` from a first visit's navigation until the
// main menu shows, and on a later visit. The functions taking the most time
// of their own are printed, with their callers.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, screen, serve, sleep } from '../tests/e2e/web/page.mjs';

const [webFolder, what] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node bench/web_profile.mjs BUILD_WEB_FOLDER [COLUMNS | start]');
  process.exit(2);
}
const startOnly = what === 'start';
const columns = startOnly ? '0' : what || '100000';

async function until(page, text) {
  const deadline = Date.now() + 600000;
  while (Date.now() < deadline) {
    if ((await screen(page)).includes(text)) return;
    await sleep(10);
  }
  throw new Error(`"${text}" did not appear:\n${await screen(page)}`);
}

// Prints the functions by time of their own, and their callers.
function report(profile, title) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const short = (text) => text.replace(/(.)\(.*$/s, '$1');
  const nameOf = (node) => short(node.callFrame.functionName || `(${node.callFrame.url ? 'anonymous' : 'program'})`);
  const self = new Map();
  let total = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const micros = profile.timeDeltas[i] || 0;
    total += micros;
    self.set(nameOf(node), (self.get(nameOf(node)) || 0) + micros);
  }
  const parentOf = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parentOf.set(child, node);
  const callers = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const parent = parentOf.get(node.id);
    if (!node.callFrame.functionName || !parent) continue;
    const key = `${nameOf(node)} <- ${nameOf(parent)}`;
    callers.set(key, (callers.get(key) || 0) + (profile.timeDeltas[i] || 0));
  }
  console.log(`${title}, ${(total / 1000).toFixed(0)} ms sampled`);
  console.log('| Function | Own time | Share |');
  console.log('|---|---|---|');
  for (const [name, micros] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 20))
    console.log(`| ${name} | ${(micros / 1000).toFixed(1)} ms | ${((100 * micros) / total).toFixed(1)} % |`);
  console.log('\n| Function <- caller | Own time |');
  console.log('|---|---|');
  for (const [key, micros] of [...callers.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12))
    console.log(`| ${key} | ${(micros / 1000).toFixed(1)} ms |`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-web-profile-'));
const server = await serve(webFolder);
const browser = await launchChromium(path.join(scratch, 'profile'));
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 100 });
  if (startOnly) {
    await session.send('Profiler.start');
    const start = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(page, 'Settings');
    const elapsed = Date.now() - start;
    report((await session.send('Profiler.stop')).profile, `first visit to the main menu: ${elapsed} ms`);
    // A later visit: the service worker's files, the compiled code cached.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(500);
    await session.send('Profiler.start');
    const again = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(page, 'Settings');
    const laterElapsed = Date.now() - again;
    console.log();
    report((await session.send('Profiler.stop')).profile, `later visit to the main menu: ${laterElapsed} ms`);
  } else {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await until(page, 'Settings');
    await page.keyboard.press('Enter');
    await until(page, 'Name your world:');
    await page.keyboard.type('profile');
    await page.keyboard.press('Enter');
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    await until(page, 'World width');
    await page.keyboard.type(columns);
    await session.send('Profiler.start');
    const start = Date.now();
    await page.keyboard.press('Enter');
    await until(page, 'Walking mode');
    const elapsed = Date.now() - start;
    report((await session.send('Profiler.stop')).profile,
           `generating ${Number(columns).toLocaleString('en')} columns: ${elapsed} ms`);
    // Leaving after a key that changes the world (a full save), and opening
    // it again from the world list.
    await page.keyboard.type('L');
    await sleep(200);
    await session.send('Profiler.start');
    let at = Date.now();
    await page.keyboard.press('Escape');
    await until(page, 'World saved.');
    let took = Date.now() - at;
    console.log();
    report((await session.send('Profiler.stop')).profile, `saving on Escape: ${took} ms`);
    await until(page, 'Settings');
    await page.keyboard.press('Enter');
    await until(page, '-profile-');
    await session.send('Profiler.start');
    at = Date.now();
    await page.keyboard.press('Enter');
    await until(page, 'World loaded.');
    took = Date.now() - at;
    console.log();
    report((await session.send('Profiler.stop')).profile, `loading from the world list: ${took} ms`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
