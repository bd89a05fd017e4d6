import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { createFakeBridge } from '../testing/fakeBridge';
import { freshViewStore, setStore } from '../testing/fixtures';
import { useAppStore, type PendingExport } from '../store';
import { ExportCompletedDialog, parentFolder } from './ExportCompletedDialog';
import { ExportDestinationDialog } from './ExportDestinationDialog';

beforeEach(freshViewStore);

describe('ExportDestinationDialog', () => {
  it.each([
    [
      'a locked PDF',
      {
        type: 'invoice',
        title: 'Re-export locked invoice',
        destination: '/out',
        clientId: 'c',
        month: '2026-05-01',
        locked: true,
        format: 'pdf',
      },
      'This invoice is already sent and locked. Re-exporting keeps the invoice number but may overwrite the existing PDF invoice file in the destination folder.',
      'Re-export',
    ],
    [
      'a locked HTML',
      {
        type: 'invoice',
        title: 'Re-export locked invoice',
        destination: '/out',
        clientId: 'c',
        month: '2026-05-01',
        locked: true,
        format: 'html',
      },
      'This invoice is already sent and locked. Re-exporting keeps the invoice number but may overwrite the existing HTML invoice file in the destination folder.',
      'Re-export',
    ],
    [
      'a PDF',
      {
        type: 'invoice',
        title: 'Create invoice PDF',
        destination: '',
        clientId: 'c',
        month: '2026-05-01',
        locked: false,
        format: 'pdf',
      },
      'Choose where to create the PDF invoice. You will get a confirmation with an Open button after export.',
      'Create PDF',
    ],
    [
      'an HTML',
      {
        type: 'invoice',
        title: 'Create invoice HTML',
        destination: '',
        clientId: 'c',
        month: '2026-05-01',
        locked: false,
        format: 'html',
      },
      'Choose where to create the HTML invoice. You will get a confirmation with an Open button after export.',
      'Create HTML',
    ],
    [
      'a CSV',
      { type: 'csv', title: 'CSV export', destination: '' },
      'Choose the folder for this export. This does not change the default export folder in Settings.',
      'Create file',
    ],
  ] as [string, PendingExport, string, string][])('words %s export', (_name, pendingExport, message, confirm) => {
    setStore({ pendingExport });
    render(<ExportDestinationDialog />);
    expect(screen.getByRole('heading', { name: pendingExport.title })).toBeTruthy();
    expect(screen.getByText(message)).toBeTruthy();
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Browse', 'Cancel', confirm]);
    expect((screen.getByLabelText('Destination folder') as HTMLInputElement).value).toBe(pendingExport.destination);
  });

  it('types and browses into the destination, previews it trimmed, and does not close on Escape', async () => {
    const user = userEvent.setup();
    const fake = createFakeBridge({ 'plugin:dialog|open': () => '/picked' });
    setBridgeForTests(fake);
    setStore({ pendingExport: { type: 'csv', title: 'CSV export', destination: '' } });
    render(<ExportDestinationDialog />);
    const preview = screen.getByTestId('export-destination-preview');
    expect(preview.textContent).toBe('Default: Downloads/Documents');
    await user.type(screen.getByLabelText('Destination folder'), '   ');
    expect(useAppStore.getState().pendingExport?.destination).toBe('   ');
    expect(preview.textContent).toBe('Default: Downloads/Documents');
    await user.click(screen.getByText('Browse'));
    expect(fake.callsOf('plugin:dialog|open')).toEqual([{ options: { multiple: false, directory: true } }]);
    expect(useAppStore.getState().pendingExport?.destination).toBe('/picked');
    fake.on('plugin:dialog|open', () => null);
    await user.click(screen.getByText('Browse'));
    expect(useAppStore.getState().pendingExport?.destination).toBe('/picked');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(useAppStore.getState().pendingExport).not.toBeNull();
  });

  it.each([['Cancel'], ['backdrop']])('%s cancels', async (how) => {
    const user = userEvent.setup();
    setStore({ pendingExport: { type: 'csv', title: 'CSV export', destination: '' } });
    render(<ExportDestinationDialog />);
    await user.click(how === 'Cancel' ? screen.getByText('Cancel') : screen.getByTestId('dialog-backdrop'));
    expect(useAppStore.getState()).toMatchObject({ pendingExport: null, status: 'CSV export cancelled' });
  });
});

describe('ExportCompletedDialog', () => {
  const completedExport = {
    format: 'PDF' as const,
    path: '/home/user/Downloads/vellamorth-invoice-INV-001.pdf',
    title: 'PDF invoice generated',
    message: 'Acme invoice for May 2026 was created.',
  };

  it.each([
    ['/home/user/Downloads/invoice.pdf', '/home/user/Downloads'],
    ['invoice.pdf', 'invoice.pdf'],
    ['/invoice.pdf', '/invoice.pdf'],
    ['C:\\Users\\user\\invoice.pdf', 'C:\\Users\\user'],
  ])('parentFolder(%j) is %j', (path, folder) => expect(parentFolder(path)).toBe(folder));

  it('draws nothing without a record', () => {
    const { container } = render(<ExportCompletedDialog />);
    expect(container.innerHTML).toBe('');
  });

  it.each([[undefined], ['']])('shows the report without a warning box for %j', (warning) => {
    setStore({ completedExport: { ...completedExport, ...(warning === undefined ? {} : { warning }) } });
    render(<ExportCompletedDialog />);
    expect(screen.getByRole('heading', { name: 'PDF invoice generated' })).toBeTruthy();
    expect(screen.getByText('Acme invoice for May 2026 was created.')).toBeTruthy();
    expect(screen.getByText('/home/user/Downloads')).toBeTruthy();
    expect(screen.getByText(completedExport.path)).toBeTruthy();
    expect(document.querySelector('.bg-amber-50')).toBeNull();
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual([
      'Dismiss',
      'Show in folder',
      'Open file',
    ]);
  });

  it('shows a warning, keeps open on Open file and Show in folder, and closes on Escape', async () => {
    const user = userEvent.setup();
    const openCompletedExport = vi.fn(async () => {});
    const revealCompletedExport = vi.fn(async () => {});
    setStore({ completedExport: { ...completedExport, warning: 'Check it.' }, openCompletedExport, revealCompletedExport });
    render(<ExportCompletedDialog />);
    expect(screen.getByText('Check it.')).toBeTruthy();
    await user.click(screen.getByText('Open file'));
    await user.click(screen.getByText('Show in folder'));
    expect(openCompletedExport).toHaveBeenCalled();
    expect(revealCompletedExport).toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
    act(() => {
      fireEvent.keyDown(window, { key: 'Escape' });
    });
    expect(useAppStore.getState().completedExport).toBeNull();
  });
});
