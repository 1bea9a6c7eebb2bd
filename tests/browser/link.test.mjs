// The line of the link to the web app in the pairing panel: it shows what the plugin last sent
// ({"link": {"webApps", "updateAgeMs", "portTaken"}}) in the page's language, keeps the age
// current between messages, says when another program holds the plugin's port, and leaves out
// what does not fit.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { useBrowserAndHost, withInspector } from "./harness.mjs";
import { screenshot } from "./inspector.mjs";

const line = (page) => page.$eval("#link-state", (node) => node.textContent);
const lineShown = (page) => page.$eval("#link-row", (node) => !node.hidden);

// What the plugin sends when web apps connect, update and go, and the line each gives.
const STEPS = {
  en: [
    [{ webApps: 0, updateAgeMs: null }, "Vorn: not connected"],
    [{ webApps: 1, updateAgeMs: null }, "Vorn: connected (1 web app) · no update yet"],
    [{ webApps: 2, updateAgeMs: 12000 }, "Vorn: connected (2 web apps) · last update 12 s ago"],
    [{ webApps: 0, updateAgeMs: 75000 }, "Vorn: not connected · last update 1 min ago"],
  ],
  de: [
    [{ webApps: 0, updateAgeMs: null }, "Vorn: nicht verbunden"],
    [{ webApps: 1, updateAgeMs: null }, "Vorn: verbunden (1 Web-App) · noch keine Aktualisierung"],
    [{ webApps: 2, updateAgeMs: 12000 },
     "Vorn: verbunden (2 Web-Apps) · letzte Aktualisierung vor 12 s"],
    [{ webApps: 0, updateAgeMs: 75000 }, "Vorn: nicht verbunden · letzte Aktualisierung vor 1 min"],
  ],
  ja: [
    [{ webApps: 0, updateAgeMs: null }, "Vorn：未接続"],
    [{ webApps: 1, updateAgeMs: null }, "Vorn：接続中（Webアプリ 1 件）・まだ更新はありません"],
    [{ webApps: 2, updateAgeMs: 12000 }, "Vorn：接続中（Webアプリ 2 件）・最終更新 12 秒前"],
    [{ webApps: 0, updateAgeMs: 75000 }, "Vorn：未接続・最終更新 1 分前"],
  ],
};

// The line while another program holds the port, then once the plugin listens.
const TAKEN = {
  en: ["Vorn: port 9120 is taken by another program, so no web app can connect · trying again " +
       "every 10 s", "Vorn: not connected"],
  de: ["Vorn: Port 9120 ist von einem anderen Programm belegt, keine Web-App kann sich verbinden " +
       "· neuer Versuch alle 10 s", "Vorn: nicht verbunden"],
  ja: ["Vorn：ポート 9120 は別のプログラムが使用中のため、Webアプリは接続できません・10 秒ごとに" +
       "再試行します", "Vorn：未接続"],
  zh_TW: ["Vorn：連接埠 9120 已被其他程式占用，網頁應用程式無法連線 · 每 10 秒重試一次",
          "Vorn：未連線"],
};

function vault(state, options, body) {
  return withInspector(state, { file: "pi/vault.html", action: "com.vorn.streamdeck.vault",
                                ...options }, body);
}

