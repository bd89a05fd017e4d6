import { describe, expect, it } from 'vitest';
import { applyStatusUpdate, statusHoldMs } from '.';
import { deferred, freshStore, row, startedStore, testConfig, testMonth, testWeek } from '../testing/storeHarness';

describe('init', () => {
  it('starts from the initial values and reads version, settings, changelog and clients', async () => {
    const client = { id: 'c1', name: 'Acme' };
    const h = freshStore({
      get_config: () =>
        testConfig({ weekStartDay: 0, compactView: true, notesWrap: true, activeClientId: 'c1', autoSave: false }),
      get_changelog: () => [{ version: '0.1.0', date: '2026-05-20', summary: 'First' }],
      get_clients: () => [client],
      get_week_rows: () => [row('c1', 'General', ['1'])],
    });
    expect(h.state()).toMatchObject({ weekStart: testWeek, billingReference: testMonth, status: 'Ready', statusColor: 'gray' });
    expect(h.state().hasInitialized).toBe(false);

    await h.state().init();

    expect(h.state()).toMatchObject({
      appVersion: '1.2.3',
      changelog: [{ version: '0.1.0' }],
      clients: [client],
      weekStart: '2026-05-17', // Sunday start
      compactView: true,
      notesWrap: true,
      burnCompact: false,
      clientTabs: false,
      activeClientId: 'c1',
      autoSave: false,
      showOnboarding: false,
      showInstall: false,
      hasInitialized: true,
      status: 'Loaded 1 row(s)',
      statusColor: 'green',
    });
    expect(h.fake.callsOf('get_week_rows')).toEqual([{ weekStart: '2026-05-17' }]);
    expect(h.fake.callsOf('get_burn_summaries')).toEqual([{ reference: testMonth }]);
    expect(h.fake.callsOf('get_monthly_invoices')).toEqual([{ reference: testMonth }]);
    expect(h.fake.callsOf('check_for_update')).toEqual([]);
  });

  it('falls back for every failing start-up command and still finishes', async () => {
    const fail = () => {
      throw 'boom';
    };
    const h = await startedStore({
      'plugin:app|version': fail,
      get_config: fail,
      get_changelog: fail,
      get_clients: fail,
      check_install_prompt: fail,
      get_week_rows: fail,
      get_burn_summaries: fail,
      get_monthly_invoices: fail,
      get_invoice_months: fail,
    });
    expect(h.state()).toMatchObject({
      appVersion: '0.1.0',
      config: null,
      changelog: [],
      clients: [],
      weekStart: testWeek,
      autoSave: true,
      compactView: false,
      showOnboarding: false,
      showInstall: false,
      hasInitialized: true,
      status: 'Load failed: boom',
      statusColor: 'red',
    });
  });

  it.each([
    ['not completed, no clients, with a name', { onboardingCompleted: false }, [], true],
    ['not completed, clients, blank name', { onboardingCompleted: false, consultantName: '  ' }, [{ id: 'c' }], true],
    ['not completed, name and a client', { onboardingCompleted: false }, [{ id: 'c' }], false],
    ['completed, no clients', { onboardingCompleted: true }, [], false],
  ])('set-up assistant: %s', async (_name, config, clients, shown) => {
    const h = await startedStore({ get_config: () => testConfig(config), get_clients: () => clients });
    expect(h.state().showOnboarding).toBe(shown);
  });

  it('opens no set-up assistant and runs no update check when the settings cannot be read', async () => {
    const h = await startedStore({
      get_config: () => {
        throw 'unreadable';
      },
      get_clients: () => [],
    });
    expect(h.state().showOnboarding).toBe(false);
    expect(h.fake.callsOf('check_for_update')).toEqual([]);
  });

  it.each([
    ['prompt', true, false],
    ['repair', true, true],
    ['installed', false, false],
    ['skipped', false, false],
    ['fails', false, false],
  ])('install prompt %s', async (answer, shown, repair) => {
    const h = await startedStore({
      check_install_prompt: () => {
        if (answer === 'fails') throw 'no';
        return answer;
      },
    });
    expect(h.state()).toMatchObject({ showInstall: shown, installIsRepair: repair });
  });

  it('runs the update check when the settings ask for it', async () => {
    const h = await startedStore({
      get_config: () => testConfig({ checkUpdates: true, updateSourceUrl: ' https://example.test/m.json ' }),
      check_for_update: () => ['2.0.0', 'https://example.test/v2'],
    });
    expect(h.fake.callsOf('check_for_update')).toEqual([{ currentVersion: '1.2.3' }]);
    expect(h.state()).toMatchObject({ updateBanner: '2.0.0', updateUrl: 'https://example.test/v2' });
    // The week load's text follows the update check's.
    expect(h.state().status).toBe('Loaded 0 row(s)');
  });

  it('goes on without an update check that takes longer than 8 s, and a later answer still shows', async () => {
    const answer = deferred<unknown>();
    const h = freshStore({
      get_config: () => testConfig({ checkUpdates: true, updateSourceUrl: 'https://example.test/m.json' }),
      check_for_update: () => answer.promise,
    });
    let finished = false;
    const started = h
      .state()
      .init()
      .then(() => {
        finished = true;
      });
    await h.settle();
    expect(h.fake.callsOf('check_for_update')).toHaveLength(1);
    await h.clock.advance(7999);
    expect(finished).toBe(false);
    await h.clock.advance(1);
    await started;
    expect(h.state().hasInitialized).toBe(true);
    expect(h.state().updateBanner).toBeNull();

    answer.resolve(['3.0.0', '']);
    await h.settle();
    expect(h.state()).toMatchObject({ updateBanner: '3.0.0', updateUrl: null, status: 'Version 3.0.0 is available.' });
  });
});

