// The checks of the macOS executable (tests/package/check_executable.sh macos): the universal
// file that scripts/build-macos.sh made passes them, and a copy broken in one way fails with that
// fault named. Without the macOS build (VORN_MACOS_PLUGIN_DIR) the tests are skipped, except under
// CI=true, where the test command builds it first.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const folder = process.env.VORN_MACOS_PLUGIN_DIR ?? "";
const built = fs.existsSync(path.join(folder, "manifest.json"));
const needsMacos = built || process.env.CI === "true"
  ? {} : { skip: "no macOS build (scripts/build-macos.sh)" };
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-macos-"));

function check(dir) {
  const file = path.join(dir, "vorn-streamdeck-mac");
  return spawnSync("bash", [path.join(repo, "tests/package/check_executable.sh"), "macos", file],
                   { encoding: "utf8" });
}

// The slices of a universal file: their architecture and where they lie.
function slices(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  assert.equal(view.getUint32(0), 0xcafebabe, "not a universal file");
  const arch = { 0x01000007: "x86_64", 0x0100000c: "arm64" };
  const result = {};
  for (let i = 0; i < view.getUint32(4); i += 1) {
    result[arch[view.getUint32(8 + 20 * i)]] = view.getUint32(8 + 20 * i + 8);
  }
  return result;
}

// The load commands of the slice at `start`: { cmd, at } with `at` from the file's start.
function loadCommands(bytes, start) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const commands = [];
  let at = start + 32;
  for (let i = 0; i < view.getUint32(start + 16, true); i += 1) {
    commands.push({ cmd: view.getUint32(at, true), at });
    at += view.getUint32(at + 4, true);
  }
  return commands;
}

// The symbols the slice at `start` imports: { name, entry } with `entry` its nlist's place.
function imports(bytes, start) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const symtab = loadCommands(bytes, start).find((c) => c.cmd === 0x2).at;
  const [symoff, nsyms, stroff] = [8, 12, 16].map((o) => view.getUint32(symtab + o, true));
  const result = [];
  for (let i = 0; i < nsyms; i += 1) {
    const entry = start + symoff + 16 * i;
    const type = bytes[entry + 4];
    if ((type & 0xe0) || (type & 0x0e) !== 0 || !(type & 0x01)) continue;
    const name = start + stroff + view.getUint32(entry, true);
    result.push({ name: bytes.subarray(name, bytes.indexOf(0, name)).toString("latin1"),
                  at: name, entry });
  }
  return result;
}

// A copy of the built folder's executable and manifest, changed by `change(bytes, manifest)`.
function brokenCopy(name, change) {
  const dir = path.join(scratch, name.replace(/\W+/g, "-"));
  fs.mkdirSync(dir);
  const bytes = fs.readFileSync(path.join(folder, "vorn-streamdeck-mac"));
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
  const changed = change(bytes, manifest) ?? bytes;
  fs.writeFileSync(path.join(dir, "vorn-streamdeck-mac"), changed, { mode: 0o755 });
  fs.writeFileSync(path.join(dir, "manifest.json"), JSON.stringify(manifest, null, 2));
  return dir;
}

describe("the macOS executable's checks", needsMacos, () => {
  after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  test("the built universal file passes", () => {
    const result = check(folder);
    assert.equal(result.status, 0, result.stdout + result.stderr);
    assert.match(result.stdout, /holds arm64 x86_64/);
    assert.match(result.stdout, /arm64: .*signed ad-hoc, pages verified/);
  });

  const faults = [
    {
      name: "a changed byte of the arm64 code",
      change: (bytes) => { bytes[slices(bytes).arm64 + 0x8000] ^= 0xff; },
      expect: /arm64: 1 of \d+ page hashes do not match \(first: page [1-9]\d*\)/,
    },
    {
      name: "a changed page hash in the arm64 signature",
      change: (bytes) => {
        const start = slices(bytes).arm64;
        const sig = loadCommands(bytes, start).find((c) => c.cmd === 0x1d).at;
        const dataoff = bytes.readUInt32LE(sig + 8);
        // The SuperBlob's first index entry is the CodeDirectory; its hashes start at
        // hashOffset, the first page's hash first.
        const cd = start + dataoff + bytes.readUInt32BE(start + dataoff + 16);
        bytes[cd + bytes.readUInt32BE(cd + 16)] ^= 0x01;
      },
      expect: /arm64: 1 of \d+ page hashes do not match \(first: page 0\)/,
    },
    {
      name: "an arm64 slice without a code signature",
      change: (bytes) => {
        const start = slices(bytes).arm64;
        // LC_CODE_SIGNATURE becomes LC_SEGMENT_SPLIT_INFO, a command of the same shape.
        bytes.writeUInt32LE(0x1e, loadCommands(bytes, start).find((c) => c.cmd === 0x1d).at);
      },
      expect: /arm64: no code signature/,
    },
    {
      name: "one architecture only",
      change: (bytes) => {
        const file = path.join(scratch, "universal");
        fs.writeFileSync(file, bytes);
        const thin = spawnSync("llvm-lipo-14", [file, "-thin", "x86_64", "-output", `${file}.x86_64`]);
        assert.equal(thin.status, 0, String(thin.stderr));
        return fs.readFileSync(`${file}.x86_64`);
      },
      expect: /holds the slices x86_64, not arm64 and x86_64/,
    },
    {
      name: "a library besides libSystem",
      change: (bytes) => {
        const start = slices(bytes).x86_64;
        const dylib = loadCommands(bytes, start).find((c) => c.cmd === 0xc).at;
        const name = bytes.indexOf("libSystem.B.dylib", dylib, "latin1");
        bytes.write("libSystem.C.dylib", name, "latin1");
      },
      expect: /x86_64 loads \/usr\/lib\/libSystem\.C\.dylib, not only/,
    },
    {
      name: "an import that libSystem lacks (glibc's memrchr)",
      change: (bytes) => {
        const symbol = imports(bytes, slices(bytes).x86_64).find((s) => s.name.length === 8);
        bytes.write("_memrchr", symbol.at, "latin1");
      },
      expect: /x86_64: \d+ imports are not in libSystem: .*_memrchr/,
    },
    {
      name: "a weak import",
      change: (bytes) => {
        const symbol = imports(bytes, slices(bytes).x86_64).find((s) => s.name === "_kqueue");
        bytes.writeUInt16LE(bytes.readUInt16LE(symbol.entry + 6) | 0x40, symbol.entry + 6);
      },
      expect: /x86_64: weak imports: _kqueue/,
    },
    {
      name: "a manifest that names another minimum",
      change: (bytes, manifest) => {
        const mac = manifest.OS.find((entry) => entry.Platform === "mac");
        mac.MinimumVersion = String(Number(mac.MinimumVersion.split(".")[0]) + 1);
      },
      expect: /arm64: the minimum macOS is [\d.]+, the manifest says \d+/,
    },
  ];
  for (const { name, change, expect } of faults) {
    test(`fails on ${name}`, () => {
      const result = check(brokenCopy(name, change));
      assert.equal(result.status, 1, result.stdout + result.stderr);
      assert.match(result.stderr, expect);
    });
  }
});
