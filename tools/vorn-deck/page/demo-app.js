// A stand-in for the Vorn web app, running in this page: a companion client of the plugin.
// It pushes a changing inventory summary, answers the plugin's requests by changing its data,
// offers picks when the plugin asks for one, and pairs when the plugin relays the code shown
// here. The code it receives and the token it grants are never shown or kept: the requests it
// lists say only that a code arrived or a token came along and whether it was the one granted,
// and it keeps the token's SHA-256 digest, which is all it needs to recognise the token.

const TICK_MS = 5000;
const BASE_VAULT = 389;  // items in the vault besides the catalogue's
const KEPT_REQUESTS = 60;

const randomInt = (low, high) => low + Math.floor(Math.random() * (high - low + 1));
const clamp = (value, low, high) => Math.max(low, Math.min(high, value));
const grouped = (n) => n.toLocaleString('en-US');

const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');

function randomToken() {
  return hex(crypto.getRandomValues(new Uint8Array(24)));
}

async function digestOf(text) {
  return hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
}

export class DemoApp {
  constructor(elements, catalogue, config) {
    this.el = elements;
    this.catalogue = catalogue;
    this.config = config;
    this.clientId = catalogue.clientId;
    this.items = catalogue.items.map((item) => ({ ...item }));
    this.code = String(randomInt(100000, 999999));
    // Earlier versions kept the token itself.
    localStorage.removeItem(`vorn-deck-demo-token:${config.dataDir}`);
    this.tokenKey = `vorn-deck-demo-token-digest:${config.dataDir}`;
    // The digest of the token granted, or null while unpaired.
    this.tokenDigest = localStorage.getItem(this.tokenKey);
    this.paired = this.tokenDigest !== null;
    // The requests received, each as listed: no code, no token (see `listed`).
    this.requests = [];
    // Requests are handled in the order they arrive, each after its token's digest is known.
    this.handling = Promise.resolve();
    this.socket = null;
    this.connected = false;
    // Stopped by the page bar's button: closed, and not trying again until started.
    this.stopped = false;
    this.tickCount = 0;
    this.summary = {
      glimmer: 187340, shards: 2315, brightDust: 8435,
      postmaster: { total: 14, ascendantShards: 2, enhancementPrisms: 5, spoils: 310 },
      base: 1952, artifact: 10,
      metrics: { vanguard: 12450, gambit: 3310, crucible: 8730, trials: 214, ironBanner: 1580,
        gunsmith: 905, triumphs: 61230, triumphsActive: 18400, battlePass: 87 },
      farmingMode: false,
    };
    this.el.client.textContent = this.clientId;
    this.el.code.textContent = `${this.code.slice(0, 3)} ${this.code.slice(3)}`;
    this.el.reset.addEventListener('click', () => this.resetPairing());
    this.showPairing();
    this.showSummary();
  }

  start() {
    this.stopped = false;
    this.connect();
    this.timer = setInterval(() => this.tick(), TICK_MS);
    this.showLink();
  }

  // As a web app that is closed: the connection ends and none is opened until start(); the
  // plugin's keys then show that their figures are not live, and presses alert.
  stop() {
    this.stopped = true;
    clearInterval(this.timer);
    this.socket?.close();
    this.showLink();
  }

  // ---- the link -----------------------------------------------------------------------

  connect() {
    if (this.stopped) return;
    const socket = new WebSocket(`ws://127.0.0.1:${this.config.companionPort}/${this.clientId}`);
    this.socket = socket;
    socket.addEventListener('open', () => {
      this.connected = true;
      this.showLink();
      this.pushUpdate();
    });
    socket.addEventListener('message', (e) => this.received(e.data));
    socket.addEventListener('close', () => {
      this.connected = false;
      this.showLink();
      // The plugin restarts from time to time; the web app keeps trying.
      setTimeout(() => this.connect(), 1000);
    });
  }

  // A simulator started again gives the plugin another companion port: the next connection
  // attempt uses it.
  useConfig(config) {
    this.config = config;
  }

