// node screenshot.mjs URL FILE PROFILE_DIR: renders the simulator's page once every key that
// draws an image shows one, and writes a PNG.
import { launchBrowser } from './browser.mjs';

const [url, file, profile] = process.argv.slice(2);
if (!url || !file || !profile) {
  console.error('usage: node screenshot.mjs URL FILE PROFILE_DIR');
  process.exit(2);
}

const context = await launchBrowser(profile);
try {
  const page = context.pages()[0] ?? await context.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.vornDeck?.ready(), null, { timeout: 90_000, polling: 250 });
  // Marks and transitions settle.
  await page.waitForTimeout(1500);
  await page.screenshot({ path: file, fullPage: true });
  console.log(`wrote ${file}`);
} catch (e) {
  console.error(`screenshot failed: ${e.message}`);
  process.exitCode = 1;
} finally {
  await context.close();
}
