import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Client } from '../records';
import { useAppStore } from '../store';
import { freshViewStore, makeClient, setStore } from '../testing/fixtures';
import { deferred } from '../testing/storeHarness';
import { Dialogs } from './Dialogs';

beforeEach(freshViewStore);

function open(fields: Parameters<typeof setStore>[0] = {}) {
  setStore({ showClients: true, ...fields });
  return render(<Dialogs />);
}

const saveButton = () => screen.getByRole('button', { name: /Save Client|Saving/ }) as HTMLButtonElement;
const deleteButton = () => screen.getByRole('button', { name: /Delete|Confirm delete/ }) as HTMLButtonElement;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const chips = () =>
  within(screen.getByTestId('project-chips'))
    .getAllByTitle('Make default project')
    .map((chip) => chip.textContent);

describe('ClientEditor', () => {
  it('opens on a new client with the defaults, Save and Delete disabled', () => {
    open();
    expect(screen.getByRole('heading', { name: 'Clients & Retainers' })).toBeTruthy();
    expect(field('Client name').value).toBe('');
    expect(chips()).toEqual(['General']);
    expect(field('Hourly rate').value).toBe('150');
    expect((screen.getByLabelText('Billing model') as HTMLSelectElement).value).toBe('hourly');
    expect(field('Rollover hours').value).toBe('0');
    expect(field('Warning at % used').value).toBe('80');
    const active = screen.getByRole('checkbox') as HTMLInputElement;
    expect(active.checked && active.disabled).toBe(true);
    expect(screen.getByText('New clients start active')).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    expect(deleteButton().disabled).toBe(true);
  });

  it('keeps Save disabled for a blank name but marks the form changed', async () => {
    const user = userEvent.setup();
    open();
    await user.type(field('Client name'), '   ');
    expect(screen.getByText('Unsaved changes. Click Save Client to persist them.')).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
  });

  it('asks for a retainer fee and sends nothing without one', async () => {
    const user = userEvent.setup();
    const saveClient = vi.fn(async () => {});
    open({ saveClient });
    await user.type(field('Client name'), 'Beta');
    await user.selectOptions(screen.getByLabelText('Billing model'), 'retainerFlat');
    expect(screen.getByText('Enter a monthly retainer fee before saving.')).toBeTruthy();
    expect(screen.getByLabelText('Hourly / overage rate')).toBeTruthy();
    await user.click(saveButton());
    expect(screen.getByRole('alert').textContent).toBe('Monthly retainer fee is required for retainer billing models.');
    expect(saveClient).not.toHaveBeenCalled();

    await user.type(field('Monthly retainer fee'), '900');
    expect(screen.queryByText('Enter a monthly retainer fee before saving.')).toBeNull();
    await user.click(saveButton());
    expect(saveClient).toHaveBeenCalledWith(
      expect.objectContaining({
        name: 'Beta',
        billingModel: 'retainerFlat',
        retainerFee: 900,
        retainerHours: 20,
        active: true,
      }),
    );
  });

  it('stores 0 for a cleared number field', async () => {
    const user = userEvent.setup();
    open();
    await user.clear(field('Hourly rate'));
    // Empty while it has the focus; leaving it shows the 0 it stores.
    expect(field('Hourly rate').value).toBe('');
    await user.tab();
    expect(field('Hourly rate').value).toBe('0');
  });

  it.each([
    ['Hourly rate', 'hourlyRate', '95', 95],
    ['Warning at % used', 'warningPercent', '65', 65],
  ])('typing over "%s" stores the number typed', async (label, key, typed, value) => {
    const user = userEvent.setup();
    const saveClient = vi.fn(async () => {});
    open({ saveClient });
    await user.type(field('Client name'), 'Acme');
    await user.click(field(label));
    await user.keyboard('{Control>}a{/Control}{Backspace}');
    await user.keyboard(typed);
    expect(field(label).value).toBe(typed);
    await user.click(saveButton());
    expect(saveClient).toHaveBeenCalledWith(expect.objectContaining({ [key]: value }));
  });

  it('edits projects: adds without exact repeats, removes and moves the default', async () => {
    const user = userEvent.setup();
    const saveClient = vi.fn(async () => {});
    open({ saveClient });
    await user.type(field('Client name'), 'Gamma');
    await user.type(screen.getByPlaceholderText('Add a project name'), 'Design{Enter}');
    await user.type(screen.getByPlaceholderText('Add a project name'), 'Design');
    await user.click(screen.getByRole('button', { name: 'Add' }));
    await user.type(screen.getByPlaceholderText('Add a project name'), 'design{Enter}');
    expect(chips()).toEqual(['General', 'Design', 'design']);
    await user.click(screen.getAllByTitle('Remove project')[0]!);
    await user.click(saveButton());
    expect(saveClient).toHaveBeenCalledWith(expect.objectContaining({ projects: ['Design', 'design'], project: 'Design' }));
  });

  it('shows the saved client after a save and a refusal with its prefix', async () => {
    const user = userEvent.setup();
    const saved = makeClient({ id: 'client-7', name: 'Delta' });
    const saveClient = vi
      .fn<(client: Client) => Promise<void>>()
      .mockRejectedValueOnce('Client name already exists')
      .mockImplementationOnce(async () => {
        useAppStore.setState({ clients: [saved], editingClient: saved });
      });
    open({ saveClient });
    await user.type(field('Client name'), '  Delta ');
    await user.click(saveButton());
    expect(screen.getByRole('alert').textContent).toBe('Save failed: Client name already exists');
    expect(field('Client name').value).toBe('  Delta ');
    await user.click(saveButton());
    expect(field('Client name').value).toBe('Delta');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: /Delta/, pressed: true })).toBeTruthy();
    expect(deleteButton().disabled).toBe(false);
    expect((screen.getByRole('checkbox') as HTMLInputElement).disabled).toBe(false);
  });

  it('disables Save and shows Saving while the save runs, and can close meanwhile', async () => {
    const user = userEvent.setup();
    const reply = deferred<void>();
    const saveClient = vi.fn(() => reply.promise);
    open({ saveClient });
    await user.type(field('Client name'), 'Echo');
    await user.click(saveButton());
    expect(saveButton().textContent).toBe('Saving');
    expect(saveButton().disabled).toBe(true);
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(useAppStore.getState().showClients).toBe(false);
    await act(async () => reply.resolve());
  });

  it('arms delete first, keeps it armed after a refusal, and shows a new client after deleting', async () => {
    const user = userEvent.setup();
    const client = makeClient({ id: 'client-1', name: 'Acme' });
    const deleteClient = vi
      .fn<(id: string) => Promise<void>>()
      .mockRejectedValueOnce('Client has recorded hours. Deactivate it instead.')
      .mockImplementationOnce(async () => {
        useAppStore.setState({ clients: [], editingClient: null });
      });
    open({ clients: [client], editingClient: client, deleteClient });
    await user.click(deleteButton());
    expect(deleteClient).not.toHaveBeenCalled();
    expect(deleteButton().textContent).toBe('Confirm delete');
    expect(screen.getByText(/^Deleting is permanent\./)).toBeTruthy();
    await user.click(deleteButton());
    expect(screen.getByRole('alert').textContent).toBe('Delete failed: Client has recorded hours. Deactivate it instead.');
    expect(deleteButton().textContent).toBe('Confirm delete');
    await user.click(deleteButton());
    expect(deleteClient).toHaveBeenLastCalledWith('client-1');
    expect(field('Client name').value).toBe('');
    expect(deleteButton().textContent).toBe('Delete');
  });

  it('brings the refusal of a delete into view above the fields', async () => {
    const user = userEvent.setup();
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    const client = makeClient({ id: 'client-1', name: 'Acme' });
    const refusal = 'Cannot delete Acme: it has 1 archived row(s) across 1 week(s). Deactivate instead.';
    const deleteClient = vi.fn(async () => Promise.reject(refusal));
    open({ clients: [client], editingClient: client, deleteClient });
    await user.click(deleteButton());
    await user.click(deleteButton());
    const note = screen.getByRole('alert');
    expect(note.textContent).toBe(`Delete failed: ${refusal}`);
    expect(scrolled.mock.contexts).toContain(note);
    scrolled.mockRestore();
  });

  it('drops unsaved edits on closing, and lists clients by model', async () => {
    const user = userEvent.setup();
    const hourly = makeClient({ id: 'c1', name: 'Hourly Co', hourlyRate: 120, retainerHours: 7.5 });
    const flat = makeClient({ id: 'c2', name: 'Flat Co', billingModel: 'retainerFlat', retainerFee: 2000 });
    const view = open({ clients: [hourly, flat], editingClient: hourly });
    expect(screen.getByText('7.5h / $120.00/h')).toBeTruthy();
    expect(screen.getByText('$2,000.00 / month')).toBeTruthy();
    await user.type(field('Client name'), ' changed');
    await user.click(screen.getByRole('button', { name: 'Close' }));
    view.unmount();
    open();
    expect(field('Client name').value).toBe('Hourly Co');
  });
});
