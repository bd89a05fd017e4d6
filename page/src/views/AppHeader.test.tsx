import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { useAppStore, type AppStateStore } from '../store';
import { AppHeader, addRowState } from './AppHeader';
import { freshViewStore, makeClient, makeRow, setStore } from '../testing/fixtures';
import { startRenderLog } from '../testing/renderLog';

const acme = makeClient({ id: 'a', name: 'Acme', projects: ['Design', 'Support'] });
const beta = makeClient({ id: 'b', name: 'Beta', projects: ['Ops'] });
const idle = makeClient({ id: 'c', name: 'Idle', active: false });
const row = (clientId: string, project: string) => makeRow({ clientId, project });
const fullAcme = [row('a', ' design'), row('a', 'SUPPORT ')];

beforeEach(freshViewStore);

describe('addRowState', () => {
  it.each([
    ['in Billing', 'billing', false, '', [acme], [], true, 'Switch to Work to add usage rows'],
    ['room, no tabs', 'work', false, '', [acme], [], false, 'Add usage row'],
    ['no active client, no tabs', 'work', false, '', [idle], [], true, 'All active client projects are already on this week'],
    [
      'every project on the week',
      'work',
      false,
      '',
      [acme],
      fullAcme,
      true,
      'All active client projects are already on this week',
    ],
    ['tabs: the named client', 'work', true, 'b', [acme, beta], [], false, 'Add row for Beta'],
    ['tabs: unknown id picks the first', 'work', true, 'gone', [idle, acme, beta], [], false, 'Add row for Acme'],
    ['tabs: inactive id picks the first', 'work', true, 'c', [idle, acme], [], false, 'Add row for Acme'],
    [
      'tabs: tab client full',
      'work',
      true,
      'a',
      [acme, beta],
      fullAcme,
      true,
      'All projects for Acme are already on this week',
    ],
    ['tabs: no active client at all', 'work', true, '', [idle], [], false, 'No active client selected'],
    [
      'General for a client without projects',
      'work',
      false,
      '',
      [makeClient({ id: 'g' })],
      [row('g', 'general')],
      true,
      'All active client projects are already on this week',
    ],
  ])('%s', (_name, tab, tabs, activeId, clients, rows, disabled, tooltip) => {
    const state = addRowState(rows, clients, tab, tabs, activeId, false);
    expect(state.disabled).toBe(disabled);
    expect(state.tooltip).toBe(tooltip);
  });

  it('keeps the tooltip while loading disables Add', () => {
    expect(addRowState([], [acme], 'work', false, '', true)).toMatchObject({ disabled: true, tooltip: 'Add usage row' });
  });
});

