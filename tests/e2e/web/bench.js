'use strict';
// Main-thread time per game frame (step and draw) of the browser build in
// headless Chromium, over the attract screen with an empty well and again
// once a game has filled the well, and the page's memory over the run (the
// JS heap after a collection, so that garbage not yet collected does not
// count as growth). Not a test: prints figures.
//
//   BASE_URL=http://127.0.0.1:PORT node bench.js [SECONDS]
const {launch} = require('./devtools');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = Number(process.argv[2] || 10);

(async () => {
  const browser = await launch(['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                                 '--no-sandbox', '--disable-dev-shm-usage',
                                 '--enable-precise-memory-info', '--js-flags=--expose-gc']);
  const page = await browser.newPage();
  await page.setViewport({width: 1000, height: 900});
  await page.goto(process.env.BASE_URL + '/index.html?windowed&no-music&seed=1');
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
                                   window.derivarArgs, {timeout: 30000});
  const sample = () => page.evaluate(() => {
    gc();
    const at = Module._malloc(8);
    const ms = Module._derivar_frame_time(at);
    const frames = Module.HEAPF64[at >> 3];
    Module._free(at);
    const state = JSON.parse(Module.UTF8ToString(Module._derivar_state_line()));
    return {ms, frames, cells: state.board.replace(/0/g, '').length,
            heap: Module.HEAP8.length, js: performance.memory.usedJSHeapSize};
  });
  const measure = async (what) => {
    const a = await sample();
    await sleep(seconds * 1000);
    const b = await sample();
    const steps = b.frames - a.frames;
    console.log(`${what}: ${b.cells} cells, ${steps} frames in ${seconds} s ` +
                `(${(steps / seconds).toFixed(1)}/s), ${((b.ms - a.ms) / steps).toFixed(2)} ms ` +
                `per frame on the main thread; wasm heap ${b.heap} bytes, JS heap after a ` +
                `collection ${a.js} bytes at the start, ${b.js} at the end`);
  };
  await sleep(1000);
  await measure('empty well');
  // A game that piles its pieces against the walls first (each moved as
  // far left or right as it goes, then dropped) fills most of the well
  // before the middle fills up and the game ends.
  await page.keyboard.press('F1');
  const ended = () => page.evaluate(
      () => !!document.querySelector('#downloads a[download="derivar-game-1.replay"]'));
  for (let piece = 0; !(await ended()) && piece < 400; ++piece) {
    const side = ['ArrowLeft', 'ArrowRight'][piece % 2];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press(side);
      await sleep(40);
    }
    await page.keyboard.down('ArrowDown');
    await sleep(600);
    await page.keyboard.up('ArrowDown');
  }
  await measure('after a game (well as it ended)');
  await browser.close();
})();
