"use strict";

// Grey mode, a setting of the whole plugin (the global member "grayscale"; unset means on):
// pull-item keys grey out items that are not at hand. The page asks the plugin to store it
// ({"grayscale": true or false}) rather than write the global settings itself.
(function () {
  const inspector = window.vornInspector;
  const box = document.getElementById("grayscale");
  if (!box) return;

  box.checked = true;
  box.addEventListener("change", () => inspector.sendToPlugin({ grayscale: box.checked }));
  inspector.on("globalSettings", (settings) => {
    box.checked = settings.grayscale !== false;
  });
})();
