// The web page in Debian's Chromium, headless (puppeteer-core): the tour's script on
// the virtual clock gives the native build's screenshots and DSP and FM captures byte
// for byte; the setup program takes a modifier key held alone; real key events and
// clicks on the real clock open the cars and tracks screens; the sound reaches Web
// Audio and goes on through a busy main thread; the kept files come back after a
// reload; the page starts again offline; nothing is asked of another origin. The
// server sends the headers that make the page cross-origin isolated.
// Usage: node page_test.cjs SITE_DIR NATIVE_FRONTEND DEMO_DIR TOUR_SCRIPT WORK_DIR
// Exit code 77: Chromium cannot start here (the test is skipped).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {spawnSync} = require('child_process');
const puppeteer = require('puppeteer-core');

const [site, nativeFrontend, demoDir, tourScript, work] = process.argv.slice(2);
const kChromium = process.env.KORVANDA_CHROMIUM || '/usr/bin/chromium';
// The tour's screenshots of the screens the hands-on part opens.
const kMainMenuShot = 'ss00003.bmp';       // the main menu, start selected
const kCarsShot = 'ss00005.bmp';           // the cars screen
const kTracksShot = 'ss00007.bmp';         // the tracks screen
const kTracksItem = [62, 122];             // the tracks item of the main menu, driver coordinates
const kSameScreen = 0.9;  // share of equal pixels: the same screen, animation and pointer aside (others: under 10 %)
// The screenshot's palette widens the 6-bit colours its own way, the canvas as the DAC shows them.
const kColourSlack = 4;
const kSampleStep = 4;  // the canvas is compared on every fourth pixel of every fourth row

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

function copyTree(from, to) {
  fs.mkdirSync(to, {recursive: true});
  for (const e of fs.readdirSync(from, {withFileTypes: true})) {
    const s = path.join(from, e.name), t = path.join(to, e.name);
    if (e.isDirectory()) copyTree(s, t);
    else fs.copyFileSync(s, t);
  }
}

// A script on the native build in a fresh copy of the demo: its exit code and the
// files it leaves (screenshots, korvanda.cfg) by name.
function nativeRun(name, script, args, variables = {}) {
  const drive = path.join(work, name);
  fs.rmSync(drive, {recursive: true, force: true});
  copyTree(demoDir, drive);
  const env = Object.assign({}, process.env, {
    PC_INPUT: script, PC_DISPLAY: 'headless', PC_AUDIO: '0', PC_TEXT: 'none'}, variables);
  const run = spawnSync(nativeFrontend, args, {cwd: drive, env, encoding: 'utf8'});
  const shots = {};
  for (const file of fs.readdirSync(drive).filter((n) => /^(ss.*\.bmp|korvanda\.cfg)$/i.test(n)).sort())
    shots[file] = fs.readFileSync(path.join(drive, file));
  return {code: run.status, shots};
}

// The tour also records the DSP's and the FM chip's output, in drive C:.
const kCaptures = ['dac.wav', 'fm.wav'];

function nativeTour() {
  const drive = path.join(work, 'native');
  const run = nativeRun('native', tourScript, [], {PC_DAC_WAV: path.join(drive, 'dac.wav'),
                                                   PC_FM_WAV: path.join(drive, 'fm.wav')});
  delete run.shots['korvanda.cfg'];
  run.captures = {};
  for (const name of kCaptures) run.captures[name] = fs.readFileSync(path.join(drive, name));
  return run;
}

// The setup program: a keyboard binding captured as left Shift alone, then saved.
// Each step is [input script line, puppeteer key, held for ms (0: a keystroke)].
// The program drops a key typed while its frame still grows, so the steps begin after it.
const kSetupSettleTicks = 40, kSetupSettleMs = 2500;
const kSetupSteps = [
  ...Array(5).fill(['key Down', 'ArrowDown', 0]),   // to "KLÁVESNICE 0"
  ['key Enter', 'Enter', 0], ['key Enter', 'Enter', 0],  // its first row's capture dialog
  ['hold LShift', 'ShiftLeft', 550],
  ['key Esc', 'Escape', 0],
  ...Array(8).fill(['key Down', 'ArrowDown', 0]),   // to "KONEC/ULOŽIT"
  ['key Enter', 'Enter', 0],
];

function nativeSetup() {
  const lines = [`wait ${kSetupSettleTicks}`];
  for (const [line, , held] of kSetupSteps) {
    lines.push(line, held ? `wait ${Math.round(held * 18.2 / 1000)}` : 'wait 3');
    if (held) lines.push(`release ${line.split(' ')[1]}`, 'wait 10');
  }
  const script = path.join(work, 'setup.pcinput');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  return nativeRun('native-setup', script, ['/s']);
}

