import { describe, expect, it, vi } from 'vitest';
import { currencyOf, formatMoney } from './money';

describe('formatMoney', () => {
  it.each([
    [1234.5, 'USD', '$', '$1,234.50'],
    [1234.5, 'EUR', '€', '€1,234.50'],
    [0.005, 'USD', '$', '$0.01'],
    [-5, 'USD', '$', '-$5.00'],
    [1234.5, '', '', '$1,234.50'],
    [1234.5, '  ', ' ', '$1,234.50'],
  ])('%d %j %j in an American environment is %j', (amount, code, symbol, expected) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    expect(formatMoney(amount, code, symbol)).toBe(expected);
  });

  it('uses "USD" and "$" when not given', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    expect(formatMoney(7)).toBe('$7.00');
  });

  it.each([
    [1234.5, 'NOTACODE', '$', '$1234.50'],
    [-5, 'US1', '$', '$-5.00'],
    [12, 'XX', 'kr', 'kr12.00'],
  ])('falls back to the symbol and two decimals for a refused code (%d %j)', (amount, code, symbol, expected) => {
    expect(formatMoney(amount, code, symbol)).toBe(expected);
  });

  it('falls back when the environment language is refused or the formatter throws', () => {
    // WebKit reports "C" under LC_ALL=C, a tag that Intl refuses.
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('C');
    expect(() => new Intl.NumberFormat('C')).toThrow(RangeError);
    expect(formatMoney(3, 'USD', '$')).toMatch(/3\.00/);
    vi.spyOn(Intl, 'NumberFormat').mockImplementation(() => {
      throw new RangeError('Incorrect locale information provided');
    });
    expect(formatMoney(1234.5, 'USD', '$')).toBe('$1234.50');
  });
});

describe('currencyOf', () => {
  it.each([
    [null, { code: 'USD', symbol: '$' }],
    [
      { currencyCode: ' EUR ', currencySymbol: ' € ' },
      { code: 'EUR', symbol: '€' },
    ],
    [
      { currencyCode: '', currencySymbol: '' },
      { code: 'USD', symbol: '$' },
    ],
  ])('%j', (config, expected) => {
    expect(currencyOf(config)).toEqual(expected);
  });
});
