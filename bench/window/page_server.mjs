// Serves the built page (frontend/dist) over loopback HTTP for Chromium, with
// a stand-in for the desktop bridge: index.html gets one extra script, placed
// before the page's own, that defines window.kestrova.App and settles
// GetStatus and GetTemplates as the real window did in the same run
// (answers: { Operation: { resolved, value } or { resolved: false, reason } }). Runs as a child process of the bench so that serving
// never shares an event loop with the timing.
//
//   node page_server.mjs <dist folder> <answers.json>
// Prints {"port": N} on its first line once it listens.

import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

const STUB_PATH = '/kestrova-bench-bridge.js';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

export function bridgeStub(answers) {
  return `// Bench stand-in for the desktop bridge.
(() => {
  const answers = ${JSON.stringify(answers)};
  const answer = (name) => () => answers[name].resolved
    ? Promise.resolve(structuredClone(answers[name].value))
    : Promise.reject(answers[name].reason);
  const absent = (name) => () => Promise.reject(name + ' is not available in the bench');
  const App = {};
  for (const name of ['CheckLatex', 'ExtractFileText', 'GenerateCV', 'GetAPIKey', 'GetStatus', 'GetTemplates',
    'OpenOutputFolder', 'SaveAPIKey', 'SelectFile']) {
    App[name] = name in answers ? answer(name) : absent(name);
  }
  window.kestrova = Object.freeze({ App: Object.freeze(App) });
})();
`;
}

// The page's index.html with the stub's script placed before its first script.
export function withStub(indexHtml) {
  const at = indexHtml.indexOf('<script');
  if (at < 0) throw new Error('index.html has no script element');
  return `${indexHtml.slice(0, at)}<script src=".${STUB_PATH}"></script>\n    ${indexHtml.slice(at)}`;
}

async function main() {
  const [dist, answersFile] = process.argv.slice(2);
  const root = path.resolve(dist);
  const index = withStub(await readFile(path.join(root, 'index.html'), 'utf8'));
  const stub = bridgeStub(JSON.parse(await readFile(answersFile, 'utf8')));

  const server = http.createServer(async (request, response) => {
    const route = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const send = (status, type, body) => {
      response.writeHead(status, { 'content-type': type, 'cache-control': 'no-store' });
      response.end(body);
    };
    if (route === '/' || route === '/index.html') return send(200, TYPES['.html'], index);
    if (route === STUB_PATH) return send(200, TYPES['.js'], stub);
    const file = path.join(root, route);
    if (!file.startsWith(root + path.sep)) return send(403, 'text/plain', 'outside the page');
    try {
      const body = await readFile(file);
      return send(200, TYPES[path.extname(file)] ?? 'application/octet-stream', body);
    } catch {
      return send(404, 'text/plain', 'not found');
    }
  });
  server.listen(0, '127.0.0.1', () => {
    process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) await main();
