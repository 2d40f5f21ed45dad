// The web build in a real browser: Debian's chromium, headless, driven by playwright-core.
//
//   node tests/web/browser_test.cjs BUILD_DIR OUT_DIR [name-filter]
//
// Serves BUILD_DIR (build-web/) on 127.0.0.1 at a free port, runs each case in a fresh
// browser context (fresh storage), keeps a screenshot per case in OUT_DIR, prints one line
// per case and "browser: N passed, N failed" at the end; exit status 1 when any failed.
// Every wait has a deadline and the whole run has one, so a stuck page fails, never hangs.
// The game's rules count frames, so the cases ask for a rendering path that keeps up on a
// machine without a GPU (ANGLE over Mesa's llvmpipe; chromium's own SwiftShader is slower).
'use strict';

const { chromium } = require('playwright-core');
const { execFile } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');

const [buildDir, outDir, filter] = process.argv.slice(2);
if (!buildDir || !outDir) {
  console.error('usage: browser_test.cjs BUILD_DIR OUT_DIR [name-filter]');
  process.exit(2);
}
const RUN_LIMIT_MS = Number(process.env.DG_BROWSER_TEST_LIMIT_MS || 12 * 60 * 1000);
const CHROMIUM = process.env.DG_CHROMIUM || '/usr/bin/chromium';
// The native program, to play back what the browser recorded.
const NATIVE = process.env.DG_NATIVE_BINARY || path.join(__dirname, '..', '..', 'build', 'doorgunner');
// (Headless chromium lets audio start without a gesture whatever the autoplay policy, so
// the cases check that sound runs after the first tap, not that it waited for it.)
const CHROMIUM_ARGS = ['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist'];
const PHONE = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const DESKTOP = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 };

setTimeout(() => {
  console.error(`browser: the run took longer than ${RUN_LIMIT_MS / 1000} s; stopped`);
  process.exit(1);
}, RUN_LIMIT_MS).unref();
fs.mkdirSync(outDir, { recursive: true });

