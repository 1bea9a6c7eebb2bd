// Headless Chromium for the screenshot and the browser tests: Debian's Chromium driven by
// playwright-core, with a fresh profile in the given folder, its window of `viewport` CSS pixels
// at `deviceScaleFactor` device pixels each.
import { chromium } from 'playwright-core';

export const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function launchBrowser(profileDir, viewport = { width: 1600, height: 1000 },
  deviceScaleFactor = 1) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: process.env.VORN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport,
    deviceScaleFactor,
  });
}
