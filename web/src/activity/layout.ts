// Geometry and totals of the activity card, kept apart from the drawing.

import { parseTime } from '../data/time';
import { blockDevMinutes, sessionMinutesToday } from '../data/today';
import type { DayActivityRun, SessionsWithBlocksResponse, SessionWithBlocks, WorkBlockSummary } from '../data/types';

/** The shortest time span a track shows. */
export const MIN_SPAN_MS = 60000;
/** The narrowest bar, in percent of the track. */
export const MIN_BAR_PERCENT = 0.5;

export interface Bar<T> {
  item: T;
  start: number;
  end: number;
  /** Position and width in percent of the track. */
  left: number;
  width: number;
}

function placeBars<T>(items: Array<{ item: T; start: number; end: number }>, first: number, span: number): Bar<T>[] {
  return items.map(({ item, start, end }) => ({
    item,
    start,
    end,
    left: ((start - first) / span) * 100,
    width: Math.max(MIN_BAR_PERCENT, ((end - start) / span) * 100),
  }));
}

export interface Track<T> {
  bars: Bar<T>[];
  first: number;
  span: number;
}

/** Work blocks by start time, from the first start up to now (or a later end). */
export function blockTrack(blocks: readonly WorkBlockSummary[], now: number): Track<WorkBlockSummary> {
  const timed = blocks
    .map((block) => ({
      item: block,
      start: parseTime(block.effective_started_at),
      end: parseTime(block.effective_ended_at),
    }))
    .sort((a, b) => a.start - b.start);
  const first = timed.length ? timed[0].start : now;
  const last = Math.max(now, ...timed.map((t) => t.end));
  const span = Math.max(MIN_SPAN_MS, last - first);
  return { bars: placeBars(timed, first, span), first, span };
}

/** Activity runs in the order received, from the earliest start up to now. */
export function runTrack(runs: readonly DayActivityRun[], now: number): Track<DayActivityRun> {
  const timed = runs.map((run) => ({ item: run, start: parseTime(run.start_time), end: parseTime(run.end_time) }));
  const first = Math.min(...timed.map((t) => t.start));
  const span = Math.max(MIN_SPAN_MS, now - first);
  return { bars: placeBars(timed, first, span), first, span };
}

/** Minutes between the bar before and this one, when at least one. */
export function idleGapMinutes(bars: readonly Bar<WorkBlockSummary>[], index: number): number | null {
  if (index <= 0) return null;
  const gap = (bars[index].start - parseTime(bars[index - 1].item.effective_ended_at)) / 60000;
  return gap >= 1 ? gap : null;
}

/** Where a tooltip centred on a bar stands, kept inside the track. */
export function tooltipLeft(centre: number): number {
  return Math.min(85, Math.max(15, centre));
}

export interface LegendEntry {
  name: string;
  fingerprint: string;
}

export interface SyncedSummary {
  blocks: WorkBlockSummary[];
  legend: LegendEntry[];
  sessionMinutes: number;
  devMinutes: number;
  earlier: SessionWithBlocks[];
}

export function syncedSummary(today: SessionsWithBlocksResponse, now: number): SyncedSummary {
  const sessions = today.sessions ?? [];
  const blocks = sessions.flatMap((s) => s.work_blocks ?? []);
  const seen = new Set<string>();
  const legend: LegendEntry[] = [];
  for (const block of blocks) {
    const name = block.canonical_repo_name ?? '';
    const fingerprint = block.workspace_fingerprint ?? '';
    const key = JSON.stringify([name, fingerprint]);
    if (name === '' || seen.has(key)) continue;
    seen.add(key);
    legend.push({ name, fingerprint });
  }
  const earlier = sessions
    .filter((s) => s.is_active !== true)
    .map((s) => ({ s, t: parseTime(s.started_at) }))
    .sort((a, b) => b.t - a.t)
    .map(({ s }) => s);
  return {
    blocks,
    legend,
    sessionMinutes: sessions.reduce((sum, s) => sum + sessionMinutesToday(s.started_at, s.ended_at, now), 0),
    devMinutes: blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0),
    earlier,
  };
}

/** Distinct activity types in order of first appearance. */
export function activityTypes(runs: readonly DayActivityRun[]): string[] {
  return [...new Set(runs.map((r) => r.activity_type ?? ''))];
}
