import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridgeForTests } from '../bridge';
import type { BrandingValidation } from '../records';
import type { SaveConfigArgs } from '../store/types';
import { useAppStore } from '../store';
import { createFakeBridge, type FakeHandler } from '../testing/fakeBridge';
import { freshViewStore, setStore } from '../testing/fixtures';
import { deferred, testConfig } from '../testing/storeHarness';
import { Dialogs } from './Dialogs';
import { clampPercent, invoiceNumberSample, parseInvoiceNumber, settingsFormFrom } from './settingsForm';

beforeEach(freshViewStore);

function bridge(handlers: Record<string, FakeHandler>) {
  const fake = createFakeBridge({ save_ui_prefs: () => null, ...handlers });
  setBridgeForTests(fake);
  return fake;
}

function open(fields: Parameters<typeof setStore>[0] = {}) {
  setStore({ showSettings: true, config: testConfig(), ...fields });
  return render(<Dialogs />);
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

function check(over: Partial<BrandingValidation>): BrandingValidation {
  return {
    ok: true,
    errors: [],
    warnings: [],
    width: 2048,
    height: 2048,
    format: 'Png',
    iconPath: '',
    invoiceLogoPath: '',
    ...over,
  };
}

const smallLogo = check({
  ok: false,
  width: 800,
  height: 600,
  errors: ['Image is too small (800x600); the minimum is 1024x1024'],
  warnings: ['Image is not square (800x600)'],
});

describe('settings number rules', () => {
  it.each([
    ['150', 3, 100],
    ['-2', 3, 0],
    ['7.25', 3, 7.25],
    ['', 3, 3],
    [' 12abc', 3, 12],
  ])('Tax %% of %j (previous %d) is %d', (text, previous, value) => {
    expect(clampPercent(text, previous)).toBe(value);
  });

  it.each([
    ['250', 5, 250],
    ['0', 5, 1],
    ['-4', 5, 1],
    ['12.7', 5, 12],
    ['', 5, 5],
  ])('Next invoice # of %j (previous %d) is %d', (text, previous, value) => {
    expect(parseInvoiceNumber(text, previous)).toBe(value);
  });

  it('writes the sample number trimmed and padded', () => {
    expect(invoiceNumberSample('  ACME ', 7)).toBe('ACME-007');
    expect(invoiceNumberSample('', 250)).toBe('INV-250');
    expect(invoiceNumberSample('INV', 0)).toBe('INV-001');
  });

  it('falls back for every value without settings', () => {
    expect(settingsFormFrom(null)).toEqual({
      checkUpdates: false,
      consultantName: '',
      consultantLogoPath: '',
      exportFolder: '',
      dateFormat: 'local',
      weekStartDay: 1,
      currencyCode: 'USD',
      currencySymbol: '$',
      consultantAddress: '',
      invoiceTerms: 'Due on receipt',
      taxLabel: 'Tax',
      taxRate: 0,
      paymentInstructions: '',
      invoiceNumberPrefix: 'INV',
      nextInvoiceNumber: 1,
    });
  });
});

describe('SettingsDialog', () => {
  it('saves every value in order and is closed by the store', async () => {
    const user = userEvent.setup();
    const saveConfig = vi.fn(async () => {
      useAppStore.setState({ showSettings: false });
    });
    open({ saveConfig });
    await user.type(input('Consultant name'), ' Ltd');
    await user.click(screen.getByRole('tab', { name: 'Invoicing' }));
    await user.selectOptions(screen.getByLabelText('Currency'), 'EUR');
    await user.clear(input('Invoice number prefix'));
    await user.type(input('Invoice number prefix'), ' ACME ');
    expect(screen.getByText(/^New invoices get numbers like ACME-001 /)).toBeTruthy();
    await user.click(button('Save'));
    const args = saveConfig.mock.calls[0] as unknown as SaveConfigArgs;
    expect(args[1]).toBe('Ada Consulting Ltd');
    expect(args[4]).toBe('');
    expect(args.slice(7, 9)).toEqual(['EUR', '€']);
    expect(args[14]).toBe(' ACME ');
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
  });

  it('shows a failed save as the bare text and keeps the entries', async () => {
    const user = userEvent.setup();
    open({ saveConfig: vi.fn(async () => Promise.reject('Selected logo file does not exist')) });
    await user.type(input('Consultant name'), '!');
    await user.click(button('Save'));
    expect(screen.getByRole('alert').textContent).toBe('Selected logo file does not exist');
    expect(input('Consultant name').value).toBe('Ada Consulting!');
    expect(button('Save').disabled).toBe(false);
  });

  it('closes during a save, and the next opening starts from the store', async () => {
    const user = userEvent.setup();
    const reply = deferred<void>();
    const saveConfig = vi.fn(() => reply.promise);
    const view = open({ saveConfig });
    await user.type(input('Consultant name'), ' X');
    await user.click(button('Save'));
    expect(button(/Saving/).disabled).toBe(true);
    await user.click(button('Cancel'));
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
    await act(async () => reply.resolve());
    view.unmount();
    open();
    expect(input('Consultant name').value).toBe('Ada Consulting');
  });

  it('shows the findings of a refused logo and disables Save and the update check', async () => {
    const user = userEvent.setup();
    bridge({
      'plugin:dialog|open': () => '/pics/small.png',
      validate_branding_image: () => smallLogo,
    });
    open({ config: testConfig({ updateSourceUrl: 'https://updates.example/feed.json' }) });
    await user.click(button('Browse'));
    const box = await screen.findByTestId('logo-check');
    expect(box.textContent).toContain('Logo needs attention');
    expect(box.textContent).toContain('Source image: 800x600 · Png');
    expect(box.querySelectorAll('li')).toHaveLength(2);
    expect(input('Consultant logo path').value).toBe('/pics/small.png');
    expect(button('Save').disabled).toBe(true);
    await user.click(screen.getByRole('tab', { name: 'App' }));
    // The update check saves the form first; it must not store a logo the check refused.
    expect(button('Check for updates now').disabled).toBe(true);
  });

  it('accepts a passing logo with Save enabled, and a failing check shows nothing', async () => {
    const user = userEvent.setup();
    let reply: () => unknown = () => check({});
    bridge({ 'plugin:dialog|open': () => '/pics/logo.png', validate_branding_image: () => reply() });
    open();
    await user.click(button('Browse'));
    expect((await screen.findByTestId('logo-check')).textContent).toContain('Logo accepted');
    expect(button('Save').disabled).toBe(false);
    reply = () => {
      throw 'unreadable';
    };
    await user.click(button('Browse'));
    await act(async () => {});
    expect(screen.queryByTestId('logo-check')).toBeNull();
    expect(button('Save').disabled).toBe(false);
  });

  it('keeps the preview empty until a logo is saved, then shows the prepared icon', async () => {
    const user = userEvent.setup();
    const icon = '/data/branding/consultant-icon.png';
    bridge({ 'plugin:dialog|open': () => '/pics/logo.png', validate_branding_image: () => check({ iconPath: icon }) });
    const view = open();
    await user.click(button('Browse'));
    await screen.findByTestId('logo-check');
    expect(screen.getByText('Toolbar preview')).toBeTruthy();
    expect(screen.getByTestId('logo-preview-placeholder')).toBeTruthy();
    expect(screen.queryByRole('img')).toBeNull();
    view.unmount();
    open({ config: testConfig({ consultantLogoIconPath: icon }) });
    expect(screen.getByAltText('Logo preview')).toBeTruthy();
    expect(screen.queryByTestId('logo-preview-placeholder')).toBeNull();
  });

  it('loads the logo preview anew after each save of the settings', () => {
    bridge({});
    open({ config: testConfig({ consultantLogoIconPath: '/data/branding/icon.png' }) });
    const first = (screen.getByAltText('Logo preview') as HTMLImageElement).getAttribute('src');
    expect(first).toContain('asset://localhost/');
    setStore({ config: testConfig({ consultantLogoIconPath: '/data/branding/icon.png' }) });
    const second = (screen.getByAltText('Logo preview') as HTMLImageElement).getAttribute('src');
    expect(second).not.toBe(first);
  });

  it('keeps its state through the save of "Check for updates now"', async () => {
    const user = userEvent.setup();
    const check = deferred<void>();
    const saveConfig = vi.fn(async () => {
      useAppStore.setState({ showSettings: false });
    });
    const checkForUpdates = vi.fn(() => check.promise);
    open({ config: testConfig({ updateSourceUrl: 'https://updates.example/feed.json' }), saveConfig, checkForUpdates });
    await user.click(screen.getByRole('tab', { name: 'App' }));
    await user.type(input('CSV export folder'), '/exports');
    await user.click(button('Check for updates now'));
    expect(saveConfig).toHaveBeenCalledTimes(1);
    expect(checkForUpdates).toHaveBeenCalledTimes(1);
    expect(useAppStore.getState().showSettings).toBe(true);
    expect(button(/Checking/).disabled).toBe(true);
    expect(input('CSV export folder').value).toBe('/exports');
    await act(async () => check.resolve());
    expect(button('Check for updates now').disabled).toBe(false);
  });

  it('runs no check when the save part fails', async () => {
    const user = userEvent.setup();
    const checkForUpdates = vi.fn(async () => {});
    open({
      config: testConfig({ updateSourceUrl: 'https://updates.example/feed.json' }),
      saveConfig: vi.fn(async () => Promise.reject('Cannot determine config path')),
      checkForUpdates,
    });
    await user.click(screen.getByRole('tab', { name: 'App' }));
    await user.click(button('Check for updates now'));
    expect(screen.getByRole('alert').textContent).toBe('Cannot determine config path');
    expect(checkForUpdates).not.toHaveBeenCalled();
    expect(button('Check for updates now').disabled).toBe(false);
  });

  it('asks before a restore, cancels, and keeps the box after a refusal', async () => {
    const user = userEvent.setup();
    bridge({ 'plugin:dialog|open': () => '/backups/vellamorth-backup.json' });
    const restoreDataBackup = vi
      .fn<(path: string) => Promise<void>>()
      .mockRejectedValueOnce('Not a Vellamorth backup')
      .mockResolvedValueOnce(undefined);
    open({ restoreDataBackup });
    await user.click(screen.getByRole('tab', { name: 'App' }));
    await user.click(button('Restore backup'));
    const box = screen.getByTestId('restore-confirmation');
    expect(box.textContent).toContain('Restore this backup?');
    expect(box.textContent).toContain('/backups/vellamorth-backup.json');
    await user.click(button('Restore'));
    expect(screen.getByRole('alert').textContent).toBe('Not a Vellamorth backup');
    expect(screen.getByTestId('restore-confirmation')).toBeTruthy();
    await user.click(button('Restore'));
    expect(restoreDataBackup).toHaveBeenLastCalledWith('/backups/vellamorth-backup.json');
    expect(screen.queryByTestId('restore-confirmation')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeTruthy();

    await user.click(button('Restore backup'));
    await user.click(screen.getAllByRole('button', { name: 'Cancel' })[0]!);
    expect(screen.queryByTestId('restore-confirmation')).toBeNull();
  });

  it.each([
    ['Next invoice #', { nextInvoiceNumber: 12 }, '12', '250', 250, 15],
    ['Tax %', { taxRate: 7 }, '7', '19.5', 19.5, 12],
  ] as const)(
    'typing over "%s" gives the number typed; left empty it shows its number again',
    async (label, stored, shown, typed, value, position) => {
      const user = userEvent.setup();
      const saveConfig = vi.fn(async () => {});
      open({ config: testConfig(stored), saveConfig });
      await user.click(screen.getByRole('tab', { name: 'Invoicing' }));
      await user.click(input(label));
      await user.keyboard('{Control>}a{/Control}{Backspace}');
      expect(input(label).value).toBe('');
      await user.tab();
      expect(input(label).value).toBe(shown);

      await user.click(input(label));
      await user.keyboard('{Control>}a{/Control}{Backspace}');
      await user.keyboard(typed);
      await user.tab();
      expect(input(label).value).toBe(typed);
      await user.click(button('Save'));
      expect((saveConfig.mock.calls[0] as unknown as SaveConfigArgs)[position]).toBe(value);
    },
  );

  it('brings the restore confirmation and a refusal into view', async () => {
    const user = userEvent.setup();
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    bridge({ 'plugin:dialog|open': () => '/backups/vellamorth-backup.json' });
    open({ restoreDataBackup: vi.fn(async () => Promise.reject('Not a Vellamorth backup')) });
    await user.click(screen.getByRole('tab', { name: 'App' }));
    await user.click(button('Restore backup'));
    expect(scrolled.mock.contexts).toContain(screen.getByTestId('restore-confirmation'));
    await user.click(button('Restore'));
    expect(scrolled.mock.contexts).toContain(screen.getByRole('alert'));
    scrolled.mockRestore();
  });

  it('disables the update check without an update address and opens with the fallbacks', async () => {
    const user = userEvent.setup();
    open({ config: null });
    expect(input('Consultant name').value).toBe('');
    await user.click(screen.getByRole('tab', { name: 'App' }));
    expect(button('Check for updates now').disabled).toBe(true);
    expect((screen.getByLabelText('Week starts on') as HTMLSelectElement).value).toBe('1');
    await user.click(screen.getByRole('tab', { name: 'Invoicing' }));
    expect((screen.getByLabelText('Currency') as HTMLSelectElement).value).toBe('USD');
    expect(input('Invoice terms').value).toBe('Due on receipt');
    expect(input('Tax %').value).toBe('0');
  });
});
