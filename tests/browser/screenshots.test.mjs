// Pictures of every page at the width of the host's panel, for a person to look at; written to
// the build folder (VORN_SCREENSHOT_DIR). They also check that no page is wider than the panel.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { PANEL_WIDTH, pagesOfManifest, screenshot } from "./inspector.mjs";

const WAITING = { missing: ["desk-7", "laptop-living-room"], grayscale: true };

const SETTINGS = {
  "pull-item": { item: "6917529123", label: "Quiet Lantern", subtitle: "Auto rifle",
                 icon: null, element: null, overlay: null, inventory: false, isExotic: true },
  loadout: { loadout: "ld-42", label: "Night shift raid", subtitle: "Hunter",
             icon: null, character: "2305843009" },
  search: { search: "is:weapon is:exotic", page: null, pullItems: true },
  postmaster: { postmasterItem: "", style: "percentage", collectPostmaster: true },
};

// Further states worth a look: name, page, settings, global settings.
const MORE = [
  ["pull-item-empty", "pull-item", {}, { missing: [] }],
  ["loadout-empty", "loadout", {}, { missing: [] }],
  ["postmaster-spoils", "postmaster", { postmasterItem: "spoils" }, { missing: [] }],
];

// The pages with the most words, in every language, with the line of the web app's link.
const LANGUAGES = ["en", "de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"];
const IN_LANGUAGES = ["pull-item", "search", "postmaster"];

describe("screenshots", () => {
  const state = useBrowserAndHost();

  test("every page, at the panel's width", async () => {
    const shots = pagesOfManifest().map(({ action, file }) => {
      const name = file.replace(/^pi\/|\.html$/g, "");
      return [name, name, SETTINGS[name] || {}, WAITING, action, file];
    });
    for (const [shot, name, settings, globalSettings] of MORE) {
      shots.push([shot, name, settings, globalSettings, `com.vorn.streamdeck.${name}`,
                  `pi/${name}.html`]);
    }
    for (const [shot, , settings, globalSettings, action, file] of shots) {
      await withInspector(state, { file, action, settings, globalSettings }, async ({ page }) => {
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(width <= PANEL_WIDTH, `${file} is ${width} px wide`);
        await screenshot(page, shot);
      });
    }
  });

  test("the wordiest pages in every language, at the panel's width", async () => {
    for (const language of LANGUAGES) {
      for (const name of IN_LANGUAGES) {
        const options = { file: `pi/${name}.html`, action: `com.vorn.streamdeck.${name}`,
                          settings: SETTINGS[name] || {}, globalSettings: WAITING, language };
        await withInspector(state, options, async ({ page, uuid }) => {
          await page.waitForFunction((tag) => document.documentElement.lang === tag,
                                     language.replace("_", "-"));
          state.host.sendToInspector(uuid, { link: { webApps: 2, updateAgeMs: 12000 } });
          await page.waitForFunction(() => !document.getElementById("link-row").hidden);
          const width = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= PANEL_WIDTH, `${name} in ${language} is ${width} px wide`);
          await screenshot(page, `${name}-${language}`);
        });
      }
    }
  });
});
