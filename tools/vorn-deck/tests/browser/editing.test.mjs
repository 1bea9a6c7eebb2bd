// Editing the deck without losing work: a removed key can be put back with its settings, an
// action dropped or clicked onto a key replaces it (and that too can be undone), a key dragged
// onto another swaps with it, and empty slots stand out, the more so while an action waits to
// be placed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pngPixels } from '../../../../tests/package/png.mjs';
import { findKey, keyFace, keyOf, screenshotDir, screenshot, useDeck } from './simulator.mjs';

const session = useDeck();

const noteText = (page) => page.locator('#edit-note .text').textContent();
const keyAt = (page, row, column) => page.evaluate(({ row, column }) =>
  [...window.vornDeck.deck.keys.values()].find((k) => k.row === row && k.column === column) ?? null,
{ row, column });
const slotAt = (page, row, column) => page.locator(`#deck > .slot[data-row="${row}"][data-column="${column}"]`);

// What an empty slot looks like on screen: the brightest pixel's lightness above the darkest
// (the slot against the deck), and the share of pixels in the accent's orange.
async function slotLook(page, row, column, name) {
  const file = path.join(screenshotDir, `${name}.png`);
  fs.mkdirSync(screenshotDir, { recursive: true });
  await slotAt(page, row, column).screenshot({ path: file, animations: 'disabled' });
  const { rgba } = pngPixels(file);
  let lightest = 0;
  let darkest = 255;
  let orange = 0;
  for (let i = 0; i < rgba.length; i += 4) {
    const [r, g, b] = [rgba[i], rgba[i + 1], rgba[i + 2]];
    const light = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    lightest = Math.max(lightest, light);
    darkest = Math.min(darkest, light);
    if (r > 180 && g > 80 && g < 200 && b < 100) orange += 1;
  }
  return { contrast: lightest - darkest, orange: orange / (rgba.length / 4) };
}

async function removeWithButton(page, context) {
  await keyFace(page, context).hover();
  await page.click(`.key[data-context="${context}"] .remove`);
  await page.waitForFunction((c) => !window.vornDeck.deck.keys.has(c), context);
}

const drawn = (page, context) => page.waitForFunction((c) =>
  window.vornDeck.deck.keys.get(c)?.images?.[0] != null, context, { timeout: 20_000 });

test('a removed key comes back with Undo or Ctrl+Z, with its context and settings, and is drawn again', async () => {
  const { page } = session.deck;
  const glimmer = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.vault' && k.settings.item === 'glimmer');
  const { row, column } = await keyOf(page, glimmer);

  await removeWithButton(page, glimmer);
  assert.equal(await noteText(page), `Removed Vault from row ${row + 1}, column ${column + 1}.`);
  assert.equal(await page.isVisible('#edit-note .undo'), true);
  // The empty place shows plainly against the deck.
  const idle = await slotLook(page, row, column, 'editing-empty-slot');
  assert.ok(idle.contrast >= 50, `an empty slot stands out by ${idle.contrast.toFixed(0)} only`);
  await screenshot(page, 'editing-removed');

  await page.click('#edit-note .undo');
  await page.waitForFunction((c) => window.vornDeck.deck.keys.has(c), glimmer);
  const back = await keyOf(page, glimmer);
  assert.deepEqual([back.row, back.column, back.settings.item], [row, column, 'glimmer']);
  assert.equal(await noteText(page), `Vault is back at row ${row + 1}, column ${column + 1}.`);
  assert.equal(await page.isVisible('#edit-note .undo'), false);
  await drawn(page, glimmer);

  // The keyboard: Delete removes the focused key, Ctrl+Z puts it back.
  await keyFace(page, glimmer).focus();
  await page.keyboard.press('Delete');
  await page.waitForFunction((c) => !window.vornDeck.deck.keys.has(c), glimmer);
  await page.keyboard.press('Control+z');
  await page.waitForFunction((c) => window.vornDeck.deck.keys.has(c), glimmer);
  await drawn(page, glimmer);
  assert.deepEqual(session.deck.errors, []);
});

