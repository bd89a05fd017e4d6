import { describe, expect, it } from 'vitest';
import type { Client, RowData } from '../records';
import { makeClient } from '../testing/fixtures';
import { deferred, row, startedStore, testConfig, testMonth, testWeek, type StoreHarness } from '../testing/storeHarness';
import { pendingEdits } from '.';
import { autosaveDelayMs } from './types';

const client = (id: string, projects: string[] = [], project = ''): Client =>
  makeClient({ id, name: `Client ${id}`, project, projects, retainerHours: 10 });

const manual = () => testConfig({ autoSave: false });
const savedWeeks = (h: { fake: { callsOf(cmd: string): Record<string, unknown>[] } }) =>
  h.fake.callsOf('save_week_rows').map((args) => args.weekStart);

describe('loading a week', () => {
  it('loads the rows with a fresh history and reports the count', async () => {
    const stored = [row('c1', 'A', ['1']), row('c2', 'B')];
    const h = await startedStore({ get_week_rows: () => stored });
    expect(h.state()).toMatchObject({ rows: stored, savedRows: stored, isLoading: false, hasUnsavedChanges: false });
    expect(h.state().savedRows).not.toBe(h.state().rows);
    expect(h.state().status).toBe('Loaded 2 row(s)');
  });

  it('gives the grid seven text cells whatever the file holds', async () => {
    const h = await startedStore({
      get_week_rows: () => [
        { clientId: 'c1', days: ['1', 2, null] },
        { clientName: 'x', days: 'oops', notes: 5 },
        { days: ['1', '2', '3', '4', '5', '6', '7', '8'] },
      ],
    });
    const rows = h.state().rows;
    expect(rows.map((r) => r.days)).toEqual([
      ['1', '', '', '', '', '', ''],
      ['', '', '', '', '', '', ''],
      ['1', '2', '3', '4', '5', '6', '7'],
    ]);
    expect(rows[1]).toMatchObject({ clientId: '', clientName: 'x', project: '', notes: '' });
  });

  it('keeps the rows shown when loading fails', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.fake.on('get_week_rows', () => {
      throw 'read error';
    });
    await h.state().loadWeek();
    expect(h.state()).toMatchObject({
      rows: [row('c1', 'A')],
      isLoading: false,
      status: 'Load failed: read error',
      statusColor: 'red',
    });
  });

  it('drops the reply for a week no longer shown', async () => {
    const h = await startedStore();
    const first = deferred<unknown>();
    h.fake.on('get_week_rows', (args) => (args.weekStart === testWeek ? first.promise : [row('c2', 'B')]));
    const stale = h.state().loadWeek();
    await h.settle();
    h.store.setState({ weekStart: '2026-05-25' });
    await h.state().loadWeek();
    first.resolve([row('c1', 'A')]);
    await stale;
    expect(h.state()).toMatchObject({ weekStart: '2026-05-25', rows: [row('c2', 'B')], isLoading: false });
  });
});

describe('refreshing', () => {
  it('asks for the current month whatever week is shown, and empties on failure', async () => {
    const h = await startedStore({ get_burn_summaries: () => [{ clientId: 'c1' }] });
    h.store.setState({ weekStart: '2025-01-06' });
    await h.state().refreshBurn();
    expect(h.fake.callsOf('get_burn_summaries').at(-1)).toEqual({ reference: testMonth });
    expect(h.state().burnSummaries).toHaveLength(1);
    h.fake.on('get_burn_summaries', () => {
      throw 'x';
    });
    await h.state().refreshBurn();
    expect(h.state().burnSummaries).toEqual([]);
  });
});

