// The installable file: the folders of the Windows, macOS and Linux builds combined into one,
// which Elgato's CLI accepts without an error or a warning, zipped by scripts/package.sh under one
// top folder with every executable still runnable. Without the Windows build
// (VORN_WINDOWS_PLUGIN_DIR) or the macOS build (VORN_MACOS_PLUGIN_DIR) the tests that need them
// are skipped, except under CI=true, where the test command builds them first.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { caseCollisions } from "./case_names.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const folder = process.env.VORN_PLUGIN_DIR;
const windowsFolder = process.env.VORN_WINDOWS_PLUGIN_DIR;
const windowsBuilt = fs.existsSync(path.join(windowsFolder ?? "", "manifest.json"));
const needsWindows = windowsBuilt || process.env.CI === "true"
  ? {} : { skip: "no Windows build (scripts/build-windows.sh)" };
const macosFolder = process.env.VORN_MACOS_PLUGIN_DIR;
const macosBuilt = fs.existsSync(path.join(macosFolder ?? "", "manifest.json"));
const needsAll = (windowsBuilt && macosBuilt) || process.env.CI === "true"
  ? {} : { skip: "no Windows or no macOS build (scripts/build-windows.sh, scripts/build-macos.sh)" };
const NAME = "com.vorn.streamdeck";
const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-package-"));

function run(command, args, options = {}) {
  return spawnSync(command, args, { encoding: "utf8", ...options });
}