test('an action waiting to be placed lights up every empty slot; on a key it says and does replace', async () => {
  const { page } = session.deck;
  const pageKey = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.page');
  const { row, column } = await keyOf(page, pageKey);
  await removeWithButton(page, pageKey);
  const idle = await slotLook(page, row, column, 'editing-slot-idle');
  assert.ok(idle.orange < 0.01, 'an empty slot is lit while nothing waits');

  await page.click('#palette li[data-action="com.vorn.streamdeck.search"]');
  assert.match(await page.locator('#palette-hint').textContent(), /^Click an empty key to place Search/);
  const lit = await slotLook(page, row, column, 'editing-slot-placing');
  assert.ok(lit.orange >= 0.03, `the empty slot shows ${(lit.orange * 100).toFixed(1)} % orange`);
  // A key under the pointer says what a click does to it.
  const metrics = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.metrics');
  await keyFace(page, metrics).hover();
  assert.equal(await keyFace(page, metrics).getAttribute('data-drop'), 'Replace');
  await screenshot(page, 'editing-placing');
  // Escape lets it go: nothing is lit any more, and a click on a key is a press again.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#deck.placing').count(), 0);
  assert.equal(await page.locator('#palette-hint').textContent(), '');

  // Armed again, a click on the empty slot places it there.
  await page.click('#palette li[data-action="com.vorn.streamdeck.search"]');
  await slotAt(page, row, column).click();
  await page.waitForFunction(({ row, column }) => [...window.vornDeck.deck.keys.values()]
    .some((k) => k.row === row && k.column === column && k.action === 'com.vorn.streamdeck.search'),
  { row, column });
  assert.equal(await page.locator('#deck.placing').count(), 0);

  // Armed, a click on a key replaces it, and Undo brings it back.
  const before = await keyOf(page, metrics);
  await page.click('#palette li[data-action="com.vorn.streamdeck.randomize"]');
  await keyFace(page, metrics).click();
  await page.waitForFunction((c) => !window.vornDeck.deck.keys.has(c), metrics);
  const replacement = await keyAt(page, before.row, before.column);
  assert.equal(replacement.action, 'com.vorn.streamdeck.randomize');
  assert.equal(await noteText(page),
    `Replaced Metrics at row ${before.row + 1}, column ${before.column + 1} with Randomize.`);
  await page.click('#edit-note .undo');
  await page.waitForFunction((c) => window.vornDeck.deck.keys.has(c), metrics);
  assert.deepEqual((await keyOf(page, metrics)).settings, before.settings);
  assert.equal(await page.evaluate((c) => window.vornDeck.deck.keys.has(c), replacement.context), false);
  await drawn(page, metrics);
});

test('dropped on a key, an action replaces it and a key swaps with it, visibly', async () => {
  const { page } = session.deck;
  const power = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.power');
  const before = await keyOf(page, power);
  await page.dragAndDrop('#palette li[data-action="com.vorn.streamdeck.refresh"]',
    `.key[data-context="${power}"]`);
  await page.waitForFunction((c) => !window.vornDeck.deck.keys.has(c), power);
  const replacement = await keyAt(page, before.row, before.column);
  assert.equal(replacement.action, 'com.vorn.streamdeck.refresh');
  assert.match(await noteText(page), /^Replaced Max power at .* with Refresh\.$/);
  assert.equal(await keyFace(page, replacement.context).evaluate((e) => e.classList.contains('changed')), true);
  await page.click('#edit-note .undo');
  await page.waitForFunction((c) => window.vornDeck.deck.keys.has(c), power);
  assert.deepEqual((await keyOf(page, power)).settings, before.settings);

  // A key's grip onto another key: the two swap places, and both flash.
  const postmaster = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.postmaster');
  const there = await keyOf(page, postmaster);
  await keyFace(page, power).hover();
  await page.dragAndDrop(`.key[data-context="${power}"] .handle`, `.key[data-context="${postmaster}"]`);
  // The page hears of the two moves one after the other.
  await page.waitForFunction(({ c, row, column, other, otherRow, otherColumn }) => {
    const key = window.vornDeck.deck.keys.get(c);
    const moved = window.vornDeck.deck.keys.get(other);
    return key.row === row && key.column === column &&
      (moved.row !== otherRow || moved.column !== otherColumn);
  }, { c: power, row: there.row, column: there.column, other: postmaster, otherRow: there.row,
       otherColumn: there.column });
  const swapped = await keyOf(page, postmaster);
  assert.deepEqual([swapped.row, swapped.column], [before.row, before.column]);
  for (const context of [power, postmaster]) {
    assert.equal(await keyFace(page, context).evaluate((e) => e.classList.contains('changed')), true);
  }
});

test('a key whose place another key took stays off, and the page says why', async () => {
  const { page } = session.deck;
  const shards = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.vault' && k.settings.item === 'shards');
  const { row, column } = await keyOf(page, shards);
  await removeWithButton(page, shards);
  const randomize = await findKey(page, (k) => k.action === 'com.vorn.streamdeck.randomize');
  await keyFace(page, randomize).hover();
  await page.dragAndDrop(`.key[data-context="${randomize}"] .handle`,
    `#deck > .slot[data-row="${row}"][data-column="${column}"]`);
  await page.waitForFunction(({ c, row, column }) => {
    const key = window.vornDeck.deck.keys.get(c);
    return key.row === row && key.column === column;
  }, { c: randomize, row, column });
  // The note of the removal is still there: its Undo cannot put the key back now.
  await page.click('#edit-note .undo');
  await page.locator('#edit-note .text', { hasText: 'another key took its place' }).waitFor();
  assert.equal(await page.evaluate((c) => window.vornDeck.deck.keys.has(c), shards), false);
  assert.deepEqual(session.deck.errors, []);
});
