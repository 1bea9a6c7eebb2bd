// The deck while the demo web app is stopped (the page bar's "Stop web app"): the keys and the
// strip the plugin draws from the web app's data carry its mark of figures that are not live,
// and a press alerts, sending nothing; started again, the marks go and presses reach it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { Simulator, freshFolder, keyFace, openDeck, screenshot } from './simulator.mjs';

const data = freshFolder('data');
after(() => fs.rmSync(data, { recursive: true, force: true }));

const VAULT = 'com.vorn.streamdeck.vault';
const REFRESH = 'com.vorn.streamdeck.refresh';

// Whether the picture at `src` shows the plugin's away mark: the amber of its ring, on the ring's
// right, in its top-left corner (`side` the picture's size: 144 for a key, 96 for a strip's).
async function marked(page, src, side) {
  return page.evaluate(async ({ src, side }) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const scale = Math.max(side / 144, 0.8);
    const [x, y] = [Math.round(scale * (3 + 20 + 11)), Math.round(scale * (3 + 20))];
    const [r, g, b] = context.getImageData(x * canvas.width / side, y * canvas.height / side, 1, 1).data;
    return r > 200 && g > 140 && g < 210 && b < 110;
  }, { src, side });
}

const keySrc = (page, context) => keyFace(page, context).locator('img.face').getAttribute('src');
const stripSrc = (page) => page.locator('#strip .segment[data-dial="0"] .item[data-key="icon"] img')
  .getAttribute('src');

// Waits until the key and the dial's picture are marked as `away` says.
async function showAway(page, vault, away) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const key = await keySrc(page, vault);
    const strip = await stripSrc(page);
    if (key?.startsWith('data:') && strip?.startsWith('data:') &&
        await marked(page, key, 144) === away && await marked(page, strip, 96) === away) return;
    assert.ok(Date.now() < deadline, `the key and the strip never showed the web app ${away ? 'away' : 'live'}`);
    await page.waitForTimeout(200);
  }
}

test('stopping the demo web app marks the keys and the strip, and presses alert until it is back', async () => {
  const layout = path.join(data, 'layout.json');
  fs.writeFileSync(layout, JSON.stringify({ model: 'plus', keys: [
    { row: 0, column: 0, action: VAULT, settings: { item: 'glimmer' } },
    { row: 0, column: 1, action: REFRESH, settings: {} },
  ], dials: [{ dial: 0, action: VAULT, settings: { item: 'vault' } }] }));
  const simulator = await Simulator.start(data, ['--model', 'plus', '--layout', layout]);
  const { page, close } = await openDeck(simulator.url);
  try {
    const contexts = await page.evaluate(() => [...window.vornDeck.deck.keys.values()]
      .map((key) => [key.action, key.context]));
    const vault = contexts.find(([action]) => action === VAULT)[1];
    const refresh = contexts.find(([action]) => action === REFRESH)[1];

    await page.waitForFunction(() => window.vornDemo?.connected, null, { timeout: 20_000 });
    await showAway(page, vault, false);
    await screenshot(page, 'away-live-key', { clip: await keyFace(page, vault).boundingBox() });

    await page.click('#demo-toggle');
    assert.equal(await page.textContent('#demo-toggle'), 'Start web app');
    await page.waitForFunction(() => document.getElementById('demo-link').textContent === 'stopped');
    await showAway(page, vault, true);
    await page.mouse.move(0, 0);
    await screenshot(page, 'away-key', { clip: await keyFace(page, vault).boundingBox() });
    await screenshot(page, 'away-strip', { clip: await page.locator('.segment[data-dial="0"]').boundingBox() });
    await screenshot(page, 'away-device', { clip: await page.locator('#device').boundingBox() });

    // A press with no web app to receive it alerts, and nothing reaches the web app.
    const before = await page.evaluate(() => window.vornDemo.requests.length);
    const alert = page.waitForSelector(`.key[data-context="${refresh}"] .mark.alert`, { timeout: 20_000 });
    await keyFace(page, refresh).click();
    await alert;
    await screenshot(page, 'away-alert', { clip: await keyFace(page, refresh).boundingBox() });
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.vornDemo.requests.length), before);

    // Started again: live figures, and presses reach it with the OK mark.
    await page.click('#demo-toggle');
    await page.waitForFunction(() => window.vornDemo.connected, null, { timeout: 20_000 });
    await showAway(page, vault, false);
    const ok = page.waitForSelector(`.key[data-context="${refresh}"] .mark.ok`, { timeout: 20_000 });
    await keyFace(page, refresh).click();
    await ok;
    await page.waitForFunction(() => window.vornDemo.requests.some((r) => r.action === 'refresh'),
      null, { timeout: 20_000 });
  } finally {
    await close();
    await simulator.stop();
  }
});
