// The host's OK and alert marks: a short overlay over a key or a dial's segment of the strip.

const OK_MARK = `<svg viewBox="0 0 64 64" aria-label="OK"><circle cx="32" cy="32" r="28" fill="#2bb24c"/>
  <path d="M18 33 l9 9 l19 -20" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
const ALERT_MARK = `<svg viewBox="0 0 64 64" aria-label="alert"><path d="M32 6 L60 56 H4 Z" fill="#f5c518" stroke="#1a1a1a" stroke-width="2" stroke-linejoin="round"/>
  <rect x="29" y="22" width="6" height="20" rx="2" fill="#1a1a1a"/><circle cx="32" cy="49" r="3.5" fill="#1a1a1a"/></svg>`;

// Shows the mark of `kind` ('ok' or 'alert') over `element` until its animation ends.
export function showMark(element, kind) {
  element.querySelector(':scope > .mark')?.remove();
  const mark = document.createElement('div');
  mark.className = `mark ${kind}`;
  mark.innerHTML = kind === 'ok' ? OK_MARK : ALERT_MARK;
  mark.addEventListener('animationend', () => mark.remove());
  element.append(mark);
}
