// The page around the game (doorgunner.js/.wasm/.data, built from the same sources as the
// desktop program). It
//  - turns the query string into the command line: ?scene=2&level=1&seed=1&autopilot=1
//    &platform=mobile&seconds=60&script=<url> (script is fetched into the file system),
//    flags such as &profile=1 (the report's time per frame phase and system);
//    without platform=, a touch screen plays by the mobile rules, anything else desktop;
//  - keeps the preference store in IndexedDB (IDBFS at /prefs): loaded before the game
//    starts, saved after each write the game makes, and re-read when another tab saved;
//  - sizes the canvas: CSS size times the device pixel ratio, capped by the quality setting
//    (settings.quality low: 844x390 device pixels, medium: 1280x720, high: no cap);
//  - goes fullscreen and locks landscape at the first touch on a phone;
//  - offers window.doorgunner: report() (the JSON of --report, live), snapshot(), frames,
//    firstFrameMs, workMs, audioState(), exited, and download(path, name), through which the
//    game hands the player a file (the pause panel's "SAVE REPLAY");
//  - registers the service worker (sw.js) that keeps the game playable offline.
'use strict';

(function () {
  const statusBox = document.getElementById('status');
  const turnBox = document.getElementById('turn');
  const canvas = document.getElementById('canvas');
  const params = new URLSearchParams(location.search);
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  const REPORT = '/tmp/report.json';
  const SCRIPT = '/tmp/script.txt';

  // ---- the command line ----
  const valued = ['scene', 'level', 'seed', 'seconds', 'platform', 'fps-cap', 'size'];
  const flags = ['autopilot', 'headless', 'fps', 'verbose', 'debug-draw', 'profile'];
  const args = [];
  for (const name of valued) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  for (const name of flags) {
    const v = params.get(name);
    if (v !== null && v !== '0' && v !== 'false') args.push('--' + name);
  }
  if (!params.has('platform')) args.push('--platform', touchScreen ? 'mobile' : 'desktop');
  if (params.has('script')) args.push('--script', SCRIPT);
  args.push('--prefs-dir', '/prefs', '--report', REPORT);

  // ---- saves: IDBFS, one sync at a time ----
  let syncChain = Promise.resolve();
  function syncfs(populate) {
    syncChain = syncChain.then(() => new Promise((resolve) => {
      FS.syncfs(populate, (err) => {
        if (err) console.warn('doorgunner: saving to IndexedDB failed', err);
        resolve();
      });
    }));
    return syncChain;
  }
  const channel = 'BroadcastChannel' in window ? new BroadcastChannel('doorgunner-prefs') : null;
  if (channel) {
    channel.onmessage = () => {
      // Another tab saved: take its file, and let the game re-read it.
      syncfs(true).then(() => {
        updatePixelCap();
        if (Module._dg_page_reload_prefs) Module._dg_page_reload_prefs();
      });
    };
  }

  let frameStart = 0;
  const api = {
    /** Frames drawn so far. */
    frames: 0,
    /** performance.now() at the first frame drawn. */
    firstFrameMs: null,
    /** Milliseconds the game itself spent in its frames (waits for the display left out). */
    workMs: 0,
    args,
    /** True once the game has ended and written its report (e.g. after ?seconds=). */
    get exited() {
      try { return FS.analyzePath(REPORT).exists; } catch (e) { return false; }
    },
    report() {
      // A direct call: ccall would hand back a promise while the game loop is suspended.
      const live = Module._dg_page_report ? UTF8ToString(Module._dg_page_report()) : '';
      if (live) return JSON.parse(live);
      try { return JSON.parse(FS.readFile(REPORT, { encoding: 'utf8' })); } catch (e) { return null; }
    },
    /** A dump of every object and field now (as the script's "dump"), or null. */
    snapshot(label) {
      if (!Module._dg_page_snapshot) return null;
      const p = allocateUTF8(label || 'page');
      const text = UTF8ToString(Module._dg_page_snapshot(p));
      Module._free(p);
      return text ? JSON.parse(text) : null;
    },
    audioState() {
      const sdl = Module.SDL2;
      return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
    },
    saved: () => syncChain,
    /** Offers a file of the game's file system as a download; 1 when it went, 0 if not. */
    download(file, name) {
      try {
        const url = URL.createObjectURL(new Blob([FS.readFile(file)], { type: 'text/plain' }));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        return 1;
      } catch (e) {
        console.warn('doorgunner: the download failed', e);
        return 0;
      }
    },
  };
  window.doorgunner = api;

  // ---- render resolution: the canvas follows the page and the device pixel ratio, up to a
  // number of device pixels the quality setting chooses (?pixels=N overrides it) ----
  const PIXEL_CAP = { low: 844 * 390, medium: 1280 * 720 };  // high: the full ratio
  function updatePixelCap() {
    let quality = 'high';
    try {
      const prefs = JSON.parse(FS.readFile('/prefs/prefs.json', { encoding: 'utf8' }));
      if (typeof prefs['settings.quality'] === 'string') quality = prefs['settings.quality'];
    } catch (e) { /* no save yet, or unreadable: the game reports that itself */ }
    Module.dgMaxPixels = params.has('pixels') ? Number(params.get('pixels')) : (PIXEL_CAP[quality] || 0);
  }

  // ---- phone: fullscreen and landscape at the first touch ----
  let phoneSetUp = false;
  function phoneFirstTouch() {
    if (phoneSetUp || !touchScreen) return;
    phoneSetUp = true;
    const el = document.documentElement;
    const lock = () => (screen.orientation && screen.orientation.lock
      ? screen.orientation.lock('landscape') : Promise.reject(new Error('no lock')));
    const full = el.requestFullscreen ? el.requestFullscreen({ navigationUI: 'hide' }) : Promise.reject(new Error('no fullscreen'));
    full.then(lock).then(() => turnBox.classList.remove('wanted'))
      .catch(() => { /* the portrait notice stays for an upright phone */ });
  }
  window.addEventListener('touchend', phoneFirstTouch, { passive: true });
  canvas.addEventListener('click', () => canvas.focus());

  // ---- the module ----
  window.Module = {
    canvas,
    arguments: args,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    setStatus: (t) => { statusBox.textContent = t; statusBox.style.display = t ? 'flex' : 'none'; },
    preRun: [() => {
      FS.mkdir('/prefs');
      FS.mount(IDBFS, {}, '/prefs');
      addRunDependency('prefs');
      syncfs(true).then(() => { updatePixelCap(); removeRunDependency('prefs'); });
      const url = params.get('script');
      if (url) {
        addRunDependency('script');
        fetch(url).then((r) => (r.ok ? r.text() : Promise.reject(new Error(r.status + ' ' + url))))
          .then((text) => FS.writeFile(SCRIPT, text))
          .catch((e) => { console.warn('doorgunner: cannot fetch the script: ' + e.message); })
          .finally(() => removeRunDependency('script'));
      }
    }],
    // Called by the game at the start of each frame (with the time the last one ended).
    // A frame the game made is drawn at the start of the next one (sdl_window.cpp), so the
    // first call has nothing on the canvas yet: frames counts the frames drawn.
    dgOnFrame: (lastEnd) => {
      const now = performance.now();
      if (frameStart === 0) {
        frameStart = now;
        return;
      }
      if (api.frames++ === 0) {
        api.firstFrameMs = now;
        Module.setStatus('');
      }
      api.workMs += lastEnd - frameStart;
      frameStart = now;
    },
    // Called after each write of the preference store.
    dgPrefsWritten: () => {
      updatePixelCap();
      syncfs(false).then(() => { if (channel) channel.postMessage('saved'); });
    },
    onAbort: (what) => { api.aborted = String(what); Module.setStatus('The game stopped: ' + what); },
  };

  if ('serviceWorker' in navigator && window.isSecureContext && !params.has('nosw')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('doorgunner: no offline copy:', e));
  }
})();
