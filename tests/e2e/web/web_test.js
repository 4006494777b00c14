'use strict';
// What the end-to-end scenarios cannot say of the browser version of the
// game (they run in the page too, under drivers/web.sh), checked in headless
// Chromium through the DevTools protocol (devtools.js, a client of our own
// that starts Debian's chromium): the start question's words, the attract
// picture against the Linux build's, the state after keys against
// derivar-sim's, the replay offered when a game ends, bad URL options,
// settings saved in the page, and a controller. One check per run:
//
//   node web_test.js CHECK
//
// with BASE_URL (where build/web-dist is served, on 127.0.0.1), WORK (a
// private folder; what the page downloads goes there), SIM (derivar-sim of
// the Linux build) and REFERENCE (the Linux build's attract picture, 800x600
// PNG) in the environment. Exits 0 when the check holds, 1 naming what did
// not.
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {launch} = require('./devtools');

const env = (name) => {
  const value = process.env[name];
  if (!value) {
    throw new Error(name + ' is not set');
  }
  return value;
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fail(text) {
  console.error('FAIL: ' + text);
  process.exitCode = 1;
}
function check(condition, text) {
  if (!condition) {
    fail(text);
  }
  return condition;
}

async function openPage(query, beforeLoad, ...beforeLoadArgs) {
  const browser = await launch(['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                                 '--no-sandbox', '--disable-dev-shm-usage',
                                 '--autoplay-policy=no-user-gesture-required',
                                 '--window-size=1000,900']);
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail('the page threw: ' + error.message));
  await page.setViewport({width: 1000, height: 900});
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  }
  await page.goto(env('BASE_URL') + '/index.html' + query);
  return {browser, page};
}

// The state line the game would print for the frame it is on.
const stateLine = (page) =>
  page.evaluate(() => Module.UTF8ToString(Module._derivar_state_line()));
const frameOf = async (page) => JSON.parse(await stateLine(page)).frame;
const messages = (page) => page.evaluate(() => document.getElementById('messages').innerText);

async function waitFor(page, what, seconds, test) {
  for (let waited = 0; waited < seconds * 1000; waited += 100) {
    if (await page.evaluate(test)) {
      return true;
    }
    await sleep(100);
  }
  fail('waited ' + seconds + ' s for ' + what);
  return false;
}

// The page sets derivarArgs, the game's command line, just before it calls
// main(), which returns once the game runs; the page's script runs nothing
// in between.
const gameRunning = (page) =>
  waitFor(page, 'the game to start', 20, () => window.derivarArgs !== undefined);

// The canvas as an 800x600 PNG file.
async function canvasPicture(page, file) {
  await page.screenshot('#canvas', file);
}

// "R G B" of one pixel of a PNG, through ImageMagick.
function rgb(file, x, y) {
  return execFileSync('convert', [file, '-format',
    `%[fx:int(255*p{${x},${y}}.r+0.5)] %[fx:int(255*p{${x},${y}}.g+0.5)] %[fx:int(255*p{${x},${y}}.b+0.5)]`,
    'info:']).toString().trim().split(' ').map(Number);
}

// Pixels of `geometry` whose colours differ by more than 10%.
function differingPixels(a, b, geometry) {
  const out = execFileSync('sh', ['-c',
    `convert "${a}" -crop ${geometry} +repage "$WORK/a.png" && ` +
    `convert "${b}" -crop ${geometry} +repage "$WORK/b.png" && ` +
    `compare -metric AE -fuzz 10% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true`]).toString();
  return Number(out.trim());
}

async function downloadedReplay(page, name) {
  return page.evaluate((name) => {
    const link = document.querySelector('#downloads a[download="' + name + '"]');
    return link ? new TextDecoder().decode(Module.FS.readFile(link.dataset.path)) : null;
  }, name);
}

