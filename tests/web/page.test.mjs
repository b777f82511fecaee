// The web page in a real browser, headless, drawing WebGL 2 in software and
// driven by puppeteer-core: Debian's Chromium or Debian's Firefox ESR (see
// browsers.mjs for how each is started). The page is served from a static
// server on 127.0.0.1 that this test starts.
//
//   QV_WEB_ENGINE=chromium|firefox QV_WEB_PAGE=<page folder> QV_WEB_OUTPUT=<folder> \
//     node --test tests/web/page.test.mjs
//
// QV_GREETING_PROGRAM is the native build's quorvane-greeting, whose page of a
// greeting the link's is compared with (ctest sets it).
//
// The page folder defaults to build-web/quorvane-web. Frames that do not match,
// and the screenshot taken 3 s in, are written to QV_WEB_OUTPUT (by default the
// folder above the page's) to be looked at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { PNG } from 'pngjs';

import { engines, startServer } from './browsers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..', '..');
const pageFolder = path.resolve(process.env.QV_WEB_PAGE ?? path.join(source, 'build-web', 'quorvane-web'));
const outputFolder = path.resolve(process.env.QV_WEB_OUTPUT ?? path.dirname(pageFolder));
const engineName = process.env.QV_WEB_ENGINE ?? 'chromium';

const kTitle = 'Happy Birthday Glimmerax!';
const kClient = { width: 810, height: 610 };
const kBackBuffer = { width: 713, height: 609 };
// As the native reference test: a frame matches when at most 1 % of its pixels
// differ by more than 8 levels in a channel.
const kToleranceLevels = 8;
const kToleranceShare = 0.01;
// The reference frames the native build keeps (record/ReferenceFrames.hpp),
// up to the main phase's first: the page plays every tick before the one asked
// for, about 30 a second in software WebGL, so the shells' frames (1098 and
// 1888) would take a minute and a half more in each engine. The native and
// Windows tests hold the show to those; the page runs the same code.
const kLastPageReferenceTick = 795;
const kReferenceTicks = fs.readdirSync(path.join(source, 'tests', 'reference'))
  .map((name) => /^tick-(\d{6})\.png$/.exec(name)).filter(Boolean).map((match) => Number(match[1]))
  .filter((tick) => tick <= kLastPageReferenceTick);
// The page gives up on a download after this long without data.
const kStallMs = 30000;
const kDesktop = { width: 1000, height: 800, deviceScaleFactor: 1 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- pixels
function readPng(file) {
  return PNG.sync.read(fs.readFileSync(file));
}

function writePng(file, width, height, rgba) {
  const png = new PNG({ width, height });
  rgba.copy ? rgba.copy(png.data) : png.data.set(rgba);
  fs.writeFileSync(file, PNG.sync.write(png));
}

function differingPixels(a, b, levels) {
  let count = 0;
  for (let i = 0; i + 3 < a.length && i + 3 < b.length; i += 4) {
    if (Math.abs(a[i] - b[i]) > levels || Math.abs(a[i + 1] - b[i + 1]) > levels ||
        Math.abs(a[i + 2] - b[i + 2]) > levels || Math.abs(a[i + 3] - b[i + 3]) > levels) {
      ++count;
    }
  }
  return count;
}

// What a frame of the logo phase shows in the canvas, counted as the Windows
// test counts its window: grey stars away from the logo and the text,
// fire-coloured pixels on the logo's band, per eighth of the logo's width. The
// logo's emitters cover x 22..697, y 270..379 of the back buffer, stretched.
// Counts are per 810 x 610 pixels, whatever size the canvas is shown at.
function logoCensus(rgba, width, height) {
  const sx = width / kBackBuffer.width;
  const sy = height / kBackBuffer.height;
  const logoLeft = Math.trunc(22 * sx), logoRight = Math.trunc(697 * sx);
  const logoTop = Math.trunc(230 * sy), logoBottom = Math.trunc(390 * sy);
  const textTop = Math.trunc((kBackBuffer.height - 80) * sy);
  const census = { stars: 0, starLevels: new Set(), flames: 0, flameSlices: new Array(8).fill(0) };
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const p = (y * width + x) * 4;
      const r = rgba[p], g = rgba[p + 1], b = rgba[p + 2];
      const onLogoBand = y >= logoTop && y < logoBottom;
      if (!onLogoBand && y < textTop && r === g && g === b && r >= 24) {
        ++census.stars;
        census.starLevels.add(r);
      }
      if (onLogoBand && x >= logoLeft && x < logoRight && r >= 128 && r >= g && g >= b && r - b >= 64) {
        ++census.flames;
        ++census.flameSlices[Math.trunc(((x - logoLeft) * 8) / (logoRight - logoLeft))];
      }
    }
  }
  const share = (kClient.width * kClient.height) / (width * height);
  census.stars = Math.round(census.stars * share);
  census.flames = Math.round(census.flames * share);
  census.flameSlices = census.flameSlices.map((n) => Math.round(n * share));
  return census;
}

const engine = engines[engineName];
if (!engine) {
  console.error(`page.test: no engine ${engineName} (chromium or firefox)`);
  process.exit(2);
}

async function openPage(browser, url, { viewport = kDesktop, withoutWebGl2 = false, audioWaitsForGesture = false,
  countAnimationFrames = false, watchLoadingLine = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const console = [];
  page.on('console', (m) => console.push(m.text()));
  page.on('pageerror', (e) => console.push(`page error: ${e.message}`));
  if (withoutWebGl2) {
    // A browser without WebGL 2: the canvas gives no such context.
    await page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    });
  }
  if (audioWaitsForGesture) {
    // Headless browsers may let audio start without a gesture; a browser in
    // front of a user does not. Here every audio context starts suspended.
    await page.evaluateOnNewDocument(() => {
      const Original = window.AudioContext;
      window.AudioContext = function (...args) {
        const context = new Original(...args);
        context.suspend();
        return context;
      };
      window.AudioContext.prototype = Original.prototype;
    });
  }
  if (watchLoadingLine) {
    // Every state of the loading line, as it changes (the page may be too busy
    // starting the program to be asked in between).
    await page.evaluateOnNewDocument(() => {
      window.loadingLineSeen = [];
      document.addEventListener('DOMContentLoaded', () => {
        const line = document.getElementById('loading');
        const note = () => {
          const now = { shown: !line.hidden, text: line.textContent.trim().replace(/\s+/g, ' '),
            unknown: line.classList.contains('unknown') };
          const last = window.loadingLineSeen.at(-1);
          if (!last || JSON.stringify(last) !== JSON.stringify(now)) window.loadingLineSeen.push(now);
        };
        note();
        new MutationObserver(note).observe(line, { attributes: true, childList: true, characterData: true, subtree: true });
      });
    });
  }
  if (countAnimationFrames) {
    await page.evaluateOnNewDocument(() => {
      const request = window.requestAnimationFrame.bind(window);
      window.animationFramesAsked = 0;
      window.requestAnimationFrame = (callback) => {
        window.animationFramesAsked += 1;
        return request(callback);
      };
    });
  }
  await page.goto(url, { waitUntil: 'load' });
  return { page, console };
}