// The builds' folders combined, with run-time data the package must leave out.
function combined(where, builds) {
  const copy = path.join(scratch, where, `${NAME}.sdPlugin`);
  const made = run("bash", [path.join(repo, "scripts/combine-folders.sh"), ...builds, copy]);
  assert.equal(made.status, 0, made.stdout + made.stderr);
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

  test("the CLI checks the bundled profiles the manifest lists: a missing one fails", () => {
    // The folder validated above lists every profile, and each file is there.
    assert.ok(manifest.Profiles.length >= 6);
    for (const { Name } of manifest.Profiles) {
      assert.ok(fs.existsSync(path.join(folder, `${Name}.streamDeckProfile`)), Name);
    }
    const copy = path.join(scratch, "profiles", `${NAME}.sdPlugin`);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    assert.equal(run("cp", ["-a", folder, copy]).status, 0);
    const gone = manifest.Profiles.at(-1).Name;
    fs.rmSync(path.join(copy, `${gone}.streamDeckProfile`));
    const cli = path.join(repo, "node_modules/.bin/streamdeck");
    const result = run(process.execPath, [cli, "validate", "--no-update-check", copy]);
    const report = result.stdout + result.stderr;
    assert.notEqual(result.status, 0, report);
    assert.match(report, new RegExp(`Name file not found, '${gone}'`));
  });

  test("a manifest with a support address still validates", () => {
    // The build's SupportURL is optional: a folder whose manifest has one passes too.
    const copy = path.join(scratch, "support", `${NAME}.sdPlugin`);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    assert.equal(run("cp", ["-a", folder, copy]).status, 0);
    const withSupport = { ...manifest, SupportURL: "https://help.vorn.test/streamdeck" };
    fs.writeFileSync(path.join(copy, "manifest.json"), JSON.stringify(withSupport, null, 2));
    const cli = path.join(repo, "node_modules/.bin/streamdeck");
    const result = run(process.execPath, [cli, "validate", "--no-update-check", copy]);
    const report = result.stdout + result.stderr;
    assert.equal(result.status, 0, report);
    assert.doesNotMatch(report, /warning|error/i);
  });

  test("the CLI checks the dials' layout files: an item off the strip or over another fails", () => {
    // The layouts are the plugin's own files, which the CLI validates with the manifest: a
    // broken one in a copy of the folder is refused.
    const copy = path.join(scratch, "layouts", `${NAME}.sdPlugin`);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    assert.equal(run("cp", ["-a", folder, copy]).status, 0);
    const layouts = new Set(manifest.Actions.filter((a) => a.Encoder).map((a) => a.Encoder.layout));
    assert.ok(layouts.size > 0);
    const file = path.join(copy, [...layouts][0]);
    const layout = JSON.parse(fs.readFileSync(file, "utf8"));
    layout.items[1].rect = [190, 90, 48, 48];
    layout.items.push({ ...layout.items[0], key: "again" });
    fs.writeFileSync(file, JSON.stringify(layout));
    const cli = path.join(repo, "node_modules/.bin/streamdeck");
    const result = run(process.execPath, [cli, "validate", "--no-update-check", copy]);
    const report = result.stdout + result.stderr;
    assert.notEqual(result.status, 0, report);
    assert.match(report, /must not be outside of the canvas/);
    assert.match(report, /must not overlap/);
  });

  test("one package holds the three executables, runnable, each named by its manifest", needsAll,
       () => {
    const copy = combined("good", [windowsFolder, macosFolder, folder]);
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
    // Unpacked on Windows or macOS, every file stays a file of its own.
    assert.deepEqual(caseCollisions(expected), []);
    for (const name of expected) {
      assert.ok(fs.readFileSync(path.join(inside, name))
        .equals(fs.readFileSync(path.join(copy, name))), name);
    }

    // macOS and Windows from manifest.json, each as its build wrote it, Linux from
    // manifest.linux.json, and no other platform.
    const both = JSON.parse(fs.readFileSync(path.join(inside, "manifest.json"), "utf8"));
    const linux = JSON.parse(fs.readFileSync(path.join(inside, "manifest.linux.json"), "utf8"));
    const own = (dir) => JSON.parse(fs.readFileSync(path.join(dir, "manifest.json"), "utf8"));
    assert.deepEqual(both.OS, [...own(macosFolder).OS, ...own(windowsFolder).OS]);
    assert.deepEqual(both.OS.map((os) => os.Platform), ["mac", "windows"]);
    assert.deepEqual(linux.OS.map((os) => os.Platform), ["linux"]);
    assert.equal(both.CodePathWin, "vorn-streamdeck.exe");
    assert.equal(both.CodePathMac, "vorn-streamdeck-mac");
    assert.equal(both.CodePath, both.CodePathWin);
    assert.equal(linux.CodePathLin, "vorn-streamdeck");
    // Besides, the Windows build's manifest as it is.
    const { CodePathMac, OS, ...rest } = both;
    const { OS: windowsOS, ...windowsRest } = own(windowsFolder);
    assert.deepEqual(rest, windowsRest);
    assert.equal(CodePathMac, own(macosFolder).CodePathMac);
    const start = (name, length) =>
      fs.readFileSync(path.join(inside, name)).subarray(0, length).toString("latin1");
    assert.equal(start(both.CodePathWin, 2), "MZ");
    assert.equal(start(both.CodePathMac, 4), "\xca\xfe\xba\xbe");
    assert.equal(start(linux.CodePathLin, 4), "\x7fELF");
    for (const name of [both.CodePathWin, both.CodePathMac, linux.CodePathLin]) {
      assert.equal(fs.statSync(path.join(inside, name)).mode & 0o755, 0o755, name);
    }
    assert.equal(fs.statSync(path.join(inside, "manifest.json")).mode & 0o777, 0o644);
  });

  test("a folder that does not validate, even only with a warning, gives no package",
       needsWindows, () => {
    const copy = combined("bad", [windowsFolder, folder]);
    // A key image without its high-resolution variant: a warning of the CLI.
    const state = manifest.Actions[0].States[0].Image;
    fs.rmSync(path.join(copy, `${state}@2x.png`));
    const out = path.join(scratch, "bad-out");
    const made = run("bash", [path.join(repo, "scripts/package.sh"), copy, out]);
    assert.notEqual(made.status, 0);
    assert.match(made.stderr, /does not validate/);
    assert.equal(fs.existsSync(path.join(out, `${NAME}.streamDeckPlugin`)), false);
  });

  test("a folder without the executable of a platform its manifest names gives no package",
       () => {
    // The Linux build's folder alone: its manifest.json names Windows, whose executable it lacks.
    const out = path.join(scratch, "linux-out");
    const made = run("bash", [path.join(repo, "scripts/package.sh"), folder, out]);
    assert.notEqual(made.status, 0);
    assert.match(made.stderr, /windows is named, but CodePathWin is not/);
    assert.equal(fs.existsSync(path.join(out, `${NAME}.streamDeckPlugin`)), false);
  });

  test("builds whose shared files differ are not combined", needsWindows, () => {
    const linux = path.join(scratch, "other-linux", `${NAME}.sdPlugin`);
    fs.mkdirSync(path.dirname(linux), { recursive: true });
    assert.equal(run("cp", ["-a", folder, linux]).status, 0);
    fs.appendFileSync(path.join(linux, "pi", "vault.html"), "<!-- changed -->");
    const made = run("bash", [path.join(repo, "scripts/combine-folders.sh"), windowsFolder, linux,
                              path.join(scratch, "mixed", `${NAME}.sdPlugin`)]);
    assert.notEqual(made.status, 0);
    assert.match(made.stderr, /hold different files[\s\S]*vault\.html/);
  });
});
