"use strict";

// The pick of a pull-item or loadout key. The item or loadout is chosen in the web app: "Pick"
// asks the plugin to start a pick there ({"action": "select"}), the plugin stores the picked
// record as the key's settings, and the page shows its name read-only. On a pull-item page
// "Show" asks the web app to show the item ({"action": "show", "id": the item's id}).
(function () {
  const inspector = window.vornInspector;
  const pick = document.getElementById("pick");
  const showItem = document.getElementById("show");
  const fields = Array.from(document.querySelectorAll("[data-show]"));
  const empty = document.getElementById("picked-none");

  function text(value) {
    return typeof value === "string" ? value : "";
  }

  function itemId(settings) {
    const id = settings.item;
    return typeof id === "string" || typeof id === "number" ? id : null;
  }

  function render(settings) {
    let shown = false;
    for (const field of fields) {
      field.textContent = text(settings[field.dataset.show]);
      field.hidden = field.textContent === "";
      shown = shown || !field.hidden;
    }
    if (empty) empty.hidden = shown;
    if (showItem) showItem.disabled = itemId(settings) === null;
  }

  pick.addEventListener("click", () => inspector.sendToPlugin({ action: "select" }));
  if (showItem) {
    showItem.addEventListener("click", () => {
      const id = itemId(inspector.settings);
      if (id !== null) inspector.sendToPlugin({ action: "show", id: id });
    });
  }

  render({});
  inspector.on("connected", (state) => render(state.settings));
  inspector.on("settings", render);
})();
