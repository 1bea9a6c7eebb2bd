// The deck in the browser: what the plugin draws shows on the keys, and presses reach the demo
// web app through the plugin.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { findKey, keyFace, useDeck, waitForRequest } from './simulator.mjs';

// The kinds whose keys show an image the plugin draws, by UUID, with the settings members each
// image needs: from the plugin's table of kinds.
const DRAWN = new Map(JSON.parse(fs.readFileSync(process.env.VORN_KINDS_FILE, 'utf8'))
  .filter((kind) => kind.draw?.imageNeeds).map((kind) => [kind.UUID, kind.draw.imageNeeds]));
const session = useDeck();

test('every key shows its image once the demo data has arrived: the plugin\'s own on the keys that draw', async () => {
  const keys = await session.deck.page.evaluate(() => [...document.querySelectorAll('#deck .key')].map((element) => {
    const key = window.vornDeck.deck.keys.get(element.dataset.context);
    const face = element.querySelector('img.face');
    return { action: key.action, settings: key.settings, src: face.getAttribute('src'),
      width: face.naturalWidth };
  }));
  assert.equal(keys.length, 32);
  for (const key of keys) {
    assert.ok(key.width > 0, `${key.action} shows no image`);
    const needs = DRAWN.get(key.action);
    if (needs && needs.every((member) => key.settings?.[member])) {
      assert.match(key.src, /^data:image\/png;base64,/, `${key.action} ${JSON.stringify(key.settings)}`);
      assert.ok(key.width >= 96, `${key.action} drew ${key.width} pixels`);
    } else {
      assert.match(key.src, /^\/plugin\/images\//, key.action);
    }
  }
  // Every action of the plugin is on the deck.
  const actions = await session.deck.page.evaluate(() => [...window.vornDeck.state.actions.keys()]);
  assert.deepEqual(new Set(keys.map((k) => k.action)), new Set(actions));
  assert.deepEqual(session.deck.errors, []);
});

test('a click on the refresh key reaches the demo web app and shows the OK mark', async () => {
  const refresh = await findKey(session.deck.page, (key) => key.action === 'com.vorn.streamdeck.refresh');
  const before = (await session.deck.page.evaluate(() => window.vornDemo.requests.length));
  const mark = session.deck.page.waitForSelector(`.key[data-context="${refresh}"] .mark.ok`, { timeout: 20_000 });
  await keyFace(session.deck.page, refresh).click();
  const request = await waitForRequest(session.deck.page, (r) => r.action === 'refresh');
  assert.deepEqual(Object.keys(request).filter((k) => k !== 'tokenStatus'), ['action']);
  await mark;
  const all = await session.deck.page.evaluate(() => window.vornDemo.requests);
  assert.equal(all.slice(before).filter((r) => r.action === 'refresh').length, 1);
});

test('the farming-mode key follows the web app: a press toggles it there and the plugin sets the state', async () => {
  const farming = await findKey(session.deck.page, (key) => key.action === 'com.vorn.streamdeck.farming-mode');
  const state = () => session.deck.page.evaluate((c) => window.vornDeck.deck.keys.get(c).state, farming);
  assert.equal(await state(), 0);
  await keyFace(session.deck.page, farming).click();
  await waitForRequest(session.deck.page, (r) => r.action === 'farmingMode');
  await session.deck.page.waitForFunction((c) => window.vornDeck.deck.keys.get(c).state === 1, farming,
    { timeout: 20_000 });
  const src = await keyFace(session.deck.page, farming).locator('img.face').getAttribute('src');
  assert.match(src, /farming-mode-on/);
});

test('the keyboard presses the focused key, and two quick clicks are a double press', async () => {
  const { page } = session.deck;
  const search = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.search');
  await keyFace(page, search).focus();
  await page.keyboard.down(' ');
  const request = await waitForRequest(page, (r) => r.action === 'search');
  await page.keyboard.up(' ');
  assert.equal(request.search, 'is:exotic is:weapon');

  const loadout = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.loadout');
  const { character } = await page.evaluate((c) => window.vornDeck.deck.keys.get(c).settings, loadout);
  const count = await page.evaluate(() => window.vornDemo.requests.length);
  await keyFace(page, loadout).dblclick();
  await page.waitForFunction((n) =>
    window.vornDemo.requests.slice(n).filter((r) => r.action === 'loadout').length === 2, count,
  { timeout: 10_000 });
  const sent = await page.evaluate((n) =>
    window.vornDemo.requests.slice(n).filter((r) => r.action === 'loadout').map((r) => r.character), count);
  assert.deepEqual(sent, [character, 'vault']);
});
