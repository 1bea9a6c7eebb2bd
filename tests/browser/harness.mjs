// Shared set-up of the browser tests: one Chromium and one fake host per test file, a helper
// that opens a page, runs a test body against it and then checks what every page must respect.

import assert from "node:assert/strict";
import { after, before } from "node:test";
import { FakeHost } from "./fake_host.mjs";
import { launchBrowser, openInspector } from "./inspector.mjs";

export function useBrowserAndHost() {
  const state = { browser: null, host: null };
  before(async () => {
    state.host = await FakeHost.start();
    state.browser = await launchBrowser();
  });
  after(async () => {
    await state.browser?.close();
    await state.host?.close();
  });
  return state;
}

// Opens a page with `options` (see openInspector), runs `body(inspector)` and closes the page.
// Afterwards: the page loaded nothing but its own files, raised no script error, and never wrote
// the global settings (that would wipe the pairing tokens the plugin stores there).
export async function withInspector(state, options, body) {
  const inspector = await openInspector(state.browser, state.host, options);
  try {
    await body(inspector);
  } finally {
    await inspector.page.close();
  }
  assert.deepEqual(inspector.errors, []);
  for (const url of inspector.requests) assert.match(url, /^(file|data):/);
  assert.deepEqual(state.host.framesOf(inspector.uuid, "setGlobalSettings"), []);
}

// The value a control shows: a checkbox's state, another control's value.
export function shown(page, selector) {
  return page.$eval(selector, (control) =>
    control.type === "checkbox" ? control.checked : control.value);
}
