'use strict';
// The browser side of the web driver (tests/e2e/drivers/web.sh): one
// headless Chromium for the scenario's display, a page of the browser build
// for each game the scenario starts, and a static server on 127.0.0.1 for
// the page's folder. The driver's functions send one command a line on the
// COMMANDS fifo (words separated by tabs) and read one reply a line on the
// REPLIES fifo: "ok [VALUE]" or "err WHY".
//
//   node driver.js COMMANDS REPLIES
//
// with DIST (the page's folder), WORK (the scenario's folder) and
// XDG_CONFIG_HOME and XDG_DATA_HOME (the test's own) in the environment.
//
// While a page runs, what it says goes to WORK/game.out and WORK/game.err
// (the lines the game wrote to its standard output and error), the files
// the page keeps in its local storage to the test's settings and data
// folders, and when its session ends the status goes to WORK/ended.N (N the
// game's number): 0 for a clean end, 1 when the page's last words point at
// an error above them.
const fs = require('fs');
const http = require('http');
const path = require('path');
const {launch} = require('./devtools');

const [commandsPath, repliesPath] = process.argv.slice(2);
const dist = process.env.DIST;
const work = process.env.WORK;
const served = path.join(work, 'served');

// The page's user folders and their keys in local storage (index.html),
// and the test's folders they are presented as.
const keptFolders = [
  {page: '/home/web_user/.config/derivar', prefix: 'derivar.config/',
   folder: path.join(process.env.XDG_CONFIG_HOME, 'derivar')},
  {page: '/home/web_user/.local/share/derivar', prefix: 'derivar.data/',
   folder: path.join(process.env.XDG_DATA_HOME, 'derivar')},
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// X key names (what the scenarios press) as DOM keys: key, code, the
// Windows virtual-key code the game reads, and the text a key types.
function domKey(name) {
  const named = {
    Left: ['ArrowLeft', 'ArrowLeft', 37], Right: ['ArrowRight', 'ArrowRight', 39],
    Up: ['ArrowUp', 'ArrowUp', 38], Down: ['ArrowDown', 'ArrowDown', 40],
    Return: ['Enter', 'Enter', 13, '\r'], Escape: ['Escape', 'Escape', 27],
    space: [' ', 'Space', 32, ' '], Pause: ['Pause', 'Pause', 19],
  };
  if (named[name]) {
    const [key, code, vk, text] = named[name];
    return {key, code, vk, text};
  }
  const f = /^F([1-9]|1[0-2])$/.exec(name);
  if (f) {
    return {key: name, code: name, vk: 111 + Number(f[1])};
  }
  if (/^[a-zA-Z]$/.test(name)) {
    const upper = name.toUpperCase();
    return {key: name, code: 'Key' + upper, vk: upper.charCodeAt(0), text: name};
  }
  if (/^[0-9]$/.test(name)) {
    return {key: name, code: 'Digit' + name, vk: name.charCodeAt(0), text: name};
  }
  throw new Error('no DOM key for the X key ' + name);
}

// The static server: the page's folder, and WORK/served at /served/.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.png': 'image/png'};
function serve(request, response) {
  const url = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const parts = url.split('/').filter((part) => part !== '');
  let file = null;
  if (!parts.includes('..')) {
    file = parts[0] === 'served' ? path.join(served, ...parts.slice(1))
                                 : path.join(dist, ...(parts.length ? parts : ['index.html']));
  }
  fs.readFile(file || '', (error, bytes) => {
    if (error) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'text/plain'});
    response.end(bytes);
  });
}

let server = null;
let base = null;
let browser = null;
let viewport = null;
let game = null; // the page of the game started last, and what is known of it
let gamesOpenedSound = 0;

function appendLines(file, lines) {
  if (lines.length) {
    fs.appendFileSync(file, lines.map((line) => line + '\n').join(''));
  }
}

// The page's own folder names in a line, as the test's folders they stand for.
function presented(text) {
  for (const kept of keptFolders) {
    text = text.split(kept.page).join(kept.folder);
  }
  return text;
}

