// The actions of the plugin's manifest, to place on the deck by dragging or by a click on the
// action and then on a key. `onPlacing(action)` hears of the action waiting to be placed (armed
// by a click, or being dragged), and of none (null).
export class Palette {
  constructor(root, { onPlacing } = {}) {
    this.root = root;
    this.armed = null;
    this.dragged = null;
    this.onPlacing = onPlacing ?? (() => {});
  }

  build(actions) {
    this.root.replaceChildren();
    for (const action of actions) {
      const item = document.createElement('li');
      item.draggable = true;
      item.dataset.action = action.uuid;
      item.title = action.tooltip || action.uuid;
      item.setAttribute('role', 'button');
      item.tabIndex = 0;
      const icon = action.icon ? `<img alt="" src="/plugin/${action.icon}">` : '';
      item.innerHTML = `${icon}<span></span>`;
      item.querySelector('span').textContent = action.name;
      item.addEventListener('dragstart', (e) => {
        e.dataTransfer.setData('application/x-vorn-action', action.uuid);
        e.dataTransfer.effectAllowed = 'copy';
        this.dragged = action.uuid;
        this.tell();
      });
      item.addEventListener('dragend', () => {
        this.dragged = null;
        this.tell();
      });
      const toggle = () => this.arm(this.armed === action.uuid ? null : action.uuid);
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
