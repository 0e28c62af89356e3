// Numbers as the daemon may send them (JSON allows 1e309, which reads as
// Infinity, 1e21, 1e-7, and a number written as a text), each on the page
// that shows it: every one goes through a formatter, a count is a number only.

import { act, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HomePage } from '../src/detail/HomePage';
import { SessionsPage } from '../src/sessions/SessionsPage';
import { SettingsView } from '../src/settings/SettingsView';
import { PopupView } from '../src/views/PopupView';
import { installMockBridge, JsonText, type Reply } from './mockBridge';

const NOW = Date.parse('2024-03-05T16:00:00Z');

beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: NOW }));
afterEach(() => vi.useRealTimers());

/** JSON text of `value` with each "@name@" text replaced by the raw number text given for it. */
function jsonText(value: unknown, raw: Record<string, string>): JsonText {
  let text = JSON.stringify(value);
  for (const [name, number] of Object.entries(raw)) text = text.replaceAll(`"@${name}@"`, number);
  return new JsonText(text);
}

/** Today's data: one active session of one block with one active stream. */
const day = (raw: Record<string, string>) =>
  jsonText(
    {
      generated_at: '2024-03-05T15:59:00Z',
      tracked_minutes_today: 30,
      sessions: [
        {
          id: 's1',
          started_at: '2024-03-05T15:00:00Z',
          ended_at: null,
          is_active: true,
          auto_minutes: 30,
          work_blocks: [
            {
              id: 'b1',
              tool: 'claude-code',
              canonical_repo_name: 'acme/api',
              project_id: 'p',
              project_display_name: 'API',
              effective_started_at: '2024-03-05T15:00:00Z',
              effective_ended_at: '2024-03-05T15:30:00Z',
              effective_minutes: 30,
              auto_minutes: 30,
              lines_added: '@added@',
              lines_deleted: '@deleted@',
              files_changed: '@files@',
              tokens_input: 0,
              tokens_output: 0,
              streams: [
                {
                  stream_id: 'st1',
                  tool: 'claude-code',
                  label: 'Fix the parser',
                  started_at: '2024-03-05T15:00:00Z',
                  ended_at: '2024-03-05T15:20:00Z',
                  work_signature: { plan_count: '@plans@' },
                  status: 'active',
                },
              ],
            },
          ],
        },
      ],
    },
    { added: '0', deleted: '0', files: '0', plans: '0', ...raw },
  );

const stats = (raw: Record<string, string>) =>
  jsonText(
    { total_hours: 0.5, session_count: '@sessions@', activity_breakdown: { coding: '@coding@', reading: 1 } },
    { sessions: '1', coding: '3', ...raw },
  );

const runs = (raw: Record<string, string>) =>
  jsonText(
    [
      {
        tool: 'aider',
        start_time: '2024-03-05T15:00:00Z',
        end_time: '2024-03-05T15:10:00Z',
        activity_type: 'coding',
        tick_count: '@ticks@',
        status: 'active',
      },
    ],
    { ticks: '1', ...raw },
  );

interface Row {
  view: 'popup' | 'sessions' | 'home';
  raw: Record<string, string>;
  shown: string[];
  hidden: RegExp[];
}

const VIEWS: Record<Row['view'], () => ReactElement> = {
  popup: () => <PopupView />,
  sessions: () => <SessionsPage />,
  home: () => <HomePage />,
};

