import { useLayoutEffect, useRef } from 'react';
import { blockDevMinutes, countOf } from '../data/today';
import type { WorkBlockSummary } from '../data/types';
import { formatClock } from '../format/clock';
import { repoColor } from '../format/colors';
import { blockRepoLabel } from '../format/names';
import { formatDuration } from '../format/numbers';
import { LineCounts } from '../ui/Card';
import { tooltipLeft } from './layout';

/** The room a tooltip keeps from the edges of what shows it. */
const EDGE_PX = 8;

/** The left and right edges of what can show `el`: the window, and every ancestor that clips. */
function visibleEdges(el: HTMLElement): { left: number; right: number } {
  let left = 0;
  let right = document.documentElement.clientWidth;
  for (let up = el.parentElement; up; up = up.parentElement) {
    if (getComputedStyle(up).overflowX === 'visible') continue;
    const box = up.getBoundingClientRect();
    left = Math.max(left, box.left);
    right = Math.min(right, box.left + up.clientWidth);
  }
  return { left, right };
}

/**
 * Moves a tooltip sideways, from where its bar puts it, just enough to keep it
 * inside the visible edges; its arrow stays over the bar.
 */
function keepInside(box: HTMLElement, arrow: HTMLElement) {
  box.style.marginLeft = '0px';
  arrow.style.marginLeft = '0px';
  const rect = box.getBoundingClientRect();
  if (rect.width === 0) return;
  const edges = visibleEdges(box);
  let shift = 0;
  if (rect.right > edges.right - EDGE_PX) shift = edges.right - EDGE_PX - rect.right;
  if (rect.left + shift < edges.left + EDGE_PX) shift = edges.left + EDGE_PX - rect.left;
  // The arrow points at the bar's centre, but never past the box's rounded corners.
  const arrowRoom = Math.max(0, rect.width / 2 - 12);
  box.style.marginLeft = `${shift}px`;
  arrow.style.marginLeft = `${Math.max(-arrowRoom, Math.min(arrowRoom, -shift))}px`;
}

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
  const box = useRef<HTMLDivElement>(null);
  const arrow = useRef<HTMLSpanElement>(null);
  const label = blockRepoLabel(block);
  const project = block.project_display_name;
  const added = countOf(block.lines_added);
  const deleted = countOf(block.lines_deleted);
  useLayoutEffect(() => {
    if (box.current && arrow.current) keepInside(box.current, arrow.current);
  });
  // As wide as its longest line, up to a width that fits the narrowest window;
  // longer names wrap, anywhere when they have no break.
  return (
    <div
      ref={box}
      role="tooltip"
      className="pointer-events-none absolute bottom-[calc(100%+8px)] z-50 w-max max-w-[min(280px,calc(100vw-16px))] min-w-[140px] -translate-x-1/2 rounded-lg border border-(--border) bg-(--bg-primary) px-3 py-2 text-[10px] wrap-anywhere text-(--text-secondary) shadow-xl"
      style={{ left: `${tooltipLeft(centre)}%` }}
    >
      <div className="flex items-center gap-1.5">
        <span className="size-2 shrink-0" style={{ backgroundColor: repoColor(block.canonical_repo_name) }} />
        <span className="min-w-0 text-[11px] font-medium text-(--text-primary)" data-testid="tooltip-label">
          {label}
        </span>
      </div>
      {project && project !== label && <div>Mapped to {project}</div>}
      <div className="whitespace-nowrap">
        {formatClock(block.effective_started_at ?? '')} – {formatClock(block.effective_ended_at ?? '')}
      </div>
      <div className="font-medium whitespace-nowrap text-(--accent)">{formatDuration(blockDevMinutes(block))}</div>
      {idleGap !== null && <div className="whitespace-nowrap">{formatDuration(idleGap)} idle before</div>}
      {(added > 0 || deleted > 0) && <LineCounts added={added} deleted={deleted} />}
      <span
        ref={arrow}
        className="absolute top-full left-1/2 size-2 -translate-x-1/2 -translate-y-1 rotate-45 border-r border-b border-(--border) bg-(--bg-primary)"
      />
    </div>
  );
}
