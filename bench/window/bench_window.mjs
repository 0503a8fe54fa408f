// Window benchmark: Kestrova's window next to Chromium showing the same built
// page in app mode, in the same run, on the same X server.
//
//   time to first paint   spawn -> the page's header (its orange logo) is on
//                         screen, read from the X server's frame buffer every 5 ms
//   memory                PSS of the whole process tree (Kestrova with WebKit's
//                         web and network processes; Chromium with all of its
//                         children), 3 s after the page showed
//   star field            the page's own drawing code on a 980 x 700 canvas in
//                         each engine, one frame per animation frame
//   idle processor time   the share of one core the whole process tree uses
//                         while nobody touches the window: first while the
//                         page animates (from 3 s after it showed), then at
//                         rest (once the page's idle minute has passed)
//
// Run through scripts/bench-window, which provides the D-Bus session and the
// Secret Service; this script starts its own Xvfb, because it reads the
// screen from the frame buffer file that Xvfb -fbdir keeps.
// Settings: BENCH_RUNS (default 5) starts of each program, BENCH_FRAMES
// (default 600) star-field frames, BENCH_IDLE_MS (default 10000) each idle
// sample, KESTROVA_BINARY (default build/kestrova),
// CHROMIUM (default chromium), BENCH_STAR_FIELD (default
// frontend/src/starField.js: another version of it to weigh a change).

import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, closeSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { connectToPage } from './devtools.mjs';
import { treeCpu, treeMemory, processTree } from './processes.mjs';
import { FrameBuffer, pageShown } from './screen.mjs';
import { starFieldProbe } from './star_field_probe.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const RUNS = Number(process.env.BENCH_RUNS || 5);
const FRAMES = Number(process.env.BENCH_FRAMES || 600);
const SETTLE_MS = 3000;
const IDLE_SAMPLE_MS = Number(process.env.BENCH_IDLE_MS || 10_000);
// The page stops its animations after a minute without input (motion.js);
// the sample at rest starts a little after that.
const REST_AFTER_MS = 63_000;
const POLL_MS = 5;
const START_TIMEOUT_MS = 60_000;
const SCREEN = { width: 1920, height: 1080 };
// Kestrova opens its window at 980 x 700 in the middle of the screen;
// Chromium is given the same rectangle.
const VIEW = { width: 980, height: 700 };
VIEW.left = (SCREEN.width - VIEW.width) / 2;
VIEW.top = (SCREEN.height - VIEW.height) / 2;

const kestrovaBinary = process.env.KESTROVA_BINARY || path.join(root, 'build', 'kestrova');
const chromiumBinary = process.env.CHROMIUM || 'chromium';
const work = mkdtempSync(path.join(os.tmpdir(), 'kestrova-bench-window-'));
const log = (line) => process.stderr.write(`${line}\n`);

// --- the X server --------------------------------------------------------