describe('row edits', () => {
  const withClients = (clients: Client[], rows: RowData[] = []) =>
    startedStore({ get_config: manual, get_clients: () => clients, get_week_rows: () => rows });

  it('adds rows, for a client on its first free project', async () => {
    const acme = client('c1', ['Design', 'Build']);
    const h = await withClients([acme], [row('c1', 'design ')]);
    h.state().addRow(acme);
    expect(h.state().rows[1]).toMatchObject({ clientId: 'c1', clientName: 'Client c1', project: 'Build', notes: '' });
    h.state().addRow(acme);
    expect(h.state().rows).toHaveLength(2);
    expect(h.state()).toMatchObject({ status: 'All projects for Client c1 are already on this week.', statusColor: 'yellow' });
    h.state().addRow();
    expect(h.state().rows[2]).toEqual(row('', ''));
    expect(h.state()).toMatchObject({ status: 'Edited. Unsaved changes.', statusColor: 'yellow', hasUnsavedChanges: true });
  });

  it('counts a client without projects as having "General"', async () => {
    const bare = client('c1');
    const h = await withClients([bare]);
    h.state().addRow(bare);
    expect(h.state().rows[0].project).toBe('General');
    h.state().addRow(bare);
    expect(h.state().rows).toHaveLength(1);
  });

  it('sets and clears a row client under the project rule', async () => {
    const a = client('a', ['One']);
    const h = await withClients([a], [row('a', 'One'), row('', '', ['2'], 'note')]);
    h.state().updateRowClient(1, 'a');
    expect(h.state().rows[1]).toMatchObject({ clientId: '' });
    expect(h.state().status).toBe('All projects for Client a are already on this week.');
    h.state().updateRowClient(1, 'missing');
    expect(h.state().undoStack).toHaveLength(0);
    h.state().updateRowClient(0, 'a'); // its own project does not count against itself
    expect(h.state().undoStack).toHaveLength(0);
    h.state().updateRowClient(0, '');
    expect(h.state().rows[0]).toEqual({ ...row('', ''), clientName: '', days: ['', '', '', '', '', '', ''] });
    h.state().updateRowClient(1, 'a');
    expect(h.state().rows[1]).toMatchObject({
      clientId: 'a',
      clientName: 'Client a',
      project: 'One',
      notes: 'note',
      days: ['2', '', '', '', '', '', ''],
    });
  });

  it.each([
    ['same project, other case and spaces', 'Design ', true],
    ['another project', 'Build', false],
    ['an empty project never collides', '', false],
  ])('project of a second row of one client: %s', async (_name, project, refused) => {
    const h = await withClients([], [row('c1', 'design'), row('c1', 'Other')]);
    h.state().updateProject(1, project);
    if (refused) {
      expect(h.state().rows[1].project).toBe('Other');
      expect(h.state()).toMatchObject({ status: 'That client/project is already on this week.', statusColor: 'yellow' });
    } else {
      expect(h.state().rows[1].project).toBe(project);
    }
  });

  it('stores notes and day texts as typed, and ignores indices outside the rows', async () => {
    const h = await withClients([], [row('c1', 'A')]);
    h.state().updateNotes(0, '  spaced  ');
    h.state().updateDay(0, 6, ' 1h ');
    h.state().updateDay(0, 7, '9');
    h.state().updateDay(3, 0, '9');
    h.state().deleteRow(5);
    expect(h.state().rows[0]).toMatchObject({ notes: '  spaced  ', days: ['', '', '', '', '', '', ' 1h '] });
    expect(h.state().undoStack).toHaveLength(2);
    h.state().deleteRow(0);
    expect(h.state().rows).toEqual([]);
  });

  it('records nothing for an edit that changes nothing', async () => {
    const h = await withClients([], [row('c1', 'A', ['1'])]);
    h.state().updateDay(0, 0, '1');
    expect(h.state()).toMatchObject({ undoStack: [], status: 'Loaded 1 row(s)' });
  });

  it('marks an edit back to the saved rows as clean, in held green', async () => {
    const h = await withClients([], [row('c1', 'A')]);
    h.state().updateDay(0, 0, '1');
    h.state().updateDay(0, 0, '');
    expect(h.state()).toMatchObject({ hasUnsavedChanges: false, status: 'Edited. No unsaved changes.', statusColor: 'green' });
    h.state().updateDay(0, 1, '2');
    expect(h.state()).toMatchObject({ hasUnsavedChanges: true, status: 'Edited. Unsaved changes.' }); // yellow shows at once
  });
});

