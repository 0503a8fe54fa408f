// The desktop window: geometry, bridge, origin lock, outside links, keys.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { kestrovaBinary, launchKestrova } from './lib/kestrova.mjs';
import { decodePng } from './lib/png.mjs';
import { programPid, sendToWindow, visibleWindowsOf, windowOf } from './lib/x11.mjs';

const run = promisify(execFile);
const kestrovaCli = process.env.KESTROVA_CLI || path.join(path.dirname(kestrovaBinary), 'kestrova-cli');

// The command-line companion answers from the same backend without a window.
async function cli(args, env) {
  try {
    const { stdout } = await run(kestrovaCli, args, { env });
    return { ok: true, text: stdout.trim() };
  } catch (error) {
    return { ok: false, text: error.stderr.trim() };
  }
}

// A loopback server that only counts what reaches it.
async function startCountingServer() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.end('<!doctype html><title>outside</title>outside');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, address: `http://127.0.0.1:${server.address().port}` };
}

// A stand-in default browser: a desktop entry that handles http and https and
// records each address it is given.
async function installRecordingBrowser(home) {
  const record = path.join(home, 'opened-by-browser.txt');
  const script = path.join(home, 'record-browser');
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  await chmod(script, 0o755);
  const applications = path.join(home, 'data', 'applications');
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, 'kestrova-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recording browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  await mkdir(path.join(home, 'config'), { recursive: true });
  await writeFile(
    path.join(home, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=kestrova-test-browser.desktop\n' +
      'x-scheme-handler/https=kestrova-test-browser.desktop\n',
  );
  return async () => (await readFile(record, 'utf8').catch(() => '')).split('\n').filter(Boolean);
}

async function waitUntil(check, timeout = 5000) {
  const deadline = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > deadline) return false;
    await sleep(100);
  }
  return true;
}