async function setupInBrowser(browser, origin, native, foreign) {
  const {context, page} = await openPage(browser, origin, '?setup', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  await pause(kSetupSettleMs);
  for (const [, key, held] of kSetupSteps) {
    if (held) {
      await page.keyboard.down(key);
      await new Promise((r) => setTimeout(r, held));
      await page.keyboard.up(key);
    } else {
      await page.keyboard.press(key);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  await until(page, () => window.korvanda.state.exitCode !== null, 20000);
  const code = await page.evaluate(() => window.korvanda.state.exitCode);
  const cfg = Buffer.from(await page.evaluate(() => window.korvanda.readFile('korvanda.cfg')), 'base64');
  check(code === native.code && cfg.equals(native.shots['korvanda.cfg']),
        `the setup program, typed with left Shift held alone, saves the native build's korvanda.cfg (exit code ${code})`);
  await context.close();
}

// An 8-bit BMP (core or info header) as RGBA rows, top row first.
function bmpToRgba(bmp) {
  const offset = bmp.readUInt32LE(10), header = bmp.readUInt32LE(14), core = header === 12;
  const width = core ? bmp.readUInt16LE(18) : bmp.readInt32LE(18);
  const height = core ? bmp.readUInt16LE(20) : bmp.readInt32LE(22);
  const paletteAt = 14 + header, entry = core ? 3 : 4, stride = (width + 3) & ~3;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      const p = paletteAt + bmp[row + x] * entry, o = (y * width + x) * 4;
      rgba[o] = bmp[p + 2]; rgba[o + 1] = bmp[p + 1]; rgba[o + 2] = bmp[p]; rgba[o + 3] = 255;
    }
  }
  return {width, height, rgba};
}

// The canvas (as sampled) as a PPM file beside the test's other files, for a look after a failure.
function saveCanvas(canvas, name) {
  if (!canvas) return;
  const rgba = Buffer.from(canvas.rgba, 'base64'), w = Math.ceil(canvas.width / canvas.step);
  const h = rgba.length / 4 / w, rgb = Buffer.alloc(w * h * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) rgba.copy(rgb, o, i, i + 3);
  const file = path.join(work, name);
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6 ${w} ${h} 255\n`), rgb]));
  console.log(`     the canvas is in ${file}`);
}

// The share of the sampled canvas pixels that match the BMP's.
function sameShare(canvas, bmp) {
  if (!canvas || canvas.width !== bmp.width || canvas.height !== bmp.height) return 0;
  const a = Buffer.from(canvas.rgba, 'base64'), step = canvas.step, w = Math.ceil(bmp.width / step);
  let same = 0;
  for (let i = 0; i < a.length; i += 4) {
    const p = i / 4, x = (p % w) * step, y = Math.floor(p / w) * step, o = (y * bmp.width + x) * 4;
    const near = (k) => Math.abs(a[i + k] - bmp.rgba[o + k]) <= kColourSlack;
    if (near(0) && near(1) && near(2)) ++same;
  }
  return same / (a.length / 4);
}

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
// The site as a server that sends the precompressed files beside them (.br, .gz) to a
// browser that takes them; `sent` counts the bytes of the bodies.
function serve() {
  const server = http.createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const target = file.endsWith('/') ? path.join(file, 'index.html') : file;
    if (!target.startsWith(site) || !fs.existsSync(target) || fs.statSync(target).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const accepted = String(req.headers['accept-encoding'] || '');
    const packed = [['br', '.br'], ['gzip', '.gz']].find(([name, ext]) =>
      new RegExp(`\\b${name}\\b`).test(accepted) && fs.existsSync(target + ext));
    // Cross-origin isolated: the program's Worker shares memory with the page.
    const headers = {'Content-Type': kTypes[path.extname(target)] || 'application/octet-stream', 'Vary': 'Accept-Encoding',
                     'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp'};
    if (packed) headers['Content-Encoding'] = packed[0];
    const body = packed ? target + packed[1] : target;
    server.sent += fs.statSync(body).size;
    res.writeHead(200, headers);
    fs.createReadStream(body).pipe(res);
  });
  server.sent = 0;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// `run`: what only the page's test may give a run (window.korvandaRun): variables,
// an input script, a time limit.
// `init`: a function run in each document of the page before the page's own script.
async function openPage(browser, origin, query, foreign, {run = null, viewport = null, init = null} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (viewport) await page.setViewport(viewport);
  if (run) await page.evaluateOnNewDocument((r) => { window.korvandaRun = r; }, run);
  if (init) await page.evaluateOnNewDocument(init);
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith('data:') && !url.startsWith('blob:') && new URL(url).origin !== origin) foreign.push(url);
  });
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(`${origin}/${query}`);
  return {context, page};
}

const until = (page, fn, timeout, ...args) => page.waitForFunction(fn, {timeout, polling: 50}, ...args);

async function tourInBrowser(browser, origin, native, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign, {run: {
    script: fs.readFileSync(tourScript, 'utf8'),
    variables: {PC_CLOCK: 'virtual', PC_AUDIO: '0', PC_DAC_WAV: '/c/dac.wav', PC_FM_WAV: '/c/fm.wav'}}});
  await until(page, () => window.korvanda && window.korvanda.state.exitCode !== null, 180000);
  const code = await page.evaluate(() => window.korvanda.state.exitCode);
  check(code === native.code, `the tour ends with the native build's exit code ${native.code} (got ${code})`);
  // The page lists the front end's own screenshots (ssNNNNN.bmp); the script's snaps of
  // other names are read as files of drive C:.
  const names = await page.evaluate(() => window.korvanda.files().filter((n) => /^ss/i.test(n)));
  const numbered = Object.keys(native.shots).filter((n) => /^ss[0-9]+\.bmp$/i.test(n));
  check(JSON.stringify(names) === JSON.stringify(numbered), `the tour saves the same ${numbered.length} screenshots`);
  for (const name of Object.keys(native.shots)) {
    const data = Buffer.from(await page.evaluate((n) => window.korvanda.readFile(n), name), 'base64');
    check(data.equals(native.shots[name]), `${name} is byte for byte the native one`);
  }
  for (const name of kCaptures) {
    const data = Buffer.from(await page.evaluate((n) => window.korvanda.readFile(n), name), 'base64');
    check(data.equals(native.captures[name]), `the tour's ${name} is byte for byte the native one (${data.length} bytes)`);
  }
  await context.close();
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits for the canvas to show a screen of the native tour: `waitForScreen` tells how
// alike they came, `alike` whether that is the same screen.
function screens(page, native) {
  const canvas = () => page.evaluate((step) => window.korvanda.screen(step), kSampleStep);
  const waitForScreen = async (shot, name, timeout = 20000, every = 100) => {
    const bmp = bmpToRgba(typeof shot === 'string' ? native.shots[shot] : shot);
    const end = Date.now() + timeout;
    let share = 0, shown = null;
    while (Date.now() < end && (share = sameShare(shown = await canvas(), bmp)) < kSameScreen) await pause(every);
    if (share < kSameScreen) saveCanvas(shown, name + '.ppm');
    return `${(share * 100).toFixed(1)} % alike`;
  };
  const alike = (text) => parseFloat(text) >= kSameScreen * 100;
  return {waitForScreen, alike};
}

async function handsOnPage(browser, origin, server, native, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  const box = await (await page.$('#canvas')).boundingBox();
  // Driver coordinates (0..639, 0..199) to the page's: the canvas shows them at 4:3.
  const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 200];
  const {waitForScreen, alike} = screens(page, native);

  // A key cuts the intro short (and starts the sound).
  await page.keyboard.press('Space');
  let seen = await waitForScreen(kMainMenuShot, 'main-menu');
  check(alike(seen), `Space ends the intro: the main menu shows (${seen})`);
  for (const key of ['ArrowDown', 'Enter']) {
    await page.keyboard.press(key);
    await pause(300);
  }
  seen = await waitForScreen(kCarsShot, 'cars');
  check(alike(seen), `Down, Enter open the cars screen (${seen})`);
  await page.keyboard.press('Escape');
  seen = await waitForScreen(kMainMenuShot, 'main-menu-again');
  check(alike(seen), `Esc goes back to the main menu (${seen})`);
  // The tracks item with the mouse: the pointer moves there (which selects it) and the
  // left button is held until the tracks screen shows; the menu looks at the buttons
  // once a round, and the tracks screen has its back item at the same place, so the
  // pointer then moves to where the tour's pointer stays before the button is let go.
  await page.mouse.move(...at(kTracksItem[0], kTracksItem[1]));
  await pause(1000);
  await page.mouse.down();
  seen = await waitForScreen(kTracksShot, 'tracks', 5000, 20);
  await page.mouse.move(...at(320, 100));
  await page.mouse.up();
  check(alike(seen), `a click on the tracks item opens the tracks screen (${seen})`);

  const audio = await page.evaluate(() => ({frames: window.korvanda.state.audioFrames,
                                            peak: window.korvanda.state.audioPeak}));
  check(audio.frames > 0 && audio.peak > 0, `sound reaches Web Audio (${audio.frames} frames, peak ${audio.peak.toFixed(3)})`);

  // F10 saves a screenshot; it is kept in IndexedDB and back after a reload.
  await page.keyboard.press('F10');
  await until(page, () => window.korvanda.files().includes('ss00000.bmp'), 10000);
  await new Promise((r) => setTimeout(r, 2500));  // the page keeps its files once a second
  await page.reload();
  await until(page, () => window.korvanda && window.korvanda.state.ready, 30000);
  const kept = await page.evaluate(() => window.korvanda.files());
  check(kept.includes('ss00000.bmp'), `the screenshot is still there after a reload (${kept.join(' ')})`);

  // Without the server the page still starts, from what its service worker kept.
  await new Promise((r) => { server.close(r); server.closeAllConnections(); });
  let offline = true;
  try {
    await page.reload();
    await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  } catch (e) {
    offline = false;
  }
  check(offline, 'the page starts again with the server gone');
  await context.close();
}

// The names in a zip's central directory.
function zipNames(zip) {
  let end = zip.length - 22;
  while (end >= 0 && zip.readUInt32LE(end) !== 0x06054b50) --end;
  const names = [];
  for (let n = 0, at = zip.readUInt32LE(end + 16); n < zip.readUInt16LE(end + 10); ++n) {
    const length = zip.readUInt16LE(at + 28);
    names.push(zip.toString('latin1', at + 46, at + 46 + length));
    at += 46 + length + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  return names;
}

// A zip (stored) of {name: bytes}.
function makeZip(files) {
  const parts = [], directory = [];
  let offset = 0;
  for (const [name, data] of Object.entries(files)) {
    const n = Buffer.from(name, 'latin1'), local = Buffer.alloc(30), central = Buffer.alloc(46);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(10, 4);
    local.writeUInt32LE(data.length, 18); local.writeUInt32LE(data.length, 22); local.writeUInt16LE(n.length, 26);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(10, 4); central.writeUInt16LE(10, 6);
    central.writeUInt32LE(data.length, 20); central.writeUInt32LE(data.length, 24); central.writeUInt16LE(n.length, 28);
    central.writeUInt32LE(offset, 42);
    parts.push(local, n, data);
    directory.push(central, n);
    offset += 30 + n.length + data.length;
  }
  const size = directory.reduce((k, b) => k + b.length, 0), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(directory.length / 2, 8); end.writeUInt16LE(directory.length / 2, 10);
  end.writeUInt32LE(size, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, ...directory, end]);
}

// What a visit keeps: the names in IndexedDB, the kept files' bytes, the download zip.
async function keptState(page) {
  await until(page, () => window.korvanda && window.korvanda.state.ready, 30000);
  return page.evaluate(async () => {
    const k = window.korvanda, files = {};
    for (const name of k.files()) files[name] = k.readFile(name);
    return {stored: k.stored(), files, zip: await k.downloadZip()};
  });
}

// Addresses a visitor may be sent to: none of them may change what the browser keeps,
// put a file of their choosing in the store or a name with folders into the zip.
async function craftedAddresses(browser, origin, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  await page.keyboard.press('Space');
  await new Promise((r) => setTimeout(r, 1500));
  await page.keyboard.press('F10');
  await until(page, () => window.korvanda.files().includes('ss00000.bmp'), 10000);
  await page.keyboard.press('F10');
  await until(page, () => window.korvanda.stored().includes('ss00001.bmp'), 10000);
  await page.goto(`${origin}/`);
  const before = await keptState(page);
  const script = (lines) => encodeURIComponent(lines.join('\n') + '\n');
  const crafted = [
    `?PC_TEXT_DUMP=/c/korvanda.cfg&script=${script(['wait 20', 'key Esc', 'wait 20'])}`,
    '?PC_DAC_WAV=/c/ss00000.bmp&PC_FM_WAV=/c/ss00001.bmp',
    `?script=${script(['snap /save/junk1.bin', 'snap /c/ss\\..\\..\\..\\evil.bmp', 'wait 40'])}`,
    `?setup&script=${script([...Array(14).fill('key Down'), 'key Enter', 'wait 20'])}`,
    `?PC_CLOCK=virtual&script=${script(['wait 100000000'])}`,
    '?PC_INPUT=/c/korvanda.cfg&PC_TEXT_DUMP=/save/korvanda.cfg',
    '?content=//127.0.0.2/x.zip', '?content=../index.data',
  ];
  const refusedAll = [];
  for (const query of crafted) {
    await page.goto(`${origin}/${query}`);
    await until(page, () => window.korvanda && window.korvanda.state.ready, 30000);
    await new Promise((r) => setTimeout(r, 3000));  // past the page's keeping of changed files
    refusedAll.push(await page.evaluate(() => window.korvanda.state.output.some((l) => /not taken/.test(l))));
  }
  check(refusedAll.every(Boolean), 'each crafted address is told what it cannot set');
  await page.goto(`${origin}/`);
  const after = await keptState(page);
  check(JSON.stringify(after.stored) === JSON.stringify(before.stored),
        `crafted addresses add nothing to the kept store (${after.stored.join(' ')})`);
  const same = Object.keys(before.files).every((n) => after.files[n] === before.files[n]);
  check(same && Object.keys(after.files).length === Object.keys(before.files).length,
        'crafted addresses change no kept file');
  check(after.zip === before.zip, 'the download zip is the same after the crafted addresses');
  const names = zipNames(Buffer.from(after.zip, 'base64'));
  check(names.length > 0 && names.every((n) => /^[^\\/:]+$/.test(n) && !n.includes('..')),
        `the download zip holds plain names only (${names.join(' ')})`);

  // A zip brought back gives only its plain settings and screenshot names to the store.
  const cfg = Buffer.from(before.files['korvanda.cfg'], 'base64');
  const upload = path.join(work, 'bring-back.zip');
  fs.writeFileSync(upload, makeZip({'korvanda.cfg': cfg, 'ss00042.bmp': Buffer.from('BM'),
    '../ss00043.bmp': Buffer.from('BM'), 'ss\\..\\ss00044.bmp': Buffer.from('BM'), 'x/ss00045.bmp': Buffer.from('BM'),
    'evil.exe': Buffer.from('MZ')}));
  await (await page.$('#bring')).uploadFile(upload);
  await page.waitForNavigation({timeout: 20000});
  const brought = await keptState(page);
  check(JSON.stringify(brought.stored) === JSON.stringify([...before.stored, 'ss00042.bmp'].sort()),
        `a zip brought back adds only its plain names (${brought.stored.join(' ')})`);
  await context.close();

  // A runaway script (given the way only the test can) is stopped at the page's limit.
  const runaway = await openPage(browser, origin, '', foreign,
                                 {run: {script: 'wait 100000000\n', variables: {PC_CLOCK: 'virtual'}, limitSeconds: 3}});
  let ended = true;
  try {
    await until(runaway.page, () => window.korvanda && window.korvanda.state.exitCode !== null, 20000);
  } catch (e) {
    ended = false;
  }
  check(ended, 'a runaway script is stopped at the page\'s time limit');
  await runaway.context.close();
}

// A phone held sideways and upright (touch only).
const kSideways = {width: 844, height: 390, hasTouch: true, isMobile: true, deviceScaleFactor: 2};
const kUpright = {width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 2};

async function centre(page, selector) {
  const b = await (await page.$(selector)).boundingBox();
  return [b.x + b.width / 2, b.y + b.height / 2];
}
async function tapKey(page, code) {
  await page.touchscreen.tap(...await centre(page, `#keys button[data-code="${code}"]`));
  await pause(250);
}

// The picture and the key strip on the phone: the strip shown, beside or below the
// picture and never over it, the picture 4:3 inside the viewport.
async function checkLayout(page, viewport, name) {
  await pause(300);
  const boxes = await page.evaluate(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; };
    const keys = document.getElementById('keys');
    return {canvas: box(document.getElementById('canvas')), keys: keys.hidden ? null : box(keys)};
  });
  const c = boxes.canvas, k = boxes.keys;
  const apart = k && (k.x >= c.x + c.w || k.x + k.w <= c.x || k.y >= c.y + c.h || k.y + k.h <= c.y);
  const inside = c.x >= 0 && c.y >= 0 && c.x + c.w <= viewport.width + 0.5 && c.y + c.h <= viewport.height + 0.5;
  const ratio = c.w / c.h;
  check(apart && inside && Math.abs(ratio - 4 / 3) < 0.02,
        `${name}: the key strip beside the picture, the picture 4:3 (${c.w.toFixed(0)} x ${c.h.toFixed(0)}) in the viewport`);
  await page.screenshot({path: path.join(work, `${name}.png`)});
}

