import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RowData } from '../records';
import { useAppStore, type AppStateStore } from '../store';
import { WeeklyGrid } from './WeeklyGrid';
import { freshViewStore, handedOver, makeClient, makeRow, setStore } from '../testing/fixtures';
import { startRenderLog } from '../testing/renderLog';

const acme = makeClient({ id: 'a', name: 'Acme', projects: ['Design', 'Support', 'Ops'] });
const beta = makeClient({ id: 'b', name: 'Beta', projects: ['Build'] });
const row = (clientId: string, project: string, days: string[] = []) =>
  makeRow({ clientId, clientName: clientId === 'a' ? 'Acme' : clientId === 'b' ? 'Beta' : '', project, days });

function show(rows: RowData[], over: Partial<AppStateStore> = {}) {
  setStore({ weekStart: '2026-05-18', clients: [acme, beta], rows, savedRows: rows, autoSave: false, ...over });
  return render(<WeeklyGrid />);
}

const cell = (r: number, c: number) => document.querySelector<HTMLElement>(`[data-grid-cell="${r}-${c}"]`)!;
const focused = () => document.activeElement?.getAttribute('data-grid-cell');

beforeEach(freshViewStore);

describe('WeeklyGrid layout', () => {
  it('shows the row, daily and week totals and the weekend columns', () => {
    show([row('a', 'Design', ['1h', '30m', '', '', '', '2', '']), row('b', 'Build', ['1.5', '', '', '', '', '', '45m'])]);
    const bodyRows = screen.getAllByRole('row');
    // header, two rows, footer
    expect(bodyRows).toHaveLength(4);
    expect(within(bodyRows[1]).getByText('3h 30m')).toBeTruthy();
    expect(within(bodyRows[2]).getByText('2h 15m')).toBeTruthy();
    const footer = within(bodyRows[3])
      .getAllByRole('cell')
      .map((c) => c.textContent);
    expect(footer).toEqual(['Daily Total', '2h 30m', '30m', '', '', '', '2h', '45m', '5h 45m', '']);
    // 23 and 24 May 2026 are Saturday and Sunday.
    const headers = within(bodyRows[0]).getAllByRole('columnheader');
    expect(headers.map((h) => h.className.includes('bg-zinc-100'))).toEqual([
      false,
      false,
      false,
      false,
      false,
      false,
      false,
      false,
      true,
      true,
      false,
      false,
    ]);
  });

  it('says when there are no rows and keeps the add button', () => {
    show([]);
    expect(screen.getByText('No usage rows yet. Add a row or copy last week.')).toBeTruthy();
    expect(screen.queryByText('Daily Total')).toBeNull();
    expect(screen.getByRole('button', { name: '+ Add row' })).toBeTruthy();
  });

  it('shows the loading text instead of the grid', () => {
    show([row('a', 'Design')], { isLoading: true });
    expect(screen.getByText('Loading usage...')).toBeTruthy();
    expect(screen.queryByRole('table')).toBeNull();
  });

  it('offers the clients and the free projects of each row', () => {
    const full = makeClient({ id: 'f', name: 'Full', projects: ['One'] });
    show([row('a', 'Design'), row('f', 'One'), row('', '')], {
      clients: [acme, full, makeClient({ id: 'x', name: 'Gone', active: false })],
    });
    const clientChoice = cell(2, 0) as HTMLSelectElement;
    expect([...clientChoice.options].map((o) => [o.text, o.disabled])).toEqual([
      ['Choose client...', false],
      ['Acme', false],
      ['Full - all projects already on this week', true],
    ]);
    expect([...(cell(1, 0) as HTMLSelectElement).options].map((o) => o.disabled)).toEqual([false, false, false]);
    expect([...(cell(0, 1) as HTMLSelectElement).options].map((o) => o.text)).toEqual(['Design', 'Support', 'Ops']);
    const noClient = cell(2, 1) as HTMLSelectElement;
    expect(noClient.disabled).toBe(true);
    expect(noClient.options[0].text).toBe('Choose a client first');
  });

  it('shows "Choose project..." for a row with a client but no project', () => {
    show([row('a', '')]);
    const project = cell(0, 1) as HTMLSelectElement;
    expect(project.value).toBe('');
    expect(project.selectedOptions[0].text).toBe('Choose project...');
    expect([...project.options].map((o) => o.text)).toEqual(['Choose project...', 'Design', 'Support', 'Ops']);
  });

  it('keeps an inactive client’s row, showing "Choose client..."', () => {
    show([row('x', 'Old')], { clients: [acme, makeClient({ id: 'x', name: 'Gone', active: false, projects: ['Old'] })] });
    const client = cell(0, 0) as HTMLSelectElement;
    expect(client.value).toBe('');
    expect((cell(0, 1) as HTMLSelectElement).value).toBe('Old');
  });

  it('turns edits into store actions', async () => {
    const user = userEvent.setup();
    show([row('', '')]);
    await user.selectOptions(cell(0, 0), 'a');
    expect(useAppStore.getState().rows[0]).toMatchObject({ clientId: 'a', clientName: 'Acme', project: 'Design' });
    await user.selectOptions(cell(0, 1), 'Ops');
    await user.type(cell(0, 2), 'Call');
    await user.type(cell(0, 4), '1h 30m');
    await handedOver();
    expect(useAppStore.getState().rows[0]).toMatchObject({ project: 'Ops', notes: 'Call' });
    expect(useAppStore.getState().rows[0].days[1]).toBe('1h 30m');
    expect(screen.getAllByText('1h 30m').length).toBeGreaterThanOrEqual(2);
    await user.click(screen.getByRole('button', { name: 'Remove row' }));
    expect(useAppStore.getState().rows).toEqual([]);
  });
});

