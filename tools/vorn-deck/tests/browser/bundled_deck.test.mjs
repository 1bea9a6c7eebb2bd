// The plugin's bundled decks in the simulator: "Load bundled deck" puts the profile of the device
// shown in place of its keys and dials, which the plugin then draws and serves as on any deck,
// and Undo brings back what the player had, the same keys with their settings. A settings page's
// "Set up my Vorn deck" does the same through the plugin's switchToProfile. A picture of each
// device's bundled deck is written beside the other tests' pictures.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { bundledProfiles } from '../../../../tests/package/profile_files.mjs';
import {
  Simulator, findKey, freshFolder, keyFace, openDeck, openInspector, screenshot, useDeck,
  waitUntilReady,
} from './simulator.mjs';

const session = useDeck();
const profiles = bundledProfiles(process.env.VORN_PLUGIN_DIR);
const profileOf = (type) => profiles.find((p) => p.entry.DeviceType === type);

// What the page shows of the device: every key and dial by place, with its action and settings.
const shown = (page) => page.evaluate(() => [
  ...[...window.vornDeck.deck.keys.values()].map((k) => ({ ...k, controller: 'Keypad' })),
  ...[...window.vornDeck.dials.dials.values()].map((k) => ({ ...k, controller: 'Encoder' })),
].map(({ context, controller, row, column, action, settings }) =>
  ({ context, place: `${controller} ${column},${row}`, action, settings }))
  .sort((a, b) => a.place.localeCompare(b.place)));

// The profile's keys and dials as the page shows them.
function expected(profile) {
  return profile.pages[0].manifest.Controllers.flatMap((controller) =>
    Object.entries(controller.Actions).map(([position, action]) =>
      ({ place: `${controller.Type} ${position}`, action: action.UUID, settings: action.Settings })))
    .sort((a, b) => a.place.localeCompare(b.place));
}
const withoutContexts = (keys) => keys.map(({ context, ...rest }) => rest);

async function waitForDeck(page, want) {
  await page.waitForFunction((want) => {
    const keys = [...window.vornDeck.deck.keys.values(), ...window.vornDeck.dials.dials.values()];
    return keys.length === want;
  }, want, { timeout: 20_000 });
}

const requestCount = (page) => page.evaluate(() => window.vornDemo.requests.length);
const requested = (page, since, action) => page.waitForFunction(({ since, action }) =>
  window.vornDemo.requests.slice(since).some((r) => r.action === action), { since, action },
{ timeout: 20_000 });

// Loads the bundled deck of the device shown, checks what came is the profile and live, takes
// its picture, then undoes it and checks the player's own deck is back.
async function loadAndUndo(page, type, name, live) {
  const own = await shown(page);
  const profile = profileOf(type);
  await page.click('#load-bundled-deck');
  await page.locator('#edit-note .text', { hasText: profile.entry.Name }).waitFor({ timeout: 20_000 });
  await waitForDeck(page, expected(profile).length);
  const loaded = await shown(page);
  assert.deepEqual(withoutContexts(loaded), expected(profile));
  // New keys: none of the player's own contexts is reused.
  const ownContexts = new Set(own.map((k) => k.context));
  assert.ok(loaded.every((k) => !ownContexts.has(k.context)));
  await waitUntilReady(page);
  await live(loaded);
  await page.mouse.move(0, 0);
  await page.evaluate(() => document.activeElement?.blur());
  await screenshot(page, `bundled-${name}`, { clip: await page.locator('#device').boundingBox(), animations: 'disabled' });
  await screenshot(page, `bundled-${name}-page`, { animations: 'disabled' });

  await page.click('#edit-note .undo');
  await page.locator('#edit-note .text', { hasText: 'own keys and dials are back' }).waitFor({ timeout: 20_000 });
  await waitForDeck(page, own.length);
  assert.deepEqual(await shown(page), own);
  await waitUntilReady(page);
}

test('the XL loads its bundled deck, drawn and pressed live, and Undo brings its own keys back', async () => {
  const { page } = session.deck;
  await loadAndUndo(page, 2, 'xl', async (keys) => {
    // The figures are drawn by the plugin for the new keys, and a press reaches the web app.
    const vault = keys.find((k) => k.place === 'Keypad 0,0');
    await page.waitForFunction((c) => {
      const key = window.vornDeck.deck.keys.get(c);
      return key.images?.[key.state] != null;
    }, vault.context, { timeout: 20_000 });
    const refresh = keys.find((k) => k.action === 'com.vorn.streamdeck.refresh');
    const since = await requestCount(page);
    await keyFace(page, refresh.context).click();
    await requested(page, since, 'refresh');
  });
  assert.deepEqual(session.deck.errors, []);
});