describe('undo and redo', () => {
  it('keeps the last 100 edits each way', async () => {
    const h = await startedStore({ get_config: manual, get_week_rows: () => [row('c1', 'A')] });
    for (let i = 1; i <= 101; i += 1) h.state().updateNotes(0, `n${i}`);
    expect(h.state().undoStack).toHaveLength(100);
    for (let i = 0; i < 100; i += 1) h.state().undo();
    expect(h.state().rows[0].notes).toBe('n1');
    expect(h.state().redoStack).toHaveLength(100);
    h.state().undo();
    expect(h.state().rows[0].notes).toBe('n1');
    h.state().redo();
    expect(h.state()).toMatchObject({ status: 'Redo applied. Unsaved changes.' });
    expect(h.state().rows[0].notes).toBe('n2');
  });

  it('empties the redo stack on a new edit and reports each step', async () => {
    const h = await startedStore({ get_config: manual, get_week_rows: () => [row('c1', 'A')] });
    h.state().updateNotes(0, 'x');
    h.state().undo();
    expect(h.state()).toMatchObject({
      status: 'Undo applied. No unsaved changes.',
      statusColor: 'green',
      redoStack: [[row('c1', 'A', [], 'x')]],
    });
    h.state().updateNotes(0, 'y');
    expect(h.state().redoStack).toEqual([]);
    // Entries are copies: changing the rows does not change the history.
    expect(h.state().undoStack[0][0]).not.toBe(h.state().rows[0]);
  });
});

