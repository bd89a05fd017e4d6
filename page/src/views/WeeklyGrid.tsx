import { memo, useMemo, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { formatDayHeader, weekDates } from '../lib/dates';
import { paletteForClient } from '../lib/colors';
import { dayHoursTotal, weekHoursTotal } from '../lib/hours';
import type { Client, RowData } from '../records';
import { useShallow } from 'zustand/react/shallow';
import { lastCall, sameList, useAppStore, useEqualSelector } from '../store';
import { GridRow, type ChoiceOption, type ProjectChoice, type RowHandlers } from './GridRow';
import { displayedRowIndices, handleCellKey, shownTabClient, type GridNavigator } from './gridNavigation';
import { activeClientsOf, clientSelectable, isWeekend, projectChoices, sameRowLayout, weekProjects } from './gridRules';
import { useRowWindow } from './useRowWindow';

const COLUMN_COUNT = 12;

/** The client and project choices of the rows, worked out for a row when it is first drawn. */
interface GridChoices {
  /** The client choice's options, "Choose client..." first. */
  clientOptions(rowIndex: number): ChoiceOption[];
  clientSelected(rowIndex: number): string;
  projectChoice(rowIndex: number): ProjectChoice;
  /** Whether some client (the tab client in client-tabs mode) still has a free project. */
  addEnabled: boolean;
}

/**
 * The choices of a week's rows. `rows` need only be right in their clients and projects: the
 * choices depend on nothing else of them.
 */
function gridChoices(
  rows: readonly RowData[],
  clients: readonly Client[],
  activeClients: readonly Client[],
  tab: Client | undefined,
): GridChoices {
  const projects = weekProjects(rows);
  const clientsById = new Map(clients.map((client) => [client.id, client]));

  // Each client's free projects over the whole week, worked out once.
  const freeCache = new Map<Client, string[]>();
  const freeOnWeek = (client: Client): string[] => {
    let free = freeCache.get(client);
    if (!free) {
      free = projects.free(client);
      freeCache.set(client, free);
    }
    return free;
  };

  // A row's client options depend only on the row's own client: one list per client id.
  const optionsCache = new Map<string, ChoiceOption[]>();
  const clientOptions = (rowIndex: number): ChoiceOption[] => {
    const clientId = rows[rowIndex].clientId;
    let options = optionsCache.get(clientId);
    if (!options) {
      options = [
        { value: '', label: 'Choose client...' },
        ...activeClients.map((client) =>
          clientSelectable(rows, rowIndex, client, freeOnWeek)
            ? { value: client.id, label: client.name, disabled: false }
            : { value: client.id, label: `${client.name} - all projects already on this week`, disabled: true },
        ),
      ];
      optionsCache.set(clientId, options);
    }
    return options;
  };

  const choiceCache = new Map<number, ProjectChoice>();
  const projectChoice = (rowIndex: number): ProjectChoice => {
    let choice = choiceCache.get(rowIndex);
    if (!choice) {
      choice = projectChoiceFor(rows[rowIndex], rowIndex, rows, clientsById, projects);
      choiceCache.set(rowIndex, choice);
    }
    return choice;
  };

  return {
    clientOptions,
    clientSelected: (rowIndex) => {
      const clientId = rows[rowIndex].clientId;
      return clientOptions(rowIndex).some((o) => o.value !== '' && o.value === clientId) ? clientId : '';
    },
    projectChoice,
    addEnabled: tab ? freeOnWeek(tab).length > 0 : activeClients.some((client) => freeOnWeek(client).length > 0),
  };
}

function projectChoiceFor(
  row: RowData,
  rowIndex: number,
  rows: readonly RowData[],
  clientsById: ReadonlyMap<string, Client>,
  projects: ReturnType<typeof weekProjects>,
): ProjectChoice {
  const client = clientsById.get(row.clientId);
  if (!client) {
    const options = [{ value: '', label: 'Choose a client first' }];
    if (row.project !== '') options.push({ value: row.project, label: row.project });
    return { options, value: row.project, disabled: true };
  }
  const options = projectChoices(row.project, client, rows, rowIndex, projects).map((p) => ({ value: p, label: p }));
  if (row.project.trim() === '') {
    // The row holds no project yet: say so instead of showing the first project as chosen.
    return { options: [{ value: '', label: 'Choose project...' }, ...options], value: '', disabled: false };
  }
  return { options, value: row.project.trim(), disabled: false };
}

/** The daily and week totals of the displayed rows, as the footer shows them. */
function footerTotals(rows: readonly RowData[], displayed: readonly number[]): string[] {
  // A row removed a moment ago may still be listed until the grid is drawn again.
  const shown = displayed.map((index) => rows[index]).filter((row): row is RowData => row !== undefined);
  return [...Array.from({ length: 7 }, (_, day) => dayHoursTotal(shown, day)), weekHoursTotal(shown)];
}

/**
 * A footer total fills its cell's width but adds nothing to the width the table's automatic
 * layout gives the column. A week's totals grow with its rows, and where a total is the widest
 * text of its column, a keystroke that lengthens it ("1200h" to "1200h 30m") would widen or
 * narrow every column and lay out the whole table again. The columns' headers, fields and row
 * totals set their widths; a total wider than its cell wraps within it.
 */
const TOTAL_TEXT = 'inline-block w-0 min-w-full';

/** The footer reads the rows itself, so a keystroke draws it again only when a total changes. */
const GridFooter = memo(function GridFooter({
  displayed,
  weekend,
  headPad,
}: {
  displayed: readonly number[];
  weekend: readonly boolean[];
  headPad: string;
}) {
  // Worked out once per change of the rows, however often the store changes otherwise.
  const totalsOf = useMemo(() => lastCall(footerTotals), []);
  const totals = useAppStore(useEqualSelector((s) => totalsOf(s.rows, displayed), sameList));
  return (
    <tfoot>
      <tr className="border-t border-zinc-200 bg-zinc-50/60">
        <td colSpan={3} className={`px-3 ${headPad} text-left text-xs font-semibold uppercase tracking-wide text-zinc-500`}>
          Daily Total
        </td>
        {weekend.map((isWeekendDay, day) => (
          <td
            key={day}
            className={`px-1 ${headPad} text-center text-sm font-semibold tabular-nums text-zinc-700 ${
              isWeekendDay ? 'bg-zinc-100' : ''
            }`}
          >
            <span className={TOTAL_TEXT}>{totals[day]}</span>
          </td>
        ))}
        <td className={`px-2 ${headPad} text-center text-sm font-bold tabular-nums text-zinc-950`}>
          <span className={TOTAL_TEXT}>{totals[7]}</span>
        </td>
        <td />
      </tr>
    </tfoot>
  );
});

/** Empty space of the height of the rows it stands for, which are not drawn. */
function SpacerRow({ height }: { height: number }) {
  return (
    <tr data-grid-spacer="" aria-hidden="true" style={{ height }}>
      <td colSpan={COLUMN_COUNT} className="p-0" />
    </tr>
  );
}

/** The week's hours: one row per client and project, seven day cells, and the totals. */
export function WeeklyGrid() {
  // The rows as of the last change of their clients, projects or number: typing hours or
  // notes does not draw the grid again, only the row typed in (it reads its own row).
  const layoutRows = useAppStore(useEqualSelector((s) => s.rows, sameRowLayout));
  const { weekStart, clients, isLoading, compactView, notesWrap, clientTabs, activeClientId, dateFormat } = useAppStore(
    useShallow((s) => ({
      weekStart: s.weekStart,
      clients: s.clients,
      isLoading: s.isLoading,
      compactView: s.compactView,
      notesWrap: s.notesWrap,
      clientTabs: s.clientTabs,
      activeClientId: s.activeClientId,
      dateFormat: s.config?.dateFormat,
    })),
  );
  const { addRow, setActiveClientId, updateRowClient, updateProject, updateNotes, updateDay, deleteRow } = useAppStore(
    useShallow((s) => ({
      addRow: s.addRow,
      setActiveClientId: s.setActiveClientId,
      updateRowClient: s.updateRowClient,
      updateProject: s.updateProject,
      updateNotes: s.updateNotes,
      updateDay: s.updateDay,
      deleteRow: s.deleteRow,
    })),
  );

  const container = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);

  const view = useMemo(
    () => ({ rows: layoutRows, clients, clientTabs, activeClientId }),
    [layoutRows, clients, clientTabs, activeClientId],
  );
  const activeClients = useMemo(() => activeClientsOf(clients), [clients]);
  const tab = useMemo(() => shownTabClient(view), [view]);
  const displayed = useMemo(() => displayedRowIndices(view), [view]);
  const choices = useMemo(
    () => gridChoices(layoutRows, clients, activeClients, tab),
    [layoutRows, clients, activeClients, tab],
  );
  const rowWindow = useRowWindow(displayed, container, body);
  const { reveal } = rowWindow;

  // The key handler reads the store as it is when the key arrives, so it stays one stable
  // function and the rows need not be drawn again for it.
  const handlers = useMemo<RowHandlers>(() => {
    const nav: GridNavigator = {
      view: () => {
        const s = useAppStore.getState();
        return { rows: s.rows, clients: s.clients, clientTabs: s.clientTabs, activeClientId: s.activeClientId };
      },
      container: () => container.current,
      addRow: (client) => useAppStore.getState().addRow(client),
      reveal,
    };
    return {
      updateRowClient,
      updateProject,
      updateNotes,
      updateDay,
      deleteRow,
      onKey: (event: KeyboardEvent<HTMLElement>, rowIndex: number, column: number, arrowsAcross: boolean) =>
        handleCellKey(nav, event, rowIndex, column, arrowsAcross),
    };
  }, [reveal, updateRowClient, updateProject, updateNotes, updateDay, deleteRow]);

  const dates = useMemo(() => weekDates(weekStart), [weekStart]);
  const weekend = useMemo(() => dates.map(isWeekend), [dates]);
  const headers = useMemo(() => dates.map((date) => formatDayHeader(date, dateFormat)), [dates, dateFormat]);

  if (isLoading) {
    return (
      <div ref={container} className="flex h-48 items-center justify-center rounded-xl border border-zinc-200 bg-white">
        <span className="animate-pulse text-sm text-zinc-500">Loading usage...</span>
      </div>
    );
  }

  // The drawn rows in order, and space for each run of rows between them that is not drawn.
  const bodyRows = () => {
    const { drawn, pitch } = rowWindow;
    const items: ReactNode[] = [];
    let next = 0;
    for (const position of drawn) {
      if (position > next) items.push(<SpacerRow key={`space-${next}`} height={(position - next) * pitch} />);
      const rowIndex = displayed[position];
      items.push(
        <GridRow
          key={rowIndex}
          rowIndex={rowIndex}
          clientOptions={choices.clientOptions(rowIndex)}
          clientSelected={choices.clientSelected(rowIndex)}
          projectChoice={choices.projectChoice(rowIndex)}
          weekend={weekend}
          compactView={compactView}
          notesWrap={notesWrap}
          handlers={handlers}
        />,
      );
      next = position + 1;
    }
    if (next < displayed.length) items.push(<SpacerRow key={`space-${next}`} height={(displayed.length - next) * pitch} />);
    return items;
  };
  const headPad = compactView ? 'py-1' : 'py-2';
  const headCell = `px-2 ${headPad} text-left text-xs font-semibold text-zinc-600`;
  const minWidths = compactView
    ? { client: 'min-w-[160px]', project: 'min-w-[130px]', notes: 'min-w-[180px]', day: 'min-w-[58px]', total: 'min-w-[72px]' }
    : { client: 'min-w-[220px]', project: 'min-w-[180px]', notes: 'min-w-[260px]', day: 'min-w-[72px]', total: 'min-w-[90px]' };

  return (
    <div className="overflow-x-auto rounded-xl border border-zinc-200 bg-white" ref={container} onFocus={rowWindow.onFocus}>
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
            <th className={`px-2 ${headPad} text-center text-xs font-semibold text-zinc-600 ${minWidths.total}`}>Total</th>
            <th className="w-8" aria-label="Remove" />
          </tr>
        </thead>
        <tbody ref={body}>
          {displayed.length === 0 ? (
            <tr>
              <td colSpan={COLUMN_COUNT} className="px-4 py-8 text-center text-sm text-zinc-500">
                {tab ? `No usage rows for ${tab.name} this week.` : 'No usage rows yet. Add a row or copy last week.'}
              </td>
            </tr>
          ) : (
            bodyRows()
          )}
        </tbody>
        {displayed.length > 0 && <GridFooter displayed={displayed} weekend={weekend} headPad={headPad} />}
      </table>
      <div className="border-t border-zinc-100 px-3 py-2">
        <button
          type="button"
          title={choices.addEnabled ? 'Add usage row' : 'All active client projects are already on this week'}
          disabled={!choices.addEnabled}
          className="rounded-md px-3 py-1.5 text-sm font-semibold text-slate-700 hover:bg-zinc-100 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent"
          onClick={() => addRow(tab)}
        >
          + Add row
        </button>
      </div>
    </div>
  );
}
