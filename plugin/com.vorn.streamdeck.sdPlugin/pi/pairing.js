"use strict";

// The pairing panel, on every page whose key needs the web app, under the line of the link to the
// web app (which link.js keeps). It lists the web-app clients waiting for a pairing (the global
// member "missing", kept by the plugin), sends the code the user types for one of them, and can
// forget every pairing. Both go to the plugin under the key's own action, as every message of
// the page does (the plugin takes them from any of its actions); the code field is emptied as
// soon as the code is sent; codes and tokens are never shown or logged.
//
// The plugin does not answer a code: the web app confirms a right one by granting a token, which
// the plugin stores under the client's id in the global member "tokens" (and empties "missing").
// So after "Pair" the page asks the host for the global settings every second: once "tokens"
// names the client, it is paired; when that has not happened after a few seconds, the web app
// did not confirm, most likely because the code was wrong. "missing" may still list a client
// that paired since (the plugin publishes every id that ever connected unpaired); a client that
// "tokens" names is not listed as waiting.
(function () {
  const inspector = window.vornInspector;
  const locale = window.vornLocale;
  const panel = document.getElementById("pairing");
  if (!panel) return;

  const CONFIRM_MS = 4000;
  // How long the page waits for the web app to confirm a pairing, and how often it asks.
  const PAIRING_WAIT_MS = 10000;
  const PAIRING_POLL_MS = 1000;
  const REFRESH_MS = 2000;

  panel.innerHTML = `
    <h2 class="heading" data-l10n="pairing.heading"></h2>
    <div class="row hint" id="link-row" hidden>
      <span class="label"></span>
      <p class="value link-state" id="link-state" role="status"></p>
    </div>
    <div class="row" id="pairing-waiting">
      <label class="label" for="pairing-client" data-l10n="pairing.waiting"></label>
      <select class="value" id="pairing-client"></select>
      <span class="value note" id="pairing-none" data-l10n="pairing.none"></span>
    </div>
    <div class="row" id="pairing-code-row">
      <label class="label" for="pairing-code" data-l10n="pairing.code"></label>
      <div class="value group">
        <input type="text" id="pairing-code" autocomplete="off" spellcheck="false"
               data-l10n-placeholder="pairing.codePlaceholder">
        <button type="button" id="pairing-send" data-l10n="pairing.pair"></button>
      </div>
    </div>
    <div class="row hint">
      <span class="label"></span>
      <p class="value note" id="pairing-local-network" data-l10n="pairing.localNetwork"></p>
    </div>
    <div class="row hint" id="pairing-status-row" hidden>
      <span class="label"></span>
      <p class="value note" id="pairing-status" role="status"></p>
    </div>
    <div class="row">
      <span class="label" data-l10n="pairing.pairings"></span>
      <div class="value buttons">
        <button type="button" id="pairing-reset" data-l10n="pairing.forget"></button>
      </div>
    </div>`;
  locale.apply(panel);

  const client = document.getElementById("pairing-client");
  const none = document.getElementById("pairing-none");
  const codeRow = document.getElementById("pairing-code-row");
  const code = document.getElementById("pairing-code");
  const pair = document.getElementById("pairing-send");
  const status = document.getElementById("pairing-status");
  const statusRow = document.getElementById("pairing-status-row");
  const reset = document.getElementById("pairing-reset");
  let confirmTimer = null;
  // The pairing sent and not yet confirmed: its client id and timers; null when none.
  let pending = null;
  // The status line shown: its string's key and values, null when hidden.
  let shown = null;

  function pairedIds(settings) {
    const tokens = settings && settings.tokens;
    if (!tokens || typeof tokens !== "object" || Array.isArray(tokens)) return new Set();
    return new Set(Object.keys(tokens));
  }

  function waitingIds(settings) {
    const missing = settings && Array.isArray(settings.missing) ? settings.missing : [];
    const paired = pairedIds(settings);
    return missing.filter((id, i) => typeof id === "string" && id !== "" && !paired.has(id) &&
                                     missing.indexOf(id) === i);
  }

  function render(settings) {
    if (pending && pairedIds(settings).has(pending.id)) {
      const id = pending.id;
      stopWaiting();
      say("pairing.paired", { id });
    }
    const ids = waitingIds(settings);
    const chosen = client.value;
    client.replaceChildren(...ids.map((id) => {
      const option = document.createElement("option");
      option.value = id;
      option.textContent = id;
      return option;
    }));
    if (ids.includes(chosen)) client.value = chosen;
    client.hidden = ids.length === 0;
    none.hidden = ids.length !== 0;
    codeRow.hidden = ids.length === 0;
    updateButton();
  }

  function updateButton() {
    pair.disabled = client.value === "" || code.value.trim() === "";
  }

  // Shows the status line of `key` with `values` (in the page's language, also after it
  // changes); none hides it.
  function say(key, values) {
    shown = key ? { key, values } : null;
    showStatus();
  }

  function showStatus() {
    status.textContent = shown ? locale.text(shown.key, shown.values) : "";
    if (shown) status.dataset.state = shown.key.replace("pairing.", "");
    else delete status.dataset.state;
    statusRow.hidden = !shown;
  }

  function stopWaiting() {
    if (!pending) return;
    clearInterval(pending.poll);
    clearTimeout(pending.timer);
    pending = null;
  }

  // Waits for the web app to confirm the pairing of `id`.
  function waitFor(id) {
    stopWaiting();
    pending = {
      id,
      poll: setInterval(() => inspector.getGlobalSettings(), PAIRING_POLL_MS),
      timer: setTimeout(() => {
        stopWaiting();
        say("pairing.notConfirmed", { id });
      }, PAIRING_WAIT_MS),
    };
  }

  // The reset button's text, by its key.
  function label(key) {
    reset.dataset.l10n = key;
    locale.apply(reset);
  }

  function refreshSoon() {
    setTimeout(() => inspector.getGlobalSettings(), REFRESH_MS);
  }

  function sendCode() {
    const id = client.value;
    const text = code.value.trim();
    if (id === "" || text === "") return;
    inspector.sendToPlugin({ authorization: id, code: text });
    code.value = "";
    updateButton();
    say("pairing.sent", { id });
    waitFor(id);
  }

  function disarmReset() {
    clearTimeout(confirmTimer);
    confirmTimer = null;
    label("pairing.forget");
    reset.classList.remove("danger");
  }

  code.addEventListener("input", updateButton);
  code.addEventListener("keydown", (event) => {
    if (event.key === "Enter") sendCode();
  });
  client.addEventListener("change", updateButton);
  pair.addEventListener("click", sendCode);

  // Forgetting every pairing cannot be undone: the first click asks, a second one does it.
  reset.addEventListener("click", () => {
    if (confirmTimer === null) {
      label("pairing.forgetConfirm");
      reset.classList.add("danger");
      confirmTimer = setTimeout(disarmReset, CONFIRM_MS);
      return;
    }
    disarmReset();
    stopWaiting();
    inspector.sendToPlugin({ resetAll: true });
    say("pairing.forgotten");
    refreshSoon();
  });

  render(null);
  inspector.on("globalSettings", render);
  locale.onChange(showStatus);
})();
