import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  INITIAL_POLLER_OUTPUT,
  type LivePollerOutput,
  type PollUpdate,
  startLivePoller,
  useLivePoller,
} from '../src/data/livePoller';
import { block, localStream, session } from './fixtures';
import { installMockBridge } from './mockBridge';

const FIVE = [
  'get_status',
  'get_today_stats',
  'get_day_activity',
  'get_sessions_with_blocks',
  'get_active_stream_summaries',
];

const status = { running: true, authenticated: true, paused: false, active_runs: 1, error: null };
const stats = { total_hours: 1.5, session_count: 2, activity_breakdown: { coding: 3 } };
const runs = [{ tool: 'claude-code', start_time: 'a', end_time: 'b', activity_type: 'coding', tick_count: 1, status: 'active' }];
const sessions = (generatedAt: string, blocks = [block({ id: 'real', canonical_repo_name: 'acme/api', workspace_fingerprint: 'fp-1' })]) => ({
  generated_at: generatedAt,
  tracked_minutes_today: 42,
  total_cost_usd: 1.5,
  has_unpriced_usage: false,
  leverage_ratio: null,
  sessions: [session({ work_blocks: [...blocks, block({ id: 'noise', canonical_repo_name: 'local/terminal' })] })],
});

/** Runs a poller whose output is kept in `state.current`. */
function runPoller() {
  const state = { current: INITIAL_POLLER_OUTPUT as LivePollerOutput, applied: 0 };
  const stop = startLivePoller((update: PollUpdate) => {
    state.current = update(state.current);
    state.applied++;
  });
  return { state, stop };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('livePoller', () => {
  it('starts the five calls together, in order, without waiting for answers', async () => {
    const bridge = installMockBridge({}, FIVE);
    const { stop } = runPoller();
    await settle();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(FIVE);
    expect(bridge.calls.every((c) => JSON.stringify(c.args) === '{}')).toBe(true);
    stop();
  });

  it('hands over the answers and shapes the sessions into today\u2019s data', async () => {
    installMockBridge({
      get_status: status,
      get_today_stats: stats,
      get_day_activity: runs,
      get_sessions_with_blocks: sessions('2024-03-05T15:00:00Z'),
      get_active_stream_summaries: [localStream({ stream_id: 'local', workspace_fingerprint: 'fp-1' })],
    });
    const { state, stop } = runPoller();
    expect(state.current.loading).toBe(true);
    await settle();
    const out = state.current;
    expect(out).toMatchObject({ status, stats, dayActivity: runs, loading: false });
    expect(out.todayActivity?.tracked_minutes_today).toBe(42);
    expect(out.todayActivity?.total_cost_usd).toBe(1.5);
    const blocks = out.todayActivity!.sessions![0].work_blocks!;
    expect(blocks.map((b) => b.id)).toEqual(['real']); // noise dropped
    expect(blocks[0].streams?.map((s) => s.stream_id)).toEqual(['local']); // local stream attached
    stop();
  });

  it('keeps today\u2019s data from the last answer with a generated_at', async () => {
    let generatedAt = '';
    let hours = 1;
    installMockBridge({
      get_status: status,
      get_today_stats: () => ({ ...stats, total_hours: hours }),
      get_day_activity: [],
      get_sessions_with_blocks: () => sessions(generatedAt),
      get_active_stream_summaries: [],
    });
    const { state, stop } = runPoller();
    await settle();
    expect(state.current.todayActivity).toBeNull(); // none before the first non-empty one
    expect(state.current.stats?.total_hours).toBe(1);

    generatedAt = '2024-03-05T15:00:00Z';
    await vi.advanceTimersByTimeAsync(5000);
    const first = state.current.todayActivity;
    expect(first?.generated_at).toBe('2024-03-05T15:00:00Z');

    generatedAt = '';
    hours = 2;
    await vi.advanceTimersByTimeAsync(5000);
    expect(state.current.todayActivity).toBe(first);
    expect(state.current.stats?.total_hours).toBe(2); // the other outputs still move
    stop();
  });

  it('logs a rejection, keeps every output and still ends loading', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let fail = false;
    installMockBridge({
      get_status: status,
      get_today_stats: () => (fail ? new Error('Sidecar gone') : stats),
      get_day_activity: runs,
      get_sessions_with_blocks: sessions('2024-03-05T15:00:00Z'),
      get_active_stream_summaries: [],
    });
    fail = true;
    const { state, stop } = runPoller();
    await settle();
    expect(state.current).toEqual({ ...INITIAL_POLLER_OUTPUT, loading: false });
    expect(error).toHaveBeenCalledWith('Failed to fetch sidecar state:', 'Sidecar gone');

    fail = false;
    await vi.advanceTimersByTimeAsync(5000);
    const good = state.current;
    expect(good.status).toEqual(status);

    fail = true;
    await vi.advanceTimersByTimeAsync(5000);
    expect(state.current).toBe(good); // nothing to redraw
    expect(error).toHaveBeenCalledTimes(2);
    stop();
  });

  it('starts a poll every 5000 ms while earlier ones hang, and applies them as they finish', async () => {
    const bridge = installMockBridge({}, FIVE);
    const { state, stop } = runPoller();
    await vi.advanceTimersByTimeAsync(10000);
    expect(bridge.pending('get_status')).toHaveLength(3);

    const answer = (poll: number, hours: number) => {
      bridge.pending('get_status')[poll].resolve(status);
      bridge.pending('get_today_stats')[poll].resolve({ total_hours: hours });
      bridge.pending('get_day_activity')[poll].resolve([]);
      bridge.pending('get_sessions_with_blocks')[poll].resolve(sessions(''));
      bridge.pending('get_active_stream_summaries')[poll].resolve([]);
    };
    answer(1, 2);
    await settle();
    expect(state.current.stats?.total_hours).toBe(2);
    answer(0, 1); // the older poll finishes last and wins
    await settle();
    expect(state.current.stats?.total_hours).toBe(1);
    stop();
  });

  it('stops polling when stopped; a poll under way then has no effect', async () => {
    const bridge = installMockBridge({}, FIVE);
    const { state, stop } = runPoller();
    await settle();
    stop();
    for (const cmd of FIVE) bridge.pending(cmd)[0].resolve(cmd === 'get_day_activity' ? [] : {});
    await vi.advanceTimersByTimeAsync(20000);
    expect(bridge.calls).toHaveLength(5);
    expect(state.applied).toBe(0);
  });
});

describe('useLivePoller', () => {
  function Probe() {
    const out = useLivePoller();
    return <p>{out.loading ? 'loading' : `running ${String(out.status?.running)}`}</p>;
  }

  it('polls while mounted and stops when unmounted', async () => {
    const bridge = installMockBridge({
      get_status: status,
      get_today_stats: stats,
      get_day_activity: [],
      get_sessions_with_blocks: sessions(''),
      get_active_stream_summaries: [],
    });
    const view = render(<Probe />);
    expect(screen.getByText('loading')).toBeInTheDocument();
    await act(() => settle());
    expect(screen.getByText('running true')).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(bridge.callsOf('get_status')).toHaveLength(2);
    view.unmount();
    await vi.advanceTimersByTimeAsync(15000);
    expect(bridge.callsOf('get_status')).toHaveLength(2);
  });
});
