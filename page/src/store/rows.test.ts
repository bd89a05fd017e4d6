import { describe, expect, it } from 'vitest';
import type { RowData } from '../records';
import { copyRows, rowsEqual } from './rows';
import { makeRow } from '../testing/fixtures';

// The rule rowsEqual keeps: equal exactly when the JSON texts of the copies are equal.
const byJson = (a: RowData[], b: RowData[]) => JSON.stringify(copyRows(a)) === JSON.stringify(copyRows(b));
const odd = (over: Record<string, unknown>) => ({ ...makeRow(), ...over }) as unknown as RowData;

describe('rowsEqual', () => {
  const rows = [makeRow({ clientId: 'a', project: 'Design', notes: 'n', days: ['1', '', '2'] }), makeRow({ clientId: 'b' })];

  it.each([
    ['the same list', rows, rows, true],
    ['copies of the same rows', rows, copyRows(rows), true],
    ['one day text differs', rows, [{ ...rows[0], days: ['1', '', '2.0', '', '', '', ''] }, rows[1]], false],
    ['the notes differ', rows, [{ ...rows[0], notes: 'n ' }, rows[1]], false],
    ['the client name differs', rows, [rows[0], { ...rows[1], clientName: 'B' }], false],
    ['one row fewer', rows, rows.slice(0, 1), false],
    ['the rows in another order', rows, [rows[1], rows[0]], false],
    ['empty lists', [], [], true],
  ])('%s', (_name, a, b, equal) => {
    expect(rowsEqual(a, b)).toBe(equal);
    expect(byJson(a, b)).toBe(equal);
  });

  it.each([
    ['keys beyond the five do not count', [odd({ id: 'x' })], [odd({ id: 'y' })]],
    [
      'a missing day and a null day both write null',
      [odd({ days: [null, '', '', '', '', '', ''] })],
      [odd({ days: [undefined, '', '', '', '', '', ''] })],
    ],
    ['a number is not its text', [odd({ days: [1, '', '', '', '', '', ''] })], [odd({ days: ['1', '', '', '', '', '', ''] })]],
    ['missing notes and no notes key', [odd({ notes: undefined })], [odd({ notes: undefined, clientName: '' })]],
    ['a shorter days list', [odd({ days: ['', ''] })], [odd({})]],
  ])('agrees with the JSON texts where the rows are not plain texts: %s', (_name, a, b) => {
    expect(rowsEqual(a, b)).toBe(byJson(a, b));
    expect(rowsEqual(b, a)).toBe(byJson(b, a));
  });
});