describe('checkForUpdates', () => {
  const source = { checkUpdates: false, updateSourceUrl: 'https://example.test/m.json' };

  it('asks nothing without an update source', async () => {
    const h = await startedStore({ get_config: () => testConfig({ updateSourceUrl: '   ' }) });
    await h.state().checkForUpdates();
    expect(h.state()).toMatchObject({ status: 'No update source URL configured.', statusColor: 'yellow' });
    expect(h.fake.callsOf('check_for_update')).toEqual([]);
  });

  it.each([
    [
      'an offer',
      () => ['2.0.0', 'https://x.test/d'],
      { updateBanner: '2.0.0', updateUrl: 'https://x.test/d', status: 'Version 2.0.0 is available.', statusColor: 'green' },
    ],
    ['an offer without address', () => ['2.0.0', ''], { updateBanner: '2.0.0', updateUrl: null }],
    [
      'no newer version (or an unreachable source)',
      () => null,
      { updateBanner: null, updateUrl: null, status: 'Vellamorth is up to date.', statusColor: 'green' },
    ],
  ])('%s', async (_name, reply, expected) => {
    const h = await startedStore({ get_config: () => testConfig(source), check_for_update: reply });
    h.store.setState({ updateBanner: '1.9.0', updateUrl: 'old' });
    await h.state().checkForUpdates();
    expect(h.state()).toMatchObject(expected);
  });

  it('reports a failing check in red and keeps the banner', async () => {
    const h = await startedStore({
      get_config: () => testConfig(source),
      check_for_update: () => {
        throw 'invalid args';
      },
    });
    h.store.setState({ updateBanner: '1.9.0', updateUrl: 'u' });
    await h.state().checkForUpdates();
    expect(h.state()).toMatchObject({ status: 'Update check failed: invalid args', statusColor: 'red', updateBanner: '1.9.0' });
  });

  it('shows the progress text and sends "0.1.0" when the version is unknown', async () => {
    const answer = deferred<unknown>();
    const h = await startedStore({ get_config: () => testConfig(source), check_for_update: () => answer.promise });
    h.store.setState({ appVersion: '' });
    h.fake.on('plugin:app|version', () => {
      throw 'no version';
    });
    const check = h.state().checkForUpdates();
    await h.settle();
    expect(h.state()).toMatchObject({ status: 'Checking for updates...', statusColor: 'gray' });
    answer.resolve(null);
    await check;
    expect(h.fake.callsOf('check_for_update')).toEqual([{ currentVersion: '0.1.0' }]);
  });
});

describe('status line hold', () => {
  it('holds a green text against green and gray ones, never against yellow, red or direct ones', async () => {
    const h = await startedStore();
    const t0 = h.clock.now();
    applyStatusUpdate({ status: 'Autosaved.', statusColor: 'green' }, statusHoldMs);

    h.clock.set(t0 + 1000);
    applyStatusUpdate({ status: 'Edited. Autosaving...', statusColor: 'gray', hasUnsavedChanges: true });
    expect(h.state()).toMatchObject({ status: 'Autosaved.', statusColor: 'green', hasUnsavedChanges: true });

    // A held-back green text neither shows nor extends the hold.
    applyStatusUpdate({ status: 'Saved 1 row(s).', statusColor: 'green' }, statusHoldMs);
    expect(h.state().status).toBe('Autosaved.');
    h.clock.set(t0 + 2600);
    applyStatusUpdate({ status: 'Edited. Autosaving...', statusColor: 'gray' });
    expect(h.state().status).toBe('Edited. Autosaving...');
  });

  it.each([
    ['red', 'Autosave failed: disk full'],
    ['yellow', 'Edited. Unsaved changes.'],
  ] as const)('shows a %s text at once during a hold', async (color, text) => {
    const h = await startedStore();
    applyStatusUpdate({ status: 'Autosaved.', statusColor: 'green' }, statusHoldMs);
    h.clock.set(h.clock.now() + 1000);
    applyStatusUpdate({ status: text, statusColor: color });
    expect(h.state()).toMatchObject({ status: text, statusColor: color });
  });

  it('ends the hold when a text is set directly, so the next green text is not held back', async () => {
    const h = await startedStore({ save_week_rows: () => null });
    applyStatusUpdate({ status: 'Autosaved.', statusColor: 'green' }, statusHoldMs);
    // A manual save sets "Saving week..." directly and then its green result through the hold.
    await h.state().saveCurrentWeek();
    expect(h.state()).toMatchObject({ status: 'Saved 0 row(s).', statusColor: 'green' });
  });
});

