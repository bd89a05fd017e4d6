import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  buildCurrencyOptions,
  currencyCodes,
  currencyFromSymbol,
  currencyOptions,
  localeCurrency,
  narrowCurrencySymbol,
  regionCurrency,
} from './currencies';

function withLanguage(tag: string): void {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(tag);
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the tables', () => {
  it('offers 63 distinct codes and maps 80 regions, never to a CFA franc', () => {
    expect(currencyCodes).toHaveLength(63);
    expect(new Set(currencyCodes).size).toBe(63);
    expect(Object.keys(regionCurrency)).toHaveLength(80);
    expect(Object.values(regionCurrency)).not.toContain('XOF');
    expect(Object.values(regionCurrency)).not.toContain('XAF');
    expect(regionCurrency.DE).toBe('EUR');
    expect(regionCurrency.GB).toBe('GBP');
  });
});

describe('localeCurrency', () => {
  it.each([
    ['de-DE', 'EUR'],
    ['en-CA', 'CAD'],
    ['en-GB', 'GBP'],
    ['en-US', 'USD'],
    ['fr-FR', 'EUR'],
    ['en', 'USD'],
    ['ru-RU', 'USD'],
    ['zh-Hant-TW', 'USD'],
    ['en_ZA.UTF-8', 'ZAR'],
    ['de-at', 'EUR'],
    ['', 'USD'],
  ])('under %j gives %s', (tag, code) => {
    withLanguage(tag);
    expect(localeCurrency()).toBe(code);
  });
});

describe('the currency list', () => {
  const codesUnder = (tag: string) => {
    withLanguage(tag);
    return buildCurrencyOptions().map((option) => option.code);
  };

  it.each([
    ['de-DE', ['EUR', 'GBP', 'USD', 'AED', 'ALL', 'AMD', 'ARS', 'AUD']],
    ['en-CA', ['CAD', 'EUR', 'GBP', 'USD', 'AED']],
    ['en-GB', ['EUR', 'GBP', 'USD', 'AED']],
    ['en-US', ['EUR', 'GBP', 'USD', 'AED']],
    ['fr-FR', ['EUR', 'GBP', 'USD', 'AED']],
    ['ru-RU', ['EUR', 'GBP', 'USD', 'AED']],
    // A tag the environment refuses still gives a whole list.
    ['en_ZA.UTF-8', ['ZAR', 'EUR', 'GBP', 'USD', 'AED']],
  ])('under %s begins %j and holds every code once', (tag, start) => {
    const codes = codesUnder(tag);
    expect(codes.slice(0, start.length)).toEqual(start);
    expect(codes).toHaveLength(63);
    expect(new Set(codes).size).toBe(63);
  });

  it('sorts the rest by code, the CFA francs among them', () => {
    const codes = codesUnder('en-US');
    const rest = codes.slice(3);
    expect(rest).toEqual([...rest].sort());
    expect(codes.indexOf('XAF')).toBeGreaterThan(3);
    expect(codes.indexOf('XOF')).toBeGreaterThan(3);
  });

  it('labels with the display name and the symbol only when it differs from the code', () => {
    withLanguage('en-US');
    const options = buildCurrencyOptions();
    const byCode = (code: string) => options.find((option) => option.code === code);
    expect(byCode('EUR')).toEqual({ code: 'EUR', symbol: '€', label: 'EUR - Euro (€)' });
    expect(byCode('CHF')).toEqual({ code: 'CHF', symbol: 'CHF', label: 'CHF - Swiss Franc' });
    expect(byCode('USD')?.symbol).toBe('$');
  });

  it('falls back to the code where the environment gives no names or symbols', () => {
    withLanguage('en-US');
    vi.spyOn(Intl, 'DisplayNames').mockImplementation(() => {
      throw new RangeError('no display names');
    });
    const euro = buildCurrencyOptions().find((option) => option.code === 'EUR');
    expect(euro?.label).toBe('EUR - EUR (€)');
    expect(narrowCurrencySymbol('NOT-A-CODE')).toBe('NOT-A-CODE');
  });

  it('is built once, with 63 entries', () => {
    expect(currencyOptions).toHaveLength(63);
  });
});

describe('currencyFromSymbol', () => {
  it('finds the first currency of the list written with the symbol', () => {
    withLanguage('en-US');
    expect(currencyFromSymbol('€')).toBe('EUR');
    expect(currencyFromSymbol(' $ ')).toBe('USD');
  });

  it('falls back to the region currency for a blank or unknown symbol', () => {
    withLanguage('en-GB');
    expect(currencyFromSymbol('')).toBe('GBP');
    expect(currencyFromSymbol(undefined)).toBe('GBP');
    expect(currencyFromSymbol('¤¤')).toBe('GBP');
  });
});
