// Real input for the window through the X server (xdotool), for what WebDriver
// cannot send: browser shortcut keys, Ctrl with the wheel, a right click.

import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

async function output(command, args) {
  const { stdout } = await run(command, args);
  return stdout.trim();
}

// The process id of the program that `driver` started.
export async function programPid(driver, binary) {
  const name = path.basename(binary).slice(0, 15);
  const pids = (await output('pgrep', ['-P', String(driver.child.pid), '-x', name])).split('\n').filter(Boolean);
  if (pids.length !== 1) throw new Error(`expected one ${name} process under WebKitWebDriver, found ${pids.length}`);
  return Number(pids[0]);
}

// The X window id of the program's visible main window.
export async function windowOf(pid) {
  const search = ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Kestrova - '];
  const ids = (await output('xdotool', search)).split('\n').filter(Boolean);
  if (ids.length !== 1) throw new Error(`expected one visible window of process ${pid}, found ${ids.length}`);
  return ids[0];
}

// Focuses the window, puts the pointer in its middle and sends the xdotool
// commands given (e.g. ['key', 'ctrl+plus']).
export async function sendToWindow(windowId, commands) {
  const geometry = Object.fromEntries(
    (await output('xdotool', ['getwindowgeometry', '--shell', windowId]))
      .split('\n')
      .map((line) => line.split('='))
      .map(([key, number]) => [key, Number(number)]),
  );
  const x = geometry.X + Math.floor(geometry.WIDTH / 2);
  const y = geometry.Y + Math.floor(geometry.HEIGHT / 2);
  await run('xdotool', ['windowfocus', '--sync', windowId, 'mousemove', String(x), String(y), ...commands]);
}

// The visible X windows of a process: its main window plus any menu or pop-up.
export async function visibleWindowsOf(pid) {
  try {
    return (await output('xdotool', ['search', '--onlyvisible', '--pid', String(pid)])).split('\n').filter(Boolean);
  } catch (error) {
    if (error.code === 1) return []; // xdotool found nothing
    throw error;
  }
}