describe('the Kestrova window', () => {
  let app;
  let session;
  let outside;
  let openedByBrowser;

  before(async () => {
    outside = await startCountingServer();
    app = await launchKestrova({ env: { GEMINI_API_KEY: '' } });
    session = app.session;
    openedByBrowser = await installRecordingBrowser(app.home);
    await session.setScriptTimeout(30_000);
  });

  after(async () => {
    await app?.close();
    outside?.server.close();
  });

  it('opens at 980 by 700 in the middle of the screen, titled with its credit', async () => {
    const rect = await session.getWindowRect();
    assert.equal(rect.width, 980);
    assert.equal(rect.height, 700);
    const screen = await session.execute('return [screen.width, screen.height]');
    assert.equal(rect.x, Math.floor((screen[0] - 980) / 2));
    assert.equal(rect.y, Math.floor((screen[1] - 700) / 2));
    const pid = await programPid(app.driver, kestrovaBinary);
    const { stdout } = await run('xdotool', ['getwindowname', await windowOf(pid)]);
    assert.match(stdout.trim(), /^Kestrova - AI Engine by \S.*/);
    await session.screenshot('window-at-start');
  });

  it('asks for the dark frame and shows its icon from 16 to 128 px', async () => {
    const windowId = await windowOf(await programPid(app.driver, kestrovaBinary));
    const { stdout } = await run('xprop', ['-id', windowId, '_GTK_THEME_VARIANT', '_NET_WM_ICON'], {
      maxBuffer: 16 * 1024 * 1024,
    });
    assert.match(stdout, /_GTK_THEME_VARIANT\(UTF8_STRING\) = "dark"/);
    const sizes = [...stdout.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((match) => `${match[1]}x${match[2]}`);
    // GTK's X backend stops adding sizes once the window property is full, so
    // the 256 px picture (for the desktop's own icon theme) is not among them.
    assert.deepEqual(sizes, ['16x16', '32x32', '48x48', '64x64', '128x128']);
  });

  it('keeps its web data in the user data folder', async () => {
    const folder = path.join(app.env.XDG_DATA_HOME, 'Kestrova', 'webview');
    assert.ok((await stat(folder)).isDirectory(), folder);
  });

  it('lets a second copy open its own window', async () => {
    const second = spawn(kestrovaBinary, [], { env: app.env, stdio: 'ignore' });
    try {
      let windowId;
      const opened = await waitUntil(async () => {
        windowId = await windowOf(second.pid).catch(() => undefined);
        return windowId !== undefined;
      }, 30_000);
      assert.ok(opened, 'the second copy showed no window');
      const first = await windowOf(await programPid(app.driver, kestrovaBinary));
      assert.notEqual(windowId, first);
      assert.equal(second.exitCode, null);
    } finally {
      second.kill('SIGKILL');
    }
  });

  it('paints its dark background wherever the page paints nothing', async () => {
    // With the page made transparent, what shows is the view's own background,
    // the colour seen before the page's first paint.
    await session.execute(`
      const style = document.createElement('style');
      style.id = 'see-through';
      style.textContent = 'html, body, body *, body::before, body::after, body *::before, body *::after {' +
        ' background: transparent !important; visibility: hidden !important;' +
        ' transition: none !important; animation: none !important; }';
      document.head.appendChild(style);`);
    await session.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[0]))');
    const picture = decodePng(await readFile(await session.screenshot('view-background')));
    await session.execute('document.getElementById("see-through").remove()');
    assert.ok(picture.width >= 900 && picture.height >= 600, `${picture.width}x${picture.height}`);
    const off = [];
    for (let y = 0; y < picture.height; y += 7) {
      for (let x = 0; x < picture.width; x += 7) {
        const [r, g, b] = picture.pixel(x, y);
        if (Math.abs(r - 5) > 1 || Math.abs(g - 8) > 1 || Math.abs(b - 16) > 1) off.push([x, y, r, g, b]);
      }
    }
    assert.deepEqual(off.slice(0, 5), [], `${off.length} pixels are not #050810`);
  });

  it('does not shrink below 900 by 700 and can grow', async () => {
    const shrunk = await session.setWindowRect({ width: 500, height: 400 });
    assert.deepEqual([shrunk.width, shrunk.height], [900, 700]);
    const grown = await session.setWindowRect({ width: 1200, height: 800 });
    assert.deepEqual([grown.width, grown.height], [1200, 800]);
    const back = await session.setWindowRect({ width: 980, height: 700 });
    assert.deepEqual([back.width, back.height], [980, 700]);
  });

  it('publishes one promise-returning function per backend operation', async () => {
    const listed = await cli(['list'], app.env);
    assert.ok(listed.ok, listed.text);
    const names = listed.text.split('\n').sort();
    assert.ok(names.length > 0);
    const published = await session.execute(`
      const App = window.kestrova.App;
      return {
        operations: [...window.kestrova.operations].sort(),
        functions: Object.keys(App).filter((name) => typeof App[name] === 'function').sort(),
        keys: Object.keys(App).sort(),
      };`);
    assert.deepEqual(published.operations, names);
    assert.deepEqual(published.functions, names);
    assert.deepEqual(published.keys, names);
  });

  it('answers a call with what the backend answers', async () => {
    // The template list is the same for both (same working folder, same
    // program folder) and is large: every preview travels as a data URL.
    const expected = await cli(['call', 'GetTemplates', '[]'], app.env);
    const answer = await session.callOperation('GetTemplates');
    if (expected.ok) {
      assert.equal(answer.resolved, true, JSON.stringify(answer).slice(0, 300));
      assert.deepEqual(answer.value, JSON.parse(expected.text));
    } else {
      assert.deepEqual(answer, { resolved: false, reason: expected.text, reasonType: 'string' });
    }

    const status = await session.callOperation('GetStatus');
    assert.equal(status.resolved, true, JSON.stringify(status));
    assert.deepEqual(Object.keys(status.value).sort(), ['apiKeyMask', 'apiReady', 'latexReady', 'sandboxNote']);
  });

  it('rejects with the plain text of the error', async () => {
    const cases = [
      { operation: 'GetStatus', args: [1], cliArgs: '[1]' },
      { operation: 'SaveAPIKey', args: [''], cliArgs: '[""]' },
    ];
    for (const { operation, args, cliArgs } of cases) {
      const expected = await cli(['call', operation, cliArgs], app.env);
      assert.equal(expected.ok, false, `${operation} ${cliArgs} should fail in the CLI too`);
      const answer = await session.callOperation(operation, args);
      assert.deepEqual(answer, { resolved: false, reason: expected.text, reasonType: 'string' }, operation);
    }
  });

  it('refuses messages that do not come from its own bridge script', async () => {
    // Only the script injected into the main frame knows the token; anything
    // else that reaches the channel (another frame, a forged message) is refused.
    for (const message of [
      "{ op: 'GetStatus', args: [] }",
      "{ op: 'GetStatus', args: [], token: 'guessed' }",
      "{ op: 'Nope', args: [] }",
    ]) {
      const answer = await session.executeAsync(`
        const done = arguments[0];
        window.webkit.messageHandlers.kestrova.postMessage(${message})
          .then((value) => done({ value }), (reason) => done({ reason: String(reason) }));`);
      assert.deepEqual(answer, { value: { ok: false, error: "calls are accepted only from the application's own page" } }, message);
    }
  });

  it('stays on its own origin', async () => {
    await session.execute('window.kestrovaMarker = "still here"');
    const attempts = [
      `window.location = ${JSON.stringify(outside.address + '/assigned')}`,
      `window.location = 'https://example.com/'`,
      // Another host under the page's scheme is another origin.
      `window.location = 'kestrova://elsewhere/'`,
      // An empty document would take the page and its bridge away for good.
      `window.location = 'about:blank'`,
      `window.location = 'about:srcdoc'`,
      `const a = document.createElement('a'); a.href = ${JSON.stringify(outside.address + '/link')};
       document.body.appendChild(a); a.click(); a.remove();`,
      `const f = document.createElement('iframe'); f.src = ${JSON.stringify(outside.address + '/frame')};
       document.body.appendChild(f);`,
      `fetch(${JSON.stringify(outside.address + '/fetch')}).catch(() => {})`,
    ];
    for (const attempt of attempts) await session.execute(attempt);
    await sleep(1500);
    assert.equal(await session.getUrl(), 'kestrova://app/');
    assert.equal(await session.execute('return window.kestrovaMarker'), 'still here');
    assert.deepEqual(outside.requests, []);
  });

  it('serves its files from its own scheme and answers 404 for the rest', async () => {
    const pages = [
      { url: 'kestrova://app/nothing-here.js', text: '404 Not Found' },
      { url: 'kestrova://app/index.html', bridge: true },
      { url: 'kestrova://app/', bridge: true },
    ];
    for (const { url, text, bridge } of pages) {
      await session.command('POST', '/url', { url });
      assert.equal(await session.getUrl(), url);
      if (text !== undefined) assert.equal(await session.execute('return document.body.textContent'), text, url);
      if (bridge) {
        await session.waitFor('return document.readyState === "complete" && typeof window.kestrova === "object"');
        assert.equal(await session.execute('return document.querySelectorAll("script[src*=\'/assets/\']").length'), 1);
      }
    }
  });

  it('sends a link that opens a new window to the default browser', async () => {
    const target = outside.address + '/new-window';
    await session.execute(`
      const a = document.createElement('a');
      a.id = 'new-window-link';
      a.href = arguments[0];
      a.target = '_blank';
      a.textContent = 'open outside';
      a.style.cssText = 'position:fixed;left:20px;top:20px;z-index:99999;font-size:24px;color:white';
      document.body.appendChild(a);`, [target]);
    await session.click(await session.findElement('#new-window-link'));
    assert.ok(await waitUntil(async () => (await openedByBrowser()).length > 0), 'the browser was not started');
    assert.deepEqual(await openedByBrowser(), [target]);
    assert.equal(await session.getUrl(), 'kestrova://app/');
    assert.deepEqual(outside.requests, []);
    await session.execute('document.getElementById("new-window-link").remove()');
  });

  it('ignores reload, zoom and context-menu input', async () => {
    const pid = await programPid(app.driver, kestrovaBinary);
    const windowId = await windowOf(pid);
    await session.execute(`
      window.kestrovaMarker = 'not reloaded';
      window.kestrovaInput = [];
      addEventListener('keydown', (event) => kestrovaInput.push('key ' + event.key), true);
      addEventListener('wheel', (event) => kestrovaInput.push('wheel'), { capture: true, passive: true });`);
    const view = 'return [window.innerWidth, window.innerHeight, window.visualViewport.scale, devicePixelRatio]';
    const before = await session.execute(view);

    // Plain keys and a plain wheel reach the page, so the input below does arrive.
    await sendToWindow(windowId, ['key', 'x', 'click', '5']);
    assert.ok(
      await waitUntil(async () => {
        const seen = await session.execute('return window.kestrovaInput');
        return seen.includes('key x') && seen.includes('wheel');
      }),
      'plain input did not reach the page',
    );

    const inputs = [
      ['key', 'ctrl+plus'],
      ['key', 'ctrl+equal'],
      ['key', 'ctrl+KP_Add'],
      ['key', 'ctrl+minus'],
      ['key', 'ctrl+0'],
      ['keydown', 'ctrl', 'click', '--repeat', '3', '4', 'keyup', 'ctrl'],
      ['keydown', 'ctrl', 'click', '--repeat', '3', '5', 'keyup', 'ctrl'],
      ['key', 'F5'],
      ['key', 'ctrl+r'],
      ['key', 'ctrl+shift+r'],
    ];
    for (const input of inputs) {
      await sendToWindow(windowId, input);
      await sleep(300);
      assert.deepEqual(await session.execute(view), before, `after ${input.join(' ')}`);
      assert.equal(await session.execute('return window.kestrovaMarker'), 'not reloaded', `after ${input.join(' ')}`);
    }

    const windowsBefore = await visibleWindowsOf(pid);
    await sendToWindow(windowId, ['click', '3']);
    await sleep(500);
    assert.deepEqual(await visibleWindowsOf(pid), windowsBefore, 'a menu opened on right click');
  });

  it('ends at once when its window closes, even with an operation waiting', async () => {
    const pid = await programPid(app.driver, kestrovaBinary);
    // The file dialog keeps SelectFile waiting on its task.
    await session.execute('window.kestrova.App.SelectFile("document"); return null');
    assert.ok(
      await waitUntil(async () => (await visibleWindowsOf(pid)).length > 1, 15_000),
      'the file dialog did not open',
    );
    await session.command('DELETE', '/window');
    const ended = await waitUntil(async () => {
      try {
        process.kill(pid, 0);
        return false;
      } catch {
        return true;
      }
    }, 5000);
    assert.ok(ended, 'the program still runs after its window closed');
  });
});
