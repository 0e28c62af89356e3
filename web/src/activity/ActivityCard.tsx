import { memo, useMemo, useState } from 'react';
import { blockDevMinutes, countOf, isSynced, sessionsMinutesToday } from '../data/today';
import type { DayActivityRun, SessionsWithBlocksResponse, SessionWithBlocks } from '../data/types';
import { formatClock, formatClockRange } from '../format/clock';
import { activityColor, activityLabel, blockRepoLabel, repoLabel, toolDisplayName } from '../format/names';
import { formatDuration, formatNumber } from '../format/numbers';
import { repoColor } from '../format/colors';
import { Card, plural } from '../ui/Card';
import { ActivityTimeline } from './ActivityTimeline';
import { activityTypes, type LegendEntry, runTrack, syncedSummary, type Track } from './layout';
import { TrackBar, TrackLayer, useTrackLayout } from './TrackLayer';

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

const NO_SESSIONS: readonly SessionWithBlocks[] = [];

const RepoLegend = memo(function RepoLegend({ entries }: { entries: readonly LegendEntry[] }) {
  return (
    <div className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-(--text-secondary)">
      {entries.map((entry) => (
        <span key={`${entry.name}\u0000${entry.fingerprint}`} className="flex min-w-0 items-center gap-1 wrap-anywhere">
          <Swatch color={repoColor(entry.name)} />
          {repoLabel(entry.name, entry.fingerprint)}
        </span>
      ))}
    </div>
  );
});

export function SyncedActivityCard({
  todayActivity,
  defaultExpanded,
}: {
  todayActivity: SessionsWithBlocksResponse;
  defaultExpanded: boolean;
}) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  const sessions = todayActivity.sessions ?? NO_SESSIONS;
  // Everything but the session time stays as it was while the sessions do.
  const { blocks, legend, devMinutes, earlier } = useMemo(() => syncedSummary(sessions), [sessions]);
  if (sessions.length === 0) return <EmptyActivityCard synced />;
  const sessionMinutes = sessionsMinutesToday(sessions, Date.now());
  return (
    <Card>
      <Header badge="synced" />
      <div className="mt-3">
        {blocks.length > 0 && <ActivityTimeline blocks={blocks} />}
        {legend.length > 0 && <RepoLegend entries={legend} />}
      </div>
      <div className="mt-3 flex items-center justify-between gap-2 border-t border-(--border) pt-3">
        <span className="text-[11px] text-(--text-secondary)">
          Today:{' '}
          <span
            className="whitespace-nowrap text-(--text-primary)"
            title="Session Time: wall-clock minutes in today's window, clipped at midnight."
          >
            {formatDuration(sessionMinutes)}
          </span>{' '}
          session time{' · '}
          <span
            className="whitespace-nowrap text-(--accent)"
            title="Dev Time: effective active coding minutes (canonical metric)."
          >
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

export const EarlierSessionRow = memo(function EarlierSessionRow({ session }: { session: SessionWithBlocks }) {
  const blocks = session.work_blocks ?? [];
  const named = blocks.find((b) => !!b.canonical_repo_name);
  const dev = blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0);
  return (
    <div className="flex items-center gap-2 text-[10px] text-(--text-secondary)" data-testid="earlier-session">
      <span className="size-1.5 shrink-0 rounded-full bg-(--text-secondary)" />
      <span className="whitespace-nowrap">
        {formatClock(session.started_at ?? '')} – {session.ended_at ? formatClock(session.ended_at) : 'Now'}
      </span>
      {named && <span className="min-w-0 truncate">{blockRepoLabel(named)}</span>}
      <span className="ml-auto shrink-0 whitespace-nowrap text-(--accent)" data-testid="earlier-duration">
        {formatDuration(dev)}
      </span>
    </div>
  );
});

/** A run's tooltip: its tool, its activity and its ticks. */
function runTitle(run: DayActivityRun): string {
  return `${toolDisplayName(run.tool)} - ${activityLabel(run.activity_type)} (${formatNumber(countOf(run.tick_count))} ticks)`;
}

/** The runs' bars; drawn again only when the runs change, and each bar only when it moved. */
const RunBars = memo(function RunBars({
  track,
  places,
}: {
  track: Track<DayActivityRun>;
  places: ReadonlyArray<{ left: number; width: number }>;
}) {
  return track.bars.map((bar, index) => (
    <TrackBar
      key={index}
      left={places[index].left}
      width={places[index].width}
      title={runTitle(bar.item)}
      color={activityColor(bar.item.activity_type)}
      opacity={bar.item.status === 'active' ? 1 : 0.7}
      name={String(index)}
    />
  ));
});

/** The activity types of the runs; a long unknown type wraps, anywhere if it must. */
const TypeLegend = memo(function TypeLegend({ runs }: { runs: readonly DayActivityRun[] }) {
  return (
    <div className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-(--text-secondary)">
      {activityTypes(runs).map((type) => (
        <span key={type} className="flex min-w-0 items-center gap-1 capitalize wrap-anywhere" data-testid="type-legend">
          <Swatch color={activityColor(type)} />
          {activityLabel(type)}
        </span>
      ))}
    </div>
  );
});

const RecentRuns = memo(function RecentRuns({ runs }: { runs: readonly DayActivityRun[] }) {
  return (
    <div className="mt-3 flex flex-col gap-2 border-t border-(--border) pt-3">
      {runs
        .slice(-3)
        .reverse()
        .map((run, index) => (
          <div key={index} className="flex items-center gap-2 text-[10px] text-(--text-secondary)" data-testid="recent-run">
            <span
              className="size-1.5 shrink-0 rounded-full"
              style={{ backgroundColor: run.status === 'active' ? 'var(--success)' : 'var(--text-secondary)' }}
            />
            <span className="min-w-0 text-[11px] wrap-anywhere text-(--text-primary)">{toolDisplayName(run.tool)}</span>
            <span className="min-w-0 capitalize wrap-anywhere">{activityLabel(run.activity_type)}</span>
            <span className="ml-auto shrink-0 whitespace-nowrap">
              {formatClockRange(run.start_time ?? '', run.end_time ?? '')}
            </span>
          </div>
        ))}
    </div>
  );
});

export function LocalActivityCard({ runs }: { runs: readonly DayActivityRun[] }) {
  const track = useMemo(() => runTrack(runs), [runs]);
  const { trackRef, places } = useTrackLayout(track);
  if (runs.length === 0) return <EmptyActivityCard synced={false} />;
  return (
    <Card>
      <Header badge="local" />
      <div className="mt-3">
        <TrackLayer trackRef={trackRef}>
          <RunBars track={track} places={places} />
        </TrackLayer>
        <div className="mt-1 flex justify-between text-[9px] text-(--text-secondary)">
          <span>{formatClock(track.first)}</span>
          <span>Now</span>
        </div>
        <TypeLegend runs={runs} />
      </div>
      <RecentRuns runs={runs} />
    </Card>
  );
}
