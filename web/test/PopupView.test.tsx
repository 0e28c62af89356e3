import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { page } from '../src/popup/page';
import { BANNER_DEFAULT_TEXT } from '../src/popup/status';
import { PopupView } from '../src/views/PopupView';
import { block, session } from './fixtures';
import { installMockBridge, type Reply } from './mockBridge';

const NOW = Date.parse('2024-03-05T16:00:00Z');

beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: NOW }));
afterEach(() => vi.useRealTimers());

const tracking = { running: true, authenticated: true, paused: false, active_runs: 0, error: null };
const stats = { total_ticks: 0, total_hours: 1.25, current_session_hours: 0, session_count: 0, activity_breakdown: {} };

function replies(fields: Record<string, Reply> = {}): Record<string, Reply> {
  return {
    get_status: tracking,
    get_today_stats: stats,
    get_day_activity: [],
    get_sessions_with_blocks: { generated_at: '', sessions: [], tracked_minutes_today: 0 },
    get_active_stream_summaries: [],
    'event:listen': null,
    'event:unlisten': null,
    ...fields,
  };
}

async function renderPopup(fields: Record<string, Reply> = {}) {
  const bridge = installMockBridge(replies(fields));
  const view = render(<PopupView />);
  await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
  return { bridge, view };
}

const dotColour = () => screen.getByTestId('status-dot').style.backgroundColor;

describe('PopupView', () => {
  it('shows "Loading..." until the first poll has finished', async () => {
    installMockBridge(replies(), ['get_status']);
    render(<PopupView />);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    expect(screen.queryByText('Ferrowatch')).toBeNull();
  });

  it('shows every empty state after a failed first poll', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await renderPopup({ get_status: new Error('Sidecar not running') });
    expect(screen.getByText('Connecting...')).toBeInTheDocument();
    expect(dotColour()).toBe('var(--text-secondary)');
    expect(screen.queryByRole('button', { name: /tracking/ })).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('No data yet')).toBeInTheDocument();
    expect(screen.getByText('No active session')).toBeInTheDocument();
    expect(screen.getByText('No activity yet today')).toBeInTheDocument();
    expect(screen.queryByText('Synced')).toBeNull();
    expect(screen.queryByText('Live (local)')).toBeNull();
  });

  it.each([
    ['tracking', {}, 'Tracking', 'success', 'Pause tracking', null],
    ['paused', { paused: true }, 'Paused', 'warning', 'Resume tracking', null],
    ['signed out, running', { authenticated: false }, 'Sign in required', 'warning', 'Pause tracking', BANNER_DEFAULT_TEXT],
    ['an error while running', { error: 'Config unreadable' }, 'Needs attention', 'error', 'Pause tracking', 'Config unreadable'],
    ['an error while stopped', { error: 'Config unreadable', running: false }, 'Needs attention', 'text-secondary', null, 'Config unreadable'],
    ['stopped', { running: false }, 'Stopped', 'text-secondary', null, null],
  ])('header and banner when %s', async (_, status, text, colour, pause, banner) => {
    await renderPopup({ get_status: { ...tracking, ...status } });
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(dotColour()).toBe(`var(--${colour})`);
    const buttons = screen.queryAllByRole('button', { name: /tracking$/ });
    expect(buttons.map((b) => b.getAttribute('title'))).toEqual(pause ? [pause] : []);
    const alert = screen.queryByRole('alert');
    if (banner === null) expect(alert).toBeNull();
    else {
      expect(within(alert!).getByText('Tracking needs attention')).toBeInTheDocument();
      expect(within(alert!).getByText(banner)).toBeInTheDocument();
    }
  });

  it('shows the error text in the header with the whole text as its tooltip', async () => {
    const error = 'Failed to read daemon config: permission denied on /home/dev/.config';
    await renderPopup({ get_status: { ...tracking, error } });
    const header = screen.getByTitle(error);
    expect(header).toHaveTextContent(error);
  });

  it.each([
    [false, 'pause_tracking'],
    [true, 'resume_tracking'],
  ])('when paused is %s the button calls %s and changes nothing itself', async (paused, cmd) => {
    const user = userEvent.setup();
    const { bridge } = await renderPopup({ get_status: { ...tracking, paused }, [cmd]: new Error('Sidecar stdin not available') });
    await user.click(screen.getByRole('button', { name: /tracking$/ }));
    expect(bridge.callsOf(cmd)).toEqual([{}]);
    expect(screen.getByText(paused ? 'Paused' : 'Tracking')).toBeInTheDocument();
  });

  it.each([
    ['Settings', 'open_settings'],
    ['Open detail window', 'open_detail'],
    ['Quit Ferrowatch', 'quit_app'],
  ])('the footer button %s calls %s', async (title, cmd) => {
    const user = userEvent.setup();
    const { bridge } = await renderPopup({ [cmd]: new Error('refused') });
    await user.click(screen.getByTitle(title));
    expect(bridge.callsOf(cmd)).toEqual([{}]);
  });

  it.each([
    ['reloads the page after logout resolves', null, 1],
    ['stays after a rejected logout', new Error('Failed to delete cli.json: busy'), 0],
  ])('%s', async (_, answer, reloads) => {
    const reload = vi.spyOn(page, 'reload').mockImplementation(() => undefined);
    const user = userEvent.setup();
    const { bridge } = await renderPopup({ logout: answer });
    await user.click(screen.getByTitle('Log out'));
    await act(async () => undefined);
    expect(bridge.callsOf('logout')).toHaveLength(1);
    expect(reload).toHaveBeenCalledTimes(reloads);
  });

  it('shows the frontmost application from "window-changed" and unsubscribes when unmounted', async () => {
    const { bridge, view } = await renderPopup();
    expect(bridge.callsOf('event:listen')).toEqual([{ event: 'window-changed' }]);
    act(() => window.__ferrowatchEvent?.('window-changed', { app_name: 'Terminal', bundle_id: 'term' }));
    expect(screen.getByText('Terminal')).toBeInTheDocument();
    act(() => window.__ferrowatchEvent?.('window-changed', { app_name: 'Code', bundle_id: 'code' }));
    expect(screen.getByText('Code')).toBeInTheDocument();
    view.unmount();
    expect(bridge.callsOf('event:unlisten')).toEqual([{ event: 'window-changed' }]);
  });
});

