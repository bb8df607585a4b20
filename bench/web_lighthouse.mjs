// Lighthouse's scores for the page, on desktop and on a phone:
//   node bench/web_lighthouse.mjs BUILD_WEB_FOLDER [RUNS]
// Lighthouse 12.2.3 (pinned in bench/lighthouse/, installed there on first
// use, never by the build or the tests) drives Debian's Chromium. Each run is
// a first visit (Lighthouse clears the storage and the service worker), under
// its standard simulated network and processor. The server hands out the
// precompressed files, as a server set up as the README says does. Prints
// the median of RUNS (3) of each score and of the start's timings.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { serve } from '../tests/e2e/web/page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webFolder, runsArgument] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node bench/web_lighthouse.mjs BUILD_WEB_FOLDER [RUNS]');
  process.exit(2);
}
const runs = Number(runsArgument || 3);
const tools = path.join(here, 'lighthouse');
if (!fs.existsSync(path.join(tools, 'node_modules', 'lighthouse')))
  execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: tools, stdio: 'inherit' });
const require = createRequire(path.join(tools, 'package.json'));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);
const lighthouse = (await load('lighthouse')).default;
const chromeLauncher = await load('chrome-launcher');
const desktopConfig = (await import(pathToFileURL(path.join(tools, 'node_modules/lighthouse/core/config/desktop-config.js')).href)).default;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const timings = [['first-contentful-paint', 'First paint'], ['largest-contentful-paint', 'Largest paint'],
                 ['total-blocking-time', 'Blocking'], ['speed-index', 'Speed index'], ['cumulative-layout-shift', 'Shift']];

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const chrome = await chromeLauncher.launch({
  chromePath: '/usr/bin/chromium',
  chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'],
});
const results = { desktop: [], mobile: [] };
try {
  for (let run = 0; run < runs; ++run) {
    for (const [form, config] of [['desktop', desktopConfig], ['mobile', undefined]]) {
      const answer = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: categories },
                                      config);
      const lhr = answer.lhr;
      if (lhr.runtimeError) throw new Error(`${form}: ${lhr.runtimeError.message}`);
      results[form].push(lhr);
    }
  }
} finally {
  await chrome.kill();
  server.close();
}

console.log(`| Lighthouse 12.2.3 (median of ${runs}) | ${categories.join(' | ')} | ` +
            `${timings.map(([, label]) => label).join(' | ')} |`);
console.log(`|---|${categories.map(() => '---|').join('')}${timings.map(() => '---|').join('')}`);
for (const form of ['desktop', 'mobile']) {
  const scores = categories.map((name) => median(results[form].map((lhr) => Math.round(100 * lhr.categories[name].score))));
  const times = timings.map(([id]) => {
    const value = median(results[form].map((lhr) => lhr.audits[id].numericValue));
    return id === 'cumulative-layout-shift' ? value.toFixed(3) : `${Math.round(value)} ms`;
  });
  console.log(`| ${form} | ${scores.join(' | ')} | ${times.join(' | ')} |`);
}
// What kept a score from its full marks, from the last run of each.
for (const form of ['desktop', 'mobile']) {
  const lhr = results[form][results[form].length - 1];
  const failed = Object.values(lhr.audits).filter((audit) => audit.score !== null && audit.score < 0.9 &&
                                                             audit.scoreDisplayMode !== 'informative');
  if (failed.length) console.log(`\n${form}, below 90: ${failed.map((audit) => `${audit.id} (${audit.displayValue || audit.score})`).join(', ')}`);
}
