// Pairing in the browser: the code the demo web app shows, typed into a key's inspector,
// reaches the web app through the plugin; the web app grants a token, and the plugin's next
// request carries it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findKey, keyFace, openInspector, useDeck, waitForRequest } from './simulator.mjs';

const session = useDeck();

test('pairing from the inspector panel ends with the token on the next request', async () => {
  const { page } = session.deck;
  const demo = await page.evaluate(() => ({ id: window.vornDemo.clientId, code: window.vornDemo.code }));
  const refresh = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.refresh');

  // Unpaired, requests come without a token.
  await keyFace(page, refresh).click();
  const unpaired = await waitForRequest(page, (r) => r.action === 'refresh');
  assert.equal(unpaired.tokenStatus, 'none');

  const vault = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.vault');
  const inspector = await openInspector(page, vault);
  // The plugin published the demo client as waiting for a pairing.
  await inspector.locator(`#pairing-client option[value="${demo.id}"]`).waitFor({ state: 'attached' });
  await inspector.locator('#pairing-client').selectOption(demo.id);
  await inspector.locator('#pairing-code').fill(`${demo.code.slice(0, 3)} ${demo.code.slice(3)}`);
  await inspector.locator('#pairing-send').click();

  const asked = await waitForRequest(page, (r) => r.action === 'authorization');
  assert.equal(asked.id, demo.id);
  await page.waitForFunction(() => window.vornDemo.token !== null, null, { timeout: 10_000 });
  const token = await page.evaluate(() => window.vornDemo.token);
  // The plugin stored the token in its global settings before the next press.
  await page.waitForFunction((id) => window.vornDeck.state.global.tokens?.[id] !== undefined,
    demo.id, { timeout: 10_000 });

  const count = await page.evaluate(() => window.vornDemo.requests.length);
  await keyFace(page, refresh).click();
  const paired = await page.waitForFunction((n) =>
    window.vornDemo.requests.slice(n).find((r) => r.action === 'refresh') ?? null, count,
  { timeout: 10_000 }).then((h) => h.jsonValue());
  assert.equal(paired.token, token);
  assert.equal(paired.tokenStatus, 'known');
  // The demo client no longer waits for a pairing.
  assert.deepEqual(await page.evaluate(() => window.vornDeck.state.global.missing), []);
  assert.deepEqual(session.deck.errors, []);
});
