/**
 * Loading, editing and saving the rows of the week in the grid: the row edits with their
 * client and project rules, undo and redo, the manual save, the autosave that runs 300 ms after
 * the last edit, copying last week, clearing the week, and the guard that keeps unsaved edits
 * from being dropped by a move to another week.
 *
 * Every save sends the rows under the week they were loaded from, and only while that week is
 * the one shown and no week is loading, so one week's rows can never be stored under another
 * week's key.
 */
import { errorText } from '../bridge';
import * as commands from '../commands';
import type { Client, RowData } from '../records';
import { addDays, currentMonthStart, currentWeekStart } from '../lib/dates';
import { emptyRow } from '../lib/hours';
import { refreshBurnAndInvoices } from './billingSlice';
import { copyRows, firstFreeProject, projectTaken, pushLimited, rowsEqual, rowsLeftOut } from './rows';
import { applyStatusUpdate, setStatus, type StatusUpdate } from './status';
import {
  autosaveDelayMs,
  statusHoldMs,
  type PendingDiscardAction,
  type SliceContext,
  type StatusColor,
  type WeekActions,
} from './types';

/** The page functions behind the week actions, shared with the export actions. */
export interface WeekFunctions {
  applyRowsEdit(rows: RowData[]): void;
  commitRows(rows: RowData[], undoStack: RowData[][], redoStack: RowData[][], label: string): void;
  scheduleAutosave(): void;
  /** Starts the autosave loop now, or has the running one make another pass. */
  startAutosave(): void;
  autosaveLoop(): Promise<void>;
  autosaveOnce(week: string, rows: RowData[]): Promise<boolean>;
  /**
   * Sends `sent` as the rows of `week`. When the reply finds the same week and rows, marks them
   * saved, shows `savedText` and refreshes; a failure shows "{failedWords}: {error}" and, when
   * asked, marks the shown week unsaved.
   */
  sendRows(
    week: string,
    sent: RowData[],
    savedText: string,
    failedWords: string,
    failureMarksUnsaved: boolean,
  ): Promise<'saved' | 'stale' | 'failed'>;
  /** Cancels a pending autosave and waits for a running one; before anything replaces the rows. */
  settleAutosave(): Promise<void>;
  /**
   * Saves unsaved edits first; true to go on, false when the save failed (the failure is then
   * shown). The texts name what the save comes before; an export's by default.
   */
  flushPendingSave(texts?: FlushTexts): Promise<boolean>;
  guardUnsavedChanges(record: PendingDiscardAction): Promise<void>;
  /**
   * Shows `rows` as the stored rows of `week` (just loaded, copied or cleared): saved, with an
   * empty history, no longer loading, and the given status set directly.
   */
  showStoredRows(week: string, rows: RowData[], status: string, color: StatusColor): void;
  /** Why no save of the rows may go out now (a week loading, rows of another week), or null. */
  saveBlocked(): string | null;
  /**
   * Loads the stored rows of the shown week. Once they are shown, the status line reads
   * `loaded` when given, else "Loaded {count} row(s)": an action that reloads the week after
   * its own change passes its confirmation, so that is what the user is left with. A failed
   * load shows its failure either way. With `week` the store moves to that week first, in the
   * same update that starts the loading state.
   */
  loadShownWeek(loaded?: { status: string; color: StatusColor }, week?: string): Promise<void>;
}

/** The status texts of a save that must come before another action. */
export interface FlushTexts {
  saving: string;
  saved: string;
  failedWords: string;
}

const exportFlushTexts: FlushTexts = {
  saving: 'Saving current week before export...',
  saved: 'Current week saved.',
  failedWords: 'Save before export failed',
};

const saveRowsStatus = (text: string, sent: RowData[]): { update: StatusUpdate; holdMs: number } => {
  const leftOut = rowsLeftOut(sent);
  if (leftOut === 0) return { update: { status: text, statusColor: 'green' }, holdMs: statusHoldMs };
  return {
    update: { status: `${text} ${leftOut} row(s) with hours but no client were not saved.`, statusColor: 'yellow' },
    holdMs: 0,
  };
};