describe('WeeklyGrid keyboard', () => {
  it.each([
    ['Enter in the notes moves to the first day', [0, 2], '{Enter}', '0-3'],
    ['Tab in a day moves on', [0, 4], '{Tab}', '0-5'],
    ['Shift+Tab in a day moves back', [0, 4], '{Shift>}{Tab}{/Shift}', '0-3'],
    ['ArrowLeft in the first day reaches the notes', [0, 3], '{ArrowLeft}', '0-2'],
    ['ArrowRight in a day moves across', [1, 5], '{ArrowRight}', '1-6'],
    ['ArrowRight in the notes stays', [0, 2], '{ArrowRight}', '0-2'],
    ['ArrowDown in a day', [0, 6], '{ArrowDown}', '1-6'],
    ['ArrowDown in the last row stays', [2, 6], '{ArrowDown}', '2-6'],
    ['ArrowUp in the first row stays', [0, 2], '{ArrowUp}', '0-2'],
    ['ArrowUp in the notes', [2, 2], '{ArrowUp}', '1-2'],
    ['Shift+Tab in the first client choice stays', [0, 0], '{Shift>}{Tab}{/Shift}', '0-0'],
    ['Shift+Tab in a client choice goes to the day above', [1, 0], '{Shift>}{Tab}{/Shift}', '0-9'],
    ['Enter in the client choice of a row without client stays', [2, 0], '{Enter}', '2-0'],
    ['Ctrl+ArrowRight is left alone', [0, 4], '{Control>}{ArrowRight}{/Control}', '0-4'],
  ])('%s', async (_name, [r, c], keys, expected) => {
    const user = userEvent.setup();
    show([row('a', 'Design'), row('a', 'Support'), row('', '')], { notesWrap: _name.includes('notes') });
    act(() => cell(r, c).focus());
    await user.keyboard(keys);
    expect(focused()).toBe(expected);
  });

  it('inserts no line break for Enter in wrapped notes', async () => {
    const user = userEvent.setup();
    show([row('a', 'Design')], { notesWrap: true });
    expect(cell(0, 2).tagName).toBe('TEXTAREA');
    act(() => cell(0, 2).focus());
    await user.keyboard('{Enter}');
    expect(useAppStore.getState().rows[0].notes).toBe('');
    expect(focused()).toBe('0-3');
  });

  it('from the last day of a middle row adds a row and moves to the next row', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    try {
      show([row('a', 'Design'), row('a', 'Support'), row('a', 'Ops'), row('b', 'Build'), row('', '')]);
      act(() => cell(2, 9).focus());
      act(() => {
        cell(2, 9).dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      });
      expect(useAppStore.getState().rows).toHaveLength(6);
      act(() => {
        vi.runAllTimers();
      });
      expect(focused()).toBe('3-0');
    } finally {
      vi.useRealTimers();
    }
  });

  it('from the last day of the last row lands on the new row', async () => {
    const user = userEvent.setup();
    show([row('a', 'Design')]);
    act(() => cell(0, 9).focus());
    await user.keyboard('{Tab}');
    await vi.waitFor(() => expect(focused()).toBe('1-0'));
    expect(useAppStore.getState().rows[1]).toEqual(makeRow());
  });
});

