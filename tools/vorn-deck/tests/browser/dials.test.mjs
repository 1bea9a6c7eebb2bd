// The Stream Deck + in the browser, with a plugin of the tests' own on its dials: the plugin is
// told of the + and of its dials as encoders, the touch strip shows what the plugin sets in
// each layout (at one and two device pixels per CSS pixel), the wheel, clicks and touches reach
// the plugin as the dials' events, dials are edited as keys are, and the page bar changes the
// device.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pngPixels } from '../../../../tests/package/png.mjs';
import { makeFakePlugin, squareSvg, svgDataUrl } from './fake_plugin.mjs';
import { Simulator, freshFolder, openDeck, screenshot, screenshotDir } from './simulator.mjs';

const BLUE = '#2060ff';
const GREEN = '#20c040';
const ACTIONS = [
  { UUID: 'com.vorn.test.value', Name: 'Value', Controllers: ['Encoder'], States: [{ Image: 'images/value' }],
    Encoder: { layout: '$B1', TriggerDescription: { Rotate: 'Change', Push: 'Reset', Touch: 'Show', LongTouch: 'Keep' } } },
  { UUID: 'com.vorn.test.gauge', Name: 'Gauge', Controllers: ['Keypad', 'Encoder'], States: [{ Image: 'images/gauge' }],
    Encoder: { layout: '$B2' } },
  { UUID: 'com.vorn.test.custom', Name: 'Custom', Controllers: ['Encoder'], States: [{ Image: 'images/custom' }],
    Encoder: { layout: 'layouts/custom.json' } },
  { UUID: 'com.vorn.test.icon', Name: 'Icon', Controllers: ['Encoder'], States: [{ Image: 'images/icon' }],
    Encoder: { layout: '$X1' } },
  { UUID: 'com.vorn.test.key', Name: 'Key', States: [{ Image: 'images/key' }] },
];
const CUSTOM_LAYOUT = { id: 'custom', items: [
  { key: 'label', type: 'text', rect: [10, 8, 180, 30] },
  { key: 'swatch', type: 'pixmap', rect: [10, 44, 48, 48] },
  { key: 'level', type: 'bar', rect: [70, 60, 120, 16], subtype: 4 },
  { key: 'hidden', type: 'text', rect: [70, 42, 120, 14], value: 'hidden' },
] };
const setFeedback = (payload) => ({ event: 'setFeedback', context: 'CONTEXT', payload });
const SCRIPT = {
  appear: {
    'com.vorn.test.value': [setFeedback({ value: '412', indicator: { value: 50 } }),
      { event: 'setTitle', context: 'CONTEXT', payload: { title: 'Vault' } }],
    'com.vorn.test.gauge': [setFeedback({ value: '25 %', indicator: 25 }),
      { event: 'setTriggerDescription', context: 'CONTEXT', payload: { rotate: 'Scroll', push: 'Collect' } }],
    'com.vorn.test.custom': [setFeedback({
      label: { value: 'Custom', color: '#ffcc00', alignment: 'left', font: { size: 20, weight: 700 } },
      swatch: svgDataUrl(squareSvg('#ff00ff', '#00ffff')),
      level: { value: 75, bar_fill_c: '#00c0ff' },
      hidden: { enabled: false },
    })],
    'com.vorn.test.icon': [{ event: 'setImage', context: 'CONTEXT', payload: { image: 'images/glyph.svg' } },
      { event: 'setTitle', context: 'CONTEXT', payload: { title: 'Glyph' } }],
  },
  on: { touchTap: [{ event: 'showAlert', context: 'CONTEXT' }] },
};
const LAYOUT = {
  model: 'plus',
  keys: [{ row: 0, column: 0, action: 'com.vorn.test.key' }, { row: 1, column: 3, action: 'com.vorn.test.gauge' }],
  dials: ['value', 'gauge', 'custom', 'icon'].map((name, dial) => ({ dial, action: `com.vorn.test.${name}`, settings: { n: dial } })),
};
const DIAL_EVENTS = new Set(['dialDown', 'dialUp', 'dialRotate', 'touchTap']);

