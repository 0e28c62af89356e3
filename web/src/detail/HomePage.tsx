import { type ReactNode, useMemo } from 'react';
import { ActivityCard } from '../activity/ActivityCard';
import { useLivePoller } from '../data/livePoller';
import type { SessionWithBlocks } from '../data/types';
import { formatCost, formatCount, formatDuration, formatLeverage, formatNumber } from '../format/numbers';
import { showsBanner } from '../popup/status';
import { FeaturedBlockCard } from './FeaturedBlockCard';
import { homeFigures, homePill, type HomePill, sessionTotals } from './homeFigures';

const NO_SESSIONS: readonly SessionWithBlocks[] = [];

const BANNER_DEFAULT_TEXT =
  'The desktop sidecar is running without valid auth. Reconnect from the login flow if tracking does not resume on its own.';

const pills: Record<HomePill, { text: string; className: string }> = {
  attention: { text: 'Needs attention', className: 'bg-(--warning)/15 text-(--warning)' },
  tracking: { text: 'Tracking', className: 'bg-(--success)/15 text-(--success)' },
  paused: { text: 'Paused', className: 'bg-(--text-secondary)/15 text-(--text-secondary)' },
};

function Chip({ label, value, tooltip }: { label: string; value: string; tooltip?: string }) {
  return (
    <div
      className="flex shrink-0 items-center gap-1.5 rounded-lg bg-(--bg-tertiary) px-3 py-1.5 whitespace-nowrap"
      title={tooltip}
      data-testid="home-chip"
    >
      <span className="text-xs text-(--text-secondary)">{label}</span>
      <span className="text-xs font-semibold text-(--text-primary)" data-testid="chip-value">
        {value}
      </span>
    </div>
  );
}

function FigureCard({ label, value, tooltip }: { label: string; value: ReactNode; tooltip?: string }) {
  return (
    // In the narrowest page area the side padding gives way, so that a value
    // such as "23h 59m" still fits its third of the row uncut.
    <div
      className="min-w-0 rounded-lg border border-(--border) bg-(--bg-tertiary) px-5 py-4 @max-[31rem]:px-2"
      title={tooltip}
      data-testid="figure-card"
    >
      <div className="truncate text-[11px] font-medium text-(--text-secondary) uppercase">{label}</div>
      <div className="truncate text-2xl font-semibold tracking-tight text-(--text-primary)" data-testid="figure-value">
        {value}
      </div>
    </div>
  );
}

/** Today at a glance: totals, the current work block and the day's activity. */
export function HomePage() {
  const { status, stats, dayActivity, todayActivity, loading } = useLivePoller();
  const sessions = todayActivity?.sessions ?? NO_SESSIONS;
  const totals = useMemo(() => sessionTotals(sessions), [sessions]);
  if (loading) {
    return <div className="flex h-full items-center justify-center text-sm text-(--text-secondary)">Loading...</div>;
  }
  const figures = homeFigures(stats, todayActivity, totals, Date.now());
  const pill = pills[homePill(status)];
  return (
    <div className="flex flex-col gap-6 px-8 pb-8">
      {status && showsBanner(status) && (
        <div className="rounded-xl border border-(--warning)/30 bg-(--warning)/10 px-5 py-4" role="alert">
          <p className="text-sm font-medium text-(--text-primary)">Tracking needs attention</p>
          <p className="text-xs wrap-anywhere text-(--text-secondary)" data-testid="banner-text">
            {status.error || BANNER_DEFAULT_TEXT}
          </p>
        </div>
      )}
      {/* When the pill and the four chips do not fit one line, the chips move
          below it, and wrap among themselves, rather than run out of the page. */}
      <div className="flex flex-wrap items-center justify-between gap-x-4 gap-y-3">
        <div className="flex shrink-0 items-center gap-2 whitespace-nowrap">
          <span className={`rounded-full px-2.5 py-0.5 text-xs font-medium ${pill.className}`} data-testid="home-pill">
            {pill.text}
          </span>
          <span className="text-sm font-medium text-(--text-secondary)">Today</span>
        </div>
        <div className="ml-auto flex min-w-0 flex-wrap items-center justify-end gap-2">
          <Chip
            label="Dev Time"
            value={formatDuration(figures.devMinutes)}
            tooltip="Effective active coding minutes (not wall-clock elapsed)."
          />
          <Chip label="Tokens" value={formatCount(figures.tokens)} />
          <Chip
            label="Cost"
            value={figures.cost > 0 ? formatCost(figures.cost, figures.unpriced) : '—'}
            tooltip={
              figures.unpriced
                ? 'Estimated model spend today. ~ means some usage had no captured/priced model.'
                : 'Estimated model spend today, from per-model token rates.'
            }
          />
          <Chip label="Lines" value={figures.lines > 0 ? formatCount(figures.lines) : '0'} />
        </div>
      </div>
      <div className="@container grid grid-cols-3 gap-3">
        <FigureCard
          label="Leverage"
          value={formatLeverage(figures.leverage)}
          tooltip="Aggregate leverage ratio for today's scored sessions."
        />
        <FigureCard
          label="Session Time"
          value={formatDuration(figures.sessionMinutes)}
          tooltip="Wall-clock minutes in today's window (clipped at midnight)."
        />
        <FigureCard label="Sessions" value={formatNumber(figures.sessionCount)} />
      </div>
      {figures.featuredBlock && (
        <FeaturedBlockCard
          block={figures.featuredBlock}
          active={figures.activeSession !== null}
          streams={figures.streams}
          streamKind={figures.streamKind}
        />
      )}
      <div>
        <h2 className="mb-3 text-sm font-medium text-(--text-secondary)">Today</h2>
        <ActivityCard runs={dayActivity} todayActivity={todayActivity} defaultExpanded />
      </div>
    </div>
  );
}
