/** Reading hours texts as typed in a day cell, writing hours totals, and the empty grid row. */
import type { RowData } from '../records';

// In the unit forms a number is digits with an optional point and optional further digits.
const NUMBER = String.raw`(\d+(?:\.\d*)?)`;
const HOURS_AND_MINUTES = new RegExp(String.raw`^${NUMBER}h\s*${NUMBER}m$`);
const MINUTES = new RegExp(`^${NUMBER}m$`);
const HOURS = new RegExp(`^${NUMBER}h$`);
const LEADING_DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]?\d+)?/;

/**
 * Decimal hours of an hours text: "1.5", "90m", "1h 30m" and "1h30m" are all 1.5; other texts
 * are read as the decimal number they start with, or 0. A text whose number overflows counts 0,
 * so no total can become infinite.
 */
export function parseHoursText(text: string): number {
  let value = parsed.get(text);
  if (value === undefined) {
    const read = readHours(text.trim().toLowerCase());
    value = Number.isFinite(read) ? read : 0;
    // A week holds few distinct texts; the bound only keeps pasted oddities from piling up.
    if (parsed.size >= PARSED_LIMIT) parsed.clear();
    parsed.set(text, value);
  }
  return value;
}

// The totals and the burn cards read every cell of the week again at each keystroke, so the
// value of each text is kept once it has been read.
const PARSED_LIMIT = 4096;
const parsed = new Map<string, number>();

function readHours(text: string): number {
  if (text === '') return 0;
  let match = HOURS_AND_MINUTES.exec(text);
  if (match) return Number(match[1]) + Number(match[2]) / 60;
  match = MINUTES.exec(text);
  if (match) return Number(match[1]) / 60;
  match = HOURS.exec(text);
  if (match) return Number(match[1]);
  match = LEADING_DECIMAL.exec(text);
  return match ? Number(match[0]) : 0;
}

/** "1h 30m", "2h", "45m"; the empty text for zero, negative or unreadable hours. */
export function formatHours(hours: number): string {
  if (!(hours > 0) || !Number.isFinite(hours)) return '';
  const minutes = Math.floor(hours * 60 + 0.5);
  const whole = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (whole > 0 && rest > 0) return `${whole}h ${rest}m`;
  if (whole > 0) return `${whole}h`;
  return `${rest}m`;
}

const sum = (texts: Iterable<string>): number => {
  let total = 0;
  for (const text of texts) total += parseHoursText(text);
  return total;
};

/** The formatted total of one row's seven day texts. */
export function rowHoursTotal(days: string[]): string {
  return formatHours(sum(days));
}

/** The formatted total of one day (0..6) over the rows. */
export function dayHoursTotal(rows: RowData[], dayIndex: number): string {
  return formatHours(sum(rows.map((row) => row.days[dayIndex] ?? '')));
}

/** The formatted total of every day of every row. */
export function weekHoursTotal(rows: RowData[]): string {
  return formatHours(sum(rows.flatMap((row) => row.days)));
}

/** A fresh row with no client, project or notes and seven empty day texts. */
export function emptyRow(): RowData {
  return { clientId: '', clientName: '', project: '', notes: '', days: ['', '', '', '', '', '', ''] };
}
