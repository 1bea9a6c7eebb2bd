// Pull-item keys in the browser: a pick made through the key's inspector and the demo web app
// ends with the item's icon on the key, and holding the key equips the item.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  distanceToIcon, findKey, keyFace, keyOf, openInspector, useDeck, waitForRequest,
} from './simulator.mjs';

const PALEGRAVE = { id: '6917529100000011', icon: '/demo/items/palegrave.png' };
const session = useDeck();

test('a pick from the inspector panel ends with the item\'s icon on the key', async () => {
  const { page } = session.deck;
  const empty = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.pull-item' && !key.settings.item);
  assert.ok(empty, 'the layout has an empty pull-item key');
  assert.equal((await keyOf(page, empty)).images[0], null);

  const inspector = await openInspector(page, empty);
  await inspector.locator('#pick').click();
  const asked = await waitForRequest(page, (r) => r.action === 'selection');
  assert.equal(asked.selection, 'item');
  await page.click(`#demo-picker button[data-pick="${PALEGRAVE.id}"]`);

  await page.waitForFunction((c) => window.vornDeck.deck.keys.get(c).images[0] !== null, empty,
    { timeout: 20_000 });
  const key = await keyOf(page, empty);
  assert.equal(key.settings.item, PALEGRAVE.id);
  assert.equal(key.settings.icon, PALEGRAVE.icon);
  assert.match(key.images[0], /^data:image\/png;base64,/);
  // The picked item's icon, not another one, is what the key shows.
  const picked = await distanceToIcon(page, empty, PALEGRAVE.icon);
  const other = await distanceToIcon(page, empty, '/demo/items/ember-lance.png');
  assert.ok(picked < 12, `the key differs from the icon by ${picked}`);
  assert.ok(other > 2 * picked, `another icon is as close: ${other} against ${picked}`);
  // The inspector shows the pick too.
  await inspector.locator('[data-show="label"]', { hasText: 'Palegrave' }).waitFor();
  assert.deepEqual(session.deck.errors, []);
});

test('holding a pull-item key sends the equip request while it is held, and its release nothing', async () => {
  const { page } = session.deck;
  const context = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.pull-item' &&
    key.settings.item === '6917529100000003');
  const box = await keyFace(page, context).boundingBox();
  const count = () => page.evaluate(() => window.vornDemo.requests.filter((r) => r.action === 'pullItem').length);
  const before = await count();

  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const request = await waitForRequest(page,
    (r) => r.action === 'pullItem' && r.equip === true && r.item === '6917529100000003', 10_000);
  await page.mouse.up();
  assert.equal(request.context, context);
  await page.waitForSelector(`.key[data-context="${context}"] .mark.ok`, { state: 'attached', timeout: 5000 })
    .catch(() => {});
  await page.waitForTimeout(1500);
  assert.equal(await count(), before + 1, 'the release sent a request of its own');

  // A short press pulls without equipping.
  await keyFace(page, context).click();
  const pulled = await waitForRequest(page,
    (r) => r.action === 'pullItem' && r.equip === false && r.item === '6917529100000003');
  assert.equal(pulled.context, context);
});