// ---- a static server for the build folder, on loopback only ----
const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};
function startServer() {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const send = (status, body, type) => {
      res.writeHead(status, { 'Content-Type': type || 'text/plain', 'Cache-Control': 'no-store' });
      res.end(body);
    };
    // A script that only keeps the autopilot's game open after its result.
    if (url === '/hold-open.txt') return send(200, '3600 quit\n', 'text/plain');
    const file = path.join(buildDir, url === '/' ? 'index.html' : url);
    if (!file.startsWith(path.resolve(buildDir))) return send(403, 'no');
    fs.readFile(file, (err, data) => (err ? send(404, 'not found')
      : send(200, data, TYPES[path.extname(file)] || 'application/octet-stream')));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- helpers on a page of the game ----
async function openGame(ctx, base, query, name) {
  const page = await ctx.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  page.on('console', (m) => {
    if (/Aborted|RuntimeError|doorgunner: /.test(m.text())) page.problems.push(m.text());
  });
  page.caseName = name;
  // A first load compiles the wasm and fills the offline cache: on a busy machine that is slow.
  await page.goto(`${base}/index.html?${query}`, { timeout: 60000 });
  await page.waitForFunction(() => window.doorgunner && window.doorgunner.frames > 0, null, { timeout: 90000 });
  return page;
}

async function reloadGame(page) {
  await page.bringToFront();  // a tab in the background gets no animation frames
  await page.reload({ waitUntil: 'commit', timeout: 30000 });
  await page.waitForFunction(() => window.doorgunner && window.doorgunner.frames > 0, null, { timeout: 30000 })
    .catch(async (e) => {
      const state = await page.evaluate(() => JSON.stringify({ vis: document.visibilityState,
        status: document.getElementById('status').textContent, dg: !!window.doorgunner,
        frames: window.doorgunner && window.doorgunner.frames })).catch((x) => x.message);
      throw new Error('after the reload: ' + state);
    });
}

const report = (page) => page.evaluate(() => window.doorgunner.report());

/** Waits until `fn(report)` (run in the page) holds; fails after `ms`. */
async function until(page, what, fn, ms) {
  try {
    await page.waitForFunction(fn, null, { timeout: ms, polling: 250 });
  } catch (e) {
    throw new Error(`waited ${ms / 1000} s for ${what}`);
  }
}

/** The centre, in CSS pixels, of the GUI text `label` the game draws now. */
async function textCentre(page, label) {
  return page.evaluate((label) => {
    const r = window.doorgunner.report();
    const item = r && r.gui.find((g) => g.text === label);
    if (!item) return null;
    const canvas = document.getElementById('canvas');
    const s = canvas.getBoundingClientRect().width / canvas.width;
    return { x: (item.rect[0] + item.rect[2] / 2) * s, y: (item.rect[1] + item.rect[3] / 2) * s };
  }, label);
}

async function tapText(page, label, ms = 15000) {
  await until(page, `the text "${label}"`, `(() => { const r = window.doorgunner.report();
    return r && r.gui.some((g) => g.text === ${JSON.stringify(label)}); })()`, ms);
  const p = await textCentre(page, label);
  await page.touchscreen.tap(p.x, p.y);
}

/** A one-finger drag through the DevTools touch events (CSS pixels). */
async function drag(page, from, to, steps = 12) {
  const cdp = await page.context().newCDPSession(page);
  const at = (x, y) => [{ x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(from.x, from.y) });
  for (let i = 1; i <= steps; ++i) {
    const x = from.x + ((to.x - from.x) * i) / steps, y = from.y + ((to.y - from.y) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(x, y) });
    await page.waitForTimeout(30);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

/** A PNG of the page as it is now. (Straight from DevTools: playwright's own screenshot
 *  waits for a quiet page, which a game drawing unthrottled frames never is.) */
async function screenshot(page, file) {
  const cdp = await page.context().newCDPSession(page);
  const shot = cdp.send('Page.captureScreenshot', { format: 'png' });
  const timeout = new Promise((_, fail) => setTimeout(() => fail(new Error('timed out')), 30000));
  fs.writeFileSync(file, Buffer.from((await Promise.race([shot, timeout])).data, 'base64'));
}

/** The gun camera's look angles, from a live state dump. */
async function look(page) {
  const snap = await page.evaluate(() => window.doorgunner.snapshot('look'));
  for (const o of snap.objects) {
    const c = o.components.find((x) => x.type === 'MouseLock');
    if (c && o.active) return { yaw: c.fields.rotationX, pitch: c.fields.rotationY };
  }
  throw new Error('no active MouseLock in the scene');
}

function check(cond, what) {
  if (!cond) throw new Error(what);
}

// ---- the cases ----
const cases = [];
// test(name, context, fn, { lane }): lane N > 0 runs the case beside the others (see below).
const test = (name, context, fn, options = {}) => cases.push({ name, context, fn, ...options });

/** Runs the native program without blocking the other cases: { status, stderr }. */
function runNative(args) {
  return new Promise((resolve) => {
    execFile(NATIVE, args, { encoding: 'utf8', timeout: 120000 }, (err, stdout, stderr) =>
      resolve({ status: err ? (typeof err.code === 'number' ? err.code : -1) : 0, stderr }));
  });
}

test('phone: taps go from the splash through the menu into level 1, with sound after the first tap', PHONE,
  async ({ ctx, base }) => {
    const page = await openGame(ctx, base, 'seed=1', 'phone-menu');
    check((await report(page)).scene === 0, 'starts on the splash');
    await tapText(page, 'PLAY', 20000);
    await until(page, 'audio running after the tap',
      '(() => window.doorgunner.audioState() === "running")()', 5000);
    await tapText(page, '1');
    await until(page, 'level 1 (scene 2)', '(() => window.doorgunner.report().scene === 2)()', 60000);
    const r = await report(page);
    check(r.statics['MainMenu.Levelselected'] === 1, 'level 1 chosen');
    check(r.prefs !== undefined, 'the report has the prefs');
    return page;
  });

test('phone: a drag on the left of the screen turns the gun', PHONE, async ({ ctx, base }) => {
  const page = await openGame(ctx, base, 'scene=2&level=1&seed=1', 'phone-drag');
  await page.waitForTimeout(1500);
  const before = await look(page);
  await drag(page, { x: 250, y: 200 }, { x: 450, y: 180 });
  await page.waitForTimeout(500);
  const after = await look(page);
  check(Math.abs(after.yaw - before.yaw) > 1, `yaw ${before.yaw} -> ${after.yaw}`);
  return page;
});

test('phone: the autopilot wins level 1 and the win is saved across a reload', PHONE,
  async ({ ctx, base }) => {
    // At quality low, as a phone would play it: the canvas has the page's size in pixels.
    const page = await openGame(ctx, base, 'scene=1&seed=1', 'phone-autopilot');
    await page.evaluate(async () => {
      FS.writeFile('/prefs/prefs.json', JSON.stringify({ 'settings.quality': 'low' }));
      await new Promise((ok) => FS.syncfs(false, ok));
    });
    await page.goto(`${base}/index.html?scene=2&level=1&seed=1&autopilot=1`);
    await page.waitForFunction(() => window.doorgunner && window.doorgunner.frames > 0, null, { timeout: 30000 });
    check(await page.evaluate(() => document.getElementById('canvas').width) === 844,
      'quality low renders 844 pixels wide');
    await until(page, 'the win and level 2 unlocked', `(() => { const r = window.doorgunner.report();
      return r.statics['GameInner.gamewin'] === true && r.prefs.unlockedLevels >= 1; })()`,
      Number(process.env.DG_BROWSER_WIN_MS || 360000));
    const won = await report(page);
    console.log(`  won after ${won.frames} frames, ${won.real_seconds.toFixed(1)} s`);
    // The kills were called on the radio, in the voices packaged with the build.
    check(won.sounds.some((s) => /^radio_/.test(s.clip) && s.audible), 'a radio call in the audio log');
    const voices = await page.evaluate(() => FS.readdir('/voices').filter((n) => /^radio_.*\.wav$/.test(n))
      .map((n) => { const d = FS.readFile('/voices/' + n); return String.fromCharCode(...d.subarray(0, 4)) + d.length; }));
    check(voices.length === 5 && voices.every((v) => /^RIFF/.test(v) && Number(v.slice(4)) > 8000),
      `the spoken radio calls at /voices: ${voices.join(' ')}`);
    await page.evaluate(() => window.doorgunner.saved());
    await screenshot(page, path.join(outDir, 'phone-autopilot-won.png'));
    await reloadGame(page);
    const again = await report(page);
    check(again.prefs.unlockedLevels >= 1, `after the reload unlockedLevels is ${again.prefs.unlockedLevels}`);
    return page;
  }, { lane: 2 });

test('desktop: SAVE REPLAY on the win panel downloads an autopilot win that plays back natively to the same win', DESKTOP,
  async ({ ctx, base }) => {
    const page = await openGame(ctx, base, 'scene=2&level=1&seed=1&autopilot=1&script=hold-open.txt',
      'desktop-replay');
    await until(page, 'the win', `(() => { const r = window.doorgunner.report();
      return r.statics['GameInner.gamewin'] === true && r.results; })()`,
      Number(process.env.DG_BROWSER_WIN_MS || 360000));
    await page.waitForTimeout(1000);  // the win panel is up once time has frozen
    // The button sits left of the panel: 155..375 x 290..354 of a 1280 x 720 screen.
    const at = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      const s = r.width / c.width, kx = c.width / 1280, ky = c.height / 720;
      return { x: r.left + 265 * kx * s, y: r.top + 322 * ky * s };
    });
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }),
      page.mouse.click(at.x, at.y)]);
    const won = await report(page);
    const file = path.join(outDir, 'browser-win.replay');
    await download.saveAs(file);
    check(/^doorgunner-.*\.replay$/.test(download.suggestedFilename()), `named ${download.suggestedFilename()}`);
    check(won.log.some((l) => /Replay saved: doorgunner-/.test(l)), 'the notice names the file');
    await screenshot(page, path.join(outDir, 'desktop-replay-saved.png'));

    const played = path.join(outDir, 'browser-win-played.json');
    const run = await runNative(['--headless', '--replay', file, '--report', played]);
    const said = (run.stderr || '').trim();
    // The same frame times and input: the same decisions, and no desync at any check (the
    // game's floats agree across the two C++ libraries, see math.cpp and random.cpp).
    check(run.status === 0, `native playback exit ${run.status}: ${said}`);
    check(said === '', `native playback said: ${said}`);
    const back = JSON.parse(fs.readFileSync(played, 'utf8'));
    check(back.statics['GameInner.gamewin'] === true, 'the replay ends in the win');
    check(JSON.stringify(back.results) === JSON.stringify(won.results),
      `results ${JSON.stringify(back.results)} natively, ${JSON.stringify(won.results)} in the browser`);
    console.log(`  won in ${won.results.seconds} s; the replay played ${back.frames} frames natively`);
    return page;
  }, { lane: 1 });

