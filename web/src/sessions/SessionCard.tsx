import { memo, useMemo, useRef, useState } from 'react';
import { keepEqual } from '../data/keepEqual';
import { blockDevMinutes, distinctStreams, sessionMinutesToday } from '../data/today';
import type { SessionWithBlocks } from '../data/types';
import { formatClock } from '../format/clock';
import { formatDuration, formatNumber } from '../format/numbers';
import { plural } from '../ui/Card';
import { Chevron } from './Chevron';
import { ProjectRow } from './ProjectRow';
import { groupBlocksByProject, type ProjectGroup } from './model';

const ACTIVE_FRAME = 'border-[rgba(34,197,94,0.25)] shadow-[0_0_0_1px_rgba(34,197,94,0.08)]';

/**
 * The session's project groups, each the same object as in the last drawing
 * while its figures and blocks are the same, so that an unchanged project row
 * is not drawn again when another block of the session changes.
 */
function useProjectGroups(blocks: SessionWithBlocks['work_blocks']) {
  const last = useRef<ProjectGroup[] | null>(null);
  return useMemo(() => {
    const groups = keepEqual(last.current, groupBlocksByProject(blocks ?? []));
    last.current = groups;
    return groups;
  }, [blocks]);
}

/**
 * One of today's sessions; it opens onto the session's projects. Drawn again
 * only when its session changes (the poller keeps an unchanged one as it
 * was), or, for a session still open, when `now` moves on.
 */
export const SessionCard = memo(function SessionCard({
  session,
  defaultExpanded,
  now,
}: {
  session: SessionWithBlocks;
  defaultExpanded: boolean;
  /** The time an open session's length runs to; an ended one needs none. */
  now?: number;
}) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  const blocks = session.work_blocks;
  const groups = useProjectGroups(blocks);
  const list = blocks ?? [];
  const isActive = session.is_active === true;
  const start = formatClock(session.started_at ?? '');
  const end = session.ended_at ? formatClock(session.ended_at) : 'Now';
  const sessionMinutes = sessionMinutesToday(session.started_at, session.ended_at, now ?? Date.now());
  const devMinutes = list.reduce((sum, b) => sum + blockDevMinutes(b), 0);
  const streamCount = distinctStreams(list).length;
  const activeGroups = groups.filter((g) => g.activeStreamCount > 0).length;
  return (
    <div
      className={`overflow-hidden rounded-xl border bg-(--bg-tertiary) ${isActive ? ACTIVE_FRAME : 'border-(--border)'}`}
      data-testid="session-card"
    >
      <button
        type="button"
        aria-expanded={expanded}
        onClick={() => setExpanded((value) => !value)}
        className="flex w-full items-center gap-4 px-5 py-4 text-left transition-colors hover:bg-(--bg-secondary)/50"
      >
        <span className="flex min-w-0 flex-1 flex-col gap-1">
          {/* In a narrow card the time range moves to a line of its own (and
              is cut there if it must) instead of running under the durations. */}
          <span className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-1">
            <Chevron expanded={expanded} />
            <span
              className="size-2 shrink-0 rounded-full"
              data-testid="session-dot"
              style={{ backgroundColor: isActive ? 'var(--success)' : 'var(--text-secondary)' }}
            />
            <span className="shrink-0 text-sm font-medium whitespace-nowrap text-(--text-primary)">
              {isActive ? 'Current Session' : 'Session'}
            </span>
            {isActive && (
              <span className="shrink-0 rounded-md border border-[rgba(34,197,94,0.28)] bg-[rgba(34,197,94,0.08)] px-1.5 py-0.5 text-[10px] font-semibold tracking-[0.14em] whitespace-nowrap text-(--success) uppercase">
                Active Now
              </span>
            )}
            <span className="min-w-0 truncate text-xs text-(--text-secondary)" data-testid="session-range">
              {start} - {end}
            </span>
          </span>
          <span className="flex flex-wrap gap-x-3 text-[11px] text-(--text-secondary)" data-testid="session-counts">
            <span>{plural(groups.length, 'project')}</span>
            <span>{plural(list.length, 'work block')}</span>
            <span>{plural(streamCount, 'stream')}</span>
            {activeGroups > 0 && <span className="text-(--success)">{formatNumber(activeGroups)} active</span>}
          </span>
        </span>
        <span className="flex shrink-0 items-center gap-3">
          {isActive && (
            <span className="rounded-full bg-(--success)/15 px-2 py-0.5 text-xs font-medium whitespace-nowrap text-(--success)">
              Active
            </span>
          )}
          <span
            className="text-xs whitespace-nowrap text-(--text-secondary)"
            data-testid="session-duration"
            title="Session Time: wall-clock minutes in today's window (clipped at midnight)."
          >
            {formatDuration(sessionMinutes)}
          </span>
          <span
            className="text-xs font-medium whitespace-nowrap text-(--accent)"
            data-testid="session-duration"
            title="Dev Time: effective active coding minutes from work blocks."
          >
            {formatDuration(devMinutes)}
          </span>
        </span>
      </button>
      {expanded &&
        (groups.length > 0 ? (
          <div className="border-t border-(--border) px-5 py-4">
            <div className="mb-3 flex justify-between text-[10px] tracking-[0.12em] text-(--text-secondary) uppercase">
              <span>Projects</span>
              <span>{formatNumber(groups.length)} visible</span>
            </div>
            <div className="flex flex-col gap-3">
              {groups.map((group, index) => (
                <ProjectRow key={group.id} project={group} defaultExpanded={index === 0 && isActive} />
              ))}
            </div>
          </div>
        ) : (
          <p className="border-t border-(--border) px-5 py-4 text-xs text-(--text-secondary)">No work blocks in this session</p>
        ))}
    </div>
  );
});