// Waits for `condition` in the page, or for the page's message where that is
// not what is waited for; a time-out tells the page's state and console.
async function waitForState(page, condition, timeout, console, ...args) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 100 }, ...args);
  } catch (error) {
    const state = await page.evaluate(() => JSON.stringify(document.body.dataset)).catch(() => '?');
    throw new Error(`${error.message}; page state ${state}; console:\n${console.join('\n')}`);
  }
}

async function waitForFirstFrame(page, console) {
  await waitForState(page, () => document.body.dataset.firstFrameMs !== undefined ||
    document.body.dataset.show === 'message', 90000, console);
  const shown = await page.evaluate(() => document.body.dataset.show);
  assert.equal(shown, 'running', `no first frame: the page shows its message; console:\n${console.join('\n')}`);
}

// The device's back buffer, read in the page; alpha made opaque as the
// recorder hands its frames out (the window shows colour only).
async function backBuffer(page) {
  const frame = await page.evaluate(() => {
    const read = Module.readBackBuffer();
    if (read === null) return null;
    let binary = '';
    for (let i = 0; i < read.rgba.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, read.rgba.subarray(i, i + 0x8000));
    }
    return { width: read.width, height: read.height, base64: btoa(binary) };
  });
  if (frame === null) return null;
  const rgba = Buffer.from(frame.base64, 'base64');
  for (let i = 3; i < rgba.length; i += 4) rgba[i] = 255;
  return { width: frame.width, height: frame.height, rgba };
}

// The page opened at `url` with ?tick=N (before any fragment): the frame of
// tick N, and the loop's counts when it stopped and a second later.
async function frameAtTick(browser, url, tick) {
  const address = new URL(url);
  address.searchParams.set('tick', String(tick));
  const { page, console } = await openPage(browser, address.href, { countAnimationFrames: true });
  try {
    await waitForState(page, (t) => document.body.dataset.stoppedTick === String(t), 300000, console, tick);
    const counts = () => page.evaluate(() => [Module.framesDrawn, window.animationFramesAsked]);
    const atStop = await counts();
    await sleep(1000);
    const afterStop = { atStop, later: await counts() };
    return { frame: await backBuffer(page), afterStop, title: await page.title() };
  } finally {
    await page.close();
  }
}

// Where the canvas lies in the viewport, its drawing buffer, and how far the
// page could scroll.
async function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const scroller = document.scrollingElement;
    return {
      left: box.left, top: box.top, width: box.width, height: box.height,
      bufferWidth: canvas.width, bufferHeight: canvas.height,
      viewportWidth: window.innerWidth, viewportHeight: window.innerHeight,
      scrollWidth: scroller.scrollWidth, scrollHeight: scroller.scrollHeight,
      scrollX: window.scrollX, scrollY: window.scrollY, zoom: window.visualViewport?.scale ?? 1,
    };
  });
}

// The show fills the viewport with its shape: the largest 810 : 610 box that
// fits, centred, whole, with nothing to scroll; its drawing buffer unchanged.
function assertFillsViewport(shown) {
  const fit = Math.min(shown.viewportWidth / kClient.width, shown.viewportHeight / kClient.height);
  const where = JSON.stringify(shown);
  assert.ok(Math.abs(shown.width - kClient.width * fit) <= 1, `canvas width ${shown.width}, not ${kClient.width * fit}: ${where}`);
  assert.ok(Math.abs(shown.height - kClient.height * fit) <= 1, `canvas height ${shown.height}, not ${kClient.height * fit}: ${where}`);
  assert.ok(Math.abs(shown.left - (shown.viewportWidth - shown.width) / 2) <= 1, `not centred across: ${where}`);
  assert.ok(Math.abs(shown.top - (shown.viewportHeight - shown.height) / 2) <= 1, `not centred down: ${where}`);
  assert.ok(shown.left >= -0.5 && shown.top >= -0.5 && shown.left + shown.width <= shown.viewportWidth + 0.5 &&
    shown.top + shown.height <= shown.viewportHeight + 0.5, `cropped: ${where}`);
  assert.ok(shown.scrollWidth <= shown.viewportWidth && shown.scrollHeight <= shown.viewportHeight,
    `the page scrolls: ${where}`);
  assert.deepEqual([shown.bufferWidth, shown.bufferHeight], [kClient.width, kClient.height]);
}

const hintOf = (page) => page.$eval('#hint', (h) => (getComputedStyle(h).display !== 'none' ? h.textContent : null));
const audioState = (page) => page.evaluate(() => Module.audioContext?.state ?? null);

// ---
if (!fs.existsSync(path.join(pageFolder, 'index.html'))) {
  console.error(`page.test: no page in ${pageFolder}: build it with make web`);
  process.exit(2);
}