test('phone: a corrupt stored preference file is set aside and the game starts on defaults', PHONE,
  async ({ ctx, base }) => {
    const page = await openGame(ctx, base, 'scene=1&seed=1', 'phone-corrupt');
    await page.evaluate(async () => {
      FS.writeFile('/prefs/prefs.json', '{"unlockedLevels": 3,');
      await new Promise((ok) => FS.syncfs(false, ok));
    });
    await reloadGame(page);
    const r = await report(page);
    check(r.prefs.unlockedLevels === undefined || r.prefs.unlockedLevels === 0, 'defaults after a corrupt file');
    const aside = await page.evaluate(() => FS.readdir('/prefs').filter((n) => n !== 'prefs.json' && n[0] !== '.'));
    check(aside.length >= 1, 'the corrupt file is kept aside');
    page.problems = page.problems.filter((p) => !/prefs/.test(p));
    return page;
  });

test('phone: two open tabs keep each other\'s progress', PHONE, async ({ ctx, base }) => {
  const a = await openGame(ctx, base, 'scene=1&seed=1', 'tab-a');
  const b = await openGame(ctx, base, 'scene=1&seed=2', 'tab-b');
  // Tab a makes progress (as a won level would) and saves it (run as the page's own code
  // does after the game wrote the file).
  await a.evaluate(async () => {
    FS.writeFile('/prefs/prefs.json', JSON.stringify({ unlockedLevels: 2, bestScore: 50 }));
    Module._dg_page_reload_prefs();
    Module.dgPrefsWritten('/prefs/prefs.json');
    await window.doorgunner.saved();
  });
  await until(b, 'tab b to take the other tab\'s save',
    '(() => window.doorgunner.report().prefs.unlockedLevels === 2)()', 10000)
    .catch(async (e) => { throw new Error(e.message + ': ' + JSON.stringify((await report(b)).prefs)); });
  // Tab b then saves a change of its own: the progress of tab a must survive it.
  await tapText(b, 'SOUND');
  await until(b, 'the sound switch saved in tab b', '(() => window.doorgunner.report().prefs.Sound === 0)()', 10000);
  await b.evaluate(() => window.doorgunner.saved());
  await b.close();
  await reloadGame(a);
  const r = await report(a);
  check(r.prefs.unlockedLevels === 2 && r.prefs.Sound === 0,
    `after both saved: ${JSON.stringify(r.prefs)}`);
  return a;
});

