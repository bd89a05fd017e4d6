import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  addDays,
  addMonths,
  currentMonthStart,
  currentWeekStart,
  formatDayHeader,
  formatMonthLabel,
  formatWeekLabel,
  weekDates,
} from './dates';

// Local wall-clock times, so the cases hold in every time zone the tests run in.
const local = (year: number, month: number, day: number, hour = 12, minute = 0) => new Date(year, month - 1, day, hour, minute);

describe('currentWeekStart', () => {
  // 2026-05-18 is a Monday; 2026-05-24 the Sunday after it.
  it.each([
    ['Monday, Monday start', local(2026, 5, 18), 1, '2026-05-18'],
    ['Sunday, Monday start', local(2026, 5, 24), 1, '2026-05-18'],
    ['Sunday, Sunday start', local(2026, 5, 24), 0, '2026-05-24'],
    ['Saturday, Sunday start', local(2026, 5, 23), 0, '2026-05-17'],
    ['Tuesday, Tuesday start', local(2026, 5, 19), 2, '2026-05-19'],
    ['Monday, Tuesday start', local(2026, 5, 18), 2, '2026-05-12'],
    ['Wednesday, Wednesday start', local(2026, 5, 20), 3, '2026-05-20'],
    ['Monday, Thursday start', local(2026, 5, 18), 4, '2026-05-14'],
    ['Monday, Friday start', local(2026, 5, 18), 5, '2026-05-15'],
    ['Monday, Saturday start', local(2026, 5, 18), 6, '2026-05-16'],
    ['start day 9 counts as 6', local(2026, 5, 18), 9, '2026-05-16'],
    ['start day -1 counts as 0', local(2026, 5, 18), -1, '2026-05-17'],
    ['start day 1.9 truncates to 1', local(2026, 5, 20), 1.9, '2026-05-18'],
    ['across a year end', local(2026, 1, 1), 1, '2025-12-29'],
    ['just after local midnight', local(2026, 5, 18, 0, 5), 1, '2026-05-18'],
    ['late in the evening', local(2026, 5, 24, 23, 55), 1, '2026-05-18'],
  ])('%s', (_name, now, startDay, expected) => {
    expect(currentWeekStart(startDay, now)).toBe(expected);
  });

  it('reads today from the environment when no date is given, with Monday as default', () => {
    vi.useFakeTimers();
    vi.setSystemTime(local(2026, 5, 21));
    expect(currentWeekStart()).toBe('2026-05-18');
    expect(currentMonthStart()).toBe('2026-05-01');
  });

  afterEach(() => {
    vi.useRealTimers();
  });
});

describe('currentMonthStart', () => {
  it.each([
    [local(2026, 5, 31, 23, 59), '2026-05-01'],
    [local(2026, 6, 1, 0, 1), '2026-06-01'],
    [local(2025, 12, 31, 12), '2025-12-01'],
  ])('%s gives %s', (now, expected) => {
    expect(currentMonthStart(now)).toBe(expected);
  });
});

describe('date arithmetic', () => {
  it.each([
    ['2026-03-28', 7, '2026-04-04'],
    ['2026-10-24', 7, '2026-10-31'],
    ['2026-01-01', -1, '2025-12-31'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2025-02-28', 1, '2025-03-01'],
    ['2026-05-18', 0, '2026-05-18'],
    ['2026-05-18', -7, '2026-05-11'],
  ])('addDays(%s, %i) is %s', (date, days, expected) => {
    expect(addDays(date, days)).toBe(expected);
  });

  it.each([
    ['2026-01-31', 1, '2026-02-01'],
    ['2026-01-15', -1, '2025-12-01'],
    ['2026-05-01', -12, '2025-05-01'],
    ['2026-11-30', 3, '2027-02-01'],
    ['2026-05-20', 0, '2026-05-01'],
  ])('addMonths(%s, %i) is %s', (date, months, expected) => {
    expect(addMonths(date, months)).toBe(expected);
  });

  it('lists the seven days of a week across a month end', () => {
    expect(weekDates('2026-04-27')).toEqual([
      '2026-04-27',
      '2026-04-28',
      '2026-04-29',
      '2026-04-30',
      '2026-05-01',
      '2026-05-02',
      '2026-05-03',
    ]);
  });
});

describe('labels', () => {
  it.each([
    ['2026-05-18', 'us', 'May 18 - May 24, 2026'],
    ['2026-05-18', 'europe', '18 May - 24 May 2026'],
    ['2026-05-18', 'iso', '2026-05-18 - 2026-05-24'],
    ['2025-12-29', 'europe', '29 Dec - 4 Jan 2026'],
    ['2025-12-29', 'iso', '2025-12-29 - 2026-01-04'],
    ['2025-12-29', 'us', 'Dec 29 - Jan 4, 2026'],
  ])('week %s in %s', (week, format, expected) => {
    expect(formatWeekLabel(week, format)).toBe(expected);
  });

  it.each([
    ['us', 'May 2026'],
    ['europe', 'May 2026'],
    ['iso', '2026-05'],
  ])('month in %s', (format, expected) => {
    expect(formatMonthLabel('2026-05-01', format)).toBe(expected);
  });

  it.each([
    ['us', { name: 'Mon', date: 'May 18' }],
    ['europe', { name: 'Mon', date: '18 May' }],
    ['iso', { name: expect.any(String), date: '05-18' }],
  ])('day header in %s', (format, expected) => {
    expect(formatDayHeader('2026-05-18', format)).toEqual(expected);
  });

  it('labels "local" and "iso" in the environment language and "local" by default', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    expect(formatWeekLabel('2026-05-18')).toBe('May 18 - May 24, 2026');
    expect(formatWeekLabel('2026-05-18', 'local')).toBe('May 18 - May 24, 2026');
    expect(formatMonthLabel('2026-05-01')).toBe('May 2026');
    expect(formatDayHeader('2026-05-18', 'iso').name).toBe('Mon');
  });

  it('falls back to plain labels when the environment refuses the locale services', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('not a language tag!');
    // A refused tag alone already falls back to the formatters' own default language.
    expect(formatMonthLabel('2026-05-01', 'local')).not.toBe('');
    vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(() => {
      throw new RangeError('Incorrect locale information provided');
    });
    expect(formatWeekLabel('2026-05-18', 'local')).toBe('May 18 - May 24, 2026');
    expect(formatMonthLabel('2026-05-01', 'europe')).toBe('May 2026');
    expect(formatDayHeader('2026-05-18', 'us')).toEqual({ name: 'Mon', date: 'May 18' });
    expect(formatDayHeader('2026-05-18', 'iso')).toEqual({ name: 'Mon', date: '05-18' });
  });
});