// A tap or a click at the intro's first frame cuts it short: the main menu shows
// long before the intro would end by itself (about 11 s).
async function firstFrameTap(browser, origin, native, foreign) {
  for (const kind of ['tap', 'click']) {
    const {context, page} = await openPage(browser, origin, '', foreign, {viewport: kSideways});
    await page.waitForFunction(() => window.korvanda && window.korvanda.state.framesDrawn > 0,
                               {timeout: 30000, polling: 'raf'});
    const frames = await page.evaluate(() => window.korvanda.state.framesDrawn);
    const [x, y] = await centre(page, '#canvas');
    if (kind === 'tap') await page.touchscreen.tap(x, y);
    else await page.mouse.click(x, y);
    const {waitForScreen, alike} = screens(page, native);
    const seen = await waitForScreen(kMainMenuShot, `first-frame-${kind}`, 3000);
    check(alike(seen), `a ${kind} at the intro's frame ${frames} ends it: the main menu within 3 s (${seen})`);
    await context.close();
  }
}

// The front end by touch alone on a phone held sideways, then upright.
async function touchPage(browser, origin, native, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign, {viewport: kSideways});
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  const {waitForScreen, alike} = screens(page, native);
  const box = await (await page.$('#canvas')).boundingBox();
  const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 200];
  await page.touchscreen.tap(...at(320, 100));
  let seen = await waitForScreen(kMainMenuShot, 'touch-main-menu');
  check(alike(seen), `a tap ends the intro: the main menu shows (${seen})`);
  await checkLayout(page, kSideways, 'phone-sideways');
  await tapKey(page, 'ArrowDown');
  await tapKey(page, 'Enter');
  seen = await waitForScreen(kCarsShot, 'touch-cars');
  check(alike(seen), `the strip's Down and Enter open the cars screen (${seen})`);
  await tapKey(page, 'Escape');
  seen = await waitForScreen(kMainMenuShot, 'touch-main-menu-again');
  check(alike(seen), `the strip's Esc goes back to the main menu (${seen})`);
  // A drag moves the pointer onto the tracks item (no click); a tap there opens it.
  await page.touchscreen.touchStart(...at(320, 40));
  for (let i = 1; i <= 8; ++i)
    await page.touchscreen.touchMove(...at(320 + (kTracksItem[0] - 320) * i / 8, 40 + (kTracksItem[1] - 40) * i / 8));
  await page.touchscreen.touchEnd();
  await pause(1000);
  seen = await waitForScreen(kMainMenuShot, 'touch-drag', 2000);
  check(alike(seen), `a drag clicks nothing: the main menu still shows (${seen})`);
  await page.touchscreen.tap(...at(kTracksItem[0], kTracksItem[1]));
  seen = await waitForScreen(kTracksShot, 'touch-tracks');
  check(alike(seen), `a tap on the tracks item opens the tracks screen (${seen})`);
  // Two fingers tapping: the right button, which goes back. Both land and lift in one
  // event each, so a loaded machine cannot stretch the tap past its time.
  const input = await page.target().createCDPSession();
  const fingers = [at(300, 120), at(340, 120)].map(([x, y], id) => ({x, y, id}));
  await input.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: fingers});
  await pause(60);
  await input.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  seen = await waitForScreen(kMainMenuShot, 'touch-two-fingers');
  check(alike(seen), `a two-finger tap goes back to the main menu (${seen})`);
  await page.setViewport(kUpright);
  await checkLayout(page, kUpright, 'phone-upright');
  await context.close();
}