describe('manual save', () => {
  it('saves the shown week and refreshes', async () => {
    const h = await startedStore({ get_config: manual, get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '2');
    await h.state().saveCurrentWeek();
    expect(h.fake.callsOf('save_week_rows')).toEqual([{ weekStart: testWeek, rows: [row('c1', 'A', ['2'])] }]);
    expect(h.state()).toMatchObject({
      hasUnsavedChanges: false,
      status: 'Saved 1 row(s).',
      statusColor: 'green',
      savedRows: [row('c1', 'A', ['2'])],
    });
    expect(h.fake.callsOf('get_burn_summaries')).toHaveLength(2);
    expect(h.fake.callsOf('get_monthly_invoices')).toHaveLength(2);
  });

  it('says how many rows with hours but no client the native side left out', async () => {
    const h = await startedStore({ get_config: manual });
    h.state().addRow();
    h.state().updateDay(0, 0, '3');
    h.state().addRow();
    await h.state().saveCurrentWeek();
    expect(h.state()).toMatchObject({
      status: 'Saved 2 row(s). 1 row(s) with hours but no client were not saved.',
      statusColor: 'yellow',
      hasUnsavedChanges: false,
    });
  });

  it('keeps everything unsaved when the save fails', async () => {
    const h = await startedStore({ get_config: manual, save_week_rows: () => Promise.reject('disk full') });
    h.state().addRow();
    await h.state().saveCurrentWeek();
    expect(h.state()).toMatchObject({
      status: 'Save failed: disk full',
      statusColor: 'red',
      hasUnsavedChanges: true,
      savedRows: [],
    });
  });

  it('leaves edits made during the save unsaved', async () => {
    const reply = deferred<unknown>();
    const h = await startedStore({ get_config: manual, save_week_rows: () => reply.promise });
    h.state().addRow();
    const saving = h.state().saveCurrentWeek();
    expect(h.state()).toMatchObject({ status: 'Saving week...', statusColor: 'gray' });
    h.state().updateNotes(0, 'later');
    reply.resolve(null);
    await saving;
    expect(h.state()).toMatchObject({ hasUnsavedChanges: true, savedRows: [] });
    expect(h.state().rows[0].notes).toBe('later');
  });

  it('does not send the rows of a week that failed to load under the shown week', async () => {
    const h = await startedStore({ get_config: manual, get_week_rows: () => [row('c1', 'A', ['8'])] });
    h.fake.on('get_week_rows', () => Promise.reject('read error'));
    await h.state().nextWeek();
    expect(h.state()).toMatchObject({ weekStart: '2026-05-25', rows: [row('c1', 'A', ['8'])] });
    h.state().updateDay(0, 1, '1');
    await h.state().saveCurrentWeek();
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
    expect(h.state()).toMatchObject({ status: 'Save failed: the rows shown belong to another week.', statusColor: 'red' });
  });
});

describe('autosave', () => {
  it('saves 300 ms after the last edit; each edit within them pushes it back', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '1');
    expect(h.state()).toMatchObject({ status: 'Edited. Autosaving...', statusColor: 'gray' });
    await h.clock.advance(200);
    h.state().updateDay(0, 0, '1.');
    await h.clock.advance(200);
    h.state().updateDay(0, 0, '1.5');
    await h.clock.advance(autosaveDelayMs - 1);
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
    await h.clock.advance(1);
    expect(h.fake.callsOf('save_week_rows')).toEqual([{ weekStart: testWeek, rows: [row('c1', 'A', ['1.5'])] }]);
    expect(h.state()).toMatchObject({ status: 'Autosaved.', statusColor: 'green', hasUnsavedChanges: false });
  });

  // The save's page work waits for the frame after the timer, so a key typed as it comes due is
  // painted first; what happens before that frame decides whether the save still starts.
  it.each([
    { before: 'nothing', act: () => {}, saves: [['1']] },
    {
      before: 'an edit, which restarts the delay',
      act: (h: StoreHarness) => h.state().updateDay(0, 1, '2'),
      saves: [[], ['1', '2']],
    },
    {
      before: "a day cell's waiting key, handed over by the start, which restarts the delay",
      act: (h: StoreHarness) => pendingEdits.defer('cell', () => h.state().updateDay(0, 1, '2')),
      saves: [[], ['1', '2']],
    },
    {
      before: 'a key that changes no hours or text, which leaves the start alone',
      act: (h: StoreHarness) => pendingEdits.defer('cell', () => h.state().updateDay(0, 0, '1')),
      saves: [['1']],
    },
  ])('starts in the task after the next frame; before it: $before', async ({ act, saves }) => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.clock.holdFrames();
    h.state().updateDay(0, 0, '1');
    await h.clock.advance(autosaveDelayMs);
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
    act(h);
    await h.settle();
    await h.clock.paintFrame();
    const sent = () => h.fake.callsOf('save_week_rows').map((args) => (args.rows as RowData[])[0].days.filter(Boolean));
    expect(sent()).toEqual(saves[0].length ? [saves[0]] : []);
    if (saves.length > 1) {
      await h.clock.advance(autosaveDelayMs);
      await h.clock.paintFrame();
      expect(sent()).toEqual([saves[1]]);
    }
    expect(h.state().hasUnsavedChanges).toBe(false);
  });

  it('runs one loop at a time and makes one more pass for an edit during a save', async () => {
    const replies: ReturnType<typeof deferred<unknown>>[] = [];
    const h = await startedStore({
      get_week_rows: () => [row('c1', 'A')],
      save_week_rows: () => {
        const reply = deferred<unknown>();
        replies.push(reply);
        return reply.promise;
      },
    });
    h.state().updateDay(0, 0, '1');
    await h.clock.advance(autosaveDelayMs);
    expect(replies).toHaveLength(1);
    h.state().updateDay(0, 1, '2');
    await h.clock.advance(autosaveDelayMs); // fires while the first save is out: no second loop
    expect(replies).toHaveLength(1);
    replies[0].resolve(null);
    await h.settle();
    expect(replies).toHaveLength(2);
    expect(h.fake.callsOf('save_week_rows')[1].rows).toEqual([row('c1', 'A', ['1', '2'])]);
    replies[1].resolve(null);
    await h.settle();
    expect(replies).toHaveLength(2);
    expect(h.state()).toMatchObject({ hasUnsavedChanges: false, status: 'Autosaved.' });
  });

  it('stops the loop on a failure until the next edit', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')], save_week_rows: () => Promise.reject('disk full') });
    h.state().updateDay(0, 0, '1');
    await h.clock.advance(autosaveDelayMs);
    await h.clock.advance(5000);
    expect(h.fake.callsOf('save_week_rows')).toHaveLength(1);
    expect(h.state()).toMatchObject({ status: 'Autosave failed: disk full', statusColor: 'red', hasUnsavedChanges: true });
    h.state().updateDay(0, 0, '2');
    await h.clock.advance(autosaveDelayMs);
    expect(h.fake.callsOf('save_week_rows')).toHaveLength(2);
  });

  it('still saves once when autosave is turned off within the delay', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '1');
    h.state().setAutoSave(false);
    await h.clock.advance(autosaveDelayMs);
    await h.clock.advance(autosaveDelayMs);
    expect(h.fake.callsOf('save_week_rows')).toHaveLength(1);
  });

  it('holds "Autosaved." back behind the green text of an edit that restored the saved rows', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '1');
    h.state().updateDay(0, 0, '');
    await h.clock.advance(autosaveDelayMs);
    expect(h.fake.callsOf('save_week_rows')).toHaveLength(1);
    expect(h.state().status).toBe('Edited. No unsaved changes.');
  });

  it('never stores one week under another: a timer that fires during a move saves nothing', async () => {
    const nextWeekRows = deferred<unknown>();
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.fake.on('get_week_rows', (args) => (args.weekStart === '2026-05-25' ? nextWeekRows.promise : [row('c1', 'A')]));
    // Edit and undo: the rows are clean again, so the guard lets the move through at once.
    h.state().updateDay(0, 0, '1');
    h.state().undo();
    const moving = h.state().nextWeek();
    await h.settle();
    expect(h.state()).toMatchObject({ weekStart: '2026-05-25', isLoading: true });
    await h.clock.advance(autosaveDelayMs);
    expect(savedWeeks(h)).toEqual([]);
    nextWeekRows.resolve([row('c2', 'B')]);
    await moving;
    expect(h.state().rows).toEqual([row('c2', 'B')]);
    expect(savedWeeks(h)).toEqual([]);
  });

  it('never autosaves the rows of a week that failed to load under the shown week', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A', ['8'])] });
    h.fake.on('get_week_rows', () => Promise.reject('read error'));
    await h.state().nextWeek();
    h.state().updateDay(0, 1, '1');
    await h.clock.advance(autosaveDelayMs);
    expect(savedWeeks(h)).toEqual([]);
  });
});