async function startXvfb() {
  const fbdir = path.join(work, 'fb');
  mkdirSync(fbdir);
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '3', '-fbdir', fbdir, '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
  );
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before giving its display`)));
  });
  // The pointer would be drawn into the frame buffer: park it in a corner.
  execFileSync('xdotool', ['mousemove', String(SCREEN.width - 1), String(SCREEN.height - 1)], {
    env: { ...process.env, DISPLAY: display },
  });
  return { process: xvfb, display, frameBuffer: new FrameBuffer(path.join(fbdir, 'Xvfb_screen0')) };
}

// GTK programs reach the accessibility bus through the session bus, which
// starts it on first use with the session's activation environment. Without
// XDG_RUNTIME_DIR there, every test session on the machine would share one
// socket under ~/.cache/at-spi and a start could wait for another session's
// bus. Give it this session's folder, and start it now, as it runs on a desktop.
function startAccessibilityBus() {
  execFileSync('dbus-update-activation-environment', ['XDG_RUNTIME_DIR']);
  execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
    'org.a11y.Bus.GetAddress'], { stdio: 'ignore' });
}

// --- starting, watching and stopping a program ------------------------------

function freshHome(name) {
  const home = mkdtempSync(path.join(work, `${name}-`));
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  return { home, env };
}

function chromiumArgs(url, profile, extra = []) {
  return [
    `--app=${url}`,
    `--user-data-dir=${profile}`,
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-gpu',
    // The page is in French: no offer to translate it over the page.
    '--accept-lang=fr,en-US',
    '--password-store=basic',
    `--window-position=${VIEW.left},${VIEW.top}`,
    `--window-size=${VIEW.width},${VIEW.height}`,
    // Chromium refuses its sandbox as root; --test-type drops the bar that
    // warns about it, which would push the page down.
    ...(process.getuid() === 0 ? ['--no-sandbox', '--test-type'] : []),
    ...extra,
  ];
}

// Starts a program and waits until the page shows. Returns the child and the
// time from spawn to the page on screen, in ms.
async function startUntilShown(name, command, args, { env, cwd }, screen) {
  if (pageShown(screen.frameBuffer, VIEW.left, VIEW.top)) throw new Error('a page is already on screen');
  const output = openSync(path.join(work, `${name}.log`), 'a');
  const start = performance.now();
  const child = spawn(command, args, { env, cwd, stdio: ['ignore', output, output] });
  closeSync(output);
  let exited = null;
  child.once('exit', (code, signal) => {
    exited = signal ?? code;
  });
  for (;;) {
    if (pageShown(screen.frameBuffer, VIEW.left, VIEW.top)) return { child, firstPaint: performance.now() - start };
    if (exited !== null) throw new Error(`${name} ended (${exited}) before showing the page; see ${name}.log`);
    if (performance.now() - start > START_TIMEOUT_MS) {
      await stop(child, screen);
      throw new Error(`${name} did not show the page within ${START_TIMEOUT_MS / 1000} s`);
    }
    await sleep(POLL_MS);
  }
}

// The geometry of the program's visible top-level window, from the X server.
function windowGeometry(display, pid) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  }).split('\n').filter(Boolean);
  for (const id of ids) {
    const info = execFileSync('xwininfo', ['-id', id], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
    const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    const geometry = {
      left: number('Absolute upper-left X'),
      top: number('Absolute upper-left Y'),
      width: number('Width'),
      height: number('Height'),
    };
    if (geometry.width > 100 && geometry.height > 100) return geometry;
  }
  return null;
}

// Ends the program and everything it started, then waits until its window has
// left the screen.
async function stop(child, screen) {
  const tree = processTree(child.pid);
  if (child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await Promise.race([ended, sleep(5000)]);
  }
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  for (let waited = 0; pageShown(screen.frameBuffer, VIEW.left, VIEW.top) && waited < 5000; waited += 50) {
    await sleep(50);
  }
}

// One start: time to first paint, then the memory once the page has settled.
async function measureStart(name, launch, screen) {
  const { command, args, env, cwd } = launch();
  const { child, firstPaint } = await startUntilShown(name, command, args, { env, cwd }, screen);
  try {
    await sleep(SETTLE_MS);
    const memory = treeMemory(child.pid);
    const geometry = windowGeometry(screen.display, child.pid);
    if (!geometry || geometry.left !== VIEW.left || geometry.top !== VIEW.top
        || geometry.width !== VIEW.width || geometry.height !== VIEW.height) {
      throw new Error(`${name}'s window is at ${JSON.stringify(geometry)}, not ${JSON.stringify(VIEW)}`);
    }
    return { firstPaint, memory };
  } finally {
    await stop(child, screen);
  }
}

// One start left alone: the processor time while the page animates, then at
// rest. Nothing touches the window meanwhile (the pointer is parked outside).
async function measureIdle(name, launch, screen) {
  const { command, args, env, cwd } = launch();
  const { child } = await startUntilShown(name, command, args, { env, cwd }, screen);
  const shown = performance.now();
  try {
    await sleep(SETTLE_MS);
    const animating = await treeCpu(child.pid, IDLE_SAMPLE_MS, sleep);
    await sleep(Math.max(0, REST_AFTER_MS - (performance.now() - shown)));
    const resting = await treeCpu(child.pid, IDLE_SAMPLE_MS, sleep);
    return { animating, resting };
  } finally {
    await stop(child, screen);
  }
}

// --- Kestrova through WebDriver: the bridge's answers and the star field ----

