"use strict";

// "Set up my Vorn deck", under the pairing panel: asks the plugin to switch this key's device to
// the plugin's ready-made profile for that kind of device. The plugin answers with
// sendToPropertyInspector {"setUpDeck": {"profile": its name, or null}}: with a name the Stream
// Deck application switches to it (the first time it asks the player before adding it), and the
// page says so; with null the plugin has no profile for this device, and the page says that.
(function () {
  const inspector = window.vornInspector;
  const locale = window.vornLocale;
  const section = document.getElementById("deck");
  if (!section) return;

  section.innerHTML = `
    <h2 class="heading" data-l10n="deck.heading"></h2>
    <div class="row">
      <span class="label" data-l10n="deck.profile"></span>
      <div class="value buttons">
        <button type="button" id="deck-set-up" data-l10n="deck.setUp"></button>
      </div>
    </div>
    <div class="row hint">
      <span class="label"></span>
      <p class="value note" data-l10n="deck.hint"></p>
    </div>
    <div class="row hint" id="deck-status-row" hidden>
      <span class="label"></span>
      <p class="value note" id="deck-status" role="status"></p>
    </div>`;
  locale.apply(section);

  const button = document.getElementById("deck-set-up");
  const status = document.getElementById("deck-status");
  const statusRow = document.getElementById("deck-status-row");
  // The key of the outcome shown, null while none is.
  let shown = null;

  function showStatus() {
    status.textContent = shown ? locale.text(shown) : "";
    if (shown) status.dataset.state = shown.replace("deck.", "");
    statusRow.hidden = !shown;
  }

  button.addEventListener("click", () => inspector.sendToPlugin({ setUpDeck: true }));

  inspector.on("message", (payload) => {
    const answer = payload && payload.setUpDeck;
    if (!answer || typeof answer !== "object" || !("profile" in answer)) return;
    shown = typeof answer.profile === "string" && answer.profile !== "" ? "deck.switched"
                                                                         : "deck.none";
    showStatus();
  });
  locale.onChange(showStatus);
})();
