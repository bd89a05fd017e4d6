import type { Client, RowData } from '../records';
import { clientProjects, projectKey } from '../store/rows';

/**
 * The client's projects that no row of the week uses yet, in the client's order; the row
 * at `leaveOut` (when given) does not count. The same rule decides whether the store's
 * `addRow` finds a project, so the add buttons are enabled exactly when it will.
 */
export function freeProjects(client: Client, rows: readonly RowData[], leaveOut = -1): string[] {
  return weekProjects(rows).free(client, leaveOut);
}

/**
 * Row lists with the same number of rows and, row by row, the same client and project: what
 * these rules (and so the grid's choices, its displayed rows and the add buttons) depend on.
 * Hours and notes do not count.
 */
export const sameRowLayout = (a: readonly RowData[], b: readonly RowData[]): boolean =>
  a === b ||
  (a.length === b.length && a.every((x, i) => x === b[i] || (x.clientId === b[i].clientId && x.project === b[i].project)));

/** The week's rows by client and project, for asking `freeProjects` of many clients and rows. */
export interface WeekProjects {
  /** `freeProjects` of the client over the rows indexed, leaving out the row at `leaveOut`. */
  free(client: Client, leaveOut?: number): string[];
}

/**
 * Indexes the rows once by client id and project key, so each `free` costs the client's
 * projects rather than the client's projects times the rows.
 */
export function weekProjects(rows: readonly RowData[]): WeekProjects {
  const byClient = new Map<string, Map<string, number>>();
  for (const row of rows) {
    let keys = byClient.get(row.clientId);
    if (!keys) {
      keys = new Map();
      byClient.set(row.clientId, keys);
    }
    const key = projectKey(row.project);
    keys.set(key, (keys.get(key) ?? 0) + 1);
  }
  return {
    free(client, leaveOut = -1) {
      const keys = byClient.get(client.id);
      const left = rows[leaveOut];
      const leftKey = left && left.clientId === client.id ? projectKey(left.project) : null;
      return clientProjects(client).filter((project) => {
        const key = projectKey(project);
        if (client.id === '' || key === '' || !keys) return true;
        const uses = (keys.get(key) ?? 0) - (key === leftKey ? 1 : 0);
        return uses === 0;
      });
    },
  };
}

/** Trims, drops empty texts and keeps the first of texts that are exactly the same. */
function distinctTrimmed(texts: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const text of texts) {
    const trimmed = text.trim();
    if (trimmed === '' || seen.has(trimmed)) continue;
    seen.add(trimmed);
    out.push(trimmed);
  }
  return out;
}

/**
 * The options of a row's project choice: the row's own project first (when it has one),
 * then the client's projects that no other row uses. Without a client only the row's own
 * project is offered. `projects`, when given, is `weekProjects` of `rows`.
 */
export function projectChoices(
  project: string,
  client: Client | undefined,
  rows: readonly RowData[],
  rowIndex: number,
  projects: WeekProjects = weekProjects(rows),
): string[] {
  if (!client) return project === '' ? [] : [project];
  return distinctTrimmed([project, ...projects.free(client, rowIndex)]);
}

/**
 * A client may be chosen on a row that already has it, or when a project of it is free.
 * `freeOnWeek`, when given, answers `freeProjects` of a client over all rows: on a row of
 * another client leaving that row out changes nothing, so a grid can work it out once per
 * client instead of once per row and client.
 */
export function clientSelectable(
  rows: readonly RowData[],
  rowIndex: number,
  client: Client,
  freeOnWeek?: (client: Client) => readonly string[],
): boolean {
  if (rows[rowIndex]?.clientId === client.id) return true;
  return (freeOnWeek ? freeOnWeek(client) : freeProjects(client, rows, rowIndex)).length > 0;
}

/** Whether a YYYY-MM-DD date falls on a Saturday or a Sunday (read at local noon). */
export function isWeekend(date: string): boolean {
  const [year, month, day] = date.split('-').map(Number);
  const weekday = new Date(year, month - 1, day, 12).getDay();
  return weekday === 0 || weekday === 6;
}

/**
 * The client whose tab is selected: the active client named by `activeClientId`, else the
 * first active client; none when no client is active.
 */
export function tabClient(activeClients: readonly Client[], activeClientId: string): Client | undefined {
  return activeClients.find((client) => client.id === activeClientId) ?? activeClients[0];
}

/** The clients offered in the grid and counted by the header and burn panel. */
export function activeClientsOf(clients: readonly Client[]): Client[] {
  return clients.filter((client) => client.active);
}
