// A local stream summary given to several stream-less blocks of its workspace
// is one stream: every count and list of streams on the pages has it once.

import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HomePage } from '../src/detail/HomePage';
import { SessionsPage } from '../src/sessions/SessionsPage';
import { block, localStream, session } from './fixtures';
import { installMockBridge } from './mockBridge';

const NOW = Date.parse('2024-03-05T16:00:00Z');

beforeEach(() => vi.useFakeTimers({ now: NOW }));
afterEach(() => vi.useRealTimers());

/**
 * The active session: three blocks of workspace fp-1 in project p1 and one of
 * fp-2 in p2, none with streams of its own; fp-1 has an active and an idle
 * local stream, fp-2 an active one.
 */
function poll() {
  const local = (id: string, fp: string, fields = {}) =>
    block({ id, canonical_repo_name: 'local/api', workspace_fingerprint: fp, project_id: fp === 'fp-1' ? 'p1' : 'p2',
      project_display_name: fp === 'fp-1' ? 'Api' : 'Tools', ...fields });
  installMockBridge({
    get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
    get_today_stats: { total_hours: 1, session_count: 1, activity_breakdown: {} },
    get_day_activity: [],
    get_sessions_with_blocks: {
      generated_at: new Date(NOW - 30000).toISOString(),
      tracked_minutes_today: 60,
      sessions: [session({ id: 'now', work_blocks: [local('b1', 'fp-1'), local('b2', 'fp-1'), local('b3', 'fp-1'), local('b4', 'fp-2')] })],
    },
    get_active_stream_summaries: [
      localStream({ stream_id: 'ls-1', workspace_fingerprint: 'fp-1', label: 'Fix login', status: 'active' }),
      localStream({ stream_id: 'ls-2', workspace_fingerprint: 'fp-1', label: 'Write docs', status: 'idle' }),
      localStream({ stream_id: 'ls-3', workspace_fingerprint: 'fp-2', label: 'Run tests', status: 'active' }),
    ],
    check_auth: { authenticated: false },
  });
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const counts = (row: HTMLElement) => within(row).getAllByRole('button')[0].textContent;

describe('a local stream attached to several blocks', () => {
  it('is counted and shown once on Home', async () => {
    poll();
    render(<HomePage />);
    await settle();
    const featured = screen.getByTestId('featured-block');
    expect(within(featured).getByText('2 active streams')).toBeInTheDocument();
    expect(within(featured).getAllByTestId('stream-chip').map((chip) => chip.textContent)).toEqual([
      expect.stringContaining('Fix login'),
      expect.stringContaining('Run tests'),
    ]);
  });

  it.each([
    // what, its row, the counts it shows
    ['the session', () => screen.getByTestId('session-card'), ['2 projects', '4 work blocks', '3 streams', '2 active']],
    ['project Api', () => screen.getAllByTestId('project-row')[0], ['Api', '3 work blocks', '2 streams', '1 active']],
    ['project Tools', () => screen.getAllByTestId('project-row')[1], ['Tools', '1 work block', '1 stream', '1 active']],
    // A block lists the streams it was given.
    ['block b1', () => screen.getAllByTestId('block-row')[0], ['2 streams', '1 active']],
  ] as const)('is counted once in the Sessions page\u2019s row of %s', async (_, row, texts) => {
    poll();
    render(<SessionsPage />);
    await settle();
    for (const button of screen.getAllByRole('button', { expanded: false })) fireEvent.click(button);
    for (const text of texts) expect(counts(row())).toContain(text);
  });
});