// Files of the test's folders (names relative to each), as local storage
// keys and their values, one character per byte as the page keeps them.
function folderFiles(folder, relative = '', out = {}) {
  let names = [];
  try {
    names = fs.readdirSync(path.join(folder, relative));
  } catch (error) {
    return out;
  }
  for (const name of names) {
    const file = path.join(folder, relative, name);
    if (fs.statSync(file).isDirectory()) {
      folderFiles(folder, path.join(relative, name), out);
    } else {
      out[path.join(relative, name)] = fs.readFileSync(file).toString('latin1');
    }
  }
  return out;
}

// What the page keeps in local storage into the test's folders: changed and
// new files written, files it no longer keeps removed.
function mirrorStorage(stored) {
  for (const kept of keptFolders) {
    const present = folderFiles(kept.folder);
    for (const [key, value] of Object.entries(stored)) {
      if (!key.startsWith(kept.prefix)) {
        continue;
      }
      const name = key.slice(kept.prefix.length);
      if (present[name] !== value) {
        const file = path.join(kept.folder, name);
        fs.mkdirSync(path.dirname(file), {recursive: true});
        fs.writeFileSync(file + '.mirror', Buffer.from(value, 'latin1'));
        fs.renameSync(file + '.mirror', file);
      }
      delete present[name];
    }
    for (const name of Object.keys(present)) {
      fs.rmSync(path.join(kept.folder, name), {force: true});
    }
  }
}

// One look at the running page: its new lines, its kept files, whether it
// opened the sound and whether its session ended. The watcher and the
// commands look in turn, never at once: two looks at once would both take
// the lines after the same count and pass each line on twice.
function look(current) {
  const next = () => lookOnce(current);
  current.looking = (current.looking || Promise.resolve()).then(next, next);
  return current.looking;
}

async function lookOnce(current) {
  const seen = await current.page.evaluate((from) => {
    const lines = Array.from(document.querySelectorAll('#messages div')).slice(from)
                      .map((line) => [line.dataset.stream || 'err', line.dataset.caption || '',
                                      line.textContent]);
    const stored = {};
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith('derivar.')) {
        stored[key] = localStorage.getItem(key);
      }
    }
    return {
      lines, stored,
      sound: window.Module !== undefined && 'pageAudio' in window.Module,
      ended: window.derivarEnded === true,
      said: document.getElementById('ended-text').textContent,
    };
  }, current.lines);
  current.lines += seen.lines.length;
  for (const [stream, caption, text] of seen.lines) {
    if (!current.record && /^derivar: recording ended at frame \d+, score \d+$/.test(text)) {
      // The page records every session; the test asked for no recording.
      continue;
    }
    if (stream === 'box') {
      current.boxes.push(caption);
    } else {
      appendLines(path.join(work, stream === 'out' ? 'game.out' : 'game.err'), [presented(text)]);
    }
  }
  mirrorStorage(seen.stored);
  if (seen.sound && !current.sound) {
    current.sound = true;
    ++gamesOpenedSound;
  }
  if (seen.ended && !current.ended) {
    current.ended = true;
    if (current.record) {
      const replay = await current.page.evaluate(() => {
        const link = document.querySelector('#downloads a[download="derivar-session.replay"]');
        return link ? Array.from(Module.FS.readFile(link.dataset.path)) : null;
      });
      if (replay === null) {
        appendLines(path.join(work, 'game.err'), ['web driver: the page offered no session replay']);
      } else {
        fs.writeFileSync(current.record, Buffer.from(replay));
      }
    }
    // Every end but a clean one points at the lines above.
    const status = /\(see above\)/.test(seen.said) ? 1 : 0;
    const file = path.join(work, 'ended.' + current.number);
    fs.writeFileSync(file + '.tmp', status + '\n');
    fs.renameSync(file + '.tmp', file);
  }
}