// What the page shows for each way of writing the numbers; every page also
// shows no "NaN", "Infinity", exponent or text joined onto a number.
const ROWS: Array<[string, Row]> = [
  ['line counts of 1e309', { view: 'popup', raw: { added: '1e309', deleted: '1e309' }, shown: [], hidden: [/^\+/] }],
  ['line counts of 1e21', { view: 'popup', raw: { added: '1e21', deleted: '1e21' }, shown: ['+1000000000000000000000', '-1000000000000000000000'], hidden: [] }],
  ['a line count of 1e-7', { view: 'popup', raw: { added: '1e-7' }, shown: ['+0.0000001', '-0'], hidden: [] }],
  ['line counts as texts', { view: 'popup', raw: { added: '"1212"', deleted: '"1212"' }, shown: [], hidden: [/^\+/] }],
  ['a file count of 1e309', { view: 'popup', raw: { files: '1e309' }, shown: [], hidden: [/files?$/] }],
  ['a file count of 2e21', { view: 'popup', raw: { files: '2e21' }, shown: ['2000000000000000000000 files'], hidden: [] }],
  ['a file count as a text', { view: 'popup', raw: { files: '"1212"' }, shown: [], hidden: [/files?$/] }],
  ['an activity count of 1e309', { view: 'popup', raw: { coding: '1e309' }, shown: ['Reading 100%'], hidden: [/^Coding/] }],
  ['an activity count as a text', { view: 'popup', raw: { coding: '"12"' }, shown: ['Reading 100%'], hidden: [/^Coding/] }],
  ['line counts of 1e21 in a block row', { view: 'sessions', raw: { added: '1e21', deleted: '1e-7' }, shown: ['+1000000000000000000000', '-0.0000001'], hidden: [] }],
  ['a plan count of 1e21', { view: 'sessions', raw: { plans: '1e21' }, shown: ['1000000000000000000000 plans'], hidden: [] }],
  ['a plan count of 1e309', { view: 'sessions', raw: { plans: '1e309' }, shown: [], hidden: [/plans?$/] }],
  ['a plan count as a text', { view: 'sessions', raw: { plans: '"3"' }, shown: [], hidden: [/plans?$/] }],
  ['featured line counts of 1e21', { view: 'home', raw: { added: '1e21', deleted: '"1212"' }, shown: ['+1000000000000000000000', '-0'], hidden: [] }],
  ['line counts as texts on Home', { view: 'home', raw: { added: '"1212"', deleted: '"1212"' }, shown: [], hidden: [/^\+/] }],
];

describe('numbers on screen', () => {
  it.each(ROWS)('%s', async (_, row) => {
    installMockBridge({
      get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
      get_today_stats: stats(row.raw),
      get_day_activity: runs(row.raw),
      get_sessions_with_blocks: day(row.raw),
      get_active_stream_summaries: [],
      'event:listen': null,
      'event:unlisten': null,
    } as Record<string, Reply>);
    render(VIEWS[row.view]());
    await act(async () => undefined);
    await act(async () => undefined);
    for (const text of row.shown) expect(screen.getAllByText(text).length).toBeGreaterThan(0);
    for (const pattern of row.hidden) expect(screen.queryAllByText(pattern)).toEqual([]);
    expect(document.body.textContent).not.toMatch(/NaN|Infinity|\de[+-]?\d|01212/);
  });

  it.each([
    ['1e309', '0'],
    ['1e21', '1000000000000000000000'],
    ['"1212"', '0'],
  ])('the tick count %s in the local bar\u2019s tooltip reads %s', async (ticks, shown) => {
    installMockBridge({
      get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
      get_today_stats: stats({}),
      get_day_activity: runs({ ticks }),
      get_sessions_with_blocks: { generated_at: '', sessions: [] },
      get_active_stream_summaries: [],
      'event:listen': null,
      'event:unlisten': null,
    });
    render(<PopupView />);
    await act(async () => undefined);
    await act(async () => undefined);
    expect(screen.getByTestId('timeline-bar').getAttribute('title')).toBe(`Aider - Coding (${shown} ticks)`);
  });

  it.each([
    ['1e21', '1000000000000000000000'],
    ['1e-7', '0.0000001'],
    ['1e309', ''],
    ['"15"', ''],
  ])('the settings idle field shows a stored %s as %j', async (minutes, shown) => {
    installMockBridge({
      get_config: jsonText(
        { watch_targets: {}, excluded_folders: [], idle_timeout_minutes: '@minutes@', debug: false },
        { minutes },
      ),
    });
    render(<SettingsView />);
    await act(async () => undefined);
    const field = screen.getByLabelText('Idle timeout (minutes)') as HTMLInputElement;
    expect(field.value).toBe(shown);
  });

  it.each([
    ['a session count as a text', '"3"', '0'],
    ['a session count of 1e21', '1e21', '1000000000000000000000'],
    ['a session count of 1e309', '1e309', '0'],
  ])('Home, without sessions, shows %s (%s) as %s', async (_, sessions, shown) => {
    installMockBridge({
      get_status: { running: true, authenticated: true, paused: false, active_runs: 1, error: null },
      get_today_stats: stats({ sessions }),
      get_day_activity: [],
      get_sessions_with_blocks: { generated_at: '', sessions: [] },
      get_active_stream_summaries: [],
    });
    render(<HomePage />);
    await act(async () => undefined);
    await act(async () => undefined);
    const card = screen.getAllByTestId('figure-card').find((c) => c.textContent?.startsWith('Sessions'))!;
    expect(within(card).getByTestId('figure-value')).toHaveTextContent(shown);
  });
});
