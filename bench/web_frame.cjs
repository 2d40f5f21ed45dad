// Frame cost of the browser build in headless chromium (SwiftShader, chromium's own
// software GPU), for bench/run.
//
//   node bench/web_frame.cjs BUILD_DIR [seconds]
//
// Serves BUILD_DIR on 127.0.0.1, opens level 1 at 844x390 CSS pixels with a device pixel
// ratio of 1 (so the canvas has 844x390 pixels), and prints one JSON line:
//   first_frame_ms  from navigation to the first drawn frame (load, compile, scene)
//   frame_ms        mean wall time per frame with the frame rate uncapped
//   work_ms         of that, the time the game itself spent (the rest is the GPU process)
//   frame_ms_llvmpipe  the same with chromium drawing through ANGLE on Mesa's llvmpipe
//   fps_low         frames per second with the display's 60 Hz cap at settings.quality low,
//                   in a phone's page (844x390 CSS pixels, dpr 2: the canvas is capped to
//                   844x390 device pixels by the quality)
// Stops by itself: every step has a deadline.
'use strict';
const { chromium } = require('playwright-core');
const fs = require('fs');
const http = require('http');
const path = require('path');

const [buildDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
setTimeout(() => { console.error('web_frame: over time'); process.exit(1); }, (seconds * 3 + 120) * 1000).unref();
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

async function measure(browser, base, context, query, prefs) {
  const ctx = await browser.newContext(context);
  const page = await ctx.newPage();
  if (prefs) {  // stored the way the game stores them, before the level starts
    await page.goto(`${base}/index.html?scene=1&nosw=1`);
    await page.waitForFunction(() => window.doorgunner && window.doorgunner.frames > 0, null, { timeout: 60000 });
    await page.evaluate(async (text) => {
      FS.writeFile('/prefs/prefs.json', text);
      await new Promise((ok) => FS.syncfs(false, ok));
    }, JSON.stringify(prefs));
  }
  const t0 = Date.now();
  await page.goto(`${base}/index.html?${query}`);
  await page.waitForFunction(() => window.doorgunner && window.doorgunner.frames > 0, null, { timeout: 60000 });
  const firstFrameMs = Date.now() - t0;
  await page.waitForTimeout(2000);  // past the scene's first frames
  const a = await page.evaluate(() => ({ f: doorgunner.frames, w: doorgunner.workMs, t: performance.now() }));
  await page.waitForTimeout(seconds * 1000);
  const b = await page.evaluate(() => ({ f: doorgunner.frames, w: doorgunner.workMs, t: performance.now() }));
  await ctx.close();
  const n = b.f - a.f;
  return { firstFrameMs, frameMs: (b.t - a.t) / n, workMs: (b.w - a.w) / n, fps: (n * 1000) / (b.t - a.t) };
}

const server = http.createServer((req, res) => {
  const file = path.join(buildDir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  fs.readFile(file, (err, data) => {
    res.writeHead(err ? 404 : 200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(err ? '' : data);
  });
});
server.listen(0, '127.0.0.1', async () => {
  const base = `http://127.0.0.1:${server.address().port}`;
  const query = 'scene=2&level=1&seed=1&nosw=1';
  const uncapped = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  const u = await measure(uncapped, base, { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 }, query);
  await uncapped.close();
  // The same through ANGLE on Mesa's llvmpipe, the rasteriser the native window uses.
  const mesa = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--disable-gpu-vsync', '--disable-frame-rate-limit', '--use-gl=angle', '--use-angle=gl-egl',
      '--ignore-gpu-blocklist'] });
  const m = await measure(mesa, base, { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 }, query);
  await mesa.close();
  const capped = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
  const c = await measure(capped, base,
    { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    query, { 'settings.quality': 'low' });
  await capped.close();
  server.close();
  console.log(JSON.stringify({ first_frame_ms: u.firstFrameMs, frame_ms: u.frameMs, work_ms: u.workMs,
    frame_ms_llvmpipe: m.frameMs, fps_low: c.fps }));
});
