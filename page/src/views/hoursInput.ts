import { formatHours, parseHoursText } from '../lib/hours';

/**
 * A complete hours text: a number, "h", any white space, a number and "m"; a number and
 * "m"; a number and "h"; or a number alone. A number is digits with an optional point and
 * further digits ("1", "1.", "1.25"; not ".5").
 */
export const hoursPattern = /^(\d+\.?\d*h\s*\d+\.?\d*m|\d+\.?\d*m|\d+\.?\d*h|\d+\.?\d*)$/i;

/** A day cell never holds more than this many characters while typing. */
const MAX_TYPED_LENGTH = 7;

/** The most hours one day may hold. */
const MAX_DAY_HOURS = 24;

const isDigit = (c: string): boolean => c >= '0' && c <= '9';

/**
 * The part of `text` that a day cell may hold while the user types: only the characters of
 * an hours text in their order ("1.5", "90m", "1h 30m"), lower-cased, hours up to 24,
 * minutes after an "h" up to 59 and never beyond 24 hours in all, cut to 7 characters.
 */
export function filterHoursInput(text: string): string {
  let out = '';
  let hAccepted = false;
  let mAccepted = false;
  let pointPending = false;
  let last = '';
  let hoursPart = '';
  let minuteDigits = '';

  for (const c of text.toLowerCase()) {
    let accepted = false;
    if (isDigit(c)) {
      if (mAccepted) {
        accepted = false;
      } else if (!hAccepted) {
        hoursPart += c;
        accepted = true;
      } else {
        const minutes = Number.parseInt(minuteDigits + c, 10);
        const total = Number.parseFloat(hoursPart) + minutes / 60;
        if (minutes <= 59 && total <= MAX_DAY_HOURS) {
          minuteDigits += c;
          accepted = true;
        }
      }
    } else if (c === '.') {
      if (!pointPending && !hAccepted && !mAccepted && isDigit(last)) {
        hoursPart += c;
        pointPending = true;
        accepted = true;
      }
    } else if (c === 'h') {
      if (!hAccepted && !mAccepted && isDigit(last) && Number.parseFloat(hoursPart) <= MAX_DAY_HOURS) {
        hAccepted = true;
        pointPending = false;
        accepted = true;
      }
    } else if (c === ' ') {
      accepted = last === 'h' && !mAccepted;
    } else if (c === 'm') {
      if (!mAccepted && !pointPending && isDigit(last)) {
        mAccepted = true;
        accepted = true;
      }
    }
    if (accepted) {
      out += c;
      last = c;
    }
  }
  return out.slice(0, MAX_TYPED_LENGTH);
}

/** "1h 30": a number, "h", white space and a number, still without its "m". */
const missingMinuteUnit = /^\d+\.?\d*h\s*\d+\.?\d*$/i;
/** "90m": minutes alone. */
const minutesOnly = /^(\d+)m$/i;
/** "1h 00m": whole hours written with zero minutes. */
const zeroMinutes = /h\s*0+m$/i;

/** Hours at or above this are no day's hours; the cell then keeps what it had. */
const REFUSED_HOURS = 25;

/**
 * The text a day cell settles on when the user leaves it: blank becomes empty; "1h 30"
 * is completed to "1h 30m"; a complete text under 25 hours stays, tidied from "90m" to
 * "1h 30m" and from "1h 00m" to "1h"; anything else gives back `focusText`, the text the
 * cell showed when it received the focus.
 */
export function settleHoursText(shown: string, focusText: string): string {
  const trimmed = shown.trim();
  if (trimmed === '') return '';

  const completed = missingMinuteUnit.test(trimmed) ? `${trimmed}m` : trimmed;
  const candidate = hoursPattern.test(completed) ? completed : trimmed;
  if (!hoursPattern.test(candidate)) return focusText;

  const hours = parseHoursText(candidate);
  if (!(hours < REFUSED_HOURS)) return focusText;

  const minutes = minutesOnly.exec(candidate);
  if ((minutes && Number(minutes[1]) > 59) || zeroMinutes.test(candidate)) return formatHours(hours);
  return candidate;
}
