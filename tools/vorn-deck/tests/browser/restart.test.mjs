// Settings kept by the simulator, as the host keeps them: after a restart of the plugin, and
// after a restart of the simulator itself, every key comes back with what was set through its
// inspector or picked in the web app.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, test } from 'node:test';
import {
  Simulator, distanceToIcon, findKey, freshFolder, keyOf, openDeck, openInspector,
  waitForRequest,
} from './simulator.mjs';

const PALEGRAVE = { id: '6917529100000011', icon: '/demo/items/palegrave.png' };
const data = freshFolder('data');
let simulator = null;
let deck = null;

after(async () => {
  await deck?.close();
  await simulator?.stop();
  fs.rmSync(data, { recursive: true, force: true });
});

async function pluginStatus(page) {
  return page.evaluate(() => window.vornDeck.state.status);
}

test('settings survive a restart of the plugin and of the simulator', async () => {
  simulator = await Simulator.start(data);
  deck = await openDeck(simulator.url);
  let { page } = deck;

  // A setting written by an inspector...
  const vault = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.vault' && key.settings.item === 'vault');
  let inspector = await openInspector(page, vault);
  await inspector.locator('#item').selectOption('shards');
  await page.waitForFunction((c) => window.vornDeck.deck.keys.get(c).settings.item === 'shards', vault);
  // ...and settings written by the plugin after a pick in the web app.
  const item = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.pull-item' && !key.settings.item);
  inspector = await openInspector(page, item);
  await inspector.locator('#pick').click();
  await waitForRequest(page, (r) => r.action === 'selection');
  await page.click(`#demo-picker button[data-pick="${PALEGRAVE.id}"]`);
  await page.waitForFunction((c) => window.vornDeck.deck.keys.get(c).images[0] !== null, item);
  const drawn = (await keyOf(page, item)).images[0];

  // The plugin restarts: what it drew goes with it, and the new process draws it again from
  // the settings the host gives it.
  const first = await pluginStatus(page);
  assert.equal(first.registered, true);
  await page.click('#restart-plugin');
  await page.waitForFunction((pid) => {
    const s = window.vornDeck.state.status;
    return s.registered && s.pid !== pid;
  }, first.pid, { timeout: 30_000 });
  // It is drawn marked until the demo web app has connected to the new process, then as before.
  await page.waitForFunction(({ c, drawn }) => window.vornDeck.deck.keys.get(c).images[0] === drawn,
    { c: item, drawn }, { timeout: 30_000 });
  // The log tells of a restart, not of a process that failed.
  const log = await page.$$eval('#log li', (lines) => lines.map((line) => line.textContent));
  assert.ok(log.some((line) => line.endsWith('restarting the plugin, as asked')), log.join('\n'));
  assert.ok(!log.some((line) => /ended with status|ended by signal/.test(line)), log.join('\n'));
  assert.equal((await keyOf(page, vault)).settings.item, 'shards');

  // The simulator restarts on the same data folder.
  await deck.close();
  deck = null;
  const stopped = simulator;
  simulator = null;
  assert.equal(await stopped.stop(), 0);
  simulator = await Simulator.start(data);
  deck = await openDeck(simulator.url);
  page = deck.page;
  const key = await keyOf(page, item);
  assert.ok(key, 'the key keeps its context');
  assert.equal(key.settings.item, PALEGRAVE.id);
  assert.ok(await distanceToIcon(page, item, PALEGRAVE.icon) < 12);
  assert.equal((await keyOf(page, vault)).settings.item, 'shards');
  assert.deepEqual(deck.errors, []);
});
