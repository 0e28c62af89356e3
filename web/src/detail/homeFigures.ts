// The Home page's figures, from one poll's status, stats and today's data.

import { countOf, distinctStreams, numberOf, sessionsMinutesToday, tokenSum } from '../data/today';
import type {
  SessionsWithBlocksResponse,
  SessionWithBlocks,
  SidecarStatus,
  StreamSummary,
  TodayStats,
  WorkBlockSummary,
} from '../data/types';
import { showsBanner } from '../popup/status';

export type HomePill = 'attention' | 'tracking' | 'paused';

/** What the Home page shows of today's sessions; it changes only when they do. */
export interface SessionTotals {
  /** The sum of the sessions' own automatic minutes. */
  devMinutes: number;
  tokens: number;
  lines: number;
  activeSession: SessionWithBlocks | null;
  featuredBlock: WorkBlockSummary | null;
  /** The active session's streams worth showing, and which kind they are. */
  streams: StreamSummary[];
  streamKind: 'active' | 'idle';
}

export interface HomeFigures extends SessionTotals {
  sessionMinutes: number;
  sessionCount: number;
  cost: number;
  unpriced: boolean;
  leverage: number | null;
}

const sum = <T>(items: readonly T[], value: (item: T) => unknown) =>
  items.reduce((total, item) => total + countOf(value(item)), 0);

function shownStreams(session: SessionWithBlocks | null): Pick<SessionTotals, 'streams' | 'streamKind'> {
  const all = distinctStreams(session?.work_blocks ?? []);
  const active = all.filter((s) => s.status === 'active');
  if (active.length > 0) return { streams: active, streamKind: 'active' };
  return { streams: all.filter((s) => s.status === 'idle').slice(0, 2), streamKind: 'idle' };
}

export function sessionTotals(sessions: readonly SessionWithBlocks[]): SessionTotals {
  const blocks = sessions.flatMap((s) => s.work_blocks ?? []);
  const activeSession = sessions.find((s) => s.is_active === true) ?? null;
  return {
    devMinutes: sum(sessions, (s) => s.auto_minutes),
    tokens: sum(blocks, (b) => tokenSum(b.tokens_input, b.tokens_output)),
    lines: sum(blocks, (b) => countOf(b.lines_added) + countOf(b.lines_deleted)),
    activeSession,
    featuredBlock: activeSession?.work_blocks?.[0] ?? blocks[0] ?? null,
    ...shownStreams(activeSession),
  };
}

/** The Home page's figures: `totals` are the `sessionTotals` of today's data's sessions. */
export function homeFigures(
  stats: TodayStats | null,
  today: SessionsWithBlocksResponse | null,
  totals: SessionTotals,
  now: number,
): HomeFigures {
  const sessions = today?.sessions ?? [];
  return {
    ...totals,
    sessionMinutes: sessionsMinutesToday(sessions, now),
    devMinutes: sessions.length > 0 ? totals.devMinutes : countOf(stats?.total_hours) * 60,
    sessionCount: sessions.length > 0 ? sessions.length : countOf(stats?.session_count),
    cost: countOf(today?.total_cost_usd),
    unpriced: today?.has_unpriced_usage ?? false,
    leverage: numberOf(today?.leverage_ratio),
  };
}

export function homePill(status: SidecarStatus | null): HomePill {
  // The pill warns whenever the banner does.
  if (showsBanner(status)) return 'attention';
  return status?.running === true && status.paused !== true ? 'tracking' : 'paused';
}