describe('WeeklyGrid client tabs', () => {
  const interleaved = [row('a', 'Design', ['1']), row('b', 'Build', ['2']), row('a', 'Support', ['3']), row('', '')];

  it('shows one client’s rows and totals under its tab', async () => {
    const user = userEvent.setup();
    show(interleaved, { clientTabs: true, activeClientId: 'gone' });
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => [t.textContent, t.getAttribute('aria-selected')])).toEqual([
      ['Acme', 'true'],
      ['Beta', 'false'],
    ]);
    expect(cell(1, 0)).toBeNull();
    expect(cell(3, 0)).toBeNull();
    const footer = screen.getByText('Daily Total').closest('tr')!;
    expect(
      within(footer)
        .getAllByRole('cell')
        .map((c) => c.textContent),
    ).toEqual(['Daily Total', '4h', '', '', '', '', '', '', '4h', '']);
    await user.click(tabs[1]);
    expect(useAppStore.getState().activeClientId).toBe('b');
    expect(cell(0, 0)).toBeNull();
    expect(cell(1, 0)).toBeTruthy();
  });

  it('moves between the tab client’s rows, skipping the hidden ones', async () => {
    const user = userEvent.setup();
    show(interleaved, { clientTabs: true, activeClientId: 'a' });
    act(() => cell(0, 5).focus());
    await user.keyboard('{ArrowDown}');
    expect(focused()).toBe('2-5');
    act(() => cell(2, 0).focus());
    await user.keyboard('{Shift>}{Tab}{/Shift}');
    expect(focused()).toBe('0-9');
  });

  it('adds a row for the tab client from its last day cell', async () => {
    const user = userEvent.setup();
    show(interleaved, { clientTabs: true, activeClientId: 'a' });
    act(() => cell(2, 9).focus());
    await user.keyboard('{Enter}');
    await vi.waitFor(() => expect(focused()).toBe('4-0'));
    expect(useAppStore.getState().rows[4]).toMatchObject({ clientId: 'a', project: 'Ops' });
  });

  it('from the last day of a full tab client refuses the row and moves to its next row', async () => {
    const user = userEvent.setup();
    const rows = [row('a', 'Design'), row('b', 'Build'), row('a', 'Support'), row('a', 'Ops')];
    show(rows, { clientTabs: true, activeClientId: 'a' });
    act(() => cell(0, 9).focus());
    await user.keyboard('{Enter}');
    await vi.waitFor(() => expect(focused()).toBe('2-0'));
    expect(useAppStore.getState().rows).toHaveLength(4);
    expect(useAppStore.getState().status).toBe('All projects for Acme are already on this week.');
  });

  it('names the tab client when it has no rows; the add button follows its free projects', () => {
    const full = [row('b', 'Build')];
    show(full, { clientTabs: true, activeClientId: 'a' });
    expect(screen.getByText('No usage rows for Acme this week.')).toBeTruthy();
    expect((screen.getByRole('button', { name: '+ Add row' }) as HTMLButtonElement).title).toBe('Add usage row');
  });

  it('without any active client shows every row and no tabs', () => {
    show(interleaved, { clientTabs: true, clients: [makeClient({ id: 'a', active: false })] });
    expect(screen.queryAllByRole('tab')).toEqual([]);
    expect(cell(3, 0)).toBeTruthy();
    const add = screen.getByRole('button', { name: '+ Add row' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    expect(add.title).toBe('All active client projects are already on this week');
  });
});