async function kestrovaSession(probe) {
  const { launchKestrova } = await import('../../e2e/lib/kestrova.mjs');
  const window = await launchKestrova();
  try {
    const { session } = window;
    const answers = {};
    for (const operation of ['GetStatus', 'GetTemplates']) {
      answers[operation] = await session.callOperation(operation);
    }
    const scripts = await session.execute(
      'return [...document.querySelectorAll("script[src]")].map((s) => s.getAttribute("src"));',
    );
    const distIndex = readFileSync(path.join(root, 'frontend', 'dist', 'index.html'), 'utf8');
    for (const src of scripts) {
      if (!distIndex.includes(src)) {
        throw new Error(`${kestrovaBinary} holds another build of the page than frontend/dist (${src}): rebuild it`);
      }
    }
    await session.setScriptTimeout(FRAMES * 500 + 60_000);
    const starField = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (${probe})(arguments[0], arguments[1], arguments[2]).then(
         (result) => done(JSON.stringify(result)), (e) => done(JSON.stringify({ error: String(e) })));`,
      [VIEW.width, VIEW.height, FRAMES],
    );
    const result = JSON.parse(starField);
    if (result.error) throw new Error(`star field in Kestrova: ${result.error}`);
    return { answers, starField: result };
  } finally {
    await window.close();
  }
}

// --- the page server for Chromium -----------------------------------------

async function startPageServer(answers) {
  const answersFile = path.join(work, 'answers.json');
  writeFileSync(answersFile, JSON.stringify(answers));
  const server = spawn(process.execPath, [
    path.join(root, 'bench', 'window', 'page_server.mjs'),
    path.join(root, 'frontend', 'dist'),
    answersFile,
  ], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(JSON.parse(text).port);
    });
    server.once('exit', (code) => reject(new Error(`the page server ended (${code})`)));
  });
  return { server, url: `http://127.0.0.1:${port}/` };
}

async function chromiumStarField(url, probe, screen) {
  const { home, env } = freshHome('chromium-devtools');
  const profile = path.join(home, 'profile');
  const args = chromiumArgs(url, profile, ['--remote-debugging-port=0']);
  const { child } = await startUntilShown('chromium-devtools', chromiumBinary, args, { env, cwd: root }, screen);
  try {
    const port = readFileSync(path.join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0];
    const page = await connectToPage(root, port, url);
    try {
      return JSON.parse(await page.evaluate(`(${probe})(${VIEW.width}, ${VIEW.height}, ${FRAMES}).then(JSON.stringify)`));
    } finally {
      page.close();
    }
  } finally {
    await stop(child, screen);
  }
}

// --- figures and the table --------------------------------------------------

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value, digits = 0) => (Number.isFinite(value) ? `${value.toFixed(digits)} ms` : '?');
const mb = (kB) => `${(kB / 1024).toFixed(0)} MB`;
const ratio = (a, b) => (a / b).toFixed(2);
const pct = (value) => `${value.toFixed(1)} %`;
const verdict = (met) => (met ? 'met' : '**not met**');

function versionOf(command, args) {
  try {
    return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '?';
  }
}

function byProcessName(memory) {
  const totals = new Map();
  for (const { name, pss } of memory.processes) totals.set(name, (totals.get(name) ?? 0) + pss);
  return [...totals].sort((a, b) => b[1] - a[1]).map(([name, pss]) => `${name} ${mb(pss)}`).join(', ');
}