  sendMessage(message) {
    if (this.socket?.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
  }

  showLink() {
    const state = this.connected ? 'connected to the plugin' : this.stopped ? 'stopped' : 'not connected';
    this.el.link.textContent = state;
    this.el.link.className = `pill ${this.connected ? 'good' : this.stopped ? 'bad' : 'wait'}`;
    if (this.el.toggle) {
      this.el.toggle.textContent = this.stopped ? 'Start web app' : 'Stop web app';
      this.el.toggle.setAttribute('aria-pressed', String(this.stopped));
    }
  }

  // ---- data ---------------------------------------------------------------------------

  data() {
    const s = this.summary;
    const inVault = this.items.filter((item) => !item.inventory).length;
    return {
      vault: { vault: BASE_VAULT + inVault, glimmer: s.glimmer, shards: s.shards, brightDust: s.brightDust },
      postmaster: { ...s.postmaster },
      maxPower: { total: String(s.base + s.artifact), base: String(s.base), artifact: s.artifact },
      metrics: { ...s.metrics, artifactIcon: this.catalogue.artifact.icon },
      farmingMode: s.farmingMode,
      equippedItems: this.items.filter((item) => item.equipped).map((item) => item.item),
    };
  }

  pushUpdate() {
    this.sendMessage({ action: 'vorn:update', data: this.data() });
    this.showSummary();
  }

  tick() {
    const s = this.summary;
    this.tickCount += 1;
    s.glimmer = clamp(s.glimmer + randomInt(-2500, 4000), 0, 250000);
    s.brightDust += randomInt(0, 25);
    s.shards = Math.max(0, s.shards + randomInt(-3, 8));
    const p = s.postmaster;
    p.total = clamp(p.total + randomInt(-1, 2), 0, 21);
    p.spoils += randomInt(0, 6);
    if (this.tickCount % 4 === 0) p.enhancementPrisms += 1;
    const m = s.metrics;
    m.vanguard += randomInt(0, 120);
    m.crucible += randomInt(0, 90);
    m.gambit += randomInt(0, 60);
    m.trials += randomInt(0, 3);
    m.ironBanner += randomInt(0, 40);
    m.gunsmith += randomInt(0, 20);
    m.triumphs += randomInt(0, 15);
    m.triumphsActive += randomInt(0, 10);
    if (this.tickCount % 10 === 0) m.battlePass += 1;
    if (this.tickCount % 20 === 0) s.artifact += 1;
    this.pushUpdate();
  }

  showSummary() {
    const d = this.data();
    const chips = [
      ['vault', `${d.vault.vault}/600`], ['glimmer', grouped(d.vault.glimmer)],
      ['bright dust', grouped(d.vault.brightDust)], ['shards', grouped(d.vault.shards)],
      ['postmaster', `${d.postmaster.total}/21`], ['power', `${d.maxPower.total}`],
      ['farming', d.farmingMode ? 'on' : 'off'], ['equipped', d.equippedItems.length],
    ];
    this.el.summary.replaceChildren(...chips.map(([name, value]) => {
      const chip = document.createElement('span');
      chip.innerHTML = `${name} <b></b>`;
      chip.querySelector('b').textContent = value;
      return chip;
    }));
  }

  // ---- requests -----------------------------------------------------------------------

  received(text) {
    let request;
    try { request = JSON.parse(text); } catch { return; }
    if (!request || typeof request.action !== 'string') return;
    this.handling = this.handling.then(() => this.handle(request)).catch(() => {});
  }

  async handle(request) {
    const tokenStatus = typeof request.token !== 'string' ? 'none'
      : this.tokenDigest !== null && await digestOf(request.token) === this.tokenDigest ? 'known'
        : 'unknown';
    const entry = listed(request, tokenStatus);
    this.requests.push(entry);
    if (this.requests.length > KEPT_REQUESTS) this.requests.shift();
    this.showRequest(entry);
    const handler = {
      pullItem: () => this.pullItem(request),
      selection: () => this.offerPick(request.selection),
      search: () => this.notice(`search for “${request.search}”`),
      loadout: () => this.applyLoadout(request),
      randomize: () => this.randomize(request.weaponsOnly === true),
      refresh: () => this.pushUpdate(),
      farmingMode: () => { this.summary.farmingMode = !this.summary.farmingMode; this.pushUpdate(); },
      collectPostmaster: () => this.collectPostmaster(),
      maxPower: () => this.pushUpdate(),
      authorization: () => this.authorize(request),
    }[request.action];
    await handler?.();
  }

  showRequest(entry) {
    const { action, tokenStatus, ...rest } = entry;
    const line = document.createElement('li');
    line.dataset.action = action;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = action;
    const body = document.createElement('code');
    body.textContent = Object.keys(rest).length ? JSON.stringify(rest) : '';
    line.append(name, body);
    if (tokenStatus !== 'none') {
      const mark = document.createElement('span');
      mark.className = `token ${tokenStatus}`;
      mark.textContent = tokenStatus === 'known' ? 'token ✓' : 'unknown token ✗';
      line.append(mark);
    }
    this.el.requests.prepend(line);
    while (this.el.requests.children.length > KEPT_REQUESTS) this.el.requests.lastElementChild.remove();
  }

  notice(text) {
    const line = document.createElement('li');
    line.className = 'muted';
    line.textContent = `→ ${text}`;
    this.el.requests.prepend(line);
  }

  itemById(id) { return this.items.find((item) => item.item === id); }

  elementPath(item) { return item.element ? this.catalogue.elements[item.element].icon : null; }

  pullItem({ item: id, context, equip }) {
    const item = this.itemById(id);
    if (!item) { this.notice(`no item ${id}`); return; }
    item.inventory = true;
    if (equip) {
      // One item of a kind is equipped at a time.
      for (const other of this.items) if (other.glyph === item.glyph) other.equipped = false;
      item.equipped = true;
    }
    this.notice(`${equip ? 'equipped' : 'pulled'} ${item.label}`);
    this.sendMessage({ action: 'vorn:item-update',
      data: { context, equipped: item.equipped, element: this.elementPath(item) } });
    this.pushUpdate();
  }

  applyLoadout({ loadout, character }) {
    const entry = this.catalogue.loadouts.find((l) => l.loadout === loadout);
    const target = character === 'vault' ? 'the vault'
      : this.catalogue.characters.find((c) => c.id === character)?.name ?? character;
    this.notice(`loadout ${entry?.label ?? loadout} to ${target}`);
    if (character !== 'vault') this.randomize(false);
  }

  randomize(weaponsOnly) {
    const armour = new Set(['helmet', 'gauntlet', 'chest']);
    const groups = new Map();
    for (const item of this.items) {
      if (weaponsOnly && armour.has(item.glyph)) continue;
      if (!groups.has(item.glyph)) groups.set(item.glyph, []);
      groups.get(item.glyph).push(item);
    }
    for (const group of groups.values()) {
      for (const item of group) item.equipped = false;
      const chosen = group[randomInt(0, group.length - 1)];
      chosen.equipped = true;
      chosen.inventory = true;
    }
    this.pushUpdate();
  }

  collectPostmaster() {
    const p = this.summary.postmaster;
    p.total = 0;
    this.notice('postmaster collected');
    this.pushUpdate();
  }

  // ---- picks --------------------------------------------------------------------------

  offerPick(kind) {
    const picker = this.el.picker;
    picker.hidden = false;
    const title = document.createElement('h4');
    title.textContent = kind === 'loadout' ? 'Pick a loadout for the key' : 'Pick an item for the key';
    const choices = document.createElement('div');
    choices.className = 'choices';
    const entries = kind === 'loadout' ? this.catalogue.loadouts : this.items;
    for (const entry of entries) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.pick = entry.item ?? entry.loadout;
      if (kind !== 'loadout' && !entry.inventory) button.classList.add('vault');
      button.innerHTML = '<img alt=""><span><b></b><br><small></small></span>';
      button.querySelector('img').src = `/icons${entry.icon}`;
      button.querySelector('b').textContent = entry.label;
      button.querySelector('small').textContent = entry.subtitle;
      button.addEventListener('click', () => this.pick(kind, button.dataset.pick));
      choices.append(button);
    }
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'small';
    cancel.textContent = 'Cancel';
    cancel.addEventListener('click', () => { picker.hidden = true; });
    picker.replaceChildren(title, choices, cancel);
  }

