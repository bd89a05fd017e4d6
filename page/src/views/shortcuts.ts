/**
 * The window's keyboard shortcuts: Ctrl (or Command) with S saves the week, Z undoes, and
 * Shift+Z or Y redoes. They work whatever has the focus, text fields and dialogs included, once
 * start-up has finished and while no week is loading. A key press that runs one of them is not
 * passed on, so neither the web view's own saving nor a text field's own undo happens.
 */
import { pendingEdits, useAppStore } from '../store';

function handleShortcut(event: KeyboardEvent): void {
  if (!(event.ctrlKey || event.metaKey)) return;
  // The undo and redo counts, and what a save sends, include the key typed just before.
  pendingEdits.flushAll();
  const state = useAppStore.getState();
  if (!state.hasInitialized || state.isLoading) return;
  const key = event.key.toLowerCase();
  let run: (() => unknown) | null = null;
  if (key === 's') run = state.saveCurrentWeek;
  else if (key === 'z' && !event.shiftKey) run = state.undoStack.length > 0 ? state.undo : null;
  else if ((key === 'z' && event.shiftKey) || key === 'y') run = state.redoStack.length > 0 ? state.redo : null;
  if (!run) return;
  event.preventDefault();
  event.stopPropagation();
  void run();
}

/** Listens on the window in the capture phase, so a view that stops the event cannot hide it. */
export function installShortcuts(target: Window = window): () => void {
  target.addEventListener('keydown', handleShortcut, { capture: true });
  return () => target.removeEventListener('keydown', handleShortcut, { capture: true });
}
