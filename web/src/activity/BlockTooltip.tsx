import { blockDevMinutes } from '../data/today';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { blockRepoLabel } from '../format/names';
import { formatDuration } from '../format/numbers';
import { LineCounts } from '../ui/Card';
import { tooltipLeft } from './layout';

/** Details of the hovered work block, above the track. */
export function BlockTooltip({
  block,
  idleGap,
  centre,
}: {
  block: WorkBlockSummary;
  idleGap: number | null;
  centre: number;
}) {
  const label = blockRepoLabel(block);
  const project = block.project_display_name;
  const added = block.lines_added ?? 0;
  const deleted = block.lines_deleted ?? 0;
  return (
    <div
      role="tooltip"
      className="pointer-events-none absolute bottom-[calc(100%+8px)] z-50 min-w-[140px] -translate-x-1/2 rounded-lg border border-(--border) bg-(--bg-primary) px-3 py-2 text-[10px] text-(--text-secondary) shadow-xl"
      style={{ left: `${tooltipLeft(centre)}%` }}
    >
      <div className="flex items-center gap-1.5">
        <span className="size-2 shrink-0" style={{ backgroundColor: repoColor(block.canonical_repo_name) }} />
        <span className="text-[11px] font-medium whitespace-nowrap text-(--text-primary)">{label}</span>
      </div>
      {project && project !== label && <div>Mapped to {project}</div>}
      <div className="whitespace-nowrap">
        {formatClock(block.effective_started_at ?? '')} – {formatClock(block.effective_ended_at ?? '')}
      </div>
      <div className="font-medium text-(--accent)">{formatDuration(blockDevMinutes(block))}</div>
      {idleGap !== null && <div>{formatDuration(idleGap)} idle before</div>}
      {(added > 0 || deleted > 0) && <LineCounts added={added} deleted={deleted} />}
      <span className="absolute top-full left-1/2 size-2 -translate-x-1/2 -translate-y-1 rotate-45 border-r border-b border-(--border) bg-(--bg-primary)" />
    </div>
  );
}
