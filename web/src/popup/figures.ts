// The numbers of the popup's Today and Current Session cards.

import { parseTime } from '../data/time';
import { blockDevMinutes, countOf, numberOf, sessionsMinutesToday } from '../data/today';
import type { SessionsWithBlocksResponse, SessionWithBlocks, TodayStats } from '../data/types';
import { repoColor } from '../format/colors';
import { type ProjectGroup, projectGroups } from './projectGroups';

export interface MixEntry {
  type: string;
  count: number;
  /** The entry's part of all counts, 0 to 1. */
  share: number;
}

export interface TodayFigures {
  sessionMinutes: number;
  devMinutes: number;
  sessionCount: number;
  /** Activity types with a count above 0, in the order received. */
  mix: MixEntry[];
}

/**
 * Each count's part of their sum. The counts are scaled by the largest first,
 * so that counts whose sum exceeds the largest double still give their shares.
 */
function activityMix(breakdown: TodayStats['activity_breakdown']): MixEntry[] {
  const counts = Object.entries(breakdown ?? {})
    .map(([type, count]) => ({ type, count: countOf(count) }))
    .filter((entry) => entry.count > 0);
  const largest = Math.max(...counts.map((entry) => entry.count));
  const total = counts.reduce((sum, entry) => sum + entry.count / largest, 0);
  return counts.map((entry) => ({ ...entry, share: entry.count / largest / total }));
}

export function todayFigures(
  stats: TodayStats,
  runCount: number,
  today: SessionsWithBlocksResponse | null,
  now: number,
): TodayFigures {
  const sessions = today?.sessions ?? [];
  const sessionMinutes = sessionsMinutesToday(sessions, now);
  const tracked = numberOf(today?.tracked_minutes_today);
  let devMinutes: number;
  if (tracked !== null) {
    devMinutes = tracked;
  } else {
    // Only without the daemon's own figure: a long day's blocks are not
    // gathered at every drawing.
    const blocks = sessions.flatMap((s) => s.work_blocks ?? []);
    devMinutes =
      blocks.length > 0 ? blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0) : countOf(stats.total_hours) * 60;
  }
  let sessionCount = runCount;
  if (sessions.length > 0) sessionCount = sessions.length;
  else if (countOf(stats.session_count) > 0) sessionCount = countOf(stats.session_count);
  return { sessionMinutes, devMinutes, sessionCount, mix: activityMix(stats.activity_breakdown) };
}

export interface CurrentSession {
  session: SessionWithBlocks;
  groups: ProjectGroup[];
  title: string;
  mapped: string | null;
  color: string;
  devMinutes: number;
  idleMinutes: number;
  added: number;
  deleted: number;
  files: number;
}

/** What a session's blocks add up to: the parts of CurrentSession that do not move with the clock. */
type SessionFigures = Omit<CurrentSession, 'session' | 'idleMinutes'>;

// The popup is drawn after every poll, and the poller keeps an unchanged
// session as the same object: its sums over a long day's blocks are made
// once per version of the session, not once per poll.
const figuresOfSession = new WeakMap<SessionWithBlocks, SessionFigures>();

function sessionFigures(session: SessionWithBlocks): SessionFigures {
  const kept = figuresOfSession.get(session);
  if (kept) return kept;
  const blocks = session.work_blocks ?? [];
  const groups = projectGroups(blocks);
  const top = groups[0];
  const topRepo = top?.repos[0];
  const sum = (field: 'lines_added' | 'lines_deleted' | 'files_changed') =>
    blocks.reduce((total, b) => total + countOf(b[field]), 0);
  const title = topRepo ? topRepo.repoDisplay : top ? top.projectName : 'Working';
  const figures: SessionFigures = {
    groups,
    title,
    mapped: top && top.projectName && top.projectName !== title ? top.projectName : null,
    color: topRepo ? repoColor(topRepo.repoName) : 'var(--accent)',
    devMinutes: blocks.reduce((total, b) => total + blockDevMinutes(b), 0),
    added: sum('lines_added'),
    deleted: sum('lines_deleted'),
    files: sum('files_changed'),
  };
  figuresOfSession.set(session, figures);
  return figures;
}

export function currentSession(today: SessionsWithBlocksResponse | null, now: number): CurrentSession | null {
  const session = (today?.sessions ?? []).find((s) => s.is_active === true);
  if (!session) return null;
  const figures = sessionFigures(session);
  const elapsed = (now - parseTime(session.started_at)) / 60000;
  return { session, ...figures, idleMinutes: Math.max(0, elapsed - figures.devMinutes) || 0 };
}