// make.html's form filled as a person leaves it (each field set, with its input
// event), without typing every key; as many line fields as lines.
async function fillGreeting(page, { name, caption = '', lines = [] }) {
  await page.evaluate((name, caption, lines) => {
    const add = document.getElementById('add-line');
    while (document.querySelectorAll('#line-list input.line').length < lines.length) add.click();
    const set = (field, value) => {
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    set(document.getElementById('name'), name);
    set(document.getElementById('caption'), caption);
    document.querySelectorAll('#line-list input.line').forEach((field, i) => set(field, lines[i] ?? ''));
  }, name, caption, lines);
  return page.$eval('#link', (l) => l.value);
}

// The native quorvane-greeting, whose pages the web page's greetings are compared with (ctest sets it).
function greetingProgram() {
  const program = process.env.QV_GREETING_PROGRAM;
  assert.ok(program && fs.existsSync(program), `QV_GREETING_PROGRAM (${program}) is not the native quorvane-greeting`);
  return program;
}

// The engine launched and the page served for the cases of one group.
function useBrowser() {
  const use = {};
  before(async () => {
    use.session = await engine.launch();
    use.browser = use.session.browser;
    use.served = await startServer(pageFolder);
    use.url = use.served.url;
  });
  after(async () => {
    await use.session?.close();
    use.served?.close();
  });
  return use;
}

describe(`the show as a web page in ${engineName}`, () => {
  const use = useBrowser();

  test('opens with its title, fills the window, draws stars and the burning logo, and the music waits for a click',
    async () => {
      const { page, console } = await openPage(use.browser, use.url, { audioWaitsForGesture: true });
      await waitForFirstFrame(page, console);
      const startedAt = Date.now();

      assert.equal(await page.title(), kTitle);
      assertFillsViewport(await layout(page));
      assert.equal(await page.$eval('#loading', (l) => getComputedStyle(l).display), 'none',
        'the loading line stays after the first frame');

      // Browsers start the audio only after a gesture: until then the hint shows.
      await waitForState(page, () => Module.audioContext?.state === 'suspended', 10000, console);
      assert.equal(await hintOf(page), 'Click or press a key to turn the music on');

      await sleep(Math.max(0, 3000 - (Date.now() - startedAt)));
      const shot = PNG.sync.read(Buffer.from(await (await page.$('#canvas')).screenshot({ type: 'png' })));
      writePng(path.join(outputFolder, `web-page-3s-${engineName}.png`), shot.width, shot.height, shot.data);
      const census = logoCensus(shot.data, shot.width, shot.height);
      assert.ok(census.stars >= 200, `too few stars: ${census.stars}`);
      assert.ok(census.starLevels.size >= 3, `the three layers of stars are not there: ${[...census.starLevels]}`);
      assert.ok(census.flames >= 10000, `the logo is not burning: ${census.flames} fire pixels`);
      census.flameSlices.forEach((flames, slice) => {
        assert.ok(flames >= 300, `no fire on eighth ${slice} of the logo (${flames} pixels)`);
      });

      await page.mouse.click(400, 300);
      await waitForState(page, () => Module.audioContext.state === 'running', 10000, console);
      assert.equal(await hintOf(page), null, 'the hint stays after the music started');
      assert.equal(await page.evaluate(() => document.body.dataset.show), 'running');
      await page.close();
    });

  test('a key starts the music too', async () => {
    const { page, console } = await openPage(use.browser, use.url, { audioWaitsForGesture: true });
    await waitForFirstFrame(page, console);
    await waitForState(page, () => Module.audioContext?.state === 'suspended', 10000, console);
    await page.keyboard.press('m');
    await waitForState(page, () => Module.audioContext.state === 'running', 10000, console);
    assert.equal(await hintOf(page), null);
    await page.close();
  });

  test('a large screen shows the show larger, with its shape', async () => {
    const { page, console } = await openPage(use.browser, use.url,
      { viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 } });
    await waitForFirstFrame(page, console);
    const shown = await layout(page);
    assertFillsViewport(shown);
    assert.ok(shown.width > kClient.width && shown.height > kClient.height, `not larger: ${JSON.stringify(shown)}`);
    assert.equal(shown.height, 1080);
    await page.close();
  });

  test('F, the button and a double-click put the page full screen and take it back', async () => {
    const { page, console } = await openPage(use.browser, use.url);
    await waitForFirstFrame(page, console);
    const fullscreen = () => page.evaluate(() => [document.fullscreenElement !== null, document.body.dataset.fullscreen]);
    assert.equal(await page.$eval('#fullscreen', (b) => getComputedStyle(b).display !== 'none'), true,
      'no full-screen button');
    await page.keyboard.press('f');
    await waitForState(page, () => document.body.dataset.fullscreen === 'on', 10000, console);
    assert.deepEqual(await fullscreen(), [true, 'on']);
    assertFillsViewport(await layout(page));
    await page.keyboard.press('f');
    await waitForState(page, () => document.body.dataset.fullscreen === 'off', 10000, console);
    await page.click('#fullscreen');
    await waitForState(page, () => document.body.dataset.fullscreen === 'on', 10000, console);
    await page.click('#fullscreen');
    await waitForState(page, () => document.body.dataset.fullscreen === 'off', 10000, console);
    assert.deepEqual(await fullscreen(), [false, 'off']);
    await page.mouse.click(500, 400, { count: 2 });
    await waitForState(page, () => document.body.dataset.fullscreen === 'on', 10000, console);
    await page.mouse.click(500, 400, { count: 2 });
    await waitForState(page, () => document.body.dataset.fullscreen === 'off', 10000, console);
    await page.close();
  });

  test('a browser without full screen offers no button, and F does nothing', async () => {
    const page = await use.browser.newPage();
    await page.evaluateOnNewDocument(() => {
      for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) {
        Object.defineProperty(Document.prototype, name, { get: () => false });
      }
    });
    await page.goto(use.url, { waitUntil: 'load' });
    assert.equal(await page.$eval('#fullscreen', (b) => getComputedStyle(b).display), 'none');
    await page.keyboard.press('f');
    await sleep(500);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    await page.close();
  });

  // A slow server: the line tells how far the download is (bytes of the total,
  // or a moving bar where the server gives no length) and goes at the first frame.
  const loadingCases = [
    { name: 'with lengths', answers: { 'quorvane.wasm': { bytesPerSecond: 1 << 20 } }, known: true },
    { name: 'without lengths', answers: { 'quorvane.wasm': { bytesPerSecond: 1 << 20, noLength: true } }, known: false },
  ];
  for (const c of loadingCases) {
    test(`the loading line tells the download's progress ${c.name} and goes at the first frame`, async () => {
      const slow = await startServer(pageFolder, c.answers);
      try {
        const { page, console } = await openPage(use.browser, slow.url, { watchLoadingLine: true });
        await waitForFirstFrame(page, console);
        const seen = await page.evaluate(() => window.loadingLineSeen);
        const shown = JSON.stringify(seen, null, 1);
        // Until every answer has come, the total is not known yet.
        const downloading = seen.filter((s) => s.shown && s.text.startsWith('Loading'));
        const withTotal = downloading.filter((s) => / of /.test(s.text));
        const progress = c.known ? withTotal : downloading;
        assert.ok(progress.length >= 3, `the progress was told ${progress.length} times: ${shown}`);
        assert.equal(withTotal.length > 0, c.known, shown);
        const pattern = /^Loading the program and the media: (\d+\.\d) MB(?: of (\d+\.\d) MB)?$/;
        for (const s of downloading) {
          const match = s.text.match(pattern);
          assert.ok(match, `"${s.text}" is not a progress line`);
          // A moving bar where the total is not known; a filling one where it is.
          assert.equal(s.unknown, match[2] === undefined, JSON.stringify(s));
          if (match[2] !== undefined) assert.ok(Number(match[1]) <= Number(match[2]), s.text);
        }
        assert.ok(new Set(progress.map((s) => s.text)).size >= 2, `the progress did not move: ${shown}`);
        const starting = seen.findIndex((s) => s.shown && s.text === 'Starting the show');
        assert.ok(starting > seen.indexOf(downloading.at(-1)), `no line while the show starts after the download: ${shown}`);
        assert.equal(seen.at(-1).shown, false, `the line stays: ${shown}`);
        await page.close();
      } finally {
        slow.close();
      }
    });
  }

  // The loop's own counts (the frame timer's frames and ticks): a hidden page
  // runs neither; shown again, the ticks follow the time since it was shown,
  // without catching up the hidden seconds.
  test('a hidden page draws no frames and runs no ticks; shown again it goes on where it stopped', async () => {
    const { page, console } = await openPage(use.browser, use.url);
    await waitForFirstFrame(page, console);
    // The first ticks follow the first frames; a busy machine may draw a few
    // frames before the first tick is due.
    await waitForState(page, () => Module.loopCounts().ticks >= 10, 20000, console);
    await page.evaluate(() => document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') window.shownAt = performance.now();
    }));
    const counts = () => page.evaluate(() => Module.loopCounts());
    const other = await use.browser.newPage();
    await other.bringToFront();
    await waitForState(page, () => document.visibilityState === 'hidden', 10000, console);
    const hidden = await counts();
    assert.ok(hidden.frames > 0 && hidden.ticks > 0, JSON.stringify(hidden));
    await sleep(2000);
    assert.deepEqual(await counts(), hidden, 'the show went on while the page was hidden');
    await other.close();
    await page.bringToFront();
    await waitForState(page, (n) => document.visibilityState === 'visible' && Module.loopCounts().frames >= n + 2,
      20000, console, hidden.frames);
    const shown = await page.evaluate(() => ({ ...Module.loopCounts(), seconds: (performance.now() - window.shownAt) / 1000 }));
    const ticks = shown.ticks - hidden.ticks;
    assert.ok(ticks <= 60 * shown.seconds + 2,
      `${ticks} ticks in the ${shown.seconds.toFixed(2)} s since the page was shown: the hidden time was caught up`);
    await page.close();
  });

  for (const tick of kReferenceTicks) {
    test(`?tick=${tick} draws the reference frame of tick ${tick} and no frame after it`, async (t) => {
      const { frame, afterStop } = await frameAtTick(use.browser, use.url, tick);
      assert.deepEqual(afterStop.later, afterStop.atStop, 'the loop went on after the stop tick');
      assert.ok(frame !== null, 'the page has no back buffer to read');
      assert.deepEqual([frame.width, frame.height], [kBackBuffer.width, kBackBuffer.height]);

      const name = `tick-${String(tick).padStart(6, '0')}.png`;
      const reference = readPng(path.join(source, 'tests', 'reference', name));
      assert.deepEqual([reference.width, reference.height], [kBackBuffer.width, kBackBuffer.height]);
      const pixels = kBackBuffer.width * kBackBuffer.height;
      const differing = differingPixels(frame.rgba, reference.data, kToleranceLevels);
      t.diagnostic(`${differing} of ${pixels} pixels differ by more than ${kToleranceLevels} levels`);
      if (differing > kToleranceShare * pixels) {
        const actual = path.join(outputFolder, `web-actual-${engineName}-${name}`);
        writePng(actual, frame.width, frame.height, frame.rgba);
        assert.fail(`${differing} of ${pixels} pixels differ by more than ${kToleranceLevels} levels from ` +
          `tests/reference/${name}; the frame drawn is in ${actual}`);
      }
    });
  }
});

