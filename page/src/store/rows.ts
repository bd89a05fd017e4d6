/** Row lists as the grid edits them: copies, comparison, the project rules and the history limit. */
import type { Client, RowData } from '../records';
import { addMonths, currentMonthStart } from '../lib/dates';
import { parseHoursText } from '../lib/hours';
import { historyLimit } from './types';

/** A new list of new rows, each with its own `days` list. */
export function copyRows(rows: readonly RowData[]): RowData[] {
  return rows.map((row) => ({
    clientId: row.clientId,
    clientName: row.clientName,
    project: row.project,
    notes: row.notes,
    days: [...row.days],
  }));
}

/** Equal when the JSON texts with the keys in row order are equal. */
export function rowsEqual(a: readonly RowData[], b: readonly RowData[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (!rowEqual(a[i], b[i])) return false;
  }
  return true;
}

/**
 * One row of `rowsEqual`. Rows of texts (all the page and the native side ever make) are
 * compared field by field, which gives the same answer as their JSON texts without writing
 * them; anything else is compared by its JSON text.
 */
function rowEqual(a: RowData, b: RowData): boolean {
  if (a === b) return true;
  if (isTextRow(a) && isTextRow(b)) {
    if (a.clientId !== b.clientId || a.clientName !== b.clientName || a.project !== b.project || a.notes !== b.notes) {
      return false;
    }
    if (a.days === b.days) return true;
    if (a.days.length !== b.days.length) return false;
    for (let d = 0; d < a.days.length; d++) {
      if (a.days[d] !== b.days[d]) return false;
    }
    return true;
  }
  return JSON.stringify(copyRows([a])) === JSON.stringify(copyRows([b]));
}

const isTextRow = (row: RowData): boolean =>
  typeof row.clientId === 'string' &&
  typeof row.clientName === 'string' &&
  typeof row.project === 'string' &&
  typeof row.notes === 'string' &&
  Array.isArray(row.days) &&
  row.days.every((day) => typeof day === 'string');

/** Pushes onto a history stack, keeping the newest `historyLimit` entries. */
export function pushLimited(stack: readonly RowData[][], entry: RowData[]): RowData[][] {
  const next = [...stack, entry];
  return next.length > historyLimit ? next.slice(next.length - historyLimit) : next;
}

/** The client's projects, or its one project ("General" when empty); trimmed, no blanks or repeats. */
export function clientProjects(client: Pick<Client, 'project' | 'projects'>): string[] {
  const source = client.projects && client.projects.length > 0 ? client.projects : [client.project || 'General'];
  const seen = new Set<string>();
  const result: string[] = [];
  for (const entry of source) {
    const project = String(entry ?? '').trim();
    if (project === '' || seen.has(project)) continue;
    seen.add(project);
    result.push(project);
  }
  return result;
}

/** A project as the one-row-per-client-and-project rule compares it: trimmed, lower case. */
export const projectKey = (project: string): string => project.trim().toLowerCase();

/** True when another row than `exceptIndex` has this client and the same project key. */
export function projectTaken(rows: readonly RowData[], clientId: string, project: string, exceptIndex: number): boolean {
  const key = projectKey(project);
  if (clientId === '' || key === '') return false;
  return rows.some((row, index) => index !== exceptIndex && row.clientId === clientId && projectKey(row.project) === key);
}

/** The client's first project that no other row of the week has, or "" when all are taken. */
export function firstFreeProject(client: Client, rows: readonly RowData[], exceptIndex: number): string {
  return clientProjects(client).find((project) => !projectTaken(rows, client.id, project, exceptIndex)) ?? '';
}

/**
 * The earliest month the Billing view can open: the lowest month key with invoices, or the month
 * twelve months back when that is earlier. Opening a month is what creates its invoices, so a
 * month before the first invoiced one must stay reachable.
 */
export function earliestBillingMonth(invoiceMonths: readonly string[], now: Date = new Date()): string {
  const yearBack = addMonths(currentMonthStart(now), -12);
  return invoiceMonths.reduce((lowest, month) => (month < lowest ? month : lowest), yearBack);
}

/** Rows the native side leaves out when it stores a week: no client, yet hours in a day cell. */
export function rowsLeftOut(rows: readonly RowData[]): number {
  return rows.filter(
    (row) => row.clientId === '' && row.clientName.trim() === '' && row.days.some((day) => parseHoursText(day) !== 0),
  ).length;
}
