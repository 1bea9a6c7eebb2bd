// The line under the deck that tells what an edit did: a key removed or replaced (with Undo,
// which asks the simulator to put it back, also with Ctrl+Z), a key put back, or why an edit
// could not be done. It stays until the next edit or ✕, and sits in the page's flow, so it
// never covers a key.
export class EditNote {
  constructor(root, { onUndo }) {
    this.root = root;
    this.text = root.querySelector('.text');
    this.undoButton = root.querySelector('.undo');
    this.onUndo = onUndo;
    this.undoable = null;  // the context of the key Undo puts back
    this.undoButton.addEventListener('click', () => this.undo());
    root.querySelector('.dismiss').addEventListener('click', () => this.hide());
  }

  // Shows `text`; with `undoable`, the context of a removed key, Undo puts that key back.
  show(text, { undoable = null } = {}) {
    this.text.textContent = text;
    this.undoable = undoable;
    this.undoButton.hidden = undoable === null;
    this.root.hidden = false;
  }

  hide() {
    this.undoable = null;
    this.root.hidden = true;
  }

  // Puts back the key last removed, if the note still offers it.
  undo() {
    if (this.undoable === null) return false;
    this.onUndo(this.undoable);
    this.undoButton.hidden = true;
    this.undoable = null;
    return true;
  }
}
