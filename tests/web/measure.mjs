// Figures of the web page for the docs: the download (raw and gzip), what a
// link's greeting fetches besides (its renderer and the slices of faces its
// characters need), and in each engine the time from the page's navigation to
// the first frame, and the frames per second over ten seconds from it,
// headless with software WebGL (browsers.mjs starts the engines as the browser
// test does). Each run loads the page in turns: as it is, and with each
// greeting below in its address.
//
//   node tests/web/measure.mjs [page folder] [chromium] [firefox] [--runs N]
//
// The page folder defaults to build-web/quorvane-web, the engines to both, the
// runs (page loads of each kind per engine) to 3.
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
// Greetings as make.html writes their links (greeting/GreetingLink.hpp): the
// colours and the number of lines, the name, the caption (the default), the lines.
const link = (name, lines) => '#greeting=1.' + Buffer.from(`FFD7001E90FF${lines.length}\n${name}\n\n` +
  lines.map((line) => line + '\n').join(''), 'utf8').toString('base64url');
const kLinks = {
  latin: link('Zoë', ['Sto lat, Zoë!', 'Wszystkiego najlepszego', 'Χρόνια πολλά', 'С днём рождения']),
  arabic: link('ليلى', ['عيد ميلاد سعيد يا ليلى', 'كل عام وأنت بخير', 'مع أطيب التمنيات', 'بالصحة والسعادة']),
  chinese: link('李娜', ['生日快乐', '祝你幸福', '身体健康', '万事如意']),
};

const sizes = (name) => {
  const bytes = fs.readFileSync(path.join(folder, name));
  return [bytes.length, zlib.gzipSync(bytes, { level: 9 }).length];
};
const line = (what, raw, gzip) => console.log(`${what.padEnd(34)} ${String(raw).padStart(9)} bytes, gzip -9 ${String(gzip).padStart(9)}`);
const sum = (names, each = true) => {
  let raw = 0, gzip = 0;
  for (const name of names) {
    const [r, g] = sizes(name);
    if (each) line(name, r, g);
    raw += r;
    gzip += g;
  }
  return [raw, gzip];
};
const plain = ['quorvane.wasm', 'quorvane.js', 'media.asdb', 'index.html', 'greeting-facts.js', 'page.js', 'page.css'];
line('the plain page', ...sum(plain));
line("a link's renderer", ...sum(['greeting-render.js', 'greeting-render.wasm']));
line('make.html', ...sum(['make.html', 'make.css', 'make.js', 'qrcode.js']));
console.log(`preview.png ${String(fs.statSync(path.join(folder, 'preview.png')).size).padStart(32)} bytes (fetched by link previews only)`);

const served = await startServer(folder);
try {
  for (const name of chosen.length > 0 ? chosen : Object.keys(engines)) {
    const session = await engines[name].launch();
    try {
      const firstFrames = { page: [], latin: [], arabic: [], chinese: [] };
      for (let run = 1; run <= runs; ++run) {
        for (const [kind, address] of [['page', served.url], ...Object.entries(kLinks).map(([k, l]) => [k, served.url + l])]) {
          const asked = served.requests.length;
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
          if (run === 1 && kind !== 'page') {
            // What the link fetched besides the plain page: the renderer and the faces' slices.
            const extra = served.requests.slice(asked).filter((n) => n.startsWith('faces/') && fs.existsSync(path.join(folder, n)));
            const [raw, gzip] = sum(extra, false);
            line(`${name} ${kind}: ${extra.length} slices of faces`, raw, gzip);
          }
          await page.close();
        }
      }
      const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
      console.log(`${name.padEnd(8)} median first frame: ` +
        Object.entries(firstFrames).map(([kind, values]) => `${kind} ${median(values)} ms`).join(', '));
    } finally {
      await session.close();
    }
  }
} finally {
  served.close();
}
