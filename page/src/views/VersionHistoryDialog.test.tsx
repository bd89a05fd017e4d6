import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import type { ChangelogEntry } from '../records';
import { useAppStore } from '../store';
import { freshViewStore, setStore } from '../testing/fixtures';
import { Dialogs } from './Dialogs';

const builtIn: ChangelogEntry[] = [
  { version: '0.1.0', date: '2026-05-20', summary: 'Release candidate.' },
  { version: '0.0.4', date: '2026-05-20', summary: 'Billing polish.' },
  { version: '0.0.3', date: '2026-05-19', summary: 'Retainer billing foundation.' },
  { version: '0.0.2', date: '2026-05-19', summary: 'Daily workflow upgrades.' },
  { version: '0.0.1', date: '2026-05-18', summary: 'Initial local-first build.' },
];

function open(changelog: ChangelogEntry[], appVersion: string) {
  setStore({ changelog, appVersion, showVersionLog: true });
  render(<Dialogs />);
  return screen.getByRole('dialog', { name: 'Version History' });
}

beforeEach(freshViewStore);

describe('VersionHistoryDialog', () => {
  it('lists the entries in the order received and marks the running version current', () => {
    const dialog = open(builtIn, '0.1.0');
    const items = within(dialog).getAllByRole('listitem');
    expect(items.map((item) => within(item).getByText(/^v/).textContent)).toEqual([
      'v0.1.0',
      'v0.0.4',
      'v0.0.3',
      'v0.0.2',
      'v0.0.1',
    ]);
    expect(items[0].textContent).toBe('v0.1.0current2026-05-20Release candidate.');
    expect(items.filter((item) => within(item).queryByText('current'))).toEqual([items[0]]);
  });

  it('does not sort, and marks nothing when no entry is the running version', () => {
    const dialog = open([builtIn[4], builtIn[0]], '0.1.0-dev');
    const items = within(dialog).getAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual([
      'v0.0.12026-05-18Initial local-first build.',
      'v0.1.02026-05-20Release candidate.',
    ]);
    expect(within(dialog).queryByText('current')).toBeNull();
  });

  it('says so when there is no history', () => {
    const dialog = open([], '0.1.0');
    expect(within(dialog).getByText('No version history is available yet.')).toBeTruthy();
    expect(within(dialog).queryByRole('listitem')).toBeNull();
  });

  it.each([['×'], ['backdrop']])('closes by %s', async (how) => {
    open(builtIn, '0.1.0');
    await userEvent.click(how === '×' ? screen.getByRole('button', { name: 'Close' }) : screen.getByTestId('dialog-backdrop'));
    expect(useAppStore.getState().showVersionLog).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
