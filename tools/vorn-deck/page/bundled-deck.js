// "Load bundled deck" in the page bar: the simulator shows the plugin's ready-made deck for the
// device shown (the plugin's bundled profile for its type) in place of the device's own keys and
// dials. The note under the deck tells what came and offers Undo, which puts them back. The
// plugin's switchToProfile (a settings page's "Set up my Vorn deck") does the same.
export class BundledDeck {
  constructor(button, { send, note, showDevice }) {
    this.send = send;
    this.note = note;
    this.showDevice = showDevice;
    button.addEventListener('click', () => send({ type: 'loadBundledDeck' }));
  }

  // The device's deck as the simulator replaced it or put it back.
  shown(message) {
    this.showDevice(message);
    this.note.show(message.text,
      message.undo ? { undo: () => this.send({ type: 'undoBundledDeck' }) } : {});
  }
}
