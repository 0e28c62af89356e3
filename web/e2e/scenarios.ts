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

/**
 * One day of real-sized data: long project, repository, stream and e-mail
 * names, an error text with a long path and no blanks, and large figures.
 * Its times are fixed to 23:58 local time (`now`), so the day's durations are
 * as long as they get.
 */
export function longTextScenario(): Scenario & { now: number; appName: string } {
  const day = new Date();
  const local = (hour: number, minute: number) =>
    new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, minute).getTime();
  const now = local(23, 58);
  const at = (hour: number, minute: number) => new Date(local(hour, minute)).toISOString();
  const project = 'Customer Billing Platform (2025)';
  const tooling = 'Internal Developer Tooling & Infrastructure Automation Programme (FY2025/26)';
  // Names without a single break opportunity: letters and underscores only.
  const ledger = 'quarterly_settlement_reconciliation_ledger_for_the_customer_billing_platform'; // 76
  const monorepo = 'customer_billing_platform_monorepo_with_an_unbroken_long_name_x'; // 63
  const activity = 'deep_focus_pairing_session_with_the_customer_billing_platform_settlement_reconciliation_workflow'; // 96
  const stream = (id: string, tool: string, label: string, extra = {}) => ({
    stream_id: id,
    parent_stream_id: null,
    tool,
    label,
    started_at: at(8, 5),
    ended_at: at(23, 57),
    tokens_input: 245_000_000,
    tokens_output: 3_456_789,
    status: 'active',
    ...extra,
  });
  const block = (id: string, fields: object) => ({
    id,
    tool: 'claude-code',
    workspace_fingerprint: null,
    canonical_repo_name: 'acme/payments-gateway-service',
    project_id: 'p-billing',
    project_display_name: project,
    effective_started_at: at(8, 0),
    effective_ended_at: at(23, 57),
    effective_minutes: 957,
    auto_minutes: 901,
    tick_count: 900,
    lines_added: 0,
    lines_deleted: 0,
    files_changed: 0,
    tokens_input: 0,
    tokens_output: 0,
    estimated_cost_usd: 0,
    has_unpriced_usage: false,
    streams: null,
    ...fields,
  });
  const sessions = {
    generated_at: at(23, 57),
    tracked_minutes_today: 1437,
    leverage_ratio: 123.4,
    total_cost_usd: 12345.67,
    has_unpriced_usage: true,
    sessions: [
      {
        id: 's-day',
        started_at: at(1, 0),
        ended_at: null,
        is_active: true,
        auto_minutes: 1380,
        tracked_in_window: 1380,
        tick_count: 1300,
        work_blocks: [
          block('b-billing', {
            lines_added: 123_456,
            lines_deleted: 98_765,
            files_changed: 1234,
            tokens_input: 987_654_321,
            tokens_output: 12_345_678,
            estimated_cost_usd: 12345.67,
            has_unpriced_usage: true,
            streams: [
              stream('st-1', 'claude-code', 'Reconcile multi-currency settlements in the invoice pipeline', {
                agent_id: 'a1b2c3d4e5f6a7b8',
              }),
              stream('st-2', 'codex-cli', 'fix/payments-gateway-service-retry-idempotency-keys-without-blanks', {
                work_signature: { plan_count: 1234 },
              }),
              // A short stream: "49m" and a plan count beside a long label.
              stream('st-3', 'gemini-cli', 'Document the customer billing platform settlement reconciliation flow', {
                started_at: at(23, 8),
                work_signature: { plan_count: 12 },
              }),
              stream('st-4', 'claude-code', 'Child task', { parent_stream_id: 'st-1', status: 'idle' }),
            ],
          }),
          block('b-cursor', {
            tool: 'codex-cli',
            canonical_repo_name: 'local/cursor',
            workspace_fingerprint: 'f3e2d1c0b9a8f7e6',
            effective_started_at: at(1, 0),
            effective_ended_at: at(7, 59),
            effective_minutes: 419,
            auto_minutes: 400,
            lines_added: 54_321,
            lines_deleted: 12_345,
          }),
          block('b-tooling', {
            tool: 'gemini-cli',
            canonical_repo_name: 'github.com/acme-corporation/internal-developer-tooling-and-infrastructure-automation',
            project_id: 'p-tooling',
            project_display_name: tooling,
            effective_started_at: at(2, 0),
            effective_ended_at: at(6, 30),
            effective_minutes: 270,
            auto_minutes: 79,
            tokens_input: 55_555_555,
            tokens_output: 444_444,
            estimated_cost_usd: 987.65,
          }),
          // The latest bar: its tooltip stands at the right end of the track.
          block('b-ledger', {
            canonical_repo_name: `acme/${ledger}`,
            project_id: 'p-ledger',
            project_display_name: ledger,
            effective_started_at: at(23, 0),
            effective_ended_at: at(23, 57),
            effective_minutes: 57,
            auto_minutes: 57,
            lines_added: 1,
          }),
        ],
      },
      {
        id: 's-night',
        started_at: at(0, 2),
        ended_at: at(0, 58),
        is_active: false,
        auto_minutes: 56,
        tracked_in_window: 56,
        tick_count: 50,
        work_blocks: [
          // The earliest bar: its tooltip stands at the left end of the
          // track; its session's dev time, 1h 40m, has a blank to break at.
          block('b-night', {
            canonical_repo_name: `acme/${monorepo}`,
            project_id: null,
            project_display_name: null,
            effective_started_at: at(0, 2),
            effective_ended_at: at(0, 58),
            effective_minutes: 100,
            auto_minutes: 100,
          }),
        ],
      },
    ],
  };
  const run = (tool: string, from: [number, number], to: [number, number], activity_type: string, status: string) => ({
    tool,
    start_time: at(...from),
    end_time: at(...to),
    activity_type,
    tick_count: 100,
    status,
  });
  const runs = [
    run('claude-code', [0, 2], [0, 58], 'refactoring', 'done'),
    run('my-extremely-long-custom-agent-tool-identifier', [1, 0], [7, 59], 'debugging', 'done'),
    run('aider', [8, 0], [9, 0], activity, 'done'),
    run('codex-cli', [8, 0], [23, 57], 'coding', 'active'),
  ];
  const email = 'maximilian.oberhuber-schwarzenegger@customer-billing-platform-2025.example.com';
  const error =
    'Failed to read daemon config: /home/maximilian.oberhuber/.config/ferrowatch/profiles/customer_billing_platform_2025/daemon-config.json';
  return {
    now,
    appName: 'Visual Studio Code - Insiders (Customer Billing Platform)',
    replies: {
      check_auth: ok({ authenticated: true, email }),
      validate_auth: ok({ valid: true, email }),
      'event:listen': ok(null),
      'event:unlisten': ok(null),
      get_status: ok({ running: true, authenticated: true, paused: false, active_runs: 3, error }),
      get_today_stats: ok({
        total_ticks: 2250,
        total_hours: 23.95,
        current_session_hours: 22.97,
        session_count: 2,
        activity_breakdown: { coding: 900, debugging: 400, refactoring: 50, reading: 12, reviewing: 7, [activity]: 3 },
      }),
      get_day_activity: ok(runs),
      get_sessions_with_blocks: ok(sessions),
      get_active_stream_summaries: ok([]),
      check_integrations: ok({ vscode: true, chrome: false, desktop: true }),
      get_config: ok({
        watch_targets: {
          'claude-code': { enabled: true },
          'my_extremely_long_custom_agent_tool_identifier_without_any_blanks_or_hyphens': { enabled: true },
        },
        excluded_folders: [
          'node_modules',
          '/home/maximilian.oberhuber/projects/customer_billing_platform_2025/services/payments_gateway/generated',
        ],
        idle_timeout_minutes: 15,
        debug: false,
      }),
      login: fail(
        'Failed to write credentials: /home/maximilian.oberhuber/.config/ferrowatch/credentials/customer_billing_platform_2025.json',
      ),
    },
  };
}
