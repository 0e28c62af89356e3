// The Home page's figures, from one poll's status, stats and today's data.

import { sessionMinutesToday, tokenSum } from '../data/today';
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

export interface HomeFigures {
  sessionMinutes: number;
  devMinutes: number;
  sessionCount: number;
  tokens: number;
  lines: number;
  cost: number;
  unpriced: boolean;
  leverage: number | null | undefined;
  activeSession: SessionWithBlocks | null;
  featuredBlock: WorkBlockSummary | null;
  /** The active session's streams worth showing, and which kind they are. */
  streams: StreamSummary[];
  streamKind: 'active' | 'idle';
}

const sum = <T>(items: readonly T[], value: (item: T) => number | null | undefined) =>
  items.reduce((total, item) => total + (value(item) ?? 0), 0);

function shownStreams(session: SessionWithBlocks | null): Pick<HomeFigures, 'streams' | 'streamKind'> {
  const all = (session?.work_blocks ?? []).flatMap((block) => block.streams ?? []);
  const active = all.filter((s) => s.status === 'active');
  if (active.length > 0) return { streams: active, streamKind: 'active' };
  return { streams: all.filter((s) => s.status === 'idle').slice(0, 2), streamKind: 'idle' };
}

export function homeFigures(
  stats: TodayStats | null,
  today: SessionsWithBlocksResponse | null,
  now: number,
): HomeFigures {
  const sessions = today?.sessions ?? [];
  const blocks = sessions.flatMap((s) => s.work_blocks ?? []);
  const activeSession = sessions.find((s) => s.is_active === true) ?? null;
  return {
    sessionMinutes: sum(sessions, (s) => sessionMinutesToday(s.started_at, s.ended_at, now)),
    devMinutes: sessions.length > 0 ? sum(sessions, (s) => s.auto_minutes) : (stats?.total_hours ?? 0) * 60,
    sessionCount: sessions.length > 0 ? sessions.length : stats?.session_count || 0,
    tokens: sum(blocks, (b) => tokenSum(b.tokens_input, b.tokens_output)),
    lines: sum(blocks, (b) => (b.lines_added ?? 0) + (b.lines_deleted ?? 0)),
    cost: today?.total_cost_usd ?? 0,
    unpriced: today?.has_unpriced_usage ?? false,
    leverage: today?.leverage_ratio,
    activeSession,
    featuredBlock: activeSession?.work_blocks?.[0] ?? blocks[0] ?? null,
    ...shownStreams(activeSession),
  };
}

export function homePill(status: SidecarStatus | null): HomePill {
  // The pill warns whenever the banner does.
  if (showsBanner(status)) return 'attention';
  return status?.running === true && status.paused !== true ? 'tracking' : 'paused';
}
