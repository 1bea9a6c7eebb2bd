"use strict";

// Binds the page's controls to the key's settings. A control names its member with
// data-setting: a select stores its option's value, a checkbox true or false, a text field its
// text, or null when empty. Any change writes the whole settings object: every member the page
// knows, as its control shows it, and every other member as it was.
//
// A row with data-needs="member=value" is enabled only while that member's control holds the
// value (the postmaster's style and collection apply to the postmaster itself only).
(function () {
  const inspector = window.vornInspector;
  const controls = Array.from(document.querySelectorAll("[data-setting]"));
  if (!controls.length) return;

  function read(control) {
    if (control.type === "checkbox") return control.checked;
    if (control.tagName === "SELECT") return control.value;
    return control.value === "" ? null : control.value;
  }

  function show(control, value) {
    if (control.type === "checkbox") {
      control.checked = value === true;
    } else if (control.tagName === "SELECT") {
      const known = Array.from(control.options).some((option) => option.value === value);
      // A value the page does not offer shows as the action's default, the option marked so.
      const fallback = control.querySelector("option[data-default]") || control.options[0];
      control.value = known ? value : fallback.value;
    } else if (control !== document.activeElement) {
      // The field being typed in keeps its text: an answer to an earlier request may be older.
      control.value = typeof value === "string" ? value : "";
    }
  }

  function updateRows() {
    for (const row of document.querySelectorAll("[data-needs]")) {
      const [member, value] = row.dataset.needs.split("=");
      const control = controls.find((c) => c.dataset.setting === member);
      const enabled = control !== undefined && read(control) === value;
      row.classList.toggle("disabled", !enabled);
      for (const input of row.querySelectorAll("input, select, button")) input.disabled = !enabled;
    }
  }

  function render(settings) {
    for (const control of controls) show(control, settings[control.dataset.setting]);
    updateRows();
  }

  function write() {
    const settings = Object.assign({}, inspector.settings);
    for (const control of controls) settings[control.dataset.setting] = read(control);
    inspector.setSettings(settings);
    updateRows();
  }

  for (const control of controls) {
    control.addEventListener(control.type === "text" ? "input" : "change", write);
  }
  inspector.on("connected", (state) => render(state.settings));
  inspector.on("settings", render);
})();
