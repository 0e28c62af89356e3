import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AccountBadge } from '../src/detail/AccountBadge';
import { DetailSidebar } from '../src/detail/DetailSidebar';
import { DetailWindow } from '../src/detail/DetailWindow';
import { HomePage } from '../src/detail/HomePage';
import { startPageFromHash } from '../src/detail/pages';
import type { SidecarStatus } from '../src/data/types';
import { block, session, stream } from './fixtures';
import { installMockBridge, type Reply } from './mockBridge';

const NOW = Date.parse('2024-03-05T16:00:00Z');

beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: NOW }));
afterEach(() => {
  vi.useRealTimers();
  window.location.hash = '';
});

const tracking = { running: true, authenticated: true, paused: false, active_runs: 0, error: null };
const noStats = { total_ticks: 0, total_hours: 0, current_session_hours: 0, session_count: 0, activity_breakdown: {} };
const today = (fields: Record<string, unknown> = {}) => ({
  generated_at: new Date(NOW - 60000).toISOString(),
  tracked_minutes_today: 0,
  sessions: [],
  ...fields,
});

function replies(fields: Record<string, Reply> = {}): Record<string, Reply> {
  return {
    get_status: tracking,
    get_today_stats: noStats,
    get_day_activity: [],
    get_sessions_with_blocks: { generated_at: '', sessions: [] },
    get_active_stream_summaries: [],
    check_auth: { authenticated: true, email: 'dev@example.com' },
    pause_tracking: null,
    resume_tracking: null,
    open_dashboard: null,
    ...fields,
  };
}

describe('startPageFromHash', () => {
  it.each([
    ['#/detail/sessions', 'sessions'],
    ['#/detail/connect', 'connect'],
    ['#/detail/settings', 'settings'],
    ['#/x/detail/connect/y', 'connect'],
    ['#/detail/sessions/detail/connect', 'sessions'],
    ['#/detailed', 'home'],
    ['#/detail', 'home'],
    ['', 'home'],
  ])('%j opens %s', (hash, page) => {
    expect(startPageFromHash(hash)).toBe(page);
  });
});

describe('DetailSidebar', () => {
  const base = { running: true, authenticated: true, paused: false, error: null };
  it.each<[string, SidecarStatus | null, string, string, string, string | null]>([
    ['tracking', base, 'Tracking', 'success', 'Click to pause', 'pause_tracking'],
    ['paused', { ...base, paused: true }, 'Paused', 'text-secondary', 'Click to resume', 'resume_tracking'],
    ['stopped', { ...base, running: false }, 'Stopped', 'text-secondary', 'Click to resume', null],
    ['signed out but running', { ...base, authenticated: false }, 'Sign in required', 'warning',
      'Sign in again to resume tracking', 'pause_tracking'],
    ['signed out, running and paused', { ...base, authenticated: false, paused: true }, 'Sign in required', 'warning',
      'Sign in again to resume tracking', 'resume_tracking'],
    ['an error while paused', { ...base, paused: true, error: 'Config unreadable' }, 'Needs attention', 'error',
      'Click to resume', 'resume_tracking'],
    ['no status yet', null, 'Sign in required', 'warning', 'Sign in again to resume tracking', null],
  ])('status button when %s', async (_, status, text, colour, tooltip, command) => {
    const bridge = installMockBridge(replies());
    render(<DetailSidebar activePage="home" onNavigate={() => undefined} status={status} />);
    const button = screen.getByRole('button', { name: text });
    expect(button).toHaveAttribute('title', tooltip);
    expect(screen.getByTestId('sidebar-status-dot').style.backgroundColor).toBe(`var(--${colour})`);
    await userEvent.click(button);
    const sent = bridge.calls.map((c) => c.cmd);
    expect(sent).toEqual(command ? [command] : []);
  });

  it('navigates, marks the current page and never marks the dashboard', async () => {
    // A rejected command is not shown (and must not escape as an unhandled rejection).
    const bridge = installMockBridge(replies({ open_dashboard: new Error('Failed to open dashboard: gone') }));
    const onNavigate = vi.fn();
    render(<DetailSidebar activePage="settings" onNavigate={onNavigate} status={tracking} />);
    for (const label of ['Home', 'Sessions', 'Connect']) await userEvent.click(screen.getByRole('button', { name: label }));
    expect(onNavigate.mock.calls.map((c) => c[0])).toEqual(['home', 'sessions', 'connect']);
    expect(screen.getByRole('button', { name: 'Settings' })).toHaveAttribute('aria-current', 'page');
    await userEvent.click(screen.getByRole('button', { name: 'Dashboard' }));
    expect(bridge.callsOf('open_dashboard')).toHaveLength(1);
    expect(onNavigate).toHaveBeenCalledTimes(3);
    expect(screen.getByRole('button', { name: 'Dashboard' })).not.toHaveAttribute('aria-current');
  });

  it('collapses to icons only, without status or error text', async () => {
    installMockBridge(replies());
    render(
      <DetailSidebar activePage="home" onNavigate={() => undefined} status={{ ...tracking, error: 'Config unreadable' }} />,
    );
    expect(screen.getByText('Config unreadable')).toBeInTheDocument();
    const toggle = screen.getByRole('button', { name: 'Collapse' });
    expect(toggle).toHaveAttribute('title', 'Collapse sidebar');
    await userEvent.click(toggle);
    const sidebar = screen.getByTestId('detail-sidebar');
    expect(sidebar).toHaveClass('w-16');
    expect(within(sidebar).queryByText('Ferrowatch')).toBeNull();
    expect(within(sidebar).queryByText('Needs attention')).toBeNull();
    expect(within(sidebar).queryByText('Config unreadable')).toBeNull();
    expect(within(sidebar).queryByText('Home')).toBeNull();
    expect(screen.getByRole('button', { name: 'Home' })).not.toHaveAttribute('title');
    expect(toggle).toHaveAttribute('title', 'Expand sidebar');
  });
});

