// The pairing panel of the pages whose keys need the web app: it lists the clients waiting in
// the global member "missing" and sends the plugin, under its key's own action, the code typed
// for one of them, or the request to forget every pairing. After a code it tells whether the
// web app confirmed the pairing (the plugin then stores a token under the client's id in
// "tokens") or not within a few seconds.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { kinds, pagesOfManifest, screenshot } from "./inspector.mjs";

const TOKEN = "TOKEN-6c0ffee-must-stay-hidden";
// The pages of the kinds that use the web app.
const webApp = new Set(kinds().filter((kind) => kind.webApp).map((kind) => kind.UUID));
const WITH_PANEL = pagesOfManifest().filter(({ action }) => webApp.has(action));

const waitingIds = (page) => page.$$eval("#pairing-client option", (options) =>
  options.map((option) => option.textContent));
const isVisible = (page, selector) => page.$eval(selector, (node) => node.offsetParent !== null);
const statusLine = (page) => page.$eval("#pairing-status", (node) =>
  (node.closest("[hidden]") ? null : node.textContent));

// Types `code` for `id` and presses "Pair".
async function pair(page, id, code) {
  await page.selectOption("#pairing-client", id);
  await page.fill("#pairing-code", code);
  await page.click("#pairing-send");
}

function vault(state, globalSettings) {
  return (body) => withInspector(state, { file: "pi/vault.html",
                                          action: "com.vorn.streamdeck.vault",
                                          globalSettings }, body);
}

