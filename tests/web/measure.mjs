// Figures of the web page for the README: the download (raw and gzip), the time
// from page load to the first frame, and frames per second over ten seconds of
// the show, in headless Chromium with software WebGL (SwiftShader).
//
//   node tests/web/measure.mjs [page folder]      (default build-web/quorvane-web)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = path.resolve(process.argv[2] ?? path.join(here, '..', '..', 'build-web', 'quorvane-web'));
const seconds = 10;

let raw = 0, gzip = 0;
for (const name of ['quorvane.wasm', 'quorvane.js', 'media.asdb', 'index.html', 'page.js', 'page.css']) {
  const bytes = fs.readFileSync(path.join(folder, name));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzip += packed;
  console.log(`${name.padEnd(14)} ${String(bytes.length).padStart(9)} bytes, gzip -9 ${String(packed).padStart(9)}`);
}
console.log(`${'all'.padEnd(14)} ${String(raw).padStart(9)} bytes, gzip -9 ${String(gzip).padStart(9)}`);

const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
  const file = path.join(folder, path.basename(name));
  if (!fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await puppeteer.launch({
  executablePath: process.env.QV_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.firstFrameMs !== undefined, { timeout: 60000 });
  const firstFrameMs = await page.evaluate(() => Number(document.body.dataset.firstFrameMs));
  console.log(`first frame    ${firstFrameMs} ms after the page's navigation started`);
  const before = await page.evaluate(() => [Module.framesDrawn, performance.now()]);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await page.evaluate(() => [Module.framesDrawn, performance.now()]);
  const fps = ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
  console.log(`frame rate     ${fps.toFixed(1)} frames per second over ${seconds} s from the first frame on`);
} finally {
  await browser.close();
  server.close();
}
