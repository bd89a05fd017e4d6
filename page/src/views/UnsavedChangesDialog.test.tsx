import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { createFakeBridge } from '../testing/fakeBridge';
import { useAppStore, type PendingDiscardAction } from '../store';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import { freshViewStore, makeRow } from '../testing/fixtures';

const edited = [makeRow({ clientId: 'client-1', clientName: 'Acme', project: 'General', days: ['2'] })];

function ask(over: Partial<PendingDiscardAction> = {}) {
  const action = vi.fn(async () => {});
  act(() => {
    useAppStore.setState({
      rows: edited,
      savedRows: [],
      hasUnsavedChanges: true,
      autoSave: false,
      pendingDiscardAction: {
        title: 'Change week?',
        message: 'The current week has unsaved changes. Save them before moving to the previous week?',
        confirmLabel: 'Go to previous week',
        suppressSave: false,
        action,
        ...over,
      },
    });
  });
  return action;
}

beforeEach(freshViewStore);

describe('UnsavedChangesDialog', () => {
  it('draws nothing without a pending decision', () => {
    const { container } = render(<UnsavedChangesDialog />);
    expect(container.innerHTML).toBe('');
  });

  it('offers cancel, discard and save for a week move', () => {
    ask();
    render(<UnsavedChangesDialog />);
    expect(screen.getByRole('heading', { name: 'Change week?' })).toBeTruthy();
    expect(screen.getByText('Unsaved grid changes are only in this app window until saved.')).toBeTruthy();
    const labels = screen.getAllByRole('button').map((b) => b.textContent);
    expect(labels).toEqual(['Cancel', 'Discard', 'Save and Go to previous week']);
  });

  it('asks only cancel or clear for clearing the week', () => {
    ask({ title: 'Clear this week?', discardLabel: 'Clear week', suppressSave: true, confirmLabel: '' });
    render(<UnsavedChangesDialog />);
    expect(screen.getByText('This will permanently clear all hours for the current week.')).toBeTruthy();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Cancel', 'Clear week']);
  });

  it.each([['Cancel'], ['backdrop']])('%s cancels and keeps the edits', async (how) => {
    const user = userEvent.setup();
    const action = ask();
    render(<UnsavedChangesDialog />);
    await user.click(how === 'Cancel' ? screen.getByRole('button', { name: 'Cancel' }) : screen.getByTestId('dialog-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(action).not.toHaveBeenCalled();
    const state = useAppStore.getState();
    expect(state.status).toBe('Navigation cancelled. Unsaved changes remain.');
    expect(state.statusColor).toBe('yellow');
    expect(state.rows).toEqual(edited);
  });

  it('a click on the panel itself and Escape do not close it', async () => {
    const user = userEvent.setup();
    ask();
    render(<UnsavedChangesDialog />);
    await user.click(screen.getByRole('heading', { name: 'Change week?' }));
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('discard runs the action without saving', async () => {
    const user = userEvent.setup();
    const fake = createFakeBridge();
    setBridgeForTests(fake);
    const action = ask();
    render(<UnsavedChangesDialog />);
    await user.click(screen.getByRole('button', { name: 'Discard' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(action).toHaveBeenCalledTimes(1);
    expect(fake.callsOf('save_week_rows')).toEqual([]);
  });

  it('save runs the action after a successful save', async () => {
    const user = userEvent.setup();
    const fake = createFakeBridge({
      save_week_rows: () => null,
      get_burn_summaries: () => [],
      get_monthly_invoices: () => [],
      get_invoice_months: () => [],
    });
    setBridgeForTests(fake);
    const action = ask();
    render(<UnsavedChangesDialog />);
    await user.click(screen.getByRole('button', { name: 'Save and Go to previous week' }));
    await vi.waitFor(() => expect(action).toHaveBeenCalledTimes(1));
    expect(fake.callsOf('save_week_rows')).toHaveLength(1);
    expect(fake.callsOf('save_week_rows')[0].rows).toEqual(edited);
  });

  it('a failed save skips the action and keeps the edits unsaved', async () => {
    const user = userEvent.setup();
    setBridgeForTests(
      createFakeBridge({
        save_week_rows: () => {
          throw 'disk full';
        },
      }),
    );
    const action = ask();
    render(<UnsavedChangesDialog />);
    await user.click(screen.getByRole('button', { name: 'Save and Go to previous week' }));
    await vi.waitFor(() => expect(useAppStore.getState().status).toBe('Save failed: disk full'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(action).not.toHaveBeenCalled();
    expect(useAppStore.getState().hasUnsavedChanges).toBe(true);
    expect(useAppStore.getState().statusColor).toBe('red');
  });
});
