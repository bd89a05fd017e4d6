import { describe, expect, it } from 'vitest';
import { weekDates } from '../lib/dates';
import { overlayBurnSummaries, weekPeriodHours } from './burnOverlay';
import { makeClient, makeRow, makeSummary } from '../testing/fixtures';

// The week of Monday 18 May 2026 lies inside May; the week of 25 May reaches into June.
const MAY_WEEK = '2026-05-18';
const SPLIT_WEEK = '2026-05-25';
const acme = makeClient({ id: 'client-1', hourlyRate: 100, warningPercent: 80 });
const saved = [makeRow({ clientId: 'client-1', project: 'General', days: ['2'] })];
const withDays = (...days: string[]) => [makeRow({ clientId: 'client-1', project: 'General', days })];

function overlay(rows = saved, summary = makeSummary(), week = MAY_WEEK, clients = [acme]) {
  return overlayBurnSummaries([summary], clients, week, rows, saved)[0];
}

describe('weekPeriodHours', () => {
  it('adds only the given client’s days inside the period', () => {
    const rows = [
      makeRow({ clientId: 'client-1', days: ['1h', '30m', '', '', '', '', '2'] }),
      makeRow({ clientId: 'client-2', days: ['5'] }),
    ];
    expect(weekPeriodHours(rows, weekDates(MAY_WEEK), 'client-1', '2026-05-01', '2026-05-31')).toBe(3.5);
    // 25 May .. 31 May: Monday to Sunday all in May; 1 June onwards only in the next week.
    expect(weekPeriodHours(rows, weekDates(SPLIT_WEEK), 'client-1', '2026-05-01', '2026-05-31')).toBe(3.5);
    expect(weekPeriodHours(rows, weekDates('2026-05-27'), 'client-1', '2026-05-01', '2026-05-31')).toBe(1.5);
  });
});

describe('overlayBurnSummaries', () => {
  it('keeps the native figures when the rows are saved or nothing counts', () => {
    const summary = makeSummary();
    expect(overlay(saved, summary)).toBe(summary);
    expect(overlay(withDays('2', '', '', '', '', '', ''), summary)).toBe(summary);
    // Notes and another spelling of the same hours give a delta of 0.
    expect(overlay([{ ...saved[0], notes: 'n', days: ['120m', '', '', '', '', '', ''] }], summary)).toBe(summary);
    expect(overlayBurnSummaries([], [acme], MAY_WEEK, withDays('9'), saved)).toEqual([]);
  });

  it.each([
    // added hours, used, left, burn, pace delta, pace, status
    ['2 more hours: exactly 10 ahead is on pace', '4', 12, 8, 60, 10, 'onTrack', 'healthy'],
    ['3 more hours: ahead by 15', '5', 13, 7, 65, 15, 'ahead', 'healthy'],
    ['burn exactly at the warning percentage', '8', 16, 4, 80, 30, 'ahead', 'atRisk'],
    ['2 fewer hours: exactly 10 behind is on pace', '0', 8, 12, 40, -10, 'onTrack', 'healthy'],
  ])('%s', (_name, firstDay, used, left, burn, paceDelta, pace, status) => {
    const result = overlay(withDays(firstDay));
    expect(result).toMatchObject({
      usedHours: used,
      remainingHours: left,
      burnPercent: burn,
      paceDeltaPercent: paceDelta,
      paceStatus: pace,
      status,
      overageHours: 0,
      overageAmount: 0,
      includedHours: 20,
      daysRemaining: 12,
      expectedBurnPercent: 50,
    });
  });

  it('prices overage at the client’s rate and never lets used hours fall below 0', () => {
    expect(overlay(withDays('17'))).toMatchObject({
      usedHours: 25,
      overageHours: 5,
      overageAmount: 500,
      burnPercent: 125,
      paceStatus: 'ahead',
      status: 'over',
    });
    const emptied = overlay([makeRow({ clientId: 'client-1' })], makeSummary({ usedHours: 1 }));
    expect(emptied.usedHours).toBe(0);
    expect(emptied.remainingHours).toBe(20);
  });

  it('uses rate 0 and warning 80 for a client the store no longer has', () => {
    const result = overlay(withDays('20'), makeSummary(), MAY_WEEK, []);
    expect(result).toMatchObject({ overageHours: 8, overageAmount: 0, status: 'over' });
    const risky = overlay(withDays('8'), makeSummary(), MAY_WEEK, []);
    expect(risky.status).toBe('atRisk');
  });

  it('with no included hours: burn 0, over, ahead', () => {
    const result = overlay(withDays('3'), makeSummary({ includedHours: 0, usedHours: 0, expectedBurnPercent: 42.4 }));
    expect(result).toMatchObject({ burnPercent: 0, status: 'over', paceStatus: 'ahead', remainingHours: 0 });
  });

  it('moves hours from one client to another before saving', () => {
    const other = makeClient({ id: 'client-2', name: 'Beta' });
    const summaries = [makeSummary(), makeSummary({ clientId: 'client-2', clientName: 'Beta' })];
    const moved = [{ ...saved[0], clientId: 'client-2', clientName: 'Beta' }];
    const [a, b] = overlayBurnSummaries(summaries, [acme, other], MAY_WEEK, moved, saved);
    expect(a.usedHours).toBe(8);
    expect(b.usedHours).toBe(12);
  });

  it('counts only the days of the current month in a week across two months', () => {
    const summary = makeSummary();
    // The seventh day of the week of 26 May is 1 June.
    expect(overlay(withDays('2', '', '', '', '', '', '9'), summary, '2026-05-26')).toBe(summary);
    expect(overlay(withDays('2', '', '', '', '', '1', '9'), summary, '2026-05-26').usedHours).toBe(11);
  });
});
