import type { KeyboardEvent } from 'react';
import type { Client, RowData } from '../records';
import { activeClientsOf, tabClient } from './gridRules';

/** Columns of the grid's addressed cells: client, project, notes, then the seven days. */
export const CLIENT_COLUMN = 0;
export const FIRST_DAY_COLUMN = 3;
export const LAST_DAY_COLUMN = 9;

/** What the grid shows of the store. */
export interface GridView {
  rows: readonly RowData[];
  clients: readonly Client[];
  clientTabs: boolean;
  activeClientId: string;
}

/** The client whose tab is shown, only in client-tabs mode. */
export function shownTabClient(view: GridView): Client | undefined {
  return view.clientTabs ? tabClient(activeClientsOf(view.clients), view.activeClientId) : undefined;
}

/**
 * Indices (in the full row list) of the rows the grid displays, in order: in client-tabs
 * mode with a tab client only that client's rows, otherwise every row.
 */
export function displayedRowIndices(view: GridView): number[] {
  const client = shownTabClient(view);
  const indices: number[] = [];
  view.rows.forEach((row, index) => {
    if (!client || row.clientId === client.id) indices.push(index);
  });
  return indices;
}

/** The value of a cell's `data-grid-cell` attribute. */
export const cellAddress = (rowIndex: number, column: number): string => `${rowIndex}-${column}`;

/** What the key handler needs from the grid. */
export interface GridNavigator {
  /** The grid as it is now (read again after a row was added). */
  view(): GridView;
  /** The element holding the addressed cells. */
  container(): ParentNode | null;
  /** Appends a row as the add button does: for the tab client in client-tabs mode. */
  addRow(client: Client | undefined): void;
  /** Draws the row's cells now when the grid has left them out (it draws the rows near the view). */
  reveal?(rowIndex: number): void;
}

/** Gives the keyboard focus to the addressed cell; nothing when there is none. */
export function focusCell(nav: GridNavigator, rowIndex: number, column: number): void {
  nav.reveal?.(rowIndex);
  const element = nav.container()?.querySelector<HTMLElement>(`[data-grid-cell="${cellAddress(rowIndex, column)}"]`);
  element?.focus();
}

function neighbourRow(nav: GridNavigator, rowIndex: number, step: 1 | -1): number | undefined {
  const displayed = displayedRowIndices(nav.view());
  const at = displayed.indexOf(rowIndex);
  if (at < 0) {
    // The row left the view (its client changed): the nearest displayed row in that direction.
    return step > 0 ? displayed.find((i) => i > rowIndex) : [...displayed].reverse().find((i) => i < rowIndex);
  }
  return displayed[at + step];
}

export function moveNext(nav: GridNavigator, rowIndex: number, column: number): void {
  if (column < LAST_DAY_COLUMN) {
    focusCell(nav, rowIndex, column + 1);
    return;
  }
  nav.addRow(shownTabClient(nav.view()));
  // Focus once the new row has been drawn.
  setTimeout(() => {
    const below = neighbourRow(nav, rowIndex, 1);
    if (below !== undefined) focusCell(nav, below, CLIENT_COLUMN);
  }, 0);
}

export function movePrevious(nav: GridNavigator, rowIndex: number, column: number): void {
  if (column > CLIENT_COLUMN) {
    focusCell(nav, rowIndex, column - 1);
    return;
  }
  const above = neighbourRow(nav, rowIndex, -1);
  if (above !== undefined) focusCell(nav, above, LAST_DAY_COLUMN);
}

/**
 * The grid's keys: Enter and Tab move on (Shift+Tab back), the up and down arrows move
 * between displayed rows outside the choices, and in the day cells the left and right
 * arrows move across. Keys with Alt, Ctrl or Meta keep their normal effect.
 */
export function handleCellKey(
  nav: GridNavigator,
  event: KeyboardEvent<HTMLElement>,
  rowIndex: number,
  column: number,
  arrowsAcross: boolean,
): void {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const inSelect = event.currentTarget.tagName === 'SELECT';
  switch (event.key) {
    case 'Enter':
      event.preventDefault();
      moveNext(nav, rowIndex, column);
      return;
    case 'Tab':
      event.preventDefault();
      if (event.shiftKey) movePrevious(nav, rowIndex, column);
      else moveNext(nav, rowIndex, column);
      return;
    case 'ArrowDown':
    case 'ArrowUp': {
      if (inSelect) return;
      event.preventDefault();
      const target = neighbourRow(nav, rowIndex, event.key === 'ArrowDown' ? 1 : -1);
      if (target !== undefined) focusCell(nav, target, column);
      return;
    }
    case 'ArrowRight':
      if (!arrowsAcross) return;
      event.preventDefault();
      moveNext(nav, rowIndex, column);
      return;
    case 'ArrowLeft':
      if (!arrowsAcross) return;
      event.preventDefault();
      movePrevious(nav, rowIndex, column);
      return;
    default:
  }
}