describe('guarded moves', () => {
  it('moves at once without unsaved edits', async () => {
    const h = await startedStore();
    await h.state().prevWeek();
    expect(h.state().weekStart).toBe('2026-05-11');
    await h.state().homeWeek();
    expect(h.state().weekStart).toBe(testWeek);
    expect(h.fake.callsOf('get_week_rows').map((a) => a.weekStart)).toEqual([testWeek, '2026-05-11', testWeek]);
  });

  it('saves first with autosave on, then moves', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '1');
    const statuses: string[] = [];
    const unsubscribe = h.store.subscribe((s) => statuses.push(s.status));
    await h.state().nextWeek();
    unsubscribe();
    expect(statuses).toContain('Saving current week before export...');
    expect(savedWeeks(h)).toEqual([testWeek]);
    expect(h.state().weekStart).toBe('2026-05-25');
    await h.clock.advance(autosaveDelayMs);
    expect(savedWeeks(h)).toEqual([testWeek]); // the timer was cancelled by the flush
  });

  it('does not move when that save fails', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')], save_week_rows: () => Promise.reject('disk full') });
    h.state().updateDay(0, 0, '1');
    await h.state().nextWeek();
    expect(h.state()).toMatchObject({
      weekStart: testWeek,
      status: 'Save before export failed: disk full',
      statusColor: 'red',
    });
  });

  it('asks with autosave off, and carries out each decision', async () => {
    const h = await startedStore({ get_config: manual, get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '1');
    await h.state().nextWeek();
    expect(h.state().pendingDiscardAction).toMatchObject({
      title: 'Change week?',
      message: 'The current week has unsaved changes. Save them before moving to the next week?',
      confirmLabel: 'Go to next week',
      suppressSave: false,
    });
    expect(h.state()).toMatchObject({
      status: 'Unsaved changes need a decision before continuing.',
      statusColor: 'yellow',
      weekStart: testWeek,
    });

    h.state().cancelDiscardAction();
    expect(h.state()).toMatchObject({
      pendingDiscardAction: null,
      status: 'Navigation cancelled. Unsaved changes remain.',
      statusColor: 'yellow',
    });

    await h.state().homeWeek();
    expect(h.state().pendingDiscardAction?.title).toBe('Return to current week?');
    await h.state().confirmDiscardAction('discard');
    expect(savedWeeks(h)).toEqual([]);
    expect(h.state()).toMatchObject({ weekStart: testWeek, hasUnsavedChanges: false, rows: [row('c1', 'A')] });

    h.state().updateDay(0, 0, '1');
    await h.state().prevWeek();
    await h.state().confirmDiscardAction('save');
    expect(savedWeeks(h)).toEqual([testWeek]);
    expect(h.state().weekStart).toBe('2026-05-11');
  });

  it('does not run the action when "save" fails', async () => {
    const h = await startedStore({
      get_config: manual,
      get_week_rows: () => [row('c1', 'A')],
      save_week_rows: () => Promise.reject('disk full'),
    });
    h.state().updateDay(0, 0, '1');
    await h.state().nextWeek();
    await h.state().confirmDiscardAction('save');
    expect(h.state()).toMatchObject({
      weekStart: testWeek,
      pendingDiscardAction: null,
      hasUnsavedChanges: true,
      status: 'Save failed: disk full',
    });
    await h.state().confirmDiscardAction('discard'); // no record left: nothing happens
    expect(h.state().weekStart).toBe(testWeek);
  });
});

