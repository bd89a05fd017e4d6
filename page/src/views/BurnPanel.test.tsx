import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../store';
import { BurnPanel, daysText, paceText } from './BurnPanel';
import type { BurnSummary } from '../records';
import { freshViewStore, makeClient, makeRow, makeSummary, setStore } from '../testing/fixtures';
import { startRenderLog } from '../testing/renderLog';

const acme = makeClient({ id: 'client-1', name: 'Acme' });
const saved = [makeRow({ clientId: 'client-1', project: 'General', days: ['2'] })];

beforeEach(freshViewStore);

const card = () => document.querySelector<HTMLElement>('[data-burn-card="client-1"]')!;

describe('BurnPanel', () => {
  it('shows the set-up card without clients, whatever the summaries', async () => {
    const user = userEvent.setup();
    setStore({ clients: [], burnSummaries: [makeSummary()] });
    render(<BurnPanel />);
    expect(screen.getByRole('heading', { name: 'Set up Vellamorth' })).toBeTruthy();
    expect(screen.getByText('Billing identity')).toBeTruthy();
    expect(screen.getByText("Enter this week's hours in the grid and save or enable autosave.")).toBeTruthy();
    expect(card()).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(useAppStore.getState().showSettings).toBe(true);
    await user.click(screen.getByRole('button', { name: 'Add Client' }));
    expect(useAppStore.getState()).toMatchObject({ showClients: true, editingClient: null });
  });

  it('shows the heading and no cards with only inactive clients', () => {
    setStore({ clients: [makeClient({ active: false })], burnSummaries: [] });
    render(<BurnPanel />);
    expect(screen.getByRole('heading', { name: 'Burn' })).toBeTruthy();
    expect(card()).toBeNull();
  });

  it('shows the native figures on a large card', () => {
    setStore({
      clients: [acme],
      weekStart: '2026-05-18',
      rows: saved,
      savedRows: saved,
      burnSummaries: [makeSummary({ usedHours: 10.5, remainingHours: 9.5, burnPercent: 52.5, daysRemaining: 1 })],
      config: null,
    });
    render(<BurnPanel />);
    const c = within(card());
    expect(c.getByText('Acme')).toBeTruthy();
    expect(c.getByText('General retainer')).toBeTruthy();
    expect(c.getByText('53%')).toBeTruthy();
    expect(c.getByText('On pace')).toBeTruthy();
    expect(c.getByText('Expected 50% by now')).toBeTruthy();
    expect(c.getByText('10h 30m')).toBeTruthy();
    expect(c.getByText('9h 30m')).toBeTruthy();
    expect(c.getByText('1 day')).toBeTruthy();
    expect(c.getByText('$0.00')).toBeTruthy();
    expect(card().dataset.status).toBe('healthy');
  });

  it('adds the unsaved hours at once', () => {
    setStore({
      clients: [acme],
      weekStart: '2026-05-18',
      rows: [makeRow({ clientId: 'client-1', project: 'General', days: ['5'] })],
      savedRows: saved,
      burnSummaries: [makeSummary()],
    });
    render(<BurnPanel />);
    const c = within(card());
    expect(c.getByText('65%')).toBeTruthy();
    expect(c.getByText('Ahead of pace by 15%')).toBeTruthy();
    expect(c.getByText('13h')).toBeTruthy();
  });

  it('marks a card by its status and an unused figure with "-"', () => {
    setStore({
      clients: [acme],
      burnSummaries: [makeSummary({ usedHours: 0, remainingHours: 20, burnPercent: 0, status: 'over' })],
    });
    render(<BurnPanel />);
    expect(card().style.borderColor).toBe('rgb(252, 165, 165)');
    expect(within(card()).getAllByText('-')).toHaveLength(1);
  });

  it('switches to compact cards', async () => {
    const user = userEvent.setup();
    setStore({ clients: [acme], burnSummaries: [makeSummary({ daysRemaining: 0 })] });
    render(<BurnPanel />);
    await user.click(screen.getByRole('button', { name: 'Show compact burn cards' }));
    expect(useAppStore.getState().burnCompact).toBe(true);
    expect(screen.getByRole('button', { name: 'Show large burn cards' }).textContent).toBe('Large');
    expect(within(card()).getByText('0 days left')).toBeTruthy();
    expect(within(card()).queryByText('Expected 50% by now')).toBeNull();
  });
});

describe('card texts', () => {
  it.each([
    ['ahead', 14.5, 'Ahead of pace by 15%'],
    ['behind', -10.4, 'Behind pace by 10%'],
    ['onTrack', 3, 'On pace'],
    ['other', 30, 'On pace'],
  ])('pace %s %d', (paceStatus, paceDeltaPercent, expected) => {
    expect(paceText(makeSummary({ paceStatus, paceDeltaPercent }))).toBe(expected);
  });

  it.each([
    [1, '1 day'],
    [0, '0 days'],
    [12, '12 days'],
  ])('%d days', (days, expected) => {
    expect(daysText(days)).toBe(expected);
  });
});

describe('BurnPanel drawing', () => {
  const beta = makeClient({ id: 'client-2', name: 'Beta' });
  const rows = [
    makeRow({ clientId: 'client-1', project: 'General', days: ['2'] }),
    makeRow({ clientId: 'client-2', project: 'General', days: ['1'] }),
  ];
  const summaries = () => [makeSummary(), makeSummary({ clientId: 'client-2', clientName: 'Beta' })];
  const showTwo = () => {
    // A week from Thursday 28 May 2026: its last three days lie in June, outside the month.
    setStore({ clients: [acme, beta], weekStart: '2026-05-28', rows, savedRows: rows, burnSummaries: summaries() });
    render(<BurnPanel />);
  };
  const edit = (change: () => void) => {
    const log = startRenderLog();
    act(change);
    return log;
  };

  it('draws again only the card whose figures an edit changes', () => {
    showTwo();
    const log = edit(() => useAppStore.getState().updateDay(1, 0, '3'));
    expect(log.props('LargeCard').map((p) => (p.summary as BurnSummary).clientId)).toEqual(['client-2']);
    // Beta's 10 hours used and 2 more.
    expect(within(screen.getByText('Beta').closest('article')!).getByText('12h')).toBeTruthy();
  });

  it('formats an overage again only when the amount changes', () => {
    showTwo();
    const formatters = vi.spyOn(Intl, 'NumberFormat');
    // Beta's hours go up but stay within its retainer: its card is drawn again, its overage is not formatted again.
    const log = edit(() => useAppStore.getState().updateDay(1, 0, '3'));
    expect(log.props('LargeCard').map((p) => (p.summary as BurnSummary).clientId)).toEqual(['client-2']);
    expect(formatters).not.toHaveBeenCalled();
  });

  it('is not drawn for edits that change no figure it shows', () => {
    showTwo();
    for (const change of [
      () => useAppStore.getState().updateNotes(0, 'Workshop'),
      // 2 hours written another way.
      () => useAppStore.getState().updateDay(0, 0, '1h 60m'),
      // No hours on Friday 29 May; hours on Monday 1 June, which is not in the month.
      () => useAppStore.getState().updateDay(1, 1, '0'),
      () => useAppStore.getState().updateDay(1, 4, '5'),
    ]) {
      const log = edit(change);
      expect(log.count('BurnPanel')).toBe(0);
      expect(log.count('LargeCard')).toBe(0);
    }
    // A refresh that brings the same figures again draws no card either.
    const log = edit(() => useAppStore.setState({ burnSummaries: summaries() }));
    expect(log.count('LargeCard')).toBe(0);
  });
});
