import { describe, expect, it } from 'vitest';
import { dayHoursTotal, emptyRow, formatHours, parseHoursText, rowHoursTotal, weekHoursTotal } from './hours';

describe('parseHoursText', () => {
  it.each([
    ['1.5', 1.5],
    ['90m', 1.5],
    ['1h 30m', 1.5],
    ['1h30m', 1.5],
    ['  1H 30M  ', 1.5],
    ['1h   30m', 1.5],
    ['2h', 2],
    ['1.h', 1],
    ['1.25h', 1.25],
    ['45m', 0.75],
    ['.5', 0.5],
    ['.5h', 0.5],
    ['-2', -2],
    ['+3', 3],
    ['1e1', 10],
    ['2.5 hours', 2.5],
    ['1h 30', 1],
    ['', 0],
    ['   ', 0],
    ['abc', 0],
    ['h', 0],
    ['1e999', 0],
  ])('%j reads as %d', (text, hours) => {
    expect(parseHoursText(text)).toBeCloseTo(hours, 10);
  });
});

describe('formatHours', () => {
  it.each([
    [0, ''],
    [-1, ''],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
    [0.001, '0m'],
    [1.5, '1h 30m'],
    [2, '2h'],
    [1.999, '2h'],
    [1 / 3, '20m'],
    [0.75, '45m'],
    [1 + 5 / 60, '1h 5m'],
    [1 / 120, '1m'],
  ])('%d is %j', (hours, text) => {
    expect(formatHours(hours)).toBe(text);
  });
});

describe('totals', () => {
  const row = (...days: string[]) => ({ ...emptyRow(), days: [...days, '', '', '', '', '', '', ''].slice(0, 7) });

  it('adds the unrounded cells and formats once', () => {
    expect(rowHoursTotal(['1h', '30m', '', '', '', '', ''])).toBe('1h 30m');
    // Three cells of 20 seconds each are a minute together, though each alone rounds to 0m.
    expect(rowHoursTotal(['0.00556', '0.00556', '0.00556', '', '', '', ''])).toBe('1m');
    expect(rowHoursTotal(['', '', '', '', '', '', ''])).toBe('');
    const rows = [row('1', '2'), row('30m', '', 'x'), row('-1')];
    expect(dayHoursTotal(rows, 0)).toBe('30m');
    expect(dayHoursTotal(rows, 1)).toBe('2h');
    expect(dayHoursTotal(rows, 6)).toBe('');
    expect(weekHoursTotal(rows)).toBe('2h 30m');
  });

  it('gives a fresh empty row on every call', () => {
    const first = emptyRow();
    first.days[0] = '1';
    expect(emptyRow()).toEqual({ clientId: '', clientName: '', project: '', notes: '', days: ['', '', '', '', '', '', ''] });
  });
});
