import { useEffect, type RefObject } from 'react';

/**
 * While `open`, a mouse press outside `box` and the Escape key call `close`. The listeners
 * exist only while the pop-over is open.
 */
export function usePopoverDismiss(open: boolean, box: RefObject<HTMLElement>, close: () => void): void {
  useEffect(() => {
    if (!open) return undefined;
    const onPointer = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, box, close]);
}
