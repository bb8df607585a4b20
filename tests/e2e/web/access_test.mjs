// The page for everyone: played with the keyboard alone (Tab leaves the
// terminal for the bar and comes back, every control is a real one in a
// landmark, Upload opens the file chooser), in the language the game speaks,
// with a screen reader (xterm's reading of the screen, the game's narration
// in a polite live region) and in high contrast; axe-core audits each state.
// In Debian's Chromium without a screen:
//   node tests/e2e/web/access_test.mjs BUILD_WEB_FOLDER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { checker, launchChromium, screen, serve, sleep, waitFor } from './page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const axeSource = fs.readFileSync(
  createRequire(path.join(here, '../../../web/package.json')).resolve('axe-core/axe.min.js'), 'utf8');

// The names of the blocks in a language (the items' names in its language
// file, and the help's names of the others among the game's own messages,
// lines 40 to 50), as the narration says them.
function blockNames(language) {
  const linesOf = (file) => fs.readFileSync(path.join(here, '../../../data/Languages', file), 'utf8').split(/\r?\n/);
  const items = linesOf(language + '.txt');
  const messages = linesOf(language + '.game.txt');
  return new Set([...items.slice(62, 76), items[81], ...messages.slice(39, 50)].filter((name) => name));
}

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
  // Tab leaves the terminal for a control that can be seen (the bar's
  // first: the on-screen keys are hidden here), and every stop it makes is
  // one that can be seen.
  const seen = () => page.evaluate(() => {
    const element = document.activeElement;
    const box = element.getBoundingClientRect();
    return element !== document.body && box.width > 0 && box.height > 0 &&
           getComputedStyle(element).visibility !== 'hidden';
  });
  await page.keyboard.press('Tab');
  const first = await focused(page);
  check(first === 'escape', 'Tab leaves the terminal for the bar\'s first control', first);
  const reached = new Set([first]);
  const unseen = [];
  for (let step = 0; step < 10; ++step) {
    await page.keyboard.press('Tab');
    reached.add(await focused(page));
    if (!(await seen())) unseen.push(await focused(page));
  }
  check(unseen.length === 0, 'every stop of Tab can be seen', unseen.join(' '));
  for (const control of ['escape', 'worlds', 'download', 'upload-button', 'keys-toggle', 'reader-toggle', 'contrast-toggle'])
    check(reached.has(control), `Tab reaches ${control}`, [...reached].join(' '));
  check(reached.has('terminal'), 'and comes round to the terminal', [...reached].join(' '));
  // Shift+Tab from the terminal: the bar's last control, and back.
  await page.evaluate(() => window.vorndaleTerminal.focus());
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  check(await focused(page) === 'contrast-toggle', 'Shift+Tab from the terminal reaches the bar', await focused(page));
  await page.keyboard.press('Tab');
  check(await focused(page) === 'terminal', 'and Tab goes back to the terminal', await focused(page));
  check(await page.evaluate(() => document.body.classList.contains('keyboard-focus') &&
                                  getComputedStyle(document.getElementById('terminal')).outlineStyle === 'solid'),
        'the terminal shows the keyboard\'s focus when Tab brought it there');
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

  // axe-core finds nothing wrong, in the main menu, in a world, in the help
  // and on a phone; with the game's own colours (contrast off) only their
  // contrast inside the terminal, with high contrast nothing at all.
  const audit = async (target, state) => {
    await target.evaluate(axeSource);
    // Each node named, and whether it is a cell of the game's screen.
    await target.evaluate(() => {
      window.vorndaleViolation = (v) => ({
        id: v.id,
        nodes: v.nodes.map((n) => n.target.join(' ')),
        inTerminal: v.nodes.every((n) => !!document.querySelector(n.target.join(' '))?.closest('#terminal')),
      });
    });
    // With the rule Lighthouse adds: a control's name holds the words it shows.
    const options = { rules: { 'label-content-name-mismatch': { enabled: true } } };
    const violations = await target.evaluate(async (options) =>
      (await window.axe.run(document, options)).violations.map(window.vorndaleViolation), options);
    for (const contrast of ['normal', 'high']) {
      if (contrast === 'high') {
        await target.evaluate(() => {
          if (document.getElementById('contrast-toggle').getAttribute('aria-pressed') !== 'true')
            document.getElementById('contrast-toggle').click();
        });
        await sleep(500);
      }
      const found = contrast === 'normal' ? violations : await target.evaluate(async (options) =>
        (await window.axe.run(document, options)).violations.map(window.vorndaleViolation), options);
      const allowed = (v) => contrast === 'normal' && v.id === 'color-contrast' && v.inTerminal;
      check(found.every(allowed), `axe-core, ${state}, contrast ${contrast}: no violation`, JSON.stringify(found));
    }
    await target.evaluate(() => {
      if (document.getElementById('contrast-toggle').getAttribute('aria-pressed') === 'true')
        document.getElementById('contrast-toggle').click();
    });
  };
  // A screen reader: xterm's reading of the screen, and after each key of
  // play where the player is and what is around, in the game's language.
  // (English last: the game keeps the language chosen.)
  for (const [language, mode, play] of [['Deutsch', 'Laufmodus', 'Einstellungen'], ['English', 'Walking mode', 'Settings']]) {
    // English with the arrow keys asked for, German without.
    await page.goto(url + `?screen-reader=1&language=${language}` + (language === 'English' ? '&arrow-keys=1' : ''));
    check(await waitFor(page, play), `${language}: the main menu`, await screen(page));
    check(await page.evaluate(() => window.vorndaleTerminal.options.screenReaderMode === true &&
                                    document.getElementById('reader-toggle').getAttribute('aria-pressed') === 'true'),
          `${language}: ?screen-reader=1 turns xterm's screen reader mode on`);
    // What xterm's own live region says while it speaks, and what the game's
    // says, from the main menu on.
    await page.evaluate(() => {
      window.xtermSaid = [];
      window.gameSaid = [];
      const region = document.querySelector('.xterm-accessibility .live-region');
      new MutationObserver(() => {
        if (region.getAttribute('aria-live') !== 'off' && region.textContent.trim())
          window.xtermSaid.push(region.textContent.trim());
      }).observe(region, { childList: true, subtree: true, characterData: true });
      const narration = document.getElementById('narration');
      new MutationObserver(() => window.gameSaid.push(narration.textContent))
        .observe(narration, { childList: true, subtree: true, characterData: true });
    });
    const narration = () => page.evaluate(() => document.getElementById('narration').textContent);
    const heard = async (words) => {
      for (let look = 0; look < 50; ++look) {
        if ((await narration()).startsWith(words)) return true;
        await sleep(100);
      }
      return false;
    };
    const [menuWords, namePrompt] = language === 'English' ? ['Vorndale. Play, 1 of 4.', 'Name your world:']
                                                           : ['Vorndale. Spielen, 1 von 4.', 'Gib deiner Welt einen Namen:'];
    // The menu says itself (it was drawn before the observers: the region
    // holds it), the cursor stands on its chosen line, and the
    // accessibility tree shows the screen's lines and no blank ones.
    check(await heard(menuWords), `${language}: the main menu says its title and choice`, await narration());
    check(await page.evaluate(() => [window.vorndaleTerminal.buffer.active.cursorX,
                                     window.vorndaleTerminal.buffer.active.cursorY].join()) === '11,2',
          `${language}: the cursor on the chosen line`);
    const treeRows = () => page.evaluate(() => [...document.querySelectorAll('.xterm-accessibility-tree > *')]
      .filter((row) => row.getAttribute('aria-hidden') !== 'true').map((row) => row.textContent));
    // (xterm brings its tree up to date at most once a second.)
    let rows = await treeRows();
    for (let look = 0; look < 30 && !rows.some((row) => row.includes(language === 'English' ? '> Play <' : '> Spielen <')); ++look) {
      await sleep(100);
      rows = await treeRows();
    }
    check(rows.length > 0 && rows.every((row) => row.trim()) && rows.some((row) => row.includes('Vorndale')),
          `${language}: the accessibility tree holds the menu's lines and no blank rows`, JSON.stringify(rows));
    if (language === 'English') await audit(page, 'the main menu with a screen reader');
    await page.keyboard.press('s');
    check(await heard(language === 'English' ? 'Multiplayer (coming soon), 2 of 4.' : 'Mehrspieler (bald verfügbar), 2 von 4.'),
          `${language}: a move in the menu says the new choice`, await narration());
    await page.keyboard.press('w');
    await page.keyboard.press('Enter');
    await sleep(500);
    if (/Your worlds|Deine Welten/.test(await screen(page))) {
      check(await heard(language === 'English' ? 'Your worlds.' : 'Deine Welten.'), `${language}: the world list says itself`,
            await narration());
      await page.keyboard.press('E');
    }
    check(await heard(namePrompt), `${language}: the dialog asks its question`, await narration());
    if (language === 'English') await audit(page, 'the new world dialog with a screen reader');
    for (const line of ['sr-' + language, '42', '60']) {
      await sleep(300);
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
    }
    check(await waitFor(page, mode), `${language}: in play`, await screen(page));
    await page.keyboard.type('d');
    let said = '';
    for (let look = 0; look < 50 && !said; ++look) {
      await sleep(100);
      said = await page.evaluate(() => document.getElementById('narration').textContent);
    }
    const below = (said.match(/\u2193 ([^.]+)\./) || [])[1];
    check(said.includes(mode) && blockNames(language).has(below),
          `${language}: the live region names the block under the player`, said);
    check(await page.evaluate(() => document.getElementById('narration').getAttribute('aria-live')) === 'polite',
          `${language}: politely`);
    for (const key of 'dddaa') {
      await page.keyboard.type(key);
      await sleep(150);
    }
    await sleep(300);
    check((await page.evaluate(() => window.xtermSaid)).length === 0,
          `${language}: in play xterm does not read the changed cells over the narration`,
          JSON.stringify(await page.evaluate(() => window.xtermSaid)));
    // The arrows walk where they are asked for, and are ignored where not
    // (the Right arrow has no use in play otherwise).
    const column = async () => (await page.evaluate(() => document.getElementById('narration').textContent)).match(/X: (\d+)/)?.[1];
    const before = await column();
    await page.keyboard.press('ArrowRight');
    await sleep(400);
    const after = await column();
    check(language === 'English' ? after !== before : after === before,
          `${language}: the Right arrow ${language === 'English' ? 'walks with ?arrow-keys=1' : 'does nothing without it'}`,
          `${before} -> ${after}`);
    await page.keyboard.type('?');
    check(await heard((await screen(page)).split('\n').find((row) => row.trim()).trim() + '.'),
          `${language}: the help opened in play says its title`, await narration());
    await page.keyboard.press('Escape');
    await sleep(300);
    check((await page.evaluate(() => window.xtermSaid)).length === 0,
          `${language}: xterm never reads over the game's words`, JSON.stringify(await page.evaluate(() => window.xtermSaid)));
    if (language === 'English') {
      // After a bar action the keyboard is the game's: Escape after a
      // download leaves the world.
      await page.click('#download');
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Downloaded'),
                                 { timeout: 15000 }).catch(() => {});
      check(await focused(page) === 'terminal', 'after Download the terminal has the keyboard', await focused(page));
    }
    await page.keyboard.press('Escape');
    check(await waitFor(page, play), `${language}: Escape leaves the world`, await screen(page));
  }
  // Remembered, and turned off from the bar.
  await page.goto(url);
  check(await waitFor(page, 'Settings'), 'again without the setting in the address', await screen(page));
  check(await page.evaluate(() => window.vorndaleTerminal.options.screenReaderMode), 'the screen reader mode is kept');
  await page.click('#reader-toggle');
  check(await page.evaluate(() => !window.vorndaleTerminal.options.screenReaderMode), 'and the bar turns it off');

  // ?glyphs=1: every block in characters of its own, as the help shows.
  await page.goto(url + '?glyphs=1');
  check(await waitFor(page, 'Settings'), 'glyphs: the main menu', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Your worlds'), 'glyphs: the world list', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, ' mode'), 'glyphs: a world', await screen(page));
  await page.keyboard.type('?');
  await waitFor(page, 'Keys of play');
  // (The legend is on the help's last page.)
  await page.keyboard.type('s');
  check(await waitFor(page, '\u2666' + '1 Coal ore') && await waitFor(page, '\u2248\u2248 Water'),
        '?glyphs=1: the help shows the glyphs in force', await screen(page));
  await page.keyboard.type('x');
  await page.keyboard.press('Escape');
  await waitFor(page, 'Settings');

  // High contrast: every colour at least 4.5 times its background.
  await page.goto(url + '?contrast=high');
  check(await waitFor(page, 'Settings'), 'high contrast: the main menu', await screen(page));
  check(await page.evaluate(() => window.vorndaleTerminal.options.minimumContrastRatio) === 4.5,
        '?contrast=high asks xterm for a contrast of 4.5');

  await page.goto(url);
  check(await waitFor(page, 'Settings'), 'for axe-core: the main menu', await screen(page));
  await audit(page, 'the main menu');
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Your worlds'), 'the world list', await screen(page));
  await page.keyboard.press('Enter');
  check(await waitFor(page, 'Walking mode') || await waitFor(page, 'Mining mode', 100), 'a world', await screen(page));
  await audit(page, 'a world');
  await page.keyboard.type('?');
  check(await waitFor(page, 'Keys of play'), 'the help', await screen(page));
  await audit(page, 'the help');
  await page.keyboard.type('x');
  await page.keyboard.press('Escape');
  await waitFor(page, 'Settings');
  await page.click('#watch');
  await page.waitForSelector('#watch-dialog[open]', { timeout: 3000 }).catch(() => {});
  await audit(page, 'the Watch dialog');
  await page.keyboard.press('Escape');
  check(await page.evaluate(() => !document.getElementById('watch-dialog').open), 'Esc closes the Watch dialog');
  const phone = await browser.newPage();
  await phone.emulate({ viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
                        userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await phone.goto(url);
  check(await waitFor(phone, 'Settings'), 'a phone: the main menu', await screen(phone));
  await audit(phone, 'a phone');
  await phone.close();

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