// The setup program by touch alone: the same steps as typed, on the strip's keys.
async function setupByTouch(browser, origin, native, foreign) {
  const {context, page} = await openPage(browser, origin, '?setup', foreign, {viewport: kSideways});
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  if (await page.$eval('#keys', (k) => k.hidden)) await page.touchscreen.tap(...await centre(page, '#keys-toggle'));
  await pause(kSetupSettleMs);
  for (const [, key, held] of kSetupSteps) {
    if (held) {
      await tapKey(page, key);
      await pause(held);
      await tapKey(page, key);
    } else {
      await tapKey(page, key);
    }
  }
  await until(page, () => window.korvanda.state.exitCode !== null, 20000);
  const code = await page.evaluate(() => window.korvanda.state.exitCode);
  const cfg = Buffer.from(await page.evaluate(() => window.korvanda.readFile('korvanda.cfg')), 'base64');
  check(code === native.code && cfg.equals(native.shots['korvanda.cfg']),
        `the setup program, by touch on the key strip alone, saves the native build's korvanda.cfg (exit code ${code})`);
  await context.close();
}

// A pad in the standard layout as the page's browser shows it (navigator.getGamepads).
const kPadButtons = {A: 0, B: 1, Back: 8, Start: 9, Up: 12, Down: 13};
async function padPage(browser, origin, query, foreign) {
  const {context, page} = await openPage(browser, origin, query, foreign, {init: () => {
    const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
    window.testPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
  }});
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const press = async (name) => {
    const set = (i, down) => page.evaluate((b, d) => {
      window.testPad.buttons[b] = {pressed: d, touched: d, value: d ? 1 : 0};
      window.testPad.timestamp = performance.now();
    }, i, down);
    await set(kPadButtons[name], true);
    await pause(120);
    await set(kPadButtons[name], false);
    await pause(300);
  };
  return {context, page, press};
}

