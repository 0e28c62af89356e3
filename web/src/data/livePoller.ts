// The views' live figures: the five status commands, called together every
// 5000 ms for as long as the view that runs the poller is mounted.

import { useEffect, useState } from 'react';
import { invoke } from '../bridge';
import { keepEqual } from './keepEqual';
import { attachLocalStreams, dropNoiseBlocks } from './today';
import type {
  DayActivityRun,
  LocalStreamSummary,
  SessionsWithBlocksResponse,
  SidecarStatus,
  TodayStats,
} from './types';

export const POLL_INTERVAL_MS = 5000;

export interface LivePollerOutput {
  status: SidecarStatus | null;
  stats: TodayStats | null;
  dayActivity: DayActivityRun[];
  todayActivity: SessionsWithBlocksResponse | null;
  loading: boolean;
}

export const INITIAL_POLLER_OUTPUT: LivePollerOutput = {
  status: null,
  stats: null,
  dayActivity: [],
  todayActivity: null,
  loading: true,
};

type Invoke = <T>(cmd: string) => Promise<T>;

/** Applies one poll's result to the output before it. */
export type PollUpdate = (previous: LivePollerOutput) => LivePollerOutput;

/**
 * One poll: the five calls start together, none waits for another. Resolves
 * with the update to apply; a rejection of any call leaves every output as it
 * was and only ends `loading`.
 */
export async function pollOnce(call: Invoke = invoke): Promise<PollUpdate> {
  const calls = [
    call<SidecarStatus>('get_status'),
    call<TodayStats>('get_today_stats'),
    call<DayActivityRun[]>('get_day_activity'),
    call<SessionsWithBlocksResponse>('get_sessions_with_blocks'),
    call<LocalStreamSummary[]>('get_active_stream_summaries'),
  ] as const;
  try {
    const [status, stats, dayActivity, sessions, summaries] = await Promise.all(calls);
    // Each output keeps the parts of its last value that the new answer
    // repeats, so the views redraw only what changed. The record itself is
    // new after every successful poll: the views are drawn again then, and
    // evaluate the freshness of today's data anew.
    return (previous) => ({
      status: keepEqual(previous.status, status),
      stats: keepEqual(previous.stats, stats),
      dayActivity: keepEqual(previous.dayActivity, dayActivity ?? []),
      todayActivity: sessions?.generated_at
        ? keepEqual(previous.todayActivity, dropNoiseBlocks(attachLocalStreams(sessions, summaries ?? [])))
        : previous.todayActivity,
      loading: false,
    });
  } catch (err) {
    console.error('Failed to fetch sidecar state:', err);
    return (previous) => (previous.loading ? { ...previous, loading: false } : previous);
  }
}

/**
 * Polls at once and then every POLL_INTERVAL_MS, whether or not the poll
 * before has finished; results are applied in the order the polls finish.
 * Returns the function that stops it; a poll still under way then finishes
 * without applying anything.
 */
export function startLivePoller(apply: (update: PollUpdate) => void, call: Invoke = invoke): () => void {
  let stopped = false;
  const poll = () => {
    void pollOnce(call).then((update) => {
      if (!stopped) apply(update);
    });
  };
  poll();
  const timer = setInterval(poll, POLL_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

/** The live poller as a view uses it: runs while the component is mounted. */
export function useLivePoller(): LivePollerOutput {
  const [output, setOutput] = useState<LivePollerOutput>(INITIAL_POLLER_OUTPUT);
  useEffect(() => startLivePoller((update) => setOutput(update)), []);
  return output;
}
