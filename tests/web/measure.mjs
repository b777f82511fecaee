// Figures of the web page for the docs: the download (raw and gzip), and in
// each engine the time from the page's navigation to the first frame and the
// frames per second over ten seconds from it, headless with software WebGL
// (browsers.mjs starts the engines as the browser test does). Each run loads
// the page twice, in turns: as it is and with a greeting in its address (a
// name and four lines), whose face it downloads and renders.
//
//   node tests/web/measure.mjs [page folder] [chromium] [firefox] [--runs N]
//
// The page folder defaults to build-web/quorvane-web, the engines to both, the
// runs (page loads per engine) to 3.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import { engines, startServer } from './browsers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let runs = 3;
const runsAt = args.indexOf('--runs');
if (runsAt >= 0) runs = Number(args.splice(runsAt, 2)[1]);
const chosen = args.filter((a) => a in engines);
const folder = path.resolve(args.find((a) => !(a in engines)) ?? path.join(here, '..', '..', 'build-web', 'quorvane-web'));
const seconds = 10;
// A name and four lines, as make.html writes them (greeting/GreetingLink.hpp).
const kLink = '#greeting=1.' + Buffer.from('FFD7001E90FF4\nZoë\n\nSto lat, Zoë!\nWszystkiego najlepszego\n' +
  'Χρόνια πολλά\nС днём рождения\n', 'utf8').toString('base64url');

let raw = 0, gzip = 0;
const total = (what) => console.log(`${what.padEnd(17)} ${String(raw).padStart(9)} bytes, gzip -9 ${String(gzip).padStart(9)}`);
const count = (name) => {
  const bytes = fs.readFileSync(path.join(folder, name));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzip += packed;
  console.log(`${name.padEnd(17)} ${String(bytes.length).padStart(9)} bytes, gzip -9 ${String(packed).padStart(9)}`);
};
['quorvane.wasm', 'quorvane.js', 'media.asdb', 'index.html', 'greeting-facts.js', 'page.js', 'page.css'].forEach(count);
total('all');
// The face is fetched for a link's greeting only.
count('DejaVuSans-Bold.ttf');
total('with a link');
// make.html's own files; its preview then loads the page's.
raw = 0;
gzip = 0;
['make.html', 'make.css', 'make.js', 'qrcode.js'].forEach(count);
total('make.html');
console.log(`preview.png       ${String(fs.statSync(path.join(folder, 'preview.png')).size).padStart(9)} bytes (fetched by link previews only)`);

const served = await startServer(folder);
try {
  for (const name of chosen.length > 0 ? chosen : Object.keys(engines)) {
    const session = await engines[name].launch();
    try {
      const firstFrames = { page: [], link: [] };
      for (let run = 1; run <= runs; ++run) {
        for (const [kind, address] of [['page', served.url], ['link', served.url + kLink]]) {
          const page = await session.browser.newPage();
          await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
          await page.goto(address, { waitUntil: 'load' });
          await page.waitForFunction(() => document.body.dataset.firstFrameMs !== undefined ||
            document.body.dataset.show === 'message', { timeout: 90000, polling: 50 });
          const firstFrameMs = await page.evaluate(() => Number(document.body.dataset.firstFrameMs));
          const before = await page.evaluate(() => [Module.framesDrawn, performance.now()]);
          await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
          const after = await page.evaluate(() => [Module.framesDrawn, performance.now()]);
          const fps = ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
          const load = os.loadavg().map((l) => l.toFixed(1)).join(' ');
          firstFrames[kind].push(firstFrameMs);
          console.log(`${name.padEnd(8)} run ${run} ${kind}: first frame ${firstFrameMs} ms after navigation, ` +
            `${fps.toFixed(1)} frames/s over ${seconds} s (load average ${load})`);
          await page.close();
        }
      }
      const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
      console.log(`${name.padEnd(8)} median first frame: page ${median(firstFrames.page)} ms, ` +
        `link ${median(firstFrames.link)} ms`);
    } finally {
      await session.close();
    }
  }
} finally {
  served.close();
}
