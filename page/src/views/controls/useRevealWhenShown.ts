import { useEffect, useRef } from 'react';

/**
 * A ref for a note that appears in a scrolling panel: each time `shown` turns to a new value
 * that is not empty (the note's text, or true), the note is scrolled into the panel's view,
 * so feedback that lands above or below the visible part of the panel is seen.
 */
export function useRevealWhenShown<T extends HTMLElement>(shown: string | boolean) {
  const note = useRef<T>(null);
  useEffect(() => {
    if (shown) note.current?.scrollIntoView({ block: 'nearest' });
  }, [shown]);
  return note;
}
