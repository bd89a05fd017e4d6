import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Client } from '../records';
import { useAppStore } from '../store';
import { freshViewStore, setStore } from '../testing/fixtures';
import { testConfig } from '../testing/storeHarness';
import { Dialogs } from './Dialogs';
import { currencyPreview, firstClientToSave } from './setupRules';
import { newClientForm } from './clientForm';

beforeEach(freshViewStore);

function open(fields: Parameters<typeof setStore>[0] = {}) {
  setStore({ showOnboarding: true, config: testConfig({ consultantName: '' }), ...fields });
  return render(<Dialogs />);
}
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const primary = () =>
  screen.getByRole('button', { name: /Save basics|Save first client|Finish setup|Saving|Finishing/ }) as HTMLButtonElement;

describe('setup rules', () => {
  it.each([
    ['', ['General'], 'General'],
    ['  Design ', ['Design', 'General'], 'Design'],
    ['General', ['General'], 'General'],
  ])('a primary project %j gives the projects %j', (project, projects, primaryProject) => {
    const sent = firstClientToSave({ ...newClientForm(), name: ' Acme ', project });
    expect(sent).toMatchObject({ name: 'Acme', project: primaryProject, projects, retainerHours: 20, warningPercent: 80 });
  });

  it('previews 1234 in the currency, or the symbol when the environment refuses the code', () => {
    expect(currencyPreview('USD', '$')).toBe('$1,234.00');
    expect(currencyPreview('EUR', '€')).toBe('€1,234.00');
    expect(currencyPreview('EURO', '¤')).toBe('¤ 1,234.00');
    expect(currencyPreview('EURO', '')).toBe('EURO 1,234.00');
  });
});

describe('SetupAssistant', () => {
  it('shows the fallbacks without settings and requires a consultant name', async () => {
    const user = userEvent.setup();
    const saveConfig = vi.fn(async () => {});
    open({ config: null, saveConfig });
    expect(screen.getByRole('heading', { name: 'Setup assistant' })).toBeTruthy();
    expect(input('Consultant name').value).toBe('');
    expect((screen.getByLabelText('Currency') as HTMLSelectElement).value).toBe('USD');
    expect((screen.getByLabelText('Week starts on') as HTMLSelectElement).value).toBe('1');
    expect(screen.getByTestId('currency-preview').textContent).toBe('Amounts will use USD: $1,234.00');
    await user.type(input('Consultant name'), '   ');
    await user.click(primary());
    expect(screen.getByRole('alert').textContent).toBe('Consultant name is required.');
    expect(saveConfig).not.toHaveBeenCalled();
  });

  it('saves the basics, then the first client, and finishes', async () => {
    const user = userEvent.setup();
    const saveConfig = vi.fn(async () => {});
    const saveClient = vi.fn<(client: Client) => Promise<void>>(async () => {});
    const completeOnboarding = vi.fn(async () => {
      useAppStore.setState({ showOnboarding: false });
    });
    open({ saveConfig, saveClient, completeOnboarding });
    await user.type(input('Consultant name'), 'Ada');
    await user.selectOptions(screen.getByLabelText('Currency'), 'EUR');
    expect(screen.getByTestId('currency-preview').textContent).toBe('Amounts will use EUR: €1,234.00');
    await user.selectOptions(screen.getByLabelText('Week starts on'), '0');
    await user.click(primary());
    expect(saveConfig).toHaveBeenCalledWith(
      false,
      'Ada',
      '',
      '',
      '',
      'local',
      0,
      'EUR',
      '€',
      '',
      'Due on receipt',
      'Tax',
      0,
      '',
      'INV',
      1,
    );
    expect(screen.getByTestId('step-1').textContent).toContain('✓');
    await user.click(primary());
    expect(screen.getByRole('alert').textContent).toBe('Client name is required.');
    await user.type(input('Client name'), 'Acme');
    await user.clear(input('Primary project'));
    await user.type(input('Primary project'), 'Design');
    await user.clear(input('Hourly rate'));
    await user.type(input('Hourly rate'), '95');
    expect(input('Hourly rate').value).toBe('95');
    await user.click(primary());
    expect(saveClient).toHaveBeenCalledWith(
      expect.objectContaining({ id: '', name: 'Acme', project: 'Design', projects: ['Design', 'General'], hourlyRate: 95 }),
    );
    expect(completeOnboarding).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('heading', { name: 'Setup assistant' })).toBeNull();
  });

  it('shows a refused client unprefixed, and after a failed finishing sends no second client', async () => {
    const user = userEvent.setup();
    const saveClient = vi
      .fn<(client: Client) => Promise<void>>()
      .mockRejectedValueOnce('Monthly retainer fee is required for retainer billing models')
      .mockResolvedValue(undefined);
    const completeOnboarding = vi.fn<() => Promise<void>>().mockRejectedValueOnce('disk full').mockResolvedValue(undefined);
    open({ saveConfig: vi.fn(async () => {}), saveClient, completeOnboarding, config: testConfig() });
    await user.click(primary());
    await user.type(input('Client name'), 'Flat Co');
    await user.selectOptions(screen.getByLabelText('Billing model'), 'retainerFlat');
    expect(screen.getByLabelText('Overage rate')).toBeTruthy();
    await user.click(primary());
    expect(screen.getByRole('alert').textContent).toBe('Monthly retainer fee is required for retainer billing models');
    await user.type(input('Monthly retainer fee'), '500');
    await user.click(primary());
    expect(screen.getByRole('alert').textContent).toBe('disk full');
    expect(primary().textContent).toBe('Finish setup');
    await user.click(primary());
    expect(saveClient).toHaveBeenCalledTimes(2);
    expect(completeOnboarding).toHaveBeenCalledTimes(2);
  });

  it('closes with Remind me later, skips quietly on failure, and opens the clients editor', async () => {
    const user = userEvent.setup();
    const skipOnboarding = vi.fn(async () => Promise.reject('cannot write'));
    open({ skipOnboarding });
    await user.click(screen.getByRole('button', { name: 'Skip setup' }));
    expect(screen.getByRole('heading', { name: 'Setup assistant' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Remind me later' }));
    expect(useAppStore.getState().showOnboarding).toBe(false);

    setStore({ showOnboarding: true, saveConfig: vi.fn(async () => {}), config: testConfig() });
    await user.click(primary());
    await user.click(screen.getByRole('button', { name: 'Open full Clients' }));
    expect(useAppStore.getState().showOnboarding).toBe(false);
    expect(screen.getByRole('heading', { name: 'Clients & Retainers' })).toBeTruthy();
  });
});
