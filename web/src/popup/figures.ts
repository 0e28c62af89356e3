// The numbers of the popup's Today and Current Session cards.

import { parseTime } from '../data/time';
import { blockDevMinutes, sessionMinutesToday } from '../data/today';
import type { SessionsWithBlocksResponse, SessionWithBlocks, TodayStats } from '../data/types';
import { repoColor } from '../format/colors';
import { type ProjectGroup, projectGroups } from './projectGroups';

export interface TodayFigures {
  sessionMinutes: number;
  devMinutes: number;
  sessionCount: number;
  /** Activity types with a count above 0, in the order received. */
  mix: Array<{ type: string; count: number }>;
  mixTotal: number;
}

export function todayFigures(
  stats: TodayStats,
  runCount: number,
  today: SessionsWithBlocksResponse | null,
  now: number,
): TodayFigures {
  const sessions = today?.sessions ?? [];
  const blocks = sessions.flatMap((s) => s.work_blocks ?? []);
  const sessionMinutes = sessions.reduce((sum, s) => sum + sessionMinutesToday(s.started_at, s.ended_at, now), 0);
  let devMinutes: number;
  if (today && today.tracked_minutes_today !== null && today.tracked_minutes_today !== undefined) {
    devMinutes = today.tracked_minutes_today;
  } else if (blocks.length > 0) {
    devMinutes = blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0);
  } else {
    devMinutes = (stats.total_hours ?? 0) * 60;
  }
  let sessionCount = runCount;
  if (sessions.length > 0) sessionCount = sessions.length;
  else if ((stats.session_count ?? 0) > 0) sessionCount = stats.session_count ?? 0;
  const mix = Object.entries(stats.activity_breakdown ?? {})
    .map(([type, count]) => ({ type, count: count ?? 0 }))
    .filter((entry) => entry.count > 0);
  return { sessionMinutes, devMinutes, sessionCount, mix, mixTotal: mix.reduce((s, e) => s + e.count, 0) };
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

export function currentSession(today: SessionsWithBlocksResponse | null, now: number): CurrentSession | null {
  const session = (today?.sessions ?? []).find((s) => s.is_active === true);
  if (!session) return null;
  const blocks = session.work_blocks ?? [];
  const groups = projectGroups(blocks);
  const top = groups[0];
  const topRepo = top?.repos[0];
  const devMinutes = blocks.reduce((sum, b) => sum + blockDevMinutes(b), 0);
  const elapsed = (now - parseTime(session.started_at)) / 60000;
  const sum = (field: 'lines_added' | 'lines_deleted' | 'files_changed') =>
    blocks.reduce((total, b) => total + (b[field] ?? 0), 0);
  const title = topRepo ? topRepo.repoDisplay : top ? top.projectName : 'Working';
  return {
    session,
    groups,
    title,
    mapped: top && top.projectName && top.projectName !== title ? top.projectName : null,
    color: topRepo ? repoColor(topRepo.repoName) : 'var(--accent)',
    devMinutes,
    idleMinutes: Math.max(0, elapsed - devMinutes) || 0,
    added: sum('lines_added'),
    deleted: sum('lines_deleted'),
    files: sum('files_changed'),
  };
}
