import { useState } from 'react';
import { blockDevMinutes, isSynced } from '../data/today';
import type { DayActivityRun, SessionsWithBlocksResponse, SessionWithBlocks } from '../data/types';
import { formatClock, formatClockRange } from '../format/clock';
import { activityColor, activityLabel, blockRepoLabel, repoLabel, toolDisplayName } from '../format/names';
import { formatDuration } from '../format/numbers';
import { repoColor } from '../format/colors';
import { Card, plural } from '../ui/Card';
import { ActivityTimeline } from './ActivityTimeline';
import { activityTypes, runTrack, syncedSummary } from './layout';

/** Today's activity: the synced sessions while fresh, else the local runs. */
export function ActivityCard({
  runs,
  todayActivity,
  defaultExpanded,
}: {
  runs: readonly DayActivityRun[];
  todayActivity: SessionsWithBlocksResponse | null;
  defaultExpanded: boolean;
}) {
  return todayActivity && isSynced(todayActivity) ? (
    <SyncedActivityCard todayActivity={todayActivity} defaultExpanded={defaultExpanded} />
  ) : (
    <LocalActivityCard runs={runs} />
  );
}

function Header({ badge }: { badge: 'synced' | 'local' | null }) {
  return (
    <div className="flex items-center justify-between">
      <span className="text-xs font-medium text-(--text-secondary)">Activity</span>
      {badge && (
        <span
          className={`rounded bg-(--bg-tertiary) px-1.5 py-0.5 text-[9px] ${
            badge === 'synced' ? 'text-[#4ade80]' : 'text-(--text-secondary)'
          }`}
        >
          {badge === 'synced' ? 'Synced' : 'Live (local)'}
        </span>
      )}
    </div>
  );
}

export function EmptyActivityCard({ synced }: { synced: boolean }) {
  return (
    <Card>
      <Header badge={synced ? 'synced' : null} />
      <p className="py-4 text-center text-xs text-(--text-secondary)">No activity yet today</p>
    </Card>
  );
}

function Swatch({ color }: { color: string }) {
  return <span className="size-2 shrink-0" style={{ backgroundColor: color }} />;
}

export function SyncedActivityCard({
  todayActivity,
  defaultExpanded,
}: {
  todayActivity: SessionsWithBlocksResponse;
  defaultExpanded: boolean;
}) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  const sessions = todayActivity.sessions ?? [];
  if (sessions.length === 0) return <EmptyActivityCard synced />;
  const { blocks, legend, sessionMinutes, devMinutes, earlier } = syncedSummary(todayActivity, Date.now());
  return (
    <Card>
      <Header badge="synced" />
      <div className="mt-3">
        {blocks.length > 0 && <ActivityTimeline blocks={blocks} />}
        {legend.length > 0 && (
          <div className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-(--text-secondary)">
            {legend.map((entry) => (
              <span key={`${entry.name}\u0000${entry.fingerprint}`} className="flex min-w-0 items-center gap-1 wrap-anywhere">
                <Swatch color={repoColor(entry.name)} />
                {repoLabel(entry.name, entry.fingerprint)}
              </span>
            ))}
          </div>
        )}
      </div>
      <div className="mt-3 flex items-center justify-between border-t border-(--border) pt-3">
        <span className="text-[11px] text-(--text-secondary)">
          Today:{' '}
          <span
            className="text-(--text-primary)"
            title="Session Time: wall-clock minutes in today's window, clipped at midnight."
          >
            {formatDuration(sessionMinutes)}
          </span>{' '}
          session time{' · '}
          <span className="text-(--accent)" title="Dev Time: effective active coding minutes (canonical metric).">
            {formatDuration(devMinutes)}
          </span>{' '}
          dev time
        </span>
        <span className="shrink-0 text-[10px] whitespace-nowrap text-(--text-secondary)">{plural(sessions.length, 'session')}</span>
      </div>
      {earlier.length > 0 && !expanded && (
        <button
          type="button"
          className="mt-2 text-[10px] text-(--accent) transition-colors hover:text-(--accent-hover)"
          onClick={() => setExpanded(true)}
        >
          ▸ {plural(earlier.length, 'earlier session')}
        </button>
      )}
      {earlier.length > 0 && expanded && (
        <div className="mt-2 flex flex-col gap-1.5">
          {earlier.map((session, index) => (
            <EarlierSessionRow key={`${session.id ?? ''}-${index}`} session={session} />
          ))}
          <button
            type="button"
            className="self-start text-[10px] text-(--text-secondary) transition-colors hover:text-(--text-primary)"
            onClick={() => setExpanded(false)}
          >
            Hide
          </button>
        </div>
      )}
    </Card>
  );
}

