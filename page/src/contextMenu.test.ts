import { describe, expect, it } from 'vitest';
import { suppressContextMenu } from './contextMenu';

function rightClick(target: EventTarget): boolean {
  // dispatchEvent answers false when a listener cancelled the default action.
  return target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));
}

describe('suppressContextMenu', () => {
  it('cancels the menu everywhere, text fields included, until it is removed', () => {
    document.body.innerHTML = `
      <div id="grid"><input id="cell" /></div>
      <textarea id="notes"></textarea>
      <div role="dialog"><button id="ok">OK</button></div>
      <div id="stubborn"></div>`;
    // A view that stops the event on its way up must not bring the menu back.
    document.getElementById('stubborn')!.addEventListener('contextmenu', (event) => event.stopPropagation());

    const targets = ['grid', 'cell', 'notes', 'ok', 'stubborn'].map((id) => document.getElementById(id)!);
    const remove = suppressContextMenu(document);
    for (const target of [...targets, document.body]) expect(rightClick(target), (target as Element).id || 'body').toBe(false);

    remove();
    for (const target of targets) expect(rightClick(target)).toBe(true);
  });
});