async function pressFor(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Quits with F12 and waits for the page to say the session ended.
async function quit(page) {
  await page.keyboard.press('F12');
  await waitFor(page, 'the page to say the game ended', 10, () => window.derivarEnded === true);
}

const checks = {
  // The start question in the page, with the desktop's words; Return says
  // yes (the canvas goes full screen), Escape says no; either starts the game.
  async question() {
    for (const [key, fullscreen] of [['Escape', false], ['Enter', true]]) {
      const {browser, page} = await openPage('?no-music&seed=3');
      await waitFor(page, 'the start question', 20,
                    () => !document.getElementById('question').hidden);
      const text = await page.evaluate(() => document.getElementById('question').innerText);
      check(text.includes('Start FullScreen?') &&
            text.includes('Would You Like To Run In Fullscreen Mode?'),
            'the question reads: ' + JSON.stringify(text));
      check(!(await page.evaluate(() => Module.calledRun && window.derivarArgs)),
            'the game started before the question was answered');
      await page.keyboard.press(key);
      await gameRunning(page);
      const args = await page.evaluate(() => window.derivarArgs);
      check(args.includes(fullscreen ? '--fullscreen' : '--windowed'),
            key + ' started the game with ' + JSON.stringify(args));
      const isFull = await page.evaluate(() => document.fullscreenElement === Module.canvas);
      check(isFull === fullscreen, key + ': canvas full screen is ' + isFull);
      const first = await frameOf(page);
      await sleep(500);
      check((await frameOf(page)) > first, key + ': the game does not step');
      await browser.close();
    }
  },

  // A hidden page (another tab, a minimised window) stands the game still
  // and pauses the game in play; shown again it stays paused until P.
  async hidden() {
    const {browser, page} = await openPage('?windowed&no-music&seed=9');
    await gameRunning(page);
    await page.keyboard.press('F1');
    await waitFor(page, 'a game in play', 5,
                  () => JSON.parse(Module.UTF8ToString(Module._derivar_state_line())).playing);
    const show = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
      Object.defineProperty(document, 'visibilityState',
                            {value: hidden ? 'hidden' : 'visible', configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await show(true);
    await sleep(100);
    const hiddenAt = await frameOf(page);
    await sleep(600);
    check((await frameOf(page)) === hiddenAt, 'the game stepped while the page was hidden');
    await show(false);
    await sleep(600);
    check((await frameOf(page)) === hiddenAt, 'the game went on by itself when shown again');
    await page.keyboard.press('p');
    await sleep(600);
    check((await frameOf(page)) > hiddenAt, 'P did not resume the game');
    await browser.close();
  },

  // Started full screen with no key press (?fullscreen), the page is refused
  // full screen and the game knows it: the first F11 puts the canvas full
  // screen. Taken out of it from outside (as a browser does on Escape), the
  // game knows that too, and the next F11 puts it back.
  async fullscreen() {
    const {browser, page} = await openPage('?fullscreen&no-music&seed=5');
    await gameRunning(page);
    await sleep(300);
    check(!(await page.evaluate(() => !!document.fullscreenElement)),
          'the page went full screen without a key press');
    const full = () => document.fullscreenElement === Module.canvas;
    const windowed = () => !document.fullscreenElement;
    await page.keyboard.press('F11');
    await waitFor(page, 'the first F11 to put the canvas full screen', 5, full);
    await page.evaluate(() => document.exitFullscreen());
    await waitFor(page, 'the page to leave full screen', 5, windowed);
    await sleep(200);
    await page.keyboard.press('F11');
    await waitFor(page, 'F11 to put the canvas back full screen', 5, full);
    await page.keyboard.press('F11');
    await waitFor(page, 'F11 to leave full screen', 5, windowed);
    await browser.close();
  },

  // The attract screen against the Linux build's picture, at the parts that
  // do not move (the title bounces, the coin line blinks). WebGL draws every
  // line one pixel wide, so the page draws the wide ones as quads; those, its
  // depth and its rasterisation round a little differently from the desktop.
  async picture() {
    const {browser, page} = await openPage('?windowed&no-music&seed=1');
    await gameRunning(page);
    await sleep(1000);
    const shot = path.join(env('WORK'), 'web.png');
    await canvasPicture(page, shot);
    if (process.env.E2E_KEEP) {
      fs.copyFileSync(shot, path.join(process.env.E2E_KEEP, 'web-attract.png'));
    }
    await browser.close();
    const reference = env('REFERENCE');
    const probes = [['well-inside-low', 320, 480], ['well-inside-right', 520, 250],
                    ['left-wall-front', 50, 300], ['left-wall-side', 80, 300],
                    ['right-wall-front', 575, 300], ['bottom-wall', 300, 575],
                    ['margin-left', 10, 300], ['score-panel-below', 700, 560]];
    for (const [name, x, y] of probes) {
      const a = rgb(shot, x, y), b = rgb(reference, x, y);
      const worst = Math.max(...a.map((v, i) => Math.abs(v - b[i])));
      check(worst <= 8, `${name} (${x},${y}): ${a} in the page, ${b} on Linux`);
    }
    // Measured here, pixels more than 10% off: the credits 0 of 35200 (the
    // same texture through the same filter), the stroke-font score 10 of
    // 12000 (its strokes two pixels wide, drawn as quads) and the key help
    // 121 of 26000 (one-pixel lines, whose ends WebGL rounds otherwise). The
    // bounds leave room for rounding on another machine.
    for (const [name, geometry, most] of [['credit-lines', '440x80+100+280', 100],
                                          ['score', '200x60+600+160', 100],
                                          ['key-help', '200x130+600+330', 300]]) {
      const off = differingPixels(shot, reference, geometry);
      console.log(`${name}: ${off} pixels differ`);
      check(off <= most, `${name}: ${off} pixels differ, more than ${most}`);
    }
  },

  // Keys through the protocol start a game and move the piece; the state at
  // quit equals derivar-sim's for the same seed and the keys as recorded,
  // and the recording the page offers verifies.
  async play() {
    const {browser, page} = await openPage('?windowed&no-music&seed=7');
    await gameRunning(page);
    await page.keyboard.press('F1');
    await waitFor(page, 'a game in play', 5,
                  () => JSON.parse(Module.UTF8ToString(Module._derivar_state_line())).playing);
    const before = JSON.parse(await stateLine(page)).column;
    await pressFor(page, 'ArrowLeft', 60);
    await pressFor(page, 'ArrowLeft', 60);
    await sleep(200);
    const after = JSON.parse(await stateLine(page)).column;
    check(after < before, `Left moved the piece from column ${before} to ${after}`);
    await pressFor(page, 'ArrowUp', 60);
    await pressFor(page, 'ArrowDown', 700);
    await sleep(300);
    await quit(page);
    const line = await stateLine(page);
    const replay = await downloadedReplay(page, 'derivar-session.replay');
    await browser.close();
    if (!check(replay !== null, 'no session replay offered at quit')) {
      return;
    }
    const file = path.join(env('WORK'), 'session.replay');
    fs.writeFileSync(file, replay);
    const state = JSON.parse(line);
    const sim = execFileSync(env('SIM'), ['--seed', '7', '--frames', String(state.frame),
                                          '--keys', file]).toString().trim().split('\n');
    check(sim[sim.length - 1] === line.trim(),
          'the page ended in\n' + line + 'derivar-sim says\n' + sim[sim.length - 1]);
    try {
      execFileSync(env('SIM'), ['--replay', file, '--verify'], {stdio: 'pipe'});
    } catch (error) {
      fail('derivar-sim --verify refused the page\'s replay: ' + error.stderr);
    }
  },

  // Settings saved in the page (?save-settings) are kept in local storage
  // and read after a reload: the answer to the start question kept spares
  // the question.
  async settings() {
    const {browser, page} = await openPage('?windowed&no-music&seed=2&save-settings');
    await gameRunning(page);
    const said = await messages(page);
    const kept = await page.evaluate(() => localStorage.getItem('derivar.config/derivar.conf'));
    check(/settings saved to/.test(said), 'the page said: ' + said);
    check(kept !== null && /^fullscreen = no$/m.test(kept) && /^music = off$/m.test(kept),
          'the settings kept: ' + kept);
    await page.goto(env('BASE_URL') + '/index.html?seed=2');
    await gameRunning(page);
    const after = await page.evaluate(() => ({
      asked: !document.getElementById('question').hidden,
      args: window.derivarArgs,
      file: new TextDecoder().decode(
          Module.FS.readFile('/home/web_user/.config/derivar/derivar.conf')),
    }));
    check(!after.asked, 'the start question was asked with its answer kept');
    check(after.file === kept, 'after a reload the settings read\n' + after.file);
    check(!after.args.includes('--windowed'), 'the page answered itself: ' + after.args);
    await browser.close();
  },

  // The replay the page offers when a game ends (the session up to there)
  // verifies. (The one offered at quit is the scenarios' --record.)
  async gameover() {
    const {browser, page} = await openPage('?windowed&no-music&seed=11');
    await gameRunning(page);
    await page.keyboard.press('F1');
    // Hold Down: pieces drop fast until the well is full and the game ends.
    await page.keyboard.down('ArrowDown');
    await waitFor(page, 'the game to end and its replay offered', 90,
                  () => document.querySelector('#downloads a[download="derivar-game-1.replay"]'));
    await page.keyboard.up('ArrowDown');
    const replay = await downloadedReplay(page, 'derivar-game-1.replay');
    await browser.close();
    if (!check(replay !== null, 'no replay offered after the game ended')) {
      return;
    }
    const file = path.join(env('WORK'), 'game.replay');
    fs.writeFileSync(file, replay);
    check(/^# end frame \d+ score [1-9]\d* board /m.test(replay),
          'the replay does not end with a scored game: ' + replay.split('\n').pop());
    try {
      const verdict = execFileSync(env('SIM'), ['--replay', file, '--verify'], {stdio: 'pipe'});
      console.log('derivar-sim: ' + verdict.toString().trim().split('\n').pop());
    } catch (error) {
      fail('derivar-sim --verify refused the replay offered after the game: ' + error.stderr);
    }
  },

  // A controller through the Gamepad API plays as the keyboard does. A
  // headless browser has none, so the page gets a stand-in
  // navigator.getGamepads() with one controller of the standard layout that
  // the check moves; the page polls it on every animation frame. Start
  // starts a game, the d-pad and the stick move the piece, A turns it and
  // Back ends the game; the session's recording holds the keys it made and
  // verifies.
  async pad() {
    const {browser, page} = await openPage('?windowed&no-music&seed=5', () => {
      const buttons = [];
      for (let i = 0; i < 17; ++i) {
        buttons.push({pressed: false, touched: false, value: 0});
      }
      window.fakePad = {id: 'stand-in', index: 0, connected: true, mapping: 'standard',
                        timestamp: 0, axes: [0, 0, 0, 0], buttons};
      Object.defineProperty(navigator, 'getGamepads',
                            {configurable: true, value: () => [window.fakePad, null, null, null]});
    });
    await gameRunning(page);
    const state = async () => JSON.parse(await stateLine(page));
    // One change held until the game shows its effect (at most 1.5 s: the
    // page reads the controller once per animation frame, and a loaded
    // machine's headless browser may draw only a few frames a second),
    // then let go.
    const set = (change, on) => page.evaluate((change, on) => {
      if (change.button !== undefined) {
        Object.assign(window.fakePad.buttons[change.button], {pressed: on, value: on ? 1 : 0});
      } else {
        window.fakePad.axes[change.axis] = on ? change.value : 0;
      }
      window.fakePad.timestamp += 1;
    }, change, on);
    const cases = [
      ['Start starts a game', {button: 9}, (a, b) => !a.playing && b.playing],
      ['d-pad left moves left', {button: 14}, (a, b) => b.column < a.column],
      ['stick right moves right', {axis: 0, value: 1}, (a, b) => b.column > a.column],
      ['stick left moves left', {axis: 0, value: -0.9}, (a, b) => b.column < a.column],
      ['A turns the piece', {button: 0}, (a, b) => b.rotation !== a.rotation],
      ['d-pad up turns the piece', {button: 12}, (a, b) => b.rotation !== a.rotation],
      ['Back ends the game', {button: 8}, (a, b) => a.playing && !b.playing],
    ];
    for (const [name, change, holds] of cases) {
      const before = await state();
      let after = before;
      await set(change, true);
      for (let waited = 0; waited < 1500 && !holds(before, after); waited += 30) {
        await sleep(30);
        after = await state();
      }
      await set(change, false);
      await sleep(200);
      check(holds(before, after), name + ': from\n' + JSON.stringify(before) + '\nto\n' +
                                  JSON.stringify(after));
    }
    await quit(page);
    const replay = await downloadedReplay(page, 'derivar-session.replay');
    await browser.close();
    if (!check(replay !== null, 'no session replay offered at quit')) {
      return;
    }
    const file = path.join(env('WORK'), 'pad.replay');
    fs.writeFileSync(file, replay);
    check(/^\d+ f1 down$/m.test(replay), 'the recording has no F1 from Start: ' + replay);
    try {
      execFileSync(env('SIM'), ['--replay', file, '--verify'], {stdio: 'pipe'});
    } catch (error) {
      fail('derivar-sim --verify refused the session replay: ' + error.stderr);
    }
  },

  // Bad URL options are named on the page, and the game starts all the same.
  async options() {
    const {browser, page} = await openPage('?windowed&no-music&seed=abc&bogus&replay=none.replay');
    await gameRunning(page);
    const said = await messages(page);
    check(said.includes("--seed must be a number, not 'abc'"), 'seed not named: ' + said);
    check(said.includes("unknown option '--bogus'"), 'bogus not named: ' + said);
    check(said.includes("replay: cannot fetch 'none.replay'"), 'replay not named: ' + said);
    const first = await frameOf(page);
    await sleep(500);
    check((await frameOf(page)) > first, 'the game does not step');
    await browser.close();
  },
};

(async () => {
  const name = process.argv[2];
  if (!checks[name]) {
    console.error('usage: node web_test.js ' + Object.keys(checks).join('|'));
    process.exit(2);
  }
  try {
    await checks[name]();
  } catch (error) {
    fail(error.stack || String(error));
  }
  console.log(process.exitCode ? name + ': failed' : name + ': passed');
  process.exit(process.exitCode || 0);
})();
