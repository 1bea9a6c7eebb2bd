// The dials of a Stream Deck + and its touch strip: one 200 × 100 segment of the strip above
// each dial, showing its layout as the plugin fills it, and the dial with what turning and
// pushing do under it. Input, as the host reports it:
//   the wheel over a dial turns it: up (away from you) is clockwise, positive ticks, one per
//   notch; with Shift held the dial is pushed while it turns (dialDown at the first turn,
//   dialUp when Shift is let go or the pointer leaves the dial);
//   a click on a dial pushes it (dialDown, dialUp), as do Space and Enter on a focused dial,
//   whose arrow keys turn it;
//   a click on a segment touches it (touchTap at its place on the 200 × 100 canvas), holding it
//   500 ms is a long touch (touchTap with hold, at once).
import { DROP_LABEL, dragKind, dragPlaced, dropped, showTarget } from './drops.js';
import { faceShown, paintFace } from './dial-face.js';
import { showMark } from './marks.js';

export const LONG_TOUCH_MS = 500;
// Pixels of wheel travel per notch, and lines per notch for wheels that count in lines.
const PIXELS_PER_TICK = 100;
const LINES_PER_TICK = 3;
// How far the dial's pointer turns per tick, in degrees.
const DEGREES_PER_TICK = 15;

const TRIGGERS = [['rotate', '↻'], ['push', '⏎'], ['touch', '☝'], ['longTouch', '☝…']];

export class DialsView {
  // `armedAction()` is the palette action waiting to be placed on a dial, if any; `onPlaced`,
  // `onReplacing` and `onInspect` as for the keys.
  constructor({ strip, dials }, { send, actionOf, onInspect, armedAction, onPlaced, onReplacing }) {
    this.strip = strip;
    this.row = dials;
    this.send = send;
    this.actionOf = actionOf;
    this.onInspect = onInspect;
    this.armedAction = armedAction;
    this.onPlaced = onPlaced;
    this.onReplacing = onReplacing;
    this.dials = new Map();  // context -> dial
    this.placed = [];        // dial index -> context of the dial there
    this.count = 0;
    this.turns = [];         // degrees each dial's pointer shows
    this.wheel = [];         // wheel travel not yet a whole tick, per dial
    this.shiftHeld = new Set();  // contexts pushed by Shift and the wheel
    document.addEventListener('keyup', (e) => { if (e.key === 'Shift') this.letGoShift(); });
    window.addEventListener('blur', () => this.letGoShift());
  }

  build(count, keys) {
    this.letGoShift();
    this.count = count;
    this.dials.clear();
    this.placed = Array(count).fill(null);
    this.turns = Array(count).fill(0);
    this.wheel = Array(count).fill(0);
    this.strip.hidden = this.row.hidden = count === 0;
    this.strip.replaceChildren();
    this.row.replaceChildren();
    this.segments = [];
    this.knobs = [];
    for (let i = 0; i < count; ++i) {
      const segment = this.segment(i);
      const slot = this.knobSlot(i);
      this.segments.push(segment);
      this.knobs.push(slot);
      this.strip.append(segment);
      this.row.append(slot);
    }
    for (const key of keys) if (key.controller === 'Encoder') this.update(key, { quiet: true });
    // The dials without an action show so too.
    for (let i = 0; i < count; ++i) if (this.placed[i] === null) this.paint(i);
  }

  // The dial at index `i`, if one is placed there.
  at(i) { return this.dials.get(this.placed[i]) ?? null; }

  // Shows `dial` as the simulator sent it; a dial that is new or came to another place flashes,
  // unless `quiet`. Of two dials that swap, the page hears of one after the other: the latest
  // news of a place holds it.
  update(dial, { quiet = false } = {}) {
    const old = this.dials.get(dial.context);
    this.dials.set(dial.context, dial);
    if (dial.column >= this.count) return;
    if (old && old.column !== dial.column && this.placed[old.column] === dial.context) {
      this.placed[old.column] = null;
    }
    this.placed[dial.column] = dial.context;
    if (old && old.column !== dial.column) this.paint(old.column);
    this.paint(dial.column);
    if (!quiet && (!old || old.column !== dial.column)) this.flash(dial.column);
  }

  remove(context) {
    const dial = this.dials.get(context);
    if (!dial) return;
    this.dials.delete(context);
    if (this.placed[dial.column] === context) this.placed[dial.column] = null;
    this.paint(dial.column);
  }

  flash(i) {
    for (const element of [this.segments[i], this.knobs[i]]) {
      element?.classList.remove('changed');
      void element?.offsetWidth;  // restarts the animation
      element?.classList.add('changed');
    }
  }

  // While an action waits to be placed on a dial, the empty dials ask for it.
  setPlacing(placing) {
    this.strip.classList.toggle('placing', placing);
    this.row.classList.toggle('placing', placing);
  }

