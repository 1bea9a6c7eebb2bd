// scripts/install-linux.sh: the built folder lands in the Linux host's plugin folder, replacing
// an older copy whole, with the executable runnable and without run-time data.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const script = path.join(repo, "scripts/install-linux.sh");
const folder = process.env.VORN_PLUGIN_DIR;
const NAME = "com.vorn.streamdeck.sdPlugin";
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-install-"));

function install(...args) {
  return spawnSync("bash", [script, ...args], {
    encoding: "utf8",
    env: { ...process.env, HOME: path.join(scratch, "home"), XDG_CONFIG_HOME: "" },
  });
}

function put(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

describe("install on Linux", { skip: process.platform !== "linux" }, () => {
  after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  test("replaces an older copy in ~/.config/opendeck/plugins", () => {
    const plugins = path.join(scratch, "home/.config/opendeck/plugins");
    put(path.join(plugins, NAME, "images/retired.png"), "old");
    put(path.join(plugins, NAME, "manifest.json"), "{}");
    put(path.join(plugins, "com.other.plugin.sdPlugin/manifest.json"), "{}");
    const source = path.join(scratch, "build", NAME);
    fs.mkdirSync(path.dirname(source), { recursive: true });
    assert.equal(spawnSync("cp", ["-a", folder, source]).status, 0);
    put(path.join(source, "cache/ab/icon"), "run-time data");

    const result = install(source);
    assert.equal(result.status, 0, result.stdout + result.stderr);
    const installed = path.join(plugins, NAME);
    assert.equal(fs.existsSync(path.join(installed, "images/retired.png")), false);
    assert.equal(fs.existsSync(path.join(installed, "cache")), false);
    assert.ok(fs.readFileSync(path.join(installed, "manifest.json"))
      .equals(fs.readFileSync(path.join(folder, "manifest.json"))));
    const lin = JSON.parse(fs.readFileSync(path.join(installed, "manifest.linux.json")));
    assert.ok(fs.statSync(path.join(installed, lin.CodePathLin)).mode & 0o100);
    assert.ok(fs.existsSync(path.join(plugins, "com.other.plugin.sdPlugin/manifest.json")));
    assert.deepEqual(fs.readdirSync(plugins).sort(), ["com.other.plugin.sdPlugin", NAME]);
  });

  test("refuses a folder without the Linux manifest and leaves the installed copy", () => {
    const plugins = path.join(scratch, "elsewhere");
    put(path.join(plugins, NAME, "manifest.json"), "installed");
    const source = path.join(scratch, "not-linux", NAME);
    put(path.join(source, "manifest.json"), "{}");
    const result = install(source, plugins);
    assert.notEqual(result.status, 0);
    assert.match(result.stderr, /manifest\.linux\.json/);
    assert.equal(fs.readFileSync(path.join(plugins, NAME, "manifest.json"), "utf8"), "installed");
  });
});
