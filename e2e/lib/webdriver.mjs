// A small WebDriver client over plain HTTP (global fetch), enough to drive the
// Kestrova window through WebKitWebDriver. Runs on Node 18 with no packages.

import { spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export const repositoryRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const artifactsFolder = path.join(repositoryRoot, 'e2e', 'artifacts');

export class WebDriverError extends Error {
  constructor(method, route, status, value) {
    super(`${method} ${route} -> ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`);
    this.error = value?.error;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One WebKitWebDriver process. The programs it starts inherit its environment,
// so a test file that needs its own settings starts its own driver.
export class Driver {
  static async start({ env = process.env, cwd } = {}) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    const deadline = Date.now() + 15_000;
    for (;;) {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended early:\n${driver.output}`);
      try {
        const status = await driver.request('GET', '/status');
        if (status?.ready) return driver;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) {
        await driver.stop();
        throw new Error(`WebKitWebDriver did not answer on port ${port}:\n${driver.output}`);
      }
      await sleep(100);
    }
  }

  constructor(child, address) {
    this.child = child;
    this.address = address;
    this.output = '';
    child.stdout.on('data', (chunk) => { this.output += chunk; });
    child.stderr.on('data', (chunk) => { this.output += chunk; });
  }

  async request(method, route, body) {
    const response = await fetch(this.address + route, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    const value = text ? JSON.parse(text).value : null;
    if (!response.ok) throw new WebDriverError(method, route, response.status, value);
    return value;
  }

  // Starts the program with the given arguments and returns its session.
  async newSession({ binary, args = ['--automation'] }) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    return new Session(this, value.sessionId, value.capabilities);
  }

  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await Promise.race([ended, sleep(5000)]);
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGKILL');
  }
}

export class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
  }

  command(method, route, body) {
    return this.driver.request(method, `/session/${this.id}${route}`, body);
  }

  // Runs a function body in the page; `arguments` holds args.
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // Runs an asynchronous function body; its last argument is the callback that
  // ends it with a value.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  setScriptTimeout(milliseconds) {
    return this.command('POST', '/timeouts', { script: milliseconds });
  }

  getWindowRect() {
    return this.command('GET', '/window/rect');
  }

  setWindowRect(rect) {
    return this.command('POST', '/window/rect', rect);
  }

  getUrl() {
    return this.command('GET', '/url');
  }

  getTitle() {
    return this.command('GET', '/title');
  }

  async findElement(selector) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return value[ELEMENT_KEY];
  }

  async findElements(selector) {
    const value = await this.command('POST', '/elements', { using: 'css selector', value: selector });
    return value.map((element) => element[ELEMENT_KEY]);
  }

  click(elementId) {
    return this.command('POST', `/element/${elementId}/click`, {});
  }

  sendKeys(elementId, text) {
    return this.command('POST', `/element/${elementId}/value`, { text });
  }

  async elementText(elementId) {
    return this.command('GET', `/element/${elementId}/text`);
  }

  // Saves a picture of the page as e2e/artifacts/<name>.png and returns its path.
  async screenshot(name) {
    const base64 = await this.command('GET', '/screenshot');
    await mkdir(artifactsFolder, { recursive: true });
    const file = path.join(artifactsFolder, `${name}.png`);
    await writeFile(file, Buffer.from(base64, 'base64'));
    return file;
  }

  // Calls window.kestrova.App[operation](...args) in the page and reports how
  // its promise settled: { resolved: true, value } or { resolved: false, reason, reasonType }.
  callOperation(operation, args = []) {
    return this.executeAsync(
      `const [operation, args, done] = arguments;
       let call;
       try {
         call = window.kestrova.App[operation](...args);
       } catch (error) {
         done({ thrown: String(error) });
         return;
       }
       call.then(
         (value) => done({ resolved: true, value }),
         (reason) => done({ resolved: false, reason: String(reason), reasonType: typeof reason }));`,
      [operation, args],
    );
  }

  // Waits until `predicate` (a function body run in the page) gives a truthy value.
  async waitFor(predicate, { timeout = 10_000, interval = 100 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(predicate);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for: ${predicate}`);
      await sleep(interval);
    }
  }

  async close() {
    try {
      await this.command('DELETE', '');
    } catch {
      // the program may already be gone
    }
  }
}
