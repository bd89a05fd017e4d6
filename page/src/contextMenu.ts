/**
 * Keeps the web view's own context menu closed everywhere in the page: grid, text fields
 * and dialogs. The listener runs in the capture phase on the document, so a view that
 * stops the event's propagation cannot bring the menu back.
 */
export function suppressContextMenu(target: Document = document): () => void {
  const cancel = (event: Event) => event.preventDefault();
  target.addEventListener('contextmenu', cancel, { capture: true });
  return () => target.removeEventListener('contextmenu', cancel, { capture: true });
}
