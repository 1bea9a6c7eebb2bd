// The actions of the plugin's manifest, to place on the deck by dragging or by a click on the
// action and then on an empty key.
export class Palette {
  constructor(root) {
    this.root = root;
    this.armed = null;
  }

  build(actions) {
    this.root.replaceChildren();
    for (const action of actions) {
      const item = document.createElement('li');
      item.draggable = true;
      item.dataset.action = action.uuid;
      item.title = action.tooltip || action.uuid;
      const icon = action.icon ? `<img alt="" src="/plugin/${action.icon}">` : '';
      item.innerHTML = `${icon}<span></span>`;
      item.querySelector('span').textContent = action.name;
      item.addEventListener('dragstart', (e) => {
        e.dataTransfer.setData('application/x-vorn-action', action.uuid);
        e.dataTransfer.effectAllowed = 'copy';
      });
      item.addEventListener('click', () => this.arm(this.armed === action.uuid ? null : action.uuid));
      this.root.append(item);
    }
  }

  arm(uuid) {
    this.armed = uuid;
    for (const item of this.root.children) item.classList.toggle('armed', item.dataset.action === uuid);
  }
}
