import { memo, useMemo, type ReactNode } from 'react';
import { paletteForClient } from '../lib/colors';
import { formatHours } from '../lib/hours';
import { currencyOf, formatMoney } from '../lib/money';
import type { BurnSummary } from '../records';
import { lastCall, sameList, useAppStore, useEqualSelector } from '../store';
import { shallow } from 'zustand/shallow';
import { overlayBurnSummaries } from './burnOverlay';

/** The whole number nearest to `value`, halves going up. */
const nearest = (value: number): number => Math.floor(value + 0.5);

export const burnText = (summary: BurnSummary): string => `${nearest(summary.burnPercent)}%`;

export function paceText(summary: BurnSummary): string {
  const n = nearest(Math.abs(summary.paceDeltaPercent));
  if (summary.paceStatus === 'ahead') return `Ahead of pace by ${n}%`;
  if (summary.paceStatus === 'behind') return `Behind pace by ${n}%`;
  return 'On pace';
}

export const daysText = (days: number): string => (days === 1 ? '1 day' : `${days} days`);

/** Card outline (a hex colour) and bar fill (a class) by the summary's status. */
export function statusColors(status: string): { outline: string; bar: string } {
  if (status === 'over') return { outline: '#fca5a5', bar: 'bg-red-500' };
  if (status === 'atRisk') return { outline: '#fcd34d', bar: 'bg-amber-500' };
  return { outline: '#e4e4e7', bar: 'bg-emerald-500' };
}

/** The pace dot of the large card. */
export function paceDotClass(paceStatus: string): string {
  if (paceStatus === 'ahead') return 'bg-amber-500';
  if (paceStatus === 'behind') return 'bg-zinc-400';
  return 'bg-emerald-500';
}

const barWidth = (burnPercent: number): string => `${Math.min(Math.max(burnPercent, 0), 100)}%`;

/** The burn bar: a light track filled in the status colour up to the burn, at most full. */
function BurnBar({ summary, height }: { summary: BurnSummary; height: string }) {
  return (
    <div className={`${height} overflow-hidden rounded-full bg-zinc-100`}>
      <div
        className={`h-full rounded-full ${statusColors(summary.status).bar}`}
        style={{ width: barWidth(summary.burnPercent) }}
      />
    </div>
  );
}

/** A card's frame: outlined in the status colour, its left edge in the client's accent. */
function CardFrame({ summary, className, children }: { summary: BurnSummary; className: string; children: ReactNode }) {
  return (
    <article
      data-burn-card={summary.clientId}
      data-status={summary.status}
      className={`min-w-0 rounded-lg border border-l-[3px] bg-white ${className}`}
      style={{ borderColor: statusColors(summary.status).outline, borderLeftColor: paletteForClient(summary.clientId).accent }}
    >
      {children}
    </article>
  );
}

export function CompactCardsIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" fill="currentColor" aria-hidden="true">
      <rect x="0" y="0" width="6" height="6" rx="1" />
      <rect x="8" y="0" width="6" height="6" rx="1" />
      <rect x="0" y="8" width="6" height="6" rx="1" />
      <rect x="8" y="8" width="6" height="6" rx="1" />
    </svg>
  );
}

export function LargeCardsIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" fill="currentColor" aria-hidden="true">
      <rect x="0" y="0" width="14" height="6" rx="1" />
      <rect x="0" y="8" width="14" height="6" rx="1" />
    </svg>
  );
}

export function BurnStat({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <div className="text-[10px] font-semibold uppercase tracking-wide text-zinc-400">{label}</div>
      <div className="text-sm font-semibold tabular-nums text-zinc-900">{value === '' ? '-' : value}</div>
    </div>
  );
}

export function SetupCardStep({ n, title, detail }: { n: number; title: string; detail: string }) {
  return (
    <li className="flex gap-3 rounded-lg bg-zinc-50 p-3">
      <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-slate-900 text-xs font-semibold text-white">
        {n}
      </span>
      <div>
        <div className="text-sm font-bold text-zinc-900">{title}</div>
        <div className="text-xs text-zinc-500">{detail}</div>
      </div>
    </li>
  );
}

function SetupCard() {
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const setEditingClient = useAppStore((s) => s.setEditingClient);
  return (
    <section className="rounded-xl border border-zinc-200 bg-white p-4">
      <div className="flex flex-col gap-3 lg:flex-row lg:items-center lg:justify-between">
        <div>
          <h2 className="text-sm font-bold text-zinc-900">Set up Vellamorth</h2>
          <p className="text-sm text-zinc-500">Start with your billing identity, then add the first retainer.</p>
        </div>
        <div className="flex gap-2">
          <button
            type="button"
            className="rounded-md bg-zinc-100 px-3 py-1.5 text-sm font-semibold text-zinc-800 hover:bg-zinc-200"
            onClick={() => setShowSettings(true)}
          >
            Settings
          </button>
          <button
            type="button"
            className="rounded-md bg-slate-900 px-3 py-1.5 text-sm font-semibold text-white hover:bg-slate-800"
            onClick={() => setEditingClient(null)}
          >
            Add Client
          </button>
        </div>
      </div>
      <ol className="mt-4 grid grid-cols-1 gap-2 md:grid-cols-3">
        <SetupCardStep n={1} title="Billing identity" detail="Add your consultant name, logo, currency, and payment terms." />
        <SetupCardStep
          n={2}
          title="First retainer"
          detail="Create a client with hourly rate, retainer hours, and invoice email."
        />
        <SetupCardStep n={3} title="Weekly log" detail="Enter this week's hours in the grid and save or enable autosave." />
      </ol>
    </section>
  );
}

interface CardProps {
  summary: BurnSummary;
  currencyCode: string;
  currencySymbol: string;
}

