// The plugin's own dials on the Stream Deck +: every kind that goes on dials, four at a time on a
// + of their own, shows live figures or its picture on its segment (a picture of each is written
// to the build folder), turns through its choices, and does a press's work on a push and a tap
// (a long touch does a hold's), as the demo web app hears. Kinds the plugin does not put on
// dials lie idle on the default + deck.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { Simulator, freshFolder, openDeck, screenshot } from './simulator.mjs';

const KINDS = JSON.parse(fs.readFileSync(process.env.VORN_KINDS_FILE, 'utf8'));
const ON_DIALS = KINDS.filter((kind) => kind.Controllers?.includes('Encoder')).map((kind) => kind.UUID);

// What each kind's dial is given and does: its settings (as on the first decks), the setting a
// turn steps, the item that shows its figure or name, and the members of the web app's request
// for a push and for a long touch.
const PICKED_ITEM = { item: '6917529100000001', label: 'Ember Lance', subtitle: 'Exotic Fusion Rifle',
  icon: '/demo/items/ember-lance.png', overlay: '/demo/overlays/masterwork.png',
  element: '/demo/elements/solar.png', inventory: true, isExotic: true };
const LOADOUT = { loadout: 'loadout-raid-night', label: 'Raid Night', subtitle: 'Hunter · Solar',
  icon: '/demo/loadouts/raid-night.png', character: '2305843009300001001' };
const DIAL_KINDS = {
  'com.vorn.streamdeck.vault': { settings: { item: 'vault' }, turns: 'item', shows: 'value' },
  'com.vorn.streamdeck.power': { settings: { powerType: 'all' }, turns: 'powerType', shows: 'value',
    push: { action: 'maxPower' } },
  'com.vorn.streamdeck.metrics': { settings: { metric: 'vanguard' }, turns: 'metric', shows: 'value' },
  'com.vorn.streamdeck.postmaster': {
    settings: { postmasterItem: '', style: 'percentage', collectPostmaster: true },
    turns: 'postmasterItem', shows: 'value', push: { action: 'collectPostmaster' } },
  'com.vorn.streamdeck.farming-mode': { shows: 'value', push: { action: 'farmingMode' } },
  'com.vorn.streamdeck.pull-item': { settings: PICKED_ITEM, shows: 'name',
    push: { action: 'pullItem', equip: false, item: PICKED_ITEM.item },
    longTouch: { action: 'pullItem', equip: true, item: PICKED_ITEM.item } },
  'com.vorn.streamdeck.loadout': { settings: LOADOUT, shows: 'name',
    push: { action: 'loadout', character: LOADOUT.character },
    longTouch: { action: 'loadout', character: 'vault' } },
  'com.vorn.streamdeck.refresh': { push: { action: 'refresh' } },
  'com.vorn.streamdeck.search': { settings: { search: 'is:exotic is:weapon' },
    push: { action: 'search', search: 'is:exotic is:weapon' } },
  'com.vorn.streamdeck.randomize': { settings: { weaponsOnly: true }, push: { action: 'randomize' } },
  'com.vorn.streamdeck.app': { settings: { beta: false }, opens: true },
};

const folders = [];
after(() => { for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true }); });

const nameOf = (uuid) => uuid.replace('com.vorn.streamdeck.', '');

// A + of its own with `uuids` on its dials, and the page open on it.
async function plusWith(uuids) {
  const data = freshFolder('data');
  folders.push(data);
  const layout = path.join(data, 'layout.json');
  fs.writeFileSync(layout, JSON.stringify({ model: 'plus', keys: [],
    dials: uuids.map((action, dial) => ({ dial, action, settings: DIAL_KINDS[action]?.settings ?? {} })) }));
  const simulator = await Simulator.start(data, ['--model', 'plus', '--layout', layout]);
  return { simulator, deck: await openDeck(simulator.url) };
}

// What a dial's segment shows: its items' texts and pictures.
const faceOf = (dial) => [...document.querySelectorAll(`#strip .segment[data-dial="${dial}"] .item`)]
  .map((item) => item.querySelector('img')?.getAttribute('src') ?? item.textContent).join('|');