async function main() {
  const probe = await starFieldProbe(root, process.env.BENCH_STAR_FIELD || undefined);
  startAccessibilityBus();
  const screen = await startXvfb();
  process.env.DISPLAY = screen.display;
  let pageServer;
  let finished = false;
  try {
    log(`Kestrova through WebDriver: the bridge's answers, star field (${FRAMES} frames)...`);
    const kestrova = await kestrovaSession(probe);
    pageServer = await startPageServer(kestrova.answers);

    const launchKestrova = () => ({ command: kestrovaBinary, args: [], cwd: root, env: freshHome('kestrova').env });
    const launchChromium = () => {
      const { home, env } = freshHome('chromium');
      return { command: chromiumBinary, args: chromiumArgs(pageServer.url, path.join(home, 'profile')), cwd: root, env };
    };

    // One start each that does not count: both then start from a warm disk cache.
    log('warm-up starts...');
    await measureStart('kestrova', launchKestrova, screen);
    await measureStart('chromium', launchChromium, screen);

    const runs = { kestrova: [], chromium: [] };
    for (let run = 1; run <= RUNS; run += 1) {
      for (const [name, launch] of [['kestrova', launchKestrova], ['chromium', launchChromium]]) {
        const result = await measureStart(name, launch, screen);
        runs[name].push(result);
        log(`run ${run} ${name.padEnd(8)}: first paint ${ms(result.firstPaint)}, PSS ${mb(result.memory.pss)}`
          + ` in ${result.memory.processes.length} processes`);
      }
    }

    log(`idle processor time, ${IDLE_SAMPLE_MS / 1000} s animating and ${IDLE_SAMPLE_MS / 1000} s at rest, each...`);
    const idle = {
      k: await measureIdle('kestrova', launchKestrova, screen),
      c: await measureIdle('chromium', launchChromium, screen),
    };
    log(`idle: Kestrova ${JSON.stringify(idle.k)}, Chromium ${JSON.stringify(idle.c)}`);

    log(`Chromium through DevTools: star field (${FRAMES} frames)...`);
    const chromiumField = await chromiumStarField(pageServer.url, probe, screen);

    const paint = { k: median(runs.kestrova.map((r) => r.firstPaint)), c: median(runs.chromium.map((r) => r.firstPaint)) };
    const memory = { k: median(runs.kestrova.map((r) => r.memory.pss)), c: median(runs.chromium.map((r) => r.memory.pss)) };
    const field = { k: kestrova.starField, c: chromiumField };
    const range = (values, format) => `${format(Math.min(...values))}–${format(Math.max(...values))}`;

    const lines = [
      `WebKitGTK ${versionOf('pkg-config', ['--modversion', 'webkit2gtk-4.1'])}, ${versionOf(chromiumBinary, ['--version'])};`
        + ` Xvfb ${SCREEN.width}x${SCREEN.height}, no GPU; ${os.cpus().length} cores; ${RUNS} starts each, median`,
      '',
      '| Measure | Kestrova | Chromium (app mode) | Kestrova / Chromium | Goal |',
      '|---|---|---|---|---|',
      `| time to first paint (spawn → page on screen) | ${ms(paint.k)} | ${ms(paint.c)} | ${ratio(paint.k, paint.c)}`
        + ` | no slower than Chromium: ${verdict(paint.k <= paint.c)} |`,
      `| memory, PSS of the process tree, 3 s after | ${mb(memory.k)} | ${mb(memory.c)} | ${ratio(memory.k, memory.c)}`
        + ` | at most 0.65: ${verdict(memory.k <= 0.65 * memory.c)} |`,
      `| idle processor time while the page animates, share of one core | ${pct(idle.k.animating)} | ${pct(idle.c.animating)}`
        + ` | ${ratio(idle.k.animating, idle.c.animating)} | at most 15 % and below Chromium's:`
        + ` ${verdict(idle.k.animating <= 15 && idle.k.animating < idle.c.animating)} |`,
      `| idle processor time at rest (untouched for a minute), share of one core | ${pct(idle.k.resting)} | ${pct(idle.c.resting)}`
        + ` | | under 1 %: ${verdict(idle.k.resting < 1)} |`,
      `| star field, cost per frame at 980 x 700, mean | ${ms(field.k.cost.mean, 2)} | ${ms(field.c.cost.mean, 2)}`
        + ` | ${ratio(field.k.cost.mean, field.c.cost.mean)} | under 2 ms: ${verdict(field.k.cost.mean < 2)} |`,
      `| star field, cost per frame at 980 x 700, p95 | ${ms(field.k.cost.p95, 2)} | ${ms(field.c.cost.p95, 2)}`
        + ` | ${ratio(field.k.cost.p95, field.c.cost.p95)} | |`,
      `| window's frame interval with the app's star field, median | ${ms(field.k.interval.median, 1)} | ${ms(field.c.interval.median, 1)}`
        + ` | ${ratio(field.k.interval.median, field.c.interval.median)} | (16.7 ms at 60 Hz) |`,
      '',
      `Ranges over the ${RUNS} starts: first paint Kestrova ${range(runs.kestrova.map((r) => r.firstPaint), ms)},`
        + ` Chromium ${range(runs.chromium.map((r) => r.firstPaint), ms)};`
        + ` memory Kestrova ${range(runs.kestrova.map((r) => r.memory.pss), mb)},`
        + ` Chromium ${range(runs.chromium.map((r) => r.memory.pss), mb)}.`,
      `Memory by process (last start): Kestrova: ${byProcessName(runs.kestrova.at(-1).memory)};`
        + ` Chromium: ${byProcessName(runs.chromium.at(-1).memory)}.`,
      `Star field: ${field.k.frames} frames each on a canvas of its own over the page, timed with one pixel read back`
        + ` (so that the frame is rasterized); then ${field.k.frames} frames of the app alone for the frame interval;`
        + ` clock step ${ms(field.k.timerStep, 3)} in WebKit, ${ms(field.c.timerStep, 3)} in Chromium;`
        + ` slowest frame ${ms(field.k.cost.max, 2)} / ${ms(field.c.cost.max, 2)}.`,
      '',
      `Idle processor time: one further start each, left alone; ${IDLE_SAMPLE_MS / 1000} s from 3 s after the page showed,`
        + ` and ${IDLE_SAMPLE_MS / 1000} s from ${REST_AFTER_MS / 1000} s after (the page rests after a minute without input).`,
      '',
      `Reproduce: BENCH_RUNS=${RUNS} BENCH_FRAMES=${FRAMES} BENCH_IDLE_MS=${IDLE_SAMPLE_MS} scripts/bench-window`,
    ];
    process.stdout.write(`${lines.join('\n')}\n`);
    finished = true;
  } finally {
    pageServer?.server.kill('SIGTERM');
    screen.frameBuffer.close();
    screen.process.kill('SIGTERM');
    if (finished) rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    else log(`logs kept in ${work}`);
  }
}

main().catch((error) => {
  log(`bench-window: ${error.stack ?? error}`);
  process.exitCode = 1;
});
