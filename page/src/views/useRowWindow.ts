import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/**
 * Where the scroll view lies over the grid's rows: its top and bottom edge in pixels from the
 * top of the first row, and the height of one row (`pitch`).
 */
export interface RowView {
  top: number;
  bottom: number;
  pitch: number;
}

/** The displayed rows that are drawn, by their place in the displayed list: `first` up to, not including, `last`. */
export interface RowRange {
  first: number;
  last: number;
}

/** Rows drawn beyond each edge of the view, so a scroll of a few rows finds them drawn already. */
export const ROWS_BEYOND_VIEW = 4;

/** The height of a row until one has been measured. */
export const FIRST_PITCH = 44;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * The rows to draw for a view: those it shows and `beyond` more on either side. A view wholly
 * above or below the rows gets the `ROWS_BEYOND_VIEW` rows nearest to it. Without a view (`null`:
 * the page has no layout to measure) every row is drawn.
 */
export function rowRange(view: RowView | null, count: number, beyond = ROWS_BEYOND_VIEW): RowRange {
  if (view === null) return { first: 0, last: count };
  const first = clamp(Math.floor(view.top / view.pitch) - beyond, 0, count);
  const last = clamp(Math.ceil(view.bottom / view.pitch) + beyond, 0, count);
  if (first < last || count === 0) return { first, last };
  return view.bottom <= 0
    ? { first: 0, last: Math.min(count, ROWS_BEYOND_VIEW) }
    : { first: Math.max(0, count - ROWS_BEYOND_VIEW), last: count };
}

/** Views that draw the same rows with the same row height, whatever the number of rows. */
function sameView(a: RowView | null | undefined, b: RowView | null | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return (
    Math.round(a.pitch * 2) === Math.round(b.pitch * 2) &&
    Math.floor(a.top / a.pitch) === Math.floor(b.top / b.pitch) &&
    Math.ceil(a.bottom / a.pitch) === Math.ceil(b.bottom / b.pitch)
  );
}

/**
 * The height of one row: of the longest run of drawn rows with no space between them (the row
 * with the focus may be drawn apart from the others); 0 when none is drawn.
 */
function pitchOf(tbody: HTMLTableSectionElement): number {
  let best = { count: 0, height: 0 };
  let run: HTMLElement[] = [];
  const close = () => {
    if (run.length > best.count) {
      best = {
        count: run.length,
        height: run[run.length - 1].getBoundingClientRect().bottom - run[0].getBoundingClientRect().top,
      };
    }
    run = [];
  };
  for (const row of Array.from(tbody.children) as HTMLElement[]) {
    if (row.hasAttribute('data-grid-spacer')) close();
    else run.push(row);
  }
  close();
  return best.count > 0 && best.height > 0 ? best.height / best.count : 0;
}

/** The nearest ancestor that scrolls vertically; null for the window. */
function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay') return node;
  }
  return null;
}

export interface RowWindow {
  /** The places (in the displayed list) of the rows to draw now, in order. */
  drawn: number[];
  /** The height given to each row that is not drawn. */
  pitch: number;
  /** Draws the row of this index (in the full row list) at once, when it is displayed but not drawn. */
  reveal(rowIndex: number): void;
  /** For the grid's box: the row that holds the focus stays drawn wherever the view goes. */
  onFocus(event: FocusEvent<HTMLElement>): void;
}

/** The cell address "{row}-{column}" of an element of the grid, as its row index. */
const rowOfCell = (element: Element): number | null => {
  const address = element.getAttribute('data-grid-cell');
  const row = address === null ? NaN : Number.parseInt(address, 10);
  return Number.isInteger(row) ? row : null;
};

/**
 * Which of the grid's displayed rows are drawn: only those in and near the scroll view, since
 * every drawn row costs its form controls in the page, and a busy week has hundreds of them.
 * The rest are stood in for by empty space of their height. The row that last held the focus
 * is drawn wherever the view is, so scrolling away from a cell keeps its focus and its text. `container` is the grid's outer
 * box (or the box shown while the week loads, in the same place), `body` its table body; the
 * body's rows other than the drawn ones carry `data-grid-spacer`.
 *
 * The view is measured after each redraw of the grid, at each scroll and when the window or
 * the work area change size. While a week loads, the view measured over the last week's rows
 * stands for the loading box in their place (measured from it only when it scrolls or changes
 * size), so the new week's first drawing already has the rows that will be in view. That first
 * drawing of a week's rows (after the loading box, or when the grid appears) holds only the rows
 * in view, since each drawn row's controls cost their style and layout before the week can be
 * painted; the rows beyond the view follow once that frame has been painted. Without a layout to
 * measure (a document that is not displayed) every row is drawn.
 */
