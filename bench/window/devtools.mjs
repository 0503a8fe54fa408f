// Just enough of the Chrome DevTools protocol to run a script in a page and
// get its value. The WebSocket client is `ws`, already among the page's
// development packages (jsdom uses it); Node 18 has no WebSocket of its own.

import { createRequire } from 'node:module';
import path from 'node:path';

export async function connectToPage(repositoryRoot, port, urlPrefix) {
  const require = createRequire(path.join(repositoryRoot, 'frontend', 'package.json'));
  let WebSocket;
  try {
    WebSocket = require('ws');
  } catch {
    throw new Error("the package 'ws' is missing from frontend/node_modules: run (cd frontend && npm ci)");
  }
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const page = targets.find((target) => target.type === 'page' && target.url.startsWith(urlPrefix));
  if (!page) throw new Error(`no page at ${urlPrefix} among ${JSON.stringify(targets.map((t) => t.url))}`);

  const socket = new WebSocket(page.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  let nextId = 1;
  const waiting = new Map();
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    const call = waiting.get(message.id);
    if (!call) return;
    waiting.delete(message.id);
    if (message.error) call.reject(new Error(`${message.error.message} (${message.error.code})`));
    else call.resolve(message.result);
  });
  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = nextId;
      nextId += 1;
      waiting.set(id, { resolve, reject });
      socket.send(JSON.stringify({ id, method, params }));
    });

  return {
    // The value of an expression, awaited when it is a promise.
    async evaluate(expression) {
      const { result, exceptionDetails } = await send('Runtime.evaluate', {
        expression,
        awaitPromise: true,
        returnByValue: true,
      });
      if (exceptionDetails) {
        throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      }
      return result.value;
    },
    close() {
      socket.close();
    },
  };
}
