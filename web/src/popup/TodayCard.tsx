import type { SessionsWithBlocksResponse, TodayStats } from '../data/types';
import { activityColor, activityLabel } from '../format/names';
import { formatHours, formatNumber, formatPercent } from '../format/numbers';
import { Card } from '../ui/Card';
import { todayFigures } from './figures';

function Figure({ value, caption, tooltip, accent }: { value: string; caption: string; tooltip: string; accent?: boolean }) {
  return (
    <div className="flex flex-col items-center gap-0.5" title={tooltip}>
      <span
        className={`text-3xl font-bold tracking-tight whitespace-nowrap ${accent ? 'text-(--accent)' : 'text-(--text-primary)'}`}
      >
        {value}
      </span>
      <span className="text-[10px] text-(--text-secondary)">{caption}</span>
    </div>
  );
}

export function TodayCard({
  stats,
  sessionCount,
  todayActivity,
}: {
  stats: TodayStats | null;
  sessionCount: number;
  todayActivity: SessionsWithBlocksResponse | null;
}) {
  if (!stats) return <p className="py-6 text-center text-xs text-(--text-secondary)">No data yet</p>;
  const figures = todayFigures(stats, sessionCount, todayActivity, Date.now());
  return (
    <Card>
      {/* A figure is never split over two lines: when both do not fit side
          by side, Dev Time goes below Session Time. */}
      <div className="flex flex-wrap justify-center gap-x-8 gap-y-3">
        <Figure
          value={formatHours(figures.sessionMinutes / 60)}
          caption="Session Time"
          tooltip="Session Time = wall-clock minutes in today's window (from session start/end, clipped at midnight)."
        />
        <Figure
          value={formatHours(figures.devMinutes / 60)}
          caption="Dev Time"
          tooltip="Dev Time = effective active coding minutes (canonical tracked_hours_dedup_nocap), not wall-clock elapsed time."
          accent
        />
      </div>
      <div className="mt-3 flex flex-col items-center border-t border-(--border) pt-3">
        <span className="text-sm font-medium" data-testid="session-count">
          {formatNumber(figures.sessionCount)}
        </span>
        <span className="text-[10px] text-(--text-secondary)">sessions</span>
      </div>
      {figures.mix.length > 0 && (
        <div className="mt-3 border-t border-(--border) pt-3">
          <div className="flex h-2 overflow-hidden rounded-full bg-(--bg-tertiary)">
            {figures.mix.map((entry) => (
              <div
                key={entry.type}
                data-testid="mix-segment"
                style={{
                  width: `${entry.share * 100}%`,
                  backgroundColor: activityColor(entry.type),
                }}
              />
            ))}
          </div>
          <div className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-(--text-secondary)">
            {/* A type the table does not know is shown as it came, however
                long: it wraps, anywhere if it must. */}
            {figures.mix.map((entry) => (
              <span key={entry.type} className="flex min-w-0 items-center gap-1" data-testid="mix-legend">
                <span className="size-1.5 shrink-0 rounded-xs" style={{ backgroundColor: activityColor(entry.type) }} />
                <span className="min-w-0 wrap-anywhere">{`${activityLabel(entry.type)} ${formatPercent(entry.share)}`}</span>
              </span>
            ))}
          </div>
        </div>
      )}
    </Card>
  );
}
