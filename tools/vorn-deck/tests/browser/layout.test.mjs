// The page on common screens: at laptop sizes and on a large screen every key of the deck lies
// wholly in the window (after scrolling, if at all) with nothing over it, the side panels stand
// beside or below the deck without covering it, and the inspector gets the width of the host's
// panel. Pictures of each size are written to the build folder.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findKey, openInspector, screenshot, useDeck } from './simulator.mjs';

// Window sizes, and whether the side panels stand beside the deck there.
const SIZES = [
  { width: 1280, height: 720, beside: true },
  { width: 1366, height: 768, beside: true },
  { width: 1920, height: 1080, beside: true },
  { width: 800, height: 600, beside: false },
];
// The host's property-inspector panel is this wide; the inspector's page is made for it.
const PANEL_WIDTH = 350;

const session = useDeck();

// Every key and empty slot: whether it lies wholly in the window once scrolled to, and what
// lies on its centre and near its corners then, if not the key itself.
function keysInView(page) {
  return page.evaluate(async () => {
    const found = [];
    for (const cell of document.querySelectorAll('#deck > .key, #deck > .slot')) {
      cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const box = cell.getBoundingClientRect();
      // Near the corners, inside their rounding.
      const inset = box.width * 0.2;
      const points = [[box.left + box.width / 2, box.top + box.height / 2],
        [box.left + inset, box.top + inset], [box.right - inset, box.top + inset],
        [box.left + inset, box.bottom - inset], [box.right - inset, box.bottom - inset]];
      const covered = points.filter(([x, y]) => {
        const hit = document.elementFromPoint(x, y);
        return !hit || !(hit === cell || cell.contains(hit));
      });
      found.push({
        name: `${cell.className} ${cell.dataset.row},${cell.dataset.column}`,
        size: box.width,
        inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
        covered: covered.map((point) => {
          const hit = document.elementFromPoint(...point);
          return hit ? `${hit.tagName}.${hit.className}` : 'nothing';
        }),
      });
    }
    window.scrollTo(0, 0);
    return found;
  });
}

function boxes(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX,
        bottom: r.bottom + scrollY, width: r.width };
    };
    const frame = document.querySelector('#inspector-body iframe');
    return {
      device: box(document.getElementById('device')),
      panels: [...document.querySelectorAll('.side .panel')].map(box),
      frame: frame && { ...box(frame),
        pageWidth: frame.contentDocument.documentElement.scrollWidth, inner: frame.clientWidth },
      pageWidth: document.documentElement.scrollWidth,
      window: innerWidth,
    };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('at laptop and desktop sizes every key is wholly on screen and uncovered, the panels beside it', async () => {
  const { page } = session.deck;
  const vault = await findKey(page, (key) => key.action === 'com.vorn.streamdeck.vault');
  // The widest state of the side column: an inspector open in it.
  await openInspector(page, vault);
  for (const { width, height, beside } of SIZES) {
    const size = `${width}×${height}`;
    await page.setViewportSize({ width, height });
    await page.waitForFunction(() => window.vornDeck.ready());
    const layout = await boxes(page);
    assert.ok(layout.pageWidth <= layout.window, `${size}: the page is ${layout.pageWidth} px wide`);

    const keys = await keysInView(page);
    assert.equal(keys.length, 32, size);
    for (const key of keys) {
      assert.ok(key.inside, `${size}: ${key.name} is not wholly in the window`);
      assert.deepEqual(key.covered, [], `${size}: ${key.name} is covered`);
      // Keys stay big enough to read and press.
      assert.ok(key.size >= 64, `${size}: ${key.name} is ${key.size} px`);
    }

    for (const panel of layout.panels) {
      assert.ok(!overlap(panel, layout.device), `${size}: a side panel overlaps the deck`);
      assert.ok(panel.right <= width, `${size}: a side panel reaches past the window`);
      if (beside) assert.ok(panel.left >= layout.device.right, `${size}: the panels are not beside the deck`);
      else assert.ok(panel.top >= layout.device.bottom, `${size}: the panels are not below the deck`);
    }
    // The inspector's page gets the host panel's width and needs no more.
    assert.ok(layout.frame.width >= PANEL_WIDTH, `${size}: the inspector is ${layout.frame.width} px wide`);
    assert.ok(layout.frame.pageWidth <= layout.frame.inner, `${size}: the inspector's page overflows`);
    await screenshot(page, `layout-${width}x${height}`);
  }
  assert.deepEqual(session.deck.errors, []);
});
