"use strict";

// The line of the link to the web app at the head of the pairing panel: whether web apps are
// connected to the plugin, how many, and how long ago the last update came; or that the
// plugin's port is taken by another program, so that no web app can reach it. The plugin sends
// the data with sendToPropertyInspector when the page appears and when it changes, at most once
// a second: {"link": {"webApps": open web-app connections, "updateAgeMs": milliseconds since the
// last update, or null before the first, "portTaken": the port the plugin cannot listen on while
// it tries again, or null}}. The page words it in its language and keeps the age current between
// messages.
(function () {
  const inspector = window.vornInspector;
  const locale = window.vornLocale;
  const line = document.getElementById("link-state");
  if (!line) return;
  const row = document.getElementById("link-row");
  const TICK_MS = 1000;
  // As last sent: the number of web apps, the page's time of the last update (or null), and
  // the port taken (or null).
  let link = null;
  let ticking = null;

  function age(ms) {
    const seconds = Math.max(0, Math.floor(ms / 1000));
    if (seconds < 60) return locale.text("link.seconds", { n: seconds });
    if (seconds < 3600) return locale.text("link.minutes", { n: Math.floor(seconds / 60) });
    if (seconds < 86400) return locale.text("link.hours", { n: Math.floor(seconds / 3600) });
    return locale.text("link.days", { n: Math.floor(seconds / 86400) });
  }

  function isOne(count) {
    try {
      return new Intl.PluralRules(locale.tag).select(count) === "one";
    } catch (error) {
      return count === 1;
    }
  }

  function render() {
    if (!link) return;
    row.hidden = false;
    line.classList.toggle("taken", link.portTaken !== null);
    if (link.portTaken !== null) {
      line.textContent = locale.text("link.portTaken", { port: link.portTaken });
      line.classList.remove("connected");
      return;
    }
    const connected = link.webApps > 0;
    const apps = locale.text(isOne(link.webApps) ? "link.apps.one" : "link.apps.other",
                             { count: link.webApps });
    const state = connected ? locale.text("link.connected", { apps })
                            : locale.text("link.notConnected");
    let update = null;
    if (link.updatedAt !== null) {
      update = locale.text("link.lastUpdate", { age: age(Date.now() - link.updatedAt) });
    } else if (connected) {
      update = locale.text("link.noUpdate");
    }
    line.textContent = update ? locale.text("link.line", { state, update }) : state;
    line.classList.toggle("connected", connected);
  }

  inspector.on("message", (payload) => {
    const sent = payload && payload.link;
    if (!sent || typeof sent !== "object") return;
    const { webApps, updateAgeMs } = sent;
    // A plugin that does not tell of its port sends no "portTaken".
    const portTaken = sent.portTaken === undefined ? null : sent.portTaken;
    if (!Number.isInteger(webApps) || webApps < 0) return;
    if (updateAgeMs !== null && !(typeof updateAgeMs === "number" && updateAgeMs >= 0)) return;
    if (portTaken !== null && !(Number.isInteger(portTaken) && portTaken > 0 &&
                                portTaken < 65536)) return;
    link = { webApps, updatedAt: updateAgeMs === null ? null : Date.now() - updateAgeMs,
             portTaken };
    render();
    // The age counts on in whole seconds from the message.
    clearInterval(ticking);
    ticking = setInterval(render, TICK_MS);
  });
  locale.onChange(render);
})();
