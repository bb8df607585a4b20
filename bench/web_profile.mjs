// Where the browser build spends generating a world, by function:
//   node bench/web_profile.mjs BUILD_WEB_FOLDER [COLUMNS]
// BUILD_WEB_FOLDER must be a build whose WebAssembly keeps its function
// names (the README's browser section says how). Chromium's sampling
// profiler runs from the key that starts generating until play shows; the
// functions taking the most time of their own are printed, and the share of
// the time the page spent outside the game's code (timers, drawing).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, screen, serve, sleep } from '../tests/e2e/web/page.mjs';

const [webFolder, columnsArgument] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node bench/web_profile.mjs BUILD_WEB_FOLDER [COLUMNS]');
  process.exit(2);
}
const columns = columnsArgument || '100000';

async function until(page, text) {
  const deadline = Date.now() + 600000;
  while (Date.now() < deadline) {
    if ((await screen(page)).includes(text)) return;
    await sleep(10);
  }
  throw new Error(`"${text}" did not appear:\n${await screen(page)}`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-web-profile-'));
const server = await serve(webFolder);
const browser = await launchChromium(path.join(scratch, 'profile'));
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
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

  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 100 });
  await session.send('Profiler.start');
  const start = Date.now();
  await page.keyboard.press('Enter');
  await until(page, 'Walking mode');
  const elapsed = Date.now() - start;
  const { profile } = await session.send('Profiler.stop');

  // Time of its own per function, from the samples.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  let total = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const micros = profile.timeDeltas[i] || 0;
    total += micros;
    const name = (node.callFrame.functionName || `(${node.callFrame.url ? 'anonymous' : 'program'})`).replace(/(.)\(.*$/s, '$1');
    self.set(name, (self.get(name) || 0) + micros);
  }
  // Who called each function, by time of its own.
  const parentOf = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parentOf.set(child, node);
  const callers = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const name = node.callFrame.functionName;
    const parent = parentOf.get(node.id);
    if (!name || !parent) continue;
    const short = (text) => text.replace(/(.)\(.*$/s, '$1');
    const key = `${short(name)} <- ${short(parent.callFrame.functionName)}`;
    callers.set(key, (callers.get(key) || 0) + (profile.timeDeltas[i] || 0));
  }
  console.log(`generating ${Number(columns).toLocaleString('en')} columns: ${elapsed} ms, ` +
              `${(total / 1000).toFixed(0)} ms sampled`);
  console.log('| Function | Own time | Share |');
  console.log('|---|---|---|');
  for (const [name, micros] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 20))
    console.log(`| ${name} | ${(micros / 1000).toFixed(1)} ms | ${((100 * micros) / total).toFixed(1)} % |`);
  console.log('\n| Function <- caller | Own time |');
  console.log('|---|---|');
  for (const [key, micros] of [...callers.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12))
    console.log(`| ${key} | ${(micros / 1000).toFixed(1)} ms |`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
