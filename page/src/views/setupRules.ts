/** The set-up assistant's rules: the first client as sent, and the sample amount. */
import { environmentLanguage, withLocaleFallback } from '../lib';
import type { Client } from '../records';

/** The first client as saved: trimmed name, the primary project first, no blank or repeated project. */
export function firstClientToSave(form: Client): Client {
  const primary = form.project.trim() || 'General';
  const projects = [...new Set([primary, ...form.projects].map((name) => name.trim()).filter(Boolean))];
  return { ...form, name: form.name.trim(), project: primary, projects };
}

/** The amount 1234 in the currency, as the environment writes it; "{symbol} 1,234.00" when it refuses the code. */
export function currencyPreview(code: string, symbol: string): string {
  return withLocaleFallback(
    () => new Intl.NumberFormat(environmentLanguage(), { style: 'currency', currency: code }).format(1234),
    () => `${symbol || code} 1,234.00`,
  );
}