describe('AppHeader', () => {
  it('shows the consultant name over the product name, or the product name alone', () => {
    setStore({ config: null });
    const { rerender } = render(<AppHeader />);
    expect(screen.getByText('Vellamorth')).toBeTruthy();
    setStore({ config: { ...({} as NonNullable<AppStateStore['config']>), consultantName: '  Jo Doe ' } });
    rerender(<AppHeader />);
    expect(screen.getByText('Jo Doe')).toBeTruthy();
    expect(screen.getByText('Vellamorth')).toBeTruthy();
    setStore({ config: { ...({} as NonNullable<AppStateStore['config']>), consultantName: '   ' } });
    rerender(<AppHeader />);
    expect(screen.queryByText('Jo Doe')).toBeNull();
  });

  it('disables week navigation and Add in Billing', () => {
    setStore({ activeTab: 'billing', clients: [acme] });
    render(<AppHeader />);
    for (const name of ['‹', '›', 'Today']) {
      const button = screen.getByText(name).closest('button')!;
      expect(button.disabled).toBe(true);
      expect(button.title).toBe('Week navigation is disabled in Billing');
    }
    const add = screen.getByRole('button', { name: 'Switch to Work to add usage rows' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
  });

  it('gives Save the attention look only with unsaved edits and autosave off', () => {
    setStore({ hasUnsavedChanges: false });
    const { rerender } = render(<AppHeader />);
    const save = () => screen.getByRole('button', { name: 'Save current week' }) as HTMLButtonElement;
    expect(save().disabled).toBe(true);
    setStore({ hasUnsavedChanges: true, autoSave: true });
    rerender(<AppHeader />);
    expect(save().disabled).toBe(false);
    expect(save().className).not.toContain('amber');
    setStore({ autoSave: false });
    rerender(<AppHeader />);
    expect(save().className).toContain('amber');
  });

  it('Add appends a row for the tab client', async () => {
    const user = userEvent.setup();
    setStore({ clients: [acme, beta], clientTabs: true, activeClientId: 'b', autoSave: false });
    render(<AppHeader />);
    await user.click(screen.getByRole('button', { name: 'Add row for Beta' }));
    expect(useAppStore.getState().rows).toEqual([makeRow({ clientId: 'b', clientName: 'Beta', project: 'Ops' })]);
  });
});

describe('ToolsMenu', () => {
  const tools = () => screen.getByRole('button', { name: 'Tools' });
  const menu = () => screen.queryByRole('menu');

  it('lists the entries with their counts and states', async () => {
    const user = userEvent.setup();
    setStore({ clients: [acme, idle], undoStack: [[], [], []], redoStack: [], autoSave: true });
    render(<AppHeader />);
    expect(tools().getAttribute('aria-haspopup')).toBe('menu');
    expect(tools().getAttribute('aria-expanded')).toBe('false');
    await user.click(tools());
    expect(tools().getAttribute('aria-expanded')).toBe('true');
    const items = screen.getAllByRole('menuitem') as HTMLButtonElement[];
    expect(items.map((i) => i.textContent)).toEqual([
      'Autosave on',
      'Undo (3)',
      'Redo ',
      'Copy week',
      'Clear week',
      'Export CSV',
      'Clients (2)',
      'Settings',
      'Help',
    ]);
    expect(items.map((i) => i.disabled)).toEqual([false, false, true, false, false, false, false, false, false]);
  });

  it('disables the week entries while a week loads', async () => {
    const user = userEvent.setup();
    setStore({ isLoading: true, undoStack: [[]], redoStack: [[]] });
    render(<AppHeader />);
    await user.click(tools());
    const disabled = (screen.getAllByRole('menuitem') as HTMLButtonElement[]).filter((i) => i.disabled);
    expect(disabled.map((i) => i.textContent)).toEqual(['Undo (1)', 'Redo (1)', 'Copy week', 'Clear week', 'Export CSV']);
    expect((screen.getByRole('button', { name: 'Save current week' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('closes on Escape and on a press outside, not on a press inside', async () => {
    const user = userEvent.setup();
    render(
      <>
        <AppHeader />
        <div data-testid="grid">grid</div>
      </>,
    );
    await user.click(tools());
    await user.click(screen.getByText('View'));
    expect(menu()).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(menu()).toBeNull();
    await user.click(tools());
    await user.click(screen.getByTestId('grid'));
    expect(menu()).toBeNull();
    await user.click(tools());
    await user.click(tools());
    expect(menu()).toBeNull();
  });

  it('a view toggle flips and leaves the menu open; an entry acts and closes it', async () => {
    const user = userEvent.setup();
    render(<AppHeader />);
    await user.click(tools());
    const tabs = screen.getByRole('button', { name: 'Tabs' });
    expect(tabs.getAttribute('aria-pressed')).toBe('false');
    await user.click(tabs);
    expect(useAppStore.getState().clientTabs).toBe(true);
    expect(screen.getByRole('button', { name: 'Tabs' }).getAttribute('aria-pressed')).toBe('true');
    expect(menu()).toBeTruthy();
    await user.click(screen.getByRole('menuitem', { name: 'Settings' }));
    expect(useAppStore.getState().showSettings).toBe(true);
    expect(menu()).toBeNull();
  });

  it('a disabled entry does nothing and leaves the menu open', async () => {
    const user = userEvent.setup();
    render(<AppHeader />);
    await user.click(tools());
    await user.click(screen.getByRole('menuitem', { name: 'Undo' }));
    expect(menu()).toBeTruthy();
  });

  it('Autosave shows the current state and flips it', async () => {
    const user = userEvent.setup();
    setStore({ autoSave: true });
    render(<AppHeader />);
    await user.click(tools());
    await user.click(screen.getByRole('menuitem', { name: 'Autosave on' }));
    expect(useAppStore.getState().autoSave).toBe(false);
    await user.click(tools());
    expect(screen.getByRole('menuitem', { name: 'Autosave off' })).toBeTruthy();
  });
});

describe('AppHeader drawing', () => {
  it('draws again for an edit only the controls whose figures it changes', () => {
    const rows = [row('a', 'Design')];
    setStore({ clients: [acme, beta], rows, savedRows: rows, autoSave: false });
    render(<AppHeader />);
    let log = startRenderLog();
    act(() => useAppStore.getState().updateDay(0, 0, '2'));
    // Unsaved now and one undo step: the Save button and the tools menu; Add, the week buttons
    // and the week label stay as they were.
    expect(log.count('AppHeader')).toBe(0);
    expect(log.props('ToolbarButton').map((p) => p.title ?? 'Tools')).toEqual(['Save current week', 'Tools']);
    expect(screen.getByRole('button', { name: 'Save current week' }).className).toContain('amber');
    log = startRenderLog();
    act(() => useAppStore.getState().updateDay(0, 0, '3'));
    expect(log.props('ToolbarButton').map((p) => p.title ?? 'Tools')).toEqual(['Tools']);
    log = startRenderLog();
    act(() => useAppStore.setState({ burnSummaries: [], invoices: [], status: 'Autosaved.' }));
    expect(log.counts()).toEqual({});
  });

  it('draws the header again when the rows change what Add can do', () => {
    setStore({ clients: [acme], rows: [row('a', 'Design')], savedRows: [] });
    render(<AppHeader />);
    expect(screen.getByRole('button', { name: 'Add usage row' })).toBeTruthy();
    act(() => useAppStore.getState().addRow(acme));
    expect(useAppStore.getState().rows.map((r) => r.project)).toEqual(['Design', 'Support']);
    expect(screen.getByRole('button', { name: 'All active client projects are already on this week' })).toHaveProperty(
      'disabled',
      true,
    );
  });
});