async function padThroughMenus(browser, origin, native, foreign) {
  const {context, page, press} = await padPage(browser, origin, '', foreign);
  const {waitForScreen, alike} = screens(page, native);
  await press('Start');
  let seen = await waitForScreen(kMainMenuShot, 'pad-main-menu');
  check(alike(seen), `the pad's Start ends the intro: the main menu shows (${seen})`);
  await press('Down');
  await press('A');
  seen = await waitForScreen(kCarsShot, 'pad-cars');
  check(alike(seen), `the pad's D-pad down and A open the cars screen (${seen})`);
  await press('Back');
  seen = await waitForScreen(kMainMenuShot, 'pad-main-menu-again');
  check(alike(seen), `the pad's Back goes back to the main menu (${seen})`);
  await context.close();
}

// The setup program with the pad alone: a keyboard binding captured (A gives Enter),
// Back to the section list, down to the last item and A to save.
const kPadSetupSteps = [...Array(5).fill('Down'), 'A', 'A', 'A', 'Back', ...Array(8).fill('Down'), 'A'];
const kPadKeys = {Down: 'Down', A: 'Enter', Back: 'Esc'};
async function padSetup(browser, origin, foreign) {
  const lines = [`wait ${kSetupSettleTicks}`];
  for (const b of kPadSetupSteps) lines.push(`key ${kPadKeys[b]}`, 'wait 3');
  const script = path.join(work, 'pad-setup.pcinput');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const native = nativeRun('native-pad-setup', script, ['/s']);
  const {context, page, press} = await padPage(browser, origin, '?setup', foreign);
  await pause(kSetupSettleMs);
  for (const b of kPadSetupSteps) await press(b);
  await until(page, () => window.korvanda.state.exitCode !== null, 20000);
  const code = await page.evaluate(() => window.korvanda.state.exitCode);
  const cfg = Buffer.from(await page.evaluate(() => window.korvanda.readFile('korvanda.cfg')), 'base64');
  check(code === native.code && cfg.equals(native.shots['korvanda.cfg']),
        `the setup program, with the pad alone, saves what the same keys save natively (exit code ${code})`);
  await context.close();
}

