import { useCallback, useEffect, useRef, useState } from 'react';
import { formatMonthLabel } from '../../lib/dates';
import { usePopoverDismiss } from './usePopoverDismiss';
import { calendarCells, formatSentDate, pickerSelectedDate, shiftYearMonth, weekdayNames } from '../../lib/sentDates';

/** Room the pop-over needs below the control, and the depth from the top above which it never opens upward. */
const roomBelowPx = 300;
const minTopForUpwardPx = 320;

/** True when the pop-over opens above the control measured in `box`, in a window `windowHeight` high. */
export function opensUpward(box: { top: number; bottom: number }, windowHeight: number): boolean {
  return box.bottom + roomBelowPx > windowHeight && box.top > minTopForUpwardPx;
}

/** A button showing a date that opens a month calendar to choose another. */
export function SentDatePicker({
  value,
  onChange,
  disabled,
  dateFormat,
  weekStartDay,
}: {
  value: string;
  onChange: (date: string) => void;
  disabled: boolean;
  dateFormat: string;
  weekStartDay: number;
}) {
  const [open, setOpen] = useState(false);
  const [visibleMonth, setVisibleMonth] = useState(value.slice(0, 7));
  const [upward, setUpward] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);

  useEffect(() => setVisibleMonth(value.slice(0, 7)), [value]);

  const close = useCallback(() => setOpen(false), []);
  usePopoverDismiss(open, boxRef, close);

  const toggle = () => {
    if (disabled) return;
    if (!open && boxRef.current) setUpward(opensUpward(boxRef.current.getBoundingClientRect(), window.innerHeight));
    setOpen(!open);
  };

  const selected = pickerSelectedDate(value);
  const cells = calendarCells(visibleMonth, weekStartDay);

  return (
    <div ref={boxRef} className="relative inline-block">
      <button
        type="button"
        title="Sent date"
        disabled={disabled}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={toggle}
        className={`w-[8.75rem] rounded-md border px-2 py-1 text-left text-sm tabular-nums ${
          disabled
            ? 'cursor-not-allowed border-slate-200 bg-slate-100 text-slate-400'
            : 'border-slate-300 bg-white text-slate-800 hover:border-slate-400'
        }`}
      >
        {formatSentDate(value, dateFormat)}
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Choose sent date"
          data-direction={upward ? 'up' : 'down'}
          className={`absolute right-0 z-40 w-64 rounded-lg border border-slate-200 bg-white p-3 shadow-xl ${
            upward ? 'bottom-full mb-1.5' : 'top-full mt-1.5'
          }`}
        >
          <div className="mb-2 flex items-center justify-between gap-2">
            <button
              type="button"
              className="rounded px-2 py-1 text-xs text-slate-600 hover:bg-slate-100"
              onClick={() => setVisibleMonth(shiftYearMonth(visibleMonth, -1))}
            >
              Prev
            </button>
            <span className="text-sm font-bold text-slate-900">
              {cells.length > 0 ? formatMonthLabel(`${visibleMonth}-01`, dateFormat) : visibleMonth}
            </span>
            <button
              type="button"
              className="rounded px-2 py-1 text-xs text-slate-600 hover:bg-slate-100"
              onClick={() => setVisibleMonth(shiftYearMonth(visibleMonth, 1))}
            >
              Next
            </button>
          </div>
          <div className="grid grid-cols-7 gap-1 text-center text-[10px] font-bold uppercase text-slate-400">
            {weekdayNames(dateFormat, weekStartDay).map((name, index) => (
              <span key={index}>{name}</span>
            ))}
          </div>
          <div className="mt-1 grid grid-cols-7 gap-1">
            {cells.map((date, index) =>
              date === '' ? (
                <span key={`blank-${index}`} />
              ) : (
                <button
                  key={date}
                  type="button"
                  aria-pressed={date === selected}
                  aria-label={date}
                  onClick={() => {
                    onChange(date);
                    setOpen(false);
                  }}
                  className={`h-8 rounded text-xs ${
                    date === selected ? 'bg-slate-900 font-bold text-white' : 'text-slate-700 hover:bg-slate-100'
                  }`}
                >
                  {Number(date.slice(8, 10))}
                </button>
              ),
            )}
          </div>
        </div>
      )}
    </div>
  );
}
