// Runs test files with Node's test runner, or reports them skipped (exit status 77, which ctest
// takes as skipped) when a tool they need is missing: Chromium, or the npm packages that
// scripts/setup.sh installs into node_modules. Under CI=true a missing tool is a failure: the set-up
// script installs them, so their absence there is a fault of that script, not a reason to skip.
// node run.mjs [--chromium] [--modules name,name] -- file.test.mjs ...

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const args = process.argv.slice(2);
const files = args.slice(args.indexOf("--") + 1);
const missing = [];

if (args.includes("--chromium")) {
  const chromium = process.env.VORN_CHROMIUM || "/usr/bin/chromium";
  if (!fs.existsSync(chromium)) missing.push(chromium);
}
const modules = args.indexOf("--modules");
if (modules >= 0) {
  for (const name of args[modules + 1].split(",")) {
    const manifest = path.join(repo, "node_modules", name, "package.json");
    if (!fs.existsSync(manifest)) missing.push(`node_modules/${name} (run scripts/setup.sh)`);
  }
}
if (missing.length) {
  if (process.env.CI === "true") {
    console.log(`failed: missing ${missing.join(", ")}`);
    process.exit(1);
  }
  console.log(`skipped: missing ${missing.join(", ")}`);
  process.exit(77);
}

const run = spawnSync(process.execPath, ["--test", ...files],
                      { stdio: "inherit" });
process.exit(run.status ?? 1);
