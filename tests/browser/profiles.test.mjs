// The keys of the bundled profiles hold the settings their own settings pages write: each page,
// opened for a new key, is set to the profile's values the way a player would set them, and its
// write must be the profile's settings exactly (no member missing, none extra, no value the page
// does not offer).

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { bundledProfiles } from "../package/profile_files.mjs";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { manifest, pluginDir } from "./inspector.mjs";

// Every distinct key of the profiles: its action and settings, and where it is placed.
function placedKeys() {
  const keys = new Map();
  for (const { entry, pages } of bundledProfiles(pluginDir)) {
    for (const page of pages) {
      for (const controller of page.manifest.Controllers) {
        for (const [position, action] of Object.entries(controller.Actions)) {
          const id = JSON.stringify([action.UUID, action.Settings]);
          if (!keys.has(id)) keys.set(id, { ...action, places: [] });
          keys.get(id).places.push(`${entry.Name} ${controller.Type} ${position}`);
        }
      }
    }
  }
  return [...keys.values()];
}

// Sets the page's controls to `settings` as a player would, in the page's order, then has the
// page write once more (as a control touched again does); returns the members the page binds.
async function setAsPlayer(page, settings, where) {
  const controls = await page.$$eval("[data-setting]", (all) => all.map((control) => ({
    member: control.dataset.setting,
    type: control.type === "checkbox" ? "checkbox" : control.tagName === "SELECT" ? "select"
                                                                                 : "text",
  })));
  for (const { member, type } of controls) {
    assert.ok(member in settings, `${where}: the page writes "${member}", the profile lacks it`);
    const want = settings[member];
    const selector = `[data-setting="${member}"]`;
    if (type === "checkbox") {
      assert.equal(typeof want, "boolean", `${where}: "${member}"`);
      if ((await page.isChecked(selector)) !== want) await page.click(selector);
    } else if (type === "select") {
      const offered = await page.$$eval(`${selector} option`, (options) => options.map((o) => o.value));
      assert.ok(offered.includes(want), `${where}: "${member}" does not offer ${JSON.stringify(want)}`);
      if ((await page.inputValue(selector)) !== want) await page.selectOption(selector, want);
    } else {
      assert.ok(want === null || typeof want === "string", `${where}: "${member}"`);
      await page.fill(selector, want ?? "");
    }
  }
  if (controls.length) {
    await page.$eval("[data-setting]", (control) => control.dispatchEvent(
      new Event(control.type === "text" ? "input" : "change")));
  }
  return controls.map((control) => control.member);
}

describe("bundled profiles", () => {
  const state = useBrowserAndHost();

  test("every placed key holds what its settings page writes", async () => {
    const offered = new Map(manifest().Actions.map((action) => [action.UUID, action]));
    const keys = placedKeys();
    assert.ok(keys.length > 10);
    for (const key of keys) {
      const where = `${key.UUID} at ${key.places[0]}`;
      const file = offered.get(key.UUID).PropertyInspectorPath;
      if (!file) {
        assert.deepEqual(key.Settings, {}, `${where} has no page to write settings`);
        continue;
      }
      await withInspector(state, { file, action: key.UUID }, async ({ page, uuid }) => {
        const members = await setAsPlayer(page, key.Settings, where);
        if (!members.length) {
          // A page of the pairing or the pick only: the key has no settings of its own.
          assert.deepEqual(key.Settings, {}, where);
          return;
        }
        // What the page wrote last, once the host has it.
        const written = await page.evaluate(() => window.vornInspector.settings);
        await state.host.waitFor(uuid, (frames) => JSON.stringify(
          frames.filter((frame) => frame.event === "setSettings").at(-1)?.payload) ===
          JSON.stringify(written));
        assert.deepEqual(written, key.Settings, where);
      });
    }
  });
});