  pick(kind, id) {
    this.el.picker.hidden = true;
    if (kind === 'loadout') {
      const l = this.catalogue.loadouts.find((entry) => entry.loadout === id);
      this.sendMessage({ action: 'vorn:selection', data: { selectionType: 'loadout', selection: {
        loadout: l.loadout, label: l.label, subtitle: l.subtitle, icon: l.icon, character: l.character } } });
      this.notice(`picked loadout ${l.label}`);
      return;
    }
    const item = this.itemById(id);
    this.sendMessage({ action: 'vorn:selection', data: { selectionType: 'item', selection: {
      item: item.item, label: item.label, subtitle: item.subtitle, icon: item.icon,
      element: this.elementPath(item),
      overlay: item.overlay ? this.catalogue.overlays[item.overlay] : null,
      inventory: item.inventory, isExotic: item.isExotic } } });
    this.notice(`picked ${item.label}`);
  }

  // ---- pairing ------------------------------------------------------------------------

  async authorize({ id, code }) {
    if (id !== this.clientId) return;  // meant for another client
    if (String(code ?? '').replace(/\D/g, '') !== this.code) {
      this.notice('pairing refused: the code does not match');
      return;
    }
    const token = randomToken();
    this.tokenDigest = await digestOf(token);
    this.paired = true;
    localStorage.setItem(this.tokenKey, this.tokenDigest);
    this.sendMessage({ action: 'authorization:confirm', data: { token } });
    this.notice('paired: token granted');
    this.showPairing();
  }

  resetPairing() {
    this.tokenDigest = null;
    this.paired = false;
    localStorage.removeItem(this.tokenKey);
    this.sendMessage({ action: 'authorization:reset' });
    this.notice('pairing reset');
    this.showPairing();
  }

  showPairing() {
    this.el.paired.textContent = this.paired ? 'paired ✓' : 'not paired';
    this.el.paired.className = this.paired ? '' : 'muted';
  }
}

// A request as the demo lists it: a pairing code is only said to have arrived, and the token is
// left out (`tokenStatus` tells whether one came and whether it was the one granted).
function listed(request, tokenStatus) {
  const { token, code, ...kept } = request;
  if (code !== undefined) kept.code = 'received (not shown)';
  return { ...kept, tokenStatus };
}
