// A dial's segment of the touch strip: the items of its layout on the 200 × 100 canvas, drawn as
// the simulator sends them (each item with what the plugin set merged over the layout's own).
// Rects and sizes are canvas pixels; the segment is a CSS size container, so 1 canvas pixel is
// 0.5cqw at any size and pixel density.
import { showFace, sourceOf } from './deck-view.js';

const WIDTH = 200;
const HEIGHT = 100;
const px = (n) => `calc(${Number(n) || 0} * 100cqw / ${WIDTH})`;

// The bar's colours and border where the plugin and the layout give none.
const BAR = { bar_bg_c: '#3c3c3c', bar_fill_c: '#ffffff', bar_border_c: '#ffffff', border_w: 2 };
const GBAR = { bar_h: 10, bar_fill_c: '0:#e03030,0.5:#f0d020,1:#30c060', bar_border_c: '#ffffff' };

// A colour or a picture as the background of an item or segment.
function backgroundOf(value) {
  if (typeof value !== 'string' || value === '') return '';
  if (/^(#|rgb|hsl|[a-z]+$)/i.test(value)) return value;
  return `center / cover no-repeat url("${sourceOf(value)}")`;
}

// "0:#ff0000,0.5:yellow,1:#00ff00" as a CSS gradient from left to right; a plain colour as one.
export function gradientOf(stops) {
  const parts = String(stops).split(',').map((stop) => {
    const at = stop.indexOf(':');
    if (at < 0) return stop.trim();
    return `${stop.slice(at + 1).trim()} ${Number(stop.slice(0, at)) * 100}%`;
  });
  return parts.length > 1 ? `linear-gradient(to right, ${parts.join(', ')})` : parts[0];
}

// How far `value` lies in `range` ({min, max}, 0 to 100 by default), from 0 to 1.
export function fractionOf(value, range) {
  const min = Number(range?.min ?? 0);
  const max = Number(range?.max ?? 100);
  if (!(max > min)) return 0;
  return Math.min(1, Math.max(0, (Number(value) - min) / (max - min)));
}

function textItem(element, item) {
  element.classList.add('text-item');
  element.style.justifyContent = { left: 'flex-start', right: 'flex-end' }[item.alignment] ?? 'center';
  element.style.textAlign = item.alignment ?? 'center';
  element.style.color = item.color ?? '#ffffff';
  element.style.fontSize = px(item.font?.size ?? 16);
  element.style.fontWeight = item.font?.weight ?? 400;
  const overflow = item['text-overflow'] ?? 'ellipsis';
  element.dataset.overflow = overflow;
  const span = document.createElement('span');
  span.textContent = item.value == null ? '' : String(item.value);
  element.replaceChildren(span);
}

function pixmapItem(element, item) {
  element.classList.add('pixmap-item');
  let image = element.querySelector('img');
  if (!image) {
    image = document.createElement('img');
    image.alt = '';
    image.draggable = false;
    element.replaceChildren(image);
  }
  showFace(image, typeof item.value === 'string' && item.value !== '' ? sourceOf(item.value) : '');
  image.hidden = !image.dataset.wanted;
}

// Subtypes 2 (trapezoid) and 4 (groove) have their own shape; the others are drawn as the plain
// bar.
function barItem(element, item) {
  const bar = { ...BAR, ...item };
  element.classList.add('bar-item');
  element.dataset.subtype = String(bar.subtype ?? 0);
  element.style.background = bar.bar_bg_c;
  element.style.border = `${px(bar.border_w)} solid ${bar.bar_border_c}`;
  const fill = document.createElement('div');
  fill.className = 'fill';
  fill.style.background = bar.bar_fill_c;
  fill.style.width = `${fractionOf(bar.value ?? 0, bar.range) * 100}%`;
  element.replaceChildren(fill);
}

// A gradient bar of bar_h canvas pixels at the top of its rect, and a triangle under it at the
// value.
function gbarItem(element, item) {
  const bar = { ...GBAR, ...item };
  element.classList.add('gbar-item');
  const strip = document.createElement('div');
  strip.className = 'gradient';
  strip.style.height = px(bar.bar_h);
  strip.style.background = gradientOf(bar.bar_fill_c);
  const marker = document.createElement('div');
  marker.className = 'marker';
  marker.style.left = `${fractionOf(bar.value ?? 0, bar.range) * 100}%`;
  marker.style.top = px(bar.bar_h);
  marker.style.borderBottomColor = bar.bar_border_c;
  marker.style.borderWidth = `0 ${px(5)} ${px(8)}`;
  element.replaceChildren(strip, marker);
}

const DRAW = { text: textItem, pixmap: pixmapItem, bar: barItem, gbar: gbarItem };

// Paints `face` ({layout, error, background, items}) into `root`, keeping the elements of items
// that are still there so that pictures do not load again.
export function paintFace(root, face) {
  root.style.background = backgroundOf(face?.background ? `/plugin/${face.background}` : '');
  const problem = root.querySelector(':scope > .face-error');
  if (face?.error) {
    root.querySelectorAll(':scope > .item').forEach((element) => element.remove());
    const note = problem ?? document.createElement('div');
    note.className = 'face-error';
    note.textContent = `layout ${face.layout}: ${face.error}`;
    if (!problem) root.append(note);
    return;
  }
  problem?.remove();
  const items = face?.items ?? [];
  const keep = new Set(items.map((item) => `${item.key}:${item.type}`));
  const existing = new Map();
  for (const element of root.querySelectorAll(':scope > .item')) {
    if (keep.has(element.dataset.item)) existing.set(element.dataset.item, element);
    else element.remove();
  }
  for (const item of items) {
    const id = `${item.key}:${item.type}`;
    let element = existing.get(id);
    if (!element) {
      element = document.createElement('div');
      element.dataset.item = id;
      root.append(element);
    }
    const [x, y, w, h] = Array.isArray(item.rect) ? item.rect : [0, 0, WIDTH, HEIGHT];
    element.className = 'item';
    element.dataset.key = item.key;
    element.style.cssText = '';
    Object.assign(element.style, {
      left: `${(x / WIDTH) * 100}%`, top: `${(y / HEIGHT) * 100}%`,
      width: `${(w / WIDTH) * 100}%`, height: `${(h / HEIGHT) * 100}%`,
      zIndex: String(Number(item.zOrder) || 0),
      opacity: item.opacity == null ? '' : String(item.opacity),
      display: item.enabled === false ? 'none' : '',
    });
    DRAW[item.type]?.(element, item);
    const background = backgroundOf(item.background);
    if (background && item.type !== 'bar') element.style.background = background;
  }
}

// Whether every picture of the face has loaded.
export function faceShown(root) {
  return [...root.querySelectorAll('.item img')]
    .every((image) => !image.dataset.wanted || (image.getAttribute('src') === image.dataset.wanted && image.complete));
}
