import { memo, useRef, useState, type KeyboardEvent } from 'react';
import { filterHoursInput, settleHoursText } from './hoursInput';

export interface HoursCellProps {
  /** The grid's address of this cell, "{row}-{column}". */
  cellId: string;
  /** The day text held in the store. */
  value: string;
  onChange: (text: string) => void;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
  compactView: boolean;
}

/**
 * The text field of one day of one grid row. It lets only the characters of an hours text
 * through while the user types, and settles the text when the user leaves the field. It is
 * drawn again only when one of its inputs changes, so typing in one cell leaves the row's
 * other cells alone.
 */
export const HoursCell = memo(function HoursCell({ cellId, value, onChange, onKeyDown, compactView }: HoursCellProps) {
  const [shown, setShown] = useState(value);
  const [lastValue, setLastValue] = useState(value);
  const focusText = useRef(value);

  // A new value from the store (a week load, an undo, the settled text) replaces what is
  // shown; adjusting during render avoids painting the stale text first.
  let text = shown;
  if (value !== lastValue) {
    setLastValue(value);
    setShown(value);
    text = value;
  }

  // The field's box has the field's own fixed height and clips, so the browser lays out what
  // changes inside it (the text, and the placeholder that comes and goes as the field fills or
  // empties) on its own, without laying out the whole table again.
  return (
    <div className={`w-full overflow-hidden ${compactView ? 'h-6' : 'h-9'}`}>
      <input
        type="text"
        data-grid-cell={cellId}
        placeholder="0"
        value={text}
        onFocus={() => {
          focusText.current = text;
        }}
        onChange={(event) => {
          const filtered = filterHoursInput(event.target.value);
          setShown(filtered);
          onChange(filtered);
        }}
        onBlur={() => {
          const settled = settleHoursText(text, focusText.current);
          setShown(settled);
          onChange(settled);
        }}
        onKeyDown={onKeyDown}
        className={`block h-full w-full bg-transparent px-1 text-center text-sm tabular-nums text-zinc-900 placeholder:text-zinc-300 focus:bg-zinc-100 focus:outline-none focus:ring-1 focus:ring-inset focus:ring-zinc-800 ${
          compactView ? 'py-0.5' : 'py-2'
        }`}
      />
    </div>
  );
});
