// The popup's page stays loaded and polled while its window is hidden: what
// nobody sees is not drawn on each poll, and the page is drawn with the latest
// answers as soon as it can be seen.

import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { barStyle } from '../src/activity/layout';
import type { SessionsWithBlocksResponse } from '../src/data/types';
import { PopupView } from '../src/views/PopupView';
import { block, session } from './fixtures';
import { installMockBridge, type MockBridge } from './mockBridge';
import { layOut, useFakeResizeObserver } from './resizeObserver';

// Runs once for every drawing of a bar.
vi.mock('../src/activity/layout', async (original) => {
  const m = await original<typeof import('../src/activity/layout')>();
  return { ...m, barStyle: vi.fn(m.barStyle) };
});

const NOW = Date.parse('2024-03-05T16:00:00Z');
const at = (minutesAgo: number) => new Date(Date.now() - minutesAgo * 60000).toISOString();

/** Today with `count` blocks of 2 minutes, the last one ending a minute ago, made `ago` minutes before now. */
function day(count: number, ago = 0.5): SessionsWithBlocksResponse {
  const blocks = Array.from({ length: count }, (_, i) => {
    const end = 1 + 2 * (count - 1 - i);
    return block({ id: `b${i}`, effective_started_at: at(end + 2), effective_ended_at: at(end), canonical_repo_name: 'acme/api' });
  });
  return { generated_at: at(ago), sessions: [session({ id: 'now', started_at: at(2 * count + 1), work_blocks: blocks })] };
}

/** The sessions answer of each poll. */
let answer: () => SessionsWithBlocksResponse;
let bridge: MockBridge;
let visibility: DocumentVisibilityState = 'visible';

function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  act(() => void document.dispatchEvent(new Event('visibilitychange')));
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const poll = () => act(() => vi.advanceTimersByTimeAsync(5000));
const barsDrawn = () => {
  const n = vi.mocked(barStyle).mock.calls.length;
  vi.mocked(barStyle).mockClear();
  return n;
};

describe('a hidden popup', () => {
  useFakeResizeObserver();
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
    visibility = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    answer = () => day(3);
    bridge = installMockBridge({
      get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
      get_today_stats: { total_hours: 1, session_count: 1, activity_breakdown: { coding: 3 } },
      get_day_activity: [],
      get_sessions_with_blocks: () => answer(),
      get_active_stream_summaries: [],
      'event:listen': null,
      'event:unlisten': null,
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const frozen = (today: SessionsWithBlocksResponse) => () => today;
  it.each<[string, () => () => SessionsWithBlocksResponse, number, string]>([
    // A block more, fresh at each poll: shown, every bar is there.
    ['a block came', () => () => day(4), 4, 'Synced'],
    // One answer that ages past five minutes while hidden: shown, it is no longer synced.
    ['the answer aged', () => frozen(day(3)), 0, 'No activity yet today'],
  ])('polls on but draws no bars; shown, it draws the latest at once (%s)', async (_, next, bars, text) => {
    const draw = render(<PopupView />);
    await settle();
    layOut(328);
    expect(screen.getAllByTestId('timeline-bar')).toHaveLength(3);
    setVisibility('hidden');
    barsDrawn();
    const calls = bridge.calls.length;
    answer = next();
    for (let i = 0; i < 61; ++i) await poll();
    // The poller keeps its five commands every 5 s.
    expect(bridge.calls.length - calls).toBe(61 * 5);
    expect(barsDrawn()).toBe(0);
    expect(screen.getAllByTestId('timeline-bar')).toHaveLength(3);
    // Shown: drawn within the change of visibility itself, before any poll.
    setVisibility('visible');
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(draw.queryAllByTestId('timeline-bar')).toHaveLength(bars);
    if (bars > 0) expect(barsDrawn()).toBeGreaterThan(0);
  });
});