// A phone: 390 x 844 CSS pixels at three device pixels each, touch only, held
// upright and sideways.
describe(`the show on a phone in ${engineName}`, { skip: engine.phone ? false : `${engineName} does not emulate phones` }, () => {
  const use = useBrowser();

  const phones = [
    { name: 'upright', width: 390, height: 844 },
    { name: 'sideways', width: 844, height: 390 },
  ];
  for (const phone of phones) {
    test(`held ${phone.name} the whole show is on the screen, and a tap starts the music without moving the page`, async () => {
      const viewport = { width: phone.width, height: phone.height, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
        isLandscape: phone.width > phone.height };
      const { page, console } = await openPage(use.browser, use.url, { viewport, audioWaitsForGesture: true });
      await waitForFirstFrame(page, console);
      assertFillsViewport(await layout(page));
      await waitForState(page, () => Module.audioContext?.state === 'suspended', 10000, console);
      assert.equal(await hintOf(page), 'Tap to turn the music on');

      // A swipe and a double tap move nothing; a tap starts the music.
      const centre = { x: phone.width / 2, y: phone.height / 2 };
      const client = await page.createCDPSession();
      const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      await touch('touchStart', [centre]);
      for (let step = 1; step <= 5; ++step) await touch('touchMove', [{ x: centre.x - 40 * step, y: centre.y - 40 * step }]);
      await touch('touchEnd', []);
      await page.touchscreen.tap(centre.x, centre.y);
      await page.touchscreen.tap(centre.x, centre.y);
      await waitForState(page, () => Module.audioContext.state === 'running', 10000, console);
      await sleep(500);
      const shown = await layout(page);
      assertFillsViewport(shown);
      assert.deepEqual([shown.scrollX, shown.scrollY, shown.zoom], [0, 0, 1], 'the page moved under the touches');
      assert.equal(await hintOf(page), null);
      await page.close();
    });
  }
});