describe('copy last week', () => {
  it('replaces the rows with the stored week and reports the count', async () => {
    const h = await startedStore({ copy_last_week: () => [row('c1', 'A'), row('c2', 'B')] });
    await h.state().copyLastWeek();
    expect(h.fake.callsOf('copy_last_week')).toEqual([{ weekStart: testWeek }]);
    expect(h.state()).toMatchObject({
      rows: [row('c1', 'A'), row('c2', 'B')],
      isLoading: false,
      undoStack: [],
      status: 'Copied 2 row(s). Saved.',
      statusColor: 'green',
    });
  });

  it('reports a failure', async () => {
    const h = await startedStore({ copy_last_week: () => Promise.reject('invalid date') });
    await h.state().copyLastWeek();
    expect(h.state()).toMatchObject({ isLoading: false, status: 'Copy failed: invalid date', statusColor: 'red' });
  });

  it('asks first with autosave off', async () => {
    const h = await startedStore({ get_config: manual });
    h.state().addRow();
    await h.state().copyLastWeek();
    expect(h.state().pendingDiscardAction).toMatchObject({
      title: "Copy last week's rows?",
      message: "The current week has unsaved changes. Save them before replacing this grid with last week's clients?",
      confirmLabel: 'Copy last week',
    });
    expect(h.fake.callsOf('copy_last_week')).toEqual([]);
  });

  it('waits for a running autosave and cancels a pending one before it copies', async () => {
    const save = deferred<unknown>();
    const order: string[] = [];
    const h = await startedStore({
      get_week_rows: () => [row('c1', 'A')],
      save_week_rows: () => {
        order.push('save');
        return save.promise.then(() => order.push('saved'));
      },
      copy_last_week: () => {
        order.push('copy');
        return [row('c1', 'A'), row('c3', 'C')];
      },
    });
    h.state().updateDay(0, 0, '1');
    await h.clock.advance(autosaveDelayMs); // the autosave is out
    h.store.setState({ hasUnsavedChanges: false }); // as after an edit back to the saved rows
    h.state().updateDay(0, 0, '1'); // no change: no new timer
    h.store.getState().updateNotes(0, 'typed'); // a pending timer
    h.store.setState({ hasUnsavedChanges: false });
    const copying = h.state().copyLastWeek();
    await h.settle();
    expect(order).toEqual(['save']);
    save.resolve(null);
    await copying;
    await h.clock.advance(autosaveDelayMs * 3);
    expect(order).toEqual(['save', 'saved', 'copy']);
    expect(h.state().rows).toEqual([row('c1', 'A'), row('c3', 'C')]);
  });

  it('does not put its reply over a week shown meanwhile', async () => {
    const copy = deferred<unknown>();
    const h = await startedStore({
      copy_last_week: () => copy.promise,
      get_week_rows: (a) => (a.weekStart === testWeek ? [] : [row('c9', 'Z')]),
    });
    const copying = h.state().copyLastWeek();
    await h.settle();
    h.store.setState({ weekStart: '2026-05-25' });
    await h.state().loadWeek();
    copy.resolve([row('c1', 'A')]);
    await copying;
    expect(h.state()).toMatchObject({ weekStart: '2026-05-25', rows: [row('c9', 'Z')], isLoading: false });
  });
});

