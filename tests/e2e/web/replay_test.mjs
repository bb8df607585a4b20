// The library of recordings (tests/recordings/) played by the page's
// WebAssembly in Chromium, as `--replay FILE --to-save OUT`: each gives the
// save beside it, byte for byte with line endings made alike, whichever
// platform made it. In Debian's Chromium without a screen:
//   node tests/e2e/web/replay_test.mjs BUILD_WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checker, launchChromium, serve } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const library = path.join(here, '../../recordings');

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/replay_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// The game alone, without the page: it reads the recording named in the
// address and writes the world at its end; nothing is shown or stored.
const harness = `<!doctype html><meta charset="utf-8"><title>replay</title><script>
window.replayed = new Promise((resolve) => {
  const recording = new URLSearchParams(location.search).get('recording');
  const errors = [];
  let done = false;
  const end = (status) => {
    if (done) return;
    done = true;
    let save = null;
    try { save = Array.from(Module.FS.readFile('/tmp/out.txtsave')); } catch (e) {}
    resolve({ status, errors, save });
  };
  window.Module = {
    preRun: [() => {
      Module.addRunDependency('recording');
      fetch(recording).then((r) => r.arrayBuffer()).then((bytes) => {
        Module.FS.writeFile('/tmp/in.recording', new Uint8Array(bytes));
        Module.removeRunDependency('recording');
      });
    }],
    onRuntimeInitialized() {
      Module.callMain(['--replay', '/tmp/in.recording', '--to-save', '/tmp/out.txtsave']);
    },
    onExit: end,
    print: () => {},
    printErr: (text) => errors.push(text),
    vorndaleStorage: { storeFile: async () => '', refreshFile: async () => {} },
    vorndale: { ended: end },
  };
});
</script><script src="vorndale.js"></script>`;

const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-replay-site-'));
fs.cpSync(webFolder, site, { recursive: true });
fs.writeFileSync(path.join(site, 'replay.html'), harness);
fs.mkdirSync(path.join(site, 'recordings'));
const names = fs.readdirSync(library).filter((file) => file.endsWith('.recording')).map((file) => file.slice(0, -10));
for (const name of names) fs.copyFileSync(path.join(library, name + '.recording'), path.join(site, 'recordings', name + '.recording'));

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
const alike = (bytes) => Buffer.from(bytes).toString('latin1').replace(/\r\n/g, '\n');
try {
  check(names.length >= 3, 'the library holds recordings', names.join());
  for (const name of names) {
    const page = await browser.newPage();
    await page.goto(`${url}replay.html?recording=recordings/${encodeURIComponent(name)}.recording`);
    const result = await page.evaluate(() => window.replayed);
    const expected = fs.readFileSync(path.join(library, name + '.txtsave'));
    check(result.status === 0 && result.save !== null && alike(result.save) === alike(expected),
          `${name}: the page's replay gives the save beside it`,
          `status ${result.status}, ${result.errors.join(' ')}, ${result.save ? result.save.length : 'no'} bytes`);
    await page.close();
  }
  // And a damaged one is refused, writing nothing: one cut inside its keys.
  const cutOne = 'edges';
  fs.writeFileSync(path.join(site, 'recordings/cut.recording'),
                   fs.readFileSync(path.join(library, cutOne + '.recording')).subarray(0, 500));
  const page = await browser.newPage();
  await page.goto(`${url}replay.html?recording=recordings/cut.recording`);
  const cut = await page.evaluate(() => window.replayed);
  check(cut.status === 1 && cut.save === null && /cut short/.test(cut.errors.join(' ')),
        'a recording cut short is refused with its reason, and no world written', JSON.stringify(cut).slice(0, 300));
  await page.close();
  // The kept hostile ones (a save noted out of order, a carried save that
  // claims a gigabyte): refused with their reasons, the page's memory no
  // larger for them.
  const hostile = path.join(here, '../../fuzz/recording_regressions');
  for (const name of fs.readdirSync(hostile)) {
    fs.copyFileSync(path.join(hostile, name), path.join(site, 'recordings', name));
    const tab = await browser.newPage();
    await tab.goto(`${url}replay.html?recording=recordings/${encodeURIComponent(name)}`);
    const result = await tab.evaluate(() => window.replayed);
    const heap = await tab.evaluate(() => Module.HEAP8.length);
    check(result.status === 1 && result.save === null && /vorndale: .*: ./.test(result.errors.join(' ')),
          `${name}: refused with its reason, and no world written`, JSON.stringify(result).slice(0, 300));
    check(heap < 256 * 1024 * 1024, `${name}: the page's memory stays small`, `${heap} bytes`);
    await tab.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
}
process.exit(checks.failures ? 1 : 0);
