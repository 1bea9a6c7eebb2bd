// The line under the deck that tells what an edit did: a key removed or replaced (with Undo,
// which asks the simulator to put it back, also with Ctrl+Z), a key put back, the bundled deck
// loaded (Undo puts the device's own keys back), or why an edit could not be done. It stays until the next edit or ✕, and sits in the page's flow, so it
// never covers a key.
export class EditNote {
  constructor(root, { onUndo }) {
    this.root = root;
    this.text = root.querySelector('.text');
    this.undoButton = root.querySelector('.undo');
    this.onUndo = onUndo;
    this.pending = null;  // what Undo does, while the note offers it
    this.undoButton.addEventListener('click', () => this.undo());
    root.querySelector('.dismiss').addEventListener('click', () => this.hide());
  }

  // Shows `text`; with `undoable`, the context of a removed key, Undo puts that key back; with
  // `undo`, Undo calls it instead.
  show(text, { undoable = null, undo = null } = {}) {
    this.text.textContent = text;
    this.pending = undo ?? (undoable === null ? null : () => this.onUndo(undoable));
    this.undoButton.hidden = this.pending === null;
    this.root.hidden = false;
  }

  hide() {
    this.pending = null;
    this.root.hidden = true;
  }

  // Undoes what the note tells of, if it still offers it.
  undo() {
    if (this.pending === null) return false;
    const pending = this.pending;
    this.undoButton.hidden = true;
    this.pending = null;
    pending();
    return true;
  }
}
