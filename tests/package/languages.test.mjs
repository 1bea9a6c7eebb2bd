// The language files of the plugin folder: one for each of the host's languages, each with
// exactly the strings of the English one (the dials' trigger descriptions among them) and none
// left empty, English as the manifest says it,
// and the settings pages naming only strings that English has, and every one of them.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import vm from "node:vm";

const folder = process.env.VORN_PLUGIN_DIR;
const LANGUAGES = ["en", "de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"];

function read(language) {
  return JSON.parse(fs.readFileSync(path.join(folder, `${language}.json`), "utf8"));
}

const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
const english = read("en");

function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// The "{name}" placeholders of a string, sorted.
function placeholders(text) {
  return [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();
}

// What differs between `file` and the English `model` under `where`: members missing or extra,
// a member of another kind, a list of another length, an empty string, a string whose
// placeholders are not English's.
function differences(model, file, where = "") {
  if (Array.isArray(model)) {
    if (!Array.isArray(file)) return [`${where}is not a list`];
    if (file.length !== model.length) {
      return [`${where}holds ${file.length} entries, English ${model.length}`];
    }
    return model.flatMap((entry, i) => differences(entry, file[i], `${where}${i} / `));
  }
  if (isObject(model)) {
    if (!isObject(file)) return [`${where || "the file"} is not an object`];
    const found = [];
    for (const key of Object.keys(model)) {
      if (!(key in file)) found.push(`${where}${key} is missing`);
    }
    for (const key of Object.keys(file)) {
      if (!(key in model)) {
        found.push(`${where}${key} is not in English`);
      } else {
        found.push(...differences(model[key], file[key], `${where}${key} / `));
      }
    }
    return found;
  }
  if (typeof file !== "string") return [`${where}is not a string`];
  if (file.trim() === "") return [`${where}is empty`];
  if (placeholders(file).join() !== placeholders(model).join()) {
    return [`${where}has the placeholders {${placeholders(file)}}, English {${placeholders(model)}}`];
  }
  return [];
}

describe("language files", () => {
  test("each of the host's languages has exactly the strings of English, none empty", () => {
    for (const language of LANGUAGES) {
      assert.deepEqual(differences(english, read(language)), [], `${language}.json`);
    }
  });

  test("the test notices a missing, an extra, an empty and a broken string", () => {
    const strings = english.Localization;
    const [first, second] = Object.keys(strings);
    const withPlaceholder = Object.keys(strings).find((key) => placeholders(strings[key]).length);
    const broken = structuredClone(english);
    delete broken.Localization[first];
    broken.Localization[second] = " ";
    broken.Localization[withPlaceholder] = "{other}";
    broken.Extra = "x";
    const twoStates = manifest.Actions.find((action) => action.States.length === 2).UUID;
    broken[twoStates].States.pop();
    assert.deepEqual(differences(english, broken).sort(), [
      `Extra is not in English`,
      `${twoStates} / States / holds 1 entries, English 2`,
      `Localization / ${first} is missing`,
      `Localization / ${second} / is empty`,
      `Localization / ${withPlaceholder} / has the placeholders {other}, English ` +
        `{${placeholders(strings[withPlaceholder])}}`,
    ].sort());
  });

  test("English is the manifest's; every language keeps the plugin's name", () => {
    assert.equal(english.Description, manifest.Description);
    const actions = Object.keys(english).filter((key) => isObject(english[key]) &&
                                                          key !== "Localization");
    assert.deepEqual(actions.sort(), manifest.Actions.map((action) => action.UUID).sort());
    for (const action of manifest.Actions) {
      // The names of the states, where the manifest has them, are translated like the rest.
      const named = action.States.some((state) => "Name" in state);
      const states = named ? { States: action.States.map(({ Name }) => ({ Name })) } : {};
      // So are the trigger descriptions of a kind on dials, which the plugin sends in the host's
      // language.
      const triggers = action.Encoder
        ? { Encoder: { TriggerDescription: action.Encoder.TriggerDescription } } : {};
      assert.deepEqual(english[action.UUID],
                       { Name: action.Name, Tooltip: action.Tooltip, ...states, ...triggers });
    }
    for (const language of LANGUAGES) {
      const file = read(language);
      assert.equal(file.Name, manifest.Name, language);
      assert.equal(file.Category, manifest.Category, language);
      if (language !== "en") {
        assert.notEqual(file.Description, english.Description, `${language} is not translated`);
      }
    }
  });

  test("the pages' English is en.json's, and they name every string of it and no other", () => {
    const pages = path.join(folder, "pi");
    const context = { window: {} };
    vm.runInNewContext(fs.readFileSync(path.join(pages, "strings.js"), "utf8"), context);
    // Compared as JSON: the script's object comes from another realm.
    assert.deepEqual(JSON.parse(JSON.stringify(context.window.vornEnglish)), english.Localization);

    const known = new Set(Object.keys(english.Localization));
    const groups = new Set([...known].map((key) => key.split(".")[0]));
    const named = new Set();
    for (const name of fs.readdirSync(pages).filter((file) => /\.(html|js)$/.test(file))) {
      if (name === "strings.js") continue;
      const text = fs.readFileSync(path.join(pages, name), "utf8");
      const keys = [...text.matchAll(/data-l10n(?:-placeholder)?="([^"]+)"/g)].map((m) => m[1]);
      // Scripts name strings as literals: every literal of a string group's shape.
      const literals = name.endsWith(".js") ? text.matchAll(/"([a-zA-Z]+\.[a-zA-Z.]+)"/g) : [];
      for (const [, literal] of literals) {
        if (groups.has(literal.split(".")[0])) keys.push(literal);
      }
      for (const key of keys) {
        assert.ok(known.has(key), `${name} names "${key}", which en.json does not hold`);
        named.add(key);
      }
    }
    assert.deepEqual([...known].filter((key) => !named.has(key)), [], "strings no page shows");
  });
});
