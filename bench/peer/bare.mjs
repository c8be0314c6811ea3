// The least a tool can ask of the browser for a page on a site of its own:
// one headless shell driven over its DevTools pipe (no library), every page
// in a private context and tab of its own, the browser started and each
// page set up as snapGlyph does it (page and network events, paused
// requests continued, a 700 x 700 view), loaded to its load event, captured as a PNG, then closed with its
// context. No favicon, consent check, late-content wait or icon: what is
// left is the engine's own cost of a page, the floor under snapGlyph's
// run of the same links.
//   node bare.mjs URL-FILE FIRST COUNT AT-ONCE
// loads lines FIRST to FIRST + COUNT - 1 (from 1) of URL-FILE.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [urlFile, first, count, atOnce] = [process.argv[2], ...process.argv.slice(3, 6).map(Number)];
const urls = readFileSync(urlFile, 'utf8').split('\n').filter(Boolean).slice(first - 1, first - 1 + count);
const shell = process.env.CHROME_SHELL || '/usr/bin/chromium-headless-shell';
const profile = mkdtempSync(join(tmpdir(), 'bare-peer-'));
const args = ['--headless', '--disable-gpu', '--hide-scrollbars', '--disable-background-networking',
  '--disable-component-update', '--no-first-run', '--disable-back-forward-cache',
  '--disable-features=SpareRendererForSitePerProcess', '--remote-debugging-pipe',
  `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
// The pipe: commands on fd 3, answers and events on fd 4, each a JSON text
// ended by a NUL.
const browser = spawn(shell, args, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
const [toBrowser, fromBrowser] = [browser.stdio[3], browser.stdio[4]];
const answers = new Map();
const listeners = new Set();
let lastId = 0;
let pending = '';
fromBrowser.on('data', (data) => {
  pending += data.toString();
  for (let end = pending.indexOf('\0'); end >= 0; end = pending.indexOf('\0')) {
    const message = JSON.parse(pending.slice(0, end));
    pending = pending.slice(end + 1);
    if (message.id !== undefined) {
      const answer = answers.get(message.id);
      answers.delete(message.id);
      if (message.error) answer.reject(new Error(message.error.message));
      else answer.resolve(message.result);
    } else {
      for (const listener of [...listeners]) listener(message);
    }
  }
});
function send(method, params = {}, sessionId = undefined) {
  const id = ++lastId;
  toBrowser.write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
  return new Promise((resolve, reject) => answers.set(id, { resolve, reject }));
}

let failed = 0;
async function load(url) {
  const { browserContextId } = await send('Target.createBrowserContext');
  const { targetId } = await send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const ownEvents = (message) => {
    if (message.sessionId === sessionId && message.method === 'Fetch.requestPaused')
      send('Fetch.continueRequest', { requestId: message.params.requestId }, sessionId);
  };
  listeners.add(ownEvents);
  let loadListener;
  const loadFired = new Promise((resolve) => {
    loadListener = (message) => {
      if (message.sessionId === sessionId && message.method === 'Page.loadEventFired') resolve();
    };
    listeners.add(loadListener);
  });
  try {
    await Promise.all([
      send('Page.enable', {}, sessionId),
      send('Network.enable', { maxTotalBufferSize: 0, maxResourceBufferSize: 0 }, sessionId),
      send('Fetch.enable', { patterns: [{ urlPattern: '*' }] }, sessionId),
      send('Emulation.setDeviceMetricsOverride',
        { width: 700, height: 700, deviceScaleFactor: 1, mobile: false }, sessionId),
    ]);
    await send('Page.navigate', { url }, sessionId);
    await Promise.race([loadFired,
      new Promise((_, reject) => setTimeout(() => reject(new Error('not loaded')), 30000))]);
    await send('Page.captureScreenshot', { format: 'png', optimizeForSpeed: true }, sessionId);
  } catch {
    failed++;
  } finally {
    listeners.delete(ownEvents);
    listeners.delete(loadListener);
    await send('Target.closeTarget', { targetId }).catch(() => {});
    await send('Target.disposeBrowserContext', { browserContextId }).catch(() => {});
  }
}

await send('Browser.getVersion');
let next = 0;
await Promise.all(Array.from({ length: atOnce }, async () => {
  for (let i = next++; i < urls.length; i = next++) await load(urls[i]);
}));
const exited = new Promise((resolve) => browser.on('exit', resolve));
await send('Browser.close').catch(() => {});
await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 10000))]);
rmSync(profile, { recursive: true, force: true });
console.log(`pages: ${urls.length}, failed: ${failed}`);
process.exit(0);
