import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridgeForTests } from '../bridge';
import { useAppStore } from '../store';
import { createFakeBridge, type FakeBridge, type FakeHandler } from '../testing/fakeBridge';
import { freshViewStore, setStore } from '../testing/fixtures';
import { settle } from '../testing/manualClock';
import { Dialogs } from './Dialogs';
import { helpPages } from './HelpDialog';
import { problemReportUrl, supportAddress } from './problemReport';

const userAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
let fake: FakeBridge;

function open(handlers: Record<string, FakeHandler> = {}, appVersion = '1.2.3') {
  fake = createFakeBridge({ 'plugin:opener|open_url': () => null, ...handlers });
  setBridgeForTests(fake);
  setStore({ showHelp: true, appVersion });
  render(<Dialogs />);
  return screen.getByRole('dialog', { name: 'Help' });
}

const pageText = () => screen.getByTestId('help-page').textContent;
const report = async () => {
  await userEvent.click(screen.getByRole('button', { name: 'Report a problem' }));
  await act(settle);
};

beforeEach(() => {
  freshViewStore();
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
});
afterEach(() => vi.restoreAllMocks());

describe('HelpDialog', () => {
  it('opens on the Start page with its side list', () => {
    const dialog = open();
    const nav = within(dialog).getByRole('navigation', { name: 'Help pages' });
    expect(
      within(nav)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(helpPages.map((p) => p.label));
    expect(within(nav).getByRole('button', { name: 'Start' }).getAttribute('aria-current')).toBe('page');
    expect(within(dialog).getByRole('heading', { name: 'Getting Started' })).toBeTruthy();
    expect(pageText()).toContain(
      'Use the setup assistant to set consultant basics and add the first client, or open Clients for the full editor.',
    );
    expect(pageText()).toContain(
      'Data is stored locally on this computer. There is no hosted account or remote database in the current app.',
    );
    expect(within(dialog).queryByRole('alert')).toBeNull();
  });

  it.each([
    [
      'Weekly Grid',
      'Weekly Grid',
      ['1.5', '1h 30m', '90m', 'Enter', 'Copy Last Week', 'Ctrl/Cmd+S', 'Ctrl/Cmd+Z', 'Ctrl/Cmd+Shift+Z', 'Ctrl+Y'],
      false,
    ],
    ['Billing', 'Billing', ['PDF', 'HTML', 'Paid'], false],
    ['Settings', 'Settings', [], true],
    ['Start', 'Getting Started', ['Clients', 'Billing'], true],
  ])('the %s page shows its heading, key chips and setup button', async (label, heading, chips, setup) => {
    open();
    await userEvent.click(within(screen.getByRole('navigation')).getByRole('button', { name: label }));
    const page = screen.getByTestId('help-page');
    expect(within(page).getByRole('heading', { level: 3 }).textContent).toBe(heading);
    expect([...page.querySelectorAll('kbd')].map((k) => k.textContent)).toEqual(chips);
    expect(within(page).queryAllByRole('button', { name: 'Open setup assistant' })).toHaveLength(setup ? 1 : 0);
    expect(within(screen.getByRole('navigation')).getByRole('button', { name: label }).getAttribute('aria-current')).toBe(
      'page',
    );
  });

  it('numbers the steps of each section', async () => {
    open();
    await userEvent.click(screen.getByRole('button', { name: 'Weekly Grid' }));
    const lists = screen.getByTestId('help-page').querySelectorAll('ol');
    expect([...lists].map((ol) => [...ol.children].map((li) => li.textContent))).toEqual([
      [
        '1Press Enter to move to the next editable cell.',
        '2Use arrow keys inside hour cells to move across the week.',
        '3Use Copy Last Week to bring recurring client/project rows forward with hours cleared.',
        '4Use the compact grid button when the notes column makes the table too wide.',
      ],
      [
        '1Press Ctrl/Cmd+S to save the current week.',
        '2Press Ctrl/Cmd+Z to undo the last grid edit.',
        '3Press Ctrl/Cmd+Shift+Z or Ctrl+Y to redo.',
      ],
    ]);
  });

  it('opens the prefilled report through the opener service', async () => {
    open();
    expect(screen.getByRole('button', { name: 'Report a problem' }).getAttribute('title')).toBe(
      'Open a prefilled bug report email',
    );
    await report();
    const [{ url }] = fake.callsOf('plugin:opener|open_url') as { url: string }[];
    expect(url).toBe(problemReportUrl('1.2.3', userAgent));
    expect(url.startsWith(`mailto:${supportAddress}?subject=Vellamorth%20Bug%20Report%20-%20v1.2.3&body=`)).toBe(true);
    expect(url).toContain(`OS%3A%20Mozilla%2F5.0%20(X11%3B%20Linux%20x86_64)`);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('reports 0.1.0 while the version is unknown', async () => {
    open({}, '');
    await report();
    expect(fake.callsOf('plugin:opener|open_url')[0].url).toBe(problemReportUrl('0.1.0', userAgent));
  });

  it('shows a failed opener in a red strip until the next press', async () => {
    let attempt = 0;
    open({
      'plugin:opener|open_url': () =>
        ++attempt === 1 ? Promise.reject('No application is registered as handling this file') : null,
    });
    await report();
    expect(screen.getByRole('alert').textContent).toBe(
      'Could not open your email app: No application is registered as handling this file',
    );
    expect(screen.getByRole('dialog', { name: 'Help' })).toBeTruthy();
    await report();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('"Open setup assistant" requests the assistant and stays open beneath it', async () => {
    open();
    await userEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await userEvent.click(screen.getByRole('button', { name: 'Open setup assistant' }));
    expect(useAppStore.getState()).toMatchObject({ showOnboarding: true, showHelp: true });
    setStore({ showOnboarding: false });
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('Settings');
  });

  it.each([['×'], ['backdrop']])('closes by %s, and opens again on Start without the error strip', async (how) => {
    open({ 'plugin:opener|open_url': () => Promise.reject('refused') });
    await userEvent.click(screen.getByRole('button', { name: 'Billing' }));
    await report();
    expect(screen.getByRole('alert')).toBeTruthy();
    await userEvent.click(how === '×' ? screen.getByRole('button', { name: 'Close' }) : screen.getByTestId('dialog-backdrop'));
    expect(useAppStore.getState().showHelp).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
    setStore({ showHelp: true });
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('Getting Started');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('Escape and a click inside the panel leave it open', async () => {
    open();
    await userEvent.click(screen.getByRole('heading', { name: 'Getting Started' }));
    await userEvent.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: 'Help' })).toBeTruthy();
  });
});