test('phone: every scene and level starts and draws', PHONE, async ({ ctx, base }) => {
  const starts = ['scene=0', 'scene=1', 'scene=3', 'scene=2&level=1', 'scene=2&level=2', 'scene=2&level=3',
    'scene=2&level=4'];
  let page = null;
  for (const q of starts) {
    if (page) await page.close();
    const want = Number(/scene=(\d)/.exec(q)[1]);
    page = await openGame(ctx, base, q + '&seed=1', q);
    await until(page, `the first frame of ${q}`, '(() => window.doorgunner.frames >= 1)()', 30000);
    const first = await report(page);
    check(first.scene === want, `${q}: first drawn in scene ${first.scene}`);
    await until(page, `30 frames of ${q}`, '(() => window.doorgunner.frames >= 30)()', 30000);
    // The splash loads the menu 5 s after it is first drawn, and on a slow machine the
    // first frames (shaders compiled as they are met) can take longer than that.
    const r = await report(page);
    check(r.scene === want || (want === 0 && r.scene === 1), `${q}: in scene ${r.scene}`);
    if (page.problems.length) throw new Error(`${q}: ${page.problems.join(' | ')}`);
  }
  return page;
});

test('phone: installable, and after the first load it plays offline', PHONE, async ({ ctx, base }) => {
  const page = await openGame(ctx, base, 'scene=1&seed=1', 'offline');
  const manifest = await page.evaluate(async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(m.icons.map(async (i) => {
      const img = new Image();
      img.src = i.src;
      await img.decode();
      return `${img.naturalWidth}x${img.naturalHeight}` === i.sizes;
    }));
    return { name: m.name, display: m.display, icons };
  });
  check(manifest.name === 'doorgunner' && manifest.icons.length >= 2 && manifest.icons.every(Boolean),
    `manifest and icons: ${JSON.stringify(manifest)}`);
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    const cache = await caches.open('doorgunner');
    return reg.active && (await cache.keys()).length >= 6;
  }, null, { timeout: 60000, polling: 500 });
  await ctx.setOffline(true);
  await reloadGame(page);
  check((await report(page)).scene === 1, 'the menu again, offline');
  return page;
});