describe('WeeklyGrid drawing', () => {
  const week = () => [row('a', 'Design', ['1', '', '2']), row('a', 'Support', ['1.5']), row('b', 'Build', ['', '3'])];

  it('draws nothing for a keystroke, and the row, its cell and the totals after the next frame', async () => {
    const user = userEvent.setup();
    show(week());
    await user.click(cell(1, 4));
    let log = startRenderLog();
    await user.keyboard('7');
    expect((cell(1, 4) as HTMLInputElement).value).toBe('7');
    expect(useAppStore.getState().rows[1].days[1]).toBe('');
    expect(log.counts()).toEqual({});
    log = startRenderLog();
    await handedOver();
    expect(useAppStore.getState().rows[1].days[1]).toBe('7');
    expect(log.props('GridRow').map((p) => p.rowIndex)).toEqual([1]);
    expect(log.props('HoursCell').map((p) => p.cellId)).toEqual(['1-4']);
    expect(log.count('GridFooter')).toBe(1);
    expect(log.count('WeeklyGrid')).toBe(0);
    expect(within(screen.getAllByRole('row')[4]).getAllByRole('cell')[2].textContent).toBe('10h');
  });

  it('gives the store a waiting key before a row goes, and when the grid goes', async () => {
    const user = userEvent.setup();
    const { unmount } = show(week());
    await user.click(cell(1, 4));
    await user.keyboard('7');
    // Removing the row above moves the typed row up; the key lands on it first.
    await act(() => useAppStore.getState().deleteRow(0));
    expect(useAppStore.getState().rows[0].days).toEqual(['1.5', '7', '', '', '', '', '']);
    await user.click(cell(0, 5));
    await user.keyboard('2');
    unmount();
    expect(useAppStore.getState().rows[0].days[2]).toBe('2');
  });

  it('gives the footer totals no say in the widths of their columns', () => {
    // A total that grew wider would otherwise widen every column and lay out the whole table.
    show(week());
    const totals = within(document.querySelector('tfoot')!).getAllByRole('cell').slice(1, 9);
    expect(totals.map((c) => c.textContent)).toEqual(['2h 30m', '3h', '2h', '', '', '', '', '7h 30m']);
    for (const total of totals) {
      const text = total.firstElementChild!;
      expect(text.classList).toContain('w-0');
      expect(text.classList).toContain('min-w-full');
    }
  });

  it('leaves the totals alone for notes and for a text of the same hours', async () => {
    const user = userEvent.setup();
    show(week());
    await user.click(cell(2, 2));
    let log = startRenderLog();
    await user.keyboard('x');
    expect(log.props('GridRow').map((p) => p.rowIndex)).toEqual([2]);
    expect(log.count('GridFooter')).toBe(0);
    expect(log.count('HoursCell')).toBe(0);
    await user.click(cell(1, 3));
    await user.keyboard('{End}');
    log = startRenderLog();
    await user.keyboard('0');
    await handedOver();
    expect(useAppStore.getState().rows[1].days[0]).toBe('1.50');
    expect(log.count('GridFooter')).toBe(0);
  });

  it('gives the other rows new choices when a row takes a client’s last project', async () => {
    const user = userEvent.setup();
    show([row('b', 'Build'), row('a', 'Design'), row('a', 'Support'), row('', '')]);
    const clientOptions = (r: number) => [...(cell(r, 0) as HTMLSelectElement).options].map((o) => [o.text, o.disabled]);
    const projectOptions = (r: number) => [...(cell(r, 1) as HTMLSelectElement).options].map((o) => o.text);
    expect(clientOptions(0)).toEqual([
      ['Choose client...', false],
      ['Acme', false],
      ['Beta', false],
    ]);
    expect(projectOptions(1)).toEqual(['Design', 'Ops']);
    await user.selectOptions(cell(3, 0), 'a');
    expect(useAppStore.getState().rows[3].project).toBe('Ops');
    expect(clientOptions(0)).toEqual([
      ['Choose client...', false],
      ['Acme - all projects already on this week', true],
      ['Beta', false],
    ]);
    expect(projectOptions(1)).toEqual(['Design']);
    await user.selectOptions(cell(3, 0), '');
    expect(clientOptions(0)).toEqual([
      ['Choose client...', false],
      ['Acme', false],
      ['Beta', false],
    ]);
    expect(projectOptions(1)).toEqual(['Design', 'Ops']);
  });
});