export function createWeekFunctions(ctx: SliceContext): WeekFunctions {
  const { get, runtime } = ctx;

  const saveBlocked = (): string | null => {
    if (get().isLoading) return 'the week is still loading';
    if (runtime.rowsWeek !== get().weekStart) return 'the rows shown belong to another week';
    return null;
  };

  const cancelTimer = () => {
    runtime.autosaveStart = null;
    if (runtime.autosaveTimer !== null) {
      runtime.clock.clearTimeout(runtime.autosaveTimer);
      runtime.autosaveTimer = null;
    }
  };

  const fns: WeekFunctions = {
    saveBlocked,

    showStoredRows(week, rows, status, color) {
      runtime.rowsWeek = week;
      setStatus(ctx, status, color, {
        rows,
        savedRows: copyRows(rows),
        undoStack: [],
        redoStack: [],
        hasUnsavedChanges: false,
        isLoading: false,
      });
    },

    async loadShownWeek(loaded, week = get().weekStart) {
      // The request goes out before the grid draws its loading state, so the native side reads
      // the week while the page draws.
      const request = commands.getWeekRows(week);
      setStatus(ctx, 'Loading week...', 'gray', { weekStart: week, isLoading: true });
      try {
        const rows = await request;
        if (get().weekStart !== week) return;
        const done = loaded ?? { status: `Loaded ${rows.length} row(s)`, color: 'green' as const };
        fns.showStoredRows(week, rows, done.status, done.color);
      } catch (error) {
        // A newer load of another week finishes the loading state itself.
        if (get().weekStart !== week) return;
        setStatus(ctx, `Load failed: ${errorText(error)}`, 'red', { isLoading: false });
      }
    },

    applyRowsEdit(rows) {
      const state = get();
      if (rowsEqual(rows, state.rows)) return;
      fns.commitRows(rows, pushLimited(state.undoStack, copyRows(state.rows)), [], 'Edited');
    },

    commitRows(rows, undoStack, redoStack, label) {
      const state = get();
      const unsaved = !rowsEqual(rows, state.savedRows);
      const fields = { rows, undoStack, redoStack, hasUnsavedChanges: unsaved };
      if (!unsaved) {
        applyStatusUpdate(ctx, { ...fields, status: `${label}. No unsaved changes.`, statusColor: 'green' }, statusHoldMs);
      } else if (state.autoSave) {
        applyStatusUpdate(ctx, { ...fields, status: `${label}. Autosaving...`, statusColor: 'gray' });
      } else {
        applyStatusUpdate(ctx, { ...fields, status: `${label}. Unsaved changes.`, statusColor: 'yellow' });
      }
      if (state.autoSave && unsaved) fns.scheduleAutosave();
    },

    scheduleAutosave() {
      cancelTimer();
      runtime.autosaveTimer = runtime.clock.setTimeout(() => {
        runtime.autosaveTimer = null;
        // The save's page work (a copy of the rows, the command's text) waits for the task after
        // the next frame: a key typed as the timer comes due is painted first. Reading the store
        // there hands over the keys that frame showed; one that changed the rows has restarted
        // the timer and cancelled this start, so the autosave still comes 300 ms after the last
        // edit.
        const start = {};
        runtime.autosaveStart = start;
        runtime.clock.afterNextFrame(() => {
          get();
          if (runtime.autosaveStart !== start) return;
          runtime.autosaveStart = null;
          fns.startAutosave();
        });
      }, autosaveDelayMs);
    },

    startAutosave() {
      runtime.autosavePending = true;
      if (runtime.runningSave) return;
      // The loop settles whatever happens inside it, so whoever waits for it goes on.
      const loop: Promise<void> = fns
        .autosaveLoop()
        .catch((error: unknown) => setStatus(ctx, `Autosave failed: ${errorText(error)}`, 'red'))
        .finally(() => {
          if (runtime.runningSave === loop) runtime.runningSave = null;
        });
      runtime.runningSave = loop;
    },

    async autosaveLoop() {
      while (runtime.autosavePending) {
        runtime.autosavePending = false;
        if (saveBlocked() !== null) return;
        const saved = await fns.autosaveOnce(get().weekStart, copyRows(get().rows));
        if (!saved) return;
        const state = get();
        if (state.autoSave && state.hasUnsavedChanges && !rowsEqual(state.rows, state.savedRows)) {
          runtime.autosavePending = true;
        }
      }
    },

    async autosaveOnce(week, sent) {
      return (await fns.sendRows(week, sent, 'Autosaved.', 'Autosave failed', true)) !== 'failed';
    },

    async sendRows(week, sent, savedText, failedWords, failureMarksUnsaved) {
      try {
        await commands.saveWeekRows(week, sent);
      } catch (error) {
        const marked = failureMarksUnsaved && get().weekStart === week;
        setStatus(ctx, `${failedWords}: ${errorText(error)}`, 'red', marked ? { hasUnsavedChanges: true } : {});
        return 'failed';
      }
      if (get().weekStart !== week || !rowsEqual(get().rows, sent)) return 'stale';
      const { update, holdMs } = saveRowsStatus(savedText, sent);
      applyStatusUpdate(ctx, { ...update, savedRows: copyRows(sent), hasUnsavedChanges: false }, holdMs);
      await refreshBurnAndInvoices(ctx);
      return 'saved';
    },

    async settleAutosave() {
      cancelTimer();
      runtime.autosavePending = false;
      while (runtime.runningSave) await runtime.runningSave;
    },

    async flushPendingSave(texts = exportFlushTexts) {
      await fns.settleAutosave();
      if (!get().hasUnsavedChanges) return true;
      // Rows of a week that is not the one shown are not this week's edits; nothing to save.
      if (saveBlocked() !== null) return true;
      const week = get().weekStart;
      const sent = copyRows(get().rows);
      setStatus(ctx, texts.saving, 'gray');
      const outcome = await fns.sendRows(week, sent, texts.saved, texts.failedWords, true);
      return outcome !== 'failed';
    },

    async guardUnsavedChanges(record) {
      if (!get().hasUnsavedChanges) {
        await record.action();
        return;
      }
      if (get().autoSave) {
        if (await fns.flushPendingSave()) await record.action();
        return;
      }
      setStatus(ctx, 'Unsaved changes need a decision before continuing.', 'yellow', { pendingDiscardAction: record });
    },
  };
  return fns;
}