describe('view toggles', () => {
  const prefs = {
    compactView: false,
    notesWrap: false,
    burnCompact: false,
    clientTabs: false,
    activeClientId: '',
    autoSave: true,
  };

  it.each([
    ['toggleCompactView', { compactView: true }, 'Loaded 0 row(s)', 'green'],
    ['toggleNotesWrap', { notesWrap: true }, 'Notes wrap enabled.', 'gray'],
    ['toggleBurnCompact', { burnCompact: true }, 'Compact burn cards enabled.', 'gray'],
    ['toggleClientTabs', { clientTabs: true }, 'Client tabs enabled.', 'gray'],
  ] as const)('%s flips, reports and sends all six preferences', async (action, changed, status, color) => {
    const h = await startedStore();
    h.state()[action]();
    await h.settle();
    expect(h.state()).toMatchObject({ ...changed, status, statusColor: color });
    expect(h.fake.callsOf('save_ui_prefs')).toEqual([{ ...prefs, ...changed }]);
  });

  it.each([
    ['toggleNotesWrap', 'Notes wrap off.'],
    ['toggleBurnCompact', 'Large burn cards enabled.'],
    ['toggleClientTabs', 'All clients view enabled.'],
  ] as const)('%s back off', async (action, status) => {
    const h = await startedStore();
    h.state()[action]();
    h.state()[action]();
    expect(h.state().status).toBe(status);
  });

  it('sends the active client and ignores a failing save of the preferences', async () => {
    const h = await startedStore({
      save_ui_prefs: () => {
        throw 'Cannot determine config path';
      },
    });
    h.state().setActiveClientId('c9');
    await h.settle();
    expect(h.state()).toMatchObject({ activeClientId: 'c9', status: 'Loaded 0 row(s)' });
    expect(h.fake.callsOf('save_ui_prefs')).toEqual([{ ...prefs, activeClientId: 'c9' }]);
  });

  it('turning autosave on saves unsaved edits; turning it off only warns', async () => {
    const h = await startedStore({ get_config: () => testConfig({ autoSave: false }) });
    h.state().addRow();
    h.state().setAutoSave(false);
    expect(h.state()).toMatchObject({ status: 'Autosave off.', statusColor: 'yellow' });
    await h.settle();
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);

    h.state().setAutoSave(true);
    expect(h.state().autoSave).toBe(true);
    await h.settle();
    expect(h.fake.callsOf('save_week_rows')).toHaveLength(1);
    expect(h.fake.callsOf('save_ui_prefs').at(-1)).toMatchObject({ autoSave: true });
    expect(h.state().hasUnsavedChanges).toBe(false);
  });

  it('shows "Autosave enabled." when nothing is unsaved', async () => {
    const h = await startedStore();
    h.state().setAutoSave(true);
    expect(h.state()).toMatchObject({ status: 'Autosave enabled.', statusColor: 'green' });
    await h.settle();
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
  });
});

describe('dialog flags and tabs', () => {
  it('opens the clients editor on the client to edit', async () => {
    const h = await startedStore();
    const client = { id: 'c1' } as never;
    h.state().setEditingClient(client);
    expect(h.state()).toMatchObject({ editingClient: client, showClients: true });
    h.state().setShowClients(false);
    h.state().setShowSettings(true);
    h.state().setShowHelp(true);
    h.state().setShowInstall(true);
    h.state().setShowVersionLog(true);
    expect(h.state()).toMatchObject({
      showClients: false,
      showSettings: true,
      showHelp: true,
      showInstall: true,
      showVersionLog: true,
    });
    h.store.setState({ updateBanner: '2.0.0', updateUrl: 'u' });
    h.state().dismissUpdateBanner();
    expect(h.state()).toMatchObject({ updateBanner: null, updateUrl: null });
  });

  it('refreshes the data of the tab it switches to, also the active one', async () => {
    const h = await startedStore();
    h.state().setActiveTab('billing');
    h.state().setActiveTab('billing');
    h.state().setActiveTab('work');
    await h.settle();
    expect(h.state().activeTab).toBe('work');
    expect(h.fake.callsOf('get_monthly_invoices')).toHaveLength(3);
    expect(h.fake.callsOf('get_burn_summaries')).toHaveLength(2);
  });
});
