// The installable file: Elgato's CLI accepts the plugin folder without an error or a warning,
// and scripts/package.sh zips it under one top folder with the executable still runnable.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const folder = process.env.VORN_PLUGIN_DIR;
const NAME = "com.vorn.streamdeck";
const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-package-"));

function run(command, args, options = {}) {
  return spawnSync(command, args, { encoding: "utf8", ...options });
}

// A copy of the built folder, with run-time data the package must leave out.
function copyOfFolder(where) {
  const copy = path.join(scratch, where, `${NAME}.sdPlugin`);
  fs.mkdirSync(path.dirname(copy), { recursive: true });
  assert.equal(run("cp", ["-a", folder, copy]).status, 0);
  for (const junk of ["cache/ab/cd", "logs/com.vorn.streamdeck.0.log"]) {
    fs.mkdirSync(path.dirname(path.join(copy, junk)), { recursive: true });
    fs.writeFileSync(path.join(copy, junk), "run-time data");
  }
  return copy;
}

function filesUnder(root) {
  return fs.readdirSync(root, { recursive: true })
    .filter((name) => fs.statSync(path.join(root, name)).isFile())
    .map((name) => name.split(path.sep).join("/")).sort();
}

describe("package", () => {
  after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  test("Elgato's CLI validates the built folder with no error and no warning", () => {
    const cli = path.join(repo, "node_modules/.bin/streamdeck");
    const result = run(process.execPath, [cli, "validate", "--no-update-check", folder]);
    const report = result.stdout + result.stderr;
    assert.equal(result.status, 0, report);
    assert.match(report, /Validation successful/);
    assert.doesNotMatch(report, /warning|error/i);
  });

  test("the package holds the folder under one top folder, its executable runnable", () => {
    const copy = copyOfFolder("good");
    const out = path.join(scratch, "good-out");
    const made = run("bash", [path.join(repo, "scripts/package.sh"), copy, out]);
    assert.equal(made.status, 0, made.stdout + made.stderr);
    const file = path.join(out, `${NAME}.streamDeckPlugin`);

    const listing = run("unzip", ["-Z1", file]);
    assert.equal(listing.status, 0, listing.stderr);
    const entries = listing.stdout.trim().split("\n");
    for (const entry of entries) assert.ok(entry.startsWith(`${NAME}.sdPlugin/`), entry);

    const unpacked = path.join(scratch, "good-unpacked");
    const unzip = run("unzip", ["-q", file, "-d", unpacked]);
    assert.equal(unzip.status, 0, unzip.stderr);
    assert.deepEqual(fs.readdirSync(unpacked), [`${NAME}.sdPlugin`]);
    const inside = path.join(unpacked, `${NAME}.sdPlugin`);

    const expected = filesUnder(copy).filter((name) => !/^(cache|logs)\//.test(name));
    assert.deepEqual(filesUnder(inside), expected);
    for (const name of expected) {
      assert.ok(fs.readFileSync(path.join(inside, name))
        .equals(fs.readFileSync(path.join(copy, name))), name);
    }
    const executables = [manifest.CodePath];
    const linux = path.join(inside, "manifest.linux.json");
    if (fs.existsSync(linux)) executables.push(JSON.parse(fs.readFileSync(linux)).CodePathLin);
    for (const name of executables) {
      assert.equal(fs.statSync(path.join(inside, name)).mode & 0o755, 0o755, name);
    }
    assert.equal(fs.statSync(path.join(inside, "manifest.json")).mode & 0o777, 0o644);
  });

  test("a folder that does not validate, even only with a warning, gives no package", () => {
    const copy = copyOfFolder("bad");
    // A key image without its high-resolution variant: a warning of the CLI.
    const state = manifest.Actions[0].States[0].Image;
    fs.rmSync(path.join(copy, `${state}@2x.png`));
    const out = path.join(scratch, "bad-out");
    const made = run("bash", [path.join(repo, "scripts/package.sh"), copy, out]);
    assert.notEqual(made.status, 0);
    assert.match(made.stderr, /does not validate/);
    assert.equal(fs.existsSync(path.join(out, `${NAME}.streamDeckPlugin`)), false);
  });
});
