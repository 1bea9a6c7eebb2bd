// The browser tests' side of the simulator: vorn-deck started as a user starts it, on a data
// folder of the test's own, and the page opened in headless Chromium with a fresh profile.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { launchBrowser } from '../../scripts/browser.mjs';

export function freshFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `vorn-deck-${prefix}-`));
}

export class Simulator {
  // Starts vorn-deck on `dataDir` with more `args`, and waits for the address it prints.
  static async start(dataDir, args = []) {
    const executable = process.env.VORN_DECK;
    if (!executable) throw new Error('VORN_DECK names no vorn-deck executable');
    const child = spawn(executable, ['--data', dataDir, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    const simulator = new Simulator(child);
    simulator.url = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`no address from vorn-deck: ${out}`)), 30_000);
      child.stdout.on('data', (chunk) => {
        out += chunk;
        const match = /open (http:\/\/\S+)/.exec(out);
        if (match) { clearTimeout(timer); resolve(match[1]); }
      });
      child.on('exit', (code) => reject(new Error(`vorn-deck ended with ${code}: ${simulator.err}`)));
    });
    return simulator;
  }

  constructor(child) {
    this.child = child;
    this.err = '';
    child.stderr.on('data', (chunk) => { this.err += chunk; });
    this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  }

  // Ends vorn-deck as a Ctrl-C does; it ends the plugin first.
  async stop() {
    this.child.kill('SIGTERM');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 15_000);
    const status = await this.exited;
    clearTimeout(timer);
    return status;
  }
}

// Opens the page (in a window of `viewport`, by default the screenshot's, at
// `deviceScaleFactor`); resolves once every key that draws its own image shows one, or, with
// `ready`, once that function, run in the page, says so. `refused` collects the page's requests
// that got an error status.
export async function openDeck(url, viewport, { deviceScaleFactor = 1, ready = null } = {}) {
  const profile = freshFolder('profile');
  const context = await launchBrowser(profile, viewport, deviceScaleFactor);
  const page = context.pages()[0] ?? await context.newPage();
  const errors = [];
  const refused = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('response', (response) => {
    if (response.status() >= 400) refused.push(`${response.status()} ${response.url()}`);
  });
  await page.goto(url);
  if (ready) await page.waitForFunction(ready, null, { timeout: 90_000, polling: 200 });
  else await waitUntilReady(page);
  return {
    page,
    errors,
    refused,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function waitUntilReady(page, timeout = 90_000) {
  return page.waitForFunction(() => window.vornDeck?.ready(), null, { timeout, polling: 200 });
}

// One simulator on a data folder of its own, and its page open, for every test of a file:
// started before the first test, ended and its folder removed after the last. `deck` is what
// openDeck gave, once started.
export function useDeck() {
  const session = { data: null, simulator: null, deck: null };
  before(async () => {
    session.data = freshFolder('data');
    session.simulator = await Simulator.start(session.data);
    session.deck = await openDeck(session.simulator.url);
  });
  after(async () => {
    await session.deck?.close();
    await session.simulator?.stop();
    if (session.data) fs.rmSync(session.data, { recursive: true, force: true });
  });
  return session;
}

// The context of the first key whose action and settings satisfy `match(key)`, a function
// run in the page.
export async function findKey(page, match) {
  return page.evaluate((source) => {
    const test = eval(`(${source})`);
    for (const key of window.vornDeck.deck.keys.values()) if (test(key)) return key.context;
    return null;
  }, match.toString());
}

export function keyOf(page, context) {
  return page.evaluate((c) => window.vornDeck.deck.keys.get(c), context);
}

export function keyFace(page, context) {
  return page.locator(`.key[data-context="${context}"]`);
}

// Where pictures for a person to look at go (the build folder, from CMake).
export const screenshotDir = process.env.VORN_SCREENSHOT_DIR ?? path.join(os.tmpdir(), 'vorn-deck-screenshots');

export async function screenshot(page, name, options = {}) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const file = path.join(screenshotDir, `${name}.png`);
  await page.screenshot({ path: file, ...options });
  return file;
}

// The requests the demo web app received so far.
export function requests(page) {
  return page.evaluate(() => window.vornDemo.requests);
}

// Waits until the demo web app has received a request that `match(request)` accepts, a
// function run in the page; returns it.
export async function waitForRequest(page, match, timeout = 20_000) {
  const handle = await page.waitForFunction((source) => {
    const test = eval(`(${source})`);
    return window.vornDemo?.requests.find(test) ?? null;
  }, match.toString(), { timeout, polling: 100 });
  return handle.jsonValue();
}

// Opens a key's inspector in the side panel; resolves with its frame once it is connected.
export async function openInspector(page, context) {
  await keyFace(page, context).hover();
  await page.click(`.key[data-context="${context}"] .inspect`);
  const frame = page.frameLocator(`#inspector-body iframe[data-context="${context}"]`);
  await page.waitForFunction((c) => {
    const iframe = document.querySelector(`#inspector-body iframe[data-context="${c}"]`);
    return iframe?.contentWindow?.vornInspector?.globalSettings != null;
  }, context, { timeout: 20_000 });
  return frame;
}

// How far a pull-item key's image is from the item's icon where the plugin draws it (the
// tile's centre): the mean difference per colour channel, 0 to 255.
export function distanceToIcon(page, context, iconPath) {
  return page.evaluate(async ({ context, iconPath }) => {
    const load = (src) => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error(`cannot load ${src.slice(0, 60)}`));
      image.src = src;
    });
    const key = window.vornDeck.deck.keys.get(context);
    const tile = await load(key.images[key.state]);
    const icon = await load(`/icons${iconPath}`);
    // The plugin draws the icon into the tile's rectangle from 3 to 93 of 96.
    const centre = (image, x, size) => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 96;
      const g = canvas.getContext('2d');
      g.drawImage(image, x, x, size, size);
      return g.getImageData(30, 30, 36, 36).data;
    };
    const a = centre(tile, 0, 96);
    const b = centre(icon, 3, 90);
    let sum = 0;
    for (let i = 0; i < a.length; i += 4) {
      sum += Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
    }
    return sum / ((a.length / 4) * 3);
  }, { context, iconPath });
}
