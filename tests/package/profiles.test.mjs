// The bundled profiles of the plugin folder: one ready-made deck for each kind of device that
// matters, listed in the manifest without being imposed, each a .streamDeckProfile the host can
// import: its folders named by the host's rule, its keys on the device's grid and each one an
// action the manifest offers on that controller; made the same, byte for byte, by every build.
// That each key's settings are what its settings page writes is checked in the browser
// (tests/browser/profiles.test.mjs).

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { bundledProfiles, pageFolder } from "./profile_files.mjs";

const folder = process.env.VORN_PLUGIN_DIR;
const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
const profiles = bundledProfiles(folder);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-profiles-"));

// The devices by the host's device type: the model the host names them by, their keys, dials.
const DEVICES = {
  0: { name: "Stream Deck", model: "20GAA9901", columns: 5, rows: 3 },
  1: { name: "Stream Deck Mini", model: "20GAI9901", columns: 3, rows: 2 },
  2: { name: "Stream Deck XL", model: "20GAT9901", columns: 8, rows: 4 },
  3: { name: "Stream Deck Mobile", model: "VSD2/WiFi", columns: 5, rows: 3 },
  7: { name: "Stream Deck +", model: "20GBD9901", columns: 4, rows: 2, dials: 4 },
  9: { name: "Stream Deck Neo", model: "20GBJ9901", columns: 4, rows: 2 },
};
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const actions = new Map(manifest.Actions.map((action) => [action.UUID, action]));
const kindOf = (uuid) => uuid.replace("com.vorn.streamdeck.", "");

function generate(description, out) {
  fs.mkdirSync(out, { recursive: true });
  return spawnSync(process.env.VORN_PYTHON, [
    process.env.VORN_PROFILES_SCRIPT, "--description", description,
    "--kinds", process.env.VORN_KINDS_FILE, "--profiles-dir", out], { encoding: "utf8" });
}

// The placed keys of a page: [controller type, "column,row", action entry], and every position
// as the page's text writes it (JSON.parse keeps only the last of two equal names).
function placed(page) {
  return page.manifest.Controllers.flatMap((controller) =>
    Object.entries(controller.Actions).map(([position, action]) =>
      [controller.Type, position, action]));
}