test('the Stream Deck + loads its keys and dials, the strip live, and Undo brings its own back', async () => {
  const { page } = session.deck;
  await page.selectOption('#device-model', 'plus');
  await page.waitForFunction(() => window.vornDeck.dials.count === 4);
  await waitUntilReady(page);
  await loadAndUndo(page, 7, 'plus', async (keys) => {
    // The postmaster's segment shows its figure, and a push on the farming-mode dial reaches
    // the web app.
    const postmaster = keys.find((k) => k.action === 'com.vorn.streamdeck.postmaster' && k.place.startsWith('Encoder'));
    const dial = Number(postmaster.place.split(' ')[1].split(',')[0]);
    await page.waitForFunction((d) => document.querySelector(
      `#strip .segment[data-dial="${d}"] .item[data-key="value"]`)?.textContent.trim(), dial, { timeout: 20_000 });
    const farming = keys.find((k) => k.action === 'com.vorn.streamdeck.farming-mode');
    const at = Number(farming.place.split(' ')[1].split(',')[0]);
    const box = await page.locator(`.dial-slot[data-dial="${at}"] .knob`).boundingBox();
    const since = await requestCount(page);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    await requested(page, since, 'farmingMode');
  });
  await page.selectOption('#device-model', 'xl');
  await page.waitForFunction(() => window.vornDeck.dials.count === 0);
  assert.deepEqual(session.deck.errors, []);
});

test('"Set up my Vorn deck" in a settings page switches the device to its bundled deck', async () => {
  const { page } = session.deck;
  const own = await shown(page);
  const farming = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.farming-mode');
  const inspector = await openInspector(page, farming);
  await inspector.locator('#deck-set-up').click();
  await page.locator('#edit-note .text', { hasText: profileOf(2).entry.Name }).waitFor({ timeout: 20_000 });
  await waitForDeck(page, expected(profileOf(2)).length);
  assert.deepEqual(withoutContexts(await shown(page)), expected(profileOf(2)));
  // The key whose page asked is gone, and its page with it.
  await page.waitForFunction(() => !document.querySelector('#inspector-body iframe'));
  const lines = await page.$$eval('#log li', (items) => items.map((item) => item.textContent));
  assert.ok(lines.some((line) => /switches the Stream Deck XL to its profile profiles\/vorn-xl/.test(line)));
  await page.click('#edit-note .undo');
  await waitForDeck(page, own.length);
  assert.deepEqual(await shown(page), own);
});

test('the decks of the devices the simulator has no model of draw live, each on an XL of its size', async () => {
  const others = profiles.filter((p) => ![2, 7].includes(p.entry.DeviceType));
  assert.ok(others.length >= 4);
  for (const profile of others) {
    const keypad = profile.pages[0].manifest.Controllers.find((c) => c.Type === 'Keypad');
    const places = Object.keys(keypad.Actions).map((p) => p.split(',').map(Number));
    const description = JSON.parse(fs.readFileSync(process.env.VORN_PROFILES_FILE, 'utf8'))
      .profiles.find((p) => p.deviceType === profile.entry.DeviceType);
    const rows = description.keypad.length;
    const columns = description.keypad[0].length;
    assert.ok(places.every(([column, row]) => column < columns && row < rows), profile.entry.Name);
    const data = freshFolder('data');
    const layout = path.join(data, 'layout.json');
    fs.writeFileSync(layout, JSON.stringify({ rows, columns,
      keys: Object.entries(keypad.Actions).map(([position, action]) => {
        const [column, row] = position.split(',').map(Number);
        return { row, column, action: action.UUID, settings: action.Settings };
      }) }));
    const simulator = await Simulator.start(data, ['--layout', layout]);
    const deck = await openDeck(simulator.url);
    try {
      assert.deepEqual(withoutContexts(await shown(deck.page)), expected(profile), profile.entry.Name);
      await deck.page.mouse.move(0, 0);
      await screenshot(deck.page, `bundled-${path.basename(profile.entry.Name).replace('vorn-', '')}`,
        { clip: await deck.page.locator('#device').boundingBox(), animations: 'disabled' });
      assert.deepEqual(deck.errors, [], profile.entry.Name);
    } finally {
      await deck.close();
      await simulator.stop();
      fs.rmSync(data, { recursive: true, force: true });
    }
  }
});