describe('clearing the week', () => {
  it('always asks, then saves the empty week', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().clearCurrentWeek();
    expect(h.state().pendingDiscardAction).toMatchObject({
      title: 'Clear this week?',
      message: 'This will remove every row from the current week and save the empty week immediately.',
      discardLabel: 'Clear week',
      suppressSave: true,
    });
    expect(h.state()).toMatchObject({ status: 'Confirm clearing this week.', statusColor: 'yellow' });
    await h.state().confirmDiscardAction('discard');
    expect(h.fake.callsOf('save_week_rows')).toEqual([{ weekStart: testWeek, rows: [] }]);
    expect(h.state()).toMatchObject({
      rows: [],
      savedRows: [],
      undoStack: [],
      status: 'Cleared this week.',
      statusColor: 'yellow',
    });
  });

  it('keeps the rows when the save fails, and says so when cancelled', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')], save_week_rows: () => Promise.reject('disk full') });
    h.state().clearCurrentWeek();
    await h.state().confirmDiscardAction('discard');
    expect(h.state()).toMatchObject({ rows: [row('c1', 'A')], status: 'Save failed: disk full', statusColor: 'red' });
    h.state().clearCurrentWeek();
    h.state().cancelDiscardAction();
    expect(h.state()).toMatchObject({ status: 'Navigation cancelled. Unsaved changes remain.', pendingDiscardAction: null });
  });

  it('cancels a pending autosave so the old rows cannot follow the empty week', async () => {
    const h = await startedStore({ get_week_rows: () => [row('c1', 'A')] });
    h.state().updateDay(0, 0, '5');
    h.state().clearCurrentWeek();
    await h.state().confirmDiscardAction('discard');
    await h.clock.advance(autosaveDelayMs * 2);
    expect(h.fake.callsOf('save_week_rows').map((a) => a.rows)).toEqual([[]]);
  });
});

describe('commands the native side does not have', () => {
  it.each([
    [
      'copy_last_week',
      (h: Awaited<ReturnType<typeof startedStore>>) => h.state().copyLastWeek(),
      'Copy failed: Command copy_last_week not found',
    ],
    [
      'get_week_rows',
      (h: Awaited<ReturnType<typeof startedStore>>) => h.state().loadWeek(),
      'Load failed: Command get_week_rows not found',
    ],
    [
      'save_week_rows',
      (h: Awaited<ReturnType<typeof startedStore>>) => h.state().saveCurrentWeek(),
      'Save failed: Command save_week_rows not found',
    ],
  ])('%s is reported as any other failure', async (cmd, run, status) => {
    const h = await startedStore();
    h.fake.on(cmd, () => Promise.reject(`Command ${cmd} not found`));
    await run(h);
    expect(h.state()).toMatchObject({ status, statusColor: 'red', isLoading: false });
  });
});