const folders = [];
let simulator = null;
let deck = null;
let received = null;

// The strip has drawn what the plugin set on every dial, wherever each is.
const stripReady = () => {
  const dials = window.vornDeck?.dials;
  const shows = (name, key, text) => {
    for (let i = 0; i < (dials?.count ?? 0); ++i) {
      if (dials.at(i)?.action !== `com.vorn.test.${name}`) continue;
      const item = document.querySelector(`#strip .segment[data-dial="${i}"] .item[data-key="${key}"]`);
      return item?.textContent === text;
    }
    return false;
  };
  return shows('value', 'value', '412') && shows('icon', 'title', 'Glyph') &&
    shows('custom', 'label', 'Custom') && shows('gauge', 'value', '25 %') && dials.facesShown();
};

before(async () => {
  const plugin = freshFolder('plugin');
  const data = freshFolder('data');
  folders.push(plugin, data);
  received = makeFakePlugin(plugin, {
    actions: ACTIONS,
    script: SCRIPT,
    files: {
      'layouts/custom.json': JSON.stringify(CUSTOM_LAYOUT),
      'layout-plus.json': JSON.stringify(LAYOUT),
      'images/value.svg': squareSvg(BLUE),
      'images/glyph.svg': squareSvg(GREEN),
      ...Object.fromEntries(['gauge', 'custom', 'icon', 'key'].map((name) => [`images/${name}.svg`, squareSvg('#808080')])),
    },
  });
  simulator = await Simulator.start(data, ['--plugin', plugin, '--model', 'plus',
    '--layout', path.join(plugin, 'layout-plus.json')]);
  deck = await openDeck(simulator.url, undefined, { ready: stripReady });
});

