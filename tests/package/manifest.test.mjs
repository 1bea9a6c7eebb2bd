// The plugin folder the build assembled: its manifests for this platform, the files they name,
// the sizes and colours the host expects of each image, names that stay apart on every file
// system, and the copy step that keeps the folder equal to its sources.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { caseCollisions } from "./case_names.mjs";
import { pngPixels, pngSize } from "./png.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.env.VORN_PLUGIN_DIR;
const sources = process.env.VORN_PLUGIN_SOURCE_DIR;
const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));

// The table of kinds the manifest's action entries are made from.
const kinds = JSON.parse(fs.readFileSync(process.env.VORN_KINDS_FILE, "utf8"));

function image(base, width) {
  const file = path.join(folder, `${base}.png`);
  const retina = path.join(folder, `${base}@2x.png`);
  assert.deepEqual(pngSize(file), { width, height: width }, file);
  assert.deepEqual(pngSize(retina), { width: width * 2, height: width * 2 }, retina);
  return [file, retina];
}

// Monochrome white on transparent: every pixel that shows is white.
function assertWhite(file) {
  const { rgba } = pngPixels(file);
  let shown = 0;
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i + 3] === 0) continue;
    shown += 1;
    assert.ok(rgba[i] >= 250 && rgba[i + 1] >= 250 && rgba[i + 2] >= 250,
              `${file}: pixel ${i / 4} is ${[...rgba.subarray(i, i + 4)]}`);
  }
  assert.ok(shown > 0, `${file} is empty`);
}

function filesUnder(root) {
  return fs.readdirSync(root, { recursive: true })
    .filter((name) => fs.statSync(path.join(root, name)).isFile())
    .map((name) => name.split(path.sep).join("/"));
}

