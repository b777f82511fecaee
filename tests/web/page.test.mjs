// The web page in a real browser: Debian's Chromium, headless, drawing WebGL 2
// in software (SwiftShader), driven by puppeteer-core. The page is served from
// a static server on 127.0.0.1 that this test starts.
//
//   QV_WEB_PAGE=<page folder> QV_WEB_OUTPUT=<folder> node --test tests/web/page.test.mjs
//
// The page folder defaults to build-web/quorvane-web. Frames that do not match,
// and the screenshot taken 3 s in, are written to QV_WEB_OUTPUT (by default the
// folder above the page's) to be looked at.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..', '..');
const pageFolder = path.resolve(process.env.QV_WEB_PAGE ?? path.join(source, 'build-web', 'quorvane-web'));
const outputFolder = path.resolve(process.env.QV_WEB_OUTPUT ?? path.dirname(pageFolder));
const chromium = process.env.QV_CHROMIUM ?? '/usr/bin/chromium';

const kTitle = 'Happy Birthday Glimmerax!';
const kClient = { width: 810, height: 610 };
const kBackBuffer = { width: 713, height: 609 };
// As the native reference test: a frame matches when at most 1 % of its pixels
// differ by more than 8 levels in a channel.
const kToleranceLevels = 8;
const kToleranceShare = 0.01;
const kReferenceTicks = [0, 120, 360, 795];

// --- a static server for the page folder; `replace` answers chosen paths itself.
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

function startServer(folder, replace = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    if (name in replace) {
      const answer = replace[name];
      response.writeHead(answer.status, { 'Content-Type': 'application/octet-stream' });
      response.end(answer.body ?? '');
      return;
    }
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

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

// What a frame of the logo phase shows in the 810 x 610 canvas, counted as the
// Windows test counts its window: grey stars away from the logo and the text,
// fire-coloured pixels on the logo's band, per eighth of the logo's width. The
// logo's emitters cover x 22..697, y 270..379 of the back buffer, stretched.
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
  return census;
}

// --- the browser
async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
}

async function openPage(browser, url, { withoutWebGl2 = false, audioWaitsForGesture = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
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
    // Headless Chromium lets audio start without a gesture; a browser in front
    // of a user does not. Here every audio context starts suspended, as there.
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
  await page.goto(url, { waitUntil: 'load' });
  return { page, console };
}

async function waitForState(page, condition, timeout, console, ...args) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 100 }, ...args);
  } catch (error) {
    const state = await page.evaluate(() => JSON.stringify(document.body.dataset)).catch(() => '?');
    throw new Error(`${error.message}; page state ${state}; console:\n${console.join('\n')}`);
  }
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

// ---
if (!fs.existsSync(path.join(pageFolder, 'index.html'))) {
  console.error(`page.test: no page in ${pageFolder}: build it with make web`);
  process.exit(2);
}