after(async () => {
  await deck?.close();
  await simulator?.stop();
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

// The plugin's frames from the `since`-th on, once `count` of them are dial events; then a
// moment longer, so that one too many shows.
async function dialFrames(since, count) {
  const pick = () => received().slice(since).filter((frame) => DIAL_EVENTS.has(frame.event));
  for (let waited = 0; pick().length < count && waited < 10_000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  return pick();
}

async function waitForFrame(since, match) {
  for (let waited = 0; waited < 20_000; waited += 50) {
    const found = received().slice(since).find(match);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the plugin got no such frame');
}

const dialContext = (page, dial) =>
  page.evaluate((i) => window.vornDeck.dials.at(i)?.context ?? null, dial);

test('the plugin hears of the + in its registration info and of its dials as encoders', async () => {
  const [start, connected, ...rest] = received();
  const [device] = start.info.devices;
  assert.deepEqual({ type: device.type, size: device.size, name: device.name },
    { type: 7, size: { columns: 4, rows: 2 }, name: 'Vorn deck +' });
  assert.equal(connected.event, 'deviceDidConnect');
  assert.deepEqual(connected.deviceInfo, { name: 'Vorn deck +', size: { columns: 4, rows: 2 }, type: 7 });
  assert.equal(connected.device, device.id);
  const appeared = rest.filter((frame) => frame.event === 'willAppear').map((frame) => ({
    action: frame.action, controller: frame.payload.controller, coordinates: frame.payload.coordinates,
  }));
  assert.deepEqual(appeared, [
    { action: 'com.vorn.test.key', controller: 'Keypad', coordinates: { column: 0, row: 0 } },
    { action: 'com.vorn.test.gauge', controller: 'Keypad', coordinates: { column: 3, row: 1 } },
    ...['value', 'gauge', 'custom', 'icon'].map((name, column) => ({
      action: `com.vorn.test.${name}`, controller: 'Encoder', coordinates: { column, row: 0 } })),
  ]);
});

// The mean colour of a square of `size` canvas pixels at (x, y) of dial `dial`'s segment.
function colourAt({ width, rgba }, scale, dial, x, y, size = 2) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let dy = 0; dy < size * scale; ++dy) {
    for (let dx = 0; dx < size * scale; ++dx) {
      const at = ((y * scale + dy) * width + (dial * 200 + x) * scale + dx) * 4;
      for (let c = 0; c < 3; ++c) sum[c] += rgba[at + c];
      n += 1;
    }
  }
  return sum.map((value) => Math.round(value / n));
}

// The lightest pixel's channel sum in a canvas rect of a dial: a line found where it lies a
// device pixel off.
function lightest({ width, rgba }, scale, dial, [x, y, w, h]) {
  let most = 0;
  for (let py = y * scale; py < (y + h) * scale; ++py) {
    for (let px = (dial * 200 + x) * scale; px < (dial * 200 + x + w) * scale; ++px) {
      const at = (py * width + px) * 4;
      most = Math.max(most, rgba[at] + rgba[at + 1] + rgba[at + 2]);
    }
  }
  return most;
}

// How many pixels of a canvas rect of a dial are light (text, bars), out of all.
function lightShare({ width, rgba }, scale, dial, [x, y, w, h]) {
  let light = 0;
  for (let py = y * scale; py < (y + h) * scale; ++py) {
    for (let px = (dial * 200 + x) * scale; px < (dial * 200 + x + w) * scale; ++px) {
      const at = (py * width + px) * 4;
      if (rgba[at] + rgba[at + 1] + rgba[at + 2] > 300) light += 1;
    }
  }
  return light / (w * h * scale * scale);
}

const near = (colour, expected, tolerance = 40) =>
  colour.every((value, i) => Math.abs(value - expected[i]) <= tolerance);

for (const scale of [1, 2]) {
  test(`the strip shows every layout with what the plugin set, at ${scale} device pixel(s) per pixel`, async () => {
    const shown = scale === 1 ? deck : await openDeck(simulator.url, undefined, { deviceScaleFactor: scale, ready: stripReady });
    try {
      const { page } = shown;
      assert.equal(await page.evaluate(() => window.devicePixelRatio), scale);
      const box = await page.evaluate(() => {
        const { x, y, width, height } = document.getElementById('strip').getBoundingClientRect();
        return { x, y, width, height };
      });
      assert.deepEqual([box.width, box.height], [800, 100], 'the strip is not shown at its own size');
      fs.mkdirSync(screenshotDir, { recursive: true });
      const file = path.join(screenshotDir, `dials-strip-${scale}x.png`);
      // Where the strip lies off whole pixels, the browser draws it at the nearest device pixel.
      const snap = (n) => Math.round(n * scale) / scale;
      await page.screenshot({ path: file, animations: 'disabled',
        clip: { x: snap(box.x), y: snap(box.y), width: 800, height: 100 } });
      const image = pngPixels(file);
      assert.deepEqual([image.width, image.height], [800 * scale, 100 * scale]);
      const at = (dial, x, y) => colourAt(image, scale, dial, x, y);
      const cases = [
        // $B1: the title set, the manifest's icon, the value right-aligned, a bar half full.
        ['value dial title', lightShare(image, scale, 0, [16, 12, 50, 20]) > 0.08],
        ['value dial icon', near(at(0, 39, 63), [0x20, 0x60, 0xff])],
        ['value text on the right', lightShare(image, scale, 0, [140, 42, 44, 28]) > 0.1 &&
          lightShare(image, scale, 0, [76, 42, 50, 28]) === 0],
        ['bar filled to the half', near(at(0, 100, 79), [255, 255, 255], 20) && near(at(0, 140, 79), [0x3c, 0x3c, 0x3c], 20)],
        ['bar border', lightest(image, scale, 0, [178, 72, 4, 5]) > 700],
        // $B2: the gradient, its marker at a quarter.
        ['gradient from red', at(1, 80, 76)[0] > 180 && at(1, 80, 76)[1] < 110],
        ['gradient to green', at(1, 180, 76)[1] > 150 && at(1, 180, 76)[0] < 110],
        ['marker at the value', lightest(image, scale, 1, [100, 86, 5, 5]) > 700],
        ['nothing under the bar elsewhere', near(at(1, 140, 89), [0, 0, 0], 20)],
        // A layout file: the label's colour, the pixmap's data URL, the bar's colour, an item
        // turned off.
        ['yellow label', lightShare(image, scale, 2, [10, 10, 80, 26]) > 0.08 && at(2, 20, 22)[2] < 200],
        ['pixmap picture', near(at(2, 33, 67), [0, 255, 255]) && near(at(2, 13, 47), [255, 0, 255])],
        ['bar of its colour', near(at(2, 100, 67), [0, 0xc0, 0xff]) && near(at(2, 175, 67), [0x3c, 0x3c, 0x3c], 20)],
        ['item turned off', lightShare(image, scale, 2, [70, 42, 120, 14]) === 0],
        // $X1: setImage with a picture of the plugin folder, setTitle.
        ['glyph from the plugin folder', near(at(3, 99, 63), [0x20, 0xc0, 0x40])],
        ['icon dial title', lightShare(image, scale, 3, [16, 12, 50, 20]) > 0.08],
      ];
      for (const [what, holds] of cases) assert.ok(holds, `${scale}x: ${what}`);
      assert.deepEqual(shown.errors, []);
    } finally {
      if (shown !== deck) await shown.close();
    }
  });
}

test('under each dial: what turning, pushing and touching do, the manifest\'s or the plugin\'s', async () => {
  const { page } = deck;
  const triggers = (dial) => page.$$eval(`.dial-slot[data-dial="${dial}"] .triggers span`, (lines) =>
    lines.map((line) => line.textContent));
  assert.deepEqual(await triggers(0), ['↻ Change', '⏎ Reset', '☝ Show', '☝… Keep']);
  assert.deepEqual(await triggers(1), ['↻ Scroll', '⏎ Collect']);
  assert.deepEqual(await triggers(2), []);
  await screenshot(page, 'dials-device', { clip: await page.locator('#device').boundingBox() });
});

// What the pointer does and the dial events the plugin gets, each with its payload besides
// controller, coordinates and settings.
const knob = (page, dial) => page.locator(`.dial-slot[data-dial="${dial}"] .knob`);
async function onKnob(page, dial) {
  const box = await knob(page, dial).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}
async function onSegment(page, dial, x, y) {
  const box = await page.locator(`.segment[data-dial="${dial}"] .face`).boundingBox();
  await page.mouse.move(box.x + ((x + 0.5) * box.width) / 200, box.y + ((y + 0.5) * box.height) / 100);
}
const INPUT = [
  { what: 'the wheel up one notch', dial: 0, expected: [['dialRotate', { ticks: 1, pressed: false }]],
    async act(page) { await onKnob(page, 0); await page.mouse.wheel(0, -100); } },
  { what: 'the wheel down one notch', dial: 0, expected: [['dialRotate', { ticks: -1, pressed: false }]],
    async act(page) { await onKnob(page, 0); await page.mouse.wheel(0, 100); } },
  { what: 'a wheel of three notches at once', dial: 1, expected: [['dialRotate', { ticks: 3, pressed: false }]],
    async act(page) { await onKnob(page, 1); await page.mouse.wheel(0, -300); } },
  { what: 'the wheel with Shift held', dial: 1,
    expected: [['dialDown', {}], ['dialRotate', { ticks: 1, pressed: true }], ['dialRotate', { ticks: -1, pressed: true }], ['dialUp', {}]],
    async act(page) {
      await onKnob(page, 1);
      await page.keyboard.down('Shift');
      await page.mouse.wheel(0, -100);
      await page.mouse.wheel(0, 100);
      await page.keyboard.up('Shift');
    } },
  { what: 'a click on the dial', dial: 2, expected: [['dialDown', {}], ['dialUp', {}]],
    async act(page) { await onKnob(page, 2); await page.mouse.down(); await page.mouse.up(); } },
  { what: 'the wheel with the button held', dial: 3,
    expected: [['dialDown', {}], ['dialRotate', { ticks: -1, pressed: true }], ['dialUp', {}]],
    async act(page) {
      await onKnob(page, 3);
      await page.mouse.down();
      await page.mouse.wheel(0, 100);
      await page.mouse.up();
    } },
  { what: 'a click on the strip', dial: 2, expected: [['touchTap', { tapPos: [150, 30], hold: false }]],
    async act(page) { await onSegment(page, 2, 150, 30); await page.mouse.down(); await page.mouse.up(); } },
  { what: 'holding the strip', dial: 1, expected: [['touchTap', { tapPos: [20, 80], hold: true }]],
    async act(page, since) {
      await onSegment(page, 1, 20, 80);
      await page.mouse.down();
      // The long touch is sent while the strip is still held.
      await waitForFrame(since, (frame) => frame.event === 'touchTap');
      await page.mouse.up();
    } },
];

test('the wheel, clicks and touches reach the plugin as the dials\' events', async () => {
  const { page } = deck;
  for (const step of INPUT) {
    const context = await dialContext(page, step.dial);
    const since = received().length;
    await step.act(page, since);
    const frames = await dialFrames(since, step.expected.length);
    const got = frames.map(({ event, context: c, payload: { controller, coordinates, settings, ...rest } }) => {
      assert.equal(c, context, step.what);
      assert.equal(controller, 'Encoder', step.what);
      assert.deepEqual(coordinates, { column: step.dial, row: 0 }, step.what);
      assert.deepEqual(settings, { n: step.dial }, step.what);
      return [event, rest];
    });
    assert.deepEqual(got, step.expected, step.what);
  }
  // The plugin answers a touch with an alert: the segment shows it.
  const alerted = page.waitForSelector('.segment[data-dial="2"] .mark.alert', { timeout: 10_000 });
  await onSegment(page, 2, 100, 50);
  await page.mouse.down();
  await page.mouse.up();
  await alerted;
  assert.deepEqual(deck.errors, []);
});

const noteSays = (page, text) => page.locator('#edit-note .text', { hasText: text }).waitFor();

test('dials are removed, put back, replaced and swapped as keys are, and only dial actions go on them', async () => {
  const { page } = deck;
  assert.equal(await page.locator('#palette li[data-action="com.vorn.test.value"] .dial-mark').count(), 1);
  assert.equal(await page.locator('#palette li[data-action="com.vorn.test.key"] .dial-mark').count(), 0);

  // Removed with ✕ and put back with Undo: the plugin sees the dial go and come again.
  const icon = await dialContext(page, 3);
  let since = received().length;
  await page.locator('.segment[data-dial="3"]').hover();
  await page.click('.segment[data-dial="3"] .remove');
  const gone = await waitForFrame(since, (frame) => frame.event === 'willDisappear');
  assert.deepEqual([gone.context, gone.payload.controller, gone.payload.coordinates],
    [icon, 'Encoder', { column: 3, row: 0 }]);
  await noteSays(page, 'Removed Icon from dial 4.');
  await page.locator('.segment.empty[data-dial="3"]').waitFor();
  await screenshot(page, 'dials-removed', { clip: await page.locator('#device').boundingBox() });
  since = received().length;
  await page.click('#edit-note .undo');
  const back = await waitForFrame(since, (frame) => frame.event === 'willAppear');
  assert.equal(back.context, icon);
  await page.waitForFunction(() => document.querySelector('.segment[data-dial="3"] .item[data-key="title"]')?.textContent === 'Glyph');

  // An action for keys only lights no dial; one for both lights both, and replaces a dial.
  await page.click('#palette li[data-action="com.vorn.test.key"]');
  assert.equal(await page.locator('#strip.placing').count(), 0);
  assert.equal(await page.locator('#deck.placing').count(), 1);
  await page.keyboard.press('Escape');
  await page.click('#palette li[data-action="com.vorn.test.gauge"]');
  assert.equal(await page.locator('#strip.placing').count(), 1);
  since = received().length;
  await page.click('.segment[data-dial="3"] .face');
  const placed = await waitForFrame(since, (frame) => frame.event === 'willAppear');
  assert.deepEqual([placed.action, placed.payload.coordinates], ['com.vorn.test.gauge', { column: 3, row: 0 }]);
  await noteSays(page, 'Replaced Icon at dial 4 with Gauge.');
  since = received().length;
  await page.click('#edit-note .undo');
  assert.equal((await waitForFrame(since, (frame) => frame.event === 'willAppear')).context, icon);

  // A dial's grip onto another dial: the two swap.
  const value = await dialContext(page, 0);
  const gauge = await dialContext(page, 1);
  await page.locator('.segment[data-dial="0"]').hover();
  await page.dragAndDrop('.segment[data-dial="0"] .handle', '.segment[data-dial="1"] .face');
  await page.waitForFunction(({ value, gauge }) => window.vornDeck.dials.at(1)?.context === value &&
    window.vornDeck.dials.at(0)?.context === gauge, { value, gauge });
  // A dial-only action dropped on a key does nothing.
  const keysBefore = await page.evaluate(() => [...window.vornDeck.deck.keys.values()].map((k) => k.action));
  await page.dragAndDrop('#palette li[data-action="com.vorn.test.custom"]', '#deck .key');
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => [...window.vornDeck.deck.keys.values()].map((k) => k.action)), keysBefore);

  // The store keeps the dials where they are, with their settings.
  const store = JSON.parse(fs.readFileSync(path.join(folders[1], 'deck.json'), 'utf8'));
  const plus = store.devices.find((device) => device.model === 'plus');
  assert.deepEqual(plus.dials.map(({ dial, action, settings }) => [dial, action, settings.n]).sort(),
    [[0, 'com.vorn.test.gauge', 1], [1, 'com.vorn.test.value', 0], [2, 'com.vorn.test.custom', 2], [3, 'com.vorn.test.icon', 3]]);
  assert.deepEqual(deck.errors, []);
});