// A greeting sent as a link: typed into make.html, opened from the link it
// gives, and drawn as quorvane-greeting draws the same greeting; a link that
// is damaged or asks for what the show cannot draw ends in the show's message.
describe(`a greeting sent as a link in ${engineName}`, () => {
  const use = useBrowser();
  const greeting = { name: 'Zoë', caption: 'Sto lat, Zoë!', lines: ['Wszystkiego najlepszego', 'Χρόνια πολλά, Зоя'],
    top: '#ffd700', bottom: '#1e90ff' };
  // A frame of the logo phase with the greeting under way at the bottom.
  const kLogoTick = 360;
  // The name burning at full strength and the first line coming in: a frame
  // the page reaches in a third of the time (the page plays the ticks before
  // it as they come, about 30 a second in software WebGL).
  const kBurningTick = 120;

  // The fragment as greeting/GreetingLink.hpp writes it, for links the form
  // would not give.
  const fragmentOf = (text) => 'greeting=1.' + Buffer.from(text, 'utf8').toString('base64url');

  test("make.html's link opens the greeting, drawn as quorvane-greeting draws it", async (t) => {
    const program = greetingProgram();

    const { page, console } = await openPage(use.browser, new URL('make.html', use.url).href);
    await waitForState(page, () => document.body.dataset.ready === 'yes', 10000, console);
    await page.type('#name', greeting.name);
    await page.type('#caption', greeting.caption);
    await page.type('#line-list li:nth-child(1) input', greeting.lines[0]);
    await page.click('#add-line');
    await page.type('#line-list li:nth-child(2) input', greeting.lines[1]);
    await page.evaluate((top, bottom) => {
      for (const [id, value] of [['top', top], ['bottom', bottom]]) {
        const field = document.getElementById(id);
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, greeting.top, greeting.bottom);
    // The preview plays the link once typing pauses.
    await waitForState(page, () => document.body.dataset.preview === 'running' &&
      document.getElementById('preview').src.endsWith(document.body.dataset.fragment), 120000, console);
    assert.equal(await page.$eval('#problem', (p) => p.hidden), true);
    const link = await page.$eval('#link', (l) => l.value);
    assert.ok(link.startsWith(`${use.url}#greeting=1.`), link);
    assert.ok(link.length <= 2000, `${link.length} characters`);
    assert.match(await page.$eval('#length', (l) => l.textContent), new RegExp(`^${link.length} characters\\.$`));
    await page.close();

    // Opened, it plays with the caption as the page's title.
    const opened = await openPage(use.browser, link);
    await waitForFirstFrame(opened.page, opened.console);
    assert.equal(await opened.page.title(), greeting.caption);
    await opened.page.close();

    // The same greeting made by quorvane-greeting into a page of its own.
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-link-'));
    try {
      const made = path.join(scratch, 'page');
      execFileSync(program, ['--name', greeting.name, '--caption', greeting.caption, '--line', greeting.lines[0],
        '--line', greeting.lines[1], '--colours', `${greeting.top},${greeting.bottom}`, '--web', made]);
      const madeServer = await startServer(made);
      let fromProgram;
      try {
        fromProgram = await frameAtTick(use.browser, madeServer.url, kLogoTick);
      } finally {
        madeServer.close();
      }
      const fromLink = await frameAtTick(use.browser, link, kLogoTick);
      assert.equal(fromLink.title, greeting.caption);
      assert.equal(fromProgram.title, greeting.caption);

      const pixels = kBackBuffer.width * kBackBuffer.height;
      const differing = differingPixels(fromLink.frame.rgba, fromProgram.frame.rgba, kToleranceLevels);
      const name = `tick-${String(kLogoTick).padStart(6, '0')}.png`;
      const unlikeDefault = differingPixels(fromLink.frame.rgba, readPng(path.join(source, 'tests', 'reference', name)).data,
        kToleranceLevels);
      t.diagnostic(`${differing} pixels differ from quorvane-greeting's page, ${unlikeDefault} from the show's own`);
      if (differing > kToleranceShare * pixels || unlikeDefault < 0.05 * pixels) {
        for (const [whose, shot] of [['link', fromLink], ['program', fromProgram]]) {
          writePng(path.join(outputFolder, `web-greeting-${whose}-${engineName}.png`), shot.frame.width, shot.frame.height,
            shot.frame.rgba);
        }
      }
      assert.ok(differing <= kToleranceShare * pixels,
        `the link's greeting is not the one quorvane-greeting makes: ${differing} of ${pixels} pixels differ`);
      assert.ok(unlikeDefault >= 0.05 * pixels, `the link's frame is the show's own greeting (${unlikeDefault} pixels differ)`);
    } finally {
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });

  // Greetings in every script, as links: each plays as the page quorvane-greeting
  // makes for it, drawn from the same records (the renderer lays them out from
  // the faces' slices the link fetches).
  const scripts = [
    { name: 'Latin typed decomposed', greeting: ['Zoe\u0308', 'Wszystkiego najlepszego'] },
    { name: 'Vietnamese', greeting: ['Nguyễn', 'Chúc mừng sinh nhật'] },
    { name: 'Arabic', greeting: ['ليلى', 'عيد ميلاد سعيد'] },
    { name: 'Hebrew', greeting: ['נועה', 'יום הולדת שמח'] },
    { name: 'Devanagari', greeting: ['प्रिया', 'जन्मदिन मुबारक'] },
    { name: 'Thai', greeting: ['สมชาย', 'สุขสันต์วันเกิด'] },
    { name: 'Chinese', greeting: ['李娜', '生日快乐', '祝你幸福', '身体健康', '万事如意'] },
    { name: 'Japanese', greeting: ['さくら', 'お誕生日おめでとう'] },
    { name: 'Korean', greeting: ['지민', '생일 축하해요'] },
    { name: 'Latin and Arabic in one line', greeting: ['Adam', 'Happy birthday عيد ميلاد سعيد'] },
  ];
  test('greetings in every script play from their links as quorvane-greeting makes them', async (t) => {
    const program = greetingProgram();
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-scripts-'));
    const pages = await startServer(scratch);
    try {
      for (const [index, c] of scripts.entries()) {
        await t.test(c.name, async (t) => {
          const [name, ...lines] = c.greeting;
          execFileSync(program, ['--name', name, ...lines.flatMap((line) => ['--line', line]), '--web',
            path.join(scratch, String(index))]);
          const fragment = fragmentOf(`C742FE360243${lines.length}\n${name}\n\n${lines.map((l) => l + '\n').join('')}`);
          const fromLink = await frameAtTick(use.browser, `${use.url}#${fragment}`, kBurningTick);
          const fromProgram = await frameAtTick(use.browser, `${pages.url}${index}/`, kBurningTick);
          const differing = differingPixels(fromLink.frame.rgba, fromProgram.frame.rgba, kToleranceLevels);
          t.diagnostic(`${differing} pixels differ`);
          const pixels = kBackBuffer.width * kBackBuffer.height;
          if (differing > kToleranceShare * pixels) {
            for (const [whose, shot] of [['link', fromLink], ['program', fromProgram]]) {
              writePng(path.join(outputFolder, `web-script-${index}-${whose}-${engineName}.png`), shot.frame.width,
                shot.frame.height, shot.frame.rgba);
            }
          }
          assert.ok(differing <= kToleranceShare * pixels,
            `the link's ${c.name} greeting is not the one quorvane-greeting makes: ${differing} of ${pixels} pixels differ`);
          assert.equal(fromLink.title, fromProgram.title);
        });
      }
    } finally {
      pages.close();
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });

  const bad = [
    { name: 'a damaged link', fragment: 'greeting=1.Wk9F@', text: /^The link's greeting is damaged: character 5 of its data is '@'/ },
    { name: 'a link cut short', fragment: fragmentOf('FFD7001E90FF2\nZoë\n\nSto lat\n').slice(0, -6),
      text: /^The link's greeting is cut short: / },
    { name: 'a link of a later version', fragment: 'greeting=2.abc', text: /^The link's greeting has version 2, / },
    { name: 'a name of characters no face has', fragment: fragmentOf('FFD7001E90FF0\nதமிழ்\n\n'),
      text: /^The link's name: character U\+0BA4 'த' at character 1 is in none of the greeting's faces$/ },
    { name: 'a blank name', fragment: fragmentOf('FFD7001E90FF0\n   \n\n'), text: /^The link's name: is blank$/ },
  ];
  for (const c of bad) {
    test(`${c.name} shows the show's message saying what is wrong`, async () => {
      const { page, console } = await openPage(use.browser, `${use.url}#${c.fragment}`);
      await waitForState(page, () => document.body.dataset.show === 'message', 120000, console);
      const text = await page.$eval('#message', (m) => m.lastChild.textContent);
      assert.match(text, c.text);
      assert.equal(await page.evaluate(() => document.body.dataset.firstFrameMs), undefined);
      await page.close();
    });
  }
});

// A greeting saved as one HTML file and opened from disk, as a double-click
// opens it: made by quorvane-greeting --html, and by make.html's "Save as one
// file" from its preview. Each plays as the page quorvane-greeting --web makes,
// with its music after the first click.
describe(`a greeting as one file in ${engineName}`, () => {
  const use = useBrowser();
  // The name burning at full strength and the first line coming in.
  const kTick = 120;
  const cases = [
    { name: 'a Latin greeting', greeting: ['Zoë', 'Wszystkiego najlepszego', 'Χρόνια πολλά'] },
    { name: 'a Chinese greeting', greeting: ['李娜', '生日快乐', '祝你幸福', '身体健康', '万事如意'] },
  ];

  // make.html's saved file: the anchor it clicks is read instead of downloaded.
  async function savedFromMaker(greeting) {
    const page = await use.browser.newPage();
    await page.setViewport(kDesktop);
    const console = [];
    page.on('console', (m) => console.push(m.text()));
    await page.evaluateOnNewDocument(() => {
      HTMLAnchorElement.prototype.click = function () {
        if (!this.download) return;
        const name = this.download;
        fetch(this.href).then((r) => r.text()).then((text) => { window.savedFile = { name, text }; });
      };
    });
    try {
      await page.goto(new URL('make.html', use.url).href, { waitUntil: 'load' });
      await waitForState(page, () => document.body.dataset.ready === 'yes', 10000, console);
      await fillGreeting(page, greeting);
      await waitForState(page, () => !document.getElementById('save').disabled, 120000, console);
      await page.click('#save');
      await waitForState(page, () => window.savedFile !== undefined || document.body.dataset.saved === 'failed', 60000,
        console);
      const saved = await page.evaluate(() => ({ ...window.savedFile, state: document.body.dataset.saved }));
      assert.notEqual(saved.state, 'failed', await page.$eval('#save-note', (n) => n.textContent));
      return saved;
    } finally {
      await page.close();
    }
  }

  test('files from quorvane-greeting --html and from make.html play from disk as the hosted page', async (t) => {
    const program = greetingProgram();
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-one-file-'));
    const pages = await startServer(scratch);
    try {
      for (const [index, c] of cases.entries()) {
        await t.test(c.name, async (t) => {
          const [name, ...lines] = c.greeting;
          const file = path.join(scratch, `${index}.html`);
          execFileSync(program, ['--name', name, ...lines.flatMap((line) => ['--line', line]), '--web',
            path.join(scratch, String(index)), '--html', file]);
          const saved = await savedFromMaker({ name, lines });
          assert.equal(saved.name, `${name}.html`);
          const savedFile = path.join(scratch, `${index}-saved.html`);
          fs.writeFileSync(savedFile, saved.text);
          t.diagnostic(`--html ${fs.statSync(file).size} bytes, saved by make.html ${fs.statSync(savedFile).size} bytes`);

          const hosted = await frameAtTick(use.browser, `${pages.url}${index}/`, kTick);
          const pixels = kBackBuffer.width * kBackBuffer.height;
          for (const [whose, made] of [['html', file], ['saved', savedFile]]) {
            const opened = await frameAtTick(use.browser, pathToFileURL(made).href, kTick);
            const differing = differingPixels(opened.frame.rgba, hosted.frame.rgba, kToleranceLevels);
            t.diagnostic(`${whose}: ${differing} pixels differ from the hosted page`);
            if (differing > kToleranceShare * pixels) {
              for (const [which, shot] of [[whose, opened], ['hosted', hosted]]) {
                writePng(path.join(outputFolder, `web-one-file-${index}-${which}-${engineName}.png`), shot.frame.width,
                  shot.frame.height, shot.frame.rgba);
              }
            }
            assert.ok(differing <= kToleranceShare * pixels,
              `${whose}: the file's greeting is not the hosted page's: ${differing} of ${pixels} pixels differ`);
            assert.equal(opened.title, hosted.title, whose);
          }

          // Opened from disk, its music waits for a click as on the page.
          const { page, console } = await openPage(use.browser, pathToFileURL(file).href, { audioWaitsForGesture: true });
          await waitForFirstFrame(page, console);
          await waitForState(page, () => Module.audioContext?.state === 'suspended', 10000, console);
          assert.equal(await hintOf(page), 'Click or press a key to turn the music on');
          await page.mouse.click(400, 300);
          await waitForState(page, () => Module.audioContext.state === 'running', 10000, console);
          assert.equal(await hintOf(page), null);
          await page.close();
        });
      }
    } finally {
      pages.close();
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
});

// make.html itself: its preview's word on the link, the preview loaded once per
// link, the program's limits and defaults, sharing or copying the link, and the
// link as a QR code that a phone's camera reads back (zbarimg here).
describe(`make.html in ${engineName}`, () => {
  const use = useBrowser();
  const fragmentOf = (text) => 'greeting=1.' + Buffer.from(text, 'utf8').toString('base64url');

  async function openMaker(url, options) {
    const opened = await openPage(use.browser, new URL('make.html', url).href, options);
    await waitForState(opened.page, () => document.body.dataset.ready === 'yes', 10000, opened.console);
    return opened;
  }


  // The page in the preview has started for the current link and shows what it
  // shows for good: its first frame or its message.
  const previewSettled = () => {
    const frame = document.getElementById('preview');
    const shown = frame.contentDocument?.body?.dataset.show;
    return frame.contentDocument !== window.earlierPreview && (shown === 'running' || shown === 'message') &&
      frame.contentWindow.location.hash.replace(/^#/, '') === document.body.dataset.fragment;
  };

  // A slow server keeps the earlier page in the frame for a while after the
  // link changes; what the form says under the preview must be the new link's,
  // from the first word on.
  const names = {
    'a name that plays': { name: 'Ada', shows: 'running' },
    'a name too long for the logo': { name: 'M'.repeat(40), shows: 'message',
      text: /^The link's name: 'M{40}' is too long for the logo: / },
    'a name with a control character': { name: 'Ad\u0007a', shows: 'message', text: /^The link's name: control character U\+0007/ },
  };
  const transitions = [
    ['a name that plays', 'a name too long for the logo'],
    ['a name too long for the logo', 'a name that plays'],
    ['a name too long for the logo', 'a name with a control character'],
  ];
  for (const [from, to] of transitions) {
    test(`the preview's word follows the link from ${from} to ${to}, however slow the server`, async () => {
      const slow = await startServer(pageFolder, { 'index.html': { delayMs: 500 } });
      try {
        const { page, console } = await openMaker(slow.url);
        const said = () => page.evaluate(() => ({ preview: document.body.dataset.preview,
          problem: document.getElementById('problem').hidden ? null : document.getElementById('problem').textContent }));
        const check = async (expected, seen) => {
          const now = await said();
          assert.equal(now.preview, expected.shows, `${JSON.stringify(now)}; seen: ${JSON.stringify(seen)}`);
          if (expected.text) assert.match(now.problem ?? '', expected.text);
          else assert.equal(now.problem, null, 'the problem line shows while the preview plays');
        };
        await fillGreeting(page, { name: names[from].name });
        await waitForState(page, previewSettled, 120000, console);
        await waitForState(page, (shows) => document.body.dataset.preview === shows, 10000, console, names[from].shows);
        await check(names[from]);

        // Every word the form says from the change on.
        await page.evaluate(() => {
          window.earlierPreview = document.getElementById('preview').contentDocument;
          window.previewSeen = [];
          const note = () => {
            const problem = document.getElementById('problem');
            window.previewSeen.push({ preview: document.body.dataset.preview, problem: problem.hidden ? null : problem.textContent });
          };
          new MutationObserver(note).observe(document.body, { attributes: true, attributeFilter: ['data-preview'] });
          new MutationObserver(note).observe(document.getElementById('problem'),
            { attributes: true, childList: true, characterData: true, subtree: true });
        });
        await fillGreeting(page, { name: names[to].name });
        await waitForState(page, previewSettled, 120000, console);
        // Time for a word from any page to arrive.
        await sleep(1000);
        const seen = await page.evaluate(() => window.previewSeen);
        await check(names[to], seen);
        for (const word of seen) {
          assert.ok(word.preview === 'loading' || word.preview === names[to].shows,
            `the form took the earlier page's word for the new link: ${JSON.stringify(seen)}`);
          if (word.problem !== null) assert.match(word.problem, names[to].text ?? /^$/, JSON.stringify(seen));
        }
        await page.close();
      } finally {
        slow.close();
      }
    });
  }

  test('a visit loads the preview once, and each new link once more', async () => {
    const counted = await startServer(pageFolder);
    try {
      const { page, console } = await openMaker(counted.url);
      const loads = () => ['index.html', 'quorvane.wasm'].map((name) => counted.requests.filter((r) => r === name).length);
      await waitForState(page, () => document.body.dataset.preview === 'running', 120000, console);
      // Past the pause after which a change reaches the preview.
      await sleep(2000);
      assert.deepEqual(loads(), [1, 1], `requests: ${counted.requests.join(', ')}`);
      await page.type('#name', 'Ada');
      await waitForState(page, previewSettled, 120000, console);
      await sleep(2000);
      assert.deepEqual(loads(), [2, 2], `requests: ${counted.requests.join(', ')}`);
      await page.close();
    } finally {
      counted.close();
    }
  });

  test("the form keeps the program's limits and defaults", async () => {
    const { page } = await openMaker(use.url);
    await page.type('#name', 'Ada');
    // A name alone: colours and the number of lines, the name, no caption, no lines.
    const alone = await page.evaluate(() => document.body.dataset.fragment);
    assert.equal(alone, fragmentOf('C742FE3602430\nAda\n\n'));
    // The defaults the fields show, typed in, are still the name alone.
    const shown = await page.evaluate(() => ({ caption: document.getElementById('caption').placeholder,
      lines: [...document.querySelectorAll('#line-list input.line')].map((l) => l.placeholder) }));
    assert.equal(shown.lines.length, 2, JSON.stringify(shown));
    await page.type('#caption', shown.caption);
    for (const [i, line] of shown.lines.entries()) await page.type(`#line-list li:nth-child(${i + 1}) input`, line);
    assert.equal(await page.evaluate(() => document.body.dataset.fragment), alone, JSON.stringify(shown));

    // At most 40 characters of a name, 100 of a caption, 160 of a line, 8 lines.
    for (const [field, limit] of [['#name', 40], ['#caption', 100], ['#line-list li:nth-child(1) input', 160]]) {
      await page.$eval(field, (f) => { f.value = ''; });
      await page.type(field, 'é'.repeat(limit + 3));
      assert.equal(await page.$eval(field, (f) => f.value.length), limit, field);
    }
    while (!(await page.$eval('#add-line', (b) => b.disabled))) await page.click('#add-line');
    assert.equal(await page.$$eval('#line-list input.line', (l) => l.length), 8);
    await page.close();
  });

  // The share sheet where the browser has one (a phone), the clipboard
  // elsewhere; a sheet closed unused copies nothing.
  const sending = [
    { name: 'a phone with a share sheet', share: 'takes it', phone: true, button: 'Share', sent: 'share' },
    { name: 'a share sheet closed unused', share: 'closed', button: 'Share', sent: undefined },
    { name: 'a browser without a share sheet', share: 'none', button: 'Copy', sent: 'clipboard' },
  ];
  for (const c of sending) {
    test(`${c.name}: the button says ${c.button} and sends the link so`, async () => {
      const phone = c.phone && engine.phone;
      const viewport = phone ? { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } : kDesktop;
      const page = await use.browser.newPage();
      await page.setViewport(viewport);
      await page.evaluateOnNewDocument((share) => {
        window.sinks = { shared: [], copied: [] };
        if (share === 'none') {
          delete Navigator.prototype.share;
          delete Navigator.prototype.canShare;
        } else {
          Object.defineProperty(Navigator.prototype, 'canShare', { configurable: true, value: () => true });
          Object.defineProperty(Navigator.prototype, 'share', { configurable: true, value: (data) => {
            window.sinks.shared.push({ ...data });
            return share === 'closed' ? Promise.reject(new DOMException('closed', 'AbortError')) : Promise.resolve();
          } });
        }
        Object.defineProperty(Navigator.prototype, 'clipboard', { configurable: true, get: () => ({
          writeText: (text) => {
            window.sinks.copied.push(text);
            return Promise.resolve();
          },
        }) });
      }, c.share);
      await page.goto(new URL('make.html', use.url).href, { waitUntil: 'load' });
      await waitForState(page, () => document.body.dataset.ready === 'yes', 10000, []);
      assert.equal(await page.$eval('#share', (b) => [b.disabled, b.textContent].join(' ')), `true ${c.button}`);
      await page.type('#name', 'Ada');
      const link = await page.$eval('#link', (l) => l.value);
      if (phone) await page.tap('#share');
      else await page.click('#share');
      if (c.sent) await waitForState(page, () => document.body.dataset.sent !== undefined, 10000, []);
      else await sleep(1000);
      const after = await page.evaluate(() => ({ sent: document.body.dataset.sent, ...window.sinks,
        button: document.getElementById('share').textContent }));
      assert.equal(after.sent, c.sent, JSON.stringify(after));
      assert.deepEqual(after.shared, c.share === 'none' ? [] : [{ title: 'Happy Birthday Ada!', url: link }]);
      assert.deepEqual(after.copied, c.sent === 'clipboard' ? [link] : []);
      assert.equal(after.button, { share: 'Shared', clipboard: 'Copied' }[c.sent] ?? c.button);
      if (phone) {
        await page.screenshot({ path: path.join(outputFolder, `make-page-phone-${engineName}.png`), fullPage: true });
      }
      await page.close();
    });
  }

  // The code follows the link, drawn crisp (whole device pixels per module,
  // black and white only) with its quiet zone, at error correction M while the
  // link fits and L for longer ones; past what a QR code holds it says so.
  const kZbarImg = '/usr/bin/zbarimg';
  const zbarMissing = !fs.existsSync(kZbarImg) && !process.env.QV_REQUIRE_WEB_TEST ?
    'no zbarimg (Debian package zbar-tools)' : false;
  const plain = { name: 'N'.repeat(40), caption: 'c'.repeat(100), lines: new Array(8).fill('l'.repeat(160)) };
  const codes = [
    { name: 'a name alone', greeting: { name: 'Ada' }, level: 'M', fullscreen: true, picture: 'make-page' },
    { name: 'the longest greeting of plain letters', greeting: plain, level: 'M', longest: true },
    { name: 'a Greek greeting past what level M holds', greeting: { name: 'Zoë', lines: new Array(8).fill('α'.repeat(110)) },
      level: 'L' },
    { name: 'a greeting longer than any QR code holds', greeting: { name: 'Zoë', lines: new Array(8).fill('α'.repeat(160)) },
      tooLong: true },
    { name: 'a name alone again', greeting: { name: 'Zoë' }, level: 'M' },
  ];
  for (const ratio of [1, 2]) {
    test(`the QR code reads back as the link as it changes, at ${ratio} device pixels a pixel`, { skip: zbarMissing },
      async (t) => {
        assert.ok(fs.existsSync(kZbarImg), `${kZbarImg} is missing: install zbar-tools`);
        const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-qr-'));
        const { page } = await openMaker(use.url, { viewport: { ...kDesktop, deviceScaleFactor: ratio } });
        try {
          for (const c of codes) {
            await t.test(c.name, async () => {
              const link = await fillGreeting(page, c.greeting);
              await waitForState(page, () => document.body.dataset.qr !== 'pending', 10000, []);
              // The preview's word on the new link may show or hide the line above
              // the code, moving it: the screenshots wait for the page to settle.
              await waitForState(page, () => document.getElementById('preview').src
                .endsWith(`#${document.body.dataset.fragment}`) &&
                ['running', 'message'].includes(document.body.dataset.preview), 120000, []);
              const drawn = await page.evaluate(() => {
                const canvas = document.getElementById('qr-code');
                const box = canvas.getBoundingClientRect();
                const state = document.body.dataset;
                return { qr: state.qr, width: canvas.width, height: canvas.height, cssWidth: box.width,
                  shown: getComputedStyle(canvas).display !== 'none', note: document.getElementById('qr-note').textContent,
                  modules: Number(state.qrModules), module: Number(state.qrModulePixels), level: state.qrLevel };
              });
              const shown = JSON.stringify({ ...drawn, link: link.length });
              if (c.longest) assert.ok(link.length >= 1900 && link.length <= 2000, shown);
              if (c.tooLong) {
                assert.equal(drawn.qr, 'too long', shown);
                assert.equal(drawn.shown, false, shown);
                assert.match(drawn.note, new RegExp(`^Too long for a QR code: ${link.length.toLocaleString('en')} characters`));
                return;
              }
              assert.equal(drawn.qr, 'shown', shown);
              assert.equal(drawn.level, c.level, shown);
              const decode = async (name) => {
                const file = path.join(scratch, `${name}.png`);
                await (await page.$('#qr-code')).screenshot({ path: file });
                const png = readPng(file);
                let grey = 0;
                for (let i = 0; i < png.data.length; i += 4) {
                  if (png.data[i] !== png.data[i + 1] || png.data[i] !== png.data[i + 2] ||
                      (png.data[i] !== 0 && png.data[i] !== 255)) {
                    ++grey;
                  }
                }
                if (grey > 0) fs.copyFileSync(file, path.join(outputFolder, `qr-not-crisp-${engineName}-${ratio}x-${name}.png`));
                assert.equal(grey, 0, `the code is not crisp: ${grey} pixels are neither black nor white ` +
                  `(${path.join(outputFolder, `qr-not-crisp-${engineName}-${ratio}x-${name}.png`)})`);
                assert.equal(execFileSync(kZbarImg, ['--nodbus', '--raw', '-q', '-Sdisable', '-Sqrcode.enable', file], { encoding: 'latin1' }), `${link}\n`);
                if (c.picture) fs.copyFileSync(file, path.join(outputFolder, `${c.picture}-qr-${engineName}-${ratio}x.png`));
              };
              // Whole device pixels per module, shown at its own size, four modules of quiet zone.
              assert.equal(drawn.width, drawn.module * (drawn.modules + 8), shown);
              assert.ok(Math.abs(drawn.cssWidth * ratio - drawn.width) < 0.5, `the code is scaled: ${shown}`);
              assert.ok(drawn.module >= 2, shown);
              await decode('page');
              if (c.picture) {
                await page.screenshot({ path: path.join(outputFolder, `${c.picture}-${engineName}-${ratio}x.png`), fullPage: true });
              }
              if (c.fullscreen) {
                await page.click('#qr-fullscreen');
                await waitForState(page, (module) => document.body.dataset.qrFullscreen === 'on' &&
                  Number(document.body.dataset.qrModulePixels) > module, 10000, [], drawn.module);
                await decode('fullscreen');
                await page.click('#qr-code');
                await waitForState(page, () => document.body.dataset.qrFullscreen === 'off', 10000, []);
              }
            });
          }
        } finally {
          await page.close();
          fs.rmSync(scratch, { recursive: true, force: true });
        }
      });
  }
});

// The show's own message in place of the show (or the page's, where the
// program itself cannot be had), and a page that still answers.
describe(`the web page in ${engineName} when the show cannot start`, () => {
  const use = useBrowser();

  const archiveMissing = /^The media archive \/media\.asdb is missing or unreadable \(the show needs [a-z0-9., ]+\)\.$/;
  const cases = [
    { name: 'no media.asdb beside the page', answers: { 'media.asdb': { status: 404 } }, text: archiveMissing },
    { name: 'a damaged media.asdb', answers: { 'media.asdb': { status: 200, body: Buffer.from('PK\x03\x04 not an archive') } },
      text: archiveMissing },
    { name: 'a media.asdb whose download stalls', answers: { 'media.asdb': { hold: true } }, text: archiveMissing,
      stalls: true },
    { name: 'a browser without WebGL 2', withoutWebGl2: true, text: 'Failed to initialize Asphyre device.' },
    { name: 'no quorvane.js beside the page', answers: { 'quorvane.js': { status: 404 } },
      text: /^The show's program \(quorvane\.js\) could not be loaded\.$/, whose: "the page's" },
    { name: 'a quorvane.wasm whose download stalls', answers: { 'quorvane.wasm': { hold: true } },
      text: /^The show's program \(quorvane\.wasm\) could not be loaded\.$/, whose: "the page's", stalls: true },
    { name: 'the page opened from a file', fromFile: true, text: /^This page needs a web server: /, whose: "the page's" },
  ];
  for (const c of cases) {
    test(`${c.name} shows ${c.whose ?? "the show's"} message`, async () => {
      const served = await startServer(pageFolder, c.answers ?? {});
      try {
        const url = c.fromFile ? pathToFileURL(path.join(pageFolder, 'index.html')).href : served.url;
        const openedAt = Date.now();
        const { page, console } = await openPage(use.browser, url, { withoutWebGl2: c.withoutWebGl2 });
        if (c.stalls) {
          // Until the page gives up, it shows how far the download came.
          await sleep(2000);
          assert.match(await page.$eval('#loading', (l) => l.textContent.trim().replace(/\s+/g, ' ')),
            /^Loading the program and the media: /);
        }
        await waitForState(page, () => document.body.dataset.show === 'message', kStallMs + 60000, console);
        if (c.stalls) assert.ok(Date.now() - openedAt >= kStallMs - 1000, 'the page gave up before the stall time');
        const shown = await page.evaluate(() => ({
          heading: document.querySelector('#message h1').textContent,
          text: document.querySelector('#message').lastChild.textContent,
          canvasShown: getComputedStyle(document.getElementById('canvas')).display !== 'none',
          messageShown: getComputedStyle(document.getElementById('message')).display !== 'none',
          loadingShown: getComputedStyle(document.getElementById('loading')).display !== 'none',
        }));
        if (typeof c.text === 'string') assert.equal(shown.text, c.text);
        else assert.match(shown.text, c.text);
        assert.equal(shown.heading, 'Quorvane');
        assert.equal(shown.canvasShown, false, 'the blank canvas is still there');
        assert.equal(shown.messageShown, true);
        assert.equal(shown.loadingShown, false, 'the loading line stays beside the message');
        // Still responsive: the page answers and takes a click.
        await page.mouse.click(100, 100);
        assert.equal(await page.evaluate(() => 6 * 7), 42);
        assert.equal(await page.evaluate(() => document.body.dataset.firstFrameMs), undefined,
          'a frame was drawn although the show did not start');
        await page.close();
      } finally {
        served.close();
      }
    });
  }
});