const weekMoves = {
  prev: {
    title: 'Change week?',
    message: 'The current week has unsaved changes. Save them before moving to the previous week?',
    confirmLabel: 'Go to previous week',
  },
  next: {
    title: 'Change week?',
    message: 'The current week has unsaved changes. Save them before moving to the next week?',
    confirmLabel: 'Go to next week',
  },
  home: {
    title: 'Return to current week?',
    message: 'The current week has unsaved changes. Save them before returning to the current week?',
    confirmLabel: 'Go to current week',
  },
} as const;

export function createWeekSlice(ctx: SliceContext, fns: WeekFunctions): WeekActions {
  const { set, get, runtime } = ctx;
  const now = () => new Date(runtime.clock.now());

  const saveBlocked = fns.saveBlocked;

  const moveWeek = (texts: (typeof weekMoves)[keyof typeof weekMoves], target: (weekStart: string) => string) =>
    fns.guardUnsavedChanges({
      ...texts,
      suppressSave: false,
      action: async () => {
        await fns.loadShownWeek(undefined, target(get().weekStart));
        await get().refreshBurn();
      },
    });

  /** Replaces one row through the edit history; an index outside the rows changes nothing. */
  const editRow = (rowIndex: number, change: (row: RowData, rows: RowData[]) => RowData | null) => {
    const rows = get().rows;
    const row = rows[rowIndex];
    if (!Number.isInteger(rowIndex) || !row) return;
    const changed = change(row, rows);
    if (!changed) return;
    fns.applyRowsEdit(rows.map((current, index) => (index === rowIndex ? changed : current)));
  };

  const allProjectsTaken = (client: Client) =>
    setStatus(ctx, `All projects for ${client.name} are already on this week.`, 'yellow');

  return {
    loadWeek: () => fns.loadShownWeek(),

    async refreshBurn() {
      let burnSummaries: Awaited<ReturnType<typeof commands.getBurnSummaries>> = [];
      try {
        const reply = await commands.getBurnSummaries(currentMonthStart(now()));
        if (Array.isArray(reply)) burnSummaries = reply;
      } catch {
        // No figures: the burn panel shows none.
      }
      set({ burnSummaries });
    },

    prevWeek: () => moveWeek(weekMoves.prev, (week) => addDays(week, -7)),
    nextWeek: () => moveWeek(weekMoves.next, (week) => addDays(week, 7)),
    homeWeek: () => moveWeek(weekMoves.home, () => currentWeekStart(get().config?.weekStartDay ?? 1, now())),

    addRow(client) {
      const rows = get().rows;
      if (!client) {
        fns.applyRowsEdit([...rows, emptyRow()]);
        return;
      }
      const project = firstFreeProject(client, rows, -1);
      if (project === '') {
        allProjectsTaken(client);
        return;
      }
      fns.applyRowsEdit([...rows, { ...emptyRow(), clientId: client.id, clientName: client.name, project }]);
    },

    deleteRow(rowIndex) {
      const rows = get().rows;
      if (!Number.isInteger(rowIndex) || rowIndex < 0 || rowIndex >= rows.length) return;
      fns.applyRowsEdit(rows.filter((_, index) => index !== rowIndex));
    },

    updateRowClient(rowIndex, clientId) {
      editRow(rowIndex, (row, rows) => {
        if (clientId === '') return { ...row, clientId: '', clientName: '', project: '' };
        const client = get().clients.find((candidate) => candidate.id === clientId);
        if (!client) return null;
        const project = firstFreeProject(client, rows, rowIndex);
        if (project === '') {
          allProjectsTaken(client);
          return null;
        }
        return { ...row, clientId: client.id, clientName: client.name, project };
      });
    },

    updateProject(rowIndex, project) {
      editRow(rowIndex, (row, rows) => {
        if (row.clientId !== '' && projectTaken(rows, row.clientId, project, rowIndex)) {
          setStatus(ctx, 'That client/project is already on this week.', 'yellow');
          return null;
        }
        return { ...row, project };
      });
    },

    updateNotes(rowIndex, notes) {
      editRow(rowIndex, (row) => ({ ...row, notes }));
    },

    updateDay(rowIndex, dayIndex, text) {
      if (!Number.isInteger(dayIndex) || dayIndex < 0 || dayIndex > 6) return;
      // Leaving a cell hands its text over again; most often the row holds it already.
      editRow(rowIndex, (row) =>
        row.days[dayIndex] === text ? null : { ...row, days: row.days.map((day, index) => (index === dayIndex ? text : day)) },
      );
    },

    undo() {
      const { undoStack, redoStack, rows } = get();
      if (undoStack.length === 0) return;
      const entry = undoStack[undoStack.length - 1];
      fns.commitRows(copyRows(entry), undoStack.slice(0, -1), pushLimited(redoStack, copyRows(rows)), 'Undo applied');
    },

    redo() {
      const { undoStack, redoStack, rows } = get();
      if (redoStack.length === 0) return;
      const entry = redoStack[redoStack.length - 1];
      fns.commitRows(copyRows(entry), pushLimited(undoStack, copyRows(rows)), redoStack.slice(0, -1), 'Redo applied');
    },

    async saveCurrentWeek() {
      const blocked = saveBlocked();
      if (blocked !== null) {
        setStatus(ctx, `Save failed: ${blocked}.`, 'red');
        return;
      }
      const week = get().weekStart;
      setStatus(ctx, 'Saving week...', 'gray');
      await fns.sendRows(week, copyRows(get().rows), `Saved ${get().rows.length} row(s).`, 'Save failed', false);
    },

    copyLastWeek: () =>
      fns.guardUnsavedChanges({
        title: "Copy last week's rows?",
        message: "The current week has unsaved changes. Save them before replacing this grid with last week's clients?",
        confirmLabel: 'Copy last week',
        suppressSave: false,
        action: async () => {
          await fns.settleAutosave();
          const week = get().weekStart;
          setStatus(ctx, "Copying last week's rows...", 'gray', { isLoading: true });
          let rows: RowData[];
          try {
            rows = await commands.copyLastWeek(week);
          } catch (error) {
            setStatus(ctx, `Copy failed: ${errorText(error)}`, 'red', get().weekStart === week ? { isLoading: false } : {});
            return;
          }
          // The copy is stored; but when another week is shown now, its rows must not replace that week's.
          if (get().weekStart !== week) return;
          fns.showStoredRows(week, rows, `Copied ${rows.length} row(s). Saved.`, 'green');
          await get().refreshBurn();
          await get().refreshInvoices();
        },
      }),

    clearCurrentWeek() {
      setStatus(ctx, 'Confirm clearing this week.', 'yellow', {
        pendingDiscardAction: {
          title: 'Clear this week?',
          message: 'This will remove every row from the current week and save the empty week immediately.',
          confirmLabel: 'Clear week',
          discardLabel: 'Clear week',
          suppressSave: true,
          action: async () => {
            await fns.settleAutosave();
            const blocked = saveBlocked();
            if (blocked !== null) {
              setStatus(ctx, `Save failed: ${blocked}.`, 'red');
              return;
            }
            const week = get().weekStart;
            try {
              await commands.saveWeekRows(week, []);
            } catch (error) {
              setStatus(ctx, `Save failed: ${errorText(error)}`, 'red');
              return;
            }
            if (get().weekStart !== week) return;
            fns.showStoredRows(week, [], 'Cleared this week.', 'yellow');
            await refreshBurnAndInvoices(ctx);
          },
        },
      });
    },

    async confirmDiscardAction(choice) {
      const record = get().pendingDiscardAction;
      if (!record) return;
      set({ pendingDiscardAction: null });
      if (choice === 'save') {
        await get().saveCurrentWeek();
        if (get().hasUnsavedChanges) return;
      }
      await record.action();
    },

    cancelDiscardAction() {
      setStatus(ctx, 'Navigation cancelled. Unsaved changes remain.', 'yellow', { pendingDiscardAction: null });
    },
  };
}