describe('the show as a web page', () => {
  let browser;
  let served;
  before(async () => {
    browser = await launch();
    served = await startServer(pageFolder);
  });
  after(async () => {
    await browser?.close();
    served?.server.close();
  });

  test('opens with its title and canvas, draws stars and the burning logo, and the music waits for a click', async () => {
    const { page, console } = await openPage(browser, served.url, { audioWaitsForGesture: true });
    await waitForState(page, () => document.body.dataset.firstFrameMs !== undefined, 60000, console);
    const startedAt = Date.now();

    assert.equal(await page.title(), kTitle);
    const canvas = await page.$eval('#canvas', (c) => {
      const box = c.getBoundingClientRect();
      return { width: c.width, height: c.height, boxWidth: box.width, boxHeight: box.height, hidden: c.hidden };
    });
    assert.deepEqual(canvas, { width: kClient.width, height: kClient.height, boxWidth: kClient.width,
      boxHeight: kClient.height, hidden: false });

    // Browsers start the audio only after a gesture: until then the hint shows.
    await waitForState(page, () => Module.audioContext?.state === 'suspended', 10000, console);
    const hintShown = () => page.$eval('#hint', (h) => getComputedStyle(h).display !== 'none');
    assert.equal(await hintShown(), true, 'no hint while the music waits');

    await new Promise((resolve) => setTimeout(resolve, Math.max(0, 3000 - (Date.now() - startedAt))));
    const shot = PNG.sync.read(Buffer.from(await (await page.$('#canvas')).screenshot({ type: 'png' })));
    writePng(path.join(outputFolder, 'web-page-3s.png'), shot.width, shot.height, shot.data);
    assert.equal(shot.width, kClient.width);
    assert.equal(shot.height, kClient.height);
    const census = logoCensus(shot.data, shot.width, shot.height);
    assert.ok(census.stars >= 200, `too few stars: ${census.stars}`);
    assert.ok(census.starLevels.size >= 3, `the three layers of stars are not there: ${[...census.starLevels]}`);
    assert.ok(census.flames >= 10000, `the logo is not burning: ${census.flames} fire pixels`);
    census.flameSlices.forEach((flames, slice) => {
      assert.ok(flames >= 300, `no fire on eighth ${slice} of the logo (${flames} pixels)`);
    });

    await page.mouse.click(400, 300);
    await waitForState(page, () => Module.audioContext.state === 'running', 10000, console);
    assert.equal(await hintShown(), false, 'the hint stays after the music started');
    assert.equal(await page.evaluate(() => document.body.dataset.show), 'running');
    await page.close();
  });

  for (const tick of kReferenceTicks) {
    test(`?tick=${tick} draws the reference frame of tick ${tick}`, async (t) => {
      const { page, console } = await openPage(browser, `${served.url}?tick=${tick}`);
      await waitForState(page, (t) => document.body.dataset.stoppedTick === String(t), 300000, console, tick)
        .catch(async (error) => { await page.close(); throw error; });
      const frame = await backBuffer(page);
      await page.close();
      assert.ok(frame !== null, 'the page has no back buffer to read');
      assert.deepEqual([frame.width, frame.height], [kBackBuffer.width, kBackBuffer.height]);

      const name = `tick-${String(tick).padStart(6, '0')}.png`;
      const reference = readPng(path.join(source, 'tests', 'reference', name));
      assert.deepEqual([reference.width, reference.height], [kBackBuffer.width, kBackBuffer.height]);
      const pixels = kBackBuffer.width * kBackBuffer.height;
      const differing = differingPixels(frame.rgba, reference.data, kToleranceLevels);
      t.diagnostic(`${differing} of ${pixels} pixels differ by more than ${kToleranceLevels} levels`);
      if (differing > kToleranceShare * pixels) {
        const actual = path.join(outputFolder, `web-actual-${name}`);
        writePng(actual, frame.width, frame.height, frame.rgba);
        assert.fail(`${differing} of ${pixels} pixels differ by more than ${kToleranceLevels} levels from ` +
          `tests/reference/${name}; the frame drawn is in ${actual}`);
      }
    });
  }
});

// The show's own message in place of the show (or the page's, where the
// program itself cannot be had), and a page that still answers.
describe('the web page when the show cannot start', () => {
  let browser;
  before(async () => { browser = await launch(); });
  after(async () => { await browser?.close(); });

  const archiveMissing = /^The media archive \/media\.asdb is missing or unreadable \(the show needs [a-z0-9., ]+\)\.$/;
  const cases = [
    { name: 'no media.asdb beside the page', replace: { 'media.asdb': { status: 404 } }, text: archiveMissing },
    { name: 'a damaged media.asdb', replace: { 'media.asdb': { status: 200, body: Buffer.from('PK\x03\x04 not an archive') } },
      text: archiveMissing },
    { name: 'a browser without WebGL 2', withoutWebGl2: true, text: /^Failed to initialize Asphyre device\.$/ },
    { name: 'no quorvane.js beside the page', replace: { 'quorvane.js': { status: 404 } },
      text: /^The show's program \(quorvane\.js\) could not be loaded\.$/, whose: "the page's" },
    { name: 'the page opened from a file', fromFile: true, text: /^This page needs a web server: /, whose: "the page's" },
  ];
  for (const c of cases) {
    test(`${c.name} shows ${c.whose ?? "the show's"} message`, async () => {
      const served = await startServer(pageFolder, c.replace ?? {});
      try {
        const url = c.fromFile ? pathToFileURL(path.join(pageFolder, 'index.html')).href : served.url;
        const { page, console } = await openPage(browser, url, { withoutWebGl2: c.withoutWebGl2 });
        await waitForState(page, () => document.body.dataset.show === 'message', 60000, console);
        const shown = await page.evaluate(() => ({
          title: document.title,
          heading: document.querySelector('#message h1').textContent,
          text: document.querySelector('#message').lastChild.textContent,
          canvasShown: getComputedStyle(document.getElementById('canvas')).display !== 'none',
          messageShown: getComputedStyle(document.getElementById('message')).display !== 'none',
        }));
        assert.match(shown.text, c.text);
        assert.equal(shown.heading, 'Quorvane');
        assert.equal(shown.canvasShown, false, 'the blank canvas is still there');
        assert.equal(shown.messageShown, true);
        // Still responsive: the page answers and takes a click.
        await page.mouse.click(100, 100);
        assert.equal(await page.evaluate(() => 6 * 7), 42);
        assert.equal(await page.evaluate(() => document.body.dataset.firstFrameMs), undefined,
          'a frame was drawn although the show did not start');
        await page.close();
      } finally {
        served.server.close();
      }
    });
  }
});
