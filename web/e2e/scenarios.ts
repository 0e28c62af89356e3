// Bridge answers for the popup's screenshots, with times relative to now.

import { fail, ok, type Scenario } from './support';

const MINUTE = 60000;

export function popupScenarios(now: number) {
  const at = (minutesAgo: number) => new Date(now - minutesAgo * MINUTE).toISOString();
  const block = (id: string, repo: string | null, startAgo: number, endAgo: number, minutes: number, extra = {}) => ({
    id,
    tool: 'claude-code',
    workspace_fingerprint: repo?.startsWith('local/') ? 'a1b2c3d4e5f6' : null,
    canonical_repo_name: repo,
    project_id: repo === 'acme/billing' ? null : 'p1',
    project_display_name: repo === 'acme/billing' ? null : 'Acme Platform',
    effective_started_at: at(startAgo),
    effective_ended_at: at(endAgo),
    effective_minutes: minutes,
    auto_minutes: minutes,
    tick_count: 10,
    lines_added: 0,
    lines_deleted: 0,
    files_changed: 0,
    streams: null,
    ...extra,
  });
  const sessions = {
    tracked_minutes_today: 146,
    leverage_ratio: 3.2,
    total_cost_usd: 4.12,
    has_unpriced_usage: false,
    generated_at: at(0.5),
    sessions: [
      {
        id: 's-active',
        started_at: at(95),
        ended_at: null,
        is_active: true,
        auto_minutes: 70,
        tracked_in_window: 70,
        tick_count: 40,
        work_blocks: [
          block('b1', 'acme/api', 95, 60, 32, { lines_added: 120, lines_deleted: 14, files_changed: 6 }),
          block('b2', 'local/cursor', 55, 40, 12, { lines_added: 8, files_changed: 1 }),
          block('b3', 'acme/api', 35, 1, 26, { lines_added: 40, lines_deleted: 9, files_changed: 3 }),
          block('b4', 'acme/billing', 20, 12, 6),
        ],
      },
      {
        id: 's-morning',
        started_at: at(300),
        ended_at: at(190),
        is_active: false,
        auto_minutes: 76,
        tracked_in_window: 76,
        tick_count: 50,
        work_blocks: [block('b0', 'acme/web', 300, 190, 76, { lines_added: 60, files_changed: 4 })],
      },
    ],
  };
  const runs = [
    { tool: 'claude-code', start_time: at(300), end_time: at(190), activity_type: 'coding', tick_count: 50, status: 'done' },
    { tool: 'codex-cli', start_time: at(95), end_time: at(60), activity_type: 'debugging', tick_count: 20, status: 'done' },
    { tool: 'claude-code', start_time: at(35), end_time: at(0), activity_type: 'reading', tick_count: 12, status: 'active' },
  ];
  const stats = {
    total_ticks: 120,
    total_hours: 2.4,
    current_session_hours: 1.2,
    session_count: 2,
    activity_breakdown: { coding: 40, debugging: 12, reading: 8, planning: 0 },
  };
  const base = {
    check_auth: ok({ authenticated: true, email: 'dev@example.com' }),
    validate_auth: ok({ valid: true, email: 'dev@example.com' }),
    'event:listen': ok(null),
    'event:unlisten': ok(null),
    get_today_stats: ok(stats),
    get_day_activity: ok(runs),
    get_sessions_with_blocks: ok(sessions),
    get_active_stream_summaries: ok([]),
  };
  const status = { running: true, authenticated: true, paused: false, active_runs: 1, error: null };
  const withStatus = (fields: object): Scenario => ({ replies: { ...base, get_status: ok({ ...status, ...fields }) } });
  const allFail = Object.fromEntries(
    ['get_status', 'get_today_stats', 'get_day_activity', 'get_sessions_with_blocks', 'get_active_stream_summaries'].map(
      (cmd) => [cmd, fail('Sidecar not running')],
    ),
  );
  return {
    tracking: withStatus({}),
    paused: withStatus({ paused: true }),
    'signed-out-running': withStatus({ authenticated: false }),
    error: withStatus({ error: 'Failed to read daemon config: permission denied' }),
    'no-data': { replies: { ...base, ...allFail } } as Scenario,
  };
}
