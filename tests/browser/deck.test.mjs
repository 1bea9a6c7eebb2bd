// "Set up my Vorn deck" on the pages with the pairing panel: the button asks the plugin, under
// the key's own action, to switch the key's device to its bundled profile, and the page words
// the plugin's answer in its language: the switch, or that this device has no such profile.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { kinds, pagesOfManifest, pluginDir, screenshot } from "./inspector.mjs";

const webApp = new Set(kinds().filter((kind) => kind.webApp).map((kind) => kind.UUID));
const WITH_PANEL = pagesOfManifest().filter(({ action }) => webApp.has(action));

function strings(language) {
  return JSON.parse(fs.readFileSync(path.join(pluginDir, `${language}.json`), "utf8")).Localization;
}

const statusLine = (page) => page.$eval("#deck-status", (node) =>
  (node.closest("[hidden]") ? null : node.textContent));

describe("deck set-up", () => {
  const state = useBrowserAndHost();

  test("every page with the pairing panel asks under its key's own action", async () => {
    assert.ok(WITH_PANEL.length >= 10);
    for (const { action, file } of WITH_PANEL) {
      await withInspector(state, { file, action }, async ({ page, uuid }) => {
        // Under the pairing panel.
        const order = await page.$$eval("section", (all) => all.map((section) => section.id));
        assert.deepEqual(order, ["pairing", "deck"], file);
        assert.equal(await page.textContent("#deck-set-up"), "Set up my Vorn deck", file);
        assert.equal(await statusLine(page), null, file);
        await page.click("#deck-set-up");
        assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
          action, event: "sendToPlugin", context: uuid, payload: { setUpDeck: true },
        }, file);
      });
    }
    // The app key's page has no pairing panel, and no button either.
    await withInspector(state, { file: "pi/app.html", action: "com.vorn.streamdeck.app" },
                        async ({ page }) => {
      assert.equal(await page.$("#deck-set-up"), null);
    });
  });

  for (const language of ["de", "ja"]) {
    test(`the button and the plugin's answers in ${language}`, () =>
      withInspector(state, { file: "pi/vault.html", action: "com.vorn.streamdeck.vault",
                             language }, async ({ page, uuid }) => {
        const text = strings(language);
        await page.waitForFunction((tag) => document.documentElement.lang === tag,
                                   language.replace("_", "-"));
        assert.equal(await page.textContent("#deck-set-up"), text["deck.setUp"]);
        assert.notEqual(text["deck.setUp"], strings("en")["deck.setUp"]);
        await page.click("#deck-set-up");
        await state.host.nth(uuid, "sendToPlugin", 1);

        // Answers not of the plugin's shape change nothing: the link's line, sent after them,
        // shows while the deck's line stays hidden.
        for (const payload of [{ setUpDeck: "profiles/vorn-xl" }, { setUpDeck: {} },
                               { setUpDeck: null }, { setUpDeck: [{ profile: "x" }] },
                               { link: { webApps: 1, updateAgeMs: 0 } }]) {
          state.host.sendToInspector(uuid, payload);
        }
        await page.waitForFunction(() => !document.getElementById("link-row").hidden);
        assert.equal(await statusLine(page), null);
        state.host.sendToInspector(uuid, { setUpDeck: { profile: null } });
        await page.waitForFunction(() => !document.getElementById("deck-status-row").hidden);
        assert.equal(await statusLine(page), text["deck.none"]);
        await screenshot(page, `deck-none-${language}`);

        state.host.sendToInspector(uuid, { setUpDeck: { profile: "profiles/vorn-xl" } });
        await page.waitForFunction((wanted) =>
          document.getElementById("deck-status").textContent === wanted, text["deck.switched"]);
        await screenshot(page, `deck-switched-${language}`);
      }));
  }
});
