/** The texts of exports: folder and month labels and the PDF character note. */
import type { Client, ConfigPublic, InvoiceRecord } from '../records';
import { environmentLanguage, withLocaleFallback } from '../lib/locale';
import * as commands from '../commands';
import { errorText } from '../bridge';

/** The folder as typed, trimmed, or the words for the native side's default folder. */
export function folderLabel(folder: string): string {
  return folder.trim() || 'your default Downloads/Documents folder';
}

const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** "Mar 2026" for a text starting with 2026-03, in the environment's language; other texts unchanged. */
export function formatShortMonth(text: string): string {
  const match = /^(\d{4})-(\d{2})/.exec(text);
  if (!match) return text;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const value = new Date(Date.UTC(year, month - 1, 1));
  value.setUTCFullYear(year);
  return withLocaleFallback(
    () => new Intl.DateTimeFormat(environmentLanguage(), { month: 'short', year: 'numeric', timeZone: 'UTC' }).format(value),
    () => `${SHORT_MONTHS[(value.getUTCMonth() + 12) % 12]} ${value.getUTCFullYear()}`,
  );
}

/** Characters above U+024F that the PDF's text fonts still carry. */
const PDF_SAFE = new Set([0x20ac, 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x00a3, 0x00a5, 0x00a0]);

export const pdfWarningText =
  'Some characters in this invoice may be simplified for PDF compatibility. Verify the file before sending.';

/** The note on characters a PDF may simplify, from the texts of the settings, invoice and client. */
export function pdfCompatibilityWarning(
  isPdf: boolean,
  config: ConfigPublic | null,
  invoice: InvoiceRecord | undefined,
  client: Client | undefined,
): string | undefined {
  if (!isPdf) return undefined;
  const text = [
    config?.consultantName,
    config?.consultantAddress,
    config?.invoiceTerms,
    config?.paymentInstructions,
    invoice?.clientName,
    client?.billingContact,
    client?.billingAddress,
    client?.purchaseOrder,
  ]
    .filter((value): value is string => typeof value === 'string' && value !== '')
    .join(' ');
  for (const character of text) {
    const point = character.codePointAt(0) ?? 0;
    if (point > 0x024f && !PDF_SAFE.has(point)) return pdfWarningText;
  }
  return undefined;
}

/** The invoice's client name trimmed, or "invoice". */
export function invoiceName(invoice: InvoiceRecord | undefined): string {
  return invoice?.clientName?.trim() || 'invoice';
}

/** The month for texts: its short form, or "selected month" when empty. */
export function invoiceMonthText(month: string): string {
  return month === '' ? 'selected month' : formatShortMonth(month);
}

/**
 * Shows a written file in the file manager; when that is refused, opens it with its default
 * program. Rejects only when both fail, with the second error.
 */
export async function showExportedFile(path: string): Promise<void> {
  try {
    await commands.revealItemInDir(path);
  } catch {
    await commands.openPath(path);
  }
}

/**
 * The status of a written file: "{done} {path}" in green, and when it could be neither shown
 * nor opened, the same with a note of why, still green: the file exists all the same.
 */
export async function writtenFileStatus(done: string, path: string): Promise<string> {
  try {
    await showExportedFile(path);
    return `${done} ${path}`;
  } catch (error) {
    return `${done} ${path} (could not show it: ${errorText(error)})`;
  }
}