// Content of one's own: the demo with other colours (each palette's red, green and
// blue turned round), chosen as a zip, plays the tour with the native build's
// screenshots on the same content.
async function ownContent(browser, origin, foreign) {
  const drive = path.join(work, 'own-content');
  fs.rmSync(drive, {recursive: true, force: true});
  copyTree(demoDir, drive);
  const files = {};
  const collect = (dir, prefix) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const full = path.join(dir, e.name);
      if (e.isDirectory()) { collect(full, prefix + e.name + '/'); continue; }
      let data = fs.readFileSync(full);
      if (/\.ssp$/i.test(e.name)) {
        const turned = Buffer.from(data);
        for (let i = 0; i + 2 < data.length; i += 3) [turned[i], turned[i + 1], turned[i + 2]] = [data[i + 2], data[i], data[i + 1]];
        fs.writeFileSync(full, turned);
        data = turned;
      }
      files['own/' + prefix + e.name] = data;
    }
  };
  collect(drive, '');
  const zip = path.join(work, 'own-content.zip');
  fs.writeFileSync(zip, makeZip(files));
  const env = Object.assign({}, process.env, {PC_INPUT: tourScript, PC_DISPLAY: 'headless', PC_AUDIO: '0', PC_TEXT: 'none'});
  const run = spawnSync(nativeFrontend, [], {cwd: drive, env, encoding: 'utf8'});
  const shots = fs.readdirSync(drive).filter((n) => /^ss[0-9]+\.bmp$/i.test(n)).sort();

  const {context, page} = await openPage(browser, origin, '', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.ready, 30000);
  await page.evaluateOnNewDocument((script) => {
    window.korvandaRun = {script, variables: {PC_CLOCK: 'virtual', PC_AUDIO: '0'}};
  }, fs.readFileSync(tourScript, 'utf8'));
  await (await page.$('#content-zip')).uploadFile(zip);
  await page.waitForNavigation({timeout: 20000});
  await until(page, () => window.korvanda && window.korvanda.state.exitCode !== null, 180000);
  const state = await page.evaluate(() => ({code: window.korvanda.state.exitCode, content: window.korvanda.state.content,
                                            names: window.korvanda.files().filter((n) => /^ss/i.test(n))}));
  let same = state.content === 'dropped' && state.code === run.status && JSON.stringify(state.names) === JSON.stringify(shots);
  for (const name of shots) {
    if (!same) break;
    const data = Buffer.from(await page.evaluate((n) => window.korvanda.readFile(n), name), 'base64');
    same = data.equals(fs.readFileSync(path.join(drive, name)));
  }
  const demoShot = fs.readFileSync(path.join(work, 'native', kMainMenuShot));
  check(same && shots.length > 0 && !fs.readFileSync(path.join(drive, kMainMenuShot)).equals(demoShot),
        `a content zip chosen on the page plays the tour with the native build's ${shots.length} screenshots of it`);
  // A content set without the menus' pictures says so, as the native program does.
  await page.evaluateOnNewDocument(() => { delete window.korvandaRun; });
  const lacking = Object.fromEntries(Object.entries(files).filter(([n]) => !n.startsWith('own/GRAFIKA/')));
  fs.writeFileSync(zip, makeZip(lacking));
  await (await page.$('#content-zip')).uploadFile(zip);
  await page.waitForNavigation({timeout: 20000});
  let said = '';
  try {
    await until(page, () => window.korvanda && window.korvanda.state.output.some((l) => /GRAFIKA/.test(l)), 20000);
    said = await page.evaluate(() => window.korvanda.state.output.find((l) => /GRAFIKA/.test(l)));
  } catch (e) {
  }
  check(said !== '', `content without the GRAFIKA folder says so (${said})`);
  await context.close();
}

