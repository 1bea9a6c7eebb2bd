// The pairing panel of the pages whose keys need the web app: it lists the clients waiting in
// the global member "missing" and sends the plugin, under the action "shared", the code typed
// for one of them, or the request to forget every pairing.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { pagesOfManifest } from "./inspector.mjs";

const TOKEN = "TOKEN-6c0ffee-must-stay-hidden";
const WITH_PANEL = pagesOfManifest().filter(({ file }) => file !== "pi/app.html");

const waitingIds = (page) => page.$$eval("#pairing-client option", (options) =>
  options.map((option) => option.textContent));
const isVisible = (page, selector) => page.$eval(selector, (node) => node.offsetParent !== null);

function vault(state, globalSettings) {
  return (body) => withInspector(state, { file: "pi/vault.html",
                                          action: "com.vorn.streamdeck.vault",
                                          globalSettings }, body);
}

describe("pairing panel", () => {
  const state = useBrowserAndHost();

  test("every page of a key that needs the web app pairs under \"shared\"", async () => {
    assert.equal(WITH_PANEL.length, 8);
    for (const { action, file } of WITH_PANEL) {
      const globalSettings = { missing: ["desk-7"], tokens: { phone: TOKEN } };
      await withInspector(state, { file, action, globalSettings }, async ({ page, uuid }) => {
        assert.deepEqual(await waitingIds(page), ["desk-7"], file);
        await page.fill("#pairing-code", "  4711-0815 ");
        await page.click("#pairing-send");
        assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
          action: "shared", event: "sendToPlugin", context: uuid,
          payload: { authorization: "desk-7", code: "4711-0815" },
        }, file);
        // The code is gone from the page once sent; the tokens were never on it.
        assert.equal(await page.inputValue("#pairing-code"), "");
        const text = await page.evaluate(() => document.documentElement.outerHTML +
                                                document.body.innerText);
        assert.doesNotMatch(text, /4711|TOKEN-6c0ffee/, file);
      });
    }
  });

  test("the code goes to the client chosen, also with Enter", () =>
    vault(state, { missing: ["desk-7", "laptop", "desk-7"] })(async ({ page, uuid }) => {
      assert.deepEqual(await waitingIds(page), ["desk-7", "laptop"]);
      assert.equal(await page.isDisabled("#pairing-send"), true);
      await page.selectOption("#pairing-client", "laptop");
      await page.fill("#pairing-code", "ABC123");
      assert.equal(await page.isDisabled("#pairing-send"), false);
      await page.press("#pairing-code", "Enter");
      assert.deepEqual((await state.host.nth(uuid, "sendToPlugin", 1)).payload,
                       { authorization: "laptop", code: "ABC123" });
      assert.equal(await page.isDisabled("#pairing-send"), true);
      // An empty code sends nothing.
      await page.fill("#pairing-code", "   ");
      await page.press("#pairing-code", "Enter");
      // The page then asks the host again, to show the pairing's outcome.
      await state.host.nth(uuid, "getGlobalSettings", 2);
      assert.equal(state.host.framesOf(uuid, "sendToPlugin").length, 1);
    }));

  test("the list follows the global settings the host sends", () =>
    vault(state, {})(async ({ page, uuid }) => {
      assert.equal(await isVisible(page, "#pairing-none"), true);
      assert.equal(await isVisible(page, "#pairing-code"), false);
      state.host.sendGlobalSettings(uuid, { missing: ["tablet"] });
      await page.waitForFunction(() => document.querySelectorAll("#pairing-client option")
        .length === 1);
      assert.equal(await isVisible(page, "#pairing-code"), true);
      assert.equal(await isVisible(page, "#pairing-none"), false);
      state.host.sendGlobalSettings(uuid, { missing: [], tokens: { tablet: TOKEN } });
      await page.waitForFunction(() => document.querySelectorAll("#pairing-client option")
        .length === 0);
      assert.equal(await isVisible(page, "#pairing-none"), true);
    }));

  test("client ids are shown as text; entries that are no ids are left out", () =>
    vault(state, { missing: ['<img src=x onerror="window.injected=1">', 42, null, "", "ok"] })(
      async ({ page }) => {
        assert.deepEqual(await waitingIds(page),
                         ['<img src=x onerror="window.injected=1">', "ok"]);
        assert.equal(await page.evaluate(() => window.injected), undefined);
        assert.equal(await page.$$eval("img", (nodes) => nodes.length), 0);
      }));

  test("forgetting all pairings takes a second click", () =>
    vault(state, { missing: [] })(async ({ page, uuid }) => {
      await page.click("#pairing-reset");
      assert.equal(await page.textContent("#pairing-reset"), "Click again to forget all");
      await page.click("#pairing-reset");
      assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
        action: "shared", event: "sendToPlugin", context: uuid, payload: { resetAll: true },
      });
      assert.equal(await page.textContent("#pairing-reset"), "Forget all pairings");
      assert.equal(state.host.framesOf(uuid, "sendToPlugin").length, 1);
    }));
});
