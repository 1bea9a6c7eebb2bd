// A plugin folder for the simulator's tests: a manifest, layout files, pictures and the script
// of fake_plugin_main.mjs, which the simulator runs as the plugin.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const MAIN = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fake_plugin_main.mjs');

// A square SVG picture of `colour`, with a square of `inner` in its middle.
export function squareSvg(colour, inner = colour) {
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><rect width="48" height="48" fill="${colour}"/>` +
    `<rect x="12" y="12" width="24" height="24" fill="${inner}"/></svg>`;
}

export const svgDataUrl = (svg) => `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;

// Writes the folder: manifest.json with `actions`, `files` (path -> text) and script.json with
// `script`. Returns what the plugin received so far, read again on each call.
export function makeFakePlugin(folder, { actions, files = {}, script = {} }) {
  const manifest = {
    UUID: 'com.vorn.test', Name: 'Dial test', Version: '1.0.0.0', CodePath: 'plugin',
    SDKVersion: 2, Actions: actions,
  };
  const write = (name, text) => {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  };
  write('manifest.json', JSON.stringify(manifest, null, 2));
  write('script.json', JSON.stringify(script));
  for (const [name, text] of Object.entries(files)) write(name, text);
  write('plugin', `#!/bin/sh\nexec "${process.execPath}" --experimental-websocket --no-warnings "${MAIN}" "$@"\n`);
  fs.chmodSync(path.join(folder, 'plugin'), 0o755);
  return () => {
    const file = path.join(folder, 'received.jsonl');
    if (!fs.existsSync(file)) return [];
    // The plugin may be writing a frame as this reads: only whole lines are taken.
    const text = fs.readFileSync(file, 'utf8');
    return text.slice(0, text.lastIndexOf('\n') + 1).split('\n').filter(Boolean).map((line) => JSON.parse(line));
  };
}