describe("pairing panel", () => {
  const state = useBrowserAndHost();

  test("every page of a key that needs the web app pairs under its key's own action",
       async () => {
    // All but the app key's: refresh and farming mode have a page for the panel alone.
    assert.deepEqual(pagesOfManifest().map(({ file }) => file)
      .filter((file) => !WITH_PANEL.some((page) => page.file === file)), ["pi/app.html"]);
    for (const { action, file } of WITH_PANEL) {
      const globalSettings = { missing: ["desk-7"], tokens: { phone: TOKEN } };
      await withInspector(state, { file, action, globalSettings }, async ({ page, uuid }) => {
        assert.deepEqual(await waitingIds(page), ["desk-7"], file);
        await page.fill("#pairing-code", "  4711-0815 ");
        await page.click("#pairing-send");
        assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
          action, event: "sendToPlugin", context: uuid,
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

  test("a client that holds a pairing is not listed as waiting", () =>
    vault(state, { missing: ["desk-7", "phone"], tokens: { phone: TOKEN } })(async ({ page }) => {
      assert.deepEqual(await waitingIds(page), ["desk-7"]);
    }));

  test("after \"Pair\" the page shows the pairing once the plugin stores the client's token",
       () => vault(state, { missing: ["desk-7", "laptop"], tokens: { phone: TOKEN } })(
    async ({ page, uuid }) => {
      await pair(page, "desk-7", "4711");
      assert.equal(await statusLine(page), "Code sent to desk-7. Waiting for the web app to confirm…");
      // A write of some other member changes nothing.
      state.host.sendGlobalSettings(uuid, { missing: ["desk-7", "laptop"], tokens: { phone: TOKEN },
                                            vault: { vault: 3 } });
      await state.host.nth(uuid, "getGlobalSettings", 2);
      assert.match(await statusLine(page), /^Code sent to desk-7/);
      // The web app confirmed: the plugin stored the token and emptied "missing". The page
      // hears of it when it next asks the host.
      state.host.globalSettings = { missing: [], tokens: { phone: TOKEN, "desk-7": TOKEN } };
      await page.waitForFunction(() =>
        document.getElementById("pairing-status").textContent === "Paired with desk-7.");
      assert.deepEqual(await waitingIds(page), []);
      await screenshot(page, "pairing-paired");
      const text = await page.evaluate(() => document.body.innerText);
      assert.doesNotMatch(text, /TOKEN|4711/);
      // Done: the page stops asking.
      const asked = state.host.framesOf(uuid, "getGlobalSettings").length;
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.equal(state.host.framesOf(uuid, "getGlobalSettings").length, asked);
    }));

  test("without the web app's confirmation the page says so after ten seconds", () =>
    withInspector(state, {
      file: "pi/refresh.html", action: "com.vorn.streamdeck.refresh",
      globalSettings: { missing: ["desk-7"] }, beforeLoad: (page) => page.clock.install(),
    }, async ({ page, uuid }) => {
      // The page's time stands still but for the jumps below.
      await page.clock.pauseAt(Date.now() + 1000);
      await pair(page, "desk-7", "0000");
      await state.host.nth(uuid, "sendToPlugin", 1);
      const asked = state.host.framesOf(uuid, "getGlobalSettings").length;
      await page.clock.runFor(9000);
      // It asked the host every second meanwhile, and still waits.
      await state.host.nth(uuid, "getGlobalSettings", asked + 9);
      assert.match(await statusLine(page), /^Code sent to desk-7/);
      await page.clock.runFor(1000);
      assert.equal(await statusLine(page), "The web app did not confirm the pairing of desk-7. " +
                                           "Check the code it shows and send it again.");
      assert.deepEqual(await waitingIds(page), ["desk-7"]);
      await screenshot(page, "pairing-not-confirmed");
      // A later pairing under that id is no longer waited for: the line stays.
      state.host.sendGlobalSettings(uuid, { missing: [], tokens: { "desk-7": TOKEN } });
      await page.waitForFunction(() => document.querySelectorAll("#pairing-client option")
        .length === 0);
      assert.match(await statusLine(page), /^The web app did not confirm/);
    }));

  test("the outcome of a pairing is shown in the page's language", () =>
    withInspector(state, {
      file: "pi/farming-mode.html", action: "com.vorn.streamdeck.farming-mode", language: "de",
      globalSettings: { missing: ["desk-7"] },
    }, async ({ page, uuid }) => {
      await page.waitForFunction(() => document.documentElement.lang === "de");
      await pair(page, "desk-7", "4711");
      assert.equal(await statusLine(page),
                   "Code an desk-7 gesendet. Warten auf die Bestätigung der Web-App …");
      state.host.sendGlobalSettings(uuid, { missing: [], tokens: { "desk-7": TOKEN } });
      await page.waitForFunction(() =>
        document.getElementById("pairing-status").textContent === "Mit desk-7 gekoppelt.");
    }));

  test("the panel tells that the browser may ask to let the web app reach this computer",
       async () => {
    const lines = {
      en: /browser may ask.*“local network access”.*refused, the link fails without a message/,
      de: /Browser fragt vielleicht.*„Zugriff auf lokales Netzwerk“.*ohne Meldung/,
    };
    for (const [language, line] of Object.entries(lines)) {
      await withInspector(state, {
        file: "pi/search.html", action: "com.vorn.streamdeck.search", language,
        globalSettings: { missing: ["desk-7"] },
      }, async ({ page }) => {
        await page.waitForFunction((tag) => document.documentElement.lang === tag, language);
        await page.waitForFunction(() =>
          document.getElementById("pairing-local-network").textContent !== "");
        assert.match(await page.textContent("#pairing-local-network"), line);
        assert.ok(await isVisible(page, "#pairing-local-network"));
        await screenshot(page, `pairing-local-network-${language}`);
      });
    }
  });

  test("forgetting all pairings takes a second click", () =>
    vault(state, { missing: [] })(async ({ page, uuid }) => {
      await page.click("#pairing-reset");
      assert.equal(await page.textContent("#pairing-reset"), "Click again to forget all");
      await page.click("#pairing-reset");
      assert.deepEqual(await state.host.nth(uuid, "sendToPlugin", 1), {
        action: "com.vorn.streamdeck.vault", event: "sendToPlugin", context: uuid,
        payload: { resetAll: true },
      });
      assert.equal(await page.textContent("#pairing-reset"), "Forget all pairings");
      assert.equal(state.host.framesOf(uuid, "sendToPlugin").length, 1);
      // Connected web apps keep their pairing until they reconnect, and the page says so.
      assert.equal(await statusLine(page), "All pairings forgotten. Web apps connected now keep " +
                   "working until they reconnect; then each must pair again.");
      await screenshot(page, "pairing-forgotten");
    }));
});
