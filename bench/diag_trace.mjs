import fs from 'node:fs'; import os from 'node:os'; import path from 'node:path';
import { launchChromium, serve, screen, sleep } from '../tests/e2e/web/page.mjs';
const server = await serve(process.argv[2]);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(fs.mkdtempSync(path.join(os.tmpdir(), 'diag-')));
const page = await browser.newPage();
await page.setViewport({ width: 1000, height: 800 });
async function until() { for (;;) { if ((await screen(page)).includes('Settings')) return; await sleep(5); } }
const firstOnly = process.argv[3] === 'first';
if (!firstOnly) { await page.goto(url); await until();
await page.evaluate(() => navigator.serviceWorker.ready); await sleep(800); }
for (const visit of firstOnly ? ['first'] : ['later1', 'later2']) {
await page.tracing.start({ path: `/tmp/trace-${visit}.json`, categories: ['devtools.timeline', 'v8', 'v8.execute', 'disabled-by-default-devtools.timeline', 'blink', 'loading', 'disabled-by-default-v8.compile', 'v8.wasm'] });
const t0 = Date.now();
await page.goto(url); await until();
console.log(visit, Date.now() - t0);
await page.tracing.stop();
const trace = JSON.parse(fs.readFileSync(`/tmp/trace-${visit}.json`));
const events = trace.traceEvents || trace;
// main renderer thread: the one with most RunTask
const byThread = new Map();
for (const e of events) if (e.ph === 'X' && e.name === 'RunTask') byThread.set(e.pid + ':' + e.tid, (byThread.get(e.pid + ':' + e.tid) || 0) + e.dur);
const ours = new Set(events.filter((e) => e.name === 'EvaluateScript' && String(e.args?.data?.url).includes('127.0.0.1')).map((e) => e.pid + ':' + e.tid));
const main = [...byThread.entries()].filter(([k]) => ours.has(k)).sort((a, b) => b[1] - a[1])[0][0];
const nav = events.find((e) => e.name === 'navigationStart' || e.name === 'NavigationStartToBegin');
const agg = new Map();
for (const e of events) {
  if (e.ph !== 'X' || e.pid + ':' + e.tid !== main || !e.dur) continue;
  agg.set(e.name, (agg.get(e.name) || 0) + e.dur);
}
console.log([...agg.entries()].sort((a, b) => b[1] - a[1]).slice(0, 30).map(([n, d]) => `${n}: ${(d / 1000).toFixed(1)}`).join('\n'));
// timeline of top-level tasks > 5ms
const tasks = events.filter((e) => e.ph === 'X' && e.name === 'RunTask' && e.pid + ':' + e.tid === main && e.dur > 10000).sort((a,b)=>a.ts-b.ts);
const first = tasks.length ? tasks[0].ts : 0;
for (const t of tasks) {
  const inner = events.filter((e) => e.ph === 'X' && e.pid + ':' + e.tid === main && e.ts >= t.ts && e.ts + (e.dur||0) <= t.ts + t.dur && e.name !== 'RunTask' && e.dur > 2000).sort((a,b)=>a.ts-b.ts).slice(0,6).map((e) => `${e.name}${e.args?.data?.url ? '(' + e.args.data.url.replace(/.*\//,'') + ')' : ''}${e.args?.data?.functionName ? '(' + e.args.data.functionName + ')' : ''}=${(e.dur/1000).toFixed(1)}`);
  console.log(`  task @${((t.ts - first)/1000).toFixed(0)} ${(t.dur/1000).toFixed(1)}ms: ${inner.join(', ')}`);
}
}
await browser.close(); server.close();
