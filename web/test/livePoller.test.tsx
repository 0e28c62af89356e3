import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  INITIAL_POLLER_OUTPUT,
  type LivePollerOutput,
  type PollUpdate,
  startLivePoller,
  useLivePoller,
} from '../src/data/livePoller';
import { invokeReply } from '../src/bridge';
import { keepEqual } from '../src/data/keepEqual';
import { block, localStream, session, stream } from './fixtures';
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

  it('reads an answer again only when its text changed', async () => {
    let generatedAt = '2024-03-05T15:00:00Z';
    installMockBridge({
      get_status: status,
      get_today_stats: stats,
      get_day_activity: runs,
      get_sessions_with_blocks: () => sessions(generatedAt),
      get_active_stream_summaries: [localStream({ workspace_fingerprint: 'fp-1' })],
    });
    const parse = vi.spyOn(JSON, 'parse');
    const { state, stop } = runPoller();
    await settle();
    expect(parse).toHaveBeenCalledTimes(5);
    const first = state.current;

    await vi.advanceTimersByTimeAsync(5000);
    expect(parse).toHaveBeenCalledTimes(5);
    expect(state.current.todayActivity).toBe(first.todayActivity);

    generatedAt = '2024-03-05T15:00:05Z';
    await vi.advanceTimersByTimeAsync(5000);
    expect(parse).toHaveBeenCalledTimes(6); // the sessions answer alone
    expect(state.current.todayActivity?.generated_at).toBe(generatedAt);
    expect(state.current.todayActivity?.sessions).toBe(first.todayActivity?.sessions);
    stop();
  });

  it('for a view of the status alone makes the same five calls and fills status and loading only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let fail = false;
    const bridge = installMockBridge({
      get_status: status,
      get_today_stats: stats,
      get_day_activity: runs,
      get_sessions_with_blocks: () => (fail ? new Error('Sidecar gone') : sessions('2024-03-05T15:00:00Z')),
      get_active_stream_summaries: [],
    });
    const state = { current: INITIAL_POLLER_OUTPUT as LivePollerOutput };
    const stop = startLivePoller((update) => (state.current = update(state.current)), invokeReply, 'status');
    await settle();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(FIVE);
    expect(state.current).toEqual({ ...INITIAL_POLLER_OUTPUT, status, loading: false });
    fail = true; // a rejection of another call still fails the poll
    const before = state.current;
    await vi.advanceTimersByTimeAsync(5000);
    expect(state.current).toBe(before);
    expect(error).toHaveBeenCalledWith('Failed to fetch sidecar state:', 'Sidecar gone');
    stop();
  });

  it('takes an answer that is no JSON text as a failed poll', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    window.webkit = {
      messageHandlers: { ferrowatch: { postMessage: async ({ cmd }) => (cmd === 'get_day_activity' ? '[{' : '{}') } },
    };
    const { state, stop } = runPoller();
    await settle();
    expect(state.current).toEqual({ ...INITIAL_POLLER_OUTPUT, loading: false });
    expect(error).toHaveBeenCalledWith('Failed to fetch sidecar state:', 'Invalid command result');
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

describe('livePoller between polls', () => {
  type Today = ReturnType<typeof day>;
  const day = () => ({
    generated_at: '2024-03-05T15:00:00Z',
    tracked_minutes_today: 42,
    sessions: [
      session({
        id: 'now',
        work_blocks: [
          block({ id: 'b1', canonical_repo_name: 'acme/api', streams: [stream({ stream_id: 'x' }), stream({ stream_id: 'y' })] }),
          block({ id: 'b2', canonical_repo_name: 'acme/web' }),
        ],
      }),
      session({ id: 'morning', is_active: false, work_blocks: [block({ id: 'b0', canonical_repo_name: 'acme/docs' })] }),
    ],
  });
  const blocksOf = (t: Today | null, s: number) => t!.sessions[s].work_blocks!;

  // What each case changes in the second answer, and which parts of today's
  // data must then be the very values of the first poll.
  it.each<[string, (t: Today) => void, string[], string[]]>([
    ['nothing changed', () => undefined, ['today', 'sessions', 'now', 'morning', 'b1', 'b2', 'x'], []],
    [
      'one block changed',
      (t) => {
        t.sessions[0].work_blocks![1].auto_minutes = 26;
      },
      ['morning', 'b1', 'x'],
      ['today', 'sessions', 'now', 'b2'],
    ],
    [
      'a stream of a block changed',
      (t) => {
        t.sessions[0].work_blocks![0].streams![1].status = 'idle';
      },
      ['morning', 'b2', 'x'],
      ['today', 'sessions', 'now', 'b1'],
    ],
    [
      'a session added before the others',
      (t) => {
        t.sessions.unshift(session({ id: 'new', is_active: false }));
      },
      ['now', 'morning', 'b1', 'b2', 'x'],
      ['today', 'sessions'],
    ],
    [
      'generated_at only',
      (t) => {
        t.generated_at = '2024-03-05T15:00:05Z';
      },
      ['sessions', 'now', 'morning', 'b1', 'b2', 'x'],
      ['today'],
    ],
  ])('%s: keeps what the answer repeats', async (_, change, kept, replaced) => {
    let answer: Today = day();
    installMockBridge({
      get_status: status,
      get_today_stats: stats,
      get_day_activity: runs,
      get_sessions_with_blocks: () => answer,
      get_active_stream_summaries: [],
    });
    const { state, stop } = runPoller();
    await settle();
    const first = state.current;
    answer = day();
    change(answer);
    await vi.advanceTimersByTimeAsync(5000);
    const second = state.current;
    stop();

    const shift = second.todayActivity!.sessions!.length - first.todayActivity!.sessions!.length;
    const parts = (out: typeof first, s: number): Record<string, unknown> => ({
      today: out.todayActivity,
      sessions: out.todayActivity?.sessions,
      now: out.todayActivity?.sessions?.[s],
      morning: out.todayActivity?.sessions?.[s + 1],
      b1: blocksOf(out.todayActivity as Today, s)[0],
      b2: blocksOf(out.todayActivity as Today, s)[1],
      x: blocksOf(out.todayActivity as Today, s)[0].streams![0],
    });
    const before = parts(first, 0);
    const after = parts(second, shift);
    for (const part of kept) expect(after[part], part).toBe(before[part]);
    for (const part of replaced) expect(after[part], part).not.toBe(before[part]);
    // Whatever was kept, the output equals the new answer, and the record is
    // new so that the view draws again after every successful poll.
    expect(second.todayActivity).toEqual(answer);
    expect(second).not.toBe(first);
    expect([second.status, second.stats, second.dayActivity]).toEqual([first.status, first.stats, first.dayActivity]);
    expect(second.status).toBe(first.status);
    expect(second.stats).toBe(first.stats);
    expect(second.dayActivity).toBe(first.dayActivity);
  });
});

describe('keepEqual', () => {
  const parse = (text: string) => JSON.parse(text) as unknown;
  it.each<[string, string, string, (last: any, kept: any) => boolean]>([
    ['an equal answer is the last value', '{"a":[1,{"b":2}]}', '{"a":[1,{"b":2}]}', (last, kept) => kept === last],
    // The activity mix is drawn in key order: a new order is a new value.
    ['the same members in a new order', '{"x":1,"y":2}', '{"y":2,"x":1}', (last, kept) => kept !== last && Object.keys(kept).join() === 'y,x'],
    ['items without ids matched by place', '[{"n":1},{"n":2}]', '[{"n":1},{"n":3}]', (last, kept) => kept[0] === last[0] && kept[1] !== last[1]],
    ['an item whose id moved', '[{"id":"a"},{"id":"b"}]', '[{"id":"b"},{"id":"a"}]', (last, kept) => kept[0] === last[1] && kept[1] === last[0]],
    ['a "__proto__" member stays a member', '{"__proto__":{"p":1},"q":1}', '{"__proto__":{"p":1},"q":2}', (last, kept) => Object.getPrototypeOf(kept) === Object.prototype && kept.__proto__ === last.__proto__],
    ['a number becomes a text', '{"n":1212}', '{"n":"1212"}', (_, kept) => kept.n === '1212'],
  ])('%s', (_, lastText, nextText, holds) => {
    const last = parse(lastText);
    const next = parse(nextText);
    const kept = keepEqual(last, next);
    expect(kept).toEqual(next);
    expect(JSON.stringify(kept)).toBe(JSON.stringify(next));
    expect(holds(last, kept)).toBe(true);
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
