import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SessionWithBlocks } from '../src/data/types';
import { SessionsPage } from '../src/sessions/SessionsPage';
import { block, session, stream } from './fixtures';
import { installMockBridge, type Reply } from './mockBridge';

// 1:00 PM in New York, the tests' time zone.
const NOW = Date.parse('2024-03-05T13:00:00-05:00');
const local = (hhmm: string) => `2024-03-05T${hhmm}:00-05:00`;

beforeEach(() => vi.useFakeTimers({ now: NOW }));
afterEach(() => vi.useRealTimers());

const today = (sessions: SessionWithBlocks[]) => ({
  generated_at: '2024-03-05T17:59:00Z',
  tracked_minutes_today: 0,
  sessions,
});

/** Lets the poll under way finish and the page redraw. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function renderPage(sessionsReply: Reply, deferred: string[] = []) {
  const bridge = installMockBridge(
    {
      get_status: { running: true, authenticated: true, paused: false, active_runs: 0, error: null },
      get_today_stats: { total_hours: 0, session_count: 0, activity_breakdown: {} },
      get_day_activity: [],
      get_sessions_with_blocks: sessionsReply,
      get_active_stream_summaries: [],
    },
    deferred,
  );
  const view = render(<SessionsPage />);
  await settle();
  return { bridge, view };
}

const cards = () => screen.getAllByTestId('session-card');
const head = (row: HTMLElement) => within(row).getAllByRole('button')[0];
const click = (row: HTMLElement) => fireEvent.click(head(row));
const isOpen = (row: HTMLElement) => head(row).getAttribute('aria-expanded') === 'true';

describe('SessionsPage states', () => {
  it('shows the loading box until the first poll has finished', async () => {
    await renderPage(today([]), ['get_status']);
    expect(screen.getByText("Loading today's sessions...")).toBeInTheDocument();
  });

  it.each([
    ['no today\u2019s data yet', { generated_at: '', sessions: [session()] }, "Loading today's sessions..."],
    ['no sessions', today([]), 'No sessions yet today'],
  ])('with %s it shows its box', async (_, reply, text) => {
    await renderPage(reply);
    expect(screen.getByText(text as string)).toBeInTheDocument();
    expect(screen.queryAllByTestId('session-card')).toEqual([]);
  });
});

describe('SessionCard', () => {
  it('puts an active session of 9:00 before an inactive one of 11:00 and ends an open one at "Now"', async () => {
    await renderPage(
      today([
        session({ id: 'old', is_active: false, started_at: local('11:00'), ended_at: local('11:30'), work_blocks: [block({ auto_minutes: 12 })] }),
        session({ id: 'cur', is_active: true, started_at: local('09:00'), ended_at: null }),
      ]),
    );
    const [current, old] = cards();
    expect(within(current).getByText('Current Session')).toBeInTheDocument();
    expect(within(current).getByText('Active Now')).toBeInTheDocument();
    expect(within(current).getByText('Active')).toBeInTheDocument();
    expect(within(current).getByTestId('session-range')).toHaveTextContent('9:00 AM - Now');
    expect(within(current).getByTitle(/^Session Time:/)).toHaveTextContent('4h');
    expect(within(current).getByTestId('session-dot').style.backgroundColor).toBe('var(--success)');

    expect(within(old).getByText('Session')).toBeInTheDocument();
    expect(within(old).queryByText('Active Now')).toBeNull();
    expect(within(old).queryByText('Active')).toBeNull();
    expect(within(old).getByTestId('session-range')).toHaveTextContent('11:00 AM - 11:30 AM');
    expect(within(old).getByTitle(/^Session Time:/)).toHaveTextContent('30m');
    expect(within(old).getByTitle(/^Dev Time:/)).toHaveTextContent('12m');
    expect(within(old).getByTestId('session-dot').style.backgroundColor).toBe('var(--text-secondary)');

    // Only the first card starts expanded.
    expect([isOpen(current), isOpen(old)]).toEqual([true, false]);
    expect(within(current).getByText('No work blocks in this session')).toBeInTheDocument();
  });

  it.each([
    [
      'one of each',
      [block({ project_id: 'p', streams: [stream({ status: 'idle' })] })],
      ['1 project', '1 work block', '1 stream'],
    ],
    [
      'none',
      [],
      ['0 projects', '0 work blocks', '0 streams'],
    ],
    [
      'two blocks of one project in two repositories',
      [
        block({ id: 'a', project_id: 'p', canonical_repo_name: 'acme/api', streams: [stream({ stream_id: 'x' })] }),
        block({ id: 'b', project_id: 'p', canonical_repo_name: 'acme/web', streams: [stream({ stream_id: 'y', status: 'idle' })] }),
      ],
      ['1 project', '2 work blocks', '2 streams', '1 active'],
    ],
  ])('counts %s', async (_, blocks, counts) => {
    await renderPage(today([session({ work_blocks: blocks })]));
    const parts = [...screen.getByTestId('session-counts').children].map((el) => el.textContent);
    expect(parts).toEqual(counts);
  });

  it('lists the projects under a header with their count', async () => {
    await renderPage(
      today([
        session({
          work_blocks: [
            block({ id: 'a', project_id: 'p', project_display_name: 'Acme', canonical_repo_name: 'acme/api' }),
            block({ id: 'b', project_id: 'p', canonical_repo_name: 'acme/web' }),
            block({ id: 'c', project_display_name: 'Side', workspace_fingerprint: 'fp' }),
          ],
        }),
      ]),
    );
    expect(screen.getByText('Projects')).toBeInTheDocument();
    expect(screen.getByText('2 visible')).toBeInTheDocument();
    const rows = screen.getAllByTestId('project-row');
    expect(within(rows[0]).getByText('Acme')).toBeInTheDocument();
    expect(within(rows[0]).getByText('2 repos')).toBeInTheDocument();
    expect(within(rows[1]).getByText('Side')).toBeInTheDocument();
    expect(within(rows[1]).queryByText(/repos$/)).toBeNull();
  });
});

describe('ProjectRow and BlockRow', () => {
  const busy = block({
    id: 'busy',
    project_id: 'p',
    canonical_repo_name: 'acme/api',
    streams: [
      stream({ stream_id: 'done', status: 'completed', label: 'Old run', started_at: '2024-03-05T15:00:00Z' }),
      stream({ stream_id: 'child', status: 'active', parent_stream_id: 'root', label: 'Child task', started_at: '2024-03-05T14:30:00Z' }),
      stream({ stream_id: 'idle', status: 'idle', label: 'Waiting', started_at: '2024-03-05T14:00:00Z' }),
      stream({ stream_id: 'root', status: 'active', label: 'Main task', started_at: '2024-03-05T14:45:00Z' }),
    ],
  });
  const bare = block({ id: 'bare', project_id: 'p', canonical_repo_name: 'acme/api', effective_started_at: '2024-03-05T16:00:00Z' });

  const labels = () =>
    screen.getAllByTestId('stream-row').map((row) => within(row).getByText(/^Claude Code /).textContent);
  const statuses = () =>
    screen.getAllByTestId('stream-row').map((row) => within(row).queryByText(/^(Active|Idle)$/)?.textContent ?? null);

  it('opens the first group of an active session and its first block when streams are active', async () => {
    await renderPage(today([session({ work_blocks: [bare, busy] })]));
    const [row] = screen.getAllByTestId('project-row');
    expect(isOpen(row)).toBe(true);
    expect(within(row).getByTestId('project-colour').style.backgroundColor).toBe('var(--success)');
    const [first, second] = screen.getAllByTestId('block-row');
    expect(within(first).getByText('4 streams')).toBeInTheDocument();
    expect(isOpen(first)).toBe(true);
    expect(labels()).toEqual(['Claude Code Main task', 'Claude Code Child task', 'Claude Code Waiting', 'Claude Code Old run']);
    expect(statuses()).toEqual(['Active', 'Active', 'Idle', null]);
    expect(screen.getAllByTestId('stream-row').map((r) => r.className.includes('ml-3'))).toEqual([false, true, false, false]);
    expect(screen.getAllByTestId('tree-line').map((line) => line.className.includes('h-1/2'))).toEqual([false, false, false, true]);
    expect(within(second).getByText('0 streams')).toBeInTheDocument();
  });

  it('keeps the groups and blocks of an inactive session closed', async () => {
    await renderPage(today([session({ is_active: false, ended_at: local('12:00'), work_blocks: [busy] })]));
    const [row] = screen.getAllByTestId('project-row');
    expect(isOpen(row)).toBe(false);
    expect(screen.queryAllByTestId('block-row')).toEqual([]);
    click(row);
    // Opened by hand, the block still starts open: its group has active streams.
    expect(isOpen(screen.getByTestId('block-row'))).toBe(true);
  });

  it('shows a dot for a block without streams and ignores clicks on it', async () => {
    await renderPage(today([session({ work_blocks: [bare] })]));
    const row = screen.getByTestId('block-row');
    expect(within(row).getByTestId('block-dot')).toBeInTheDocument();
    expect(within(row).queryByTestId('chevron')).toBeNull();
    click(row);
    click(row);
    expect(head(row)).not.toHaveAttribute('aria-expanded');
    expect(screen.queryAllByTestId('stream-row')).toEqual([]);
    expect(row.className).toContain('border-transparent');
  });

  it('shows a block\u2019s figures and a stream\u2019s details', async () => {
    await renderPage(
      today([
        session({
          work_blocks: [
            block({
              tool: 'claude-code',
              project_id: 'p',
              project_display_name: 'Acme',
              canonical_repo_name: 'acme/api',
              effective_started_at: local('09:15'),
              effective_ended_at: local('10:05'),
              effective_minutes: 50,
              auto_minutes: 42,
              lines_added: 12,
              lines_deleted: 3,
              tokens_input: 1000,
              tokens_output: 250,
              estimated_cost_usd: 0.125,
              has_unpriced_usage: true,
              streams: [
                stream({
                  agent_id: 'abcdef123',
                  started_at: local('09:20'),
                  ended_at: local('09:50'),
                  tokens_input: 900,
                  tokens_output: null,
                  work_signature: { plan_count: 1 },
                }),
              ],
            }),
          ],
        }),
      ]),
    );
    const row = screen.getByTestId('block-row');
    const inRow = within(head(row));
    expect(inRow.getByText('api')).toBeInTheDocument();
    expect(inRow.getByText('Mapped to Acme')).toBeInTheDocument();
    expect(inRow.getByText('Claude Code')).toBeInTheDocument();
    expect(inRow.getByText('9:15 AM - 10:05 AM')).toBeInTheDocument();
    expect(inRow.getByText('42m active')).toBeInTheDocument();
    expect(inRow.getByText('1 stream')).toBeInTheDocument();
    expect(inRow.getByText('1 active')).toBeInTheDocument();
    expect(inRow.getByText('1.3k tokens')).toBeInTheDocument();
    expect(inRow.getByText('~$0.13')).toBeInTheDocument();
    expect(inRow.getByText('50m')).toBeInTheDocument();
    expect(inRow.getByText('+12')).toBeInTheDocument();
    expect(inRow.getByText('-3')).toBeInTheDocument();

    const streamRow = within(screen.getByTestId('stream-row'));
    expect(streamRow.getByText('Claude Code abcdef')).toBeInTheDocument();
    expect(streamRow.getByText('agent abcdef')).toBeInTheDocument();
    expect(streamRow.getByText('9:20 AM - 9:50 AM')).toBeInTheDocument();
    expect(streamRow.getByText('30m')).toBeInTheDocument();
    expect(streamRow.getByText('1 plan')).toBeInTheDocument();
    expect(streamRow.getByText('900 tokens')).toBeInTheDocument();
  });

  it('leaves out the mapped name when it is the label, and zero lines, tokens and cost', async () => {
    await renderPage(
      today([
        session({
          work_blocks: [
            block({ project_display_name: 'api', canonical_repo_name: 'acme/api', streams: [stream({ status: 'idle', work_signature: { plan_count: 2 } })] }),
          ],
        }),
      ]),
    );
    const row = screen.getByTestId('block-row');
    click(row);
    expect(within(row).queryByText(/^Mapped to/)).toBeNull();
    expect(within(row).queryByText(/tokens$/)).toBeNull();
    expect(within(row).queryByText(/\$/)).toBeNull();
    expect(within(row).queryByText(/^\+/)).toBeNull();
    expect(within(row).queryByText(/^\d+ active$/)).toBeNull();
    expect(within(row).getByText('2 plans')).toBeInTheDocument();
  });
});

describe('expanded state across polls', () => {
  it('keeps every row as the user left it while the rows stay', async () => {
    let minutes = 10;
    const reply = () =>
      today([
        session({
          id: 'cur',
          started_at: local('12:00'),
          work_blocks: [
            block({ id: 'b1', project_id: 'p1', streams: [stream({ stream_id: 'x', status: 'active' })] }),
            block({ id: 'b3', project_id: 'p3', auto_minutes: minutes, streams: [stream({ stream_id: 'y', status: 'idle' })] }),
          ],
        }),
        // Arrives with the second answer and sorts between the other two.
        ...(minutes > 10
          ? [session({ id: 'newer', is_active: false, started_at: local('10:00'), ended_at: local('10:30') })]
          : []),
        session({ id: 'old', is_active: false, started_at: local('08:00'), ended_at: local('09:00'), work_blocks: [block({ id: 'b2', project_id: 'p2' })] }),
      ]);
    const { bridge } = await renderPage(reply);
    const [current, old] = cards();
    const [p1, p3] = within(current).getAllByTestId('project-row');
    expect([isOpen(p1), isOpen(p3)]).toEqual([true, false]);
    click(p1); // closes the group that started open
    click(p3); // opens one that started closed
    click(within(p3).getByTestId('block-row')); // and its block
    click(old);

    minutes = 75;
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(bridge.callsOf('get_sessions_with_blocks')).toHaveLength(2);

    const [current2, newer, old2] = cards();
    expect(within(current2).getByTitle(/^Dev Time:/)).toHaveTextContent('1h 40m'); // the new answer is drawn
    expect(within(newer).getByTestId('session-range')).toHaveTextContent('10:00 AM - 10:30 AM');
    expect([isOpen(current2), isOpen(newer), isOpen(old2)]).toEqual([true, false, true]);
    const [p1b, p3b] = within(current2).getAllByTestId('project-row');
    expect([isOpen(p1b), isOpen(p3b)]).toEqual([false, true]);
    expect(isOpen(within(p3b).getByTestId('block-row'))).toBe(true);
    expect(within(p3b).getAllByTestId('stream-row')).toHaveLength(1);
  });
});