describe("bundled profiles", () => {
  after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  test("the manifest lists one profile for each device that matters, none imposed", () => {
    assert.deepEqual(profiles.map((p) => p.entry.DeviceType).sort((a, b) => a - b),
                     Object.keys(DEVICES).map(Number));
    for (const { entry } of profiles) {
      assert.deepEqual(Object.keys(entry).sort(),
                       ["AutoInstall", "DeviceType", "DontAutoSwitchWhenInstalled", "Name",
                        "Readonly"]);
      assert.match(entry.Name, /^profiles\/vorn-[a-z0-9-]+$/);
      assert.equal(entry.AutoInstall, false, entry.Name);
      assert.equal(entry.DontAutoSwitchWhenInstalled, true, entry.Name);
      assert.equal(entry.Readonly, false, entry.Name);
    }
    // profiles/ holds these files and no other.
    assert.deepEqual(fs.readdirSync(path.join(folder, "profiles")).sort(),
                     profiles.map((p) => `${path.basename(p.entry.Name)}.streamDeckProfile`).sort());
  });

  test("a page's folder is named from its UUID as the host names it", () => {
    assert.equal(pageFolder("37aea345-7227-420a-bff0-988d1b05aeaa"),
                 "6VNA6HBI4T10LFWGJ26HM1DEL8Z");
    // The build's own rule gives the same.
    const run = spawnSync(process.env.VORN_PYTHON, [process.env.VORN_PROFILES_SCRIPT,
      "--page-folder", "37aea345-7227-420a-bff0-988d1b05aeaa"], { encoding: "utf8" });
    assert.equal(run.stdout.trim(), "6VNA6HBI4T10LFWGJ26HM1DEL8Z", run.stderr);
    // Every digit value and the padding of the last one.
    assert.equal(pageFolder("00000000-0000-0000-0000-000000000000"), `${"0".repeat(26)}Z`);
    assert.equal(pageFolder("ffffffff-ffff-ffff-ffff-ffffffffffff"), `${"W".repeat(25)}SZ`);
    assert.equal(pageFolder("00443214-c742-54b6-35cf-84653a56d7c0"),
                 "0123456789ABCDEFGHIJKLMNO0Z");
    assert.equal(pageFolder("3a12a5b1-ae7c-2329-d2b6-be33adf3befd"),
                 "789ABCDEFGHIJKLMNOPQRSTVWKZ");
  });

  test("each file holds one profile folder with its manifest and one folder a page", () => {
    for (const { entry, entries, top, profile, pages } of profiles) {
      const device = DEVICES[entry.DeviceType];
      assert.match(top, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.sdProfile\/$/,
                   entry.Name);
      assert.deepEqual(profile.Device, { Model: device.model, UUID: "" }, entry.Name);
      assert.equal(profile.Version, "2.0");
      assert.equal(typeof profile.Name, "string");
      assert.ok(pages.length >= 1, entry.Name);
      for (const page of pages) assert.match(page.uuid, UUID);
      assert.ok(profile.Pages.Pages.includes(profile.Pages.Current), entry.Name);
      assert.ok(profile.Pages.Pages.includes(profile.Pages.Default), entry.Name);
      // Nothing else in the zip: the folders and the manifests.
      const expected = [top, `${top}manifest.json`, `${top}Profiles/`];
      for (const page of pages) {
        expected.push(`${top}Profiles/${page.folder}/`, `${top}Profiles/${page.folder}/manifest.json`);
      }
      assert.deepEqual(entries.map((e) => e.name).sort(), expected.sort(), entry.Name);
    }
    // No two profiles share a UUID, and no two placed keys an action ID.
    const tops = profiles.map((p) => p.top);
    assert.equal(new Set(tops).size, tops.length);
    const ids = profiles.flatMap((p) => p.pages.flatMap((page) =>
      placed(page).map(([, , action]) => action.ActionID)));
    for (const id of ids) assert.match(id, UUID);
    assert.equal(new Set(ids).size, ids.length);
  });

  test("every key is on the device's grid, one a position, an action the manifest offers there",
       () => {
    for (const { entry, pages } of profiles) {
      const device = DEVICES[entry.DeviceType];
      for (const page of pages) {
        const types = page.manifest.Controllers.map((c) => c.Type);
        // The dials' controller where the device has dials, and only there.
        assert.deepEqual(types, device.dials ? ["Keypad", "Encoder"] : ["Keypad"], entry.Name);
        const positions = [...page.text.matchAll(/^ {8}"([^"]*)": \{$/gm)].map((m) => m[1]);
        assert.equal(positions.length, placed(page).length, `${entry.Name}: a position twice`);
        for (const [controller, position, action] of placed(page)) {
          const where = `${entry.Name} ${controller} ${position}`;
          const [column, row] = position.split(",").map(Number);
          assert.equal(`${column},${row}`, position, where);
          if (controller === "Keypad") {
            assert.ok(column >= 0 && column < device.columns && row >= 0 && row < device.rows, where);
          } else {
            assert.ok(column >= 0 && column < device.dials && row === 0, where);
          }
          const offered = actions.get(action.UUID);
          assert.ok(offered, `${where}: ${action.UUID} is not in the manifest`);
          assert.ok(offered.Controllers.includes(controller),
                    `${where}: ${action.UUID} is not offered on the ${controller}`);
          assert.equal(action.Name, offered.Name, where);
          assert.equal(action.States.length, offered.States.length, where);
          assert.equal(action.State, 0, where);
          assert.equal(action.LinkedTitle, true, where);
          assert.equal(typeof action.Settings, "object", where);
        }
      }
    }
  });

  test("every deck shows the figures on top and has the controls a player uses most", () => {
    for (const { entry, pages } of profiles) {
      const all = placed(pages[0]);
      const keys = all.filter(([controller]) => controller === "Keypad");
      // On the keys or the dials.
      const kinds = new Set(all.map(([, , action]) => kindOf(action.UUID)));
      const wanted = ["refresh", "farming-mode", "app", "vault", "postmaster", "power"];
      // The Mini has six keys: its search is left to the player.
      if (entry.DeviceType !== 1) wanted.push("search");
      for (const kind of wanted) assert.ok(kinds.has(kind), `${entry.Name} lacks ${kind}`);
      // The top row shows figures, and the open-app key ends the bottom row.
      const device = DEVICES[entry.DeviceType];
      const at = (column, row) => keys.find(([, p]) => p === `${column},${row}`)?.[2];
      for (let column = 0; column < device.columns; column += 1) {
        assert.ok(["vault", "postmaster", "power", "metrics"].includes(kindOf(at(column, 0).UUID)),
                  `${entry.Name} ${column},0`);
      }
      assert.equal(kindOf(at(device.columns - 1, device.rows - 1).UUID), "app", entry.Name);
      // Every dial of a device with dials does something.
      const dials = all.filter(([controller]) => controller === "Encoder");
      assert.equal(dials.length, device.dials ?? 0, entry.Name);
      // The keys and dials that need a pick get it in the web app: they start without settings.
      for (const [controller, position, action] of all) {
        if (["pull-item", "loadout"].includes(kindOf(action.UUID))) {
          assert.deepEqual(action.Settings, {}, `${entry.Name} ${controller} ${position}`);
        }
      }
    }
  });

  test("every build makes the same bytes", () => {
    const out = path.join(scratch, "again");
    const run = generate(process.env.VORN_PROFILES_FILE, out);
    assert.equal(run.status, 0, run.stderr);
    for (const { entry, file } of profiles) {
      const again = path.join(out, `${path.basename(entry.Name)}.streamDeckProfile`);
      assert.ok(fs.readFileSync(again).equals(fs.readFileSync(file)), entry.Name);
    }
  });

  test("a description that would make a broken profile stops the build", () => {
    const description = JSON.parse(fs.readFileSync(process.env.VORN_PROFILES_FILE, "utf8"));
    const first = (d) => d.profiles[0];
    const keysOnly = kindOf(manifest.Actions.find((a) => !a.Controllers.includes("Encoder")).UUID);
    const cases = [
      ["a kind the table lacks", (d) => { d.keys.vault.kind = "vaults"; },
       /key "vault": "kind" 'vaults' is not a kind/],
      ["a key the description lacks", (d) => { first(d).keypad[0][0] = "vualt"; },
       /'vualt' is not one of the keys/],
      ["rows of two lengths", (d) => { first(d).keypad[1].pop(); },
       /the rows of the keypad differ in length/],
      ["a key on the dials", (d) => { d.keys.k = { kind: keysOnly }; first(d).dials = ["k"]; },
       new RegExp(`'k': the kind ${keysOnly} is not offered on the Encoder`)],
      ["two profiles of one device type", (d) => { d.profiles[1].deviceType = first(d).deviceType; },
       /two profiles have the same "deviceType"/],
      ["settings that are no object", (d) => { d.keys.vault.settings = ["vault"]; },
       /key "vault": "settings" is not an object/],
      ["a file name unfit for a path", (d) => { first(d).file = "../vorn"; },
       /"file" is not a name in lower case/],
    ];
    for (const [name, change, message] of cases) {
      const broken = structuredClone(description);
      change(broken);
      const file = path.join(scratch, "broken.json");
      fs.writeFileSync(file, JSON.stringify(broken));
      const out = path.join(scratch, "broken-out");
      const run = generate(file, out);
      assert.equal(run.status, 1, name);
      assert.match(run.stderr, message, name);
      assert.deepEqual(fs.readdirSync(out), [], name);
    }
  });
});