describe('AccountBadge', () => {
  it.each<[string, Reply, string | null]>([
    ['signed in', { authenticated: true, email: 'élan@example.com' }, 'É'],
    ['signed in with an empty e-mail', { authenticated: true, email: '' }, null],
    ['signed out', { authenticated: false, email: 'dev@example.com' }, null],
    ['a rejected check', new Error('No home directory'), null],
  ])('%s', async (_, answer, initial) => {
    const bridge = installMockBridge(replies({ check_auth: answer }));
    const { container } = render(<AccountBadge />);
    await waitFor(() => expect(bridge.callsOf('check_auth')).toHaveLength(1));
    await act(async () => undefined);
    if (initial === null) expect(container).toBeEmptyDOMElement();
    else expect(screen.getByText(initial)).toBeInTheDocument();
  });
});

async function renderHome(fields: Record<string, Reply>) {
  installMockBridge(replies(fields));
  render(<HomePage />);
  await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
}

const chip = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
const card = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

describe('HomePage', () => {
  it('falls back to the stats without today\'s data', async () => {
    await renderHome({ get_today_stats: { ...noStats, total_hours: 1.5, session_count: 3 } });
    expect(chip('Dev Time')).toBe('1h 30m');
    expect(chip('Tokens')).toBe('0');
    expect(chip('Cost')).toBe('—');
    expect(chip('Lines')).toBe('0');
    expect(card('Leverage')).toBe('—');
    expect(card('Sessions')).toBe('3');
    expect(screen.queryByTestId('featured-block')).toBeNull();
  });

  it('sums today\'s sessions and blocks', async () => {
    const blocks = [
      block({ id: 'b1', tokens_input: 1200, tokens_output: 300, lines_added: 10, lines_deleted: 2 }),
      block({ id: 'b2', tokens_input: null, lines_added: 5 }),
    ];
    await renderHome({
      get_sessions_with_blocks: today({
        total_cost_usd: 1.234,
        has_unpriced_usage: true,
        leverage_ratio: 2.25,
        sessions: [
          session({ id: 's1', auto_minutes: 50, work_blocks: blocks, started_at: '2024-03-05T15:00:00Z' }),
          session({ id: 's2', is_active: false, auto_minutes: null, started_at: '2024-03-05T14:00:00Z',
            ended_at: '2024-03-05T14:30:00Z' }),
        ],
      }),
      get_today_stats: { ...noStats, total_hours: 9, session_count: 7 },
    });
    expect(chip('Dev Time')).toBe('50m');
    expect(chip('Tokens')).toBe('1.5k');
    expect(chip('Cost')).toBe('~$1.23');
    expect(screen.getByText('Cost').parentElement).toHaveAttribute(
      'title',
      'Estimated model spend today. ~ means some usage had no captured/priced model.',
    );
    expect(chip('Lines')).toBe('17');
    expect(card('Leverage')).toBe('2.3x');
    expect(card('Session Time')).toBe('1h 30m');
    expect(card('Sessions')).toBe('2');
  });

  it('reads "<1m" of dev time when no session has automatic minutes', async () => {
    await renderHome({
      get_sessions_with_blocks: today({ sessions: [session({ auto_minutes: null })] }),
      get_today_stats: { ...noStats, total_hours: 2 },
    });
    expect(chip('Dev Time')).toBe('<1m');
  });

  it.each([
    ['tracking', tracking, 'Tracking', null],
    ['paused', { ...tracking, paused: true }, 'Paused', null],
    ['stopped', { ...tracking, running: false }, 'Paused', null],
    ['signed out', { ...tracking, authenticated: false }, 'Needs attention',
      'The desktop sidecar is running without valid auth. Reconnect from the login flow if tracking does not resume on its own.'],
    ['an error', { ...tracking, error: 'Config unreadable' }, 'Needs attention', 'Config unreadable'],
  ])('pill and banner when %s', async (_, status, pill, banner) => {
    await renderHome({ get_status: status });
    expect(screen.getByText(pill)).toBeInTheDocument();
    const alert = screen.queryByRole('alert');
    if (banner === null) expect(alert).toBeNull();
    else expect(within(alert!).getByText(banner)).toBeInTheDocument();
  });

  it('shows "Paused" before the first successful poll', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await renderHome({ get_status: new Error('Sidecar not running') });
    expect(screen.getByText('Paused')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  const streams = (status: string, n: number) =>
    Array.from({ length: n }, (_, i) => stream({ stream_id: `${status}${i}`, label: `${status} ${i}`, status }));

  it.each([
    ['five active streams', [...streams('idle', 2), ...streams('active', 5)], '5 active streams', 3],
    ['four idle streams', streams('idle', 4), '2 idle streams', 2],
    ['one active stream', [...streams('active', 1), ...streams('idle', 3)], '1 active stream', 1],
    ['ended streams only', streams('ended', 2), null, 0],
  ])('the featured block with %s', async (_, list, summary, chips) => {
    const blocks = [block({ id: 'b1', streams: list.slice(0, 1) }), block({ id: 'b2', streams: list.slice(1) })];
    await renderHome({ get_sessions_with_blocks: today({ sessions: [session({ work_blocks: blocks })] }) });
    const featured = screen.getByTestId('featured-block');
    if (summary) expect(within(featured).getByText(summary)).toBeInTheDocument();
    else expect(within(featured).queryByText(/stream/)).toBeNull();
    expect(within(featured).queryAllByText(/ tokens$/)).toHaveLength(chips);
    expect(within(featured).getByText('Active')).toBeInTheDocument();
  });

  it('features the active session\'s first block and shows only its streams', async () => {
    await renderHome({
      get_sessions_with_blocks: today({
        sessions: [
          session({ id: 'earlier', is_active: false, work_blocks: [
            block({ id: 'b0', canonical_repo_name: 'acme/web', streams: streams('active', 4) }),
          ] }),
          session({ id: 'now', work_blocks: [
            block({ id: 'b1', canonical_repo_name: 'acme/api', streams: null }),
            block({ id: 'b2', canonical_repo_name: 'acme/billing', streams: [
              stream({ stream_id: 'x', label: 'Fix login', status: 'active', tokens_input: 1500, tokens_output: 500 }),
            ] }),
          ] }),
        ],
      }),
    });
    const featured = screen.getByTestId('featured-block');
    expect(within(featured).getByText('api')).toBeInTheDocument();
    expect(within(featured).getByText('1 active stream')).toBeInTheDocument();
    expect(within(featured).getByText('Claude Code Fix login')).toBeInTheDocument();
    expect(within(featured).getByText('2.0k tokens')).toBeInTheDocument();
  });

  it('features the first block of all sessions when none is active', async () => {
    const first = block({ id: 'b1', canonical_repo_name: 'acme/api', project_display_name: 'Acme Platform',
      tool: 'claude-code', lines_added: 160, lines_deleted: 8, estimated_cost_usd: 0.5, has_unpriced_usage: false });
    await renderHome({
      get_sessions_with_blocks: today({
        sessions: [
          session({ id: 's1', is_active: false, work_blocks: [first, block({ id: 'b2', canonical_repo_name: 'acme/web' })] }),
        ],
      }),
    });
    const featured = screen.getByTestId('featured-block');
    expect(within(featured).getByText('api')).toBeInTheDocument();
    expect(within(featured).getByText('Mapped to Acme Platform')).toBeInTheDocument();
    expect(within(featured).getByText('Claude Code')).toBeInTheDocument();
    expect(within(featured).getByText('$0.50')).toBeInTheDocument();
    expect(featured.textContent).toContain('+160 / -8');
    expect(within(featured).queryByText('Active')).toBeNull();
  });
});

describe('DetailWindow', () => {
  it('opens on the page of the hash, switches pages without touching the hash and marks the body', async () => {
    window.location.hash = '#/detail/connect';
    installMockBridge(replies());
    const view = render(<DetailWindow />);
    expect(document.body).toHaveClass('detail-window');
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Connect');
    await userEvent.click(screen.getByRole('button', { name: 'Home' }));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Home');
    expect(window.location.hash).toBe('#/detail/connect');
    expect(await screen.findByText('dev@example.com')).toBeInTheDocument();
    view.unmount();
    expect(document.body).not.toHaveClass('detail-window');
  });
});
