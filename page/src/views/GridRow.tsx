import { memo, useMemo, type KeyboardEvent } from 'react';
import { paletteForClient } from '../lib/colors';
import { rowHoursTotal } from '../lib/hours';
import { useAppStore, type WeekActions } from '../store';
import { HoursCell } from './HoursCell';
import { CLIENT_COLUMN, FIRST_DAY_COLUMN, cellAddress } from './gridNavigation';

export const PROJECT_COLUMN = 1;
export const NOTES_COLUMN = 2;

/** One option of a grid select. */
export interface ChoiceOption {
  value: string;
  label: string;
  disabled?: boolean;
}

/** The project choice of one row: its options, the selected value, and whether it is usable. */
export interface ProjectChoice {
  options: ChoiceOption[];
  value: string;
  disabled: boolean;
}

export type CellKeyHandler = (
  event: KeyboardEvent<HTMLElement>,
  rowIndex: number,
  column: number,
  arrowsAcross: boolean,
) => void;

/** The store's row actions and the grid's key handler: the same functions for every row and redraw. */
export interface RowHandlers {
  updateRowClient: WeekActions['updateRowClient'];
  updateProject: WeekActions['updateProject'];
  updateNotes: WeekActions['updateNotes'];
  updateDay: WeekActions['updateDay'];
  deleteRow: WeekActions['deleteRow'];
  onKey: CellKeyHandler;
}

export const sameOptions = (a: readonly ChoiceOption[], b: readonly ChoiceOption[]) =>
  a === b ||
  (a.length === b.length &&
    a.every((o, i) => o.value === b[i].value && o.label === b[i].label && !o.disabled === !b[i].disabled));

const controlClass = (compactView: boolean) =>
  `w-full rounded-md border border-zinc-200 bg-white px-2 ${compactView ? 'py-0.5' : 'py-1'} text-sm text-zinc-900 focus:border-slate-800 focus:outline-none disabled:bg-zinc-50 disabled:text-zinc-400`;

interface GridSelectProps {
  label: string;
  rowIndex: number;
  column: number;
  options: readonly ChoiceOption[];
  value: string;
  disabled?: boolean;
  className: string;
  onChoose: (rowIndex: number, value: string) => void;
  onKey: CellKeyHandler;
}

/** A choice of the row (its client or its project); its options stay as they are while the row's hours are typed. */
const GridSelect = memo(
  function GridSelect({ label, rowIndex, column, options, value, disabled, className, onChoose, onKey }: GridSelectProps) {
    return (
      <select
        aria-label={label}
        data-grid-cell={cellAddress(rowIndex, column)}
        className={className}
        value={value}
        disabled={disabled}
        onChange={(event) => onChoose(rowIndex, event.target.value)}
        onKeyDown={(event) => onKey(event, rowIndex, column, false)}
      >
        {options.map((option, i) => (
          <option key={`${i}-${option.value}`} value={option.value} disabled={option.disabled}>
            {option.label}
          </option>
        ))}
      </select>
    );
  },
  (a, b) =>
    a.rowIndex === b.rowIndex &&
    a.column === b.column &&
    a.value === b.value &&
    a.disabled === b.disabled &&
    a.className === b.className &&
    a.onChoose === b.onChoose &&
    a.onKey === b.onKey &&
    sameOptions(a.options, b.options),
);

export interface GridRowProps {
  rowIndex: number;
  /** The client choice's options, "Choose client..." first. */
  clientOptions: ChoiceOption[];
  clientSelected: string;
  projectChoice: ProjectChoice;
  weekend: readonly boolean[];
  compactView: boolean;
  notesWrap: boolean;
  handlers: RowHandlers;
}

/**
 * One row of the grid. It reads its own row from the store, so a keystroke draws again only
 * the row it changed, and in it only the cell whose text changed and the row total.
 */
