// What the browser tests and figures share: a static server for the page
// folder (or the recorder's videos) on 127.0.0.1, and the two engines, each launched headless with
// puppeteer-core: Debian's Chromium (WebGL 2 in SwiftShader, Chrome's DevTools
// protocol) and Debian's Firefox ESR (WebGL 2 on Mesa's llvmpipe, WebDriver
// BiDi). Firefox gives WebGL only with an X display and lets an audio context
// run only with a sound server: its launch starts an Xvfb and a PulseAudio
// with a null sink of its own, and its close stops them, each by its own id.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A static server for the page folder. Per path, `answers` may replace the
// file (`status`, `body`), hold it (`hold`: the headers and half the bytes,
// then nothing more until the server closes), pace it (`bytesPerSecond`),
// answer it late (`delayMs`) or leave its length out (`noLength`). `requests`
// lists the paths asked for, in order.
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.mp4': 'video/mp4' };

export function startServer(folder, answers = {}) {
  const sockets = new Set();
  const requests = [];
  const server = http.createServer(async (request, response) => {
    // A folder's address is its index.html, as on any static server.
    const asked = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '');
    const name = asked === '' || asked.endsWith('/') ? `${asked}index.html` : asked;
    requests.push(name);
    const answer = answers[name] ?? {};
    if (answer.delayMs) await sleep(answer.delayMs);
    if (response.destroyed) return;
    if (answer.status !== undefined) {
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
    const bytes = fs.readFileSync(file);
    const headers = { 'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream' };
    if (!answer.noLength) headers['Content-Length'] = String(bytes.length);
    response.writeHead(200, headers);
    if (answer.hold) {
      response.write(bytes.subarray(0, bytes.length >> 1));
      return;
    }
    if (!answer.bytesPerSecond) {
      response.end(bytes);
      return;
    }
    const chunk = 32768;
    let at = 0;
    const timer = setInterval(() => {
      if (response.destroyed) return clearInterval(timer);
      response.write(bytes.subarray(at, at + chunk));
      at += chunk;
      if (at >= bytes.length) {
        clearInterval(timer);
        response.end();
      }
    }, (1000 * chunk) / answer.bytesPerSecond);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      requests,
      close() {
        for (const socket of sockets) socket.destroy();
        server.close();
      },
    }));
  });
}

// Helper processes of the Firefox engine, each ended by its own id.
function startProcess(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe', ...(options.extraFds ?? [])],
    env: options.env ?? process.env });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  child.errors = () => errors;
  return child;
}

function stopProcess(child) {
  if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
}

async function waitFor(what, condition, timeoutMs, child) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (child && child.exitCode !== null) throw new Error(`${what}: the program ended (${child.exitCode}): ${child.errors()}`);
    if (Date.now() > end) throw new Error(`${what}: not ready after ${timeoutMs} ms; ${child?.errors() ?? ''}`);
    await sleep(50);
  }
}

// An X server for Firefox's WebGL, on the first free display number.
async function startXvfb() {
  const child = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
    { extraFds: ['pipe'] });
  let number = '';
  child.stdio[3].on('data', (d) => { number += d; });
  await waitFor('Xvfb', () => number.includes('\n'), 15000, child);
  return { child, display: `:${number.trim()}` };
}

// A PulseAudio of its own with a null sink, in a folder of its own: without a
// sound server Firefox never lets an audio context run.
async function startPulseAudio() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-pulse-'));
  const socket = path.join(folder, 'native');
  const env = { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: folder };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = startProcess('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disallow-exit', '--disable-shm', '-L', 'module-null-sink sink_name=quiet',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`], { env });
  await waitFor('PulseAudio', () => fs.existsSync(socket), 15000, child);
  return { child, folder, server: `unix:${socket}` };
}

export const engines = {
  chromium: {
    phone: true,
    async launch() {
      const browser = await puppeteer.launch({
        executablePath: process.env.QV_CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
      });
      return { browser, async close() { await browser.close(); } };
    },
  },
  firefox: {
    // Firefox takes the viewport's size and density but not a phone's touch
    // and user agent: the phone cases are Chromium's.
    phone: false,
    async launch() {
      const xvfb = await startXvfb();
      let pulse;
      let browser;
      try {
        pulse = await startPulseAudio();
        browser = await puppeteer.launch({
          browser: 'firefox',
          executablePath: process.env.QV_FIREFOX ?? '/usr/bin/firefox-esr',
          headless: true,
          protocol: 'webDriverBiDi',
          env: { ...process.env, DISPLAY: xvfb.display, PULSE_SERVER: pulse.server },
        });
      } catch (error) {
        stopProcess(pulse?.child);
        stopProcess(xvfb.child);
        throw error;
      }
      return {
        browser,
        async close() {
          await browser.close();
          stopProcess(pulse.child);
          stopProcess(xvfb.child);
          fs.rmSync(pulse.folder, { recursive: true, force: true });
        },
      };
    },
  },
};