describe('WeeklyGrid rows near the view', () => {
  const ROW = 40;
  const HEAD = 50;
  const VIEW = 400;
  const many = (count: number) => Array.from({ length: count }, (_, i) => row(i % 2 ? 'b' : 'a', `P${i}`, ['1']));
  const clients = [
    makeClient({ id: 'a', name: 'Acme', projects: Array.from({ length: 60 }, (_, i) => `P${2 * i}`) }),
    makeClient({ id: 'b', name: 'Beta', projects: Array.from({ length: 60 }, (_, i) => `P${2 * i + 1}`) }),
  ];
  const drawn = () => [...document.querySelectorAll('tbody tr:not([data-grid-spacer])')];
  const spacers = () => [...document.querySelectorAll<HTMLElement>('tbody tr[data-grid-spacer]')].map((tr) => tr.style.height);
  let scrollTop = 0;

  // A layout for jsdom, which has none: the scroll view is VIEW pixels high, the grid's header
  // HEAD pixels and every row ROW pixels (a spacer row its own height), scrolled by scrollTop.
  // The rows beyond the view come once the frame of a week's first drawing has been painted.
  const afterPaint = () =>
    act(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))));

  function drawWithLayout() {
    scrollTop = 0;
    const rect = (top: number, height: number) =>
      ({ top, bottom: top + height, height, left: 0, right: 1200, width: 1200, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;
    const heightOf = (tr: Element) =>
      tr.hasAttribute('data-grid-spacer') ? parseFloat((tr as HTMLElement).style.height) : ROW;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const bodyTop = HEAD - scrollTop;
      if (this.hasAttribute('data-test-view')) return rect(0, VIEW);
      if (this.tagName === 'TBODY')
        return rect(
          bodyTop,
          [...this.children].reduce((sum, tr) => sum + heightOf(tr), 0),
        );
      if (this.tagName === 'TR' && this.parentElement?.tagName === 'TBODY') {
        let top = bodyTop;
        for (const sibling of this.parentElement.children) {
          if (sibling === this) break;
          top += heightOf(sibling);
        }
        return rect(top, heightOf(this));
      }
      if (this.querySelector(':scope > table') || this.textContent === 'Loading usage...') return rect(bodyTop - HEAD, 4000);
      return rect(0, 0);
    });
    setStore({ weekStart: '2026-05-18', clients, rows: many(100), savedRows: many(100), autoSave: false });
    const view = document.createElement('div');
    view.setAttribute('data-test-view', '');
    view.style.overflowY = 'auto';
    Object.defineProperty(view, 'scrollTop', { get: () => scrollTop, set: (top: number) => (scrollTop = top) });
    document.body.appendChild(view);
    render(<WeeklyGrid />, { container: view });
  }

  async function withLayout() {
    drawWithLayout();
    await afterPaint();
  }

  const scrollTo = (top: number) => {
    scrollTop = top;
    act(() => {
      document.querySelector('[data-test-view]')!.dispatchEvent(new Event('scroll'));
    });
  };

  it('draws the rows in the view and a few beyond it, and space for the others', async () => {
    drawWithLayout();
    // Rows 0 to 8 fill the 350 pixels under the header: the first drawing holds them alone.
    expect(drawn()).toHaveLength(9);
    expect(spacers()).toEqual([`${91 * ROW}px`]);
    await afterPaint();
    // Once it has been painted, four more are drawn below them.
    expect(drawn()).toHaveLength(13);
    expect(cell(12, 0)).toBeTruthy();
    expect(cell(13, 0)).toBeNull();
    expect(spacers()).toEqual([`${87 * ROW}px`]);
    // The totals count every row of the week, drawn or not.
    const footer = within(document.querySelector('tfoot')!).getAllByRole('cell');
    expect(footer[1].textContent).toBe('100h');
  });

  it('draws only the rows in view when a week has loaded, and moves the focus past them at once', async () => {
    await withLayout();
    act(() => setStore({ isLoading: true }));
    act(() => setStore({ weekStart: '2026-05-25', rows: many(100), savedRows: many(100), isLoading: false }));
    expect(drawn()).toHaveLength(9);
    // The keys reach a row below the view before the rows beyond it are drawn.
    act(() => cell(8, 5).focus());
    fireEvent.keyDown(cell(8, 5), { key: 'ArrowDown' });
    expect(focused()).toBe('9-5');
    await afterPaint();
    expect(cell(13, 0)).toBeTruthy();
  });

  it('draws other rows as the view scrolls', async () => {
    await withLayout();
    scrollTo(2000);
    // The view shows rows 48.75 to 58.75: rows 44 to 62 are drawn.
    expect(cell(43, 0)).toBeNull();
    expect(cell(44, 0)).toBeTruthy();
    expect(cell(62, 0)).toBeTruthy();
    expect(cell(63, 0)).toBeNull();
    expect(spacers()).toEqual([`${44 * ROW}px`, `${37 * ROW}px`]);
    scrollTo(0);
    expect(cell(0, 0)).toBeTruthy();
    expect(cell(44, 0)).toBeNull();
  });

  it('draws a row the keys move to before giving it the focus', async () => {
    const user = userEvent.setup();
    await withLayout();
    await user.click(cell(12, 5));
    await user.keyboard('{ArrowDown}');
    expect(focused()).toBe('13-5');
    // The view moved down just far enough to show row 13 under the header.
    expect(scrollTop).toBe(14 * ROW - (VIEW - HEAD));
    await user.keyboard('{ArrowDown}{ArrowDown}');
    expect(focused()).toBe('15-5');
    scrollTo(2000);
    // From row 44, the first one drawn, up to row 43, which was not.
    await user.click(cell(44, 3));
    await user.keyboard('{ArrowUp}');
    expect(focused()).toBe('43-3');
  });

  it('keeps the row with the focus, and what it holds, while the view is elsewhere', async () => {
    const user = userEvent.setup();
    await withLayout();
    await user.click(cell(5, 4));
    await user.keyboard('1h 30');
    scrollTo(2000);
    expect(focused()).toBe('5-4');
    expect(cell(44, 0)).toBeTruthy();
    expect(spacers()).toEqual([`${5 * ROW}px`, `${38 * ROW}px`, `${37 * ROW}px`]);
    await user.tab();
    await handedOver();
    // Leaving the cell completed its text, and the focus went on to the next day.
    expect(useAppStore.getState().rows[5].days[1]).toBe('1h 30m');
    expect(focused()).toBe('5-5');
  });
});
