// The pages in the host's language: each shows the strings of the plugin folder's language file
// for the language the host names, English for a language or a string the folder lacks, and
// writes the same settings in every language.

import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { PANEL_WIDTH, openInspector, pagesOfManifest, pluginDir, screenshot }
  from "./inspector.mjs";

const LANGUAGES = ["en", "de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"];
const languageFile = (language, folder = pluginDir) =>
  JSON.parse(fs.readFileSync(path.join(folder, `${language}.json`), "utf8"));
const ENGLISH = languageFile("en");

// Keys with something to show on each page: a picked item, a waiting web app.
const SETTINGS = {
  "pull-item": { item: "6917529123", label: "Quiet Lantern", subtitle: "Auto rifle", icon: null,
                 element: null, overlay: null, inventory: false, isExotic: true },
  loadout: { loadout: "ld-42", label: "Night shift raid", subtitle: "Hunter", icon: null,
             character: "2305843009" },
};
const WAITING = { missing: ["desk-7"], grayscale: true };

const nameOf = (file) => file.replace(/^pi\/|\.html$/g, "");

// Every named text of the page, by key ("placeholder:" before a placeholder's key).
function namedTexts(page) {
  return page.evaluate(() => {
    const texts = {};
    for (const element of document.querySelectorAll("[data-l10n]")) {
      texts[element.dataset.l10n] = element.textContent;
    }
    for (const element of document.querySelectorAll("[data-l10n-placeholder]")) {
      texts[`placeholder:${element.dataset.l10nPlaceholder}`] = element.placeholder;
    }
    return texts;
  });
}

// What the page should show for those keys in a language whose file holds `strings`.
function expectedTexts(shown, strings) {
  const expected = {};
  for (const key of Object.keys(shown)) {
    const bare = key.replace(/^placeholder:/, "");
    expected[key] = strings[bare] || ENGLISH.Localization[bare];
  }
  return expected;
}

const showsLanguage = (page, tag) =>
  page.waitForFunction((wanted) => document.documentElement.lang === wanted, tag);

function open(state, name, options, body) {
  return withInspector(state, {
    file: `pi/${name}.html`,
    action: `com.vorn.streamdeck.${name}`,
    settings: SETTINGS[name] || {},
    globalSettings: WAITING,
    ...options,
  }, body);
}

// Works every control of the page the same way whatever its language, and returns what the
// page sent the host and the plugin on the way. A control of a row that the others disabled is
// left alone.
async function workControls(state, { page, uuid }) {
  const before = state.host.framesOf(uuid).length;
  for (const select of await page.$$("select[data-setting]")) {
    if (!(await select.isEnabled())) continue;
    const values = await select.$$eval("option", (options) => options.map((o) => o.value));
    await select.selectOption(values[values.length - 1]);
  }
  for (const box of await page.$$("input[type=checkbox]")) {
    if (await box.isEnabled()) await box.click();
  }
  for (const field of await page.$$("input[type=text][data-setting]")) await field.fill("exotic");
  for (const button of ["#pick", "#show"]) {
    if (await page.$(button)) await page.click(button);
  }
  if (await page.$("#pairing")) {
    await page.selectOption("#pairing-client", "desk-7");
    await page.fill("#pairing-code", "4711");
    await page.click("#pairing-send");
    await page.click("#pairing-reset");
    await page.click("#pairing-reset");
  }
  // The page's frames arrive in order: once a last getSettings is in, so is everything before.
  const asked = state.host.framesOf(uuid, "getSettings").length;
  await page.evaluate(() => window.vornInspector.getSettings());
  await state.host.nth(uuid, "getSettings", asked + 1);
  return state.host.framesOf(uuid).slice(before)
    .filter((frame) => ["setSettings", "sendToPlugin"].includes(frame.event))
    .map(({ event, payload, action }) => ({ event, payload, action }));
}