/** Two summaries with the same figures (the overlay makes a new record at every edit). */
const sameSummary = (a: BurnSummary, b: BurnSummary): boolean => a === b || shallow(a, b);

/** A card is drawn again only when its figures or the currency change. */
const sameCard = (a: CardProps, b: CardProps): boolean =>
  sameSummary(a.summary, b.summary) && a.currencyCode === b.currencyCode && a.currencySymbol === b.currencySymbol;

const LargeCard = memo(function LargeCard({ summary, currencyCode, currencySymbol }: CardProps) {
  const accent = paletteForClient(summary.clientId).accent;
  // Hours typed into the grid redraw the card at each key, mostly with the same overage;
  // formatting an amount builds a formatter, so it is done again only when the amount changes.
  const { overageAmount } = summary;
  const overage = useMemo(
    () => formatMoney(overageAmount, currencyCode, currencySymbol),
    [overageAmount, currencyCode, currencySymbol],
  );
  return (
    <CardFrame summary={summary} className="p-3">
      <div className="flex items-center gap-2">
        <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: accent }} aria-hidden="true" />
        <h3 className="truncate text-[15px] font-bold text-zinc-900">{summary.clientName}</h3>
      </div>
      <div className="truncate text-xs text-zinc-500">{summary.project || 'General retainer'}</div>
      <div className="mt-2 flex items-center justify-between gap-2">
        <span className="text-2xl font-bold tabular-nums text-zinc-900">{burnText(summary)}</span>
        <span className="flex items-center gap-1.5 text-[11px] text-zinc-500">
          <span className={`h-1.5 w-1.5 rounded-full ${paceDotClass(summary.paceStatus)}`} aria-hidden="true" />
          {paceText(summary)}
        </span>
      </div>
      <div className="mt-2">
        <BurnBar summary={summary} height="h-2" />
      </div>
      <div className="mt-1 text-[11px] text-zinc-400">Expected {nearest(summary.expectedBurnPercent)}% by now</div>
      <div className="mt-3 grid grid-cols-2 gap-2">
        <BurnStat label="Used" value={formatHours(summary.usedHours)} />
        <BurnStat label="Left" value={formatHours(summary.remainingHours)} />
        <BurnStat label="Days left" value={daysText(summary.daysRemaining)} />
        <BurnStat label="Overage" value={overage} />
      </div>
    </CardFrame>
  );
}, sameCard);

const CompactCard = memo(function CompactCard({ summary }: CardProps) {
  const accent = paletteForClient(summary.clientId).accent;
  return (
    <CardFrame summary={summary} className="flex items-center gap-2 px-3 py-2">
      {/* The name side keeps at least half of a narrow card; the pace text wraps rather than being cut. */}
      <div className="min-w-[50%] flex-1">
        <div className="flex items-center gap-2">
          <span className="h-2 w-2 shrink-0 rounded-full" style={{ backgroundColor: accent }} aria-hidden="true" />
          <h3 className="min-w-0 flex-1 truncate text-xs font-bold text-zinc-900">{summary.clientName}</h3>
          <span className="text-[11px] font-bold tabular-nums text-zinc-900">{burnText(summary)}</span>
        </div>
        <div className="mt-1">
          <BurnBar summary={summary} height="h-1.5" />
        </div>
      </div>
      <div className="min-w-0 text-right">
        <div data-pace className="break-words text-[11px] text-zinc-500">
          {paceText(summary)}
        </div>
        <div className="truncate text-[11px] text-zinc-400">{daysText(summary.daysRemaining)} left</div>
      </div>
    </CardFrame>
  );
}, sameCard);

/** Burn, pace, days left and overage of every active client, following unsaved edits. */
export function BurnPanel() {
  const noClients = useAppStore((s) => s.clients.length === 0);
  const config = useAppStore((s) => s.config);
  const burnCompact = useAppStore((s) => s.burnCompact);
  const toggleBurnCompact = useAppStore((s) => s.toggleBurnCompact);

  // The overlay follows every edit of the grid, but the panel is drawn again only when a
  // figure it shows changes: not for notes, nor for hours outside the month.
  const overlay = useMemo(() => lastCall(overlayBurnSummaries), []);
  const shown = useAppStore(
    useEqualSelector(
      (s) => overlay(s.burnSummaries, s.clients, s.weekStart, s.rows, s.savedRows),
      (a, b) => sameList(a, b, sameSummary),
    ),
  );

  if (noClients) return <SetupCard />;

  const currency = currencyOf(config);
  const Card = burnCompact ? CompactCard : LargeCard;
  const toggleLabel = burnCompact ? 'Show large burn cards' : 'Show compact burn cards';

  return (
    <section>
      <div className="mb-2 flex items-center gap-2">
        <button
          type="button"
          title={toggleLabel}
          aria-label={toggleLabel}
          className="flex items-center gap-1.5 rounded-md border border-zinc-200 bg-white px-2 py-1 text-xs font-semibold text-zinc-600 hover:bg-zinc-50"
          onClick={toggleBurnCompact}
        >
          {burnCompact ? <LargeCardsIcon /> : <CompactCardsIcon />}
          {burnCompact ? 'Large' : 'Compact'}
        </button>
        <h2 className="text-sm font-bold text-zinc-900">Burn</h2>
      </div>
      <div
        className={`grid grid-cols-1 gap-2 ${burnCompact ? 'md:grid-cols-3 xl:grid-cols-6' : 'md:grid-cols-2 xl:grid-cols-4'}`}
      >
        {shown.map((summary) => (
          <Card key={summary.clientId} summary={summary} currencyCode={currency.code} currencySymbol={currency.symbol} />
        ))}
      </div>
    </section>
  );
}