  segment(i) {
    const segment = document.createElement('div');
    segment.className = 'segment';
    segment.dataset.dial = i;
    segment.innerHTML = `<div class="face"></div><div class="caption"></div>
      <div class="tools"><span class="handle" draggable="true" title="Drag to move the dial">⠿</span>
      <span><button type="button" class="inspect" title="Property inspector">⚙</button>
      <button type="button" class="remove" title="Remove the dial's action (Undo puts it back)">✕</button></span></div>`;
    const face = segment.querySelector('.face');
    let touch = null;  // {context, x, y, timer} while the pointer is down on the segment
    face.addEventListener('pointerdown', (e) => {
      const dial = this.at(i);
      if (e.button !== 0 || this.placeArmed(i) || !dial?.live) return;
      face.setPointerCapture(e.pointerId);
      const box = face.getBoundingClientRect();
      const x = Math.floor(((e.clientX - box.left) / box.width) * 200);
      const y = Math.floor(((e.clientY - box.top) / box.height) * 100);
      segment.classList.add('touched');
      segment.style.setProperty('--touch-x', `${x / 2}%`);
      segment.style.setProperty('--touch-y', `${y}%`);
      touch = { context: dial.context, x, y };
      touch.timer = setTimeout(() => {
        this.send({ type: 'touchTap', context: touch.context, x, y, hold: true });
        touch.timer = null;
        segment.classList.add('held');
      }, LONG_TOUCH_MS);
    });
    const end = (tapped) => {
      if (!touch) return;
      if (touch.timer !== null) {
        clearTimeout(touch.timer);
        if (tapped) this.send({ type: 'touchTap', context: touch.context, x: touch.x, y: touch.y, hold: false });
      }
      touch = null;
      segment.classList.remove('touched', 'held');
    };
    face.addEventListener('pointerup', () => end(true));
    face.addEventListener('pointercancel', () => end(false));
    this.editing(segment, i);
    return segment;
  }

