'use strict';
// A small DevTools-protocol client for the browser tests: it starts Debian's
// Chromium headless with the protocol on a pipe (file descriptors 3 and 4,
// one JSON message per NUL-terminated chunk) and offers the few page
// operations the tests use. Nothing to install beyond Node itself.
//
//   const browser = await launch(['--window-size=1000,900']);
//   const page = await browser.newPage();
//   await page.goto(url);
//   await page.evaluate((a) => a + 1, 41);
//   await browser.close();
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The keys the tests press: DOM key name, code and Windows virtual-key code,
// and the text a key types (Enter types a carriage return).
const keys = {
  Enter: {code: 'Enter', vk: 13, text: '\r'},
  Escape: {code: 'Escape', vk: 27},
  ArrowLeft: {code: 'ArrowLeft', vk: 37},
  ArrowUp: {code: 'ArrowUp', vk: 38},
  ArrowRight: {code: 'ArrowRight', vk: 39},
  ArrowDown: {code: 'ArrowDown', vk: 40},
  F1: {code: 'F1', vk: 112},
  F11: {code: 'F11', vk: 122},
  p: {code: 'KeyP', vk: 80, text: 'p'},
  F12: {code: 'F12', vk: 123},
};

class Connection {
  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.waiting = new Map(); // id -> {resolve, reject, method}
    this.listeners = []; // {sessionId, method, handler}
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
        const message = JSON.parse(pending.subarray(0, end).toString());
        pending = pending.subarray(end + 1);
        this.dispatch(message);
      }
    });
    child.on('exit', () => {
      for (const {reject, method} of this.waiting.values()) {
        reject(new Error(method + ': the browser ended'));
      }
      this.waiting.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!call) {
        return;
      }
      if (message.error) {
        call.reject(new Error(call.method + ': ' + message.error.message));
      } else {
        call.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) {
      if (listener.method === message.method && listener.sessionId === message.sessionId) {
        listener.handler(message.params);
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) {
      message.sessionId = sessionId;
    }
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(method, sessionId, handler) {
    this.listeners.push({sessionId, method, handler});
  }

  once(method, sessionId) {
    return new Promise((resolve) => {
      const listener = {sessionId, method, handler: null};
      listener.handler = (params) => {
        this.listeners.splice(this.listeners.indexOf(listener), 1);
        resolve(params);
      };
      this.listeners.push(listener);
    });
  }
}

// A function and its arguments as an expression the page evaluates; a
// string is an expression already.
const call = (fn, args) => typeof fn === 'string'
  ? fn
  : '(' + fn.toString() + ')(' + args.map((arg) => JSON.stringify(arg)).join(',') + ')';

class Page {
  constructor(connection, sessionId, targetId) {
    this.connection = connection;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.keyboard = {
      down: (key) => this.key('down', key),
      up: (key) => this.key('up', key),
      press: async (key) => {
        await this.key('down', key);
        await this.key('up', key);
      },
    };
  }

  send(method, params) {
    return this.connection.send(method, params, this.sessionId);
  }

  // 'pageerror' is the only event the tests listen to: an exception the
  // page's own script did not catch.
  on(event, handler) {
    if (event !== 'pageerror') {
      throw new Error('no such page event: ' + event);
    }
    this.connection.on('Runtime.exceptionThrown', this.sessionId, (params) => {
      const details = params.exceptionDetails;
      handler(new Error((details.exception && details.exception.description) || details.text));
    });
  }

  setViewport({width, height}) {
    return this.send('Emulation.setDeviceMetricsOverride',
                     {width, height, deviceScaleFactor: 1, mobile: false});
  }

  evaluateOnNewDocument(fn, ...args) {
    return this.send('Page.addScriptToEvaluateOnNewDocument', {source: call(fn, args)});
  }

  async goto(url) {
    const loaded = this.connection.once('Page.loadEventFired', this.sessionId);
    const result = await this.send('Page.navigate', {url});
    if (result.errorText) {
      throw new Error('cannot load ' + url + ': ' + result.errorText);
    }
    await loaded;
  }

  // The value of fn(...args) (or of the expression fn) in the page, awaited
  // when it is a promise; it must be JSON-serialisable.
  async evaluate(fn, ...args) {
    const result = await this.send('Runtime.evaluate', {
      expression: call(fn, args),
      awaitPromise: true,
      returnByValue: true,
    });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error('the page threw: ' +
                      ((details.exception && details.exception.description) || details.text));
    }
    return result.result.value;
  }

  async waitForFunction(fn, {timeout = 30000} = {}, ...args) {
    for (const start = Date.now(); Date.now() - start < timeout;) {
      if (await this.evaluate(fn, ...args)) {
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error('waited ' + timeout + ' ms for ' + fn.toString());
  }

  key(direction, name) {
    const key = keys[name];
    if (!key) {
      throw new Error('no such key: ' + name);
    }
    const params = {
      key: name,
      code: key.code,
      windowsVirtualKeyCode: key.vk,
      nativeVirtualKeyCode: key.vk,
    };
    if (direction === 'up') {
      return this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...params});
    }
    return this.send('Input.dispatchKeyEvent', key.text
      ? {type: 'keyDown', text: key.text, unmodifiedText: key.text, ...params}
      : {type: 'rawKeyDown', ...params});
  }

  // Closes the page's tab.
  close() {
    return this.connection.send('Target.closeTarget', {targetId: this.targetId});
  }

  // The element that `selector` finds, pictured as a PNG file.
  async screenshot(selector, file) {
    const box = await this.evaluate((selector) => {
      const rect = document.querySelector(selector).getBoundingClientRect();
      return {x: rect.left, y: rect.top, width: rect.width, height: rect.height};
    }, selector);
    const shot = await this.send('Page.captureScreenshot',
                                 {format: 'png', clip: {...box, scale: 1}});
    fs.writeFileSync(file, Buffer.from(shot.data, 'base64'));
  }
}

class Browser {
  constructor(child, connection, profile) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
  }

  async newPage() {
    const {targetId} = await this.connection.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} =
      await this.connection.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this.connection, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  // Asks the browser to end, and makes sure it has within 5 s.
  async close() {
    const ended = new Promise((resolve) => {
      if (this.child.exitCode !== null || this.child.signalCode !== null) {
        resolve();
      } else {
        this.child.once('exit', resolve);
      }
    });
    this.connection.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await ended;
    clearTimeout(timer);
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// Starts headless Chromium (CHROMIUM, by default Debian's) with `args`
// beside the ones every run needs.
async function launch(args = []) {
  const executable = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
  // A profile of its own, removed at close, so runs never share state.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'derivar-chromium-'));
  const child = spawn(executable, [
    '--headless=new', '--remote-debugging-pipe', '--no-first-run', '--no-default-browser-check',
    '--user-data-dir=' + profile, ...args, 'about:blank',
  ], {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe']});
  // A test that ends early still leaves no browser and no profile behind.
  process.once('exit', () => {
    child.kill('SIGKILL');
    fs.rmSync(profile, {recursive: true, force: true});
  });
  await new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', (error) => reject(new Error('cannot start ' + executable + ': ' + error.message)));
  });
  const connection = new Connection(child);
  await connection.send('Browser.getVersion');
  return new Browser(child, connection, profile);
}

module.exports = {launch};