describe('PopupView Today card', () => {
  const figures = () => screen.getAllByText(/^(\d+h( \d+m)?|\d+m|<1m)$/).map((el) => el.textContent);

  it('shows 0m of session time and dev time from total_hours without today\u2019s data', async () => {
    await renderPopup();
    expect(figures().slice(0, 2)).toEqual(['0m', '1h 15m']);
  });

  it('shows tracked minutes of 0 as 0m', async () => {
    await renderPopup({
      get_sessions_with_blocks: {
        generated_at: '2024-03-05T15:59:00Z',
        tracked_minutes_today: 0,
        sessions: [session({ started_at: '2024-03-05T15:00:00Z', is_active: false, ended_at: '2024-03-05T15:30:00Z', work_blocks: [block({ auto_minutes: 20 })] })],
      },
    });
    expect(figures().slice(0, 2)).toEqual(['30m', '0m']);
  });

  it('splits the activity mix by share', async () => {
    await renderPopup({ get_today_stats: { ...stats, activity_breakdown: { coding: 3, reading: 1, planning: 0 } } });
    expect(screen.getByText('Coding 75%')).toBeInTheDocument();
    expect(screen.getByText('Reading 25%')).toBeInTheDocument();
    expect(screen.queryByText(/Planning/)).toBeNull();
    expect(screen.getAllByTestId('mix-segment').map((el) => el.style.width)).toEqual(['75%', '25%']);
  });

  it.each([
    [[], 3, '3'],
    [[session(), session()], 3, '2'],
  ])('counts sessions', async (sessions, runCount, shown) => {
    await renderPopup({
      get_today_stats: { ...stats, session_count: 0 },
      get_day_activity: Array.from({ length: runCount }, () => ({ tool: 'aider', start_time: '2024-03-05T15:00:00Z', end_time: '2024-03-05T15:10:00Z', activity_type: 'coding', tick_count: 1, status: 'done' })),
      get_sessions_with_blocks: { generated_at: '2024-03-05T15:59:00Z', tracked_minutes_today: 0, sessions },
    });
    expect(screen.getByTestId('session-count')).toHaveTextContent(shown);
  });
});

describe('PopupView Current Session card', () => {
  const active = (blocks: ReturnType<typeof block>[]) => ({
    get_sessions_with_blocks: {
      generated_at: '2024-03-05T15:59:00Z',
      tracked_minutes_today: 10,
      sessions: [session({ started_at: '2024-03-05T15:00:00Z', work_blocks: blocks })],
    },
  });

  const card = () => within(screen.getByText('Current Session').closest<HTMLElement>('.rounded-xl')!);

  it('shows an active session without blocks as "Working"', async () => {
    await renderPopup(active([]));
    expect(card().getByText('Working')).toBeInTheDocument();
    expect(card().getByText('<1m')).toBeInTheDocument();
    expect(card().getByText('1h idle')).toBeInTheDocument();
    expect(screen.getByTestId('session-colour').style.backgroundColor).toBe('var(--accent)');
  });

  it.each([
    [1, '1 file'],
    [2, '2 files'],
  ])('counts %i changed file(s)', async (files, text) => {
    await renderPopup(active([block({ canonical_repo_name: 'acme/api', files_changed: files, auto_minutes: 60 })]));
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByText(/idle$/)).toBeNull();
  });

  it('lists the other projects with their first repository', async () => {
    await renderPopup(
      active([
        block({ canonical_repo_name: 'acme/api', project_id: 'a', project_display_name: 'API', auto_minutes: 30, lines_added: 4, lines_deleted: 1 }),
        block({ canonical_repo_name: 'acme/web', project_id: 'w', project_display_name: 'Web', auto_minutes: 12 }),
      ]),
    );
    expect(screen.getByText('Mapped to API')).toBeInTheDocument();
    expect(screen.getByTestId('other-project')).toHaveTextContent('web 12m');
    expect(screen.getByText('+4')).toBeInTheDocument();
    expect(screen.getByText('-1')).toBeInTheDocument();
  });
});
