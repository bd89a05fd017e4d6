import { memo, useMemo, useRef, type KeyboardEvent } from 'react';
import { formatDayHeader, weekDates } from '../lib/dates';
import { paletteForClient } from '../lib/colors';
import { dayHoursTotal, rowHoursTotal, weekHoursTotal } from '../lib/hours';
import type { Client, RowData } from '../records';
import { useAppStore } from '../store';
import { HoursCell } from './HoursCell';
import {
  CLIENT_COLUMN,
  FIRST_DAY_COLUMN,
  cellAddress,
  displayedRowIndices,
  handleCellKey,
  shownTabClient,
  type GridNavigator,
} from './gridNavigation';
import { activeClientsOf, clientSelectable, freeProjects, isWeekend, projectChoices } from './gridRules';

const PROJECT_COLUMN = 1;
const NOTES_COLUMN = 2;
const COLUMN_COUNT = 12;

interface ClientOption {
  id: string;
  label: string;
  disabled: boolean;
}

/** The project choice of one row: its options, the selected value, and whether it is usable. */
interface ProjectChoice {
  options: { value: string; label: string }[];
  value: string;
  disabled: boolean;
}

function clientOptionsFor(
  rows: readonly RowData[],
  rowIndex: number,
  activeClients: readonly Client[],
  freeOnWeek: (client: Client) => readonly string[],
): ClientOption[] {
  return activeClients.map((client) =>
    clientSelectable(rows, rowIndex, client, freeOnWeek)
      ? { id: client.id, label: client.name, disabled: false }
      : { id: client.id, label: `${client.name} - all projects already on this week`, disabled: true },
  );
}

function projectChoiceFor(
  row: RowData,
  rowIndex: number,
  rows: readonly RowData[],
  clientsById: ReadonlyMap<string, Client>,
): ProjectChoice {
  const client = clientsById.get(row.clientId);
  if (!client) {
    const options = [{ value: '', label: 'Choose a client first' }];
    if (row.project !== '') options.push({ value: row.project, label: row.project });
    return { options, value: row.project, disabled: true };
  }
  const options = projectChoices(row.project, client, rows, rowIndex).map((p) => ({ value: p, label: p }));
  if (row.project.trim() === '') {
    // The row holds no project yet: say so instead of showing the first project as chosen.
    return { options: [{ value: '', label: 'Choose project...' }, ...options], value: '', disabled: false };
  }
  return { options, value: row.project.trim(), disabled: false };
}

const sameClientOptions = (a: readonly ClientOption[], b: readonly ClientOption[]) =>
  a === b ||
  (a.length === b.length && a.every((o, i) => o.id === b[i].id && o.label === b[i].label && o.disabled === b[i].disabled));

const sameProjectChoice = (a: ProjectChoice, b: ProjectChoice) =>
  a === b ||
  (a.value === b.value &&
  a.disabled === b.disabled &&
  a.options.length === b.options.length &&
  a.options.every((o, i) => o.value === b.options[i].value && o.label === b.options[i].label));

interface GridRowProps {
  row: RowData;
  rowIndex: number;
  clientOptions: ClientOption[];
  clientSelected: string;
  projectChoice: ProjectChoice;
  weekend: readonly boolean[];
  compactView: boolean;
  notesWrap: boolean;
  onKey: (event: KeyboardEvent<HTMLElement>, rowIndex: number, column: number, arrowsAcross: boolean) => void;
}

