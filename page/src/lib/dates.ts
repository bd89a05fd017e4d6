/**
 * Calendar dates of the user's local time zone written YYYY-MM-DD, and the labels of a week,
 * a month and a day column in the user's date format. Arithmetic counts whole calendar days
 * and months on the civil date itself (through UTC fields), so no daylight-saving change can
 * move a result to another day.
 */
import { environmentLanguage, safeLocale, withLocaleFallback } from './locale';

interface CivilDate {
  year: number;
  month: number; // 1..12
  day: number; // 1..31
}

const pad2 = (value: number): string => String(value).padStart(2, '0');

function pad4(value: number): string {
  return value < 0 ? `-${String(-value).padStart(4, '0')}` : String(value).padStart(4, '0');
}

function toText({ year, month, day }: CivilDate): string {
  return `${pad4(year)}-${pad2(month)}-${pad2(day)}`;
}

/** Reads a date text; a text that is not YYYY-MM-DD reads as its numeric parts, else 1970-01-01. */
function parse(text: string): CivilDate {
  const match = /^(-?\d+)-(\d{1,2})-(\d{1,2})/.exec(text.trim());
  if (!match) return { year: 1970, month: 1, day: 1 };
  return { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]) };
}

/** The civil date of the given fields, with overflowing months and days carried over. */
function fromUtc(year: number, monthIndex: number, day: number): CivilDate {
  const value = new Date(0);
  value.setUTCFullYear(year, monthIndex, day);
  return { year: value.getUTCFullYear(), month: value.getUTCMonth() + 1, day: value.getUTCDate() };
}

/** A Date at UTC midnight of the civil date, for formatters run with the UTC time zone. */
function utcDate(text: string): Date {
  const { year, month, day } = parse(text);
  const value = new Date(0);
  value.setUTCFullYear(year, month - 1, day);
  return value;
}

function localToday(now: Date): CivilDate {
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

/** The first day of the week that holds today; the start day is truncated and clamped to 0..6. */
export function currentWeekStart(weekStartDay = 1, now: Date = new Date()): string {
  const truncated = Math.trunc(Number.isFinite(weekStartDay) ? weekStartDay : 1);
  const start = Math.min(6, Math.max(0, truncated));
  const today = localToday(now);
  const weekday = now.getDay();
  const back = (weekday - start + 7) % 7;
  return toText(fromUtc(today.year, today.month - 1, today.day - back));
}

/** The first day of today's local month. */
export function currentMonthStart(now: Date = new Date()): string {
  const today = localToday(now);
  return toText({ year: today.year, month: today.month, day: 1 });
}

/** The date `days` calendar days later (earlier when negative). */
export function addDays(date: string, days: number): string {
  const { year, month, day } = parse(date);
  return toText(fromUtc(year, month - 1, day + Math.trunc(days)));
}

/** The first day of the month `months` months away from the month of `date`. */
export function addMonths(date: string, months: number): string {
  const { year, month } = parse(date);
  return toText(fromUtc(year, month - 1 + Math.trunc(months), 1));
}

/** The seven date texts of the week, first day first. */
export function weekDates(weekKey: string): string[] {
  return Array.from({ length: 7 }, (_, index) => addDays(weekKey, index));
}

/** The display language of a date format: undefined means the environment's default. */
export function dateFormatLocale(format: string = 'local'): string | undefined {
  if (format === 'us') return 'en-US';
  if (format === 'europe') return 'en-GB';
  return environmentLanguage();
}

const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const LONG_MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
const SHORT_WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

function formatDate(text: string, locale: string | undefined, options: Intl.DateTimeFormatOptions): string {
  return new Intl.DateTimeFormat(safeLocale(locale), { ...options, timeZone: 'UTC' }).format(utcDate(text));
}

function plainDayMonth(text: string): string {
  const { month, day } = parse(text);
  return `${SHORT_MONTHS[(month + 11) % 12]} ${day}`;
}

/** "May 18 - May 24, 2026" in the format's language; "2026-05-18 - 2026-05-24" for "iso". */
export function formatWeekLabel(weekKey: string, format: string = 'local'): string {
  const last = addDays(weekKey, 6);
  if (format === 'iso') return `${weekKey} - ${last}`;
  const locale = dateFormatLocale(format);
  return withLocaleFallback(
    () =>
      `${formatDate(weekKey, locale, { day: 'numeric', month: 'short' })} - ${formatDate(last, locale, {
        day: 'numeric',
        month: 'short',
        year: 'numeric',
      })}`,
    () => `${plainDayMonth(weekKey)} - ${plainDayMonth(last)}, ${parse(last).year}`,
  );
}

/** "May 2026" in the format's language; "2026-05" for "iso". */
export function formatMonthLabel(monthKey: string, format: string = 'local'): string {
  if (format === 'iso') return monthKey.slice(0, 7);
  return withLocaleFallback(
    () => formatDate(monthKey, dateFormatLocale(format), { month: 'long', year: 'numeric' }),
    () => {
      const { year, month } = parse(monthKey);
      return `${LONG_MONTHS[(month + 11) % 12]} ${year}`;
    },
  );
}

export interface DayHeader {
  name: string;
  date: string;
}

/** The short weekday name and the short date of a day column. */
export function formatDayHeader(date: string, format: string = 'local'): DayHeader {
  const locale = dateFormatLocale(format);
  const name = withLocaleFallback(
    () => formatDate(date, locale, { weekday: 'short' }),
    () => SHORT_WEEKDAYS[utcDate(date).getUTCDay()],
  );
  const shown =
    format === 'iso'
      ? toText(parse(date)).slice(5)
      : withLocaleFallback(
          () => formatDate(date, locale, { day: 'numeric', month: 'short' }),
          () => plainDayMonth(date),
        );
  return { name, date: shown };
}
