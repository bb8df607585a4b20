// The terminal widget and its font. The game's window is the page: the font
// size the game asks for (30 in play and the menus, 10 in the screenshot
// view) becomes the largest font at which the screen it stands for fits: the
// play screen at the view distance in force, and for the screenshot view its
// whole frame at a third of the play font or less. Worked out again whenever
// the page's size changes.
//
// Each size is tried by arithmetic on the cell's measurements, taken as
// xterm takes them (the canvas's metrics of "W"), and xterm's font is set
// once: setting it makes xterm measure and restyle every row, which a search
// through sizes would do again and again. The last screen asked for is kept,
// so that the next visit starts at the font the game will ask for.
'use strict';

(function (V) {
  // The font before the game asks for one, and wherever the screen it asks
  // for does not fit at the smallest readable font.
  const defaultFont = 16;
  const smallestPlayFont = 10;
  const smallestScreenshotFont = 5;
  const largestFont = 96;
  const term = new Terminal({ fontFamily: 'DejaVu Sans Mono, monospace', fontSize: defaultFont, scrollback: 100,
                              cursorBlink: false });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));
  fit.fit();
  // For tests and players' own scripts.
  window.vorndaleTerminal = term;
  V.term = term;
  V.smallestPlayFont = smallestPlayFont;
  // A phone or tablet: keys on the screen, and the keyboard only for a tap.
  V.touchScreen = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;

  // The terminal's theme from the game's sixteen colours, which the game
  // hands over in the terminal's order (console/palette.h) as soon as it
  // starts; it also writes them as 24-bit colour, so they are exact whatever
  // a theme says.
  V.setPalette = (palette) => {
    const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
    const theme = { background: palette[0], foreground: palette[7], cursor: palette[7] };
    names.forEach((name, i) => {
      theme[name] = palette[i];
      theme['bright' + name[0].toUpperCase() + name.slice(1)] = palette[i + 8];
    });
    term.options.theme = theme;
  };

  const screenKey = 'vorndale:screen';
  let asked = { size: 30, playColumns: 0, playRows: 0, shotColumns: 0, shotRows: 0 };
  try {
    const kept = JSON.parse(localStorage.getItem(screenKey) || 'null');
    if (kept && Object.keys(asked).every((name) => Number.isInteger(kept[name]) && kept[name] >= 0)) asked = kept;
  } catch (e) {}
  V.askedScreen = () => asked;
  // The screen the game asks to fit: its font, the play screen's size (0 x 0
  // when that follows the page) and the screenshot view's.
  V.askScreen = (size, playColumns, playRows, shotColumns, shotRows) => {
    asked = { size, playColumns, playRows, shotColumns, shotRows };
    try {
      localStorage.setItem(screenKey, JSON.stringify(asked));
    } catch (e) {}
    V.refit();
  };

  const measureContext = (() => {
    try {
      return new OffscreenCanvas(1, 1).getContext('2d');
    } catch (e) {
      return null;
    }
  })();
  // The terminal's cell at `px`, in CSS pixels, as xterm's renderer works
  // it out.
  function cellAt(px) {
    measureContext.font = `${px}px ${term.options.fontFamily}`;
    const metrics = measureContext.measureText('W');
    const dpr = window.devicePixelRatio || 1;
    const deviceWidth = metrics.width * dpr;
    const deviceHeight = Math.floor(Math.ceil((metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) * dpr) *
                                    (term.options.lineHeight || 1));
    return { width: Math.round((deviceWidth * term.cols) / dpr) / term.cols,
             height: Math.round((deviceHeight * term.rows) / dpr) / term.rows };
  }
  // The room the terminal has, as the fit addon reckons it.
  V.terminalRoom = () => {
    const style = window.getComputedStyle(term.element.parentElement);
    const scrollbar = term.options.scrollback === 0 ? 0 : term._core.viewport.scrollBarWidth;
    return { width: Math.max(0, parseInt(style.getPropertyValue('width')) - scrollbar),
             height: parseInt(style.getPropertyValue('height')) };
  };
  // Rows and columns at `px`, without touching xterm's font where the canvas
  // can measure (xterm measures the same way then); by setting it where not.
  V.cellsAt = (px, room) => {
    if (!measureContext) {
      term.options.fontSize = px;
      return fit.proposeDimensions();
    }
    const cell = cellAt(px);
    if (!room.height || !cell.width || !cell.height) return undefined;
    return { cols: Math.max(2, Math.floor(room.width / cell.width)), rows: Math.max(1, Math.floor(room.height / cell.height)) };
  };
  // The largest font from `low` to `high` showing columns x rows, or 0.
  function largestFitting(columns, rows, low, high, room) {
    const fits = (px) => {
      const cells = V.cellsAt(px, room);
      return cells && cells.cols >= columns && cells.rows >= rows;
    };
    if (high < low || !fits(low)) return 0;
    while (low < high) {
      const middle = Math.ceil((low + high) / 2);
      if (fits(middle)) low = middle;
      else high = middle - 1;
    }
    return low;
  }
  function wantedFont(room) {
    let px = defaultFont;
    if (asked.playColumns > 0)
      px = largestFitting(asked.playColumns, asked.playRows, smallestPlayFont, largestFont, room) || defaultFont;
    if (asked.size < 30 && asked.shotColumns > 0) {
      const third = Math.floor(px / 3);
      px = largestFitting(asked.shotColumns, asked.shotRows, smallestScreenshotFont, third, room) || px;
    }
    return px;
  }
  // What else takes room beside the terminal lays itself out first (the
  // on-screen keys).
  const layouts = [];
  V.beforeRefit = (layout) => layouts.push(layout);
  V.refit = () => {
    for (const layout of layouts) layout();
    // Room for the messages above and below the game, so they never cover it.
    for (const [id, name] of [['status', '--status-height'], ['warning', '--warning-height']])
      document.body.style.setProperty(name, document.getElementById(id).offsetHeight + 'px');
    const px = wantedFont(V.terminalRoom());
    if (term.options.fontSize !== px) term.options.fontSize = px;
    fit.fit();
    window.vorndaleFont = px;
  };
  window.addEventListener('resize', V.refit);

  // After an action of the bar the keyboard is the game's again, so that
  // Escape and the keys of play reach it at once (a phone's keyboard stays
  // closed: it opens only for a tap on the terminal).
  V.backToGame = () => {
    if (!V.touchScreen) term.focus();
  };

  // The font the game asked for last time, before the game has started;
  // the terminal stays hidden until the game draws (or says something), so
  // that nothing on the page moves when the font changes at its first screen.
  const terminalElement = document.getElementById('terminal');
  V.showTerminal = () => {
    if (!terminalElement.classList.contains('starting')) return;
    terminalElement.classList.remove('starting');
    // A hidden terminal could not take the keyboard: it takes it now, unless
    // the player has gone to another control meanwhile.
    if (!V.touchScreen && (document.activeElement === document.body || !document.activeElement)) term.focus();
  };
})(window.Vorndale = window.Vorndale || {});
