// The host's language in the simulator: the menu offers the host's languages; choosing one opens
// the inspector shown again in it, with the line of the link to the demo web app, which is
// connected to the running plugin.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findKey, openInspector, useDeck } from './simulator.mjs';

const session = useDeck();

// What the vault key's inspector shows in each language: a label and the start of the link line.
const SHOWN = [
  ['de', 'Zeigt', 'Vorn: verbunden (1 Web-App) · letzte Aktualisierung vor'],
  ['ja', '表示', 'Vorn：接続中（Webアプリ 1 件）・最終更新'],
  ['zh_TW', '顯示', 'Vorn：已連線（1 個網頁應用程式） · 上次更新'],
  ['en', 'Shows', 'Vorn: connected (1 web app) · last update'],
];

test('the menu of the host languages shows the inspector in each', async () => {
  const { page } = session.deck;
  assert.deepEqual(await page.$$eval('#host-language option', (options) => options.map((o) => o.value)),
    ['en', 'de', 'fr', 'es', 'ja', 'ko', 'zh_CN', 'zh_TW']);
  assert.equal(await page.inputValue('#host-language'), 'en');

  const vault = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.vault');
  await openInspector(page, vault);
  for (const [language, label, line] of SHOWN) {
    await page.selectOption('#host-language', language);
    const tag = language.replace('_', '-');
    // The panel holds a new page, connected, in the language chosen.
    await page.waitForFunction((wanted) => {
      const document = window.document.querySelector('#inspector-body iframe')?.contentDocument;
      return document?.documentElement?.lang === wanted &&
        document.defaultView.vornInspector?.globalSettings != null;
    }, tag, { timeout: 20_000 });
    const frame = page.frameLocator('#inspector-body iframe');
    assert.equal(await frame.locator('label[for="item"]').textContent(), label);
    // The plugin tells the page of the demo web app's link.
    await frame.locator('#link-state', { hasText: line }).waitFor({ timeout: 20_000 });
  }
  assert.deepEqual(session.deck.errors, []);
});