/** One row of the grid; drawn again only when its own row or choices change. */
const GridRow = memo(
  function GridRow({
    row,
    rowIndex,
    clientOptions,
    clientSelected,
    projectChoice,
    weekend,
    compactView,
    notesWrap,
    onKey,
  }: GridRowProps) {
    const updateRowClient = useAppStore((s) => s.updateRowClient);
    const updateProject = useAppStore((s) => s.updateProject);
    const updateNotes = useAppStore((s) => s.updateNotes);
    const updateDay = useAppStore((s) => s.updateDay);
    const deleteRow = useAppStore((s) => s.deleteRow);

    const controlPad = compactView ? 'py-0.5' : 'py-1';
    const control = `w-full rounded-md border border-zinc-200 bg-white px-2 ${controlPad} text-sm text-zinc-900 focus:border-slate-800 focus:outline-none disabled:bg-zinc-50 disabled:text-zinc-400`;
    const dot = row.clientId ? paletteForClient(row.clientId).accent : 'transparent';
    const cellKey = (column: number, arrowsAcross = false) => (event: KeyboardEvent<HTMLElement>) =>
      onKey(event, rowIndex, column, arrowsAcross);

    return (
      <tr className={`border-t border-zinc-100 ${notesWrap ? 'align-top' : 'align-middle'}`}>
        <td className="px-2 py-1">
          <div className="flex items-center gap-2">
            <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: dot }} aria-hidden="true" />
            <select
              aria-label="Client"
              data-grid-cell={cellAddress(rowIndex, CLIENT_COLUMN)}
              className={control}
              value={clientSelected}
              onChange={(event) => updateRowClient(rowIndex, event.target.value)}
              onKeyDown={cellKey(CLIENT_COLUMN)}
            >
              <option value="">Choose client...</option>
              {clientOptions.map((option) => (
                <option key={option.id} value={option.id} disabled={option.disabled}>
                  {option.label}
                </option>
              ))}
            </select>
          </div>
        </td>
        <td className="px-2 py-1">
          <select
            aria-label="Project"
            data-grid-cell={cellAddress(rowIndex, PROJECT_COLUMN)}
            className={control}
            value={projectChoice.value}
            disabled={projectChoice.disabled}
            onChange={(event) => updateProject(rowIndex, event.target.value)}
            onKeyDown={cellKey(PROJECT_COLUMN)}
          >
            {projectChoice.options.map((option, i) => (
              <option key={`${i}-${option.value}`} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        </td>
        <td className="px-2 py-1">
          {notesWrap ? (
            <textarea
              aria-label="Notes"
              data-grid-cell={cellAddress(rowIndex, NOTES_COLUMN)}
              rows={2}
              placeholder="Work summary"
              className={`${control} min-h-[42px] resize-y`}
              value={row.notes ?? ''}
              onChange={(event) => updateNotes(rowIndex, event.target.value)}
              onKeyDown={cellKey(NOTES_COLUMN)}
            />
          ) : (
            <input
              type="text"
              aria-label="Notes"
              data-grid-cell={cellAddress(rowIndex, NOTES_COLUMN)}
              placeholder="Work summary"
              className={control}
              value={row.notes ?? ''}
              onChange={(event) => updateNotes(rowIndex, event.target.value)}
              onKeyDown={cellKey(NOTES_COLUMN)}
            />
          )}
        </td>
        {weekend.map((isWeekendDay, day) => (
          <td key={day} className={`p-0 ${isWeekendDay ? 'bg-zinc-50' : ''}`}>
            <HoursCell
              cellId={cellAddress(rowIndex, FIRST_DAY_COLUMN + day)}
              value={row.days[day] ?? ''}
              onChange={(text) => updateDay(rowIndex, day, text)}
              onKeyDown={cellKey(FIRST_DAY_COLUMN + day, true)}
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
            onClick={() => deleteRow(rowIndex)}
          >
            ×
          </button>
        </td>
      </tr>
    );
  },
  (a, b) =>
    a.row === b.row &&
    a.rowIndex === b.rowIndex &&
    a.clientSelected === b.clientSelected &&
    a.compactView === b.compactView &&
    a.notesWrap === b.notesWrap &&
    a.onKey === b.onKey &&
    a.weekend.every((w, i) => w === b.weekend[i]) &&
    sameClientOptions(a.clientOptions, b.clientOptions) &&
    sameProjectChoice(a.projectChoice, b.projectChoice),
);

/** The week's hours: one row per client and project, seven day cells, and the totals. */
export function WeeklyGrid() {
  const weekStart = useAppStore((s) => s.weekStart);
  const rows = useAppStore((s) => s.rows);
  const clients = useAppStore((s) => s.clients);
  const isLoading = useAppStore((s) => s.isLoading);
  const compactView = useAppStore((s) => s.compactView);
  const notesWrap = useAppStore((s) => s.notesWrap);
  const clientTabs = useAppStore((s) => s.clientTabs);
  const activeClientId = useAppStore((s) => s.activeClientId);
  const dateFormat = useAppStore((s) => s.config?.dateFormat);
  const addRow = useAppStore((s) => s.addRow);
  const setActiveClientId = useAppStore((s) => s.setActiveClientId);

  const container = useRef<HTMLDivElement>(null);
  // Project choices by row, kept while neither the row nor the week's clients and projects
  // change, so a keystroke in a day cell works out only its own row again.
  const choiceCache = useRef(new WeakMap<RowData, { signature: string; choice: ProjectChoice }>());

  // The key handler reads the store as it is when the key arrives, so it stays one stable
  // function and the rows need not be drawn again for it.
  const onKey = useMemo(() => {
    const nav: GridNavigator = {
      view: () => {
        const s = useAppStore.getState();
        return { rows: s.rows, clients: s.clients, clientTabs: s.clientTabs, activeClientId: s.activeClientId };
      },
      container: () => container.current,
      addRow: (client) => useAppStore.getState().addRow(client),
    };
    return (event: KeyboardEvent<HTMLElement>, rowIndex: number, column: number, arrowsAcross: boolean) =>
      handleCellKey(nav, event, rowIndex, column, arrowsAcross);
  }, []);

  const dates = useMemo(() => weekDates(weekStart), [weekStart]);
  const weekend = useMemo(() => dates.map(isWeekend), [dates]);
  const headers = useMemo(() => dates.map((date) => formatDayHeader(date, dateFormat)), [dates, dateFormat]);

  if (isLoading) {
    return (
      <div className="flex h-48 items-center justify-center rounded-xl border border-zinc-200 bg-white">
        <span className="animate-pulse text-sm text-zinc-500">Loading usage...</span>
      </div>
    );
  }

  const view = { rows, clients, clientTabs, activeClientId };
  const activeClients = activeClientsOf(clients);
  const tab = shownTabClient(view);
  const displayed = displayedRowIndices(view);
  const displayedRows = displayed.map((i) => rows[i]);
  const clientsById = new Map(clients.map((client) => [client.id, client]));

  // Each client's free projects over the whole week, worked out once per redraw.
  const freeCache = new Map<Client, string[]>();
  const freeOnWeek = (client: Client): string[] => {
    let free = freeCache.get(client);
    if (!free) {
      free = freeProjects(client, rows);
      freeCache.set(client, free);
    }
    return free;
  };

  // A row's client options depend only on the row's own client: one list per client id.
  const optionsCache = new Map<string, ClientOption[]>();
  const clientOptionsOf = (rowIndex: number): ClientOption[] => {
    const clientId = rows[rowIndex].clientId;
    let options = optionsCache.get(clientId);
    if (!options) {
      options = clientOptionsFor(rows, rowIndex, activeClients, freeOnWeek);
      optionsCache.set(clientId, options);
    }
    return options;
  };

  const signature = JSON.stringify([clients, rows.map((r) => [r.clientId, r.project])]);
  const projectChoiceOf = (rowIndex: number): ProjectChoice => {
    const row = rows[rowIndex];
    const cached = choiceCache.current.get(row);
    if (cached && cached.signature === signature) return cached.choice;
    const choice = projectChoiceFor(row, rowIndex, rows, clientsById);
    choiceCache.current.set(row, { signature, choice });
    return choice;
  };

  const addEnabled = tab
    ? freeOnWeek(tab).length > 0
    : activeClients.some((client) => freeOnWeek(client).length > 0);

  const headPad = compactView ? 'py-1' : 'py-2';
  const headCell = `px-2 ${headPad} text-left text-xs font-semibold text-zinc-600`;
  const minWidths = compactView
    ? { client: 'min-w-[160px]', project: 'min-w-[130px]', notes: 'min-w-[180px]', day: 'min-w-[58px]', total: 'min-w-[72px]' }
    : { client: 'min-w-[220px]', project: 'min-w-[180px]', notes: 'min-w-[260px]', day: 'min-w-[72px]', total: 'min-w-[90px]' };

  return (
    <div className="overflow-x-auto rounded-xl border border-zinc-200 bg-white" ref={container}>
      {clientTabs && activeClients.length > 0 && (
        <div className="flex flex-wrap gap-2 border-b border-zinc-200 px-3 py-2" role="tablist">
          {activeClients.map((client) => {
            const palette = paletteForClient(client.id);
            const selected = client.id === tab?.id;
            return (
              <button
                key={client.id}
                type="button"
                role="tab"
                aria-selected={selected}
                className="rounded-full border px-3 py-1 text-xs font-semibold"
                style={
                  selected
                    ? { backgroundColor: palette.surface, borderColor: palette.accent, color: palette.text }
                    : { backgroundColor: '#ffffff', borderColor: palette.border, color: '#52525b' }
                }
                onClick={() => setActiveClientId(client.id)}
              >
                {client.name}
              </button>
            );
          })}
        </div>
      )}
      <table className={`w-full border-collapse ${compactView ? 'table-fixed' : 'table-auto'}`}>
        {compactView && (
          <colgroup>
            <col style={{ width: 190 }} />
            <col style={{ width: 150 }} />
            <col style={{ width: 220 }} />
            {dates.map((date) => (
              <col key={date} />
            ))}
            <col style={{ width: 78 }} />
            <col style={{ width: 32 }} />
          </colgroup>
        )}
        <thead className="bg-zinc-50/60">
          <tr className="border-b border-zinc-200">
            <th className={`${headCell} ${minWidths.client}`}>Client</th>
            <th className={`${headCell} ${minWidths.project}`}>Project</th>
            <th className={`${headCell} ${minWidths.notes}`}>Notes</th>
            {headers.map((header, day) => (
              <th
                key={dates[day]}
                className={`px-1 ${headPad} text-center ${minWidths.day} ${weekend[day] ? 'bg-zinc-100' : ''}`}
              >
                <div className="text-xs font-semibold text-zinc-800">{header.name}</div>
                <div className="text-[11px] font-normal text-zinc-500">{header.date}</div>
              </th>
            ))}
            <th className={`px-2 ${headPad} text-center text-xs font-semibold text-zinc-600 ${minWidths.total}`}>
              Total
            </th>
            <th className="w-8" aria-label="Remove" />
          </tr>
        </thead>
        <tbody>
          {displayed.length === 0 ? (
            <tr>
              <td colSpan={COLUMN_COUNT} className="px-4 py-8 text-center text-sm text-zinc-500">
                {tab ? `No usage rows for ${tab.name} this week.` : 'No usage rows yet. Add a row or copy last week.'}
              </td>
            </tr>
          ) : (
            displayed.map((rowIndex) => {
              const row = rows[rowIndex];
              const clientOptions = clientOptionsOf(rowIndex);
              const selected = clientOptions.some((o) => o.id === row.clientId) ? row.clientId : '';
              return (
                <GridRow
                  key={rowIndex}
                  row={row}
                  rowIndex={rowIndex}
                  clientOptions={clientOptions}
                  clientSelected={selected}
                  projectChoice={projectChoiceOf(rowIndex)}
                  weekend={weekend}
                  compactView={compactView}
                  notesWrap={notesWrap}
                  onKey={onKey}
                />
              );
            })
          )}
        </tbody>
        {displayed.length > 0 && (
          <tfoot>
            <tr className="border-t border-zinc-200 bg-zinc-50/60">
              <td
                colSpan={3}
                className={`px-3 ${headPad} text-left text-xs font-semibold uppercase tracking-wide text-zinc-500`}
              >
                Daily Total
              </td>
              {weekend.map((isWeekendDay, day) => (
                <td
                  key={day}
                  className={`px-1 ${headPad} text-center text-sm font-semibold tabular-nums text-zinc-700 ${
                    isWeekendDay ? 'bg-zinc-100' : ''
                  }`}
                >
                  {dayHoursTotal(displayedRows, day)}
                </td>
              ))}
              <td className={`px-2 ${headPad} text-center text-sm font-bold tabular-nums text-zinc-950`}>
                {weekHoursTotal(displayedRows)}
              </td>
              <td />
            </tr>
          </tfoot>
        )}
      </table>
      <div className="border-t border-zinc-100 px-3 py-2">
        <button
          type="button"
          title={addEnabled ? 'Add usage row' : 'All active client projects are already on this week'}
          disabled={!addEnabled}
          className="rounded-md px-3 py-1.5 text-sm font-semibold text-slate-700 hover:bg-zinc-100 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent"
          onClick={() => addRow(tab)}
        >
          + Add row
        </button>
      </div>
    </div>
  );
}
