// What the end-to-end flows put around the window: a working folder with the
// templates, a stand-in opener for folders, the loopback AI service, real
// documents made with pdflatex, and answers to the native file dialog.

import { execFile, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmod, mkdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';

import { kestrovaBinary } from './kestrova.mjs';
import { waitUntil } from './page.mjs';
import { repositoryRoot } from './webdriver.mjs';

const run = promisify(execFile);

export const fakeGeminiBinary = process.env.KESTROVA_FAKE_GEMINI || path.join(path.dirname(kestrovaBinary), 'fake-gemini');
export const fakeOpenAiBinary = path.join(path.dirname(kestrovaBinary), 'fake-openai');
export const kestrovaCli = process.env.KESTROVA_CLI || path.join(path.dirname(kestrovaBinary), 'kestrova-cli');

// A fresh temporary folder. Its name holds only lower-case letters, digits
// and dashes: paths in it are typed into the file dialog key by key, and a
// capital needs a shift that a busy X server can apply late.
export async function scratchFolder() {
  const folder = path.join(os.tmpdir(), `kestrova-e2e-flow-${randomBytes(6).toString('hex')}`);
  await mkdir(folder, { mode: 0o700 });
  return folder;
}

export function removeFolder(folder) {
  return folder ? rm(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }) : undefined;
}

// A working folder for the program: the shipped templates and previews, and
// an empty .env file, so that no .env of the developer's checkout is read.
export async function workingFolder(parent) {
  const folder = path.join(parent, 'work');
  await mkdir(folder, { recursive: true });
  await symlink(path.join(repositoryRoot, 'templates'), path.join(folder, 'templates'));
  await symlink(path.join(repositoryRoot, 'template_previews'), path.join(folder, 'template_previews'));
  await writeFile(path.join(folder, '.env'), '');
  return folder;
}

// An `xdg-open` placed first on PATH that records each argument list it gets,
// one JSON array per line. Gives the folder to put on PATH and a reader.
export async function recordingOpener(parent) {
  const bin = path.join(parent, 'bin');
  const record = path.join(parent, 'opened.jsonl');
  await mkdir(bin, { recursive: true });
  const script = path.join(bin, 'xdg-open');
  await writeFile(
    script,
    `#!/usr/bin/env node\nrequire('fs').appendFileSync(${JSON.stringify(record)}, JSON.stringify(process.argv.slice(2)) + '\\n');\n`,
  );
  await chmod(script, 0o755);
  return {
    bin,
    async opened() {
      const text = await readFile(record, 'utf8').catch(() => '');
      return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
  };
}

// Starts build/fake-gemini with the given replies (see its --replies file) and
// a request log. `prompts()` gives the text of every prompt received, in order.
// Starts a loopback fake AI service program with its scripted replies; it
// prints its port on its first line and logs each request as a JSON line.
async function startFakeProgram(binary, parent, name, replies, extraArgs = []) {
  const repliesFile = path.join(parent, `${name}-replies.json`);
  const log = path.join(parent, `${name}-requests.jsonl`);
  await writeFile(repliesFile, JSON.stringify(replies));
  const child = spawn(binary, ['--replies', repliesFile, '--log', log, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const lines = createInterface({ input: child.stdout });
  const port = await new Promise((resolve, reject) => {
    lines.once('line', (line) => resolve(Number(line)));
    child.once('exit', (code) => reject(new Error(`${path.basename(binary)} ended with ${code}: ${errors}`)));
  });
  lines.close();
  const requests = async () => {
    const text = await readFile(log, 'utf8').catch(() => '');
    return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  };
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

export async function startFakeGemini(parent, replies) {
  const fake = await startFakeProgram(fakeGeminiBinary, parent, 'gemini', replies);
  return {
    ...fake,
    async prompts() {
      return (await fake.requests()).map((request) => JSON.parse(request.body).contents[0].parts[0].text);
    },
  };
}

// The OpenAI-compatible fake: its base URL ends in /v1; it lists `models`.
export async function startFakeOpenAi(parent, replies, { models = [] } = {}) {
  const fake = await startFakeProgram(fakeOpenAiBinary, parent, 'openai', replies,
    models.length > 0 ? ['--models', models.join(',')] : []);
  return { ...fake, baseUrl: `${fake.url}/v1` };
}

// Compiles a small LaTeX document into `folder/name.pdf` with the real pdflatex.
export async function makePdf(folder, name, body) {
  await mkdir(folder, { recursive: true });
  const source = path.join(folder, `${name}.tex`);
  await writeFile(
    source,
    `\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[utf8]{inputenc}\n` +
      `\\pagestyle{empty}\n\\begin{document}\n${body}\n\\end{document}\n`,
  );
  await run('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', `${name}.tex`], { cwd: folder });
  return path.join(folder, `${name}.pdf`);
}

// What the backend itself extracts from a file, through the command-line
// companion: the reference for what the page shows and sends.
export async function extractedText(file) {
  const { stdout } = await run(kestrovaCli, ['call', 'ExtractFileText', JSON.stringify([file])], {
    maxBuffer: 64 * 1024 * 1024,
  });
  return JSON.parse(stdout);
}

async function xdotool(args) {
  const { stdout } = await run('xdotool', args);
  return stdout.trim();
}

// The open-file dialogs on screen, as X window ids.
export async function visibleDialogs() {
  try {
    return (await xdotool(['search', '--onlyvisible', '--name', '^Choisir un fichier$'])).split('\n').filter(Boolean);
  } catch (error) {
    if (error.code === 1) return []; // xdotool found nothing
    throw error;
  }
}

async function dialogShown() {
  return (await visibleDialogs()).length > 0;
}

// The X window of the open-file dialog, once it shows.
function fileDialog({ timeout = 20_000 } = {}) {
  return waitUntil(
    async () => {
      const ids = await visibleDialogs();
      return ids.length === 1 ? ids[0] : null;
    },
    { timeout, what: 'the file dialog "Choisir un fichier"' },
  );
}

async function pressUntilClosed(focus, key, presses) {
  for (let attempt = 0; attempt < presses; attempt += 1) {
    if (!(await dialogShown())) return true;
    try {
      await xdotool([...focus, 'key', key]);
    } catch (error) {
      if (!(await dialogShown())) return true; // it closed in the meantime
      throw error;
    }
    try {
      await waitUntil(async () => !(await dialogShown()), { timeout: 2000, what: 'the file dialog to close' });
      return true;
    } catch {
      // not taken yet
    }
  }
  return !(await dialogShown());
}

// Answers the open file dialog from the keyboard, as a user does: the
// location field (ctrl+L), the whole path, Enter. Without a path, Escape.
// The dialog reads the typed folder on its own time and ignores an Enter that
// comes before it has, so Enter is pressed again while the dialog stays; if
// it still stays, the path is typed once more over the field's text.
export async function answerFileDialog(file) {
  const dialog = await fileDialog();
  const focus = ['windowfocus', '--sync', dialog];
  if (file === null) {
    if (await pressUntilClosed(focus, 'Escape', 5)) return;
  } else {
    for (let typing = 0; typing < 2; typing += 1) {
      await xdotool([...focus, 'key', 'ctrl+l']);
      await xdotool([...focus, 'key', 'ctrl+a']);
      await xdotool([...focus, 'type', '--delay', '30', file]);
      if (await pressUntilClosed(focus, 'Return', 5)) return;
    }
  }
  const lastKey = file === null ? 'Escape' : 'Return';
  throw new Error(`the file dialog did not close after ${lastKey}`);
}