async function onKnob(page, dial) {
  const box = await page.locator(`.dial-slot[data-dial="${dial}"] .knob`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}

async function onSegment(page, dial) {
  const box = await page.locator(`.segment[data-dial="${dial}"] .face`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
}

const requestCount = (page) => page.evaluate(() => window.vornDemo.requests.length);

// Waits until the demo web app has had a request with the members of `wanted` since the
// `since`-th.
async function requested(page, since, wanted, what) {
  try {
    await page.waitForFunction(({ n, wanted }) => window.vornDemo.requests.slice(n).some((request) =>
      Object.entries(wanted).every(([member, value]) => request[member] === value)),
    { n: since, wanted }, { timeout: 20_000 });
  } catch {
    const got = await page.evaluate((n) => window.vornDemo.requests.slice(n), since);
    assert.fail(`${what} sent ${JSON.stringify(got)}, not ${JSON.stringify(wanted)}`);
  }
}

async function checkDial(page, dial, uuid) {
  const kind = DIAL_KINDS[uuid];
  assert.ok(kind, `${uuid} goes on dials: the test should know what it does there`);
  const settingsOf = () => page.evaluate((i) => window.vornDeck.dials.at(i).settings, dial);
  // Live: what the plugin set shows, with its pictures loaded.
  if (kind.shows) {
    await page.waitForFunction(({ dial, key }) => document.querySelector(
      `#strip .segment[data-dial="${dial}"] .item[data-key="${key}"]`)?.textContent.trim(),
    { dial, key: kind.shows }, { timeout: 20_000 });
  }
  await page.waitForFunction(() => window.vornDeck.dials.facesShown());
  // Out of the way of the segment's tools.
  await page.mouse.move(0, 0);
  await screenshot(page, `plus-${nameOf(uuid)}`, { clip: await page.locator(`.segment[data-dial="${dial}"]`).boundingBox() });

  if (kind.turns) {
    // A turn steps the choice, which the plugin stores and the strip follows; a turn back
    // returns to it.
    const before = await settingsOf();
    const face = await page.evaluate(`(${faceOf})(${dial})`);
    await onKnob(page, dial);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(({ dial, member, was }) =>
      window.vornDeck.dials.at(dial).settings[member] !== was, { dial, member: kind.turns, was: before[kind.turns] },
    { timeout: 10_000 });
    await page.waitForFunction(`(${faceOf})(${dial}) !== ${JSON.stringify(face)}`, null, { timeout: 10_000 });
    await screenshot(page, `plus-${nameOf(uuid)}-turned`, { clip: await page.locator(`.segment[data-dial="${dial}"]`).boundingBox() });
    await page.mouse.wheel(0, 100);
    await page.waitForFunction(({ dial, member, was }) =>
      window.vornDeck.dials.at(dial).settings[member] === was, { dial, member: kind.turns, was: before[kind.turns] },
    { timeout: 10_000 });
  }
  if (kind.push) {
    // A push and a tap each do a press's work.
    for (const [how, on] of [['push', onKnob], ['tap', onSegment]]) {
      const since = await requestCount(page);
      await on(page, dial);
      await page.mouse.down();
      await page.mouse.up();
      await requested(page, since, kind.push, `${uuid}: a ${how}`);
    }
  }
  if (kind.longTouch) {
    const since = await requestCount(page);
    await onSegment(page, dial);
    await page.mouse.down();
    await page.waitForTimeout(800);
    await page.mouse.up();
    await requested(page, since, kind.longTouch, `${uuid}: a long touch`);
  }
  if (kind.opens) {
    await onKnob(page, dial);
    await page.mouse.down();
    await page.mouse.up();
    await page.locator('.toast', { hasText: 'asks to open' }).first().waitFor({ timeout: 20_000 });
  }
}

test('every kind that goes on dials shows live on its segment, turns through its choices and acts on push, tap and long touch', async () => {
  for (let first = 0; first < ON_DIALS.length; first += 4) {
    const batch = ON_DIALS.slice(first, first + 4);
    const { simulator, deck } = await plusWith(batch);
    try {
      for (const [dial, uuid] of batch.entries()) await checkDial(deck.page, dial, uuid);
      await deck.page.mouse.move(0, 0);
      await screenshot(deck.page, `plus-device-${first / 4 + 1}`, { clip: await deck.page.locator('#device').boundingBox(), animations: 'disabled' });
      assert.deepEqual(deck.errors, []);
      // The plugin drew no dial of a layout it lacks.
      const lines = await deck.page.$$eval('#log li', (items) => items.map((item) => item.textContent));
      assert.deepEqual(lines.filter((line) => /cannot be drawn|does not have|only dials take it/.test(line)), []);
    } finally {
      await deck.close();
      await simulator.stop();
    }
  }
});

test('on the default + deck, the dials of kinds the plugin does not put on dials lie idle', async () => {
  const data = freshFolder('data');
  folders.push(data);
  const simulator = await Simulator.start(data, ['--model', 'plus']);
  const deck = await openDeck(simulator.url);
  try {
    const dials = await deck.page.evaluate(() =>
      [...window.vornDeck.dials.dials.values()].map(({ action, live }) => ({ action, live })));
    assert.equal(dials.length, 4);
    for (const { action, live } of dials) assert.equal(live, ON_DIALS.includes(action), action);
    if (dials.some(({ live }) => !live)) {
      await deck.page.locator('.segment.idle .caption', { hasText: 'not a dial action of this plugin' }).first().waitFor();
    }
    await screenshot(deck.page, 'plus-default', { clip: await deck.page.locator('#device').boundingBox(), animations: 'disabled' });
  } finally {
    await deck.close();
    await simulator.stop();
  }
});
