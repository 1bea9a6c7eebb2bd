// The deck: a grid of keys showing what the plugin drew, with presses, marks and editing.

const OK_MARK = `<svg viewBox="0 0 64 64" aria-label="OK"><circle cx="32" cy="32" r="28" fill="#2bb24c"/>
  <path d="M18 33 l9 9 l19 -20" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
const ALERT_MARK = `<svg viewBox="0 0 64 64" aria-label="alert"><path d="M32 6 L60 56 H4 Z" fill="#f5c518" stroke="#1a1a1a" stroke-width="2" stroke-linejoin="round"/>
  <rect x="29" y="22" width="6" height="20" rx="2" fill="#1a1a1a"/><circle cx="32" cy="49" r="3.5" fill="#1a1a1a"/></svg>`;

// The image a key shows: what the plugin set for its state, else the manifest's default.
export function imageOf(key, action) {
  const set = key.images?.[key.state] ?? null;
  if (set !== null) return { src: sourceOf(set), drawn: true };
  const file = action?.states?.[key.state]?.image || action?.states?.[0]?.image || action?.icon;
  return { src: file ? `/plugin/${file}` : '', drawn: false };
}

// setImage takes a data URL, SVG markup or a path inside the plugin folder.
function sourceOf(image) {
  if (image.startsWith('data:')) return image;
  if (image.trimStart().startsWith('<svg')) return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(image)}`;
  const path = image.replace(/^\.?\//, '');
  return `/plugin/${/\.[a-z]+$/i.test(path) ? path : `${path}.png`}`;
}

export function titleOf(key, action) {
  const set = key.titles?.[key.state] ?? null;
  if (set !== null) return set;
  return action?.states?.[key.state]?.title ?? '';
}

export class DeckView {
  constructor(root, { send, actionOf, onInspect, armedAction, onPlaced }) {
    this.root = root;
    this.send = send;
    this.actionOf = actionOf;
    this.onInspect = onInspect;
    this.armedAction = armedAction;
    this.onPlaced = onPlaced;
    this.cells = [];
    this.elements = new Map();  // context -> key element
    this.keys = new Map();      // context -> key
    this.inspected = null;
  }

  build(rows, columns, keys) {
    this.rows = rows;
    this.columns = columns;
    this.root.style.setProperty('--columns', columns);
    this.root.replaceChildren();
    this.cells = [];
    this.elements.clear();
    this.keys.clear();
    for (let i = 0; i < rows * columns; ++i) {
      const slot = this.slot(Math.floor(i / columns), i % columns);
      this.cells.push(slot);
      this.root.append(slot);
    }
    for (const key of keys) this.update(key);
  }

  slot(row, column) {
    const slot = document.createElement('div');
    slot.className = 'slot';
    slot.dataset.row = row;
    slot.dataset.column = column;
    slot.setAttribute('role', 'gridcell');
    slot.tabIndex = -1;
    slot.addEventListener('click', () => {
      const action = this.armedAction();
      if (action) {
        this.send({ type: 'place', action, row, column });
        this.onPlaced();
      }
    });
    slot.addEventListener('mouseenter', () => slot.classList.toggle('armed', !!this.armedAction()));
    this.dropTarget(slot, row, column);
    return slot;
  }

  dropTarget(element, row, column) {
    element.addEventListener('dragover', (e) => {
      if (e.dataTransfer.types.includes('application/x-vorn-action') ||
          e.dataTransfer.types.includes('application/x-vorn-key')) {
        e.preventDefault();
        element.classList.add('target');
      }
    });
    element.addEventListener('dragleave', () => element.classList.remove('target'));
    element.addEventListener('drop', (e) => {
      e.preventDefault();
      element.classList.remove('target');
      const action = e.dataTransfer.getData('application/x-vorn-action');
      const context = e.dataTransfer.getData('application/x-vorn-key');
      if (action && element.classList.contains('slot')) this.send({ type: 'place', action, row, column });
      if (context) this.send({ type: 'move', context, row, column });
    });
  }

  cellIndex(row, column) { return row * this.columns + column; }

  update(key) {
    const old = this.keys.get(key.context);
    this.keys.set(key.context, key);
    let element = this.elements.get(key.context);
    if (old && (old.row !== key.row || old.column !== key.column)) {
      this.putCell(old.row, old.column, this.slot(old.row, old.column), element);
    }
    if (!element) {
      element = this.keyElement(key);
      this.elements.set(key.context, element);
    }
    if (this.cells[this.cellIndex(key.row, key.column)] !== element) {
      this.putCell(key.row, key.column, element);
    }
    this.paint(element, key);
  }