export function useRowWindow(
  displayed: readonly number[],
  container: RefObject<HTMLElement>,
  body: RefObject<HTMLTableSectionElement>,
): RowWindow {
  // undefined until the first measurement: nothing is drawn yet, and nothing painted either,
  // since the first measurement runs before the browser paints.
  const [view, setView] = useState<RowView | null | undefined>(undefined);
  const [focusedRow, setFocusedRow] = useState<number | null>(null);
  const pitch = useRef(FIRST_PITCH);
  const headerHeight = useRef(0);
  const scroller = useRef<HTMLElement | null | undefined>(undefined);
  const latest = useRef({ view, displayed });
  // True from a drawing without the table body (the loading box, or before the first drawing)
  // until the frame after the next drawing with it has been painted.
  const fresh = useRef(true);
  const [, setBeyondDrawn] = useState(0);
  const beyondNow = () => (fresh.current ? 0 : ROWS_BEYOND_VIEW);

  const measure = useCallback((): RowView | null | undefined => {
    const box = container.current;
    if (!box) return undefined;
    const boxRect = box.getBoundingClientRect();
    if (boxRect.width === 0 && boxRect.height === 0) return null;
    if (scroller.current === undefined) scroller.current = scrollerOf(box);
    const area = scroller.current?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight };
    const viewTop = Math.max(area.top, 0);
    const viewBottom = Math.min(area.bottom, window.innerHeight);
    const tbody = body.current;
    let rowsTop: number;
    if (tbody) {
      rowsTop = tbody.getBoundingClientRect().top;
      headerHeight.current = rowsTop - boxRect.top;
      const measured = latest.current.displayed.length > 0 ? pitchOf(tbody) : 0;
      if (measured > 0) pitch.current = measured;
    } else {
      // The week is loading: its rows will start where the last week's started.
      rowsTop = boxRect.top + headerHeight.current;
    }
    return { top: viewTop - rowsTop, bottom: viewBottom - rowsTop, pitch: pitch.current };
  }, [container, body]);

  const update = useCallback((next: RowView | null | undefined, now: boolean) => {
    if (next === undefined) return;
    const apply = () => setView((current) => (sameView(current, next) ? current : next));
    if (now) flushSync(apply);
    else apply();
  }, []);

  // After every redraw of the grid: the rows drawn, their height and where the view lies. The
  // box shown while a week loads lies where the grid lay, so the view measured last still holds
  // for it (a scroll or a change of size meanwhile measures again); measuring it would force a
  // layout of a box that the new week's rows soon replace.
  useLayoutEffect(() => {
    latest.current = { view, displayed };
    if (!body.current) fresh.current = true;
    if (!body.current && view !== undefined) return;
    update(measure(), false);
  });

  // After the frame that first shows a week's rows has been painted, the rows beyond the view:
  // from the next frame's start, so that their drawing keeps clear of that frame. When a week is
  // loading again by then, its own first drawing is the one to wait for.
  const beyondPending = useRef(false);
  useEffect(() => {
    if (!fresh.current || !body.current || view === undefined || beyondPending.current) return;
    beyondPending.current = true;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        beyondPending.current = false;
        if (!body.current) return;
        fresh.current = false;
        // Drawn again only when that draws more rows.
        const { view: now, displayed: shown } = latest.current;
        if (now === undefined) return;
        const inView = rowRange(now, shown.length, 0);
        const withBeyond = rowRange(now, shown.length);
        if (inView.first !== withBeyond.first || inView.last !== withBeyond.last) setBeyondDrawn((count) => count + 1);
      }),
    );
  });

  // Scrolling and changes of size move the view over the rows; draw what comes into it before
  // the frame is painted.
  useEffect(() => {
    const box = container.current;
    if (!box) return undefined;
    if (scroller.current === undefined) scroller.current = scrollerOf(box);
    const target: HTMLElement | Window = scroller.current ?? window;
    const onChange = () => update(measure(), true);
    target.addEventListener('scroll', onChange, { passive: true });
    window.addEventListener('resize', onChange);
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onChange);
    resize?.observe(scroller.current ?? document.documentElement);
    if (box.parentElement) resize?.observe(box.parentElement);
    return () => {
      target.removeEventListener('scroll', onChange);
      window.removeEventListener('resize', onChange);
      resize?.disconnect();
    };
  }, [container, measure, update]);

  const reveal = useCallback(
    (rowIndex: number) => {
      const { view: current, displayed: shown } = latest.current;
      const position = shown.indexOf(rowIndex);
      if (position < 0 || !current) return;
      const range = rowRange(current, shown.length, beyondNow());
      if (position >= range.first && position < range.last) return;
      // Scroll the row's place just into the view (focusing it would scroll there anyway), so
      // the view measured now, and after the redraw, holds it.
      const rowTop = position * current.pitch;
      const distance = rowTop < current.top ? rowTop - current.top : rowTop + current.pitch - current.bottom;
      if (scroller.current) scroller.current.scrollTop += distance;
      else window.scrollBy(0, distance);
      update(measure(), true);
    },
    [measure, update],
  );

  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const row = rowOfCell(event.target);
    if (row !== null) setFocusedRow(row);
  }, []);

  const range = view === undefined ? { first: 0, last: 0 } : rowRange(view, displayed.length, beyondNow());
  const drawn: number[] = [];
  for (let position = range.first; position < range.last; position++) drawn.push(position);
  const focusedAt = focusedRow === null ? -1 : displayed.indexOf(focusedRow);
  if (focusedAt >= 0 && (focusedAt < range.first || focusedAt >= range.last)) {
    drawn.splice(focusedAt < range.first ? 0 : drawn.length, 0, focusedAt);
  }
  return { drawn, pitch: view?.pitch ?? pitch.current, reveal, onFocus };
}
