// The simulator's page: the deck, the palette, the inspector panel, the demo web app and the
// log, all fed by the simulator over one WebSocket.
import { BundledDeck } from './bundled-deck.js';
import { DeckView } from './deck-view.js';
import { DemoApp } from './demo-app.js';
import { DialsView } from './dial-view.js';
import { EditNote } from './edit-note.js';
import { InspectorPanel } from './inspector.js';
import { LogView } from './log-view.js';
import { Palette } from './palette.js';

const $ = (id) => document.getElementById(id);

// Keys whose action draws its own image, given their settings: the page is ready when each
// of them shows one. The plugin's table of kinds names them, with the settings members each
// needs for its image (draw.imageNeeds); null until the table has been read.
let drawn = null;
fetch('/kinds.json').then((response) => response.json()).then((kinds) => {
  drawn = new Map(kinds.filter((kind) => kind.draw?.imageNeeds)
    .map((kind) => [kind.UUID, kind.draw.imageNeeds]));
});

const RECONNECT_MS = 1000;

const state = { actions: new Map(), config: {}, status: {}, global: {}, hello: null };
let socket = null;
let demo = null;

function send(message) {
  if (socket?.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
}

const nameOf = (action) => state.actions.get(action)?.name ?? action;
const isDial = (key) => key.controller === 'Encoder';
const placeOf = (key) => (isDial(key) ? `dial ${key.column + 1}` : `row ${key.row + 1}, column ${key.column + 1}`);
// A key or dial the page shows.
const placedOf = (context) => deck.keys.get(context) ?? dials.dials.get(context);
// The action waiting to be placed, if it goes on `controller`.
const armedFor = (controller) => {
  const armed = palette.armed;
  return armed && (state.actions.get(armed)?.controllers ?? ['Keypad']).includes(controller) ? armed : null;
};

const note = new EditNote($('edit-note'), {
  onUndo: (context) => send({ type: 'restore', context }),
});
// The key a replacement sent is taking the place of, so that its removal reads as one.
let replacing = null;

const palette = new Palette($('palette'), {
  onPlacing: (action) => {
    const controllers = action === null ? [] : state.actions.get(action)?.controllers ?? ['Keypad'];
    const onKeys = controllers.includes('Keypad');
    const onDials = controllers.includes('Encoder') && dials.count > 0;
    deck.setPlacing(onKeys);
    dials.setPlacing(onDials);
    const where = [onKeys && 'an empty key', onDials && 'an empty dial'].filter(Boolean).join(' or ');
    const what = [onKeys && 'a key', onDials && 'a dial'].filter(Boolean).join(' or ');
    $('palette-hint').textContent = palette.armed
      ? `Click ${where} to place ${nameOf(palette.armed)}, or ${what} to replace it; Esc cancels.`
      : '';
  },
});
const editing = {
  send,
  actionOf: (uuid) => state.actions.get(uuid),
  onInspect: (context) => inspector.open(context),
  onPlaced: () => palette.arm(null),
  onReplacing: (key, action) => { replacing = key ? { context: key.context, action } : null; },
};
const deck = new DeckView($('deck'), { ...editing, armedAction: () => armedFor('Keypad') });
const dials = new DialsView({ strip: $('strip'), dials: $('dials') },
  { ...editing, armedAction: () => armedFor('Encoder') });
const inspector = new InspectorPanel({
  body: $('inspector-body'),
  title: $('inspector-title'),
  close: $('inspector-close'),
  send,
  config: () => state.config,
  onChange: (context) => { deck.setInspected(context); dials.setInspected(context); },
});
const log = new LogView($('log'));

function showStatus(status) {
  state.status = status;
  const pill = $('plugin-status');
  let text = `plugin: ${status.status}`;
  if (status.status === 'restarting') text = 'plugin: restarting, as asked';
  if (status.pid) text += ` (pid ${status.pid})`;
  if (status.registered) text = `plugin: registered (pid ${status.pid ?? '?'})`;
  if (status.status === 'exited') text += `, status ${status.code}`;
  if (status.restartIn >= 0 && (status.status === 'exited' || status.status === 'failed')) {
    text += `, restarting in ${(status.restartIn / 1000).toFixed(1)} s`;
  }
  pill.textContent = text;
  const bad = status.status === 'exited' || status.status === 'failed';
  pill.className = `pill ${status.registered ? 'good' : bad ? 'bad' : 'wait'}`;
  pill.dataset.registered = status.registered ? 'yes' : 'no';
}

function showGlobal(settings) {
  state.global = settings;
  // Pairing tokens are not for display.
  const shown = structuredClone(settings);
  if (shown.tokens && typeof shown.tokens === 'object') {
    for (const id of Object.keys(shown.tokens)) shown.tokens[id] = '…';
  }
  $('global-settings').textContent = JSON.stringify(shown, null, 2);
}

// The host's languages, each under its own name, the one the host speaks chosen.
function showLanguages(languages, chosen) {
  const menu = $('host-language');
  menu.replaceChildren(...languages.map(({ tag, name }) => {
    const option = document.createElement('option');
    option.value = tag;
    option.textContent = name;
    return option;
  }));
  menu.value = chosen;
}

// The device shown: its keys, dials and strip, the palette for it, the bar's menu.
function showDevice(message) {
  const { deck: device } = message;
  $('device-name').textContent = device.name;
  $('device').classList.toggle('plus', device.dials > 0);
  document.querySelector('.dial-hint').hidden = device.dials === 0;
  const menu = $('device-model');
  menu.replaceChildren(...message.models.map(({ id, name }) => {
    const option = document.createElement('option');
    option.value = id;
    option.textContent = name;
    return option;
  }));
  menu.value = device.model;
  palette.build([...state.actions.values()], device.dials);
  palette.arm(null);
  deck.build(device.rows, device.columns, message.keys);
  dials.build(device.dials, message.keys);
  if (inspector.context) inspector.closed(inspector.context);
}

const bundled = new BundledDeck($('load-bundled-deck'), { send, note, showDevice });

function toast(html) {
  const box = document.createElement('div');
  box.className = 'toast';
  box.innerHTML = html;
  $('toasts').append(box);
  setTimeout(() => box.remove(), 8000);
}

async function hello(message) {
  // A simulator started again (a new run) has new ports and a new plugin process: the page
  // follows it without reloading, so that the log and the demo web app's requests stay.
  const again = state.hello !== null && state.config.run !== message.config.run;
  state.hello = message;
  state.config = message.config;
  // After a reconnection the simulator no longer shows the inspector this page showed.
  if (inspector.context) inspector.closed(inspector.context);
  state.actions = new Map(message.actions.map((a) => [a.uuid, a]));
  $('data-dir').textContent = `data: ${message.config.dataDir}`;
  $('data-dir').title = message.config.dataDir;
  showDevice(message);
  showStatus(message.status);
  showLanguages(message.languages, message.language);
  showGlobal(message.globalSettings);
  if (again) {
    // The keys removed before cannot be put back by the new run.
    note.hide();
    log.add({ source: 'page', text: 'the simulator started again: the lines above are from its run before' });
  } else {
    $('log').replaceChildren();
  }
  for (const line of message.log) log.add(line);
  if (demo) {
    demo.useConfig(message.config);
    if (again) demo.notice('the simulator started again; these requests are kept');
    return;
  }
  const catalogue = await (await fetch('demo-catalogue.json')).json();
  demo = new DemoApp({
    link: $('demo-link'), client: $('demo-client'), code: $('demo-code'), paired: $('demo-paired'),
    reset: $('demo-reset'), summary: $('demo-summary'), picker: $('demo-picker'),
    requests: $('demo-requests'), toggle: $('demo-toggle'),
  }, catalogue, message.config);
  window.vornDemo = demo;
  demo.start();
  $('demo-toggle').addEventListener('click', () => (demo.stopped ? demo.start() : demo.stop()));
}

// A key or dial taken off the deck: the note offers to put it back.
function removed(message) {
  const key = placedOf(message.context);
  deck.remove(message.context);
  dials.remove(message.context);
  inspector.closed(message.context);
  if (!key || !message.undo) return;
  if (replacing?.context === key.context) {
    note.show(`Replaced ${nameOf(key.action)} at ${placeOf(key)} with ${nameOf(replacing.action)}.`,
      { undoable: key.context });
  } else {
    note.show(`Removed ${nameOf(key.action)} from ${placeOf(key)}.`, { undoable: key.context });
  }
  replacing = null;
}

function received(message) {
  switch (message.type) {
    case 'hello': hello(message); break;
    case 'device':
      // Another device: what was removed from the one before cannot be put back here.
      note.hide();
      showDevice(message);
      break;
    case 'bundledDeck': bundled.shown(message); break;
    case 'key': if (isDial(message.key)) dials.update(message.key); else deck.update(message.key); break;
    case 'removed': removed(message); break;
    case 'restored': {
      const key = placedOf(message.context);
      if (key) note.show(`${nameOf(key.action)} is back at ${placeOf(key)}.`);
      break;
    }
    case 'notice': note.show(message.text); break;
    case 'mark': deck.mark(message.context, message.kind); dials.mark(message.context, message.kind); break;
    case 'status': showStatus(message.status); break;
    case 'log': log.add(message); break;
    case 'global': showGlobal(message.settings); break;
    case 'openUrl': {
      const link = document.createElement('a');
      link.href = message.url;
      link.target = '_blank';
      link.rel = 'noopener';
      link.textContent = message.url;
      toast(`${message.from} asks to open ${link.outerHTML}`);
      break;
    }
    case 'inspector': {
      const key = placedOf(message.context);
      inspector.show(message, state.actions.get(key?.action)?.name ?? '');
      break;
    }
    case 'inspectorClosed': inspector.closed(message.context); break;
    case 'language': $('host-language').value = message.language; break;
    default: break;
  }
}

// While the simulator cannot be reached the page says so, keeps what the keys showed, and
// tries again every second.
function showConnection(down) {
  const banner = $('connection');
  if (!down) {
    banner.hidden = true;
    delete banner.dataset.since;
    return;
  }
  if (!banner.dataset.since) banner.dataset.since = new Date().toLocaleTimeString();
  banner.textContent = `The simulator cannot be reached (since ${banner.dataset.since}): ` +
    'reconnecting… The keys show what they showed last; the log and the requests stay.';
  banner.hidden = false;
}

function connect() {
  socket = new WebSocket(`ws://${location.host}/events`);
  socket.addEventListener('open', () => showConnection(false));
  socket.addEventListener('message', (e) => received(JSON.parse(e.data)));
  socket.addEventListener('close', () => {
    showConnection(true);
    showStatus({ status: 'unknown' });
    setTimeout(connect, RECONNECT_MS);
  });
}

$('restart-plugin').addEventListener('click', () => send({ type: 'restartPlugin' }));
$('host-language').addEventListener('change', (e) => send({ type: 'language', language: e.target.value }));
$('device-model').addEventListener('change', (e) => send({ type: 'model', model: e.target.value }));
document.addEventListener('keydown', (e) => {
  const typing = e.target.closest?.('input, select, textarea');
  if (e.key === 'Escape' && palette.armed) palette.arm(null);
  else if (!typing && (e.ctrlKey || e.metaKey) && e.key === 'z' && note.undo()) e.preventDefault();
});
connect();

// For the screenshot and the browser tests.
window.vornDeck = {
  state,
  deck,
  dials,
  send,
  // Every key that draws its own image shows one, every image has loaded, and the demo web
  // app is connected.
  ready() {
    if (!demo?.connected || !drawn) return false;
    for (const key of deck.keys.values()) {
      const needs = drawn.get(key.action);
      const settings = key.settings ?? {};
      if (needs && needs.every((member) => settings[member]) && key.images?.[key.state] == null) {
        return false;
      }
    }
    return deck.facesShown() && dials.facesShown();
  },
};
