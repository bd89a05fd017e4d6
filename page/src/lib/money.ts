/** Money display in the configured currency. */
import type { ConfigPublic } from '../records';
import { environmentLanguage, withLocaleFallback } from './locale';

export interface Currency {
  code: string;
  symbol: string;
}

/** The settings' currency code and symbol, trimmed; "USD" and "$" when blank or not loaded. */
export function currencyOf(config: Pick<ConfigPublic, 'currencyCode' | 'currencySymbol'> | null): Currency {
  return {
    code: config?.currencyCode?.trim() || 'USD',
    symbol: config?.currencySymbol?.trim() || '$',
  };
}

/**
 * The amount with two decimals in the environment's language and the currency's narrow
 * symbol ("$1,234.50"). When the formatter refuses the code or the options, the symbol
 * followed directly by the amount with a point and no grouping ("$1234.50", "$-5.00").
 * A blank code or symbol counts as "USD" or "$".
 */
export function formatMoney(amount: number, currencyCode = 'USD', currencySymbol = '$'): string {
  const code = currencyCode.trim() || 'USD';
  const symbol = currencySymbol.trim() || '$';
  return withLocaleFallback(
    () =>
      new Intl.NumberFormat(environmentLanguage(), {
        style: 'currency',
        currency: code,
        currencyDisplay: 'narrowSymbol',
        minimumFractionDigits: 2,
        maximumFractionDigits: 2,
      }).format(amount),
    () => `${symbol}${amount.toFixed(2)}`,
  );
}