// A hidden page holds the machine: no frames, no sound blocks, its clock stopped; shown
// again it goes on where it was.
async function hiddenPage(browser, origin, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  await page.keyboard.press('Space');  // the sound starts; the menu's animation draws
  await pause(1500);
  const other = await context.newPage();
  await other.bringToFront();
  await until(page, () => document.hidden, 5000);
  await pause(300);
  const before = await page.evaluate(() => ({frames: window.korvanda.state.framesDrawn,
                                             blocks: window.korvanda.state.audioBlocks}));
  await pause(2000);
  const during = await page.evaluate(() => ({frames: window.korvanda.state.framesDrawn,
                                             blocks: window.korvanda.state.audioBlocks}));
  check(during.frames === before.frames && during.blocks === before.blocks,
        `a hidden page draws no frame and makes no sound (${during.frames - before.frames} frames, ` +
        `${during.blocks - before.blocks} blocks in 2 s)`);
  await page.bringToFront();
  await until(page, () => !document.hidden, 5000);
  await pause(1500);
  const after = await page.evaluate(() => ({frames: window.korvanda.state.framesDrawn,
                                            blocks: window.korvanda.state.audioBlocks,
                                            hidden: window.korvanda.state.hiddenMs}));
  check(after.blocks > during.blocks && after.hidden >= 2000,
        `shown again, the page goes on (${after.blocks - during.blocks} sound blocks; ${Math.round(after.hidden)} ms left out of its clock)`);
  await other.close();
  await context.close();
}

