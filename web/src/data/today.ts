// Today's data: the sessions answer shaped for the views, and the small rules
// the views share about it.

import { parseTime } from './time';
import type {
  LocalStreamSummary,
  SessionsWithBlocksResponse,
  SessionWithBlocks,
  StreamSummary,
  WorkBlockSummary,
} from './types';

/** How long a sessions answer counts as fresh. */
export const SYNC_FRESH_MS = 300000;

/**
 * A number field as the views read it: a finite number, else absent. A number
 * written as a text is no number, and an infinity cannot be shown.
 */
export function numberOf(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** A count or an amount, an absent one counting 0. */
export function countOf(value: unknown): number {
  return numberOf(value) ?? 0;
}

/** Two token counts added, an absent one counting 0. */
export function tokenSum(a: unknown, b: unknown): number {
  return countOf(a) + countOf(b);
}

/**
 * Gives the stream-less blocks of active sessions the local stream summaries
 * of the same workspace. The inputs are left as they are.
 */
export function attachLocalStreams(
  response: SessionsWithBlocksResponse,
  summaries: readonly LocalStreamSummary[] | null | undefined,
): SessionsWithBlocksResponse {
  const sessions = response.sessions;
  if (!sessions || sessions.length === 0 || !summaries || summaries.length === 0) {
    return response;
  }
  const attachBlock = (block: WorkBlockSummary): WorkBlockSummary => {
    if (block.streams && block.streams.length > 0) return block;
    const matching = summaries.filter(
      (s) => !!s.workspace_fingerprint && s.workspace_fingerprint === block.workspace_fingerprint,
    );
    return matching.length === 0 ? block : { ...block, streams: matching };
  };
  const attachSession = (session: SessionWithBlocks): SessionWithBlocks =>
    session.is_active !== true
      ? session
      : { ...session, work_blocks: (session.work_blocks ?? []).map(attachBlock) };
  return { ...response, sessions: sessions.map(attachSession) };
}

/**
 * The streams of `blocks` in block order, each once: a local summary that
 * attachLocalStreams gave to several blocks is one stream, known by its
 * `stream_id`. A stream without an id counts on its own.
 */
export function distinctStreams(blocks: readonly WorkBlockSummary[]): StreamSummary[] {
  const seen = new Set<string>();
  const streams: StreamSummary[] = [];
  for (const block of blocks) {
    for (const stream of block.streams ?? []) {
      const id = stream.stream_id;
      if (id) {
        if (seen.has(id)) continue;
        seen.add(id);
      }
      streams.push(stream);
    }
  }
  return streams;
}

/**
 * An editor or terminal block in which nothing happened: no lines, no tokens
 * and no agent stream other than the desktop tracker's own.
 */
export function isNoiseBlock(block: WorkBlockSummary): boolean {
  const repo = (block.canonical_repo_name ?? '').toLowerCase();
  if (repo !== 'local/cursor' && repo !== 'local/terminal') return false;
  if (countOf(block.lines_added) > 0 || countOf(block.lines_deleted) > 0) return false;
  if (tokenSum(block.tokens_input, block.tokens_output) > 0) return false;
  return (block.streams ?? []).every((s) => (s.tool ?? '').toLowerCase() === 'desktop');
}

/**
 * Drops the noise blocks of every session, except where that would leave a
 * session with no block at all.
 */
export function dropNoiseBlocks(response: SessionsWithBlocksResponse): SessionsWithBlocksResponse {
  const sessions = (response.sessions ?? []).map((session) => {
    const blocks = session.work_blocks ?? [];
    const real = blocks.filter((b) => !isNoiseBlock(b));
    return real.length === 0 ? session : { ...session, work_blocks: real };
  });
  return { ...response, sessions };
}

/**
 * Whether today's data was generated less than five minutes ago; a
 * `generated_at` that is not an RFC 3339 date-time never counts as fresh.
 */
export function isSynced(
  today: SessionsWithBlocksResponse | null | undefined,
  now: number = Date.now(),
): boolean {
  if (!today || !today.generated_at) return false;
  const generated = parseTime(today.generated_at);
  return now - generated < SYNC_FRESH_MS;
}

/** Local midnight at the start of the day that holds `now`. */
export function startOfLocalDay(now: number): number {
  const day = new Date(now);
  day.setHours(0, 0, 0, 0);
  return day.getTime();
}

/**
 * Minutes of a session that lie between today's local midnight and now; an
 * open session runs up to now. Fractional, not rounded.
 */
export function sessionMinutesToday(
  startedAt: string | null | undefined,
  endedAt: string | null | undefined,
  now: number,
): number {
  const start = parseTime(startedAt);
  const end = endedAt ? parseTime(endedAt) : now;
  const from = Math.max(start, startOfLocalDay(now));
  const to = Math.min(end, now);
  return to > from ? (to - from) / 60000 : 0;
}

/** A block's dev minutes: its automatic minutes, else its effective minutes. */
export function blockDevMinutes(block: WorkBlockSummary): number {
  return numberOf(block.auto_minutes) ?? countOf(block.effective_minutes);
}

/** The sessions' minutes in today's window, with one reading of now for the sum. */
export function sessionsMinutesToday(sessions: readonly SessionWithBlocks[], now: number): number {
  return sessions.reduce((sum, s) => sum + sessionMinutesToday(s.started_at, s.ended_at, now), 0);
}
