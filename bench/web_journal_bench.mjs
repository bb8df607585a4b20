// What a key of play costs the page's storage, at a short history and a
// long one: appending a key's record to a world's journal (localStorage) and
// to its recording (IndexedDB, written behind play and waited for at the
// end), with the log 1 KB and 4 MB long before. Beside the floor measured in
// the same run: one localStorage.setItem of the record alone, the least a
// key kept at once can cost. In Debian's headless Chromium:
//   node bench/web_journal_bench.mjs BUILD_WEB_FOLDER [KEYS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchChromium, serve, waitFor } from '../tests/e2e/web/page.mjs';

const [webFolder, keysArgument] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node bench/web_journal_bench.mjs BUILD_WEB_FOLDER [KEYS]');
  process.exit(2);
}
const keys = Number(keysArgument || 2000);

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.goto(url);
  if (!(await waitFor(page, 'Settings'))) throw new Error('the page did not start');
  const result = await page.evaluate(async (count) => {
    const storage = window.VorndaleStorage;
    const record = 'k 100 12 abcd\n';
    const microseconds = (start) => ((performance.now() - start) * 1000) / count;
    // The floor: the record alone, kept at once.
    let start = performance.now();
    for (let i = 0; i < count; ++i) localStorage.setItem('vorndale-bench-floor', record);
    const floor = microseconds(start);
    localStorage.removeItem('vorndale-bench-floor');
    const out = { floor };
    for (const [name, bytes] of [['1KB', 1024], ['4MB', 4 << 20]]) {
      for (const kind of ['journal', 'recording']) {
        const log = 'Saves/bench.' + kind;
        const reason = await storage.startLog(log, 'x'.repeat(bytes - 1) + '\n');
        if (reason) throw new Error(`${log} of ${name}: ${reason}`);
        start = performance.now();
        for (let i = 0; i < count; ++i) storage.appendLog(log, record);
        // The recording's writes behind play, waited for as a save waits.
        const failure = await storage.settleLog(log);
        if (failure) throw new Error(`${log} of ${name}: ${failure}`);
        out[`${kind} at ${name}`] = microseconds(start);
        const text = await storage.readLog(log);
        if (text.length !== bytes + count * record.length) throw new Error(`${log} of ${name} lost records`);
        await storage.removeLog(log);
      }
    }
    return out;
  }, keys);
  console.log(`a key's record, ${keys} keys, microseconds a key:`);
  console.log(`  floor (one localStorage.setItem of the record): ${result.floor.toFixed(1)}`);
  for (const [what, value] of Object.entries(result)) {
    if (what === 'floor') continue;
    console.log(`  ${what}: ${value.toFixed(1)} (${(value / result.floor).toFixed(2)}x the floor)`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
