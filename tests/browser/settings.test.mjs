// The pages of the keys with settings of their own: each control offers exactly the values the
// key's action reads and writes the key's whole settings object.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { shown, useBrowserAndHost, withInspector } from "./harness.mjs";
import { kinds, pagesOfManifest } from "./inspector.mjs";

const KEPT = { kept: { by: "another version" } };

// What each page writes for members the user has not touched, on a key without settings.
const DEFAULTS = {
  vault: { item: "vault" },
  postmaster: { postmasterItem: "", style: "percentage", collectPostmaster: false },
  power: { powerType: "all" },
  metrics: { metric: "vanguard" },
  search: { search: null, page: null, pullItems: false },
  randomize: { weaponsOnly: false },
  app: { beta: false },
};

function open(state, name, options = {}) {
  return (body) => withInspector(state, {
    file: `pi/${name}.html`,
    action: `com.vorn.streamdeck.${name}`,
    ...options,
  }, body);
}

describe("settings pages", () => {
  const state = useBrowserAndHost();

  test("the manifest gives a page to exactly the actions with settings or that use the web app",
       () => {
    const withPage = pagesOfManifest().map((page) => page.action).sort();
    // Keys without settings of their own (refresh, farming mode) that use the web app still have
    // a page, which holds the pairing panel.
    const webApp = kinds().filter((kind) => kind.webApp).map((kind) => kind.UUID);
    const expected = [...Object.keys(DEFAULTS).map((name) => `com.vorn.streamdeck.${name}`)];
    for (const uuid of webApp) if (!expected.includes(uuid)) expected.push(uuid);
    assert.deepEqual(withPage, expected.sort());
    for (const { action, file } of pagesOfManifest()) {
      assert.equal(file, `pi/${action.replace("com.vorn.streamdeck.", "")}.html`);
    }
  });

  test("every page registers first, then asks for the global settings", async () => {
    for (const { action, file } of pagesOfManifest()) {
      await withInspector(state, { file, action }, async ({ uuid }) => {
        const frames = state.host.framesOf(uuid);
        assert.deepEqual(frames.slice(0, 2), [
          { event: "registerPropertyInspector", uuid },
          { event: "getGlobalSettings", context: uuid },
        ], file);
      });
    }
  });

  const CHOICES = [
    ["vault", "item", ["vault", "glimmer", "dust", "brightDust", "shards"]],
    ["postmaster", "postmasterItem", ["", "spoils", "ascendantShards", "enhancementPrisms"]],
    ["postmaster", "style", ["percentage", "count"]],
    ["power", "powerType", ["all", "total", "base", "artifact"]],
    ["metrics", "metric", ["vanguard", "gambit", "crucible", "trials", "ironBanner", "triumphs",
                           "triumphsActive", "gunsmith", "battlePass"]],
  ];

  for (const [name, member, values] of CHOICES) {
    test(`${name}: "${member}" offers its values, each written with the whole object`, () =>
      open(state, name, { settings: { ...KEPT } })(async ({ page, uuid }) => {
        const offered = await page.$$eval(`#${member} option`, (options) =>
          options.map((option) => option.value));
        assert.deepEqual(offered, values);
        for (const [i, value] of values.entries()) {
          await page.selectOption(`#${member}`, value);
          const frame = await state.host.nth(uuid, "setSettings", i + 1);
          assert.deepEqual(frame, {
            event: "setSettings",
            context: uuid,
            payload: { ...KEPT, ...DEFAULTS[name], [member]: value },
          });
        }
      }));
  }

  const CHECKBOXES = [
    ["randomize", "weaponsOnly"],
    ["app", "beta"],
    ["search", "pullItems"],
    ["postmaster", "collectPostmaster"],
  ];

  for (const [name, member] of CHECKBOXES) {
    test(`${name}: "${member}" is written as true, then false`, () =>
      open(state, name, { settings: { ...KEPT } })(async ({ page, uuid }) => {
        await page.click(`#${member}`);
        assert.deepEqual((await state.host.nth(uuid, "setSettings", 1)).payload,
                         { ...KEPT, ...DEFAULTS[name], [member]: true });
        await page.click(`#${member}`);
        assert.deepEqual((await state.host.nth(uuid, "setSettings", 2)).payload,
                         { ...KEPT, ...DEFAULTS[name], [member]: false });
      }));
  }

  test("search: the texts are written as typed, an emptied field as null", () =>
    open(state, "search", { settings: { search: "is:old", page: "vault", pullItems: true } })(
      async ({ page, uuid }) => {
        const written = (n) => state.host.nth(uuid, "setSettings", n).then((f) => f.payload);
        await page.fill("#search", "name:\"quiet lantern\"");
        assert.deepEqual(await written(1),
                         { search: "name:\"quiet lantern\"", page: "vault", pullItems: true });
        await page.fill("#page", "");
        assert.deepEqual(await written(2),
                         { search: "name:\"quiet lantern\"", page: null, pullItems: true });
        await page.fill("#search", "");
        assert.deepEqual(await written(3), { search: null, page: null, pullItems: true });
      }));

  test("postmaster: collecting is offered for the postmaster itself only", () =>
    open(state, "postmaster")(async ({ page, uuid }) => {
      // A new key: the stored "postmasterItem" must be the empty text, not absent, for a press
      // to collect.
      await page.click("#collectPostmaster");
      assert.deepEqual((await state.host.nth(uuid, "setSettings", 1)).payload,
                       { postmasterItem: "", style: "percentage", collectPostmaster: true });

      await page.selectOption("#postmasterItem", "spoils");
      assert.equal(await page.isDisabled("#style"), true);
      assert.equal(await page.isDisabled("#collectPostmaster"), true);
      await page.selectOption("#postmasterItem", "");
      assert.equal(await page.isDisabled("#style"), false);
      assert.equal(await page.isDisabled("#collectPostmaster"), false);
    }));

  const STORED = [
    ["vault", { item: "shards" }, { "#item": "shards" }],
    ["vault", { item: "dust" }, { "#item": "dust" }],
    ["vault", { item: "somethingNew" }, { "#item": "vault" }],
    ["postmaster", { postmasterItem: "spoils", style: "count", collectPostmaster: true },
     { "#postmasterItem": "spoils", "#style": "count", "#collectPostmaster": true }],
    ["postmaster", {}, { "#postmasterItem": "", "#style": "percentage",
                         "#collectPostmaster": false }],
    ["power", { powerType: "artifact" }, { "#powerType": "artifact" }],
    ["metrics", { metric: "battlePass" }, { "#metric": "battlePass" }],
    ["metrics", { metric: null }, { "#metric": "vanguard" }],
    ["search", { search: "is:exotic", page: "progress", pullItems: true },
     { "#search": "is:exotic", "#page": "progress", "#pullItems": true }],
    ["search", { search: null, page: 5 }, { "#search": "", "#page": "", "#pullItems": false }],
    ["randomize", { weaponsOnly: true }, { "#weaponsOnly": true }],
    ["app", { beta: true }, { "#beta": true }],
    ["app", { beta: "yes" }, { "#beta": false }],
  ];

  test("the controls show the key's stored settings", async () => {
    for (const [name, settings, expected] of STORED) {
      await open(state, name, { settings })(async ({ page }) => {
        for (const [selector, value] of Object.entries(expected)) {
          assert.equal(await shown(page, selector), value, `${name} ${JSON.stringify(settings)}`);
        }
      });
    }
  });

  test("settings sent by the host are shown and kept in the next write", () =>
    open(state, "vault", { settings: { item: "glimmer" } })(async ({ page, uuid }) => {
      state.host.sendSettings(uuid, { item: "dust", note: "written meanwhile" });
      await page.waitForFunction(() => document.querySelector("#item").value === "dust");
      await page.selectOption("#item", "shards");
      assert.deepEqual((await state.host.nth(uuid, "setSettings", 1)).payload,
                       { item: "shards", note: "written meanwhile" });
    }));

  test("the text field being typed in keeps its text when older settings arrive", () =>
    open(state, "search")(async ({ page, uuid }) => {
      await page.fill("#search", "is:new");
      await state.host.nth(uuid, "setSettings", 1);
      state.host.sendSettings(uuid, { search: "is:ol", pullItems: true });
      await page.waitForFunction(() => document.querySelector("#pullItems").checked);
      assert.equal(await shown(page, "#search"), "is:new");
    }));
});
