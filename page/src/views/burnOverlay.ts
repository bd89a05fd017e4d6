import { weekDates } from '../lib/dates';
import { parseHoursText } from '../lib/hours';
import type { BurnSummary, Client, RowData } from '../records';
import { rowsEqual } from '../store/rows';

/** Warning percentage of a client the store no longer knows. */
const DEFAULT_WARNING_PERCENT = 80;

/**
 * The hours of `clientId`'s rows on the days of the viewed week (`dates`, first day first)
 * that fall inside the period from `periodStart` to `periodEnd`, both included.
 */
export function weekPeriodHours(
  rows: readonly RowData[],
  dates: readonly string[],
  clientId: string,
  periodStart: string,
  periodEnd: string,
): number {
  let sum = 0;
  for (const row of rows) {
    if (row.clientId !== clientId) continue;
    for (let i = 0; i < 7; i++) {
      const date = dates[i];
      if (date === undefined || date < periodStart || date > periodEnd) continue;
      sum += parseHoursText(row.days[i] ?? '');
    }
  }
  return sum;
}

function rowsByClient(rows: readonly RowData[]): Map<string, RowData[]> {
  const byClient = new Map<string, RowData[]>();
  for (const row of rows) {
    const list = byClient.get(row.clientId);
    if (list) list.push(row);
    else byClient.set(row.clientId, [row]);
  }
  return byClient;
}

/**
 * The native burn figures corrected for the grid's unsaved edits, so typed hours show on
 * the cards before they are saved. The figures follow the native rules exactly, so a card
 * reads the same after the save as during the edit.
 */
export function overlayBurnSummaries(
  summaries: readonly BurnSummary[],
  clients: readonly Client[],
  weekStart: string,
  rows: readonly RowData[],
  savedRows: readonly RowData[],
): BurnSummary[] {
  // Rows equal to the saved rows add nothing to any client (every delta would be 0).
  if (summaries.length === 0 || rowsEqual(rows, savedRows)) return [...summaries];

  const dates = weekDates(weekStart);
  const byId = new Map<string, Client>();
  for (const client of clients) byId.set(client.id, client);
  // Each client's rows in their order, so a summary reads only its own client's rows.
  const current = rowsByClient(rows);
  const saved = rowsByClient(savedRows);
  const hoursOf = (byClient: Map<string, RowData[]>, summary: BurnSummary) =>
    weekPeriodHours(byClient.get(summary.clientId) ?? [], dates, summary.clientId, summary.periodStart, summary.periodEnd);

  return summaries.map((summary) => {
    const delta = hoursOf(current, summary) - hoursOf(saved, summary);
    if (delta === 0) return summary;

    const client = byId.get(summary.clientId);
    const used = Math.max(0, summary.usedHours + delta);
    const included = summary.includedHours;
    const remaining = Math.max(included - used, 0);
    const overage = Math.max(used - included, 0);
    const burn = included > 0 ? (used / included) * 100 : 0;
    const paceDelta = burn - summary.expectedBurnPercent;
    const paceStatus = overage > 0 || paceDelta > 10 ? 'ahead' : paceDelta < -10 ? 'behind' : 'onTrack';
    const warningPercent = client ? client.warningPercent : DEFAULT_WARNING_PERCENT;
    const status = overage > 0 ? 'over' : burn >= warningPercent ? 'atRisk' : 'healthy';
    return {
      ...summary,
      usedHours: used,
      remainingHours: remaining,
      overageHours: overage,
      overageAmount: overage * (client ? client.hourlyRate : 0),
      burnPercent: burn,
      paceDeltaPercent: paceDelta,
      paceStatus,
      status,
    };
  });
}