test('the page bar changes the device: the plugin sees the + go and the XL come, and back', async () => {
  const { page } = deck;
  const plusId = received()[0].info.devices[0].id;
  let since = received().length;
  await page.selectOption('#device-model', 'xl');
  const xl = await waitForFrame(since, (frame) => frame.event === 'deviceDidConnect');
  const events = received().slice(since).map((frame) => frame.event);
  assert.ok(events.indexOf('deviceDidDisconnect') < events.indexOf('deviceDidConnect'));
  assert.equal(received().slice(since).find((frame) => frame.event === 'deviceDidDisconnect').device, plusId);
  assert.deepEqual(xl.deviceInfo, { name: 'Vorn deck', size: { columns: 8, rows: 4 }, type: 2 });
  await page.locator('#strip').waitFor({ state: 'hidden' });
  assert.equal(await page.locator('#deck > *').count(), 32);

  since = received().length;
  await page.selectOption('#device-model', 'plus');
  const plus = await waitForFrame(since, (frame) => frame.event === 'deviceDidConnect');
  assert.equal(plus.deviceInfo.type, 7);
  await page.waitForFunction(`(${stripReady})()`);

  // A dial without an action shows empty when the device comes back.
  await page.locator('.segment[data-dial="3"]').hover();
  await page.click('.segment[data-dial="3"] .remove');
  await page.locator('.segment.empty[data-dial="3"]').waitFor();
  await page.selectOption('#device-model', 'xl');
  await page.locator('#strip').waitFor({ state: 'hidden' });
  await page.selectOption('#device-model', 'plus');
  await page.locator('#strip').waitFor();
  assert.equal(await page.locator('.segment.empty[data-dial="3"]').count(), 1);
  assert.equal(await page.locator('.dial-slot.empty[data-dial="3"]').count(), 1);
  assert.equal(await page.locator('.segment.empty, .dial-slot.empty').count(), 2);
  assert.deepEqual(deck.errors, []);
});
