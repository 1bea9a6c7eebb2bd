"use strict";

// The page in the host's language. The host names it in its registration info
// (application.language); the page then reads that language's file from the plugin folder, the
// file the host reads for the action list (../LANGUAGE.json), and shows the strings under its
// "Localization". Until then, for a language the plugin has no file for, and for each string a
// file lacks, the page shows English (strings.js, made from the same source as en.json). The
// language changes what the page shows, never what it writes.
//
// An element names the key of its text in its data-l10n attribute and that of its placeholder in
// data-l10n-placeholder. Scripts use `window.vornLocale`: `text(key, values)` is the
// string with each "{name}" replaced by values.name, `apply(root)` fills the named texts under
// root, `onChange(handler)` is called once a language has been read, and `language` and `tag`
// are the language shown ("de", "zh_CN") and its tag for the document ("de", "zh-CN").
(function () {
  const inspector = window.vornInspector;
  const english = window.vornEnglish || {};
  // The languages of the host whose file the plugin folder holds, besides English.
  const FILES = ["de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"];
  const handlers = [];
  let strings = english;
  const englishTitle = document.title;

  // The plugin's language for the host's language tag: "de", "de-DE" and "de_AT" give "de";
  // "zh-TW", "zh_Hant" and "zh-HK" give "zh_TW", other Chinese "zh_CN"; the rest English.
  function fileLanguage(tag) {
    if (typeof tag !== "string") return "en";
    const [primary, ...rest] = tag.toLowerCase().replace(/-/g, "_").split("_");
    if (primary === "zh") {
      return rest.some((part) => ["tw", "hk", "mo", "hant"].includes(part)) ? "zh_TW" : "zh_CN";
    }
    return FILES.includes(primary) ? primary : "en";
  }

  function text(key, values) {
    let value = typeof strings[key] === "string" && strings[key] !== "" ? strings[key]
                                                                         : english[key];
    if (typeof value !== "string") value = key;
    return value.replace(/\{(\w+)\}/g, (whole, name) =>
      values && values[name] !== undefined ? String(values[name]) : whole);
  }

  function apply(root) {
    const scope = root || document;
    const named = (attribute) => {
      const found = Array.from(scope.querySelectorAll(`[${attribute}]`));
      if (scope.hasAttribute && scope.hasAttribute(attribute)) found.push(scope);
      return found;
    };
    for (const element of named("data-l10n")) element.textContent = text(element.dataset.l10n);
    for (const element of named("data-l10n-placeholder")) {
      element.placeholder = text(element.dataset.l10nPlaceholder);
    }
  }

  // The file's "Localization" strings, and its name of the page's action as the page's title.
  function show(language, file) {
    const own = file && typeof file.Localization === "object" && file.Localization;
    strings = own && !Array.isArray(own) ? own : {};
    const action = file && inspector.action && file[inspector.action];
    document.title = action && typeof action.Name === "string" && action.Name !== ""
      ? action.Name : englishTitle;
    locale.language = language;
    locale.tag = language.replace("_", "-");
    document.documentElement.lang = locale.tag;
    apply(document);
    for (const handler of handlers) handler(language);
  }

  // Reads the language's file; `done` gets its content, or null when it cannot be read. A page
  // from the plugin folder reads it as a file, so success may come with status 0.
  function read(language, done) {
    const request = new XMLHttpRequest();
    request.open("GET", `../${language}.json`);
    request.overrideMimeType("application/json");
    request.addEventListener("load", () => {
      if (request.status !== 200 && request.status !== 0) return done(null);
      try {
        done(JSON.parse(request.responseText));
      } catch (error) {
        done(null);
      }
    });
    request.addEventListener("error", () => done(null));
    request.send();
  }

  const locale = {
    language: "en",
    tag: "en",
    text,
    apply,
    onChange(handler) {
      handlers.push(handler);
    },
  };
  window.vornLocale = locale;

  apply(document);
  inspector.on("connected", (state) => {
    const info = state.info || {};
    const language = fileLanguage(info.application && info.application.language);
    if (language === "en") return;
    read(language, (file) => {
      if (file && typeof file === "object") show(language, file);
    });
  });
})();
