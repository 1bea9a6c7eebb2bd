// The log: the plugin's standard output and error, the host's notes, logMessage and openUrl,
// and the icon host's requests.
const KEPT = 400;

export class LogView {
  constructor(root) { this.root = root; }

  add({ source, text }) {
    const line = document.createElement('li');
    line.className = source;
    const tag = document.createElement('span');
    tag.className = 'source';
    tag.textContent = source;
    line.append(tag, document.createTextNode(` ${text}`));
    const atBottom = this.root.scrollTop + this.root.clientHeight >= this.root.scrollHeight - 4;
    this.root.append(line);
    while (this.root.children.length > KEPT) this.root.firstElementChild.remove();
    if (atBottom) this.root.scrollTop = this.root.scrollHeight;
  }

  lines() { return [...this.root.children].map((li) => li.textContent); }
}
