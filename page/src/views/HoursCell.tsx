import { memo, useEffect, useLayoutEffect, useReducer, useRef, type KeyboardEvent } from 'react';
import { pendingEdits } from '../store';
import { filterHoursInput, settleHoursText } from './hoursInput';

export interface HoursCellProps {
  /** The grid's address of this cell, "{row}-{column}". */
  cellId: string;
  /** The day text held in the store. */
  value: string;
  /** Hands a text to the store; the cell calls it after the frame that shows the text. */
  onChange: (text: string) => void;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
  compactView: boolean;
}

/**
 * The text field of one day of one grid row. It lets only the characters of an hours text
 * through while the user types, and settles the text when the user leaves the field.
 *
 * While the user types, the field itself holds the text: a key is shown by the browser as in
 * any text field, filtered in place, and handed to the store (`pendingEdits`) in a task after
 * the frame that shows it, so the key is painted without waiting for the store and for
 * everything that the new hours change (row and week totals, burn cards, the unsaved state).
 * Every store action hands the waiting texts over before it reads or replaces the rows.
 *
 * The cell remembers the text the store holds as far as it knows: the last one it handed over
 * or was drawn with. Each time it is drawn, a `value` equal to it is the cell's own text coming
 * back, or no change, and leaves the field alone, even when the user has typed further since;
 * any other `value` (a week load, an undo, a row moving into this place) was written by someone
 * else and replaces the field's text before the frame is painted, and a text of the cell that
 * still waited gives way to it. A hand-over draws the cell once more: an action that takes the
 * cell's text and at once puts back the one before it (an undo of a key that was still waiting)
 * leaves `value` as it was drawn, and only that drawing shows the field the store's text again.
 */
export const HoursCell = memo(function HoursCell({ cellId, value, onChange, onKeyDown, compactView }: HoursCellProps) {
  const field = useRef<HTMLInputElement>(null);
  const known = useRef(value);
  // Every text the field has shown since the last hand-over, in order: each reaches the store as
  // an edit of its own (an undo step each), however many keys came within one frame.
  const waiting = useRef<string[]>([]);
  const focusText = useRef(value);
  const [, drawAgain] = useReducer((n: number) => n + 1, 0);

  useLayoutEffect(() => {
    if (value === known.current) return;
    known.current = value;
    waiting.current = [];
    pendingEdits.drop(cellId);
    if (field.current && field.current.value !== value) field.current.value = value;
  });

  // A cell that goes away (its row scrolled out of the drawn ones, the grid replaced by the
  // loading text) hands over what it still holds.
  useEffect(() => () => pendingEdits.flush(cellId), [cellId]);

  const handOver = (text: string) => {
    waiting.current.push(text);
    pendingEdits.defer(cellId, () => {
      const texts = waiting.current;
      waiting.current = [];
      for (const each of texts) {
        known.current = each;
        onChange(each);
      }
      drawAgain();
    });
  };

  // The field's box has the field's own fixed height and clips, so the browser lays out what
  // changes inside it (the text, and the placeholder that comes and goes as the field fills or
  // empties) on its own, without laying out the whole table again.
  return (
    <div className={`w-full overflow-hidden ${compactView ? 'h-6' : 'h-9'}`}>
      <input
        ref={field}
        type="text"
        data-grid-cell={cellId}
        placeholder="0"
        defaultValue={value}
        onFocus={(event) => {
          focusText.current = event.currentTarget.value;
        }}
        onChange={(event) => {
          const input = event.currentTarget;
          const typed = input.value;
          const filtered = filterHoursInput(typed);
          if (filtered !== typed) {
            // A refused character leaves the caret where it was before the key.
            const caret = Math.max(0, (input.selectionStart ?? typed.length) - (typed.length - filtered.length));
            input.value = filtered;
            input.setSelectionRange(caret, caret);
          }
          handOver(filtered);
        }}
        onBlur={(event) => {
          // Keys that have not reached the store yet get there first, so the tidy-up of the
          // text stays an undo step of its own however fast the user left the field.
          pendingEdits.flush(cellId);
          const input = event.currentTarget;
          const settled = settleHoursText(input.value, focusText.current);
          if (settled !== input.value) input.value = settled;
          handOver(settled);
        }}
        onKeyDown={onKeyDown}
        className={`block h-full w-full bg-transparent px-1 text-center text-sm tabular-nums text-zinc-900 placeholder:text-zinc-300 focus:bg-zinc-100 focus:outline-none focus:ring-1 focus:ring-inset focus:ring-zinc-800 ${
          compactView ? 'py-0.5' : 'py-2'
        }`}
      />
    </div>
  );
});
