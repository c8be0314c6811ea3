// The peer a developer would write for page shots: B browsers of the system
// Chromium (no browser download), W long-lived windows each, every window
// going from URL to URL: goto with waitUntil 'load', then a 700 x 700 PNG
// with optimizeForSpeed. Windows rather than tabs: tabs of one window stall
// captureScreenshot once more than two are open.
//   node pool.mjs BROWSERS WINDOWS URL-FILE OUT-FOLDER
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const [browsers, windows] = [Number(process.argv[2]), Number(process.argv[3])];
const urls = readFileSync(process.argv[4], 'utf8').split('\n').filter(Boolean);
const out = process.argv[5];
const executablePath = process.env.CHROME || '/usr/bin/chromium';
const args = ['--disable-gpu', '--hide-scrollbars', '--no-first-run',
  '--disable-background-networking', '--disable-component-update'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

let next = 0;
let failed = 0;
async function work(page) {
  await page.setViewport({ width: 700, height: 700 });
  for (let i = next++; i < urls.length; i = next++) {
    try {
      await page.goto(urls[i], { waitUntil: 'load', timeout: 30000 });
      await page.screenshot({ path: `${out}/${i}.png`, type: 'png', optimizeForSpeed: true });
    } catch (e) {
      failed++;
    }
  }
}

const pool = await Promise.all(Array.from({ length: browsers }, () =>
  puppeteer.launch({ executablePath, headless: true, args })));
await Promise.all(pool.flatMap((browser) => Array.from({ length: windows }, async () => {
  const page = await browser.newPage({ type: 'window' }).catch(() => browser.newPage());
  await work(page);
})));
await Promise.all(pool.map((browser) => browser.close()));
console.log(`pages: ${urls.length}, failed: ${failed}`);
