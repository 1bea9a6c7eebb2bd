// The Stream Deck application's side of the property-inspector protocol, for the pages under
// test: a WebSocket server on 127.0.0.1 that records every frame a page sends, keeps each key's
// settings and the global settings as the host does, answers getSettings and getGlobalSettings,
// and can push host events and the plugin's messages to a page.

import { WebSocketServer } from "ws";

export class FakeHost {
  #server;
  #inspectors = new Map(); // inspector uuid -> { socket, action, context, settings }
  #waiters = new Set();
  // Every frame received, in order: { uuid (of the sending page, once registered), frame }.
  frames = [];
  globalSettings = {};

  static async start() {
    const host = new FakeHost();
    await host.#listen();
    return host;
  }

  #listen() {
    return new Promise((resolve, reject) => {
      this.#server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
      this.#server.once("listening", resolve);
      this.#server.once("error", reject);
      this.#server.on("connection", (socket) => this.#serve(socket));
    });
  }

  get port() {
    return this.#server.address().port;
  }

  // Declares the key a page will be opened for, before the page connects.
  expect(uuid, { action, context, settings = {} }) {
    this.#inspectors.set(uuid, { socket: null, action, context, settings });
  }

  settingsOf(uuid) {
    return this.#inspectors.get(uuid).settings;
  }

  #serve(socket) {
    let uuid = null;
    socket.on("message", (data) => {
      let frame;
      try {
        frame = JSON.parse(data.toString());
      } catch {
        frame = { unparsable: data.toString() };
      }
      if (uuid === null && frame.event === "registerPropertyInspector") {
        uuid = frame.uuid;
        const inspector = this.#inspectors.get(uuid);
        if (inspector) inspector.socket = socket;
      }
      this.frames.push({ uuid, frame });
      this.#answer(uuid, frame);
      for (const waiter of this.#waiters) waiter();
    });
  }

  #answer(uuid, frame) {
    const inspector = this.#inspectors.get(uuid);
    if (!inspector || frame.context !== uuid) return;
    switch (frame.event) {
      case "setSettings":
        inspector.settings = frame.payload;
        break;
      case "getSettings":
        this.sendSettings(uuid, inspector.settings);
        break;
      case "getGlobalSettings":
        this.sendGlobalSettings(uuid, this.globalSettings);
        break;
    }
  }

  #send(uuid, message) {
    const socket = this.#inspectors.get(uuid)?.socket;
    if (!socket) throw new Error(`no page registered as ${uuid}`);
    socket.send(JSON.stringify(message));
  }

  // didReceiveSettings for the page's key, as the host sends it after the plugin's setSettings.
  sendSettings(uuid, settings) {
    const inspector = this.#inspectors.get(uuid);
    inspector.settings = settings;
    this.#send(uuid, {
      action: inspector.action,
      event: "didReceiveSettings",
      context: inspector.context,
      device: "DEVICE-1",
      payload: {
        settings,
        coordinates: { column: 1, row: 0 },
        controller: "Keypad",
        isInMultiAction: false,
      },
    });
  }

  sendGlobalSettings(uuid, settings) {
    this.globalSettings = settings;
    this.#send(uuid, { event: "didReceiveGlobalSettings", payload: { settings } });
  }

  // What the plugin sends a page with sendToPropertyInspector, as the host delivers it.
  sendToInspector(uuid, payload) {
    const inspector = this.#inspectors.get(uuid);
    this.#send(uuid, {
      event: "sendToPropertyInspector",
      action: inspector.action,
      context: inspector.context,
      payload,
    });
  }

  // The frames one page sent, optionally only those of one event.
  framesOf(uuid, event) {
    return this.frames
      .filter((entry) => entry.uuid === uuid && (!event || entry.frame.event === event))
      .map((entry) => entry.frame);
  }

  // Resolves with the frames of `uuid` once `predicate(frames)` holds; rejects after `timeout`.
  waitFor(uuid, predicate, timeout = 10000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const frames = this.framesOf(uuid);
        if (!predicate(frames)) return;
        clear();
        resolve(frames);
      };
      const timer = setTimeout(() => {
        clear();
        reject(new Error(`timed out; frames so far: ${JSON.stringify(this.framesOf(uuid))}`));
      }, timeout);
      const clear = () => {
        clearTimeout(timer);
        this.#waiters.delete(check);
      };
      this.#waiters.add(check);
      check();
    });
  }

  // Resolves once `uuid` has sent `count` frames of `event`; with the last of them.
  async nth(uuid, event, count) {
    const frames = await this.waitFor(
      uuid, (all) => all.filter((frame) => frame.event === event).length >= count);
    return frames.filter((frame) => frame.event === event)[count - 1];
  }

  async close() {
    for (const { socket } of this.#inspectors.values()) socket?.terminate();
    await new Promise((resolve) => this.#server.close(resolve));
  }
}
