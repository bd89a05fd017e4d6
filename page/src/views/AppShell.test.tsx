import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { RowData } from '../records';
import { deferred, freshStore, row, testConfig, type StoreHarness } from '../testing/storeHarness';
import type { FakeHandler } from '../testing/fakeBridge';
import { AppShell } from './AppShell';

async function startShell(handlers: Record<string, FakeHandler> = {}) {
  const h = freshStore(handlers);
  render(<AppShell />);
  await act(() => h.settle());
  return h;
}

const press = (target: Element | Window, key: string, options: KeyboardEventInit = {}) =>
  fireEvent.keyDown(target, { key, ctrlKey: true, ...options });

describe('AppShell', () => {
  it('shows the loading screen until start-up has finished, then the shell with status and version', async () => {
    const config = deferred<unknown>();
    const h = freshStore({ get_config: () => config.promise });
    render(<AppShell />);
    expect(screen.getByText('Loading app...')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Work' })).toBeNull();

    await act(async () => {
      config.resolve(testConfig());
      await h.settle();
    });
    expect(screen.queryByText('Loading app...')).toBeNull();
    expect(screen.getByRole('button', { name: 'Work' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Billing' })).toBeTruthy();
    const footer = screen.getByRole('contentinfo');
    expect(within(footer).getByText('Loaded 0 row(s)')).toBeTruthy();
    expect(within(footer).getByText('Vellamorth')).toBeTruthy();
    expect(within(footer).getByRole('button', { name: 'v1.2.3' }).getAttribute('title')).toBe('View version history');
    expect(h.fake.callsOf('get_config')).toHaveLength(1);
  });

  it('lays out the work area apart from the rest of the window', async () => {
    // Its size comes from the window alone, so what changes inside it is laid out inside it.
    await startShell();
    expect(screen.getByRole('main').classList).toContain('contain-strict');
  });

  it('shows "v0.1.0" without a version and opens the version history from it', async () => {
    const h = await startShell({ 'plugin:app|version': () => Promise.reject('unknown') });
    await userEvent.click(screen.getByRole('button', { name: 'v0.1.0' }));
    expect(h.state().showVersionLog).toBe(true);
    act(() => h.store.setState({ appVersion: '' }));
    expect(screen.getByRole('button', { name: 'v0.1.0' })).toBeTruthy();
  });

  it('colours the status line by its colour and shows texts as text, never as markup', async () => {
    const h = await startShell({ get_week_rows: () => Promise.reject('<img src=x onerror="alert(1)">') });
    const status = within(screen.getByRole('contentinfo')).getByRole('status');
    expect(status.getAttribute('data-color')).toBe('red');
    expect(status.textContent).toBe('Load failed: <img src=x onerror="alert(1)">');
    expect(document.querySelector('img[src="x"]')).toBeNull();
    act(() => h.store.setState({ statusColor: 'purple' as never }));
    expect(status.querySelector('span')!.className).toContain('bg-slate-400');
  });

  it('refreshes the tab pressed, also the one already shown', async () => {
    const h = await startShell();
    await userEvent.click(screen.getByRole('button', { name: 'Billing' }));
    await userEvent.click(screen.getByRole('button', { name: 'Billing' }));
    await act(() => h.settle());
    expect(h.state().activeTab).toBe('billing');
    expect(screen.getByRole('button', { name: 'Billing' }).getAttribute('aria-pressed')).toBe('true');
    expect(h.fake.callsOf('get_monthly_invoices')).toHaveLength(3);
    await userEvent.click(screen.getByRole('button', { name: 'Work' }));
    await act(() => h.settle());
    expect(h.fake.callsOf('get_burn_summaries')).toHaveLength(2);
  });

  describe('update banner', () => {
    it('offers the version; without an address only "×"', async () => {
      const h = await startShell();
      act(() => h.store.setState({ updateBanner: '2.0.0', updateUrl: null }));
      expect(screen.getByText('2.0.0').tagName).toBe('STRONG');
      expect(screen.queryByRole('button', { name: 'Details' })).toBeNull();
      await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
      expect(h.state().updateBanner).toBeNull();
    });

    it('shows the longer text after "Details" and starts short again for the next offer', async () => {
      const h = await startShell();
      act(() => h.store.setState({ updateBanner: '2.0.0', updateUrl: 'https://x.test/d' }));
      await userEvent.click(screen.getByRole('button', { name: 'Details' }));
      expect(screen.getByText(/is available from the configured update source\./)).toBeTruthy();
      expect(screen.queryByText(/x\.test/)).toBeNull();
      await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
      expect(screen.queryByText(/configured update source/)).toBeNull();
      act(() => h.store.setState({ updateBanner: '2.1.0', updateUrl: 'https://x.test/d' }));
      expect(screen.getByRole('button', { name: 'Details' })).toBeTruthy();
    });
  });

  describe('shortcuts', () => {
    it('do nothing before start-up has finished or while a week loads', async () => {
      const config = deferred<unknown>();
      const h = freshStore({ get_config: () => config.promise });
      render(<AppShell />);
      expect(press(window, 's')).toBe(true);
      await act(async () => {
        config.resolve(testConfig());
        await h.settle();
      });
      act(() => h.store.setState({ isLoading: true }));
      expect(press(window, 's')).toBe(true);
      await act(() => h.settle());
      expect(h.fake.callsOf('save_week_rows')).toEqual([]);
    });

    it('Ctrl+S saves the shown week even without changes; Command and Caps Lock count too', async () => {
      const h = await startShell();
      expect(press(document.body, 's')).toBe(false);
      await act(() => h.settle());
      expect(h.state().status).toBe('Saved 0 row(s).');
      expect(press(document.body, 'S', { ctrlKey: false, metaKey: true })).toBe(false);
      await act(() => h.settle());
      expect(h.fake.callsOf('save_week_rows')).toHaveLength(2);
    });

    it('Ctrl+Z undoes the grid edit from inside a text field, and leaves the field alone when nothing can be undone', async () => {
      const h = await startShell({ get_config: () => testConfig({ autoSave: false }), get_week_rows: () => [row('c1', 'A')] });
      const field = document.createElement('input');
      document.body.appendChild(field);
      field.focus();
      expect(press(field, 'z')).toBe(true);

      act(() => h.state().updateNotes(0, 'typed'));
      expect(press(field, 'z')).toBe(false);
      expect(h.state().rows[0].notes).toBe('');
      expect(press(field, 'z')).toBe(true);
      field.remove();
    });

    it.each([
      ['Ctrl+Shift+Z', 'Z', { shiftKey: true }],
      ['Ctrl+Y', 'y', {}],
      ['Ctrl+Shift+Y', 'Y', { shiftKey: true }],
    ])('%s redoes', async (_name, key, options) => {
      const h = await startShell({ get_config: () => testConfig({ autoSave: false }), get_week_rows: () => [row('c1', 'A')] });
      expect(press(window, key, options)).toBe(true); // nothing to redo yet
      act(() => {
        h.state().updateNotes(0, 'typed');
        h.state().undo();
      });
      expect(press(window, key, options)).toBe(false);
      expect(h.state().rows[0].notes).toBe('typed');
    });

    it('leaves other keys alone', async () => {
      await startShell();
      expect(press(window, 'a')).toBe(true);
      expect(fireEvent.keyDown(window, { key: 's' })).toBe(true);
    });
  });

  describe('with a key typed into a day cell a moment before, not yet handed to the store', () => {
    const typeDay = (text: string) => {
      const day = document.querySelector<HTMLInputElement>('[data-grid-cell="0-3"]')!;
      act(() => day.focus());
      fireEvent.change(day, { target: { value: text } });
      return day;
    };
    const sentDays = (h: StoreHarness) => h.fake.callsOf('save_week_rows').map((args) => (args.rows as RowData[])[0].days[0]);
    const shell = (autoSave: boolean) =>
      startShell({ get_config: () => testConfig({ autoSave }), get_week_rows: () => [row('c1', 'A')] });

    it('Ctrl+S and the Save button save it', async () => {
      const h = await shell(false);
      const day = typeDay('4');
      expect(h.state().rows[0].days[0]).toBe('');
      expect(press(day, 's')).toBe(false);
      await act(() => h.settle());
      typeDay('5');
      await userEvent.click(screen.getByTitle('Save current week'));
      await act(() => h.settle());
      expect(sentDays(h)).toEqual(['4', '5']);
      expect(h.state().hasUnsavedChanges).toBe(false);
    });

    it('Ctrl+Z undoes it, in the cell too', async () => {
      const h = await shell(false);
      const day = typeDay('4');
      expect(press(day, 'z')).toBe(false);
      expect(h.state().rows[0].days[0]).toBe('');
      expect(day.value).toBe('');
      expect(press(day, 'y')).toBe(false);
      expect(day.value).toBe('4');
    });

    it.each([
      ['Next week', '2026-05-25'],
      ['Current week', '2026-05-18'],
    ])('%s with autosave on saves it first', async (button, week) => {
      const h = await shell(true);
      typeDay('4');
      fireEvent.click(screen.getByTitle(button));
      await act(() => h.settle());
      expect(sentDays(h)).toEqual(['4']);
      expect(h.state().weekStart).toBe(week);
    });

    it('a move to another week with autosave off asks first', async () => {
      const h = await shell(false);
      typeDay('4');
      fireEvent.click(screen.getByTitle('Next week'));
      await act(() => h.settle());
      expect(h.state().pendingDiscardAction?.title).toBe('Change week?');
      expect(h.state().weekStart).toBe('2026-05-18');
    });
  });
});
