import { useEffect, useLayoutEffect, useRef } from 'react';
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
/** The room between a tooltip and its track. */
const GAP_PX = 8;

interface Area {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * The part of the window in which `el` can be seen: the window itself, cut
 * by every ancestor that clips (a scrolling body clips on both axes).
 */
function visibleArea(el: HTMLElement): Area {
  const area = {
    left: 0,
    right: document.documentElement.clientWidth,
    top: 0,
    bottom: document.documentElement.clientHeight,
  };
  for (let up = el.parentElement; up; up = up.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(up);
    if (overflowX === 'visible' && overflowY === 'visible') continue;
    const box = up.getBoundingClientRect();
    const left = box.left + up.clientLeft;
    const top = box.top + up.clientTop;
    if (overflowX !== 'visible') {
      area.left = Math.max(area.left, left);
      area.right = Math.min(area.right, left + up.clientWidth);
    }
    if (overflowY !== 'visible') {
      area.top = Math.max(area.top, top);
      area.bottom = Math.min(area.bottom, top + up.clientHeight);
    }
  }
  return area;
}

/** How far to move a span from `from` to `to` so that it lies between `min` and `max`, its start first. */
function shiftInto(from: number, to: number, min: number, max: number): number {
  let shift = 0;
  if (to > max) shift = max - to;
  if (from + shift < min) shift = min - from;
  return shift;
}

/**
 * How far the arrow's centre keeps from the box's sides: the 8 px rounded
 * corner and half the diagonal of the arrow, an 8 px square turned 45°.
 */
const ARROW_INSET_PX = 8 + 4 * Math.SQRT2;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/**
 * How far to move a box `width` wide whose left edge is at `from` (centred
 * where tooltipLeft puts it): as little as lets its arrow, kept between the
 * rounded corners, reach the bar's centre at `barX`, and then as little as
 * keeps it inside the visible area.
 */
function sidewaysShift(from: number, width: number, barX: number, area: Area): number {
  const reach = clamp(0, barX - (from + width - ARROW_INSET_PX), barX - (from + ARROW_INSET_PX));
  return reach + shiftInto(from + reach, from + reach + width, area.left + EDGE_PX, area.right - EDGE_PX);
}

/**
 * Places a tooltip where the visible area has room for it: above its track,
 * else below it, and moved sideways as little as keeps it inside, its arrow
 * pointing at the bar's centre. Where neither side has room (a window
 * smaller than the tooltip), it takes the larger side and is moved over the
 * track. The box is measured at the track's start, above it, where it
 * reaches out only to the left and up: a box that stood out to the right or
 * below for the measurement would give what holds it a scroll bar, and take
 * that bar's room from the visible area.
 */
function place(box: HTMLElement, arrow: HTMLElement) {
  const track = box.parentElement;
  const centre = Number(box.dataset.centre);
  const base = tooltipLeft(centre);
  box.style.left = '0px';
  box.style.top = '';
  box.style.bottom = '';
  box.style.marginLeft = '0px';
  arrow.style.marginLeft = '0px';
  arrow.style.visibility = '';
  box.dataset.side = 'above';
  const rect = box.getBoundingClientRect();
  if (rect.width === 0 || !track) {
    box.style.left = `${base}%`;
    return;
  }
  const area = visibleArea(box);
  const anchor = track.getBoundingClientRect();

  const roomAbove = anchor.top - GAP_PX - (area.top + EDGE_PX);
  const roomBelow = area.bottom - EDGE_PX - (anchor.bottom + GAP_PX);
  const below = rect.height > roomAbove && (rect.height <= roomBelow || roomBelow > roomAbove);
  let top = below ? anchor.height + GAP_PX : -GAP_PX - rect.height;
  const upright = shiftInto(anchor.top + top, anchor.top + top + rect.height, area.top + EDGE_PX, area.bottom - EDGE_PX);
  top += upright;
  box.dataset.side = below ? 'below' : 'above';
  box.style.top = `${top}px`;
  box.style.bottom = 'auto';
  // Moved over the track, the arrow would point at nothing.
  if (upright !== 0) arrow.style.visibility = 'hidden';

  const from = anchor.left + (base / 100) * anchor.width - rect.width / 2;
  const barX = anchor.left + (centre / 100) * anchor.width;
  const shift = sidewaysShift(from, rect.width, barX, area);
  const arrowRoom = Math.max(0, rect.width / 2 - ARROW_INSET_PX);
  // Every place read: from here on nothing is measured until it is placed anew.
  box.style.left = `${base}%`;
  box.style.marginLeft = `${shift}px`;
  arrow.style.marginLeft = `${clamp(barX - (from + shift + rect.width / 2), -arrowRoom, arrowRoom)}px`;
}

/** The arrow under the box pointing down at the track, or above it pointing up. */
const ARROW =
  'top-full -translate-y-1 border-r border-b group-data-[side=below]:top-auto group-data-[side=below]:bottom-full group-data-[side=below]:translate-y-1 group-data-[side=below]:border-r-0 group-data-[side=below]:border-b-0 group-data-[side=below]:border-t group-data-[side=below]:border-l';

/** Details of the hovered work block, above the track or, without room there, below it. */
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
  const placeNow = () => {
    if (box.current && arrow.current) place(box.current, arrow.current);
  };
  useLayoutEffect(placeNow);
  // Scrolling moves the track under a resting pointer, and a window that
  // changes size moves the edges: the tooltip is placed again.
  useEffect(() => {
    window.addEventListener('scroll', placeNow, { capture: true, passive: true });
    window.addEventListener('resize', placeNow);
    return () => {
      window.removeEventListener('scroll', placeNow, { capture: true });
      window.removeEventListener('resize', placeNow);
    };
  }, []);
  // As wide as its longest line, up to a width that fits the narrowest window;
  // longer names wrap, anywhere when they have no break.
  return (
    <div
      ref={box}
      role="tooltip"
      data-centre={centre}
      className="group pointer-events-none absolute bottom-[calc(100%+8px)] z-50 w-max max-w-[min(280px,calc(100vw-16px))] min-w-[140px] -translate-x-1/2 rounded-lg border border-(--border) bg-(--bg-primary) px-3 py-2 text-[10px] wrap-anywhere text-(--text-secondary) shadow-xl"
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
        className={`absolute left-1/2 size-2 -translate-x-1/2 rotate-45 border-(--border) bg-(--bg-primary) ${ARROW}`}
      />
    </div>
  );
}
