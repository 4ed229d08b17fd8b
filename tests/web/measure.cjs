// Measures the page in Debian's Chromium, headless: the share of a core its processes
// take while the main menu waits (music off and on), key-to-frame and audio latency,
// the bytes it downloads compressed, the time to its first frame and to the main menu.
// Usage: node measure.cjs SITE_DIR NATIVE_FRONTEND DEMO_DIR TOUR_SCRIPT WORK_DIR
'use strict';
const fs = require('fs');
const puppeteer = require('puppeteer-core');
const t = require('./page_test.cjs');

const seconds = Number(process.env.IDLE_SECONDS || 5);
const settle = 3;
const hz = 100;  // USER_HZ of /proc/PID/stat on Linux

// User and system ticks of a process and all below it, in all and by the kind of
// Chromium process (its --type: renderer, gpu-process, utility; the browser itself);
// the renderer's main thread and the program's Worker also apart.
function treeTicks(pid) {
  const processes = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      const type = (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      processes[entry] = {parent, type};
    } catch (e) {
    }
  }
  const mine = new Set([String(pid)]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of Object.keys(processes))
      if (!mine.has(p) && mine.has(processes[p].parent)) { mine.add(p); grown = true; }
  }
  let ticks = 0;
  const kinds = {};
  const add = (kind, n) => { kinds[kind] = (kinds[kind] || 0) + n; };
  for (const p of mine) {
    const type = processes[p] ? processes[p].type : 'browser';
    let threads = [];
    try { threads = fs.readdirSync(`/proc/${p}/task`); } catch (e) { continue; }
    for (const tid of threads) {
      try {
        const stat = fs.readFileSync(`/proc/${p}/task/${tid}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' '), n = Number(f[11]) + Number(f[12]);
        ticks += n;
        add(type, n);
        if (type === 'renderer' && tid === p) add('renderer main thread', n);
        if (type === 'renderer' && /DedicatedWorker/.test(stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))))
          add('program\'s Worker', n);
      } catch (e) {
      }
    }
  }
  return {ticks, kinds};
}

async function idleShare(browser, origin, keys, query = '') {
  const {context, page} = await t.openPage(browser, origin, query, []);
  await t.until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
  for (const key of keys) {
    await page.keyboard.press(key);
    await t.pause(500);
  }
  await t.pause(settle * 1000);
  const pid = browser.process().pid;
  const before = treeTicks(pid), framesBefore = await page.evaluate(() => window.korvanda.state.framesDrawn);
  await t.pause(seconds * 1000);
  const after = treeTicks(pid), frames = await page.evaluate(() => window.korvanda.state.framesDrawn) - framesBefore;
  await context.close();
  const percent = (n) => `${(n * 100 / (hz * seconds)).toFixed(1)} %`;
  const kinds = Object.keys(after.kinds).sort().map((k) => `${k} ${percent(after.kinds[k] - (before.kinds[k] || 0))}`);
  return `${percent(after.ticks - before.ticks)} (${kinds.join(', ')}; ${(frames / seconds).toFixed(1)} frames a second)`;
}

async function main() {
  const native = t.nativeTour();
  const browser = await puppeteer.launch({executablePath: t.kChromium, headless: true,
                                          args: ['--no-sandbox', '--disable-gpu', '--mute-audio']});
  const server = await t.serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    // Space ends the intro (and starts the sound). A fresh page has no settings file, so
    // the music plays; the options screen's music item stops it (F3 in the main menu only
    // flips the setting), and Esc goes back to the main menu.
    const musicOff = ['Space', 'ArrowUp', 'ArrowUp', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter', 'Escape'];
    // A first visit registers the service worker and fills its cache: not measured.
    const warm = await t.openPage(browser, origin, '', []);
    await t.until(warm.page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
    await t.pause(2000);
    await warm.context.close();
    console.log(`idle main menu over ${seconds} s, all of Chromium's processes:`);
    console.log(`  music off: ${await idleShare(browser, origin, musicOff)}`);
    console.log(`  music on:  ${await idleShare(browser, origin, ['Space'])}`);
    console.log(`  no sound (PC_AUDIO=0, as the native measure): ${await idleShare(browser, origin, ['Space'], '?PC_AUDIO=0')}`);

    server.sent = 0;
    const {context, page} = await t.openPage(browser, origin, '', []);
    await t.until(page, () => window.korvanda && window.korvanda.state.framesDrawn > 0, 30000);
    const first = await page.evaluate(() => window.korvanda.state.firstFrameAt);
    await t.pause(1000);
    console.log(`downloaded: ${server.sent} bytes (${await page.evaluate(() => performance.getEntriesByType('resource')
      .map((e) => e.name.split('/').pop() + ' ' + e.encodedBodySize).join(', '))})`);
    console.log(`first frame: ${first.toFixed(0)} ms after the page was asked for`);
    const {waitForScreen} = t.screens(page, native);
    const keyAt = Date.now();
    await page.keyboard.press('Space');
    await waitForScreen(t.kMainMenuShot, 'measure-main-menu', 20000, 20);
    console.log(`main menu: ${Date.now() - keyAt} ms after a key that cuts the intro short`);
    await t.pause(1500);
    // Key to frame: from the key event to the first animation frame after the picture changed.
    const latencies = [];
    for (const key of ['ArrowDown', 'ArrowUp', 'ArrowDown', 'ArrowUp', 'ArrowDown', 'ArrowUp', 'ArrowDown', 'ArrowUp']) {
      await page.evaluate(() => {
        window.measured = new Promise((resolve) => {
          window.addEventListener('keydown', (e) => {
            const at = e.timeStamp, frames = window.korvanda.state.framesDrawn;
            const look = () => {
              if (window.korvanda.state.framesDrawn > frames) requestAnimationFrame(() => resolve(performance.now() - at));
              else requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
          }, {once: true, capture: true});
        });
      });
      await page.keyboard.press(key);
      latencies.push(await page.evaluate(() => window.measured));
      await t.pause(400);
    }
    latencies.sort((a, b) => a - b);
    console.log(`key to frame: median ${latencies[latencies.length >> 1].toFixed(1)} ms, ` +
                `most ${latencies[latencies.length - 1].toFixed(1)} ms (${latencies.length} keys)`);
    await t.pause(2000);
    const audio = await page.evaluate(() => window.korvanda.audioLatency());
    const state = await page.evaluate(() => window.korvanda.state);
    console.log(`audio: ${(1000 * (audio.queued + audio.base + audio.output)).toFixed(1)} ms (ring ${(1000 * audio.queued).toFixed(1)}, ` +
                `context ${(1000 * audio.base).toFixed(1)}, output ${(1000 * audio.output).toFixed(1)}); ` +
                `${state.audioUnderruns} times ran dry, ${state.audioGaps} blocks filled with silence`);
    // The main thread busy for 100 ms, five times: does the sound run dry?
    const sound = () => page.evaluate(() => [window.korvanda.state.audioUnderruns, window.korvanda.state.audioGaps]);
    const [dryBefore, gapsBefore] = await sound();
    for (let i = 0; i < 5; ++i) {
      await page.evaluate(() => { const end = performance.now() + 100; while (performance.now() < end); });
      await t.pause(500);
    }
    const [dryAfter, gapsAfter] = await sound();
    console.log(`main thread busy 100 ms five times: the sound ran dry ${dryAfter - dryBefore} times, ` +
                `${gapsAfter - gapsBefore} blocks filled with silence`);
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
