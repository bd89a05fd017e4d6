/**
 * The currencies the page offers wherever one is picked, with the narrow symbol stored
 * beside the code, and the page's own guesses of a currency from the language and a symbol.
 */
import { compareText, safeLocale, withLocaleFallback } from './locale';

/** The offered ISO 4217 codes. */
export const currencyCodes: readonly string[] = [
  'EUR',
  'GBP',
  'USD',
  'CAD',
  'AUD',
  'NZD',
  'CHF',
  'JPY',
  'CNY',
  'HKD',
  'SGD',
  'INR',
  'AED',
  'SAR',
  'QAR',
  'KWD',
  'BHD',
  'OMR',
  'ILS',
  'TRY',
  'SEK',
  'NOK',
  'DKK',
  'ISK',
  'PLN',
  'CZK',
  'HUF',
  'RON',
  'BGN',
  'BRL',
  'MXN',
  'ARS',
  'CLP',
  'COP',
  'PEN',
  'UYU',
  'ZAR',
  'EGP',
  'MAD',
  'NGN',
  'KES',
  'GHS',
  'XOF',
  'XAF',
  'KRW',
  'THB',
  'MYR',
  'IDR',
  'PHP',
  'VND',
  'TWD',
  'PKR',
  'BDT',
  'LKR',
  'UAH',
  'RSD',
  'BAM',
  'MKD',
  'ALL',
  'GEL',
  'AMD',
  'AZN',
  'KZT',
];

const euroRegions = [
  'IE',
  'AT',
  'BE',
  'CY',
  'DE',
  'EE',
  'ES',
  'FI',
  'FR',
  'GR',
  'HR',
  'IT',
  'LT',
  'LU',
  'LV',
  'MT',
  'NL',
  'PT',
  'SI',
  'SK',
];

/**
 * A region's currency: the euro regions, and for every other offered code but the two CFA
 * francs (shared by many regions) the region named by its first two letters.
 */
export const regionCurrency: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries([
    ...euroRegions.map((region) => [region, 'EUR']),
    ...currencyCodes
      .filter((code) => code !== 'EUR' && code !== 'XOF' && code !== 'XAF')
      .map((code) => [code.slice(0, 2), code]),
  ]) as Record<string, string>,
);

export interface CurrencyOption {
  code: string;
  /** The narrow symbol, or the code when the environment gives none. */
  symbol: string;
  /** What the choice list shows. */
  label: string;
}

function languageTag(): string {
  return (typeof navigator !== 'undefined' ? navigator.language : '') || '';
}

/** The currency of the page language's region; "USD" when it names no known region. */
export function localeCurrency(): string {
  const tag = languageTag() || 'en-US';
  const pieces = tag.split(/[-_.]/);
  if (pieces.length < 2) return 'USD';
  const code = regionCurrency[(pieces[1] ?? '').toUpperCase()];
  return code !== undefined && currencyCodes.includes(code) ? code : 'USD';
}

/** The code's narrow symbol in the environment's default locale, or the code itself. */
export function narrowCurrencySymbol(code: string): string {
  return withLocaleFallback(
    () => {
      const parts = new Intl.NumberFormat(undefined, {
        style: 'currency',
        currency: code,
        currencyDisplay: 'narrowSymbol',
      }).formatToParts(0);
      return parts.find((part) => part.type === 'currency')?.value || code;
    },
    () => code,
  );
}

/** The currency's name in the page's language, or the code when there are no such names. */
function currencyDisplayName(code: string): string {
  return withLocaleFallback(
    () => {
      if (typeof Intl.DisplayNames !== 'function') return code;
      const names = new Intl.DisplayNames(safeLocale(languageTag() || 'en') ?? 'en', { type: 'currency' });
      return names.of(code) ?? code;
    },
    () => code,
  );
}

const fixedRank: Readonly<Record<string, number>> = { EUR: 1, GBP: 2, USD: 3 };

/**
 * Builds the list: the region's currency first, then EUR, GBP and USD, then the rest in the
 * environment's order of the code texts.
 */
export function buildCurrencyOptions(): CurrencyOption[] {
  const regional = localeCurrency();
  const rank = (code: string) => fixedRank[code] ?? (code === regional ? 0 : 99);
  const ordered = [...currencyCodes].sort((a, b) => rank(a) - rank(b) || compareText(a, b));
  return ordered.map((code) => {
    const symbol = narrowCurrencySymbol(code);
    const name = currencyDisplayName(code);
    return { code, symbol, label: symbol === code ? `${code} - ${name}` : `${code} - ${name} (${symbol})` };
  });
}

/** The page's one list of currencies, built once when the script starts. */
export const currencyOptions: readonly CurrencyOption[] = buildCurrencyOptions();

/** The first offered currency written with `symbol`; the region's currency when none or blank. */
export function currencyFromSymbol(symbol: string | null | undefined): string {
  const wanted = symbol?.trim() ?? '';
  if (!wanted) return localeCurrency();
  return currencyOptions.find((option) => option.symbol === wanted)?.code ?? localeCurrency();
}