describe("link line", () => {
  const state = useBrowserAndHost();

  test("the line follows web apps connecting, updating and going, in the page's language",
       async () => {
    for (const [language, steps] of Object.entries(STEPS)) {
      await vault(state, { language }, async ({ page, uuid }) => {
        await page.waitForFunction((tag) => document.documentElement.lang === tag, language);
        // Nothing is shown before the plugin has said anything.
        assert.equal(await lineShown(page), false);
        for (const [link, expected] of steps) {
          state.host.sendToInspector(uuid, { link });
          await page.waitForFunction((text) =>
            document.getElementById("link-state").textContent === text, expected);
          assert.equal(await lineShown(page), true);
          assert.equal(await page.$eval("#link-state", (node) => node.classList.contains(
            "connected")), link.webApps > 0, `${language}: ${expected}`);
        }
      });
    }
  });

  test("a port taken by another program is said until the plugin listens", async () => {
    const marked = (page, name) => page.$eval("#link-state", (node, n) =>
      node.classList.contains(n), name);
    for (const [language, [taken, free]] of Object.entries(TAKEN)) {
      await vault(state, { language }, async ({ page, uuid }) => {
        state.host.sendToInspector(uuid, { link: { webApps: 0, updateAgeMs: null,
                                                   portTaken: 9120 } });
        await page.waitForFunction((text) =>
          document.getElementById("link-state").textContent === text, taken);
        assert.equal(await lineShown(page), true);
        assert.equal(await marked(page, "taken"), true);
        if (language === "en") await screenshot(page, "link-port-taken");
        state.host.sendToInspector(uuid, { link: { webApps: 0, updateAgeMs: null,
                                                   portTaken: null } });
        await page.waitForFunction((text) =>
          document.getElementById("link-state").textContent === text, free);
        assert.equal(await marked(page, "taken"), false);
        // Once it listens, web apps connect as usual.
        state.host.sendToInspector(uuid, { link: { webApps: 1, updateAgeMs: 2000,
                                                   portTaken: null } });
        await page.waitForFunction(() =>
          document.getElementById("link-state").classList.contains("connected"));
      });
    }
  });

  test("messages that do not fit leave the line as it was", () =>
    vault(state, {}, async ({ page, uuid }) => {
      state.host.sendToInspector(uuid, { link: { webApps: 1, updateAgeMs: 3000 } });
      const shown = "Vorn: connected (1 web app) · last update 3 s ago";
      await page.waitForFunction((text) =>
        document.getElementById("link-state").textContent === text, shown);
      const unfit = [
        { link: { webApps: -1, updateAgeMs: 0 } }, { link: { webApps: 1.5, updateAgeMs: 0 } },
        { link: { webApps: "2", updateAgeMs: 0 } }, { link: { webApps: 2, updateAgeMs: -5 } },
        { link: { webApps: 2, updateAgeMs: "5" } }, { link: { webApps: 2 } }, { link: "up" },
        { link: { webApps: 2, updateAgeMs: 0, portTaken: 0 } },
        { link: { webApps: 2, updateAgeMs: 0, portTaken: 65536 } },
        { link: { webApps: 2, updateAgeMs: 0, portTaken: "9120" } },
        { link: { webApps: 2, updateAgeMs: 0, portTaken: 91.2 } },
        { link: { webApps: 2, updateAgeMs: 0, portTaken: false } },
        { link: null }, { other: true }, null, "link", [1],
      ];
      for (const payload of unfit) state.host.sendToInspector(uuid, payload);
      // The page handles its messages in order: once a later good one shows, the bad ones
      // before it have been read.
      state.host.sendToInspector(uuid, { link: { webApps: 3, updateAgeMs: 3000 } });
      await page.waitForFunction(() =>
        document.getElementById("link-state").textContent.includes("(3 web apps)"));
    }));

  test("the age keeps counting between messages", () =>
    vault(state, { beforeLoad: (page) => page.clock.install() }, async ({ page, uuid }) => {
      // The page's time stands still but for the jumps below.
      await page.clock.pauseAt(Date.now() + 1000);
      state.host.sendToInspector(uuid, { link: { webApps: 1, updateAgeMs: 50000 } });
      // Asked from here: waiting inside the page would wait on its stopped time.
      while (!(await line(page)).endsWith("50 s ago")) await new Promise((r) => setTimeout(r, 20));
      for (const [ms, ago] of [[9000, "59 s ago"], [1000, "1 min ago"],
                               [3540000, "1 h ago"], [86400000, "1 d ago"]]) {
        // Jumps, firing the page's timers once: the line is redrawn from the time then.
        await page.clock.fastForward(ms);
        assert.equal(await line(page), `Vorn: connected (1 web app) · last update ${ago}`);
      }
    }));
});
