// What dragging carries between the palette, the keys and the dials, and what a drop does.
// A palette action's drag also says where it may go (keys, dials or both), because a drag's
// data can be read only on the drop while its types can be read all along.

export const ACTION_DRAG = 'application/x-vorn-action';
export const KEY_DRAG = 'application/x-vorn-key';
export const DIAL_DRAG = 'application/x-vorn-dial';
const GOES_ON = { Keypad: 'application/x-vorn-on-keys', Encoder: 'application/x-vorn-on-dials' };
const PLACED_DRAG = { Keypad: KEY_DRAG, Encoder: DIAL_DRAG };

// Starts the drag of a palette action with its controllers ("Keypad", "Encoder").
export function dragAction(e, action) {
  e.dataTransfer.setData(ACTION_DRAG, action.uuid);
  for (const controller of action.controllers ?? ['Keypad']) {
    if (GOES_ON[controller]) e.dataTransfer.setData(GOES_ON[controller], '1');
  }
  e.dataTransfer.effectAllowed = 'copy';
}

// Starts the drag of a placed key or dial of `controller`.
export function dragPlaced(e, controller, context) {
  e.dataTransfer.setData(PLACED_DRAG[controller], context);
  e.dataTransfer.effectAllowed = 'move';
}

// What is dragged over a place of `controller`: 'action' (a palette action that goes there),
// 'placed' (a key or dial of that controller) or null (nothing it takes).
export function dragKind(e, controller) {
  const types = e.dataTransfer.types;
  if (types.includes(ACTION_DRAG)) return types.includes(GOES_ON[controller]) ? 'action' : null;
  return types.includes(PLACED_DRAG[controller]) ? 'placed' : null;
}

// The palette action or the context of the key or dial dropped.
export function dropped(e, controller) {
  return { action: e.dataTransfer.getData(ACTION_DRAG), context: e.dataTransfer.getData(PLACED_DRAG[controller]) };
}

// What a drop does, written on the key, dial or empty place under the pointer.
export const DROP_LABEL = {
  slot: { action: 'Place here', placed: 'Move here' },
  key: { action: 'Replace', placed: 'Swap' },
};

// Shows (or with `label` null, hides) what a drop onto `element` would do.
export function showTarget(element, label, replacing = false) {
  element.classList.toggle('target', label !== null);
  element.classList.toggle('replace', label !== null && replacing);
  if (label === null) delete element.dataset.drop; else element.dataset.drop = label;
}