export function EarlierSessionRow({ session }: { session: SessionWithBlocks }) {
  const blocks = session.work_blocks ?? [];
  const named = blocks.find((b) => !!b.canonical_repo_name);
  const dev = blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0);
  return (
    <div className="flex items-center gap-2 text-[10px] text-(--text-secondary)" data-testid="earlier-session">
      <span className="size-1.5 shrink-0 rounded-full bg-(--text-secondary)" />
      <span className="whitespace-nowrap">
        {formatClock(session.started_at ?? '')} – {session.ended_at ? formatClock(session.ended_at) : 'Now'}
      </span>
      {named && <span className="truncate">{blockRepoLabel(named)}</span>}
      <span className="ml-auto text-(--accent)">{formatDuration(dev)}</span>
    </div>
  );
}

export function LocalActivityCard({ runs }: { runs: readonly DayActivityRun[] }) {
  if (runs.length === 0) return <EmptyActivityCard synced={false} />;
  const { bars, first } = runTrack(runs, Date.now());
  const types = activityTypes(runs);
  const latest = runs.slice(-3).reverse();
  return (
    <Card>
      <Header badge="local" />
      <div className="mt-3">
        <div className="relative h-6 overflow-hidden rounded-full bg-(--bg-tertiary)" data-testid="timeline-track">
          {bars.map((bar, index) => (
            <div
              key={index}
              data-testid="timeline-bar"
              className="absolute top-0 h-full rounded-xs"
              title={`${toolDisplayName(bar.item.tool)} - ${activityLabel(bar.item.activity_type)} (${bar.item.tick_count ?? 0} ticks)`}
              style={{
                left: `${bar.left}%`,
                width: `${bar.width}%`,
                backgroundColor: activityColor(bar.item.activity_type),
                opacity: bar.item.status === 'active' ? 1 : 0.7,
                zIndex: index + 1,
              }}
            />
          ))}
        </div>
        <div className="mt-1 flex justify-between text-[9px] text-(--text-secondary)">
          <span>{formatClock(first)}</span>
          <span>Now</span>
        </div>
        <div className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-(--text-secondary)">
          {types.map((type) => (
            <span key={type} className="flex items-center gap-1 capitalize">
              <Swatch color={activityColor(type)} />
              {activityLabel(type)}
            </span>
          ))}
        </div>
      </div>
      <div className="mt-3 flex flex-col gap-2 border-t border-(--border) pt-3">
        {latest.map((run, index) => (
          <div key={index} className="flex items-center gap-2 text-[10px] text-(--text-secondary)" data-testid="recent-run">
            <span
              className="size-1.5 shrink-0 rounded-full"
              style={{ backgroundColor: run.status === 'active' ? 'var(--success)' : 'var(--text-secondary)' }}
            />
            <span className="text-[11px] text-(--text-primary)">{toolDisplayName(run.tool)}</span>
            <span className="capitalize">{activityLabel(run.activity_type)}</span>
            <span className="ml-auto whitespace-nowrap">
              {formatClockRange(run.start_time ?? '', run.end_time ?? '')}
            </span>
          </div>
        ))}
      </div>
    </Card>
  );
}

