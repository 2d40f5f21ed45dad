// Frame cost of the browser build in headless chromium (SwiftShader, chromium's own
// software GPU), for bench/run.
//
//   node bench/web_frame.cjs BUILD_DIR [seconds]
//
// Serves BUILD_DIR on 127.0.0.1, opens level 1 at 844x390 CSS pixels with a device pixel
// ratio of 1 (so the canvas has 844x390 pixels), and prints one JSON line:
//   first_frame_ms  from navigation to the first drawn frame (load, compile, scene)
//   frame_ms        mean wall time per frame with the frame rate uncapped
//   work_ms         of that, the time the game itself spent on the page's main thread: its
//                   step and GUI, and issuing the GL calls of the frame made before (drawn at
//                   the start of the next frame, so that the GPU process renders it meanwhile)
//   gpu_cpu_ms      CPU time per frame of chromium's GPU process, all its threads: what the
//                   software GPU spends rendering the frame and compositing the page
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

// CPU time (ms) of this program's chromium GPU processes so far (Linux /proc; 0 elsewhere).
function gpuCpuMs() {
  let procs;
  try { procs = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)); } catch (e) { return 0; }
  const parent = new Map(), stat = new Map(), tick = 10;  // ms per clock tick (USER_HZ 100)
  for (const pid of procs) {
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      parent.set(pid, f[1]);
      stat.set(pid, (Number(f[11]) + Number(f[12])) * tick);
    } catch (e) { /* gone meanwhile */ }
  }
  const ours = (pid) => {
    for (let p = pid; p && p !== '0' && p !== '1'; p = parent.get(p)) if (p === String(process.pid)) return true;
    return false;
  };
  let ms = 0;
  for (const [pid, t] of stat) {
    try {
      if (ours(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=gpu-process')) ms += t;
    } catch (e) { /* gone meanwhile */ }
  }
  return ms;
}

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
  const gpuA = gpuCpuMs();
  await page.waitForTimeout(seconds * 1000);
  const b = await page.evaluate(() => ({ f: doorgunner.frames, w: doorgunner.workMs, t: performance.now() }));
  const gpuB = gpuCpuMs();
  await ctx.close();
  const n = b.f - a.f;
  return { firstFrameMs, frameMs: (b.t - a.t) / n, workMs: (b.w - a.w) / n, gpuCpuMs: (gpuB - gpuA) / n,
    fps: (n * 1000) / (b.t - a.t) };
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
    gpu_cpu_ms: u.gpuCpuMs,
    frame_ms_llvmpipe: m.frameMs, fps_low: c.fps }));
});
