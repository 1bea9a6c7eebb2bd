// The pull-item and loadout pages: the pick is made in the web app, so the pages only ask the
// plugin to start it (or to show the item), show the picked name, and never write the key's
// settings themselves. The pull-item page also switches grey mode.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { shown, useBrowserAndHost, withInspector } from "./harness.mjs";

const PULL_ITEM = "com.vorn.streamdeck.pull-item";
const LOADOUT = "com.vorn.streamdeck.loadout";

// A picked item as the plugin stores it in the key's settings.
const PICKED_ITEM = {
  item: "6917529123", label: "Quiet Lantern", subtitle: "Auto rifle",
  icon: "/icons/quiet-lantern.jpg", element: null, overlay: null, inventory: false,
  isExotic: true,
};
const PICKED_LOADOUT = {
  loadout: "ld-42", label: "Night shift raid", subtitle: null, icon: "/icons/ld.jpg",
  character: "2305843009",
};

function pullItem(state, options) {
  return (body) => withInspector(state, { file: "pi/pull-item.html", action: PULL_ITEM,
                                          ...options }, body);
}

function loadout(state, options) {
  return (body) => withInspector(state, { file: "pi/loadout.html", action: LOADOUT, ...options },
                                 body);
}

const visibleText = (page, selector) =>
  page.$eval(selector, (node) => (node.hidden ? null : node.textContent));

describe("pick pages", () => {
  const state = useBrowserAndHost();

  test("pull-item: pick and show reach the plugin under the key's action", () =>
    pullItem(state, { settings: PICKED_ITEM })(async ({ page, uuid }) => {
      assert.equal(await visibleText(page, "[data-show=label]"), "Quiet Lantern");
      assert.equal(await visibleText(page, "[data-show=subtitle]"), "Auto rifle");
      assert.equal(await visibleText(page, "#picked-none"), null);

      await page.click("#pick");
      assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
        action: PULL_ITEM, event: "sendToPlugin", context: uuid, payload: { action: "select" },
      });
      await page.click("#show");
      assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 2), {
        action: PULL_ITEM, event: "sendToPlugin", context: uuid,
        payload: { action: "show", id: "6917529123" },
      });
      assert.deepEqual(state.host.framesOf(uuid, "setSettings"), []);
    }));

  test("pull-item: a numeric id is shown as a number", () =>
    pullItem(state, { settings: { item: 123, label: "Old pick" } })(async ({ page, uuid }) => {
      await page.click("#show");
      assert.deepEqual((await state.host.nth(uuid, "sendToPlugin", 1)).payload,
                       { action: "show", id: 123 });
    }));

  test("pull-item: a key without an item can pick but has nothing to show", () =>
    pullItem(state, { settings: {} })(async ({ page, uuid }) => {
      assert.equal(await visibleText(page, "#picked-none"), "No item picked yet.");
      assert.equal(await page.isDisabled("#show"), true);
      await page.click("#pick");
      assert.deepEqual((await state.host.nth(uuid, "sendToPlugin", 1)).payload,
                       { action: "select" });
    }));

  test("pull-item: the item picked meanwhile is shown, and shown in the web app", () =>
    pullItem(state, { settings: {} })(async ({ page, uuid }) => {
      await page.click("#pick");
      state.host.sendSettings(uuid, { ...PICKED_ITEM, item: "77", label: "Red <b>Sun</b>" });
      await page.waitForFunction(() => !document.querySelector("#show").disabled);
      // Names from the web app are text, never markup.
      assert.equal(await visibleText(page, "[data-show=label]"), "Red <b>Sun</b>");
      assert.equal(await page.$$eval("[data-show=label] b", (nodes) => nodes.length), 0);
      await page.click("#show");
      assert.deepEqual((await state.host.nth(uuid, "sendToPlugin", 2)).payload,
                       { action: "show", id: "77" });
      assert.deepEqual(state.host.framesOf(uuid, "setSettings"), []);
    }));

  test("loadout: pick reaches the plugin under the key's action; the name is shown", () =>
    loadout(state, { settings: PICKED_LOADOUT })(async ({ page, uuid }) => {
      assert.equal(await visibleText(page, "[data-show=label]"), "Night shift raid");
      assert.equal(await visibleText(page, "[data-show=subtitle]"), null);
      await page.click("#pick");
      assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
        action: LOADOUT, event: "sendToPlugin", context: uuid, payload: { action: "select" },
      });
      state.host.sendSettings(uuid, { ...PICKED_LOADOUT, label: "Vault run" });
      await page.waitForFunction(
        () => document.querySelector("[data-show=label]").textContent === "Vault run");
      assert.equal(await visibleText(page, "#picked-none"), null);
      assert.deepEqual(state.host.framesOf(uuid, "setSettings"), []);
    }));

  test("loadout: a key without a loadout says so", () =>
    loadout(state, {})(async ({ page }) => {
      assert.equal(await visibleText(page, "#picked-none"), "No loadout picked yet.");
      assert.equal(await visibleText(page, "[data-show=label]"), null);
    }));

  const GREY = [
    [{}, true],
    [{ grayscale: null }, true],
    [{ grayscale: true }, true],
    [{ grayscale: false }, false],
  ];

  test("grey mode shows the global member and asks the plugin to switch it", async () => {
    for (const [globalSettings, on] of GREY) {
      await pullItem(state, { settings: PICKED_ITEM, globalSettings })(async ({ page, uuid }) => {
        assert.equal(await shown(page, "#grayscale"), on, JSON.stringify(globalSettings));
        await page.click("#grayscale");
        assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
          action: PULL_ITEM, event: "sendToPlugin", context: uuid, payload: { grayscale: !on },
        });
        await page.click("#grayscale");
        assert.deepEqual((await state.host.nth(uuid, "sendToPlugin", 2)).payload,
                         { grayscale: on });
        assert.deepEqual(state.host.framesOf(uuid, "setSettings"), []);
      });
    }
  });

  test("grey mode follows the global settings the host sends", () =>
    pullItem(state, { settings: PICKED_ITEM })(async ({ page, uuid }) => {
      state.host.sendGlobalSettings(uuid, { grayscale: false, missing: [] });
      await page.waitForFunction(() => !document.querySelector("#grayscale").checked);
      state.host.sendGlobalSettings(uuid, { missing: [] });
      await page.waitForFunction(() => document.querySelector("#grayscale").checked);
    }));
});
