// Starts the Kestrova window under WebKitWebDriver for one test file.
//
// Run the suite inside the test session (D-Bus, keyring, Xvfb):
//   scripts/with-test-session node --test e2e/
// KESTROVA_BINARY names the program to drive (default: build/kestrova);
// KESTROVA_CLI the command-line companion beside it (default: its folder).

import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { Driver, repositoryRoot } from './webdriver.mjs';

export const kestrovaBinary = process.env.KESTROVA_BINARY || path.join(repositoryRoot, 'build', 'kestrova');

// Starts one WebKitWebDriver with the environment the program needs and opens
// the window through it. The program gets a fresh data folder of its own
// (XDG_DATA_HOME, XDG_CONFIG_HOME under a temporary folder) unless `env` says
// otherwise. `cwd` is the program's working folder, where it looks first for
// its templates and its .env file. Waits until the page has loaded and the
// bridge is there.
export async function launchKestrova({ env = {}, cwd } = {}) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'kestrova-e2e-'));
  const programEnv = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    ...env,
  };
  const driver = await Driver.start({ env: programEnv, cwd });
  let session;
  try {
    session = await driver.newSession({ binary: kestrovaBinary });
    await session.waitFor('return document.readyState === "complete" && typeof window.kestrova === "object"');
  } catch (error) {
    await session?.close();
    await driver.stop();
    error.message += `\n--- WebKitWebDriver output ---\n${driver.output}`;
    throw error;
  }
  return {
    driver,
    session,
    home,
    env: programEnv,
    async close() {
      await session.close();
      await driver.stop();
      // The program may still be writing its web data for a moment.
      await rm(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}
