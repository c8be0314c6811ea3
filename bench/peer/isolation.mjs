// How much each way of keeping links apart costs, with the same engine and
// the same work a page as the pool peer (goto with waitUntil 'load', a
// 700 x 700 PNG with optimizeForSpeed), B browsers with W workers each:
//   pool     a long-lived window per worker, going from URL to URL (nothing
//            is kept apart: the baseline)
//   tab      a browser context per worker, a new tab per link
//   reuse    as tab, with the next link's tab opened before the last one
//            closes and Chromium's same-site process reuse on (puppeteer
//            turns ProcessPerSiteUpToMainFrameThreshold off), so that a
//            site's renderer may serve the next page of the site
//   context  a browser context and tab per link, closed after it (what
//            snapGlyph does)
//   spare    as context, with the next link's context and tab made while the
//            current link loads
//   node isolation.mjs MODE BROWSERS WORKERS URL-FILE OUT-FOLDER
// CHROME names the browser (default: the headless shell).
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const mode = process.argv[2];
const [browsers, workers] = [Number(process.argv[3]), Number(process.argv[4])];
const urls = readFileSync(process.argv[5], 'utf8').split('\n').filter(Boolean);
const out = process.argv[6];
const executablePath = process.env.CHROME || '/usr/bin/chromium-headless-shell';
const args = ['--disable-gpu', '--hide-scrollbars', '--no-first-run',
  '--disable-background-networking', '--disable-component-update'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
if (!['pool', 'tab', 'reuse', 'context', 'spare'].includes(mode)) throw new Error(`unknown mode ${mode}`);

let next = 0;
let failed = 0;
async function shoot(page, i) {
  try {
    await page.setViewport({ width: 700, height: 700 });
    await page.goto(urls[i], { waitUntil: 'load', timeout: 30000 });
    await page.screenshot({ path: `${out}/${i}.png`, type: 'png', optimizeForSpeed: true });
  } catch (e) {
    failed++;
  }
}
async function freshPage(browser) {
  const context = await browser.createBrowserContext();
  return { context, page: await context.newPage() };
}
async function work(browser) {
  if (mode === 'pool') {
    const page = await browser.newPage({ type: 'window' }).catch(() => browser.newPage());
    for (let i = next++; i < urls.length; i = next++) await shoot(page, i);
  } else if (mode === 'tab') {
    const context = await browser.createBrowserContext();
    for (let i = next++; i < urls.length; i = next++) {
      const page = await context.newPage();
      await shoot(page, i);
      await page.close();
    }
  } else if (mode === 'reuse') {
    const context = await browser.createBrowserContext();
    let last = null;
    for (let i = next++; i < urls.length; i = next++) {
      const page = await context.newPage();
      if (last) await last.close();
      await shoot(page, i);
      last = page;
    }
    if (last) await last.close();
  } else {
    let ready = mode === 'spare' ? freshPage(browser) : null;
    for (let i = next++; i < urls.length; i = next++) {
      const { context, page } = await (ready || freshPage(browser));
      if (ready) ready = freshPage(browser);
      await shoot(page, i);
      await context.close();
    }
    if (ready) await (await ready).context.close();
  }
}

async function launch() {
  if (mode !== 'reuse') return puppeteer.launch({ executablePath, headless: true, args });
  const all = (await puppeteer.defaultArgs({ headless: true, args })).map((arg) =>
    arg.startsWith('--disable-features=')
      ? arg.replace(/,?ProcessPerSiteUpToMainFrameThreshold/, '') : arg);
  return puppeteer.launch({ executablePath, headless: true, ignoreDefaultArgs: true,
    args: [...all, '--enable-features=ProcessPerSiteUpToMainFrameThreshold'] });
}
const pool = await Promise.all(Array.from({ length: browsers }, launch));
await Promise.all(pool.flatMap((browser) => Array.from({ length: workers }, () => work(browser))));
await Promise.all(pool.map((browser) => browser.close()));
console.log(`pages: ${urls.length}, failed: ${failed}`);