// Without sound (PC_AUDIO=0) a key or a tap makes no audio context, and with the music
// stopped the context sleeps: its idle audio threads would cost a share of a core for
// nothing. The music plays again and the context wakes.
async function silentPage(browser, origin, foreign) {
  const count = () => {
    window.audioContextsMade = 0;
    const Made = window.AudioContext;
    window.AudioContext = function (...args) {
      ++window.audioContextsMade;
      return new Made(...args);
    };
  };
  for (const [query, made] of [['?PC_AUDIO=0', 0], ['', 1]]) {
    const {context, page} = await openPage(browser, origin, query, foreign, {init: count});
    await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
    await page.keyboard.press('Space');
    await pause(1000);
    const seen = await page.evaluate(() => window.audioContextsMade);
    check(seen === made, `a key on the page${query ? ' with ' + query.slice(1) : ''} makes ` +
                         `${made ? 'an audio context' : 'no audio context'} (${seen} made)`);
    if (made) {
      // The options screen's music item, twice: off, then on again (Esc leaves the screen).
      const napping = () => page.evaluate(() => window.korvanda.state.audioNapping);
      for (const key of ['ArrowUp', 'ArrowUp', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter']) {
        await page.keyboard.press(key);
        await pause(300);
      }
      await pause(1500);
      const off = await napping();
      await page.keyboard.press('Enter');
      await pause(1500);
      const on = await napping();
      check(off && !on, `the sound sleeps while the music is off and wakes with it (${off}, then ${on})`);
    }
    await context.close();
  }
}

// The sound does not wait on the page's main thread: with the music playing, the main
// thread busy for 100 ms at a time leaves the AudioWorklet no block to fill with
// silence, and the ring it plays from holds at most 50 ms.
async function busyPage(browser, origin, foreign) {
  const {context, page} = await openPage(browser, origin, '', foreign);
  await until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  await page.keyboard.press('Space');  // the sound starts; a fresh page plays the music
  await until(page, () => window.korvanda.state.audioQueued > 0, 10000);
  await pause(1500);
  const sound = () => page.evaluate(() => {
    const s = window.korvanda.state;
    return {gaps: s.audioGaps, dry: s.audioUnderruns, blocks: s.audioBlocks, queued: s.audioQueued};
  });
  const before = await sound();
  let most = 0;
  for (let i = 0; i < 5; ++i) {
    await page.evaluate(() => { const end = performance.now() + 100; while (performance.now() < end); });
    await pause(300);
    most = Math.max(most, (await sound()).queued);
  }
  const after = await sound();
  check(after.blocks > before.blocks && after.gaps === before.gaps && after.dry === before.dry,
        `the main thread busy for 100 ms five times: ${after.gaps - before.gaps} sound blocks filled with silence, ` +
        `ran dry ${after.dry - before.dry} times (${after.blocks - before.blocks} blocks mixed)`);
  check(most > 0 && most <= 0.05, `the sound's ring holds at most 50 ms (${(most * 1000).toFixed(1)} ms)`);
  await context.close();
}

async function main() {
  const native = nativeTour();
  if (!Object.keys(native.shots).length) {
    console.log(`the native tour saved no screenshots (exit code ${native.code})`);
    process.exit(1);
  }
  let browser;
  try {
    browser = await puppeteer.launch({executablePath: kChromium, headless: true,
                                      args: ['--no-sandbox', '--disable-gpu', '--mute-audio']});
  } catch (e) {
    console.log(`SKIPPED: Chromium cannot start on this machine (${kChromium}): ${e.message}`);
    process.exit(77);
  }
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const foreign = [];
  try {
    if (process.env.ONLY) {
      await eval(process.env.ONLY);
      throw new Error('only ' + process.env.ONLY);
    }
    await craftedAddresses(browser, origin, foreign);
    await tourInBrowser(browser, origin, native, foreign);
    await setupInBrowser(browser, origin, nativeSetup(), foreign);
    await firstFrameTap(browser, origin, native, foreign);
    await touchPage(browser, origin, native, foreign);
    await setupByTouch(browser, origin, nativeSetup(), foreign);
    await padThroughMenus(browser, origin, native, foreign);
    await padSetup(browser, origin, foreign);
    await ownContent(browser, origin, foreign);
    await hiddenPage(browser, origin, foreign);
    await silentPage(browser, origin, foreign);
    await busyPage(browser, origin, foreign);
    await handsOnPage(browser, origin, server, native, foreign);
  } catch (e) {
    check(false, `the page runs to the end (${e.message})`);
  } finally {
    await browser.close();
    if (server.listening) server.close();
  }
  check(foreign.length === 0, `no request leaves the page's origin${foreign.length ? ': ' + foreign.join(' ') : ''}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

if (require.main === module) main();
module.exports = {serve, openPage, until, pause, screens, nativeTour, kMainMenuShot, kChromium};