export const GridRow = memo(
  function GridRow({
    rowIndex,
    clientOptions,
    clientSelected,
    projectChoice,
    weekend,
    compactView,
    notesWrap,
    handlers,
  }: GridRowProps) {
    const row = useAppStore((s) => s.rows[rowIndex]);
    const control = controlClass(compactView);
    // One change and one key handler per day, the same functions for as long as the row keeps its place.
    const days = useMemo(
      () =>
        weekend.map((_, day) => ({
          onChange: (text: string) => handlers.updateDay(rowIndex, day, text),
          onKeyDown: (event: KeyboardEvent<HTMLElement>) => handlers.onKey(event, rowIndex, FIRST_DAY_COLUMN + day, true),
        })),
      [weekend, handlers, rowIndex],
    );
    // Rows are drawn by their place in the list; a row that has just gone is left to the grid.
    if (!row) return null;

    const dot = row.clientId ? paletteForClient(row.clientId).accent : 'transparent';
    const notesProps = {
      'aria-label': 'Notes',
      'data-grid-cell': cellAddress(rowIndex, NOTES_COLUMN),
      placeholder: 'Work summary',
      value: row.notes ?? '',
      onChange: (event: { target: { value: string } }) => handlers.updateNotes(rowIndex, event.target.value),
      onKeyDown: (event: KeyboardEvent<HTMLElement>) => handlers.onKey(event, rowIndex, NOTES_COLUMN, false),
    };

    return (
      <tr className={`border-t border-zinc-100 ${notesWrap ? 'align-top' : 'align-middle'}`}>
        <td className="px-2 py-1">
          <div className="flex items-center gap-2">
            <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: dot }} aria-hidden="true" />
            <GridSelect
              label="Client"
              rowIndex={rowIndex}
              column={CLIENT_COLUMN}
              options={clientOptions}
              value={clientSelected}
              className={control}
              onChoose={handlers.updateRowClient}
              onKey={handlers.onKey}
            />
          </div>
        </td>
        <td className="px-2 py-1">
          <GridSelect
            label="Project"
            rowIndex={rowIndex}
            column={PROJECT_COLUMN}
            options={projectChoice.options}
            value={projectChoice.value}
            disabled={projectChoice.disabled}
            className={control}
            onChoose={handlers.updateProject}
            onKey={handlers.onKey}
          />
        </td>
        <td className="px-2 py-1">
          {notesWrap ? (
            <textarea rows={2} className={`${control} min-h-[42px] resize-y`} {...notesProps} />
          ) : (
            <input type="text" className={control} {...notesProps} />
          )}
        </td>
        {days.map((cell, day) => (
          <td key={day} className={`p-0 ${weekend[day] ? 'bg-zinc-50' : ''}`}>
            <HoursCell
              cellId={cellAddress(rowIndex, FIRST_DAY_COLUMN + day)}
              value={row.days[day] ?? ''}
              onChange={cell.onChange}
              onKeyDown={cell.onKeyDown}
              compactView={compactView}
            />
          </td>
        ))}
        <td
          className={`bg-zinc-100 px-2 text-center text-sm font-bold tabular-nums text-zinc-900 ${
            compactView ? 'py-1' : 'py-2'
          }`}
        >
          {rowHoursTotal(row.days)}
        </td>
        <td className="px-1 text-center">
          <button
            type="button"
            title="Remove row"
            aria-label="Remove row"
            className="h-7 w-7 rounded-md text-base leading-none text-zinc-400 hover:bg-red-50 hover:text-red-600"
            onClick={() => handlers.deleteRow(rowIndex)}
          >
            ×
          </button>
        </td>
      </tr>
    );
  },
  (a, b) =>
    a.rowIndex === b.rowIndex &&
    a.clientSelected === b.clientSelected &&
    a.compactView === b.compactView &&
    a.notesWrap === b.notesWrap &&
    a.handlers === b.handlers &&
    a.weekend === b.weekend &&
    sameOptions(a.clientOptions, b.clientOptions) &&
    a.projectChoice.value === b.projectChoice.value &&
    a.projectChoice.disabled === b.projectChoice.disabled &&
    sameOptions(a.projectChoice.options, b.projectChoice.options),
);
