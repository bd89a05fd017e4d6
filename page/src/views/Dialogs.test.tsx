import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { InstallPromptState } from '../records';
import { freshStore } from '../testing/storeHarness';
import { AppShell } from './AppShell';

async function startShell(install: InstallPromptState) {
  const h = freshStore({
    check_install_prompt: () => install,
    get_changelog: () => [{ version: '1.2.3', date: '2026-05-20', summary: 'This one.' }],
  });
  render(<AppShell />);
  await act(() => h.settle());
  return h;
}

describe('the dialogs in the window', () => {
  it.each([
    ['prompt', 'Install Vellamorth'],
    ['repair', 'Repair Installation'],
  ] as const)('start-up answering %s opens the install dialog', async (answer, title) => {
    await startShell(answer);
    expect(screen.getByRole('dialog', { name: title })).toBeTruthy();
  });

  it.each(['installed', 'skipped'] as const)('start-up answering %s opens nothing', async (answer) => {
    await startShell(answer);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens help from the tools menu and the version history from the footer', async () => {
    await startShell('skipped');
    await userEvent.click(screen.getByRole('button', { name: 'Tools' }));
    await userEvent.click(screen.getByRole('menuitem', { name: 'Help' }));
    expect(screen.getByRole('dialog', { name: 'Help' })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));

    await userEvent.click(screen.getByRole('button', { name: 'v1.2.3' }));
    const history = screen.getByRole('dialog', { name: 'Version History' });
    expect(within(history).getByText('current')).toBeTruthy();
  });
});