  // Puts `element` at a position, unless the cell there now holds `unless` (a key that moved
  // away and was already replaced by the key moving in).
  putCell(row, column, element, leaving) {
    const index = this.cellIndex(row, column);
    const current = this.cells[index];
    if (leaving && current !== leaving) return;
    this.cells[index] = element;
    if (current) current.replaceWith(element); else this.root.append(element);
  }

  remove(context) {
    const key = this.keys.get(context);
    if (!key) return;
    const element = this.elements.get(context);
    this.keys.delete(context);
    this.elements.delete(context);
    this.putCell(key.row, key.column, this.slot(key.row, key.column), element);
  }

  keyElement(key) {
    const element = document.createElement('div');
    element.className = 'key';
    element.tabIndex = 0;
    element.setAttribute('role', 'button');
    element.dataset.context = key.context;
    element.innerHTML = `<img class="face" alt="" draggable="false"><div class="title"></div>
      <div class="tools"><span class="handle" draggable="true" title="Drag to move">⠿</span>
      <span><button type="button" class="inspect" title="Property inspector">⚙</button>
      <button type="button" class="remove" title="Remove the key">✕</button></span></div>`;
    const context = key.context;
    const face = element.querySelector('img.face');
    face.addEventListener('load', () => face.classList.toggle('small', face.naturalWidth < 72));

    // A press is the pointer going down on the key face and coming up anywhere.
    element.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('.tools')) return;
      element.setPointerCapture(e.pointerId);
      this.press(context, true);
    });
    const release = () => this.press(context, false);
    element.addEventListener('pointerup', release);
    element.addEventListener('pointercancel', release);
    element.addEventListener('keydown', (e) => {
      if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) { e.preventDefault(); this.press(context, true); }
      else if (e.key === 'i') this.onInspect(context);
      else if (e.key === 'Delete') this.send({ type: 'remove', context });
      else if (e.key.startsWith('Arrow')) { e.preventDefault(); this.focusNext(context, e.key); }
    });
    element.addEventListener('keyup', (e) => {
      if (e.key === ' ' || e.key === 'Enter') { e.preventDefault(); release(); }
    });
    element.addEventListener('blur', release);
    element.querySelector('.inspect').addEventListener('click', () => this.onInspect(context));
    element.querySelector('.remove').addEventListener('click', () => this.send({ type: 'remove', context }));
    element.querySelector('.handle').addEventListener('dragstart', (e) => {
      e.dataTransfer.setData('application/x-vorn-key', context);
      e.dataTransfer.effectAllowed = 'move';
    });
    const current = () => this.keys.get(context);
    element.addEventListener('dragover', (e) => {
      if (e.dataTransfer.types.includes('application/x-vorn-key')) { e.preventDefault(); element.classList.add('target'); }
    });
    element.addEventListener('dragleave', () => element.classList.remove('target'));
    element.addEventListener('drop', (e) => {
      e.preventDefault();
      element.classList.remove('target');
      const moving = e.dataTransfer.getData('application/x-vorn-key');
      const here = current();
      if (moving && here && moving !== context) this.send({ type: 'move', context: moving, row: here.row, column: here.column });
    });
    return element;
  }

  press(context, down) {
    const element = this.elements.get(context);
    if (!element || element.classList.contains('pressed') === down) return;
    element.classList.toggle('pressed', down);
    this.send({ type: down ? 'keyDown' : 'keyUp', context });
  }

  focusNext(context, arrow) {
    const key = this.keys.get(context);
    const step = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] }[arrow];
    const row = (key.row + step[0] + this.rows) % this.rows;
    const column = (key.column + step[1] + this.columns) % this.columns;
    this.cells[this.cellIndex(row, column)]?.focus?.();
  }

  paint(element, key) {
    const action = this.actionOf(key.action);
    const { src, drawn } = imageOf(key, action);
    const face = element.querySelector('img.face');
    if (face.getAttribute('src') !== src) face.setAttribute('src', src);
    element.classList.toggle('drawn', drawn);
    element.dataset.action = key.action;
    element.dataset.state = key.state;
    element.dataset.row = key.row;
    element.dataset.column = key.column;
    element.querySelector('.title').textContent = titleOf(key, action);
    element.title = `${action?.name ?? key.action}${action?.tooltip ? ` — ${action.tooltip}` : ''}`;
    element.setAttribute('aria-label', action?.name ?? key.action);
  }

  mark(context, kind) {
    const element = this.elements.get(context);
    if (!element) return;
    element.querySelector('.mark')?.remove();
    const mark = document.createElement('div');
    mark.className = `mark ${kind}`;
    mark.innerHTML = kind === 'ok' ? OK_MARK : ALERT_MARK;
    mark.addEventListener('animationend', () => mark.remove());
    element.append(mark);
  }

  setInspected(context) {
    for (const [ctx, element] of this.elements) element.classList.toggle('inspected', ctx === context);
    this.inspected = context;
  }
}
