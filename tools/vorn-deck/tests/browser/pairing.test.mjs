// Pairing in the browser: the code the demo web app shows, typed into a key's inspector,
// reaches the web app through the plugin; the web app grants a token, the plugin's next request
// carries it, and the inspector says the pairing is made. A wrong code leaves it unpaired and
// the inspector says so. Neither the code received nor the token shows anywhere on the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { findKey, keyFace, openInspector, screenshot, useDeck, waitForRequest } from './simulator.mjs';

const session = useDeck();

// What the page and the inspector in it show, and what the page keeps in its storage.
async function everythingShown(page) {
  const frame = page.frames().find((f) => f !== page.mainFrame());
  return [
    await page.evaluate(() => document.documentElement.outerHTML + document.body.innerText),
    frame ? await frame.evaluate(() => document.documentElement.outerHTML + document.body.innerText) : '',
    await page.evaluate(() => JSON.stringify({ ...localStorage })),
  ].join('\n');
}

async function sendCode(inspector, id, code) {
  await inspector.locator(`#pairing-client option[value="${id}"]`).waitFor({ state: 'attached' });
  await inspector.locator('#pairing-client').selectOption(id);
  await inspector.locator('#pairing-code').fill(code);
  await inspector.locator('#pairing-send').click();
}

const nextRequest = (page, action, count) => page.waitForFunction(({ action, n }) =>
  window.vornDemo.requests.slice(n).find((r) => r.action === action) ?? null, { action, n: count },
{ timeout: 10_000 }).then((h) => h.jsonValue());

test('a wrong code leaves the web app unpaired, and the inspector says it did not confirm', async () => {
  const { page } = session.deck;
  const demo = await page.evaluate(() => ({ id: window.vornDemo.clientId, code: window.vornDemo.code }));
  const wrong = demo.code === '111111' ? '222222' : '111111';
  const farming = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.farming-mode');
  const inspector = await openInspector(page, farming);
  await sendCode(inspector, demo.id, wrong);
  const asked = await waitForRequest(page, (r) => r.action === 'authorization');
  assert.equal(asked.id, demo.id);
  // The web app lists that a code came, never the code.
  assert.equal(asked.code, 'received (not shown)');
  await inspector.locator('#pairing-status', { hasText: 'did not confirm' }).waitFor({ timeout: 30_000 });
  assert.equal(await page.evaluate(() => window.vornDemo.paired), false);
  await screenshot(page, 'pairing-not-confirmed');
  assert.doesNotMatch(await everythingShown(page), new RegExp(wrong));
});

test('pairing from the inspector panel ends with the token on the next request', async () => {
  const { page } = session.deck;
  const demo = await page.evaluate(() => ({ id: window.vornDemo.clientId, code: window.vornDemo.code }));
  const refresh = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.refresh');

  // Unpaired, requests come without a token.
  let count = await page.evaluate(() => window.vornDemo.requests.length);
  await keyFace(page, refresh).click();
  const unpaired = await nextRequest(page, 'refresh', count);
  assert.equal(unpaired.tokenStatus, 'none');

  const vault = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.vault');
  const inspector = await openInspector(page, vault);
  // The plugin published the demo client as waiting for a pairing.
  await sendCode(inspector, demo.id, `${demo.code.slice(0, 3)} ${demo.code.slice(3)}`);
  await page.waitForFunction(() => window.vornDemo.paired, null, { timeout: 10_000 });
  // The plugin stored the token in its global settings; the inspector sees it and says so.
  await page.waitForFunction((id) => window.vornDeck.state.global.tokens?.[id] !== undefined,
    demo.id, { timeout: 10_000 });
  await inspector.locator('#pairing-status', { hasText: `Paired with ${demo.id}.` })
    .waitFor({ timeout: 10_000 });
  assert.equal(await inspector.locator('#pairing-none').isVisible(), true);
  assert.deepEqual(await page.evaluate(() => window.vornDeck.state.global.missing), []);
  await screenshot(page, 'pairing-paired');

  count = await page.evaluate(() => window.vornDemo.requests.length);
  await keyFace(page, refresh).click();
  const paired = await nextRequest(page, 'refresh', count);
  // The token the web app granted, recognised by the web app; listed without it.
  assert.equal(paired.tokenStatus, 'known');
  assert.equal('token' in paired, false);

  // Neither the token (as the host stores it) nor the code received shows or is kept by the page.
  const stored = JSON.parse(fs.readFileSync(path.join(session.data, 'deck.json'), 'utf8'));
  const token = stored.globalSettings.tokens[demo.id];
  assert.ok(typeof token === 'string' && token.length >= 16);
  const shown = await everythingShown(page);
  assert.doesNotMatch(shown, new RegExp(token));
  const listed = await page.locator('#demo-requests').textContent();
  assert.doesNotMatch(listed, new RegExp(demo.code));
  assert.match(listed, /"code":"received \(not shown\)"/);

  // Forgetting every pairing: the web app connected now keeps its token until it reconnects,
  // as the inspector says.
  await inspector.locator('#pairing-reset').click();
  await inspector.locator('#pairing-reset').click();
  await inspector.locator('#pairing-status', { hasText: 'keep working until they reconnect' }).waitFor();
  await page.waitForFunction(() => Object.keys(window.vornDeck.state.global.tokens ?? {}).length === 0,
    null, { timeout: 10_000 });
  count = await page.evaluate(() => window.vornDemo.requests.length);
  await keyFace(page, refresh).click();
  assert.equal((await nextRequest(page, 'refresh', count)).tokenStatus, 'known');
  assert.deepEqual(session.deck.errors, []);
});