  knobSlot(i) {
    const slot = document.createElement('div');
    slot.className = 'dial-slot';
    slot.dataset.dial = i;
    slot.innerHTML = `<button type="button" class="knob"><span class="pointer"></span></button>
      <div class="triggers"></div>`;
    const knob = slot.querySelector('.knob');
    const current = () => this.at(i);
    knob.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || this.placeArmed(i) || !current()?.live) return;
      knob.setPointerCapture(e.pointerId);
      this.push(i, true);
    });
    const release = () => this.push(i, false);
    knob.addEventListener('pointerup', release);
    knob.addEventListener('pointercancel', release);
    knob.addEventListener('wheel', (e) => {
      if (!current()?.live) return;
      e.preventDefault();
      // Shift turns some wheels sideways.
      const delta = e.deltaY !== 0 ? e.deltaY : e.deltaX;
      const per = e.deltaMode === WheelEvent.DOM_DELTA_LINE ? LINES_PER_TICK
        : e.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 1 : PIXELS_PER_TICK;
      this.wheel[i] -= delta / per;
      const ticks = Math.trunc(this.wheel[i]);
      if (ticks === 0) return;
      this.wheel[i] -= ticks;
      if (e.shiftKey && !this.shiftHeld.has(current().context)) {
        this.shiftHeld.add(current().context);
        this.push(i, true);
      }
      this.turn(i, ticks);
    }, { passive: false });
    knob.addEventListener('pointerleave', () => {
      const dial = current();
      if (dial && this.shiftHeld.delete(dial.context)) this.push(i, false);
    });
    knob.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 }[e.key];
      if (step && current()?.live) { e.preventDefault(); this.turn(i, step); }
      else if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) { e.preventDefault(); this.push(i, true); }
    });
    knob.addEventListener('keyup', (e) => {
      if (e.key === ' ' || e.key === 'Enter') { e.preventDefault(); release(); }
    });
    knob.addEventListener('blur', release);
    this.editing(slot, i);
    return slot;
  }

  // Drops, clicks while an action waits to be placed, and the segment's tools.
  editing(element, i) {
    const current = () => this.at(i);
    element.addEventListener('dragover', (e) => {
      const dragged = dragKind(e, 'Encoder');
      if (!dragged || (dragged === 'placed' && this.dragging === current()?.context)) return;
      e.preventDefault();
      const kind = current() ? 'key' : 'slot';
      showTarget(element, DROP_LABEL[kind][dragged], kind === 'key' && dragged === 'action');
    });
    element.addEventListener('dragleave', () => showTarget(element, null));
    element.addEventListener('drop', (e) => {
      e.preventDefault();
      showTarget(element, null);
      const { action, context } = dropped(e, 'Encoder');
      if (action) this.placeAction(action, i);
      else if (context && context !== current()?.context) this.send({ type: 'move', context, row: 0, column: i });
    });
    element.addEventListener('click', (e) => {
      if (e.target.closest('.tools')) return;
      if (this.placeArmed(i)) {
        this.placeAction(this.armedAction(), i);
        this.onPlaced();
      }
    });
    element.addEventListener('pointerenter', () => {
      if (this.armedAction()) showTarget(element, DROP_LABEL[current() ? 'key' : 'slot'].action, !!current());
    });
    element.addEventListener('pointerleave', () => showTarget(element, null));
    element.querySelector('.inspect')?.addEventListener('click', () => {
      if (current()) this.onInspect(current().context);
    });
    element.querySelector('.remove')?.addEventListener('click', () => {
      if (current()) this.send({ type: 'remove', context: current().context });
    });
    const handle = element.querySelector('.handle');
    handle?.addEventListener('dragstart', (e) => {
      const dial = current();
      if (!dial) { e.preventDefault(); return; }
      dragPlaced(e, 'Encoder', dial.context);
      this.dragging = dial.context;
    });
    handle?.addEventListener('dragend', () => { this.dragging = null; });
  }

  // Whether a click on dial `i` places the action waiting to be placed.
  placeArmed(i) { return this.armedAction() !== null && i < this.count; }

  placeAction(action, i) {
    const there = this.at(i);
    if (there) this.onReplacing?.(there, action);
    this.send({ type: 'place', action, controller: 'Encoder', row: 0, column: i, replace: !!there });
  }

  push(i, down) {
    const dial = this.at(i);
    const knob = this.knobs[i]?.querySelector('.knob');
    if (!dial || !knob || knob.classList.contains('pressed') === down) return;
    knob.classList.toggle('pressed', down);
    if (!down) this.shiftHeld.delete(dial.context);
    this.send({ type: down ? 'dialDown' : 'dialUp', context: dial.context });
  }

  turn(i, ticks) {
    const dial = this.at(i);
    if (!dial) return;
    this.turns[i] += ticks * DEGREES_PER_TICK;
    this.knobs[i].querySelector('.knob').style.setProperty('--turn', `${this.turns[i]}deg`);
    this.send({ type: 'dialRotate', context: dial.context, ticks });
  }

  letGoShift() {
    for (const context of [...this.shiftHeld]) {
      const dial = this.dials.get(context);
      if (dial) this.push(dial.column, false);
    }
    this.shiftHeld.clear();
  }

  paint(i) {
    const segment = this.segments?.[i];
    const slot = this.knobs?.[i];
    if (!segment || !slot) return;
    const dial = this.at(i);
    const action = dial ? this.actionOf(dial.action) : null;
    const name = action?.name ?? dial?.action ?? '';
    for (const element of [segment, slot]) {
      element.classList.toggle('empty', !dial);
      element.classList.toggle('idle', !!dial && !dial.live);
      if (dial) element.dataset.context = dial.context; else delete element.dataset.context;
    }
    const face = segment.querySelector('.face');
    const caption = segment.querySelector('.caption');
    const knob = slot.querySelector('.knob');
    knob.setAttribute('aria-label', dial ? `Dial ${i + 1}: ${name}` : `Empty dial ${i + 1}`);
    if (!dial) {
      face.replaceChildren();
      face.style.background = '';
      caption.textContent = '';
      slot.querySelector('.triggers').replaceChildren();
      segment.title = knob.title = `Empty dial ${i + 1}`;
      return;
    }
    if (dial.live) {
      caption.textContent = '';
      paintFace(face, dial.face);
    } else {
      face.replaceChildren();
      caption.textContent = `${name}: not a dial action of this plugin`;
    }
    const triggers = slot.querySelector('.triggers');
    const lines = TRIGGERS.filter(([member]) => dial.triggers?.[member])
      .map(([member, sign]) => {
        const line = document.createElement('span');
        line.dataset.trigger = member;
        line.textContent = `${sign} ${dial.triggers[member]}`;
        return line;
      });
    triggers.replaceChildren(...lines);
    const described = lines.map((line) => line.textContent).join('\n');
    knob.title = `${name}${described ? `\n${described}` : ''}\nWheel: turn (Shift: pushed) · click: push`;
    segment.title = `${name}\nClick: touch · hold: long touch`;
  }

  mark(context, kind) {
    const dial = this.dials.get(context);
    if (dial) showMark(this.segments[dial.column], kind);
  }

  setInspected(context) {
    for (const [i, segment] of (this.segments ?? []).entries()) {
      const inspected = this.at(i)?.context === context && context !== null;
      segment.classList.toggle('inspected', inspected);
      this.knobs[i].classList.toggle('inspected', inspected);
    }
  }

  // Whether every dial's face shows its pictures, loaded.
  facesShown() {
    return (this.segments ?? []).every((segment) => faceShown(segment.querySelector('.face')));
  }
}
