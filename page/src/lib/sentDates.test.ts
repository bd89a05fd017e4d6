import { describe, expect, it } from 'vitest';
import {
  calendarCells,
  clampWeekStartDay,
  currentDate,
  defaultSentDate,
  formatSentDate,
  parseMoneyInput,
  pickerSelectedDate,
  sentAtFromPicker,
  shiftYearMonth,
  weekdayNames,
} from './sentDates';

const now = new Date(2026, 4, 20, 12, 0, 0);

describe('parseMoneyInput', () => {
  it.each([
    ['1,234.56', 1234.56],
    ['1234,5', 1234.5],
    ['$80', 80],
    ['1,234', 1.234],
    ['1,2,3', 1.2],
    ['12-5', 12],
    ['abc', 0],
    ['', 0],
    ['-20', -20],
    ['  100.00 ', 100],
    // The mark that comes last is the decimal mark.
    ['1.234,56', 1234.56],
    ['€ 1.234.567,89', 1234567.89],
    ['1,234,567.89', 1234567.89],
  ])('%j reads %d', (text, value) => expect(parseMoneyInput(text)).toBe(value));
});

describe('calendarCells', () => {
  // May 2026 begins on a Friday.
  it.each([
    [0, 5],
    [1, 4],
    [2, 3],
    [3, 2],
    [4, 1],
    [5, 0],
    [6, 6],
    [9, 6],
    [-1, 5],
  ])('May 2026 with week start %d has %d leading blanks', (start, blanks) => {
    const cells = calendarCells('2026-05', start);
    expect(cells.slice(0, blanks).every((cell) => cell === '')).toBe(true);
    expect(cells[blanks]).toBe('2026-05-01');
    expect(cells.length).toBe(blanks + 31);
    expect(cells.at(-1)).toBe('2026-05-31');
  });

  it.each([
    ['2028-02', 29],
    ['2026-02', 28],
    ['2000-02', 29],
    ['1900-02', 28],
    ['2026-04', 30],
    ['2026-12', 31],
  ])('%s has %d days', (month, days) => {
    expect(calendarCells(month, 1).filter((cell) => cell !== '').length).toBe(days);
  });

  it.each([['abc'], ['0000-05'], ['2026-00'], ['']])('%j gives an empty grid', (text) => {
    expect(calendarCells(text, 1)).toEqual([]);
  });
});

describe('month and day functions', () => {
  it.each([
    ['2026-01', -1, '2025-12'],
    ['2025-12', 1, '2026-01'],
    ['2026-05', -17, '2024-12'],
    ['2026-05', 0, '2026-05'],
    ['nonsense', 1, '2026-05'],
  ])('shiftYearMonth(%s, %d) is %s', (from, n, to) => expect(shiftYearMonth(from, n, now)).toBe(to));

  it.each([
    ['2026-05-01', '2026-05-20'],
    ['2026-04-01', '2026-04-30'],
    ['2028-02-01', '2028-02-29'],
    ['2026-12-01', '2026-12-31'],
    ['2027-01-01', '2027-01-31'],
    ['0000-01-01', '2026-05-20'],
    ['garbage', '2026-05-20'],
  ])('defaultSentDate(%s) is %s', (month, date) => expect(defaultSentDate(month, now)).toBe(date));

  it.each([
    ['2026-05-03T23:30:00-11:00', 'us', 'May 3'],
    ['2026-05-03T01:00:00+14:00', 'europe', '3 May'],
    ['2026-05-03', 'iso', '2026-05-03'],
    ['not a date at all', 'us', 'not a date'],
  ])('formatSentDate(%s, %s) is %s', (text, format, shown) => expect(formatSentDate(text, format)).toBe(shown));

  it.each([
    ['us', 1, ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']],
    ['us', 0, ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']],
    ['europe', 6, ['Sat', 'Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri']],
    ['us', 9, ['Sat', 'Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri']],
  ])('weekdayNames(%s, %d)', (format, start, names) => expect(weekdayNames(format, start)).toEqual(names));

  it.each([
    [3.9, 3],
    [-0.5, 0],
    [-1, 0],
    [7, 6],
    [Number.NaN, 0],
  ])('clampWeekStartDay(%d) is %d', (day, clamped) => expect(clampWeekStartDay(day)).toBe(clamped));

  it('picks the date itself only when it is exactly a date text', () => {
    expect(pickerSelectedDate('2026-05-03', now)).toBe('2026-05-03');
    expect(pickerSelectedDate('2026-05-03T10:00:00Z', now)).toBe(currentDate(now));
  });

  it('turns a picked date into local noon in UTC, anything else into now', () => {
    expect(sentAtFromPicker('2026-05-03', now)).toBe(new Date(2026, 4, 3, 12).toISOString());
    expect(sentAtFromPicker('2026-05-03 ', now)).toBe(now.toISOString());
    expect(sentAtFromPicker('', now)).toBe(now.toISOString());
  });
});