// Looks at the running page every 100 ms until its session ends or another
// page replaces it.
async function watch(current) {
  while (game === current && !current.ended && !current.closed) {
    try {
      await look(current);
    } catch (error) {
      if (!current.closed) {
        appendLines(path.join(work, 'game.err'), ['web driver: ' + error.message]);
      }
    }
    await sleep(100);
  }
}

async function closePage() {
  if (game) {
    game.closed = true;
    await game.page.close().catch(() => {});
    game = null;
  }
}

async function closeBrowser() {
  await closePage();
  if (browser) {
    await browser.close();
    browser = null;
  }
}

const commands = {
  // display W H: a new browser whose window and page are W x H.
  async display(width, height) {
    await closeBrowser();
    if (!server) {
      server = http.createServer(serve);
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      base = 'http://127.0.0.1:' + server.address().port;
    }
    viewport = {width: Number(width), height: Number(height)};
    browser = await launch(['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                            '--no-sandbox', '--disable-dev-shm-usage', '--hide-scrollbars',
                            '--autoplay-policy=no-user-gesture-required',
                            `--window-size=${width},${height}`]);
  },

  // load NUMBER QUERY SOUND TAP RECORD: game NUMBER, a new page at
  // index.html?QUERY; SOUND present|absent (absent: the page has no Web
  // Audio), TAP 1 to keep every byte its sound consumes, RECORD the file
  // the session's replay goes to when it ends ('' for none). The page's
  // local storage holds the test's settings and data folders' files.
  async load(number, query, sound, tap, record) {
    if (!browser) {
      throw new Error('no display');
    }
    // The new tab first: a browser whose last tab closes may end.
    const page = await browser.newPage();
    await closePage();
    const current = {number, page, record, lines: 0, boxes: [], answered: {}, sound: false,
                     ended: false, closed: false};
    page.on('pageerror', (error) => {
      appendLines(path.join(work, 'game.err'), ['web driver: the page threw: ' + error.message]);
    });
    await page.setViewport(viewport);
    const files = {};
    for (const kept of keptFolders) {
      for (const [name, value] of Object.entries(folderFiles(kept.folder))) {
        files[kept.prefix + name] = value;
      }
    }
    await page.evaluateOnNewDocument((files, sound, tap) => {
      for (const key of Object.keys(localStorage)) {
        if (key.startsWith('derivar.')) {
          localStorage.removeItem(key);
        }
      }
      for (const [key, value] of Object.entries(files)) {
        localStorage.setItem(key, value);
      }
      if (sound === 'absent') {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      }
      if (tap === '1') {
        window.derivarTapped = [];
        window.derivarTappedBytes = 0;
        window.derivarAudioTap = (bytes) => {
          window.derivarTapped.push(new Uint8Array(bytes));
          window.derivarTappedBytes += bytes.length;
        };
      }
    }, files, sound, tap);
    game = current;
    await page.goto(base + '/index.html' + (query ? '?' + query : ''));
    watch(current);
  },

  // question: 1 while the page asks the start question.
  async question() {
    return (await game.page.evaluate(() => !document.getElementById('question').hidden)) ? 1 : 0;
  },

  // boxes CAPTION: "SHOWN COUNT": the page's messages with that caption, and
  // whether one of them is not answered yet.
  async boxes(caption) {
    await look(game);
    const count = game.boxes.filter((shown) => shown === caption).length;
    return `${count > (game.answered[caption] || 0) ? 1 : 0} ${count}`;
  },

  // answered CAPTION: the messages with that caption shown so far are read.
  async answered(caption) {
    game.answered[caption] = game.boxes.filter((shown) => shown === caption).length;
  },

  // drawn: 1 once the game runs and has drawn a frame; the canvas then has
  // the keyboard.
  async drawn() {
    return (await game.page.evaluate(() => {
      if (window.derivarArgs === undefined || window.derivarEnded) {
        return false;
      }
      const frame = JSON.parse(Module.UTF8ToString(Module._derivar_state_line())).frame;
      if (frame < 2) {
        return false;
      }
      Module.canvas.focus();
      return true;
    })) ? 1 : 0;
  },

  // running: 1 while the game runs in the page.
  async running() {
    return (game && !game.ended && await game.page.evaluate(
        () => window.derivarArgs !== undefined && !window.derivarEnded)) ? 1 : 0;
  },

  // rect: the canvas's WxH+X+Y: on the screen when it is full screen, in
  // the page otherwise (wherever the page is scrolled to).
  async rect() {
    const r = await game.page.evaluate(() => {
      const rect = Module.canvas.getBoundingClientRect();
      const full = document.fullscreenElement === Module.canvas;
      return [rect.width, rect.height, rect.left + (full ? 0 : window.scrollX),
              rect.top + (full ? 0 : window.scrollY)].map(Math.round);
    });
    return `${r[0]}x${r[1]}+${r[2]}+${r[3]}`;
  },

  // key down|up NAME: an X key name, as a key event the page receives. A
  // name "alt+KEY" holds Alt with KEY.
  async key(direction, name) {
    const alt = name.startsWith('alt+');
    const key = domKey(alt ? name.slice(4) : name);
    const event = {key: key.key, code: key.code, windowsVirtualKeyCode: key.vk,
                   nativeVirtualKeyCode: key.vk, modifiers: alt ? 1 : 0};
    const altEvent = {key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18,
                      nativeVirtualKeyCode: 18, modifiers: 1};
    const send = (params) => game.page.send('Input.dispatchKeyEvent', params);
    if (direction === 'down') {
      if (alt) {
        await send({type: 'rawKeyDown', ...altEvent});
      }
      await send(key.text && !alt ? {type: 'keyDown', text: key.text, unmodifiedText: key.text,
                                     ...event}
                                  : {type: 'rawKeyDown', ...event});
    } else {
      await send({type: 'keyUp', ...event});
      if (alt) {
        await send({type: 'keyUp', ...altEvent, modifiers: 0});
      }
    }
  },

  // picture FILE: the canvas as a PNG file.
  async picture(file) {
    await game.page.screenshot('#canvas', file);
  },

  // opened: how many of the pages so far opened their sound.
  async opened() {
    if (game && !game.ended) {
      await look(game);
    }
    return gamesOpenedSound;
  },

  // tapped: bytes the page's sound has consumed so far (with TAP 1).
  async tapped() {
    return await game.page.evaluate(() => window.derivarTappedBytes || 0);
  },

  // sound FILE: every byte the page's sound consumed, into FILE.
  async sound(file) {
    const text = await game.page.evaluate(() => {
      let out = '';
      for (const chunk of window.derivarTapped || []) {
        for (let i = 0; i < chunk.length; i += 8192) {
          out += String.fromCharCode.apply(null, chunk.subarray(i, i + 8192));
        }
      }
      return btoa(out);
    });
    fs.writeFileSync(file, Buffer.from(text, 'base64'));
  },

  // pid: the browser's process.
  async pid() {
    return browser ? browser.child.pid : '';
  },

  async close() {
    await closeBrowser();
  },
};

(async () => {
  // In the order the driver opens them, each open waiting for the other end.
  const commandsFd = fs.openSync(commandsPath, 'r');
  const replies = fs.openSync(repliesPath, 'w');
  const input = fs.createReadStream(null, {fd: commandsFd, encoding: 'utf8'});
  let pending = '';
  let queue = Promise.resolve();
  const reply = (line) => fs.writeSync(replies, line.replace(/\n/g, ' ') + '\n');
  input.on('data', (chunk) => {
    pending += chunk;
    for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const [name, ...args] = pending.slice(0, end).split('\t');
      pending = pending.slice(end + 1);
      queue = queue.then(async () => {
        try {
          if (!commands[name]) {
            throw new Error('no command ' + name);
          }
          const value = await commands[name](...args);
          reply(value === undefined ? 'ok' : 'ok ' + value);
        } catch (error) {
          reply('err ' + name + ': ' + error.message);
        }
      });
    }
  });
  input.on('end', async () => {
    await queue;
    await closeBrowser().catch(() => {});
    process.exit(0);
  });
})();
