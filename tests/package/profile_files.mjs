// The bundled profiles of a plugin folder as the host reads them: each .streamDeckProfile the
// manifest's "Profiles" names, unpacked with unzip, and its manifests parsed.

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

// The digits of a page folder's name: 0-9, A-T, V, W.
const DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTVW";

// The folder of the profile page `uuid`: its 128 bits read 5 at a time (the last 3 padded with
// zeros on the right) as DIGITS, then "Z".
export function pageFolder(uuid) {
  const hex = uuid.replace(/-/g, "");
  assert.match(hex, /^[0-9a-fA-F]{32}$/, uuid);
  const bits = [...hex].map((digit) => parseInt(digit, 16).toString(2).padStart(4, "0")).join("")
    .padEnd(130, "0");
  let name = "";
  for (let i = 0; i < 130; i += 5) name += DIGITS[parseInt(bits.slice(i, i + 5), 2)];
  return `${name}Z`;
}

// The entries of the zip `file`, in their order, with the bytes of each file among them.
export function zipEntries(file) {
  const listing = spawnSync("unzip", ["-Z1", file], { encoding: "utf8" });
  assert.equal(listing.status, 0, listing.stderr);
  return listing.stdout.trim().split("\n").map((name) => {
    if (name.endsWith("/")) return { name, data: null };
    const read = spawnSync("unzip", ["-p", file, name], { maxBuffer: 1 << 24 });
    assert.equal(read.status, 0, String(read.stderr));
    return { name, data: read.stdout };
  });
}

// Every profile the manifest of `folder` lists: its manifest entry, the path of its file, the
// zip's entries, and the profile's manifest and pages (by page UUID, each with its folder name,
// its manifest's text and the manifest parsed).
export function bundledProfiles(folder) {
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, "manifest.json"), "utf8"));
  return (manifest.Profiles || []).map((entry) => {
    const file = path.join(folder, `${entry.Name}.streamDeckProfile`);
    const entries = zipEntries(file);
    const top = entries[0].name;
    const json = (name) => {
      const found = entries.find((e) => e.name === name);
      assert.ok(found && found.data, `${entry.Name}: no ${name}`);
      return { text: found.data.toString("utf8"), value: JSON.parse(found.data.toString("utf8")) };
    };
    const profile = json(`${top}manifest.json`).value;
    const pages = (profile.Pages?.Pages || []).map((uuid) => {
      const folderName = pageFolder(uuid);
      const { text, value } = json(`${top}Profiles/${folderName}/manifest.json`);
      return { uuid, folder: folderName, text, manifest: value };
    });
    return { entry, file, entries, top, profile, pages };
  });
}
