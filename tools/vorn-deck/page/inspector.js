// The side panel that shows a key's property inspector: the page the manifest names, loaded
// from the plugin folder in a frame and connected to the host port as the host connects it.
export class InspectorPanel {
  constructor({ body, title, close, send, config, onChange }) {
    this.body = body;
    this.title = title;
    this.closeButton = close;
    this.send = send;
    this.config = config;
    this.onChange = onChange;
    this.context = null;
    close.addEventListener('click', () => this.close());
  }

  open(context) {
    this.send({ type: 'openInspector', context });
  }

  // The host's answer to `open`: the page to load and the arguments to connect it with.
  show(message, actionName) {
    this.context = message.context;
    this.title.textContent = actionName;
    this.closeButton.hidden = false;
    this.onChange(this.context);
    if (!message.path) {
      this.body.innerHTML = '<p class="muted">This action has no property inspector.</p>';
      return;
    }
    const frame = document.createElement('iframe');
    frame.title = `Property inspector: ${actionName}`;
    frame.dataset.context = message.context;
    frame.addEventListener('load', () => {
      const connect = frame.contentWindow?.connectElgatoStreamDeckSocket;
      if (typeof connect !== 'function') {
        this.body.insertAdjacentHTML('beforeend',
          '<p class="muted">The page has no connectElgatoStreamDeckSocket function.</p>');
        return;
      }
      // The host passes all five as strings; info and actionInfo as JSON text.
      connect.call(frame.contentWindow, String(this.config().hostPort), message.uuid, message.event,
        message.info, message.actionInfo);
      // The panel grows with the page inside it.
      const body = frame.contentDocument?.body;
      if (body) {
        const fit = () => { frame.style.height = `${Math.min(body.scrollHeight + 8, 640)}px`; };
        new ResizeObserver(fit).observe(body);
        fit();
      }
    }, { once: true });
    frame.src = `/plugin/${message.path}`;
    this.body.replaceChildren(frame);
  }

  close() {
    if (!this.context) return;
    this.send({ type: 'closeInspector', context: this.context });
    this.closed(this.context);
  }

  // The inspector went away (closed here, its key removed, or another one opened).
  closed(context) {
    if (context !== this.context) return;
    this.context = null;
    this.title.textContent = '';
    this.closeButton.hidden = true;
    this.body.innerHTML = '<p class="muted">Choose ⚙ on a key to show its inspector here.</p>';
    this.onChange(null);
  }
}
