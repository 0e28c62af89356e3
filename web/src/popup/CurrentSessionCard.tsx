import type { SessionsWithBlocksResponse } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { formatDuration } from '../format/numbers';
import { Card, GIVES_WAY_FIRST, LineCounts, plural } from '../ui/Card';
import { currentSession } from './figures';

export function CurrentSessionCard({ todayActivity }: { todayActivity: SessionsWithBlocksResponse | null }) {
  const current = currentSession(todayActivity, Date.now());
  if (!current) {
    return (
      <Card className="flex items-center gap-2">
        <span className="size-2 rounded-full bg-(--text-secondary)" />
        <span className="text-xs text-(--text-secondary)">No active session</span>
      </Card>
    );
  }
  const { session, groups, title, mapped, color, devMinutes, idleMinutes, added, deleted, files } = current;
  const details = idleMinutes >= 1 || added > 0 || deleted > 0 || files > 0;
  return (
    <Card className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <span className="size-2 animate-pulse rounded-full bg-(--success)" />
        <span className="text-xs font-medium text-(--text-secondary)">Current Session</span>
        <span className="ml-auto text-[10px] text-(--text-secondary)">since {formatClock(session.started_at ?? '')}</span>
      </div>
      <div className="flex items-center gap-2">
        <span className="h-5 w-1 shrink-0 rounded-full" data-testid="session-colour" style={{ backgroundColor: color }} />
        <span className="truncate text-sm font-semibold text-(--text-primary)">{title}</span>
        {mapped && <span className={`${GIVES_WAY_FIRST} text-[10px] text-(--text-secondary)`}>Mapped to {mapped}</span>}
        <span className="ml-auto flex shrink-0 items-baseline gap-1">
          <span className="text-sm font-bold text-(--accent)">{formatDuration(devMinutes)}</span>
          <span className="text-[10px] text-(--text-secondary)">dev</span>
        </span>
      </div>
      {details && (
        <div className="flex flex-wrap items-center gap-x-3 text-[10px] text-(--text-secondary)">
          {idleMinutes >= 1 && <span className="whitespace-nowrap">{formatDuration(idleMinutes)} idle</span>}
          {(added > 0 || deleted > 0) && <LineCounts added={added} deleted={deleted} />}
          {files > 0 && <span className="whitespace-nowrap">{plural(files, 'file')}</span>}
        </div>
      )}
      {groups.length > 1 && (
        <div className="flex flex-wrap gap-x-3 gap-y-1 border-t border-(--border) pt-2 text-[10px] text-(--text-secondary)">
          {groups.slice(1).map((group, index) => {
            const repo = group.repos[0];
            return (
              // A name without a break opportunity wraps anywhere inside the
              // card; the duration stays whole beside it.
              <span key={index} className="flex min-w-0 items-center gap-1" data-testid="other-project">
                <span
                  className="size-1.5 shrink-0 rounded-xs"
                  style={{ backgroundColor: repo ? repoColor(repo.repoName) : 'var(--text-secondary)' }}
                />
                <span className="min-w-0 wrap-anywhere" data-testid="other-project-name">
                  {repo ? repo.repoDisplay : group.projectName}
                </span>{' '}
                <span className="shrink-0 whitespace-nowrap" data-testid="other-project-duration">
                  {formatDuration(group.totalMinutes)}
                </span>
              </span>
            );
          })}
        </div>
      )}
    </Card>
  );
}
