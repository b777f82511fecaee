// The recorder's video in a real browser, as a chat's web client or a phone's
// browser shows it: headless Chromium (browsers.mjs) plays the landscape and
// the portrait form in a <video> element, reports their length and size, and
// a picture of what plays is not black; and it knows the length from the first
// half of the file, as the index comes before the data. The recordings are
// made by the recorder into a folder of their own and served, with a page to
// play them in, from 127.0.0.1.
//
//   QV_RECORDER=<quorvane-record> QV_WEB_ENGINE=chromium node --test tests/web/video.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { engines, startServer } from './browsers.mjs';

const recorder = process.env.QV_RECORDER;
const engineName = process.env.QV_WEB_ENGINE ?? 'chromium';
const kSeconds = 4;
const kForms = [
  { name: 'landscape', options: [], width: 810, height: 610 },
  { name: 'portrait', options: ['--portrait'], width: 720, height: 1280 },
];

if (!recorder || !fs.existsSync(recorder)) {
  console.error(`video.test: no recorder at '${recorder ?? ''}': set QV_RECORDER to quorvane-record`);
  process.exit(2);
}

describe(`the recorder's video in ${engineName}`, () => {
  let folder;
  let served;
  let session;
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-video-'));
    for (const form of kForms) {
      execFileSync(recorder, ['--seconds', String(kSeconds), '--output', path.join(folder, `${form.name}.mp4`),
        ...form.options], { stdio: ['ignore', 'ignore', 'inherit'] });
    }
    fs.writeFileSync(path.join(folder, 'index.html'), '<!doctype html><title>video</title><body></body>');
    served = await startServer(folder);
    session = await engines[engineName].launch();
  });
  after(async () => {
    await session?.close();
    served?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  test('knows the length while only the first half of the file has come', async () => {
    const halfServed = await startServer(folder, { 'landscape.mp4': { hold: true } });
    const page = await session.browser.newPage();
    try {
      await page.goto(halfServed.url);
      const duration = await page.evaluate((source) => new Promise((resolve, reject) => {
        const video = document.createElement('video');
        video.muted = true;
        video.preload = 'metadata';
        video.onloadedmetadata = () => resolve(video.duration);
        video.onerror = () => reject(new Error(`the video failed: ${video.error?.code} ${video.error?.message}`));
        setTimeout(() => reject(new Error('no length after 15 s')), 15000);
        video.src = source;
        document.body.append(video);
      }), `${halfServed.url}landscape.mp4`);
      assert.ok(Math.abs(duration - kSeconds) < 0.05, `duration ${duration} s, not ${kSeconds}`);
    } finally {
      await page.close();
      halfServed.close();
    }
  });

  for (const form of kForms) {
    test(`plays the ${form.name} video and reports its length`, async () => {
      const page = await session.browser.newPage();
      await page.goto(served.url);
      const played = await page.evaluate(async (source) => {
        const video = document.createElement('video');
        video.muted = true;
        document.body.append(video);
        const failed = () => new Error(`the video failed: ${video.error?.code} ${video.error?.message}`);
        await new Promise((resolve, reject) => {
          video.onloadedmetadata = resolve;
          video.onerror = () => reject(failed());
          video.src = source;
        });
        await video.play();
        // It plays: its clock moves past the first second.
        await new Promise((resolve, reject) => {
          const end = Date.now() + 20000;
          const look = () => {
            if (video.error) return reject(failed());
            if (video.currentTime > 1) return resolve();
            if (Date.now() > end) return reject(new Error(`stuck at ${video.currentTime} s`));
            setTimeout(look, 50);
          };
          look();
        });
        video.pause();
        const canvas = document.createElement('canvas');
        canvas.width = video.videoWidth;
        canvas.height = video.videoHeight;
        const context = canvas.getContext('2d');
        context.drawImage(video, 0, 0);
        const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let lit = 0;
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 300) ++lit;
        return { duration: video.duration, width: video.videoWidth, height: video.videoHeight, lit };
      }, `${served.url}${form.name}.mp4`);
      await page.close();

      assert.ok(Math.abs(played.duration - kSeconds) < 0.05, `duration ${played.duration} s, not ${kSeconds}`);
      assert.equal(played.width, form.width);
      assert.equal(played.height, form.height);
      assert.ok(played.lit > 100, `only ${played.lit} lit pixels in the picture after a second`);
    });
  }
});