/** Records what the page asks of the browser on a phone (fullscreen, orientation lock) and
 *  how it was answered; with `grant`, both are granted whatever the browser would say. */
async function watchPhoneRequests(ctx, grant) {
  await ctx.addInitScript((grant) => {
    window.phoneRequests = [];
    const answer = (what, p) => p.then(() => { phoneRequests.push(what + ' granted'); },
      (e) => { phoneRequests.push(what + ' refused'); throw e; });
    const full = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function (options) {
      phoneRequests.push('fullscreen');
      return answer('fullscreen', grant ? Promise.resolve() : full.call(this, options));
    };
    const orientation = screen.orientation;
    const lock = orientation.lock.bind(orientation);
    orientation.lock = (o) => {
      phoneRequests.push('lock ' + o);
      return answer('lock', grant ? Promise.resolve() : lock(o));
    };
  }, grant);
}

const turnNoticeShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');

test('phone: the first touch asks for fullscreen and landscape; refused upright, the turn notice stays',
  { ...PHONE, viewport: { width: 390, height: 844 } }, async ({ ctx, base }) => {
    await watchPhoneRequests(ctx, false);
    const page = await openGame(ctx, base, 'scene=1&seed=1', 'phone-portrait');
    check(await turnNoticeShown(page), 'an upright phone is asked to turn before the first touch');
    await page.touchscreen.tap(200, 400);
    await until(page, 'an answer to the fullscreen request',
      '(() => window.phoneRequests.some((r) => / (granted|refused)$/.test(r)))()', 10000);
    await page.waitForTimeout(300);
    await page.touchscreen.tap(200, 400);  // asked once only
    await page.waitForTimeout(300);
    const asked = await page.evaluate(() => window.phoneRequests);
    // Headless chromium refuses the orientation lock (and may refuse fullscreen before it).
    check(asked[0] === 'fullscreen' && asked.filter((r) => r === 'fullscreen').length === 1,
      `asked: ${asked.join(', ')}`);
    check(asked.includes('fullscreen refused') || (asked.includes('lock landscape') && asked.includes('lock refused')),
      `refused: ${asked.join(', ')}`);
    check(await turnNoticeShown(page), 'the turn notice stays after the refusal');
    return page;
  });

test('phone: with fullscreen and the landscape lock granted the turn notice goes',
  { ...PHONE, viewport: { width: 390, height: 844 } }, async ({ ctx, base }) => {
    await watchPhoneRequests(ctx, true);
    const page = await openGame(ctx, base, 'scene=1&seed=1', 'phone-granted');
    await page.touchscreen.tap(200, 400);
    await until(page, 'the landscape lock', '(() => window.phoneRequests.includes("lock granted"))()', 10000);
    const asked = await page.evaluate(() => window.phoneRequests);
    check(asked.join(', ') === 'fullscreen, fullscreen granted, lock landscape, lock granted', `asked: ${asked.join(', ')}`);
    await until(page, 'the turn notice gone',
      '(() => getComputedStyle(document.getElementById("turn")).display === "none")()', 5000);
    return page;
  });

