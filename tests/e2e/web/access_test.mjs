// The page for everyone: played with the keyboard alone (Tab leaves the
// terminal for the bar and comes back, every control is a real one in a
// landmark, Upload opens the file chooser), in the language the game speaks.
// In Debian's Chromium without a screen:
//   node tests/e2e/web/access_test.mjs BUILD_WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node tests/e2e/web/access_test.mjs BUILD_WEB_FOLDER');
  process.exit(2);
}
const checks = checker();
const { check } = checks;

// What has the keyboard's focus: the terminal, or a control's id.
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (element && element.closest('#terminal')) return 'terminal';
  return element ? element.id || element.tagName : '';
});

const server = await serve(webFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorndale-chromium-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(url);
  check(await waitFor(page, 'Settings'), 'the main menu', await screen(page));
  check(await page.evaluate(() => document.documentElement.lang) === 'en', 'the page speaks English');

  // Tab from the terminal to the bar, through it, and back with Shift+Tab;
  // the game sees no Tab.
  check(await focused(page) === 'terminal', 'the terminal has the keyboard at start');
  // The terminal is the page's last control: Tab leaves it (for the
  // browser's own, then the bar from its first control).
  await page.keyboard.press('Tab');
  const first = await focused(page);
  check(first !== 'terminal', 'Tab leaves the terminal', first);
  const reached = new Set([first]);
  for (let step = 0; step < 8; ++step) {
    await page.keyboard.press('Tab');
    reached.add(await focused(page));
  }
  for (const control of ['escape', 'worlds', 'download', 'upload-button', 'keys-toggle'])
    check(reached.has(control), `Tab reaches ${control}`, [...reached].join(' '));
  check(reached.has('terminal'), 'and comes round to the terminal', [...reached].join(' '));
  // Shift+Tab from the terminal: the bar's last control, and back.
  await page.evaluate(() => window.vorndaleTerminal.focus());
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  check(await focused(page) === 'keys-toggle', 'Shift+Tab from the terminal reaches the bar', await focused(page));
  await page.keyboard.press('Tab');
  check(await focused(page) === 'terminal', 'and Tab goes back to the terminal', await focused(page));
  await sleep(300);
  check((await screen(page)).includes('> Play <'), 'the game saw no Tab', await screen(page));

  // Upload from the keyboard: the button opens the file chooser.
  await page.bringToFront();
  await page.focus('#upload-button');
  // (The browser is told to hand the chooser over before the key comes.)
  const chooserOpened = page.waitForFileChooser({ timeout: 10000 }).catch(() => null);
  await sleep(300);
  await page.keyboard.press('Enter');
  const chooser = await chooserOpened;
  check(!!chooser && !chooser.isMultiple(), 'Enter on Upload opens the file chooser');
  if (chooser) await chooser.cancel();

  // Every control stands in a landmark.
  const outside = await page.evaluate(() => [...document.querySelectorAll('button, select, input, a[href]')]
    .filter((element) => element.getAttribute('aria-hidden') !== 'true')
    .filter((element) => !element.closest('header, main, aside, nav, footer, [role=region]'))
    .map((element) => element.id || element.outerHTML.slice(0, 60)));
  check(outside.length === 0, 'every control is in a landmark', outside.join(' '));

  // The language the game speaks is the page's.
  await page.goto(url + '?language=Deutsch');
  check(await waitFor(page, 'Einstellungen'), 'the game in German', await screen(page));
  check(await page.evaluate(() => document.documentElement.lang) === 'de', 'the page speaks German');
  await page.goto(url + '?language=Polski');
  check(await waitFor(page, 'Ustawienia'), 'the game in Polish', await screen(page));
  check(await page.evaluate(() => document.documentElement.lang) === 'pl', 'the page speaks Polish');
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (checks.failures > 0) {
  console.log(`${checks.failures} check(s) failed`);
  process.exit(1);
}
