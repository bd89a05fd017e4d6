/**
 * The sent-date calendar's dates and the payment field's number reading. Dates are local
 * calendar dates written YYYY-MM-DD; month arithmetic runs on UTC fields so that no time zone
 * or daylight-saving change moves a result to another day.
 */
import { dateFormatLocale } from './dates';
import { safeLocale, withLocaleFallback } from './locale';

const pad2 = (value: number): string => String(value).padStart(2, '0');
const DATE_TEXT = /^\d{4}-\d{2}-\d{2}/;
const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const SHORT_WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

/** The local year, month and day of the value as a date text. */
export function toLocalIsoDate(value: Date): string {
  return `${String(value.getFullYear()).padStart(4, '0')}-${pad2(value.getMonth() + 1)}-${pad2(value.getDate())}`;
}

/** Today's local date text. */
export function currentDate(now: Date = new Date()): string {
  return toLocalIsoDate(now);
}

/** A week start day as a whole number 0 (Sunday) .. 6 (Saturday). */
export function clampWeekStartDay(day: number): number {
  const whole = Math.trunc(Number.isFinite(day) ? day : 0);
  return Math.min(6, Math.max(0, whole));
}

/** Year and month number of a "YYYY-MM..." text, or null when either is 0 or not a number. */
function yearMonth(text: string): { year: number; month: number } | null {
  const [yearText = '', monthText = ''] = text.slice(0, 7).split('-');
  const year = Number(yearText);
  const month = Number(monthText);
  if (!year || !month || !Number.isInteger(year) || !Number.isInteger(month)) return null;
  return { year, month };
}

function utcDay(year: number, monthIndex: number, day: number): Date {
  const value = new Date(0);
  value.setUTCFullYear(year, monthIndex, day);
  return value;
}

const utcDateText = (value: Date): string =>
  `${String(value.getUTCFullYear()).padStart(4, '0')}-${pad2(value.getUTCMonth() + 1)}-${pad2(value.getUTCDate())}`;

/** Today for an invoice of the current month, else the last day of the invoice's month. */
export function defaultSentDate(monthKey: string, now: Date = new Date()): string {
  const today = currentDate(now);
  if (monthKey.slice(0, 7) === today.slice(0, 7)) return today;
  const parts = yearMonth(monthKey);
  if (!parts) return today;
  return utcDateText(utcDay(parts.year, parts.month, 0));
}

/** A short date without year ("May 3", "3 May", "2026-05-03" for "iso") from a text that starts with a date. */
export function formatSentDate(text: string, dateFormat: string = 'local'): string {
  const head = text.slice(0, 10);
  if (!DATE_TEXT.test(text)) return head;
  if (dateFormat === 'iso') return head;
  const [year, month, day] = head.split('-').map(Number);
  return withLocaleFallback(
    () =>
      new Intl.DateTimeFormat(safeLocale(dateFormatLocale(dateFormat)), {
        month: 'short',
        day: 'numeric',
        timeZone: 'UTC',
      }).format(utcDay(year, month - 1, day)),
    () => `${SHORT_MONTHS[month - 1] ?? ''} ${day}`,
  );
}

/** Leading blanks, then every date of the month; empty for a text that is not a year and month. */
export function calendarCells(yearMonthText: string, weekStartDay: number): string[] {
  const parts = yearMonth(yearMonthText);
  if (!parts) return [];
  const first = utcDay(parts.year, parts.month - 1, 1);
  const blanks = (first.getUTCDay() - clampWeekStartDay(weekStartDay) + 7) % 7;
  const days = utcDay(parts.year, parts.month, 0).getUTCDate();
  const cells: string[] = Array.from({ length: blanks }, () => '');
  for (let day = 1; day <= days; day += 1) cells.push(utcDateText(utcDay(parts.year, parts.month - 1, day)));
  return cells;
}

/** The year-month text `months` months away; the current month for a text that is not one. */
export function shiftYearMonth(yearMonthText: string, months: number, now: Date = new Date()): string {
  const parts = yearMonth(yearMonthText);
  if (!parts) return currentDate(now).slice(0, 7);
  return utcDateText(utcDay(parts.year, parts.month - 1 + Math.trunc(months), 1)).slice(0, 7);
}

/** The seven short weekday names of the calendar's header, the week start day first. */
export function weekdayNames(dateFormat: string, weekStartDay: number): string[] {
  const start = clampWeekStartDay(weekStartDay);
  const locale = safeLocale(dateFormatLocale(dateFormat));
  return Array.from({ length: 7 }, (_, index) => {
    const weekday = (start + index) % 7;
    return withLocaleFallback(
      () => new Intl.DateTimeFormat(locale, { weekday: 'short', timeZone: 'UTC' }).format(utcDay(2026, 0, 4 + weekday)),
      () => SHORT_WEEKDAYS[weekday],
    );
  });
}

/** The text when it is exactly a date text, else today. */
export function pickerSelectedDate(text: string, now: Date = new Date()): string {
  return /^\d{4}-\d{2}-\d{2}$/.test(text) ? text : currentDate(now);
}

/** Local noon of a date text as an ISO timestamp in UTC; the current time for any other text. */
export function sentAtFromPicker(text: string, now: Date = new Date()): string {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return now.toISOString();
  const [year, month, day] = text.split('-').map(Number);
  const noon = new Date(2000, 0, 1, 12, 0, 0, 0);
  noon.setFullYear(year, month - 1, day);
  return noon.toISOString();
}

/**
 * A typed amount as a number. Only digits, ".", "," and "-" count. When both marks occur, the
 * one that comes last is the decimal mark and the other groups digits ("1,234.56" and
 * "1.234,56" are both 1234.56); a lone "," is the decimal mark. The number at the start is
 * read; no number reads 0.
 */
export function parseMoneyInput(text: string): number {
  let kept = text.replace(/[^\d.,-]/g, '');
  const lastPoint = kept.lastIndexOf('.');
  const lastComma = kept.lastIndexOf(',');
  if (lastPoint >= 0 && lastComma > lastPoint) {
    kept = kept.replace(/\./g, '').replace(',', '.');
  } else if (lastPoint >= 0) {
    kept = kept.replace(/,/g, '');
  } else {
    kept = kept.replace(',', '.');
  }
  const value = Number.parseFloat(kept);
  return Number.isFinite(value) ? value : 0;
}
