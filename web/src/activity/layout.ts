// Geometry and totals of the activity card, kept apart from the drawing.

import { parseTime } from '../data/time';
import { blockDevMinutes } from '../data/today';
import type { DayActivityRun, SessionWithBlocks, WorkBlockSummary } from '../data/types';

/** The shortest time span a track shows. */
export const MIN_SPAN_MS = 60000;
/** The narrowest bar, in percent of the track. */
export const MIN_BAR_PERCENT = 0.5;

export interface Bar<T> {
  item: T;
  start: number;
  end: number;
}

/**
 * Bars on a time axis that begins at `first`. `reach` is how far the bars go
 * without counting now: the latest end, at least MIN_SPAN_MS past `first`.
 * What now adds to the span (`trackSpan`) is left out, so that a track of
 * unchanged bars stays the same value while time passes.
 */
export interface Track<T> {
  bars: Bar<T>[];
  first: number;
  reach: number;
  /** Whether a bar that ends after now widens the span (blocks) or not (runs). */
  spansEnds: boolean;
}

function track<T>(bars: Bar<T>[], first: number, spansEnds: boolean): Track<T> {
  const readable = bars.map((b) => b.end).filter(Number.isFinite);
  const latest = readable.length ? Math.max(...readable) - first : 0;
  const reach = Number.isFinite(latest) ? Math.max(MIN_SPAN_MS, latest) : MIN_SPAN_MS;
  return { bars, first, reach, spansEnds };
}

// The times of a block, read once for as long as the block stays the same
// value (the poller keeps an unchanged block).
const blockTimes = new WeakMap<WorkBlockSummary, { start: number; end: number }>();

function timesOf(block: WorkBlockSummary): { start: number; end: number } {
  let times = blockTimes.get(block);
  if (!times) {
    times = { start: parseTime(block.effective_started_at), end: parseTime(block.effective_ended_at) };
    blockTimes.set(block, times);
  }
  return times;
}

/** Work blocks by start time, earliest first (equal starts keep their order). */
export function blockTrack(blocks: readonly WorkBlockSummary[]): Track<WorkBlockSummary> {
  const bars = blocks.map((block) => ({ item: block, ...timesOf(block) })).sort((a, b) => a.start - b.start);
  return track(bars, bars.length ? bars[0].start : NaN, true);
}

/** Activity runs in the order received, from the earliest start on. */
export function runTrack(runs: readonly DayActivityRun[]): Track<DayActivityRun> {
  const bars = runs.map((run) => ({ item: run, start: parseTime(run.start_time), end: parseTime(run.end_time) }));
  return track(bars, Math.min(...bars.map((t) => t.start)), false);
}

/**
 * The time the track shows, from its first start: up to now, or for blocks
 * up to a later end; at least MIN_SPAN_MS. A track without bars starts now.
 */
export function trackSpan(track: Track<unknown>, now: number): number {
  const first = track.bars.length ? track.first : now;
  return Math.max(MIN_SPAN_MS, now - first, track.spansEnds ? track.reach : 0);
}

/**
 * How wide a track is drawn, in CSS px, and how many CSS px one device pixel
 * takes; none while the track has not been measured.
 */
export interface TrackFrame {
  width: number;
  pixel: number;
}

/**
 * CSS px: the unit Blink and WebKit lay boxes out in. A place given in
 * percent lands on a whole number of them, one apart at most.
 */
const LAYOUT_UNIT = 1 / 64;

/**
 * A bar's place and width in percent of a track showing `span` from `first`.
 * Until the track has been measured, the plain share of the span. Once its
 * frame is known, the edges stand on whole device pixels, as the drawing
 * would put them anyway: a bar that moves by less than a pixel keeps its
 * place, and an edge is never more than half a pixel from its exact place.
 */
export function barPlace(
  bar: Pick<Bar<unknown>, 'start' | 'end'>,
  first: number,
  span: number,
  frame: TrackFrame | null = null,
): { left: number; width: number } {
  if (!frame) {
    return {
      left: ((bar.start - first) / span) * 100,
      width: Math.max(MIN_BAR_PERCENT, ((bar.end - bar.start) / span) * 100),
    };
  }
  const { width: track, pixel } = frame;
  const edge = (t: number) => Math.round((((t - first) / span) * track) / pixel) * pixel;
  const left = edge(bar.start);
  const width = Math.max((MIN_BAR_PERCENT / 100) * track, edge(bar.end) - left);
  return { left: (left / track) * 100, width: (width / track) * 100 };
}

/**
 * The span to lay a track out against, given the one it was laid out against
 * last (`kept`, for the same bars) and the span up to now. A day that ends now
 * grows with every poll by far less than a pixel; the kept span stays while
 * it moves no edge by more than what is left of a device pixel once the
 * snapping (half a pixel, see barPlace) and the layout's own units (one for
 * a bar's left, one more for its width) are counted. So every edge drawn is
 * within one device pixel of its exact place, and a poll in between leaves
 * every bar as it was. A span that shrank is laid out as it is.
 */
export function keptSpan(kept: number | null, span: number, frame: TrackFrame | null): number {
  if (!frame || kept === null || span < kept) return span;
  const room = frame.pixel / 2 - 2 * LAYOUT_UNIT;
  // The farthest edge, at the track's end, moves the most.
  return ((span - kept) / kept) * frame.width < room ? kept : span;
}

/** Each bar's place and width in percent of a track showing `span` (see barPlace). */
export function trackLayout<T>(
  track: Track<T>,
  span: number,
  frame: TrackFrame | null,
): Array<{ left: number; width: number }> {
  return track.bars.map((bar) => barPlace(bar, track.first, span, frame));
}

/** A bar's style in its track. */
export function barStyle(place: { left: number; width: number }): { left: string; width: string } {
  return { left: `${place.left}%`, width: `${place.width}%` };
}

/**
 * A key for each bar that stays with its item: the block's id and how many
 * blocks before it have that id too, so that a bar inserted or removed
 * elsewhere leaves the key of every other as it was; a block without an id
 * is keyed by its place in the track.
 */
export function barKeys(bars: readonly Bar<{ id?: string | null }>[]): string[] {
  const seen = new Map<string, number>();
  return bars.map((bar, index) => {
    const id = bar.item.id;
    if (!id) return `#${index}`;
    const before = seen.get(id) ?? 0;
    seen.set(id, before + 1);
    return `id:${before}:${id}`;
  });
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

/** What the synced card shows of the sessions, apart from what now changes. */
export interface SyncedSummary {
  blocks: WorkBlockSummary[];
  legend: LegendEntry[];
  devMinutes: number;
  earlier: SessionWithBlocks[];
}

export function syncedSummary(sessions: readonly SessionWithBlocks[]): SyncedSummary {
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
  return { blocks, legend, devMinutes: blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0), earlier };
}

/** Distinct activity types in order of first appearance. */
export function activityTypes(runs: readonly DayActivityRun[]): string[] {
  return [...new Set(runs.map((r) => r.activity_type ?? ''))];
}
