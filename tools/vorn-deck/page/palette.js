// The actions of the plugin's manifest, to place on the deck by dragging or by a click on the
// action and then on a key or dial. `onPlacing(action)` hears of the action waiting to be placed
// (armed by a click, or being dragged), and of none (null). Actions that go on dials carry a
// dial symbol; on a device without dials those that go only on dials cannot be placed.
import { dragAction } from './drops.js';

export class Palette {
  constructor(root, { onPlacing } = {}) {
    this.root = root;
    this.armed = null;
    this.dragged = null;
    this.onPlacing = onPlacing ?? (() => {});
  }

  build(actions, dials) {
    this.root.replaceChildren();
    for (const action of actions) {
      const controllers = action.controllers ?? ['Keypad'];
      const placeable = controllers.includes('Keypad') || (dials > 0 && controllers.includes('Encoder'));
      const item = document.createElement('li');
      item.draggable = placeable;
      item.dataset.action = action.uuid;
      item.classList.toggle('unplaceable', !placeable);
      const where = controllers.includes('Encoder')
        ? (controllers.includes('Keypad') ? 'on keys and dials' : 'on dials only') : '';
      item.title = [action.tooltip || action.uuid, where && `Goes ${where}`,
        placeable ? '' : 'Choose a device with dials to place it'].filter(Boolean).join('\n');
      item.setAttribute('role', 'button');
      item.tabIndex = 0;
      const icon = action.icon ? `<img alt="" src="/plugin/${action.icon}">` : '';
      const dial = controllers.includes('Encoder') ? '<b class="dial-mark" aria-label="goes on dials">◎</b>' : '';
      item.innerHTML = `${icon}<span></span>${dial}`;
      item.querySelector('span').textContent = action.name;
      item.addEventListener('dragstart', (e) => {
        dragAction(e, action);
        this.dragged = action.uuid;
        this.tell();
      });
      item.addEventListener('dragend', () => {
        this.dragged = null;
        this.tell();
      });
      const toggle = () => {
        if (placeable) this.arm(this.armed === action.uuid ? null : action.uuid);
      };
      item.addEventListener('click', toggle);
      item.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); toggle(); }
      });
      this.root.append(item);
    }
  }

  arm(uuid) {
    this.armed = uuid;
    for (const item of this.root.children) item.classList.toggle('armed', item.dataset.action === uuid);
    this.tell();
  }

  tell() { this.onPlacing(this.dragged ?? this.armed); }
}
