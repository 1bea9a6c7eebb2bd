// What the simulator tells a user when something is off: a page port in use is one line that
// names it, before anything is written; the page asks for nothing that is not there; and while
// the simulator is down the page says so and keeps what it showed, and picks up where it was
// when the simulator is back, its log and the demo web app's requests kept.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, test } from 'node:test';
import {
  Simulator, findKey, freshFolder, keyFace, openDeck, screenshot, waitForRequest, waitUntilReady,
} from './simulator.mjs';

const folders = [];
after(() => { for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true }); });

function run(args) {
  return new Promise((resolve) => {
    const child = spawn(process.env.VORN_DECK, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.on('exit', (code) => resolve({ code, out, err }));
  });
}

test('a page port in use is one line naming it and what to do, and leaves no data folder', async () => {
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  const { port } = holder.address();
  const parent = freshFolder('port');
  folders.push(parent);
  const data = path.join(parent, 'data');
  try {
    const { code, out, err } = await run(['--port', String(port), '--data', data]);
    assert.equal(code, 1);
    assert.equal(out, '');
    const lines = err.trimEnd().split('\n');
    assert.equal(lines.length, 1, err);
    assert.match(lines[0], new RegExp(`^vorn-deck: port ${port} on 127\\.0\\.0\\.1 is in use .*--port$`));
    assert.doesNotMatch(lines[0], /system:|Address already in use/);
    assert.equal(fs.existsSync(data), false, 'the data folder was made');
  } finally {
    holder.close();
  }
});

test('the page loads nothing that is missing; its icon is there', async () => {
  const data = freshFolder('data');
  folders.push(data);
  const simulator = await Simulator.start(data);
  const deck = await openDeck(simulator.url);
  try {
    const { page } = deck;
    const icon = await page.evaluate(async () => {
      const named = document.querySelector('link[rel="icon"]').href;
      const answers = await Promise.all([named, '/favicon.ico'].map((url) => fetch(url)));
      return answers.map((answer) => [answer.status, answer.headers.get('content-type')]);
    });
    assert.deepEqual(icon, [[200, 'image/svg+xml'], [200, 'image/svg+xml']]);
    assert.deepEqual(deck.refused, []);
    assert.deepEqual(deck.errors, []);
  } finally {
    await deck.close();
    await simulator.stop();
  }
});

test('while the simulator is down the keys keep their images; back, the page goes on with its log and requests', async () => {
  const data = freshFolder('data');
  folders.push(data);
  let simulator = await Simulator.start(data);
  const deck = await openDeck(simulator.url);
  const { page } = deck;
  try {
    // Something in the log and in the demo web app's list of requests.
    const refresh = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.refresh');
    await keyFace(page, refresh).click();
    await waitForRequest(page, (r) => r.action === 'refresh');
    await page.evaluate(() => { window.sameDocument = true; });
    const faces = () => page.$$eval('#deck img.face', (images) =>
      images.map((image) => ({ src: image.getAttribute('src'), shown: image.complete && image.naturalWidth > 0 })));
    const shown = await faces();
    const logBefore = await page.$$eval('#log li', (lines) => lines.map((line) => line.textContent));
    const requestsBefore = await page.$$eval('#demo-requests li', (lines) => lines.length);
    assert.ok(shown.every((face) => face.shown));

    assert.equal(await simulator.stop(), 0);
    simulator = null;
    await page.locator('#connection', { hasText: 'reconnecting' }).waitFor({ timeout: 10_000 });
    // Long enough for the page to have tried again a few times.
    await page.waitForTimeout(3000);
    assert.deepEqual(await faces(), shown, 'the keys changed while the simulator was down');
    await screenshot(page, 'feedback-simulator-down');

    // The same data folder: the same page port, so the page finds the simulator again.
    simulator = await Simulator.start(data);
    await page.locator('#connection').waitFor({ state: 'hidden', timeout: 20_000 });
    await waitUntilReady(page);
    assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was loaded again');
    const logAfter = await page.$$eval('#log li', (lines) => lines.map((line) => line.textContent));
    assert.deepEqual(logAfter.slice(0, logBefore.length), logBefore);
    assert.ok(logAfter.some((line) => line.includes('the simulator started again')));
    const requests = await page.$$eval('#demo-requests li', (lines) => lines.map((line) => line.textContent));
    assert.ok(requests.length > requestsBefore);
    assert.match(requests[0], /the simulator started again; these requests are kept/);
    // The demo web app follows the plugin to its new port: a press reaches it.
    const count = await page.evaluate(() => window.vornDemo.requests.length);
    await keyFace(page, refresh).click();
    await page.waitForFunction((n) => window.vornDemo.requests.slice(n).some((r) => r.action === 'refresh'),
      count, { timeout: 20_000 });
    assert.deepEqual(deck.errors, []);
  } finally {
    await deck.close();
    await simulator?.stop();
  }
});
