// Opens the plugin's property-inspector pages in headless Chromium the way the host does:
// loads the page from the plugin folder, then calls its connectElgatoStreamDeckSocket with the
// fake host's port, the page's uuid, the registration event, the info block and the key's
// action info.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The plugin folder the build assembled.
export const pluginDir =
  process.env.VORN_PLUGIN_DIR || path.join(repo, "build/release/com.vorn.streamdeck.sdPlugin");

export const screenshotDir =
  process.env.VORN_SCREENSHOT_DIR || path.join(os.tmpdir(), "vorn-inspector-screenshots");

export const chromiumPath = process.env.VORN_CHROMIUM || "/usr/bin/chromium";

// The width of the host's property-inspector panel.
export const PANEL_WIDTH = 350;

export function manifest() {
  return JSON.parse(fs.readFileSync(path.join(pluginDir, "manifest.json"), "utf8"));
}

// The plugin's table of key kinds, which the manifest's actions and the pages are made from.
export function kinds() {
  const file = process.env.VORN_KINDS_FILE || path.join(repo, "plugin/kinds.json");
  return JSON.parse(fs.readFileSync(file, "utf8"));
}

// The actions that have a page, with the page's path inside the plugin folder.
export function pagesOfManifest() {
  return manifest().Actions.filter((action) => action.PropertyInspectorPath).map((action) => ({
    action: action.UUID,
    file: action.PropertyInspectorPath,
  }));
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vorn-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width: PANEL_WIDTH, height: 560 },
    args: [
      // The pages read the plugin folder's language files, as the host lets them; Chromium lets
      // a page opened from a file read other files only with this.
      "--allow-file-access-from-files",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

const INFO = {
  application: { font: ".AppleSystemUIFont", language: "en", platform: "mac",
                 platformVersion: "14.4.1", version: "6.6.1.20596" },
  plugin: { uuid: "com.vorn.streamdeck", version: "0.1.0.0" },
  devicePixelRatio: 2,
  colors: { buttonPressedBackgroundColor: "#303030FF", buttonPressedBorderColor: "#646464FF",
            buttonPressedTextColor: "#969696FF", disabledColor: "#F7821B59",
            highlightColor: "#F7821BFF", mouseDownColor: "#CF6304FF" },
  devices: [{ id: "DEVICE-1", name: "Stream Deck", size: { columns: 5, rows: 3 }, type: 0 }],
};

// The registration info of a host that speaks `language`.
function infoIn(language) {
  return { ...INFO, application: { ...INFO.application, language } };
}

let pages = 0;

// Opens `file` (relative to `folder`, by default the plugin folder) for a key of `action`
// holding `settings`, with the host holding `globalSettings` and speaking `language`, and waits
// until the page has registered and received the global settings. `beforeLoad(page)` runs
// before the page loads (to install a clock). Returns the page, its uuid, and the requests and
// errors it produced.
export async function openInspector(browser, host, { file, action, settings = {},
                                                     globalSettings = {}, language = "en",
                                                     folder = pluginDir, beforeLoad }) {
  pages += 1;
  const uuid = `PI-${pages}-${Math.random().toString(16).slice(2, 10)}`;
  const context = `KEY-${pages}`;
  host.globalSettings = globalSettings;
  host.expect(uuid, { action, context, settings });

  const page = await browser.context.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });

  if (beforeLoad) await beforeLoad(page);
  await page.goto(pathToFileURL(path.join(folder, file)).href);
  const actionInfo = {
    action,
    context,
    device: "DEVICE-1",
    payload: { settings, coordinates: { column: 1, row: 0 }, controller: "Keypad",
               isInMultiAction: false },
  };
  await page.evaluate(
    ([port, id, info, actionInfoText]) =>
      window.connectElgatoStreamDeckSocket(port, id, "registerPropertyInspector", info,
                                           actionInfoText),
    [String(host.port), uuid, JSON.stringify(infoIn(language)), JSON.stringify(actionInfo)]);
  await page.waitForFunction(() => window.vornInspector.globalSettings !== null);
  return { page, uuid, context, requests, errors };
}

export async function screenshot(page, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
