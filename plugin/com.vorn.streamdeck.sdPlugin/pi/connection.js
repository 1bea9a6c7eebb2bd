"use strict";

// The page's link to the Stream Deck application. The host loads the page, then calls
// connectElgatoStreamDeckSocket; the page registers on the host's WebSocket and from then on
// reads and writes the key's settings and talks to the plugin through the host.
//
// Other scripts of the page use `window.vornInspector`: `on(event, handler)` for "connected",
// "settings", "globalSettings" and "message" (what the plugin sends with
// sendToPropertyInspector), and the host commands below. The page never writes the global
// settings: they hold the pairing tokens, which the plugin owns.
(function () {
  const handlers = {};
  let socket = null;
  let uuid = null;
  const waiting = [];

  function emit(event, value) {
    for (const handler of handlers[event] || []) handler(value);
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify(message));
    } else {
      waiting.push(message);
    }
  }

  function parse(value) {
    if (typeof value !== "string") return value || {};
    try {
      return JSON.parse(value) || {};
    } catch (error) {
      return {};
    }
  }

  function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  const inspector = {
    // The key's action UUID and context, from the host's action info.
    action: null,
    context: null,
    // The key's settings as last read or written; unknown members are kept.
    settings: {},
    // The plugin's global settings once the host has sent them; null before.
    globalSettings: null,

    on(event, handler) {
      (handlers[event] = handlers[event] || []).push(handler);
    },

    // Stores `settings` as the key's whole settings object.
    setSettings(settings) {
      inspector.settings = settings;
      send({ event: "setSettings", context: uuid, payload: settings });
    },

    getSettings() {
      send({ event: "getSettings", context: uuid });
    },

    getGlobalSettings() {
      send({ event: "getGlobalSettings", context: uuid });
    },

    // Sends `payload` to the plugin under the key's own action: hosts deliver a page's
    // messages under its key's action whatever the page names.
    sendToPlugin(payload) {
      send({
        action: inspector.action,
        event: "sendToPlugin",
        context: uuid,
        payload: payload,
      });
    },
  };

  function receive(message) {
    if (!isObject(message)) return;
    const payload = isObject(message.payload) ? message.payload : {};
    switch (message.event) {
      case "didReceiveSettings":
        if (message.context && inspector.context && message.context !== inspector.context) return;
        inspector.settings = isObject(payload.settings) ? payload.settings : {};
        emit("settings", inspector.settings);
        break;
      case "didReceiveGlobalSettings":
        inspector.globalSettings = isObject(payload.settings) ? payload.settings : {};
        emit("globalSettings", inspector.globalSettings);
        break;
      case "sendToPropertyInspector":
        emit("message", message.payload);
        break;
    }
  }

  window.vornInspector = inspector;

  window.connectElgatoStreamDeckSocket = function (port, inUuid, registerEvent, info, actionInfo) {
    uuid = inUuid;
    const action = parse(actionInfo);
    inspector.action = action.action || null;
    inspector.context = action.context || null;
    const actionPayload = isObject(action.payload) ? action.payload : {};
    inspector.settings = isObject(actionPayload.settings) ? actionPayload.settings : {};

    socket = new WebSocket("ws://127.0.0.1:" + port);
    socket.addEventListener("open", function () {
      socket.send(JSON.stringify({ event: registerEvent, uuid: uuid }));
      while (waiting.length) socket.send(JSON.stringify(waiting.shift()));
    });
    socket.addEventListener("message", function (event) {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch (error) {
        return;
      }
      receive(message);
    });

    emit("connected", { info: parse(info), settings: inspector.settings });
    inspector.getGlobalSettings();
  };

  // Back from the web app (after a pick or a pairing) the page asks again for both settings
  // objects rather than count on the host forwarding every write of the plugin.
  window.addEventListener("focus", function () {
    if (!uuid) return;
    inspector.getSettings();
    inspector.getGlobalSettings();
  });
})();
