// The deck: a grid of keys showing what the plugin drew, with presses, marks and editing.
import { DROP_LABEL, dragKind, dragPlaced, dropped, showTarget } from './drops.js';
import { showMark } from './marks.js';

// The image a key shows: what the plugin set for its state, else the manifest's default.
export function imageOf(key, action) {
  const set = key.images?.[key.state] ?? null;
  if (set !== null) return { src: sourceOf(set), drawn: true };
  const file = action?.states?.[key.state]?.image || action?.states?.[0]?.image || action?.icon;
  return { src: file ? `/plugin/${file}` : '', drawn: false };
}

// setImage takes a data URL, SVG markup or a path inside the plugin folder.
export function sourceOf(image) {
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
  // `armedAction()` is the palette action waiting to be placed on a key, if any; `onPlaced` is
  // called once it has been; `onReplacing(key, action)` before a key is replaced by a new one.
  constructor(root, { send, actionOf, onInspect, armedAction, onPlaced, onReplacing }) {
    this.root = root;
    this.send = send;
    this.actionOf = actionOf;
    this.onInspect = onInspect;
    this.armedAction = armedAction;
    this.onPlaced = onPlaced;
    this.onReplacing = onReplacing;
    this.cells = [];
    this.elements = new Map();  // context -> key element
    this.keys = new Map();      // context -> key
    this.inspected = null;
  }

  build(rows, columns, keys) {
    this.rows = rows;
    this.columns = columns;
    // The key size is worked out on the device from the number of columns.
    for (const element of [this.root, this.root.closest('.device')]) {
      element?.style.setProperty('--columns', columns);
    }
    this.root.replaceChildren();
    this.cells = [];
    this.elements.clear();
    this.keys.clear();
    for (let i = 0; i < rows * columns; ++i) {
      const slot = this.slot(Math.floor(i / columns), i % columns);
      this.cells.push(slot);
      this.root.append(slot);
    }
    for (const key of keys) if (key.controller !== 'Encoder') this.update(key, { quiet: true });
  }

  // Empty slots are highlighted while an action waits to be placed.
  setPlacing(placing) { this.root.classList.toggle('placing', placing); }

  slot(row, column) {
    const slot = document.createElement('div');
    slot.className = 'slot';
    slot.dataset.row = row;
    slot.dataset.column = column;
    slot.setAttribute('role', 'gridcell');
    slot.setAttribute('aria-label', `Empty key, row ${row + 1}, column ${column + 1}`);
    slot.tabIndex = -1;
    slot.addEventListener('click', () => {
      const action = this.armedAction();
      if (action) {
        this.send({ type: 'place', action, row, column });
        this.onPlaced();
      }
    });
    this.dropTarget(slot, 'slot', () => ({ row, column }));
    return slot;
  }

  // Makes `element` (a slot or a key) take drops of palette actions that go on keys and of
  // keys; `place()` is where it is now.
  dropTarget(element, kind, place) {
    element.addEventListener('dragover', (e) => {
      const dragged = dragKind(e, 'Keypad');
      if (!dragged || (kind === 'key' && dragged === 'placed' && this.dragging === element.dataset.context)) return;
      e.preventDefault();
      showTarget(element, DROP_LABEL[kind][dragged], kind === 'key' && dragged === 'action');
    });
    element.addEventListener('dragleave', () => showTarget(element, null));
    element.addEventListener('drop', (e) => {
      e.preventDefault();
      showTarget(element, null);
      const { action, context } = dropped(e, 'Keypad');
      const { row, column } = place();
      if (action) this.placeAction(action, row, column, kind === 'key' ? element.dataset.context : null);
      else if (context && context !== element.dataset.context) this.send({ type: 'move', context, row, column });
    });
  }

  // Places `action` at a position; onto the key `replacing`, that key is replaced.
  placeAction(action, row, column, replacing) {
    if (replacing) {
      this.onReplacing?.(this.keys.get(replacing), action);
      this.send({ type: 'place', action, row, column, replace: true });
    } else {
      this.send({ type: 'place', action, row, column });
    }
  }

  cellIndex(row, column) { return row * this.columns + column; }

  // Shows `key` as the simulator sent it; a key that is new or came to another place flashes,
  // unless `quiet`.
  update(key, { quiet = false } = {}) {
    const old = this.keys.get(key.context);
    this.keys.set(key.context, key);
    let element = this.elements.get(key.context);
    const moved = old && (old.row !== key.row || old.column !== key.column);
    if (moved) {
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
    if (!quiet && (moved || !old)) this.flash(key.context);
  }

  flash(context) {
    const element = this.elements.get(context);
    if (!element) return;
    element.classList.remove('changed');
    void element.offsetWidth;  // restarts the animation
    element.classList.add('changed');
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
      <button type="button" class="remove" title="Remove the key (Undo puts it back)">✕</button></span></div>`;
    const context = key.context;
    const face = element.querySelector('img.face');
    face.addEventListener('load', () => face.classList.toggle('small', face.naturalWidth < 72));
    const current = () => this.keys.get(context);

    // A press is the pointer going down on the key face and coming up anywhere. While an
    // action waits to be placed, a click on a key replaces it instead.
    element.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('.tools') || this.armedAction()) return;
      element.setPointerCapture(e.pointerId);
      this.press(context, true);
    });
    element.addEventListener('click', (e) => {
      const action = this.armedAction();
      const here = current();
      if (!action || !here || e.target.closest('.tools')) return;
      this.placeAction(action, here.row, here.column, context);
      this.onPlaced();
    });
    element.addEventListener('pointerenter', () => {
      if (this.armedAction()) showTarget(element, DROP_LABEL.key.action, true);
    });
    element.addEventListener('pointerleave', () => showTarget(element, null));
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
    const handle = element.querySelector('.handle');
    handle.addEventListener('dragstart', (e) => {
      dragPlaced(e, 'Keypad', context);
      this.dragging = context;
    });
    handle.addEventListener('dragend', () => { this.dragging = null; });
    this.dropTarget(element, 'key', () => current() ?? { row: -1, column: -1 });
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
    showFace(element.querySelector('img.face'), src);
    element.classList.toggle('drawn', drawn);
    element.dataset.action = key.action;
    element.dataset.state = key.state;
    element.dataset.row = key.row;
    element.dataset.column = key.column;
    element.querySelector('.title').textContent = titleOf(key, action);
    element.title = `${action?.name ?? key.action}${action?.tooltip ? ` — ${action.tooltip}` : ''}`;
    element.setAttribute('aria-label', action?.name ?? key.action);
  }

  // Whether every key shows the image it should, loaded.
  facesShown() {
    return [...this.root.querySelectorAll('img.face')]
      .every((face) => face.dataset.wanted === (face.getAttribute('src') ?? '') && face.complete);
  }

  mark(context, kind) {
    const element = this.elements.get(context);
    if (element) showMark(element, kind);
  }

  setInspected(context) {
    for (const [ctx, element] of this.elements) element.classList.toggle('inspected', ctx === context);
    this.inspected = context;
  }
}

// Shows `src` on a key's face once it has loaded: a file that cannot be loaded (the simulator
// gone meanwhile) leaves the image the key showed. A data URL needs no loading.
export function showFace(face, src) {
  if (face.dataset.wanted === src) return;
  face.dataset.wanted = src;
  if (!face.getAttribute('src') || src === '' || src.startsWith('data:')) {
    face.setAttribute('src', src);
    return;
  }
  const next = new Image();
  next.addEventListener('load', () => {
    if (face.dataset.wanted === src) face.setAttribute('src', src);
  });
  next.addEventListener('error', () => {
    // Nothing better to show: the face keeps what it has, and asks again on the next paint.
    if (face.dataset.wanted === src) delete face.dataset.wanted;
  });
  next.src = src;
}