test('desktop: a click into a level locks the pointer and relative motion aims, Escape frees it', DESKTOP,
  async ({ ctx, base }) => {
    const page = await openGame(ctx, base, 'scene=2&level=1&seed=1', 'desktop-pointer-lock');
    await until(page, 'the game asking for the pointer',
      '(() => window.doorgunner.report().log.includes("pointer captured for aiming"))()', 15000);
    await page.mouse.move(640, 360);
    await page.mouse.down();
    await page.mouse.up();
    await until(page, 'the pointer locked to the canvas',
      '(() => document.pointerLockElement === document.getElementById("canvas"))()', 10000);
    // Over the right-hand buttons' strip, where the free pointer does not aim: locked, every
    // movement turns the gun (within its limits of +-62 degrees: 100 pixels are 10 here).
    await page.mouse.move(1150, 360, { steps: 12 });
    await page.waitForTimeout(300);
    const before = await look(page);
    await page.mouse.move(1210, 360, { steps: 12 });
    await page.waitForTimeout(300);
    const right = await look(page);
    check(right.yaw - before.yaw > 3 && before.yaw > 30, `moving right turns right: yaw ${before.yaw} -> ${right.yaw}`);
    await page.mouse.move(1150, 360, { steps: 12 });
    await page.waitForTimeout(300);
    const back = await look(page);
    check(Math.abs(back.yaw - before.yaw) < 1, `and back again: yaw ${right.yaw} -> ${back.yaw}`);
    await page.keyboard.press('Escape');
    await until(page, 'the pointer freed and the pause panel',
      `(() => document.pointerLockElement === null && window.doorgunner.report().log.includes("pointer released") &&
        window.doorgunner.report().ui.panels.some((p) => /PausePanel/.test(p)))()`, 10000);
    return page;
  });

test('desktop: the mouse and keys play by the desktop rules', DESKTOP, async ({ ctx, base }) => {
  const page = await openGame(ctx, base, 'scene=2&level=1&seed=1', 'desktop');
  await page.mouse.move(400, 360);
  await page.waitForTimeout(500);
  const before = await look(page);
  await page.mouse.move(200, 300, { steps: 10 });
  await page.waitForTimeout(500);
  const after = await look(page);
  check(Math.abs(after.yaw - before.yaw) > 1 || Math.abs(after.pitch - before.pitch) > 1,
    `the mouse turns the gun (yaw ${before.yaw} -> ${after.yaw})`);
  await page.keyboard.press('Escape');
  await until(page, 'the pause panel after Escape',
    '(() => window.doorgunner.report().ui.panels.some((p) => /PausePanel/.test(p)))()', 10000);
  return page;
});

// ---- running them ----
// A case runs in a fresh context of its lane's browser, one case after another. The cases
// that play a whole level out (as long as the level, whatever the machine) have lanes of
// their own beside the rest, each with its own browser: a page of the same browser would
// cover theirs and stop its animation frames.
async function runCase(browser, c, base, server, tally) {
  const t0 = Date.now();
  const ctx = await browser.newContext(c.context);
  let page = null;
  try {
    page = await c.fn({ ctx, base, server });
    if (page && page.problems.length) throw new Error('the page reported: ' + page.problems.join(' | '));
    ++tally.passed;
    console.log(`PASS ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++tally.failed;
    console.log(`FAIL ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${e.message.split('\n')[0]}`);
  }
  const pages = ctx.pages();
  const shot = page && !page.isClosed() ? page : pages[pages.length - 1];
  if (shot) {
    const file = c.name.replace(/[^a-z0-9]+/gi, '-').replace(/^-|-$/g, '').toLowerCase().slice(0, 60);
    await screenshot(shot, path.join(outDir, file + '.png'))
      .catch((e) => console.log(`  (no screenshot: ${e.message.split('\n')[0]})`));
  }
  await ctx.close().catch(() => {});
}

(async () => {
  const server = await startServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const chosen = cases.filter((c) => !filter || c.name.includes(filter));
  const laneNumbers = [...new Set(chosen.map((c) => c.lane || 0))];
  const lanes = laneNumbers.map((n) => chosen.filter((c) => (c.lane || 0) === n));
  const tally = { passed: 0, failed: 0 };
  const browsers = await Promise.all(lanes.map(() =>
    chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 60000 })));
  await Promise.all(lanes.map(async (lane, i) => {
    for (const c of lane) await runCase(browsers[i], c, base, server, tally);
  }));
  await Promise.all(browsers.map((b) => b.close()));
  server.close();
  console.log(`browser: ${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed ? 1 : 0);
})().catch((e) => {
  console.log(`browser: could not run: ${e.message}`);
  process.exit(1);
});
