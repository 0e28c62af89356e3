// The Sessions page's view of today's data: sessions in display order, each
// session's blocks gathered by project, and the order of a block's streams.

import { parseTime } from '../data/time';
import { blockDevMinutes, countOf, distinctStreams, tokenSum } from '../data/today';
import type { SessionWithBlocks, StreamSummary, WorkBlockSummary } from '../data/types';
import { blockRepoLabel } from '../format/names';

/** One project of a session: its blocks and their summed figures. */
export interface ProjectGroup {
  id: string;
  projectName: string;
  repoCount: number;
  totalMinutes: number;
  blockCount: number;
  streamCount: number;
  activeStreamCount: number;
  linesAdded: number;
  linesDeleted: number;
  tokenTotal: number;
  blocks: WorkBlockSummary[];
}

/** A block's streams, each once. */
export function blockStreams(block: WorkBlockSummary): StreamSummary[] {
  return distinctStreams([block]);
}

export function isActiveStream(stream: StreamSummary): boolean {
  return stream.status === 'active';
}

export function activeStreamCount(block: WorkBlockSummary): number {
  return blockStreams(block).filter(isActiveStream).length;
}

/**
 * Difference of two date-time texts for sorting. A text that is no date-time
 * compares equal to everything, so one bad record cannot throw the rest about.
 */
function timeDiff(a: string | null | undefined, b: string | null | undefined): number {
  return parseTime(a) - parseTime(b) || 0;
}

/** The key that gathers a block into its project group. */
function groupKey(block: WorkBlockSummary, name: string): string {
  return block.project_id ?? `${name}::${block.workspace_fingerprint ?? 'shared'}`;
}

function emptyGroup(id: string, projectName: string): ProjectGroup {
  return {
    id,
    projectName,
    repoCount: 0,
    totalMinutes: 0,
    blockCount: 0,
    streamCount: 0,
    activeStreamCount: 0,
    linesAdded: 0,
    linesDeleted: 0,
    tokenTotal: 0,
    blocks: [],
  };
}

/**
 * A session's blocks gathered by linked project, or, without one, by display
 * name and workspace. Groups with active streams come first, then the longer
 * ones, then by name.
 */
export function groupBlocksByProject(blocks: readonly WorkBlockSummary[]): ProjectGroup[] {
  const groups = new Map<string, ProjectGroup>();
  for (const block of blocks) {
    const name = block.project_display_name ?? blockRepoLabel(block);
    const key = groupKey(block, name);
    let group = groups.get(key);
    if (!group) {
      group = emptyGroup(key, name);
      groups.set(key, group);
    }
    group.blocks.push(block);
    group.totalMinutes += blockDevMinutes(block);
    group.blockCount += 1;
    group.linesAdded += countOf(block.lines_added);
    group.linesDeleted += countOf(block.lines_deleted);
    group.tokenTotal += tokenSum(block.tokens_input, block.tokens_output);
  }
  const list = [...groups.values()];
  for (const group of list) {
    group.repoCount = new Set(group.blocks.map(blockRepoLabel)).size;
    // A local stream given to several of the group's blocks counts once.
    const streams = distinctStreams(group.blocks);
    group.streamCount = streams.length;
    group.activeStreamCount = streams.filter(isActiveStream).length;
    group.blocks.sort((a, b) => timeDiff(a.effective_started_at, b.effective_started_at));
  }
  return list.sort(
    (a, b) =>
      b.activeStreamCount - a.activeStreamCount ||
      b.totalMinutes - a.totalMinutes ||
      a.projectName.localeCompare(b.projectName),
  );
}

/** Active sessions first; within each kind the latest start first. */
export function orderSessions(sessions: readonly SessionWithBlocks[]): SessionWithBlocks[] {
  const rank = (s: SessionWithBlocks) => (s.is_active === true ? 0 : 1);
  return [...sessions].sort((a, b) => rank(a) - rank(b) || timeDiff(b.started_at, a.started_at));
}

/** "active" 0, "idle" 1, anything else 2. */
export function streamStatusRank(status: string | null | undefined): number {
  if (status === 'active') return 0;
  if (status === 'idle') return 1;
  return 2;
}

export function isChildStream(stream: StreamSummary): boolean {
  return stream.parent_stream_id != null;
}

/** By status, root streams before the ones they started, then earliest first. */
export function orderStreams(streams: readonly StreamSummary[]): StreamSummary[] {
  const child = (s: StreamSummary) => (isChildStream(s) ? 1 : 0);
  return [...streams].sort(
    (a, b) =>
      streamStatusRank(a.status) - streamStatusRank(b.status) ||
      child(a) - child(b) ||
      timeDiff(a.started_at, b.started_at),
  );
}

/** A stream's length in minutes, never negative. */
export function streamMinutes(stream: StreamSummary): number {
  const minutes = (parseTime(stream.ended_at) - parseTime(stream.started_at)) / 60000;
  return minutes > 0 ? minutes : 0;
}

/**
 * The "plan_count" member of a stream's work signature when it is a number
 * (the signature is any JSON the daemon sends), else 0.
 */
export function planCount(stream: StreamSummary): number {
  const signature = stream.work_signature;
  if (typeof signature !== 'object' || signature === null) return 0;
  return countOf((signature as Record<string, unknown>).plan_count);
}

export function streamStatusText(status: string | null | undefined): string | null {
  if (status === 'active') return 'Active';
  if (status === 'idle') return 'Idle';
  return null;
}