describe("plugin folder", () => {
  test("the manifest describes this build", () => {
    const [major, minor = 0, patch = 0, tweak = 0] = process.env.VORN_PROJECT_VERSION.split(".");
    assert.equal(manifest.Version, [major, minor, patch, tweak].join("."));
    assert.equal(manifest.UUID, "com.vorn.streamdeck");
    assert.equal(manifest.Category, manifest.Name);
    // What the Marketplace takes: SDK 3 and a Stream Deck of 6.9 or later.
    assert.equal(manifest.SDKVersion, 3);
    assert.deepEqual(manifest.Software, { MinimumVersion: "6.9" });
    assert.deepEqual(manifest.OS.map((os) => os.Platform), ["mac", "windows"]);
    assert.equal("URL" in manifest, false);
    assert.equal("Nodejs" in manifest, false);
    // The help address is the build's setting, and no manifest names one when it is unset.
    const support = process.env.VORN_SUPPORT_URL ?? "";
    if (support === "") assert.equal("SupportURL" in manifest, false);
    else assert.equal(manifest.SupportURL, support);
  });

  test("the support address becomes the manifest's member, or none; a broken one stops the build",
       () => {
    const member = (url) => {
      const run = spawnSync(process.env.VORN_CMAKE, [
        `-DURL=${url}`, "-P", path.join(here, "support_url_member.cmake")],
        { encoding: "utf8" });
      return run.status === 0 ? run.stderr.trim() : null;
    };
    assert.equal(member(""), "[]");
    for (const url of ["https://help.vorn.test/streamdeck", "http://help.vorn.test",
                       "https://help.vorn.test:8443/a?b=c#d"]) {
      const text = member(url);
      assert.equal(text, `[\n  "SupportURL": "${url}",]`);
      // Between two members of the manifest it is a member like the others.
      assert.deepEqual(JSON.parse(`{"a": 1,${text.slice(1, -1)}"b": 2}`),
                       { a: 1, SupportURL: url, b: 2 });
    }
    for (const url of ["help.vorn.test", "ftp://help.vorn.test", "https://help vorn.test",
                       'https://help.vorn.test/"x', "https://help.vorn.test/a\\b", "https://"]) {
      assert.equal(member(url), null, url);
    }
  });

  test("each code path names the executable of this build", () => {
    const executable = path.join(folder, manifest.CodePath);
    assert.ok(fs.statSync(executable).isFile());
    const linux = path.join(folder, "manifest.linux.json");
    if (process.platform === "linux") {
      assert.ok(fs.statSync(executable).mode & 0o100, "the executable has no run bit");
      assert.equal("CodePathMac" in manifest, false);
      assert.equal("CodePathWin" in manifest, false);
      assert.deepEqual(JSON.parse(fs.readFileSync(linux, "utf8")), {
        CodePathLin: manifest.CodePath,
        OS: [{ Platform: "linux", MinimumVersion: "0" }],
      });
    } else {
      const own = process.platform === "darwin" ? "CodePathMac" : "CodePathWin";
      assert.equal(manifest[own], manifest.CodePath);
      assert.equal(fs.existsSync(linux), false);
    }
  });

  test("every action is declared with its icon, key images and page", () => {
    // Each entry holds its kind's manifest members (those in PascalCase) and, for a kind with a
    // page, the page's path; the kinds come in the table's order.
    assert.deepEqual(manifest.Actions, kinds.map((kind) => {
      const entry = Object.fromEntries(Object.entries(kind).filter(([name]) => /^[A-Z]/.test(name)));
      const name = kind.UUID.replace("com.vorn.streamdeck.", "");
      return kind.page ? { ...entry, PropertyInspectorPath: `pi/${name}.html` } : entry;
    }));
    for (const action of manifest.Actions) {
      const name = action.UUID.replace("com.vorn.streamdeck.", "");
      assert.ok(action.Name && action.Tooltip, name);
      // Every kind that shows or does something goes on dials too; the two that only hold a
      // place do not.
      const onDials = !["rotation", "page"].includes(name);
      assert.deepEqual(action.Controllers, onDials ? ["Keypad", "Encoder"] : ["Keypad"], name);
      assert.equal("Encoder" in action, onDials, name);
      for (const file of image(action.Icon, 20)) assertWhite(file);
      for (const state of action.States) image(state.Image, 72);
      if (action.PropertyInspectorPath) {
        assert.ok(fs.statSync(path.join(folder, action.PropertyInspectorPath)).isFile(), name);
      }
      // The farming-mode key's state follows the web app, not the host's own toggling; its
      // states have names, which a multi-action offers to choose from.
      const twoStates = name === "farming-mode";
      assert.equal(action.States.length, twoStates ? 2 : 1, name);
      assert.equal(action.DisableAutomaticStates === true, twoStates, name);
      if (twoStates) assert.deepEqual(action.States.map((state) => state.Name), ["Off", "On"]);
    }
  });

  test("a kind on dials has its dial picture, its strip's layout and its triggers described", () => {
    const triggers = ["Rotate", "Push", "Touch", "LongTouch"];
    for (const action of manifest.Actions.filter((entry) => entry.Encoder)) {
      const { Icon, layout, TriggerDescription } = action.Encoder;
      image(Icon, 72);
      assert.ok(Object.keys(TriggerDescription).length > 0, action.UUID);
      for (const [trigger, text] of Object.entries(TriggerDescription)) {
        assert.ok(triggers.includes(trigger) && text.trim() !== "", `${action.UUID} ${trigger}`);
      }
      // The layout is a file of the folder (Elgato's CLI checks its items' bounds, keys and
      // overlaps): its title is the host's to draw, and every picture it names is in the folder.
      const items = JSON.parse(fs.readFileSync(path.join(folder, layout), "utf8")).items;
      assert.ok(items.some((item) => item.key === "title" && item.type === "text"), layout);
      for (const item of items.filter((entry) => entry.type === "pixmap" && entry.value)) {
        assert.ok(fs.statSync(path.join(folder, item.value)).isFile(), `${layout}: ${item.value}`);
      }
    }
  });

  test("the plugin and category icons have their sizes; the category's is white", () => {
    image(manifest.Icon, 256);
    for (const file of image(manifest.CategoryIcon, 28)) assertWhite(file);
  });

  test("the folder holds the sources and nothing that left them", () => {
    const built = new Set(filesUnder(folder));
    // What the build makes from sources elsewhere: the manifests and the settings pages.
    const generated = filesUnder(process.env.VORN_PLUGIN_GENERATED_DIR);
    for (const file of [...filesUnder(sources), ...generated]) assert.ok(built.has(file), file);
    const known = new Set([...filesUnder(sources), ...generated, manifest.CodePath]);
    for (const file of built) {
      if (/^(cache|logs)\//.test(file)) continue;
      assert.ok(known.has(file), `${file} is not a source of the folder`);
    }
  });

  test("no two names of the folder differ only in letter case", () => {
    assert.deepEqual(caseCollisions(filesUnder(folder)), []);
    // What the check finds, and what it lets pass.
    const cases = [
      [["images/vault/Dust.png", "images/vault/dust.png"],
       [["images/vault/Dust.png", "images/vault/dust.png"]]],
      [["images/Vault/a.png", "images/vault/b.png"], [["images/Vault", "images/vault"]]],
      [["vorn-streamdeck", "Vorn-StreamDeck", "VORN-STREAMDECK"],
       [["VORN-STREAMDECK", "Vorn-StreamDeck", "vorn-streamdeck"]]],
      [["images/vault/Dust.png", "images/vault/BrightDust.png", "images/dust.png"], []],
      [["vorn-streamdeck", "vorn-streamdeck.exe"], []],
    ];
    for (const [paths, expected] of cases) {
      assert.deepEqual(caseCollisions(paths), expected, paths.join(", "));
    }
  });

  test("the copy step removes what left the sources, and keeps the executable and run data",
       () => {
    const dest = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-assemble-"));
    try {
      const put = (name, text = "x") => {
        fs.mkdirSync(path.dirname(path.join(dest, name)), { recursive: true });
        fs.writeFileSync(path.join(dest, name), text);
      };
      put("images/keys/retired.png");
      put("old-folder/inner/file.txt");
      put("cache/0f/icon");
      put("logs/plugin.log");
      put("vorn-streamdeck");
      const run = spawnSync(process.env.VORN_CMAKE, [
        `-DSOURCE_DIR=${sources}`, `-DGENERATED_DIR=${process.env.VORN_PLUGIN_GENERATED_DIR}`,
        `-DDEST_DIR=${dest}`, "-DKEEP=vorn-streamdeck|cache|logs",
        "-P", process.env.VORN_ASSEMBLE_SCRIPT], { encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const files = new Set(filesUnder(dest));
      for (const gone of ["images/keys/retired.png", "old-folder/inner/file.txt"]) {
        assert.equal(files.has(gone), false, gone);
      }
      assert.equal(fs.existsSync(path.join(dest, "old-folder")), false);
      for (const kept of ["cache/0f/icon", "logs/plugin.log", "vorn-streamdeck", "manifest.json",
                          "pi/pi.css", "images/keys/vault@2x.png"]) {
        assert.ok(files.has(kept), kept);
      }
    } finally {
      fs.rmSync(dest, { recursive: true, force: true });
    }
  });
});