describe("languages", () => {
  const state = useBrowserAndHost();

  test("in German and Japanese every page shows its language file's strings and title", async () => {
    for (const language of ["de", "ja"]) {
      const file = languageFile(language);
      for (const { action, file: page } of pagesOfManifest()) {
        const name = nameOf(page);
        await open(state, name, { language }, async (inspector) => {
          await showsLanguage(inspector.page, language);
          const shown = await namedTexts(inspector.page);
          assert.ok(Object.keys(shown).length >= 2, page);
          assert.deepEqual(shown, expectedTexts(shown, file.Localization), `${page} in ${language}`);
          // Nothing English is left where the language has its own word.
          for (const [key, text] of Object.entries(shown)) {
            const bare = key.replace(/^placeholder:/, "");
            if (file.Localization[bare] !== ENGLISH.Localization[bare]) {
              assert.notEqual(text, ENGLISH.Localization[bare], `${page}: ${key}`);
            }
          }
          assert.equal(await inspector.page.title(), file[action].Name);
          await screenshot(inspector.page, `${name}-${language}`);
        });
      }
    }
  });

  test("in every language each page fits the panel and shows its labels whole", async () => {
    for (const language of LANGUAGES) {
      for (const { file: page } of pagesOfManifest()) {
        await open(state, nameOf(page), { language }, async (inspector) => {
          await showsLanguage(inspector.page, language.replace("_", "-"));
          const cut = await inspector.page.$$eval(".label", (labels) => labels
            .filter((label) => label.scrollWidth > label.clientWidth)
            .map((label) => label.textContent));
          assert.deepEqual(cut, [], `${page} in ${language}`);
          const width = await inspector.page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= PANEL_WIDTH, `${page} in ${language} is ${width} px wide`);
        });
      }
    }
  });

  test("the controls write the same settings in German and Japanese as in English", async () => {
    for (const { file: page } of pagesOfManifest()) {
      const name = nameOf(page);
      const runs = {};
      for (const language of ["en", "de", "ja"]) {
        await open(state, name, { language }, async (inspector) => {
          if (language !== "en") await showsLanguage(inspector.page, language);
          runs[language] = await workControls(state, inspector);
        });
      }
      assert.ok(runs.en.length >= 1, `${page} wrote ${JSON.stringify(runs.en)}`);
      assert.deepEqual(runs.de, runs.en, `${page} in German`);
      assert.deepEqual(runs.ja, runs.en, `${page} in Japanese`);
    }
  });

  // The host's language tag, and the language the page shows.
  const TAGS = [
    ["pt", "en"], ["pt_BR", "en"], ["", "en"], ["de_AT", "de"], ["fr-CA", "fr"], ["ko", "ko"],
    ["zh_CN", "zh-CN"], ["zh-Hans", "zh-CN"], ["zh_TW", "zh-TW"], ["zh-HK", "zh-TW"],
  ];

  test("a language the plugin has no file for shows English without reading one", async () => {
    for (const [language, tag] of TAGS) {
      await open(state, "vault", { language }, async (inspector) => {
        await showsLanguage(inspector.page, tag);
        if (tag === "en") {
          const shown = await namedTexts(inspector.page);
          assert.deepEqual(shown, expectedTexts(shown, ENGLISH.Localization), language);
          assert.equal(await inspector.page.title(), "Vault");
          assert.deepEqual(inspector.requests.filter((url) => url.endsWith(".json")), [],
                           language);
        }
      });
    }
  });

  test("a string or a file the folder lacks shows in English", async () => {
    // A copy of the plugin folder's pages whose German lacks a string and the vault's name, and
    // without the Korean file.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-languages-"));
    try {
      fs.cpSync(path.join(pluginDir, "pi"), path.join(folder, "pi"), { recursive: true });
      for (const language of LANGUAGES.filter((l) => l !== "ko")) {
        fs.copyFileSync(path.join(pluginDir, `${language}.json`),
                        path.join(folder, `${language}.json`));
      }
      const german = languageFile("de", folder);
      delete german.Localization["pairing.heading"];
      german.Localization["vault.glimmer"] = "";
      delete german["com.vorn.streamdeck.vault"];
      fs.writeFileSync(path.join(folder, "de.json"), JSON.stringify(german));

      await open(state, "vault", { language: "de", folder }, async ({ page }) => {
        await showsLanguage(page, "de");
        const shown = await namedTexts(page);
        assert.equal(shown["pairing.heading"], ENGLISH.Localization["pairing.heading"]);
        assert.equal(shown["vault.glimmer"], ENGLISH.Localization["vault.glimmer"]);
        assert.equal(shown["vault.brightDust"], german.Localization["vault.brightDust"]);
        assert.equal(await page.title(), "Vault");
      });

      // Without its file the page stays English; the failed read is the only error.
      const inspector = await openInspector(state.browser, state.host, {
        file: "pi/vault.html", action: "com.vorn.streamdeck.vault", language: "ko", folder,
      });
      try {
        while (inspector.errors.length === 0) await new Promise((r) => setTimeout(r, 20));
        assert.ok(inspector.requests.some((url) => url.endsWith("/ko.json")));
        const shown = await namedTexts(inspector.page);
        assert.deepEqual(shown, expectedTexts(shown, ENGLISH.Localization));
        assert.equal(await inspector.page.evaluate(() => document.documentElement.lang), "en");
        assert.deepEqual(inspector.errors, ["Failed to load resource: net::ERR_FILE_NOT_FOUND"]);
      } finally {
        await inspector.page.close();
      }
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
